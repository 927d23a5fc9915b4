#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class AtomicFile;

// UTF-8 text built in chunks: each full chunk goes to the sink, so a sheet of millions of cells
// never sits in memory twice. Once the sink refuses a chunk, nothing more is handed to it.
class Utf8Chunks {
public:
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    explicit Utf8Chunks(Sink sink, std::size_t chunkSize = 1u << 20);

    void append(const QString& text);
    void append(std::string_view text);
    void append(char c);
    // Hands over what is left; false when the sink refused any chunk.
    bool finish();
    bool failed() const { return sinkFailed; }

private:
    void spill();

    Sink sink;
    std::string buffer;
    std::size_t chunkSize;
    bool sinkFailed = false;
};

// Writes a text file atomically: `produce` appends the text, and the file at `path` is replaced
// only when all of it was written. False, with `error` naming the file and the reason, otherwise.
bool saveTextFile(const QString& path, const std::function<void(Utf8Chunks&)>& produce, QString& error);

// The same into `file`, opened by the caller, who commits it: `produce` appends the text and
// returns false when it stopped early (the user cancelled, or a chunk was refused). True when all
// was written; otherwise the file is cancelled and its errorMessage() names the reason, empty
// when the user cancelled.
bool streamTextFile(AtomicFile& file, const std::function<bool(Utf8Chunks&)>& produce);

// Opens `path`, streams `produce` into it and commits. False, with `error` naming the file and the
// reason (writingCancelledMessage() when the user cancelled), otherwise; the old file then stays.
bool streamTextFile(const QString& path, const std::function<bool(Utf8Chunks&)>& produce, QString& error);
