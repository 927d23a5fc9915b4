// The logger: a queue of stamped records and the daily log files.
#include "logging/NorvaneLogger.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <locale>
#include <system_error>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

// Set once, never cleared: the logger lives until the process ends.
NorvaneLogger* theLogger = nullptr;

// Positions in `buffers` and `streams`.
constexpr std::size_t infoPosition = 0;
constexpr std::size_t debugPosition = 2;
constexpr std::size_t errorPosition = 3;
constexpr std::size_t eventPosition = 5;

constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::int64_t ticksPerMillisecond = 10'000;

std::int64_t currentLogTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::floor<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Decimal digits of a non-negative value, zero-padded to `width`; negatives keep their sign.
void appendNumber(std::string& out, long long value, int width)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    const int length = static_cast<int>(result.ptr - digits);
    if (value < 0)
        out += '-';
    if (length < width)
        out.append(static_cast<std::size_t>(width - length), '0');
    out.append(digits, result.ptr);
}

std::tm localCalendar(std::time_t seconds)
{
    std::tm calendar{};
    if (!localtime_r(&seconds, &calendar))
        calendar = std::tm{};
    return calendar;
}

// Floor division, so that stamps before 1970 still fall in the right second.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    if (value % divisor < 0)
        --quotient;
    return quotient;
}

// The calendar date a file name reads as, or false. Day, one character, month, one character, year,
// each through formatted extraction; whatever follows the year is not read. Each number counts by
// its low 16 bits.
bool readNameDate(const std::string& name, std::chrono::sys_days& date)
{
    std::istringstream in(name);
    in.imbue(std::locale::classic());
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    char separator = 0;
    in >> day >> separator >> month >> separator >> year;
    if (in.fail())
        return false;
    const unsigned d = static_cast<std::uint16_t>(day);
    const unsigned m = static_cast<std::uint16_t>(month);
    const int y = static_cast<std::uint16_t>(year);
    // Ranges first: month{} and day{} keep only 8 bits.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok())
        return false;
    date = std::chrono::sys_days{ymd};
    return true;
}

