// Bounded read-only streams over bytes in memory and over a file, and checked little-endian fields.
#include "files/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t descriptorBufferBytes = 64 * 1024;
// Below this a read is served from the buffer.
constexpr std::streamsize minimumDirectRead = 4096;

} // namespace

// The whole range becomes the get area at once, so there is nothing to refill and its end is the
// end of the stream. The bytes are not copied and must outlive this buffer.
MemoryStreamBuf::MemoryStreamBuf(const char* data, std::size_t size)
{
    // The buffer is never written through: std::streambuf only wants non-const pointers.
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

// At the end it answers -1, meaning no more will come; 0 would only mean that nothing is known.
std::streamsize MemoryStreamBuf::showmanyc()
{
    const std::streamsize left = egptr() - gptr();
    return left > 0 ? left : -1;
}

// Offsets count from the first byte, and the end itself is a valid target. With 10 bytes, -4 from
// the end gives 6, while +1 from the end is refused and the position stays.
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

// Reading starts at the descriptor's present offset. Where that cannot be asked, as on a pipe,
// positions count from 0. The get area starts empty, so the first read fetches data.
DescriptorStreamBuf::DescriptorStreamBuf(int fd) : fd(fd), buffer(descriptorBufferBytes)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    filePosition = at < 0 ? 0 : at;
    setg(buffer.data(), buffer.data(), buffer.data());
}

// Reads go through here to keep filePosition at the descriptor's own offset, which is the file
// position of the get area's end. The seek arithmetic rests on this. A read interrupted by a
// signal is tried again.
ssize_t DescriptorStreamBuf::readSome(char* data, std::size_t size)
{
    ssize_t n = 0;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        readError = errno;
    else
        filePosition += n;
    return n;
}

DescriptorStreamBuf::int_type DescriptorStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const ssize_t n = readSome(buffer.data(), buffer.size());
    // End of file and a failed read both look like the end to the stream; only readError tells
    // them apart.
    if (n <= 0)
        return traits_type::eof();
    setg(buffer.data(), buffer.data(), buffer.data() + n);
    return traits_type::to_int_type(*gptr());
}

std::streamsize DescriptorStreamBuf::xsgetn(char* s, std::streamsize n)
{
    if (n <= 0)
        return 0;
    // Buffered bytes go first to keep the order. With 100 of them left and 10000 wanted, 100 are
    // copied here and 9900 read directly below.
    std::streamsize done = std::min<std::streamsize>(n, egptr() - gptr());
    std::copy(gptr(), gptr() + done, s);
    setg(eback(), gptr() + done, egptr());
    if (done == n)
        return done;
    // Small reads go through the buffer, so that they stay few system calls. A large one takes its
    // rest directly however short, so that large reads in a row never copy through the buffer.
    if (n < minimumDirectRead)
        return done + std::streambuf::xsgetn(s + done, n - done);
    // The buffer is used up: it is left empty at the new position, so tellg and seekg still hold.
    setg(buffer.data(), buffer.data(), buffer.data());
    // A single read may come back short, so it repeats until the request is filled. At the end or
    // on an error the smaller count is returned.
    while (done < n) {
        const ssize_t got = readSome(s + done, static_cast<std::size_t>(n - done));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

DescriptorStreamBuf::pos_type DescriptorStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                           std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    // The file position of the buffer's first byte. After a first block of 65536 bytes from offset
    // 0 with 100 consumed, this is 0 and the current position is 65536 - 65436 = 100.
    const off_type bufferStart = filePosition - (egptr() - eback());
    off_type target = offset;
    if (direction == std::ios_base::cur) {
        target = filePosition - (egptr() - gptr()) + offset;
    } else if (direction == std::ios_base::end) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return pos_type(off_type(-1));
        target = info.st_size + offset;
    }
    if (target < 0)
        return pos_type(off_type(-1));
    // tellg and short steps stay inside the block already read.
    if (target >= bufferStart && target <= filePosition) {
        // Only the read pointer moves; the descriptor stays at the block's end, where the next
        // refill must continue.
        setg(eback(), eback() + (target - bufferStart), egptr());
        return pos_type(target);
    }
    // A failed seek leaves buffer and position untouched. Unlike in MemoryStreamBuf, a target past
    // the end is not refused here; reading there finds the end.
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return pos_type(off_type(-1));
    filePosition = target;
    setg(buffer.data(), buffer.data(), buffer.data());
    return pos_type(target);
}

DescriptorStreamBuf::pos_type DescriptorStreamBuf::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// Called before the position moves, so a throw leaves the reader where it was.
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

// The lowest byte comes first: 01 02 00 00 gives 1 + 2 * 256 = 513. The cast through unsigned char
// keeps a byte such as FF from being sign-extended over the higher bits.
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

// The eight bytes are assembled as an integer, whatever the machine's byte order, and its bits are
// then taken as a double: six 00 bytes, F0, 3F give 1.0.
double ByteReader::float64()
{
    require(8);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[position + i])) << (8 * i);
    position += 8;
    return std::bit_cast<double>(value);
}

// The chunk is a view, not a copy, so it is valid only while the underlying bytes are.
std::string_view ByteReader::bytes(std::size_t count)
{
    require(count);
    const std::string_view chunk = data.substr(position, count);
    position += count;
    return chunk;
}

void ByteReader::skip(std::size_t count)
{
    // Checked like a read, so that a skip cannot carry the position past the end.
    require(count);
    position += count;
}
