#pragma once

namespace halvorin {

// The comb lowpass coefficient that, at `rate`, loses per round trip what
// `damp` loses at 44.1 kHz. The lowpass y = (1 - a) x + a y' always passes DC
// whole; its one coefficient is chosen so that its gain at kDampingMatchHz
// is also that of 44.1 kHz. Between the two the gains then agree closely
// enough that every octave band from 125 Hz to 8 kHz decays as at 44.1 kHz
// within a few per cent. Keeping the filter's time constant instead
// (damp^(44100/rate)) matches only the low end: at 96 kHz the 8 kHz band
// would die up to a third sooner.
//
// `damp` itself at 44.1 kHz and wherever the mapping has no meaning (a
// coefficient outside [0, 1), a rate that is not a positive number).
float rateMappedDamping(float damp, float rate);

// Where the gains are matched, lowered at rates whose Nyquist frequency is
// not well above it.
inline constexpr double kDampingMatchHz = 6000.0;

} // namespace halvorin
