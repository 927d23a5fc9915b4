// The sheet exports' files.
#include "support/SheetFixture.h"
#include "support/SampleSheet.h"

#include "sheets/SheetExporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Sheet output is compared byte for byte, first as text in memory and then as files read back from
// a temporary folder. The helpers open files in binary mode so that the CR LF line ends reach the
// comparison unchanged. Summary tests add receivers and dipoles to the fixture, then bind and
// refresh before streaming the sheet. The delimited tests go from single cells through separators
// and file names up to the exporter, whose outcome tells which files were written and which one
// failed.
std::string readBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the file or empties an existing one. The stream closes on return, so the bytes are in
// place before the code under test looks at the file.
void writeBytes(const QString& path, const std::string& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << bytes;
}

// Counts matches that do not overlap, since the search resumes behind each match. The searched
// text must not be empty: an empty one would be found at the same place again and the loop would
// not end.
int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Recognises a row whose cells are all blank, written as a tab and a space for each cell. "\t \t "
// passes, while "\t 7\t " fails at its second pair. An empty line is not such a row.
bool separatorsOnly(const std::string& line)
{
    // An even length lets every compare below see two whole characters.
    if (line.empty() || line.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < line.size(); i += 2) {
        if (line.compare(i, 2, "\t ") != 0)
            return false;
    }
    return true;
}

// Splits at CR LF and drops the line ends, so "a\r\n\r\n" gives "a" and an empty line. Text after
// the last line end is not returned but fails the calling test.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The next search begins at start, just behind the line end, so that two line ends in a row
    // yield an empty line.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return out;
}

// ---------------------------------------------------------------- text summary

TEST_F(SheetTest, SummaryOfAnEmptySurvey)
{
    bind();
    sheet.refresh();
    std::ostringstream out;
    out << sheet;
    // With nothing surveyed, the three blocks still appear, each as a heading, one blank row and
    // an empty line. The last cell of a row is followed by a separator too.
    EXPECT_EQ(out.str(), "#\t Kr\t Ch\t In\t Mid X\t Mid Y\t Report point\t k\t Survey numbers\t \r\n"
                         "\t \t \t \t \t \t \t \t \t \r\n"
                         "\r\n"
                         "Kr\t EL\t X\t Y\t Latitude\t Longitude\t Survey numbers\t \r\n"
                         "\t \t \t \t \t \t \t \r\n"
                         "\r\n"
                         "In\t EL\t X\t Y\t Latitude\t Longitude\t Survey numbers\t \r\n"
                         "\t \t \t \t \t \t \t \r\n"
                         "\r\n");
}

