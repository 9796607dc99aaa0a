// 64-bit FNV-1a, the hash the golden data records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mosaikon::testing {

inline std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

} // namespace mosaikon::testing
