#pragma once

#include "ReverbNetwork.h"
#include "Setting.h"
#include "Tuning.h"

#include <cstdint>

namespace halvorin {

// The whole reverberator of one effect instance: the settings in their
// internal scales, and the network (ReverbNetwork.h) per channel of eight
// parallel lowpass-feedback combs and four series allpasses, mixed between
// channels by a scattering junction and shaped by a directional weighting,
// with the gains the model derives from its settings.
//
// Threading: no operation locks. A setter, update, mute or init must never run
// while a block operation runs on the same model; the owner keeps them apart.
class ReverbModel {
public:
    ReverbModel();
    ~ReverbModel();

    // Sizes and tunes every delay line for the rate, sets every setting to its
    // default and clears the lines. It and initForHostRate are the only
    // operations that allocate; an allocation failure propagates and the
    // model must not be used.
    void init(float sampleRate);
    // As init for a host running at `hostRate`, with delay lines long enough
    // for both tunings, so that setTuning switches without allocating. Starts
    // in Tuning::Fixed44100, which gives the same bits as init(44100).
    void initForHostRate(float hostRate);
    // Retunes the delays and the damping, then empties the whole network,
    // frozen or not: another tuning is another room, and its tail would not
    // fit the new delays. Allocates nothing; only after initForHostRate.
    void setTuning(Tuning tuning);
    // Re-derives wet1, wet2, roomSize1, damp1 and gain and pushes the comb
    // coefficients into all combs.
    void update();
    // Empties every delay line, unless frozen.
    void mute();
    // Empties every delay line and lowpass state, frozen or not: the recovery
    // after non-finite audio has entered the network.
    void clearNetwork();

    // Block operations, on four channels in ACN order (W, Y, Z, X). The
    // inputs are rewritten to the internal frame (W', X, Y, Z); output c may
    // be input c. processMix adds to what the outputs hold. Both hand the
    // network to the guard against non-finite audio
    // (kernels/GuardedBlock.cpp), which runs a kernel on it.
    void processReplace(float** inputs, float** outputs, std::int32_t frames);
    void processMix(float** inputs, float** outputs, std::int32_t frames);

    // Normalised values in [0, 1] nominally; nothing is clamped.
    void setMode(float value);
    void setRoomSize(float value);
    void setDamp(float value);
    void setWidth(float value);
    void setWet(float value);
    void setDry(float value);
    void setMethod(float value);
    void setScatter(float value);
    void setFrontBack(float value);
    void setLeftRight(float value);
    void setDownUp(float value);

    float getMode() const { return normalisedSetting(Setting::Mode, mode); }
    float getRoomSize() const { return normalisedSetting(Setting::RoomSize, roomSize); }
    float getDamp() const { return normalisedSetting(Setting::Damp, damp); }
    float getWidth() const { return normalisedSetting(Setting::Width, width); }
    float getWet() const { return normalisedSetting(Setting::Wet, wet); }
    float getDry() const { return normalisedSetting(Setting::Dry, dry); }
    float getMethod() const { return normalisedSetting(Setting::Method, method); }
    float getScatter() const { return normalisedSetting(Setting::Scatter, scatter); }
    float getFrontBack() const { return normalisedSetting(Setting::FrontBack, frontBack); }
    float getLeftRight() const { return normalisedSetting(Setting::LeftRight, leftRight); }
    float getDownUp() const { return normalisedSetting(Setting::DownUp, downUp); }

    bool isFrozen() const { return mode >= kFreezeThreshold; }
    bool usesAFormat() const { return method >= kFreezeThreshold; }

    // The network as the block operations see it: for tests and
    // measurements that inspect it or seed its elements.
    ReverbNetwork& network() { return net; }
    const ReverbNetwork& network() const { return net; }

private:
    float roomSize = 0.0f;
    float damp = 0.0f;
    float wet = 0.0f;
    float dry = 0.0f;
    float width = 0.0f;
    float mode = 0.0f;
    float method = 0.0f;
    float scatter = 0.0f;
    float frontBack = 0.0f;
    float leftRight = 0.0f;
    float downUp = 0.0f;
    // The rate whose delays in seconds and damping the network follows: 0
    // after init, whose delays are counted at its own rate and whose damping
    // is taken as it is set (update maps it only for a followed rate).
    float followedRate = 0.0f;
    // The host's rate, as initForHostRate was given it.
    float hostRate = 0.0f;

    ReverbNetwork net;

    // Gives every comb and every allpass a zeroed line of the capacity
    // their longest delay needs at `rate`.
    void sizeLines(float rate);
    // Sets every element's delay for `rate`, within the capacity sized.
    void tuneDelays(float rate);
    void setDefaults();
};

} // namespace halvorin
