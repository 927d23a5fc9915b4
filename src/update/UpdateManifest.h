#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The newest version as the maker's manifest names it.
struct UpdateManifest {
    QString url;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t release = 0;
    // The three numbers as the manifest writes them, joined by dots ("2.4.0"); the set-up
    // program's signature covers this text.
    QString version;
};

// Reads the manifest: one JSON object whose "kelvedesigner" object holds the string "url" and
// the object "version" with the integers "maj", "min" and "release". Keys match exactly and the
// first of two equal keys counts; the numbers must be plain decimal integers in the 32-bit range.
// Anything else, a byte-order mark included, makes it unreadable: nullopt.
std::optional<UpdateManifest> readUpdateManifest(const QByteArray& text);
