#pragma once

// The anchor of the file benchmarks: the same bytes with write(2), synced or not, into a new file.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace benchio {

// `size` bytes made of `sample` over and over (a document too large to hold is anchored by as
// many bytes of its first part): seconds taken; the file is removed afterwards. With `writeOut`,
// every that many bytes are handed to the disk at once (sync_file_range), as the atomic writer does.
inline double rawWrite(const std::string& path, std::string_view sample, std::uint64_t size, bool sync,
                       std::uint64_t writeOut = 0)
{
    if (sample.empty() && size > 0)
        return 0.0;
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 0.0;
    std::uint64_t done = 0;
    while (done < size) {
        const std::size_t at = static_cast<std::size_t>(done % sample.size());
        std::uint64_t piece = std::min<std::uint64_t>(sample.size() - at, size - done);
        if (writeOut > 0)
            piece = std::min(piece, writeOut);
        const ssize_t n = ::write(fd, sample.data() + at, static_cast<std::size_t>(piece));
        if (n <= 0)
            break;
        if (writeOut > 0)
            ::sync_file_range(fd, static_cast<off_t>(done), n, SYNC_FILE_RANGE_WRITE);
        done += static_cast<std::uint64_t>(n);
    }
    if (sync)
        ::fdatasync(fd);
    ::close(fd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(path.c_str());
    return seconds;
}

// The same bytes: seconds taken; the file is removed afterwards.
inline double rawWrite(const std::string& path, const std::string& bytes, bool sync)
{
    return rawWrite(path, bytes, bytes.size(), sync);
}

// The processor time of every thread of the process so far, user and system.
inline double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Milliseconds of processor time per iteration since `start` (processCpuSeconds()).
inline double cpuMillisecondsPer(double start, std::int64_t iterations)
{
    return iterations > 0 ? 1e3 * (processCpuSeconds() - start) / static_cast<double>(iterations) : 0.0;
}

} // namespace benchio
