#pragma once

namespace halvorin {

// The two block operations: Replace writes the outputs, Mix adds to what
// they hold (and, in the vectorised comb bank, runs the junction there).
enum class BlockForm { Replace, Mix };

} // namespace halvorin
