#pragma once

#include "OctaveBandFilter.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace halvorin::render {

// Signal energy (sum of squares) of each channel in consecutive bins of a
// fixed number of frames, collected block by block while a render runs, so
// the decay of a long file needs one number per bin, not its samples.
class EnergyHistogram {
public:
    EnergyHistogram(int channels, std::size_t binFrames);

    // Adds interleaved frames of `channels` samples each.
    void add(const float* interleaved, std::size_t frames);

    int channels() const { return static_cast<int>(bins.size()); }
    std::size_t framesPerBin() const { return binFrames; }
    const std::vector<double>& channelBins(int channel) const
    {
        return bins[static_cast<std::size_t>(channel)];
    }
    // The largest magnitude seen in the channel.
    double peak(int channel) const { return peaks[static_cast<std::size_t>(channel)]; }
    // Below -150 dBFS at its peak: nothing a listener or a measurement could
    // use, only the rounding left where the plug-in cancels a channel.
    bool silent(int channel) const;

private:
    std::size_t binFrames;
    std::size_t framesInLastBin;
    std::vector<std::vector<double>> bins;
    std::vector<double> peaks;
};

inline constexpr double kSilentPeakDb = -150.0;

// Energy decay curve by backward integration: level k is the energy from
// the start of bin k to the end, relative to the whole, in dB (0 dB at bin 0,
// minus infinity once nothing remains). Empty when there is no energy at all.
std::vector<double> energyDecayCurve(const std::vector<double>& binEnergies);

// RT60 from a straight line fitted (least squares) to the decay curve
// between -5 dB and -35 dB and extended to a 60 dB fall (T30). When the curve
// does not reach -35 dB well before the record ends, the range -5 to -25 dB
// is used (T20). Nothing when that fails too, or the curve does not fall.
struct ReverbTime {
    double seconds = 0.0;
    int fitRangeDb = 0; // 30 or 20
};
std::optional<ReverbTime> estimateReverbTime(const std::vector<double>& decayDb,
                                              double secondsPerPoint);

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

// The onset of a response, as room acoustics takes it: the first sample
// within 20 dB of the largest magnitude. Nothing for a silent signal.
template <typename Sample>
std::optional<std::size_t> onsetIndex(const std::vector<Sample>& signal);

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
ResponseFigures analyseResponse(const std::vector<float>& response, double rate, std::size_t framesPerBin);

} // namespace halvorin::render
