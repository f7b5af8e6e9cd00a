#pragma once

// A factory preset as a host loads it from the bundle through lilv: the
// preset's state, its port values as the floats the host writes into the
// ports.

#include "FactoryPresets.h"

#include <map>
#include <string>
#include <vector>

namespace halvorin::test {

struct PresetValues {
    std::map<std::string, float> values; // by port symbol
    std::vector<std::string> problems;   // what kept a value from being read
};

// The port values of the bundle's preset labelled with the preset's name.
PresetValues loadPreset(const FactoryPreset& preset);

} // namespace halvorin::test
