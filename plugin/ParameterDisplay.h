#pragma once

#include "ParameterTable.h"

namespace halvorin {

// What the host reads back and sees for a parameter, computed from the host
// value alone with the model's own conversions: the same results the model's
// getters would give after its setter took that value, without reading the
// model that the audio thread may be running. Both take a valid index.

float parameterReadback(VstInt32 index, float hostValue) noexcept;

// Writes the value display into `text`, at most kParameterTextCapacity bytes.
void formatParameterDisplay(VstInt32 index, float hostValue, char* text) noexcept;

} // namespace halvorin
