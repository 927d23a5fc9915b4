// Structural check of a PNG file before it is cached.
#include "map/PngCheck.h"

#include <array>
#include <cstdint>

namespace {

// Walks the chunks of a PNG held in memory, checking lengths, checksums and chunk order, and takes
// the image size from the header chunk. No pixel data is unpacked. The walk ends at the first
// broken rule or at the end chunk.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverted here and again on return, so passing an earlier result as crc continues that
    // checksum over more data.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t bigEndian(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

std::optional<PngSize> checkPng(const QByteArray& bytes)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (size < 8 || !std::equal(signature, signature + 8, data))
        return std::nullopt;
    std::size_t at = 8;
    PngSize result;
    bool first = true;
    while (true) {
        // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. at never
        // passes size, so the subtraction cannot wrap.
        if (size - at < 12)
            return std::nullopt;
        const std::uint32_t length = bigEndian(data + at);
        // Compared by subtraction, because adding a huge length to the offset could overflow.
        if (length > size - at - 12)
            return std::nullopt;
        const unsigned char* type = data + at + 4;
        const std::uint32_t stored = bigEndian(data + at + 8 + length);
        // The checksum covers the 4 type bytes and the data, not the length field.
        if (crc32(type, length + 4) != stored)
            return std::nullopt;
        const bool header = std::equal(type, type + 4, "IHDR");
        // Rejects both a first chunk that is not IHDR and a second IHDR later on.
        if (first != header)
            return std::nullopt;
        if (header) {
            if (length != 13)
                return std::nullopt;
            const std::uint32_t w = bigEndian(type + 4);
            const std::uint32_t h = bigEndian(type + 8);
            if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
                return std::nullopt;
            result = {static_cast<int>(w), static_cast<int>(h)};
        }
        first = false;
        // The 13-byte header chunk moves the offset from 8 to 33.
        at += 12 + length;
        if (std::equal(type, type + 4, "IEND"))
            return result;
    }
}
