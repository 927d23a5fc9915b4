#pragma once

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

} // namespace binio