TEST_F(SheetTest, SummaryOfASmallSurveyByteForByte)
{
    // The expected X values follow from a 5 m step counted from grid position 1: positions 3, 5
    // and 9 give 10, 20 and 40, and the dipole's 1 and 7 give 0 and 30.
    receiver(7, {GridPos{3, 1}, GridPos{5, 1}, GridPos{9, 1}}, {1, 2});
    // The survey numbers go in as 2, 1 and are expected as 1,2, so the output does not depend on
    // the order of entry.
    dipole(3, GridPos{1, 1}, GridPos{7, 1}, {2, 1});
    bind();
    sheet.refresh();
    // The Mid X of CH2 can be checked by hand: P2 and P3 centre on 30, the dipole centres on 15,
    // and halfway between them lies 22.50. For CH1 both centres are 15.
    const std::string expected =
        "#\t Kr\t Ch\t In\t Mid X\t Mid Y\t Report point\t k\t Survey numbers\t \r\n"
        "1\t 7\t CH1\t 3\t 15.00\t 0.00\t -5.2\t 62.8\t 1,2\t \r\n"
        "2\t 7\t CH2\t 3\t 22.50\t 0.00\t -6.3\t -251.3\t 1,2\t \r\n"
        "\t \t \t \t \t \t \t \t \t \r\n"
        "\r\n"
        "Kr\t EL\t X\t Y\t Latitude\t Longitude\t Survey numbers\t \r\n"
        "7\t P1\t 10.00\t 0.00\t 45.49999999992834\t -73.24987205414865\t 1,2\t \r\n"
        "7\t P2\t 20.00\t 0.00\t 45.49999999971338\t -73.24974410829731\t 1,2\t \r\n"
        "7\t P3\t 40.00\t 0.00\t 45.49999999885353\t -73.24948821659463\t 1,2\t \r\n"
        "\t \t \t \t \t \t \t \r\n"
        "\r\n"
        "In\t EL\t X\t Y\t Latitude\t Longitude\t Survey numbers\t \r\n"
        "3\t CA\t 0.00\t 0.00\t 45.50000000000000\t -73.25000000000000\t 1,2\t \r\n"
        "3\t CB\t 30.00\t 0.00\t 45.49999999935510\t -73.24961616244597\t 1,2\t \r\n"
        "\t \t \t \t \t \t \t \r\n"
        "\r\n";
    std::ostringstream out;
    out << sheet;
    EXPECT_EQ(out.str(), expected);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("line 4.txt"));
    const WriteOutcome written = writeSummaryFile(path, sheet);
    ASSERT_TRUE(written.written()) << written.message.toStdString();
    // The file has to hold the same bytes as the stream, with no line end translated on the way.
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(SheetTest, SummaryBlocksFollowRowAndColumnCounts)
{
    receiverAt(1, 3, 3);
    receiverAt(2, 6, 3);
    receiverAt(3, 9, 3);
    dipole(1, GridPos{2, 8}, GridPos{6, 8});
    dipole(2, GridPos{2, 10}, GridPos{6, 10});
    for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::Utm}) {
        SCOPED_TRACE(static_cast<int>(form));
        bind(form);
        refresh(form);
        std::ostringstream out;
        out << sheet;
        const std::vector<std::string> all = lines(out.str());
        // Three receivers with two channels each against two dipoles make 12 measure points, nine
        // receiver electrodes follow, then four dipole electrodes. Each block adds a heading, a
        // blank row and an empty line: 15 + 12 + 7 = 34.
        ASSERT_EQ(all.size(), 34u);
        // In the UTM form the receiver and dipole blocks have one column more than in the latitude
        // and longitude form. The measure-point block keeps its nine in both.
        const int holderSeparators = form == CoordinateFormat::Utm ? 8 : 7;
        // Blocks of 15, 12 and 7 lines, each ending in an empty line.
        const std::size_t ends[] = {14, 26, 33};
        std::size_t start = 0;
        int block = 0;
        for (std::size_t end : ends) {
            EXPECT_EQ(all[end], "") << end;
            EXPECT_TRUE(separatorsOnly(all[end - 1])) << "blank last row " << end - 1;
            for (std::size_t i = start; i < end; ++i)
                EXPECT_EQ(count(all[i], "\t "), block == 0 ? 9 : holderSeparators) << i;
            // Steps over the empty line, so the next block starts at its heading.
            start = end + 1;
            ++block;
        }
        EXPECT_EQ(out.str().substr(0, 3), "#\t ");
        EXPECT_EQ(out.str().substr(out.str().size() - 6), "\t \r\n\r\n");
    }
}

