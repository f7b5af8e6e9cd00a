#pragma once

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

} // namespace halvorin::render
