#pragma once

#include "files/WriteOutcome.h"
#include "sheets/SheetTable.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

class AtomicFile;
class ProgressSink;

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
// The file of that text, streamed atomically. Failed, the message naming the file and the reason,
// when it cannot be written; Cancelled, with writingCancelledMessage(), when the user cancelled
// through `progress`. The old file stays unless all of it was written.
WriteOutcome writeDelimitedFile(const SheetTable& sheet, char separator, const QString& path,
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
// not attempted, and when the current-dipole file fails the receiver file stays written (the
// outcome's files).
WriteOutcome writeSpreadsheetPair(const SheetTable& receivers, const SheetTable& dipoles, char separator,
                                  const QString& chosen);

// The question before replacing `paths` (one or two files), naming each by its file name.
QString replaceFilesQuestion(const QStringList& paths);

// The sheet export commands: the separator in force, the file name the save dialog offers again
// (the one confirmed last) and the position of the file type it preselects (the one picked last,
// whatever the separator was then), and the writes. The sheets are written as they stand, never
// refreshed here. It shows nothing: the caller asks for the name, asks before replacing the files
// that are there already (filesThere) and shows a failure.
class SheetExporter {
public:
    // The files an export writes: the one chosen, or the receiver and current-dipole pair.
    enum class Files { sheet, pair };

    char separator() const { return cellSeparator; }
    // The code is normalized (normalizeSeparator).
    void setSeparator(int code) { cellSeparator = normalizeSeparator(code); }

    // The save dialog's file types for the separator in force.
    QStringList fileTypes() const { return exportFileTypes(cellSeparator); }
    const QString& lastFileName() const { return lastName; }
    // The user confirmed `name` in the dialog: it is offered the next time.
    void setLastFileName(const QString& name) { lastName = name; }
    // The position of the file type the dialog preselects; kept with the settings.
    int fileType() const { return lastType; }
    void setFileType(int position) { lastType = std::max(position, 0); }

    // The files an export to `chosen` would replace. A folder of that name is no file to replace:
    // the write fails and says so.
    static QStringList filesThere(const QString& chosen, Files files);

    // Writes the sheet to `name` with the separator in force; a failure names the file and the
    // reason.
    WriteOutcome writeSheet(const SheetTable& sheet, const QString& name) const;
    // The same for the receiver and current-dipole pair ("_RX", "_TX").
    WriteOutcome writeSpreadsheetPair(const SheetTable& receivers, const SheetTable& dipoles, const QString& name) const;

private:
    char cellSeparator = commaSeparator;
    QString lastName;
    int lastType = 0;
};
