// Little-endian field reads and writes of the binary records.
#include "model/BinaryIO.h"

#include <bit>
#include <istream>
#include <ostream>

namespace binio {

namespace {

// Converts fixed-width fields to and from little-endian bytes by shifting, so the result does not
// depend on the machine's own byte order. Signed integers and doubles pass through the unsigned
// type of the same size, which keeps their bit patterns.
template <typename U>
void writeLE(std::ostream& out, U value)
{
    char bytes[sizeof(U)];
    // Lowest byte first: the 32-bit value 0x01020304 goes out as 04 03 02 01.
    for (std::size_t i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.write(bytes, sizeof(U));
}

template <typename U>
U readLE(std::istream& in)
{
    unsigned char bytes[sizeof(U)] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(U));
    // A field cut short gives 0, not a value built from the bytes that did arrive.
    if (!in)
        return 0;
    U value = 0;
    // Widened to U before shifting, since a shift by 32 or more is undefined for an int.
    for (std::size_t i = 0; i < sizeof(U); ++i)
        value |= static_cast<U>(bytes[i]) << (8 * i);
    return value;
}

} // namespace

void writeByte(std::ostream& out, std::uint8_t value)
{
    out.put(static_cast<char>(value));
}

void writeInt32(std::ostream& out, std::int32_t value)
{
    writeLE(out, static_cast<std::uint32_t>(value));
}

void writeUInt32(std::ostream& out, std::uint32_t value)
{
    writeLE(out, value);
}

void writeDouble(std::ostream& out, double value)
{
    writeLE(out, std::bit_cast<std::uint64_t>(value));
}

std::uint8_t readByte(std::istream& in)
{
    return readLE<std::uint8_t>(in);
}

std::int32_t readInt32(std::istream& in)
{
    return static_cast<std::int32_t>(readLE<std::uint32_t>(in));
}

std::uint32_t readUInt32(std::istream& in)
{
    return readLE<std::uint32_t>(in);
}

double readDouble(std::istream& in)
{
    return std::bit_cast<double>(readLE<std::uint64_t>(in));
}

} // namespace binio
