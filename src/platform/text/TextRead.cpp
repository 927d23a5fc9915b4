// Byte-text helpers of the file readers, the regular-file open and the whole-file read they share.
#include "platform/text/TextRead.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string toLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string readUntilDelimiter(std::istream& in, const std::string& delimiter)
{
    if (delimiter.empty())
        return {};
    const char last = delimiter.back();
    const std::size_t n = delimiter.size();
    std::string result;
    std::string piece;
    // Pieces up to the delimiter's last character, until the text ends with the whole delimiter.
    while (std::getline(in, piece, last)) {
        result += piece;
        if (in.eof())
            break; // the input ended before the delimiter
        result.push_back(last);
        if (result.size() >= n && result.compare(result.size() - n, n, delimiter) == 0) {
            result.resize(result.size() - n);
            break;
        }
    }
    return result;
}

RegularFile::RegularFile(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        errorNumber = errno;
        state = errorNumber == ENOENT ? Status::Missing : Status::Failed;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        errorNumber = errno;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        state = Status::NotRegular;
        return;
    }
    // A regular file: plain blocking reads from here, whatever the file system makes of the flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        errorNumber = errno;
        return;
    }
    bytes = static_cast<long long>(info.st_size);
    state = Status::Open;
}

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

std::string RegularFile::error() const
{
    return errorNumber != 0 ? std::system_category().message(errorNumber) : std::string();
}

namespace {

WholeFileRead failure(WholeFileRead::Status status, int error = 0)
{
    WholeFileRead result;
    result.status = status;
    if (error != 0)
        result.error = std::system_category().message(error);
    return result;
}

} // namespace

WholeFileRead readRegularFile(const std::string& path, std::size_t maxSize)
{
    const RegularFile file(path);
    switch (file.status()) {
    case RegularFile::Status::Open:
        break;
    case RegularFile::Status::Missing:
        return failure(WholeFileRead::Status::Missing, ENOENT);
    case RegularFile::Status::NotRegular:
        return failure(WholeFileRead::Status::NotRegular);
    case RegularFile::Status::Failed: {
        WholeFileRead failed = failure(WholeFileRead::Status::Failed);
        failed.error = file.error();
        return failed;
    }
    }
    if (file.size() < 0 || static_cast<unsigned long long>(file.size()) > maxSize)
        return failure(WholeFileRead::Status::TooLarge);

    WholeFileRead result;
    // One byte more than the size found, to see a file that grew past the cap while read.
    result.text.resize(static_cast<std::size_t>(file.size()) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == result.text.size()) {
            if (got > maxSize)
                break;
            // It grew: read on in steps, never past one byte beyond the cap.
            result.text.resize(std::min<std::size_t>(maxSize + 1, got + (std::size_t{1} << 20)));
        }
        const ssize_t n = ::read(file.descriptor(), result.text.data() + got, result.text.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(WholeFileRead::Status::Failed, errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxSize)
        return failure(WholeFileRead::Status::TooLarge);
    result.text.resize(got);
    result.status = WholeFileRead::Status::Read;
    return result;
}
