#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AtomicFile;

// Where a writer puts the bytes of a document as it makes them: a small buffer handed on whole to
// the target (a file, a string), so that a document of any size costs the buffer and no more.
// Once the target refuses bytes, nothing more reaches it and failed() stays true.
class TextSink {
public:
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    virtual ~TextSink();

    void append(const char* data, std::size_t size)
    {
        if (size <= static_cast<std::size_t>(limit - at)) {
            std::memcpy(at, data, size);
            at += size;
        } else {
            appendLong(data, size);
        }
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append(char c)
    {
        if (at == limit)
            spill();
        *at++ = c;
    }
    TextSink& operator+=(std::string_view text)
    {
        append(text);
        return *this;
    }
    TextSink& operator+=(const char* text) { return *this += std::string_view(text); }
    TextSink& operator+=(const std::string& text) { return *this += std::string_view(text); }
    TextSink& operator+=(char c)
    {
        append(c);
        return *this;
    }

    // Hands what is buffered to the target; false once the target refused any bytes.
    bool flush();
    bool failed() const { return refused; }
    // Every byte given to the sink so far, handed on or not.
    std::uint64_t size() const { return handed + static_cast<std::uint64_t>(at - buffer.get()); }

protected:
    explicit TextSink(std::size_t capacity = defaultCapacity);
    // Takes `size` bytes for the target; false when it cannot.
    virtual bool take(const char* data, std::size_t size) = 0;

private:
    // Larger than the atomic file's own buffer, so that each spill goes straight to the disk.
    static constexpr std::size_t defaultCapacity = 256 * 1024;

    void spill();
    void appendLong(const char* data, std::size_t size);

    std::unique_ptr<char[]> buffer;
    char* at;
    char* limit;
    std::uint64_t handed = 0;
    bool refused = false;
};

// A sink into a string, for the documents that tests and callers want whole. Flushed when
// destroyed, so the string holds everything once the sink is gone.
class StringSink final : public TextSink {
public:
    explicit StringSink(std::string& text) : TextSink(16 * 1024), text(text) {}
    ~StringSink() override { flush(); }

private:
    bool take(const char* data, std::size_t size) override;

    std::string& text;
};

// A sink into an open atomic file. The file's own error message tells why a write failed.
class FileSink final : public TextSink {
public:
    explicit FileSink(AtomicFile& file) : file(file) {}

private:
    bool take(const char* data, std::size_t size) override;

    AtomicFile& file;
};

// Runs `write` on a sink into `file`, opened by the caller, and flushes it. `write` returns false
// when it stopped early (the sink failed, or the user cancelled). True when all was written;
// otherwise the file is cancelled, its errorMessage() naming the reason or empty when the user
// cancelled. An exception of `write` cancels the file and passes through.
bool streamToFile(AtomicFile& file, const std::function<bool(TextSink&)>& write);

// Opens the atomic file at `path`, streams `write` into it and commits it. An empty text when
// written; else the message naming the file and the reason, writingCancelledMessage() when the
// user cancelled. The old file stays unless all was written; exceptions pass through.
QString streamToFile(const QString& path, const std::function<bool(TextSink&)>& write);
