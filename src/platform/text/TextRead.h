#pragma once

#include <cstddef>
#include <istream>
#include <string>

// The text with A to Z lowered, every other byte as it was: tolower in the C locale, whatever
// locale the process runs under.
std::string toLower(std::string text);

// The text from the stream's position up to `delimiter`, which is consumed and not returned; up to
// the end of the input when no delimiter follows (the stream then reports its end), empty when the
// stream has ended or failed. An empty delimiter is found at once: nothing is read.
std::string readUntilDelimiter(std::istream& in, const std::string& delimiter);

// A file opened for reading only once it is known to be a regular file. It is opened without
// blocking and judged by its opened descriptor, so a named pipe or a device, even one swapped in
// after a check by name, is refused at once instead of holding the caller in open(2). Reads then
// block as usual. The descriptor closes with the object.
class RegularFile {
public:
    enum class Status { Open, Missing, NotRegular, Failed };

    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Status status() const { return state; }
    bool isOpen() const { return state == Status::Open; }
    int descriptor() const { return fd; }
    // The size when opened.
    long long size() const { return bytes; }
    // The system's reason for Missing and Failed.
    std::string error() const;

private:
    int fd = -1;
    Status state = Status::Failed;
    long long bytes = 0;
    int errorNumber = 0;
};

// What reading a whole file gave.
struct WholeFileRead {
    enum class Status { Read, Missing, NotRegular, TooLarge, Failed };
    Status status = Status::Failed;
    std::string text;
    // The system's reason for Missing and Failed.
    std::string error;

    bool read() const { return status == Status::Read; }
};

// Reads a regular file of at most `maxSize` bytes whole; `path` in the file system's encoding.
// The file is opened without blocking and judged by its opened descriptor, so a named pipe or a
// device, even one swapped in after a check by name, is refused at once instead of blocking.
WholeFileRead readRegularFile(const std::string& path, std::size_t maxSize);
