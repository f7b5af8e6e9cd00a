#pragma once

// The two memoryless four-channel mixers of the reverb network.
#include "DirectionalWeighting.h"
#include "ScatterJunction.h"
#include "WeightingAxis.h"
