#pragma once

#include "AEffect.h"

// The kit's number-to-text operations for parameter displays. Each writes at
// most maxLen characters and a NUL into `text` (nothing into a null buffer; a
// maxLen below 1 leaves just the NUL).

// Up to 8 characters: "-" when negative, the integer digits, ".", then as
// many fraction digits as fit in 8, truncated toward zero; then cut to maxLen.
// 0.5 gives "0.500000", and the single-precision 0.84 "0.839999".
// Magnitudes of 1000000 and more, and non-finite values, give "Huge!".
void float2string(float value, char* text, VstInt32 maxLen) noexcept;

// "-oo" for a gain of 0 or less, else float2string of 20 log10(gain).
void dB2string(float value, char* text, VstInt32 maxLen) noexcept;

// "Huge!" from 100000000 up; otherwise "-" when negative and the magnitude's
// digits without leading zeros. 0 gives "0".
void int2string(VstInt32 value, char* text, VstInt32 maxLen) noexcept;
