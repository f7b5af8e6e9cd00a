#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads the fuzzer's bytes as the decisions of a host: numbers of every
// width, little-endian. Past the end every read gives zeros, so a short input
// is still a complete (if dull) session.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool empty() const { return position >= size; }

    std::uint8_t byte() { return position < size ? data[position++] : 0; }

    bool flag() { return (byte() & 1) != 0; }

    std::uint16_t u16()
    {
        const std::uint8_t low = byte(); // read in order: the operands of | are unsequenced
        const std::uint8_t high = byte();
        return static_cast<std::uint16_t>(low | (high << 8));
    }

    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<std::uint32_t>(byte()) << shift;
        return value;
    }

    std::uint64_t u64() { return u32() | (static_cast<std::uint64_t>(u32()) << 32); }

    std::int32_t i32() { return std::bit_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return std::bit_cast<std::int64_t>(u64()); }
    float floatBits() { return std::bit_cast<float>(u32()); }

    // Copies up to `count` bytes; returns how many there were.
    std::size_t bytes(void* destination, std::size_t count)
    {
        const std::size_t available = position < size ? size - position : 0;
        const std::size_t taken = count < available ? count : available;
        if (taken == 0)
            return 0;
        std::memcpy(destination, data + position, taken);
        position += taken;
        return taken;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};
