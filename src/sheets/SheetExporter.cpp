// Exports of the summary sheets with the chosen separator.
#include "sheets/SheetExporter.h"

#include "platform/process/ProgressSink.h"
#include "sheets/SheetText.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool needsQuotes(std::string_view text, char separator)
{
    // Bytes of characters above 127 are all above 127 in UTF-8: they never ask for quotes.
    for (const char c : text) {
        // Plain char may be signed: without the cast, a UTF-8 byte such as 0xC3 would be negative,
        // count as at most 32 and put quotes around every accented cell.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0)
            return false;
        // 32 is the blank, so tabs and line breaks ask for quotes whatever the separator is.
        // Another separator does not: "a;b" stays bare in a comma file.
        if (u <= 32 || u == '"' || u == static_cast<unsigned char>(separator))
            return true;
    }
    return false;
}

void appendCell(Utf8Chunks& out, std::string_view text, char separator)
{
    if (!needsQuotes(text, separator)) {
        out.append(text);
        return;
    }
    out.append('"');
    // Each pass writes the text through the next quote, adds the second quote and drops that part
    // from the view: a"b goes out as "a""b" once the outer quotes are on.
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
        out.append(text.substr(0, quote + 1));
        out.append('"');
    }
    out.append(text);
    out.append('"');
}

// Rows between two looks at the sink and the cancel button.
constexpr int checkEvery = 256;

// False when it stopped early: a chunk was refused or the user cancelled.
bool writeDelimited(Utf8Chunks& out, const SheetTable& sheet, char separator, ProgressTask* task = nullptr)
{
    SheetRowText row;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        // Row 0 counts too, so a cancel made before the start writes no row; 600 rows are looked
        // at before rows 0, 256 and 512. Without a task there is no early stop.
        if (r % checkEvery == 0 && task) {
            task->step(static_cast<std::size_t>(r), static_cast<std::size_t>(sheet.rowCount()));
            if (out.failed() || task->cancelled())
                return false;
        }
        sheet.rowTexts(r, row);
        for (int c = 0; c < sheet.colCount(); ++c) {
            if (c > 0)
                out.append(separator);
            appendCell(out, row.cell(c), separator);
        }
        out.append(std::string_view("\r\n"));
    }
    return true;
}

} // namespace

char normalizeSeparator(int code)
{
    // Only the low byte counts: 315 is 0x13B, its low byte 0x3B is ';', so it gives the semicolon.
    switch (code & 0xFF) {
    case '\t':
        return tabSeparator;
    case ' ':
        return blankSeparator;
    case ';':
        return semicolonSeparator;
    default:
        return commaSeparator;
    }
}

QStringList exportFileTypes(char separator)
{
    QStringList types{QStringLiteral("Text file  (*.txt)")};
    // The blank matches neither branch and leaves the text file alone in the list, so a file type
    // position kept from another separator can lie past its end.
    if (separator == commaSeparator || separator == semicolonSeparator)
        types << QStringLiteral("CSV  (*.csv)");
    else if (separator == tabSeparator)
        types << QStringLiteral("TSV  (*.tsv)");
    return types;
}

std::string delimitedText(const SheetTable& sheet, char separator)
{
    std::string text;
    Utf8Chunks chunks([&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    });
    // The result needs no check: with no task given, writeDelimited has no way to return false.
    writeDelimited(chunks, sheet, separator);
    chunks.finish();
    return text;
}

namespace {

bool writeSheet(Utf8Chunks& out, const SheetTable& sheet, char separator, ProgressSink* progress)
{
    ProgressTask task(progress, QStringLiteral("Writing the sheet..."));
    task.part(1.0);
    // The second look at the task catches a cancel made after the last row check, up to 255 rows
    // before the end.
    if (!writeDelimited(out, sheet, separator, &task) || task.cancelled())
        return false;
    task.finish();
    return true;
}

} // namespace

WriteOutcome writeDelimitedFile(const SheetTable& sheet, char separator, const QString& path, ProgressSink* progress)
{
    QString error;
    streamTextFile(path, [&](Utf8Chunks& out) { return writeSheet(out, sheet, separator, progress); }, error);
    // The outcome rests on the error text and the cancel flag, not on what streamTextFile returns;
    // progress may be null.
    return WriteOutcome::ofFile(path, error, progress && progress->cancelled());
}

bool writeDelimitedFile(const SheetTable& sheet, char separator, AtomicFile& file, ProgressSink* progress)
{
    return streamTextFile(file, [&](Utf8Chunks& out) { return writeSheet(out, sheet, separator, progress); });
}

SpreadsheetPairNames spreadsheetPairNames(const QString& chosen)
{
    // The later of the two slashes ends the folder. With neither, slash is -1: the folder is empty
    // and the name is the whole text.
    const qsizetype slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const QString folder = chosen.left(slash + 1);
    const QString name = chosen.mid(slash + 1);
    // The dot is sought in the name only, so one in a folder name splits nothing: "a.b/line.1.csv"
    // gives "a.b/line.1_RX.csv", and "a.b/line" gives "a.b/line_RX".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return {folder + base + QStringLiteral("_RX") + extension, folder + base + QStringLiteral("_TX") + extension};
}

WriteOutcome writeSpreadsheetPair(const SheetTable& receivers, const SheetTable& dipoles, char separator,
                                  const QString& chosen)
{
    const SpreadsheetPairNames names = spreadsheetPairNames(chosen);
    WriteOutcome first = writeDelimitedFile(receivers, separator, names.receivers);
    if (!first.written())
        return first;
    WriteOutcome second = writeDelimitedFile(dipoles, separator, names.dipoles);
    // Done whether or not the dipole file was written, since the receiver file is in place by now.
    second.files.prepend(names.receivers);
    return second;
}

QString replaceFilesQuestion(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    if (names.size() == 1)
        return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(names[0]);
    // A single arg() call fills the text, so a "%1" within a file name stays as it is.
    return QStringLiteral("%1 already exist.\nDo you want to replace them?").arg(names.join(QStringLiteral(" and ")));
}

QStringList SheetExporter::filesThere(const QString& chosen, Files files)
{
    QStringList written{chosen};
    if (files == Files::pair) {
        const SpreadsheetPairNames names = spreadsheetPairNames(chosen);
        // A pair never writes the chosen name itself, so an existing file of that name is not
        // reported.
        written = {names.receivers, names.dipoles};
    }
    QStringList there;
    // A folder of that name is no file to replace: the write fails and says so.
    for (const QString& path : written) {
        if (const QFileInfo info(path); info.exists() && !info.isDir())
            there << path;
    }
    return there;
}

WriteOutcome SheetExporter::writeSheet(const SheetTable& sheet, const QString& name) const
{
    return writeDelimitedFile(sheet, cellSeparator, name);
}

WriteOutcome SheetExporter::writeSpreadsheetPair(const SheetTable& receivers, const SheetTable& dipoles,
                                                 const QString& name) const
{
    // The "::" is needed: the member of the same name hides the free function, which takes the
    // separator as well.
    return ::writeSpreadsheetPair(receivers, dipoles, cellSeparator, name);
}
