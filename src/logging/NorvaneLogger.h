#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

enum class Severity : std::int32_t {
    Success = 0,
    Info = 1,
    Warning = 2,
    Debug = 3,
    Error = 4,
    Event = 5,
    Timer = 6,
    File = 7,
};

// What the queue keeps under one time stamp: the text of one flush, newline included.
struct LogEntry {
    Severity severity = Severity::Success;
    std::string text;
};

// A record as the consumer receives it. `time` counts 100 ns ticks since 1970-01-01 00:00:00 UTC.
struct LogRecord {
    std::int64_t time = 0;
    Severity severity = Severity::Success;
    std::string text;
};

// Ascending by stamp; equal stamps keep their insertion order.
using LogQueue = std::multimap<std::int64_t, LogEntry>;

// Queues an entry hinted at the end: in-order stamps append without a search, equal stamps go
// after the ones already queued, and an earlier stamp (clock set back) goes after every stamp not
// greater than it.
void queueLogEntry(LogQueue& queue, std::int64_t time, LogEntry entry);

// Collects one severity's text; every flush turns what was written since the previous one into a
// queued record, even when nothing was written.
class LoggerBuffer : public std::stringbuf {
public:
    LoggerBuffer(Severity severity, LogQueue* queue, std::mutex* queueMutex);
    ~LoggerBuffer() override = default;
    LoggerBuffer(const LoggerBuffer&) = delete;
    LoggerBuffer& operator=(const LoggerBuffer&) = delete;

protected:
    // Always 0; a lock failure propagates and makes the flush fail.
    int sync() override;

private:
    Severity severity;
    LogQueue* queue;
    std::mutex* queueMutex;
};

// One severity's stream and the lock its writers share. Nothing writes into `stream` itself: it
// holds the buffer the accessors and the standard streams point at.
struct SeverityStream {
    explicit SeverityStream(std::streambuf* buffer) : stream(buffer) {}
    SeverityStream(const SeverityStream&) = delete;
    SeverityStream& operator=(const SeverityStream&) = delete;

    std::ostream stream;
    std::recursive_mutex mutex;
};

// The stream the accessors hand out: a fresh stream (default format) on a severity's buffer that
// holds the severity's lock for its lifetime. Destruction releases the lock and does not flush.
class MTostream : public std::ostream {
public:
    MTostream(std::streambuf* buffer, std::recursive_mutex& mutex) : std::ostream(buffer), lock(mutex) {}
    MTostream(const MTostream&) = delete;
    MTostream& operator=(const MTostream&) = delete;

private:
    std::lock_guard<std::recursive_mutex> lock;
};

// The process-wide logger. Write one line per statement into an accessor's stream and end it with
// std::endl; each flush becomes one record. From its creation on, std::cout and std::clog write
// info records and std::cerr error records.
//
// Created on first use, never destroyed (its thread is never joined). The first call must come
// before a second thread uses the logger.
class NorvaneLogger {
public:
    static NorvaneLogger* instance();
    static MTostream info();
    static MTostream error();
    static MTostream event();
    static MTostream debug();
    static bool hasRecords();
    static std::string severityName(Severity severity);

    // The oldest record, removed from the queue; an empty queue gives a default record.
    LogRecord popRecord();

    // The logger's thread has nothing to do.
    void run();

    NorvaneLogger(const NorvaneLogger&) = delete;
    NorvaneLogger& operator=(const NorvaneLogger&) = delete;

private:
    NorvaneLogger();
    ~NorvaneLogger() = delete;

    MTostream streamAt(std::size_t position);

    LogQueue recordQueue;
    std::mutex queueMutex;
    // info, warning, debug, error, success, event, timer, file
    std::array<LoggerBuffer, 8> buffers;
    std::array<SeverityStream, 8> streams;
    std::streambuf* savedCoutBuffer;
    std::streambuf* savedCerrBuffer;
    std::streambuf* savedClogBuffer;
    std::thread thread;
    bool started = false;
};

// The log files hold full paths: the folder is the user's alone (0700) and so are its files (0600).
// Creates `folder` (and its parents) when missing, then gives it and the regular files in it those
// modes; symbolic links are not followed. False when the folder cannot be made or restricted.
bool openLogFolder(const std::string& folder);

// Appends one record to the day's file "dd_mm_yyyy.log" in `folder` (the local date now, not the
// record's): "" adds an empty line, "\n" adds itself, anything else
// "[" + stamp + "] " + severity name + " : " + message. The file is made 0600, and one found with
// another mode is set to it. A missing folder, or a file that cannot be opened or is no regular file
// (a symbolic link included), loses the record silently. `mutex` serialises the appends.
void writeLogLine(std::string folder, const std::string& stamp, const std::string& message, Severity severity,
                  std::mutex* mutex);

// Start-up clean-up: once the folder holds more than ten regular files, deletes the one whose name
// reads as the oldest date (day, separator, month, separator, year). At most one file per call;
// nothing is reported.
void purgeOldLogs(std::string folder);

// A record's stamp as the log files show it: local time "%Y-%m-%d %T" and "." with three-digit
// milliseconds.
std::string formatLogStamp(std::int64_t time);
