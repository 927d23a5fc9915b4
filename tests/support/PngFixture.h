#pragma once

// Small PNG files built byte by byte, whole or damaged, for the map's cache and download tests.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <zlib.h>

namespace pngfixture {

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), length);
    out.append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    char crc[4];
    qToBigEndian<quint32>(static_cast<quint32>(
                              ::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))),
                          crc);
    out.append(crc, 4);
    return out;
}

// An RGB image of one colour; `claimedWidth`/`claimedHeight` replace the sizes in the header
// (the pixel data stays that of width x height).
inline QByteArray makePng(int width, int height, std::uint32_t rgb = 0x336699, int claimedWidth = 0,
                          int claimedHeight = 0)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(claimedWidth ? claimedWidth : width), header.data());
    qToBigEndian<quint32>(static_cast<quint32>(claimedHeight ? claimedHeight : height), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.append('\0');
        for (int x = 0; x < width; ++x) {
            raw.append(static_cast<char>((rgb >> 16) & 0xFF));
            raw.append(static_cast<char>((rgb >> 8) & 0xFF));
            raw.append(static_cast<char>(rgb & 0xFF));
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    QByteArray packed(static_cast<int>(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
             static_cast<uLong>(raw.size()));
    packed.resize(static_cast<int>(size));
    const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    return QByteArray(signature, 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

} // namespace pngfixture
