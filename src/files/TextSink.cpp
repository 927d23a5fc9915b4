// The buffered sink the document writers stream through, into a file or a string.
#include "files/TextSink.h"

#include "platform/files/AtomicFile.h"

TextSink::TextSink(std::size_t capacity)
    : buffer(new char[capacity]), at(buffer.get()), limit(buffer.get() + capacity)
{
}

TextSink::~TextSink() = default;

void TextSink::spill()
{
    const std::size_t size = static_cast<std::size_t>(at - buffer.get());
    // After a refusal the target gets nothing more, but the bytes still count in `handed` and the
    // buffer is emptied, so a writer can go on appending without checking each time.
    if (size > 0 && !refused && !take(buffer.get(), size))
        refused = true;
    handed += size;
    at = buffer.get();
}

void TextSink::appendLong(const char* data, std::size_t size)
{
    // What is buffered goes out first, so that the target gets the bytes in the order they were
    // appended.
    spill();
    if (size <= static_cast<std::size_t>(limit - at)) {
        std::memcpy(at, data, size);
        at += size;
        return;
    }
    // A piece larger than the buffer goes on as it is.
    if (!refused && !take(data, size))
        refused = true;
    handed += size;
}

bool TextSink::flush()
{
    spill();
    return !refused;
}

bool StringSink::take(const char* data, std::size_t size)
{
    text.append(data, size);
    return true;
}

bool FileSink::take(const char* data, std::size_t size)
{
    return file.write(data, size);
}

bool streamToFile(AtomicFile& file, const std::function<bool(TextSink&)>& write)
{
    return writeOrCancel(file, [&] {
        // Unlike a StringSink, a FileSink does not flush when destroyed: without the flush below,
        // the last buffered bytes would never reach the file.
        FileSink sink(file);
        return write(sink) && sink.flush();
    });
}

QString streamToFile(const QString& path, const std::function<bool(TextSink&)>& write)
{
    return writeAtomically(path, [&write](AtomicFile& file) { return streamToFile(file, write); });
}