TEST_F(SheetTest, SummaryThatCannotBeWrittenSaysWhy)
{
    bind();
    sheet.refresh();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The parent folder is left uncreated on purpose, which makes the write fail.
    const QString missing = dir.filePath(QStringLiteral("no such folder/grid.txt"));
    const WriteOutcome notFound = writeSummaryFile(missing, sheet);
    EXPECT_FALSE(notFound.written());
    // The message shows the path with the platform's own separators, so the expected path is
    // converted before the search.
    EXPECT_TRUE(notFound.message.contains(QDir::toNativeSeparators(missing))) << notFound.message.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // A folder in the file's place: nothing replaces it.
    const QString folder = dir.filePath(QStringLiteral("grid.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const WriteOutcome onFolder = writeSummaryFile(folder, sheet);
    EXPECT_FALSE(onFolder.written());
    EXPECT_FALSE(onFolder.message.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// ---------------------------------------------------------------- delimited export

struct ExportCase {
    // Goes between the cells and also decides which cells need quotes.
    char separator;
    const char* text;
};

TEST(SheetExportTest, DelimitedTextQuotesEveryLineByOneRule)
{
    // One table under four separators. "1,2" is quoted only for the comma and "a;b" only for the
    // semicolon, whereas a cell with a space is quoted in all four. A quote inside a cell is
    // doubled. The last row has three empty cells and so consists of two separators and the line
    // end.
    const ExportCase cases[] = {
        {',', "Kr,\"Survey numbers\",\"X (UTM)\"\r\n"
              "1,\"1,2\",\"45d30'00\"\"N\"\r\n"
              "2,a;b,\"x y\"\r\n"
              ",,\r\n"},
        {';', "Kr;\"Survey numbers\";\"X (UTM)\"\r\n"
              "1;1,2;\"45d30'00\"\"N\"\r\n"
              "2;\"a;b\";\"x y\"\r\n"
              ";;\r\n"},
        {' ', "Kr \"Survey numbers\" \"X (UTM)\"\r\n"
              "1 1,2 \"45d30'00\"\"N\"\r\n"
              "2 a;b \"x y\"\r\n"
              "  \r\n"},
        {'\t', "Kr\t\"Survey numbers\"\t\"X (UTM)\"\r\n"
               "1\t1,2\t\"45d30'00\"\"N\"\r\n"
               "2\ta;b\t\"x y\"\r\n"
               "\t\t\r\n"},
    };
    const SheetTable t = sampleSheet();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.separator));
        EXPECT_EQ(delimitedText(t, c.separator), c.text);
        // All cases write to the same name, so from the second one on the write also has to
        // replace a file.
        const QString path = dir.filePath(QStringLiteral("sheet.csv"));
        const WriteOutcome written = writeDelimitedFile(t, c.separator, path);
        ASSERT_TRUE(written.written()) << written.message.toStdString();
        EXPECT_EQ(readBytes(path), c.text);
    }
}

struct QuoteCase {
    QString cell;
    // The bytes expected for the cell, including any quotes put round it.
    std::string written;
};

TEST(SheetExportTest, QuotingOfSingleCells)
{
    // Under a comma separator, characters below 32 and quotes cause quoting, while 127 and
    // everything above do not. A cell of one quoted letter, "q", comes out with three quotes on
    // either side: one that encloses and two for the doubled one. The NUL case gives its length of
    // 4 because a plain literal would end at the NUL.
    const QuoteCase cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QString(), ""},
        {QStringLiteral("tab\there"), "\"tab\there\""},
        {QString(QChar(31)) + QStringLiteral("x"), "\"\x1fx\""},
        {QStringLiteral("\"q\""), "\"\"\"q\"\"\""},
        {QStringLiteral("\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9"},    // above 127: never quoted, UTF-8
        {QStringLiteral("\u4e2d"), "\xe4\xb8\xad"},               // above 255
        {QStringLiteral("\x7f"), "\x7f"},
        // The scan stops at a NUL: what follows does not count.
        {QStringLiteral("a") + QChar(0) + QStringLiteral(" b"), std::string("a\0 b", 4)},
    };
    for (const QuoteCase& c : cases) {
        SheetTable t;
        t.reset(1, 2);
        t.setCell(0, 1, c.cell);
        // The cell sits in the second row, below an empty one, hence the line end in front of the
        // expected text.
        EXPECT_EQ(delimitedText(t, ','), "\r\n" + c.written + "\r\n") << c.cell.toStdString();
    }
}

TEST(SheetExportTest, NoByteOrderMarkAndExistingFileReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sheet.csv"));
    // The old content is longer than the six new bytes, so a write that did not empty the file
    // first would leave a visible tail.
    writeBytes(path, "older and much longer content that must go away\r\n");
    SheetTable t;
    t.reset(1, 2);
    t.setCell(0, 0, QStringLiteral("\u00e9"));
    ASSERT_TRUE(writeDelimitedFile(t, ',', path).written());
    // The two bytes of the accented letter come first, with no byte order mark before them. The
    // second row is empty and adds a bare line end.
    EXPECT_EQ(readBytes(path), "\xc3\xa9\r\n\r\n");
}

