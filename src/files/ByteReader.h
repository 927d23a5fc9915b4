#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <vector>

#include <sys/types.h>

// Thrown when a record asks for more bytes than the input has left.
class TruncatedInput : public std::runtime_error {
public:
    TruncatedInput() : std::runtime_error("the file ends early") {}
};

// A read-only stream buffer over bytes held elsewhere, for the readers that take a std::istream.
// It never reads outside its range, reports what is left (in_avail) and supports tellg/seekg.
class MemoryStreamBuf : public std::streambuf {
public:
    MemoryStreamBuf(const char* data, std::size_t size);

protected:
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

// A read-only stream buffer over an open file descriptor, for reading a large file without holding
// it whole: it reads in blocks and supports tellg/seekg (the file must be seekable). The descriptor
// stays the caller's. A failed read(2) ends the stream; error() then gives its errno.
class DescriptorStreamBuf : public std::streambuf {
public:
    explicit DescriptorStreamBuf(int fd);

    int error() const { return readError; }

protected:
    int_type underflow() override;
    // A large read goes from the file straight to the caller's memory.
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // read(2) into `data`, retried when interrupted; the count, 0 at the end, -1 on an error.
    ssize_t readSome(char* data, std::size_t size);

    int fd;
    std::vector<char> buffer;
    off_type filePosition = 0; // the file offset of the buffer's end
    int readError = 0;
};

// Little-endian fields from a byte range, checked against the end: a read that does not fit
// throws TruncatedInput and moves nothing.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data(data) {}

    std::size_t offset() const { return position; }
    std::size_t remaining() const { return data.size() - position; }
    bool atEnd() const { return position == data.size(); }

    std::uint8_t uint8();
    std::int32_t int32();
    std::uint32_t uint32();
    double float64();
    std::string_view bytes(std::size_t count);
    void skip(std::size_t count);

    // The bytes not read yet, for a reader that takes a stream; skip() then moves past what it used.
    std::string_view rest() const { return data.substr(position); }

private:
    void require(std::size_t count) const;

    std::string_view data;
    std::size_t position = 0;
};
