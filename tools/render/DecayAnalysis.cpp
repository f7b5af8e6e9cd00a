#include "DecayAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorin::render {

std::vector<double> energyDecayCurve(const std::vector<double>& binEnergies)
{
    // Summed from the end, so the small late energies are not lost against
    // the large early ones.
    std::vector<double> remaining(binEnergies.size(), 0.0);
    double sum = 0.0;
    for (std::size_t k = binEnergies.size(); k-- > 0;) {
        sum += binEnergies[k];
        remaining[k] = sum;
    }
    if (!(sum > 0.0))
        return {};
    std::vector<double> levels(binEnergies.size());
    for (std::size_t k = 0; k < levels.size(); ++k)
        levels[k] = remaining[k] > 0.0 ? 10.0 * std::log10(remaining[k] / sum)
                                       : -std::numeric_limits<double>::infinity();
    return levels;
}

namespace {

// The slope in dB per second of the least-squares line through the points
// between upperDb and lowerDb, or nothing when the curve does not get there or
// the record ends too soon after: backward integration bends a truncated
// decay down towards its end, by less than half a dB only where at least
// 10 dB more of decay follow in the record.
std::optional<double> fittedSlope(const std::vector<double>& decayDb, double secondsPerPoint,
                                  double upperDb, double lowerDb)
{
    double count = 0.0, sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    bool reachedLower = false;
    for (std::size_t k = 0; k < decayDb.size(); ++k) {
        const double level = decayDb[k];
        if (level < lowerDb) {
            reachedLower = true;
            break;
        }
        if (level > upperDb)
            continue;
        const double t = static_cast<double>(k) * secondsPerPoint;
        count += 1.0;
        sumT += t;
        sumL += level;
        sumTT += t * t;
        sumTL += t * level;
    }
    if (!reachedLower || count < 3.0)
        return std::nullopt;
    const double denominator = count * sumTT - sumT * sumT;
    if (!(denominator > 0.0))
        return std::nullopt;
    const double slope = (count * sumTL - sumT * sumL) / denominator;
    const double intercept = (sumL - slope * sumT) / count;
    const double endSeconds = static_cast<double>(decayDb.size()) * secondsPerPoint;
    if (!(intercept + slope * endSeconds <= lowerDb - 10.0))
        return std::nullopt;
    return slope;
}

} // namespace

DecayTimes decayTimes(const std::vector<double>& decayDb, double secondsPerPoint)
{
    DecayTimes times;
    const auto extended = [](std::optional<double> slope) -> std::optional<double> {
        if (!slope || !(*slope < 0.0))
            return std::nullopt;
        return -60.0 / *slope;
    };
    times.t30Seconds = extended(fittedSlope(decayDb, secondsPerPoint, -5.0, -35.0));
    times.edtSeconds = extended(fittedSlope(decayDb, secondsPerPoint, 0.0, -10.0));
    return times;
}

namespace {

// Sums of squares in bins of `framesPerBin`, from `first` on.
template <typename Sample>
std::vector<double> binnedEnergy(const std::vector<Sample>& signal, std::size_t first, std::size_t framesPerBin)
{
    std::vector<double> bins;
    for (std::size_t i = first; i < signal.size(); ++i) {
        if ((i - first) % framesPerBin == 0)
            bins.push_back(0.0);
        const double sample = signal[i];
        bins.back() += sample * sample;
    }
    return bins;
}

template <typename Sample>
double peakMagnitude(const std::vector<Sample>& signal)
{
    double peak = 0.0;
    for (const Sample sample : signal)
        peak = std::max(peak, std::fabs(static_cast<double>(sample)));
    return peak;
}

// The onset of a response, as room acoustics takes it: the first sample
// within 20 dB of its largest magnitude `peak` (positive, so one is found).
template <typename Sample>
std::size_t onsetIndex(const std::vector<Sample>& signal, double peak)
{
    const double threshold = peak * 0.1; // -20 dB
    std::size_t i = 0;
    while (std::fabs(static_cast<double>(signal[i])) < threshold)
        ++i;
    return i;
}

// The decay times of the energy from `onset` on.
template <typename Sample>
DecayTimes decayTimesFrom(const std::vector<Sample>& signal, std::size_t onset, std::size_t framesPerBin,
                          double rate)
{
    return decayTimes(energyDecayCurve(binnedEnergy(signal, onset, framesPerBin)),
                      static_cast<double>(framesPerBin) / rate);
}

// The same from the signal's own onset; nothing for a silent signal.
template <typename Sample>
DecayTimes decayTimesFromOnset(const std::vector<Sample>& signal, std::size_t framesPerBin, double rate)
{
    const double peak = peakMagnitude(signal);
    if (!(peak > 0.0))
        return {};
    return decayTimesFrom(signal, onsetIndex(signal, peak), framesPerBin, rate);
}

} // namespace

ResponseFigures analyseResponse(const std::vector<float>& response, double rate, std::size_t framesPerBin)
{
    framesPerBin = std::max<std::size_t>(1, framesPerBin);
    ResponseFigures figures;
    const double peak = peakMagnitude(response);
    if (!(peak >= std::pow(10.0, kSilentPeakDb / 20.0)))
        return figures;
    const std::size_t onset = onsetIndex(response, peak);
    figures.arrivalSeconds = static_cast<double>(onset) / rate;
    figures.decayDb = energyDecayCurve(binnedEnergy(response, 0, framesPerBin));
    figures.broadband = decayTimesFrom(response, onset, framesPerBin, rate);
    for (int b = 0; b < kOctaveBandCount; ++b) {
        const double centre = kOctaveBandCentresHz[static_cast<std::size_t>(b)];
        if (OctaveBandFilter::fitsRate(centre, rate))
            figures.bands[static_cast<std::size_t>(b)] =
                decayTimesFromOnset(OctaveBandFilter(centre, rate).filter(response), framesPerBin, rate);
    }
    return figures;
}

} // namespace halvorin::render
