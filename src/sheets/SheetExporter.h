#pragma once

#include "sheets/SheetTable.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

class AtomicFile;
class ProgressSink;
class Prompt;

// The cell separators of the sheet exports.
inline constexpr char commaSeparator = ',';
inline constexpr char semicolonSeparator = ';';
inline constexpr char blankSeparator = ' ';
inline constexpr char tabSeparator = '\t';

// A stored or chosen separator code as the exports use it: tab, blank and semicolon stay,
// anything else becomes the comma.
char normalizeSeparator(int code);

// The save dialog's file types for a separator, as Qt filter texts: a text file always, then
// "CSV  (*.csv)" for the comma and semicolon, "TSV  (*.tsv)" for the tab.
QStringList exportFileTypes(char separator);

// One sheet as delimited text: one line per row, headers and blank rows included, each ended by
// "\r\n"; cells joined by the separator. A cell holding '"', the separator, a blank or a control
// character (up to the first NUL) is written in double quotes with its own '"' doubled. UTF-8.
std::string delimitedText(const SheetTable& sheet, char separator);
// The file of that text, streamed atomically. False, with `error` naming the file and the
// reason, when it cannot be written or the user cancelled through `progress`.
bool writeDelimitedFile(const SheetTable& sheet, char separator, const QString& path, QString& error,
                        ProgressSink* progress = nullptr);
// The same into `file`, opened by the caller, who commits it. When false the file is cancelled and
// its errorMessage() names the reason (empty when the user cancelled).
bool writeDelimitedFile(const SheetTable& sheet, char separator, AtomicFile& file, ProgressSink* progress = nullptr);

// The receiver and current-dipole files of a chosen name: "_RX" and "_TX" before its extension
// (the text from the last '.' of the file name on), in the same folder.
struct SpreadsheetPairNames {
    QString receivers;
    QString dipoles;
};
SpreadsheetPairNames spreadsheetPairNames(const QString& chosen);

// The receiver file, then the current-dipole file; when the receiver file fails the other one is
// not attempted.
bool writeSpreadsheetPair(const SheetTable& receivers, const SheetTable& dipoles, char separator,
                          const QString& chosen, QString& error);

// The question before replacing `paths` (one or two files), naming each by its file name.
QString replaceFilesQuestion(const QStringList& paths);

// The sheet export commands: the separator in force, the file name the save dialog offers again
// (the one confirmed last) and the position of the file type it preselects (the one picked last,
// whatever the separator was then). The sheets are written as they stand, never refreshed here.
// Files that are there already are replaced only once the user has said yes to it.
class SheetExporter {
public:
    enum class Outcome { cancelled, written, failed };

    char separator() const { return cellSeparator; }
    // The code is normalized (normalizeSeparator).
    void setSeparator(int code) { cellSeparator = normalizeSeparator(code); }

    // Asks for a file name through the prompt's save dialog and writes the sheet there. A failure
    // is shown through the prompt as well as returned in `error`, when given.
    Outcome exportSheet(Prompt& prompt, const SheetTable& sheet, QString* error = nullptr);
    // The same for the receiver and current-dipole pair ("_RX", "_TX").
    Outcome exportSpreadsheetPair(Prompt& prompt, const SheetTable& receivers, const SheetTable& dipoles,
                                  QString* error = nullptr);

    const QString& lastFileName() const { return lastName; }
    // The position of the file type the dialog preselects; kept with the settings.
    int fileType() const { return lastType; }
    void setFileType(int position) { lastType = std::max(position, 0); }

private:
    // The name chosen, or empty when the user cancelled the dialog or would not replace one of
    // `written(name)`, the files the export writes.
    QString askFileName(Prompt& prompt, QStringList (*written)(const QString&));

    char cellSeparator = commaSeparator;
    QString lastName;
    int lastType = 0;
};
