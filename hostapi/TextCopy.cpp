/*
 * Copies a C string into a bounded buffer, cutting it where it does not fit.
 */
#include "TextCopy.h"

bool copyText(char* destination, std::size_t capacity, const char* source) noexcept
{
    if (destination == nullptr || source == nullptr || capacity == 0)
        return false;
    std::size_t length = 0;
    // Capacity 4 turns "Huge!" into "Hug": the last byte is kept for the NUL.
    while (length + 1 < capacity && source[length] != '\0') {
        destination[length] = source[length];
        ++length;
    }
    destination[length] = '\0';
    return true;
}
