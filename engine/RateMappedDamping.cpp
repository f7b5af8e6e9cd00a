#include "RateMappedDamping.h"

#include "Tuning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorin {
namespace {

// |H|^2 of y = (1 - a) x + a y' at the angular frequency w.
double squaredGain(double a, double w)
{
    return (1.0 - a) * (1.0 - a) / (1.0 - 2.0 * a * std::cos(w) + a * a);
}

} // namespace

float rateMappedDamping(float damp, float rate)
{
    if (rate == kDesignRate || !(damp > 0.0f && damp < 1.0f) || !(rate > 0.0f))
        return damp;
    const double matchHz = std::min(kDampingMatchHz, 0.25 * static_cast<double>(rate));
    const double twoPi = 2.0 * std::numbers::pi;
    const double target = squaredGain(static_cast<double>(damp), twoPi * matchHz / static_cast<double>(kDesignRate));
    // (1 - a)^2 = T (1 - 2 a c + a^2) has the roots a and 1/a; the one
    // below 1 is the stable lowpass.
    const double c = std::cos(twoPi * matchHz / static_cast<double>(rate));
    const double p = 1.0 - target * c;
    const double q = 1.0 - target;
    const double a = (p - std::sqrt(std::max(0.0, p * p - q * q))) / q;
    return static_cast<float>(a);
}

} // namespace halvorin