// Opens for appending without following a link and without blocking on a FIFO; -1 unless the
// result is a regular file, which then has the private mode.
int openPrivateForAppend(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                          privateFileMode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ((info.st_mode & 07777) != privateFileMode && ::fchmod(fd, privateFileMode) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeWhole(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

} // namespace

void queueLogEntry(LogQueue& queue, std::int64_t time, LogEntry entry)
{
    queue.emplace_hint(queue.end(), time, std::move(entry));
}

LoggerBuffer::LoggerBuffer(Severity severity, LogQueue* queue, std::mutex* queueMutex)
    : std::stringbuf(std::ios::in | std::ios::out), severity(severity), queue(queue), queueMutex(queueMutex)
{
}

int LoggerBuffer::sync()
{
    std::lock_guard<std::mutex> guard(*queueMutex);
    // The clock is read under the queue lock, so stamps enter the queue in order.
    const std::int64_t time = currentLogTicks();
    queueLogEntry(*queue, time, LogEntry{severity, str()});
    str(std::string());
    return 0;
}

NorvaneLogger::NorvaneLogger()
    : buffers{{
          LoggerBuffer(Severity::Info, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::Warning, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::Debug, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::Error, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::Success, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::Event, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::Timer, &recordQueue, &queueMutex),
          LoggerBuffer(Severity::File, &recordQueue, &queueMutex),
      }},
      streams{{
          SeverityStream(&buffers[0]),
          SeverityStream(&buffers[1]),
          SeverityStream(&buffers[2]),
          SeverityStream(&buffers[3]),
          SeverityStream(&buffers[4]),
          SeverityStream(&buffers[5]),
          SeverityStream(&buffers[6]),
          SeverityStream(&buffers[7]),
      }},
      savedCoutBuffer(std::cout.rdbuf()),
      savedCerrBuffer(std::cerr.rdbuf()),
      savedClogBuffer(std::clog.rdbuf()),
      thread(&NorvaneLogger::run, this),
      started(true)
{
    // rdbuf() also clears each stream's error state.
    std::clog.rdbuf(streams[infoPosition].stream.rdbuf());
    std::cout.rdbuf(streams[infoPosition].stream.rdbuf());
    std::cerr.rdbuf(streams[errorPosition].stream.rdbuf());
}

NorvaneLogger* NorvaneLogger::instance()
{
    // The pointer is stored only once the construction has succeeded; a failed one is retried.
    if (!theLogger)
        theLogger = new NorvaneLogger();
    return theLogger;
}

MTostream NorvaneLogger::streamAt(std::size_t position)
{
    return MTostream(streams[position].stream.rdbuf(), streams[position].mutex);
}

MTostream NorvaneLogger::info()
{
    return instance()->streamAt(infoPosition);
}

MTostream NorvaneLogger::error()
{
    return instance()->streamAt(errorPosition);
}

MTostream NorvaneLogger::event()
{
    return instance()->streamAt(eventPosition);
}

MTostream NorvaneLogger::debug()
{
    return instance()->streamAt(debugPosition);
}

bool NorvaneLogger::hasRecords()
{
    NorvaneLogger* self = instance();
    std::lock_guard<std::mutex> guard(self->queueMutex);
    return !self->recordQueue.empty();
}

LogRecord NorvaneLogger::popRecord()
{
    std::lock_guard<std::mutex> guard(queueMutex);
    if (recordQueue.empty())
        return LogRecord{};
    auto first = recordQueue.begin();
    LogRecord record{first->first, first->second.severity, std::move(first->second.text)};
    recordQueue.erase(first);
    return record;
}

std::string NorvaneLogger::severityName(Severity severity)
{
    switch (severity) {
    case Severity::Success: return "success";
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Debug: return "debug";
    case Severity::Error: return "error";
    case Severity::Event: return "event";
    case Severity::Timer: return "timer";
    case Severity::File: return "file";
    }
    return "";
}

void NorvaneLogger::run()
{
}

std::string formatLogStamp(std::int64_t time)
{
    const std::tm calendar = localCalendar(static_cast<std::time_t>(floorDivide(time, ticksPerSecond)));
    const std::int64_t milliseconds = floorDivide(time, ticksPerMillisecond) - floorDivide(time, ticksPerSecond) * 1000;
    std::string out;
    out.reserve(24);
    appendNumber(out, calendar.tm_year + 1900LL, 4);
    out += '-';
    appendNumber(out, calendar.tm_mon + 1, 2);
    out += '-';
    appendNumber(out, calendar.tm_mday, 2);
    out += ' ';
    appendNumber(out, calendar.tm_hour, 2);
    out += ':';
    appendNumber(out, calendar.tm_min, 2);
    out += ':';
    appendNumber(out, calendar.tm_sec, 2);
    out += '.';
    appendNumber(out, milliseconds, 3);
    return out;
}

void writeLogLine(std::string folder, const std::string& stamp, const std::string& message, Severity severity,
                  std::mutex* mutex)
{
    std::unique_lock<std::mutex> guard;
    if (mutex)
        guard = std::unique_lock<std::mutex>(*mutex);

    // The file of the day it is now; the record's own stamp plays no part.
    const std::tm today = localCalendar(std::time(nullptr));
    std::string path = std::move(folder);
    path += '/';
    appendNumber(path, today.tm_mday, 2);
    path += '_';
    appendNumber(path, today.tm_mon + 1, 2);
    path += '_';
    appendNumber(path, today.tm_year + 1900LL, 4);
    path += ".log";

    std::string line;
    if (message.empty())
        line = "\n";
    else if (message == "\n")
        line = message;
    else
        line = '[' + stamp + "] " + NorvaneLogger::severityName(severity) + " : " + message;

    const int fd = openPrivateForAppend(path);
    if (fd < 0)
        return;
    writeWhole(fd, line);
    ::close(fd);
}

bool openLogFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path directory(folder);
    if (directory.has_parent_path())
        fs::create_directories(directory.parent_path(), error);
    // Made private from the start rather than restricted after.
    if (::mkdir(folder.c_str(), privateFolderMode) != 0 && errno != EEXIST)
        return false;
    // O_NOFOLLOW: a link in place of the folder is refused, not chmod'ed through.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const bool restricted = ::fchmod(dirFd, privateFolderMode) == 0;
    ::close(dirFd);
    if (!restricted)
        return false;
    // The folder is the user's alone by now, so nobody can swap a file for a link in between.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        const auto mode = static_cast<mode_t>(status.permissions()) & 07777;
        if (status.type() == fs::file_type::regular && mode != privateFileMode)
            ::chmod(it->path().c_str(), privateFileMode);
    }
    return true;
}

void purgeOldLogs(std::string folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path directory(folder);
    if (!fs::is_directory(directory, error))
        return;

    // Only regular files count: sub-folders and symbolic links are neither counted nor deleted.
    // Sorted by name so that of two files of one date the same one is chosen on every run.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (it->symlink_status(statusError).type() == fs::file_type::regular)
            files.push_back(it->path());
    }
    if (files.size() <= 10)
        return;
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });

    std::map<std::chrono::sys_days, fs::path> candidates;
    for (const fs::path& file : files) {
        std::chrono::sys_days date;
        if (readNameDate(file.filename().native(), date))
            candidates[date] = file;
    }
    if (candidates.empty())
        return;

    const fs::path& oldest = candidates.begin()->second;
    if (isRegularFile(oldest))
        fs::remove(oldest, error);
}
