#pragma once

#include "CheckLog.h"
#include "PluginLibrary.h"

// What a host sees of a freshly loaded plug-in, checked through the exported
// entry points and the AEffect record only: the entry protocol, the record's
// fields, identity, the program, the parameter names, labels, readbacks and
// displays, rejected indices and the double-precision entry.
void checkPlugin(const PluginLibrary& library, CheckLog& log);
