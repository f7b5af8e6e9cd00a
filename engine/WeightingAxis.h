#pragma once

namespace halvorin {

// The three axes of the directional weighting. A value of 1 favours the upper
// side (front, right, up), 0 the lower side (back, left, down).
enum class WeightingAxis { FrontBack, LeftRight, DownUp };

} // namespace halvorin
