#pragma once

#include <QString>

#include <string_view>

// Writes `bytes` as the whole new content of the file at `path`, atomically: the bytes go to a
// temporary file beside it that replaces the old file only once everything is written, so a
// failure leaves an existing file as it was and creates none. Returns an empty text on success,
// else a message naming the file and the reason, fit to be shown to the user.
QString writeFileAtomically(const QString& path, std::string_view bytes);
