// Chunked UTF-8 text and atomic text files for the sheet exports.
#include "sheets/SheetText.h"

#include "platform/files/AtomicFile.h"
#include "sheets/SheetRows.h"

// Gathers UTF-8 text in a buffer, hands it to a sink in large pieces, and ties that sink to a file
// written atomically. Each append spills once the buffer reaches the chunk size. A refused chunk
// sets a lasting flag, which finish() reports after handing over the rest, so the file functions
// call it before they count a text as written.
Utf8Chunks::Utf8Chunks(Sink s, std::size_t size) : sink(std::move(s)), chunkSize(size)
{
    // The slack lets a short piece cross the chunk size without the buffer being reallocated.
    buffer.reserve(chunkSize + 256);
}

void Utf8Chunks::spill()
{
    if (!sinkFailed && !buffer.empty() && !sink(buffer.data(), buffer.size()))
        sinkFailed = true;
    // Emptied after a refusal too, so that a producer that carries on does not pile up text.
    buffer.clear();
}

void Utf8Chunks::append(const QString& text)
{
    appendUtf8(buffer, text);
    if (buffer.size() >= chunkSize)
        spill();
}

void Utf8Chunks::append(std::string_view text)
{
    // A piece of a chunk's size goes on as it is.
    if (text.size() >= chunkSize) {
        // What is already buffered has to go first to keep the text in order.
        spill();
        if (!sinkFailed && !sink(text.data(), text.size()))
            sinkFailed = true;
        return;
    }
    buffer.append(text);
    if (buffer.size() >= chunkSize)
        spill();
}

void Utf8Chunks::append(char c)
{
    buffer.push_back(c);
    if (buffer.size() >= chunkSize)
        spill();
}

bool Utf8Chunks::finish()
{
    spill();
    return !sinkFailed;
}

bool saveTextFile(const QString& path, const std::function<void(Utf8Chunks&)>& produce, QString& error)
{
    return streamTextFile(
        path,
        [&produce](Utf8Chunks& chunks) {
            produce(chunks);
            // This producer cannot stop early; a refused chunk still shows up through finish().
            return true;
        },
        error);
}

bool streamTextFile(AtomicFile& file, const std::function<bool(Utf8Chunks&)>& produce)
{
    return writeOrCancel(file, [&] {
        Utf8Chunks chunks([&file](const char* data, std::size_t size) { return file.write(data, size); });
        // When `produce` stops early, finish() is skipped and the text still buffered is not
        // written.
        return produce(chunks) && chunks.finish();
    });
}

bool streamTextFile(const QString& path, const std::function<bool(Utf8Chunks&)>& produce, QString& error)
{
    error = writeAtomically(path, [&produce](AtomicFile& file) { return streamTextFile(file, produce); });
    return error.isEmpty();
}