TEST_F(SheetTest, ExportedDegreesMinutesSecondsKeepTheirSecondsMark)
{
    receiverAt(1, 3, 3, {1, 2});
    bind(CoordinateFormat::LatLongDms);
    refresh(CoordinateFormat::LatLongDms);
    const std::string text = delimitedText(receivers, ',');
    const std::vector<std::string> all = lines(text);
    // Heading, three electrodes and the blank last row.
    ASSERT_EQ(all.size(), 5u);
    // Column 4 is the latitude and row 1 the first electrode below the heading.
    QString latitude = receivers.cell(4, 1);
    ASSERT_TRUE(latitude.contains(QLatin1Char('"')));
    // Doubles the seconds mark as the export does, so the text can be searched for in the written
    // line.
    latitude.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    // GCC 12 at -O3 sees an impossible length in the inlined concatenation's char_traits copies.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    const std::string quoted = "\"" + latitude.toStdString() + "\"";
#pragma GCC diagnostic pop
    // The commas on both sides prove that the quotes enclose the whole cell.
    EXPECT_NE(all[1].find("," + quoted + ","), std::string::npos) << all[1];
    // The survey numbers contain the separator and are quoted for it. The comma before them, the
    // two quotes and 1,2 make up the 6 characters compared.
    EXPECT_EQ(all[1].substr(all[1].size() - 6), ",\"1,2\"");
    // Six commas stand for seven empty cells.
    EXPECT_EQ(all[4], ",,,,,,");
}

struct SeparatorCase {
    // The character code before it is normalised, which may lie outside the range of a char.
    int code;
    char separator;
    QStringList types;
};

TEST(SheetExportTest, SeparatorsAndTheirFileTypes)
{
    const QStringList csv{QStringLiteral("Text file  (*.txt)"), QStringLiteral("CSV  (*.csv)")};
    // Codes 0 and 65 are not accepted as separators and fall back to the comma. The tab replaces
    // the CSV type with TSV, and the space leaves the text type alone.
    const SeparatorCase cases[] = {
        {44, ',', csv},
        {59, ';', csv},
        {9, '\t', {QStringLiteral("Text file  (*.txt)"), QStringLiteral("TSV  (*.tsv)")}},
        {32, ' ', {QStringLiteral("Text file  (*.txt)")}},
        {0, ',', csv},
        {65, ',', csv},
        {256 + 59, ';', csv}, // the low 8 bits count
    };
    for (const SeparatorCase& c : cases) {
        EXPECT_EQ(normalizeSeparator(c.code), c.separator) << c.code;
        EXPECT_EQ(exportFileTypes(normalizeSeparator(c.code)), c.types) << c.code;
    }
}

struct PairCase {
    const char* chosen;
    const char* receivers;
    const char* dipoles;
};

TEST(SheetExportTest, PairNamesPutRxAndTxBeforeTheExtension)
{
    // Only the last dot of the file name itself starts an extension: "line.4.txt" is split before
    // ".txt", and the dot in "surveys.old" is ignored because it belongs to a folder. A backslash
    // ends a folder name as a slash does.
    const PairCase cases[] = {
        {"/surveys/line4.csv", "/surveys/line4_RX.csv", "/surveys/line4_TX.csv"},
        {"/surveys/line4", "/surveys/line4_RX", "/surveys/line4_TX"},
        {"/surveys.old/line4", "/surveys.old/line4_RX", "/surveys.old/line4_TX"},
        {"/surveys/line.4.txt", "/surveys/line.4_RX.txt", "/surveys/line.4_TX.txt"},
        {"D:\\Surveys.old\\line4", "D:\\Surveys.old\\line4_RX", "D:\\Surveys.old\\line4_TX"},
        {"line4.csv", "line4_RX.csv", "line4_TX.csv"},
    };
    for (const PairCase& c : cases) {
        const SpreadsheetPairNames names = spreadsheetPairNames(QString::fromUtf8(c.chosen));
        EXPECT_EQ(names.receivers.toStdString(), c.receivers) << c.chosen;
        EXPECT_EQ(names.dipoles.toStdString(), c.dipoles) << c.chosen;
    }
}

