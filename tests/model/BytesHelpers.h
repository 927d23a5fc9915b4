/*
 * Gives a test both sides of a record comparison: expected bytes made by shifting, so the
 * machine's own byte order plays no part, and the bytes that a type's operator<< puts into a
 * binary stream.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

// Little-endian byte strings for building expected records by hand.
namespace bytes {

inline std::string i32(std::int32_t v)
{
    std::string s(4, '\0');
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}

inline std::string f64(double v)
{
    std::string s(8, '\0');
    // Copies the bit pattern, not the number, so even the sign of a zero shows.
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}

inline std::string u8(std::uint8_t v)
{
    return std::string(1, static_cast<char>(v));
}

template <typename T>
std::string written(const T& value)
{
    std::ostringstream out(std::ios::binary);
    out << value;
    return out.str();
}

} // namespace bytes
