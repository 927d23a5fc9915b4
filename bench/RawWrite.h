#pragma once

// The anchor of the file benchmarks: the same bytes with write(2), synced or not, into a new file.
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace benchio {

// Seconds taken; the file is removed afterwards.
inline double rawWrite(const std::string& path, const std::string& bytes, bool sync)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 0.0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (sync)
        ::fdatasync(fd);
    ::close(fd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(path.c_str());
    return seconds;
}

} // namespace benchio
