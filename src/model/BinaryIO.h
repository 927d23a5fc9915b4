#pragma once

#include <bit>
#include <cstdint>
#include <iosfwd>

// Little-endian fields of the binary records, written and read one by one. A read past the end
// of the stream gives 0 and leaves the stream failed; callers that must judge a stream test it.
namespace binio {

void writeByte(std::ostream& out, std::uint8_t value);
void writeInt32(std::ostream& out, std::int32_t value);
void writeUInt32(std::ostream& out, std::uint32_t value);
void writeDouble(std::ostream& out, double value);

std::uint8_t readByte(std::istream& in);
std::int32_t readInt32(std::istream& in);
std::uint32_t readUInt32(std::istream& in);
double readDouble(std::istream& in);

// The same fields from bytes already in memory, which must hold the field's size.
inline std::uint32_t loadUInt32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
inline std::int32_t loadInt32(const unsigned char* bytes)
{
    return static_cast<std::int32_t>(loadUInt32(bytes));
}
inline double loadDouble(const unsigned char* bytes)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(loadUInt32(bytes)) |
                                 static_cast<std::uint64_t>(loadUInt32(bytes + 4)) << 32);
}

} // namespace binio
