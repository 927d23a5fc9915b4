#pragma once

#include <QByteArray>

#include <optional>

struct PngSize {
    int width = 0;
    int height = 0;
};

// The size a PNG file claims, when the bytes are a whole PNG file: the signature, a header chunk
// first, every chunk complete with a matching checksum, up to the end chunk. A body cut short,
// with or without a length header, fails here without being decoded.
std::optional<PngSize> checkPng(const QByteArray& bytes);
