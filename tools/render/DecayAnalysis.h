#pragma once

#include "OctaveBandFilter.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace halvorin::render {

// Energy decay curve by backward integration: level k is the energy from
// the start of bin k to the end, relative to the whole, in dB (0 dB at bin 0,
// minus infinity once nothing remains). Empty when there is no energy at all.
std::vector<double> energyDecayCurve(const std::vector<double>& binEnergies);

// The decay times of room acoustics (ISO 3382-1) from an energy decay curve
// that starts at the response's onset: T30, the reverberation time from the
// line fitted between -5 and -35 dB, and EDT, the early decay time from the
// line fitted between 0 and -10 dB, each extended to a 60 dB fall. Nothing
// where the curve does not fall that far well before the record ends.
struct DecayTimes {
    std::optional<double> t30Seconds;
    std::optional<double> edtSeconds;
};
DecayTimes decayTimes(const std::vector<double>& decayDb, double secondsPerPoint);

// What one channel of an impulse response shows: when it arrives, how its
// energy decays, and its decay times as a whole and per octave band.
struct ResponseFigures {
    std::optional<double> arrivalSeconds; // the onset; nothing for silence
    // The whole response's energy decay curve from its first sample, one
    // point per bin of framesPerBin frames (for drawing).
    std::vector<double> decayDb;
    DecayTimes broadband;
    // Each band's times from its own onset; nothing for a band above the
    // rate's reach.
    std::array<DecayTimes, kOctaveBandCount> bands;
};
// A response whose peak stays below kSilentPeakDb (dBFS) is silence: only the
// rounding left where the plug-in cancels a channel, nothing a listener or
// a measurement could use; it gives no figures at all.
ResponseFigures analyseResponse(const std::vector<float>& response, double rate, std::size_t framesPerBin);

inline constexpr double kSilentPeakDb = -150.0;

} // namespace halvorin::render