// The files an export would replace: those of its names that are there, a folder not among them.
TEST(SheetExporterTest, FilesThereAreTheExistingFilesOfTheExport)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    writeBytes(file("mp.csv"), "old");
    writeBytes(file("pair_TX.csv"), "old");
    writeBytes(file("both_RX.csv"), "old");
    writeBytes(file("both_TX.csv"), "old");
    ASSERT_TRUE(QDir().mkpath(file("folder.csv")));
    // A folder stands where the receiver file would go, so the half.csv case expects the _TX name
    // alone.
    ASSERT_TRUE(QDir().mkpath(file("half_RX.csv")));
    writeBytes(file("half_TX.csv"), "old");
    struct Case {
        const char* chosen;
        // Selects whether the chosen name itself is looked up or the two names derived from it.
        SheetExporter::Files files;
        // Paths in the order the export writes them, receivers before dipoles, as the comparison
        // of lists depends on order.
        QStringList there;
    };
    const Case cases[] = {
        {"mp.csv", SheetExporter::Files::sheet, {file("mp.csv")}},
        {"new.csv", SheetExporter::Files::sheet, {}},
        {"folder.csv", SheetExporter::Files::sheet, {}},
        // The pair writes other files than the one chosen.
        {"mp.csv", SheetExporter::Files::pair, {}},
        {"pair.csv", SheetExporter::Files::pair, {file("pair_TX.csv")}},
        {"both.csv", SheetExporter::Files::pair, {file("both_RX.csv"), file("both_TX.csv")}},
        {"half.csv", SheetExporter::Files::pair, {file("half_TX.csv")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(SheetExporter::filesThere(file(c.chosen), c.files), c.there);
    }
}

TEST(SheetExporterTest, WritesWithTheSeparatorInForceAndNamesAFailure)
{
    QTemporaryDir dir;
    SheetExporter exporter;
    exporter.setSeparator(';');
    const SheetTable sheet = sampleSheet();
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    const WriteOutcome written = exporter.writeSheet(sheet, path);
    EXPECT_EQ(written.status, WriteStatus::Written);
    EXPECT_EQ(readBytes(path), delimitedText(sheet, ';'));
    EXPECT_TRUE(written.message.isEmpty());
    // The second table is empty and still counts as written.
    EXPECT_EQ(exporter.writeSpreadsheetPair(sheet, SheetTable(), dir.filePath(QStringLiteral("line.csv"))).status,
              WriteStatus::Written);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("line_RX.csv"))), delimitedText(sheet, ';'));

    // The exporter does not create the missing folder, so this write has to fail.
    const QString missing = dir.filePath(QStringLiteral("missing/grid.csv"));
    const WriteOutcome failed = exporter.writeSheet(sheet, missing);
    EXPECT_EQ(failed.status, WriteStatus::Failed);
    EXPECT_TRUE(failed.message.contains(QDir::toNativeSeparators(missing))) << failed.message.toStdString();
}

TEST(SheetExporterTest, APairNamesTheFilesItPutInPlace)
{
    QTemporaryDir dir;
    const SheetExporter exporter;
    const SheetTable sheet = sampleSheet();
    const auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // Both files stand, and the outcome lists them in writing order.
    const WriteOutcome both = exporter.writeSpreadsheetPair(sheet, sheet, file("line.csv"));
    EXPECT_EQ(both.status, WriteStatus::Written);
    EXPECT_EQ(both.files, (QStringList{file("line_RX.csv"), file("line_TX.csv")}));

    // The current-dipole file fails after the receiver file stands: that one is named as written.
    ASSERT_TRUE(QDir().mkpath(file("cut_TX.csv")));
    const WriteOutcome half = exporter.writeSpreadsheetPair(sheet, sheet, file("cut.csv"));
    EXPECT_EQ(half.status, WriteStatus::Failed);
    EXPECT_EQ(half.files, QStringList{file("cut_RX.csv")});
    EXPECT_EQ(half.failedFile, file("cut_TX.csv"));

    // Here the folder blocks the receiver file, which is written first, so the list of written
    // files stays empty.
    ASSERT_TRUE(QDir().mkpath(file("none_RX.csv")));
    const WriteOutcome none = exporter.writeSpreadsheetPair(sheet, sheet, file("none.csv"));
    EXPECT_EQ(none.failedFile, file("none_RX.csv"));
    EXPECT_TRUE(none.files.isEmpty());
}

} // namespace
