// A bounded read-only stream over bytes already in memory.
#include "files/ByteReader.h"

#include <bit>

MemoryStreamBuf::MemoryStreamBuf(const char* data, std::size_t size)
{
    // The buffer is never written through: std::streambuf only wants non-const pointers.
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

std::streamsize MemoryStreamBuf::showmanyc()
{
    const std::streamsize left = egptr() - gptr();
    return left > 0 ? left : -1;
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                   std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = egptr() - eback();
    const off_type target = base + offset;
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

void ByteReader::require(std::size_t count) const
{
    if (count > remaining())
        throw TruncatedInput();
}

std::uint8_t ByteReader::uint8()
{
    require(1);
    return static_cast<std::uint8_t>(data[position++]);
}

std::uint32_t ByteReader::uint32()
{
    require(4);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[position + i])) << (8 * i);
    position += 4;
    return value;
}

std::int32_t ByteReader::int32()
{
    return static_cast<std::int32_t>(uint32());
}

double ByteReader::float64()
{
    require(8);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[position + i])) << (8 * i);
    position += 8;
    return std::bit_cast<double>(value);
}

std::string_view ByteReader::bytes(std::size_t count)
{
    require(count);
    const std::string_view chunk = data.substr(position, count);
    position += count;
    return chunk;
}

void ByteReader::skip(std::size_t count)
{
    require(count);
    position += count;
}
