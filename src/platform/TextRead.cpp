// Byte-text helpers of the file readers, and the whole-file read they share.
#include "platform/TextRead.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string toLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string readUntilDelimiter(std::istream& in, const std::string& delimiter)
{
    const char last = delimiter.back();
    const std::size_t n = delimiter.size();
    std::string result;
    std::string piece;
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

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int get() const { return fd; }

private:
    int fd;
};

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
    // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        return failure(error == ENOENT ? WholeFileRead::Status::Missing : WholeFileRead::Status::Failed, error);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return failure(WholeFileRead::Status::Failed, errno);
    if (!S_ISREG(info.st_mode))
        return failure(WholeFileRead::Status::NotRegular);
    // A regular file: plain blocking reads from here, whatever the file system makes of the flag.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
        return failure(WholeFileRead::Status::Failed, errno);
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxSize)
        return failure(WholeFileRead::Status::TooLarge);

    WholeFileRead result;
    // One byte more than the size found, to see a file that grew past the cap while read.
    result.text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == result.text.size()) {
            if (got > maxSize)
                break;
            // It grew: read on in steps, never past one byte beyond the cap.
            result.text.resize(std::min<std::size_t>(maxSize + 1, got + (std::size_t{1} << 20)));
        }
        const ssize_t n = ::read(file.get(), result.text.data() + got, result.text.size() - got);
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
