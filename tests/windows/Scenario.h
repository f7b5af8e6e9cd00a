#pragma once

#include "AEffect.h"

#include <cstdio>

// The seeded scenario whose results the Linux and the Windows builds must
// reproduce to the last bit. Both write only bit patterns and plain text, so
// the files can be compared byte for byte.

// Runs blocks of noise and impulses of many sizes through both process
// entries, in place and apart, with parameter changes, freeze, suspend and
// resume between blocks. Writes every block's output and rewritten input as
// raw floats to `render`, and each event with the readback and display it
// caused to `events`. Returns the number of frames processed.
long renderScenario(AEffect* effect, std::FILE* render, std::FILE* events);

// Sets every parameter over a grid, writing the readback bits and display text
// of each to `texts`, and the two adjacent host values at every place where a
// display changes its text.
void recordParameterTexts(AEffect* effect, std::FILE* texts);
