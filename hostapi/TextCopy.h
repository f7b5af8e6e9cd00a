#pragma once

#include <cstddef>

// The one way text reaches a host buffer or leaves a host string: copies
// `source` into `destination`, a buffer of `capacity` bytes, reading no further
// than its NUL or capacity - 1 characters, and always terminates. Nothing is
// written when the buffer or the source is null or the capacity is 0; the
// result says whether the text was written.
bool copyText(char* destination, std::size_t capacity, const char* source) noexcept;
