// The export writers streamed into their files, with progress and cancel, and the KML size bound.
#include "ExportTestSupport.h"

#include "support/RecordingProgress.h"
#include "support/WriteFaults.h"

#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/PositionExports.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "platform/files/AtomicFile.h"
#include "sheets/SheetExporter.h"
#include "sheets/SheetTable.h"
#include "sheets/SummaryFileSize.h"
#include "sheets/SummarySheet.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using exporttest::readFile;
using exporttest::writeFile;

// A sink that asks to stop once the share reported reaches `at` (0: from the start).
class CancellingProgress : public RecordingProgress {
public:
    explicit CancellingProgress(double at) : at(at) {}
    // With `at` 0.3 the answer turns true once the last recorded share is 0.3 or more. With 0 it
    // is true before any share has come, and the list, still empty then, is not read.
    bool cancelled() override { return at <= 0.0 || (!fractions.empty() && fractions.back() >= at); }

private:
    double at;
};

// Receivers along rows 2.., dipoles along rows 40..: 2 x receivers x dipoles report points.
KelverGrid surveyGrid(int sizeX, int sizeY, int receivers, int dipoles, GeoCoords origin = makeGeoCoords(45.5, 6.25),
                      double spacing = 5.0, double azimuth = 30.0)
{
    KelverGrid grid;
    grid.createGrid({origin, azimuth, spacing, spacing, sizeX, sizeY});
    // Twenty receivers to a line, 4 columns apart, and 3 rows from one line to the next: number 25
    // stands at (22, 5). A full line reaches column 78, so a narrower grid must be given fewer.
    for (int i = 0; i < receivers; ++i)
        grid.addKelver(2 + (i % 20) * 4, 2 + (i / 20) * 3, {1});
    // Eighty dipoles to a line, each from (x, y) to (x + 2, y + 1): number 85 runs from (6, 42) to
    // (8, 43). A full line reaches column 82, and the receivers have to stay under row 40.
    for (int j = 0; j < dipoles; ++j)
        grid.addDipole(1 + j % 80, 40 + (j / 80) * 2, 3 + j % 80, 41 + (j / 80) * 2, {1}, false);
    return grid;
}

const Anomaly target(10, 5, 60, 40, 30, 2, 0);

KmlSurvey kmlSurvey(const KelverGrid& grid)
{
    return KmlSurvey{grid, target, true, QStringLiteral("Stream"), QStringLiteral("https://icons.example"), CoordinateFormat::LatLongDecimal};
}

// The summary sheets of a grid, refreshed.
struct Summary {
    // The tables stand before the sheet because it is built with their addresses: members are
    // constructed in this order and destroyed in reverse. The grid is the caller's and has to
    // outlive the struct.
    SheetTable measurePoints, receivers, dipoles;
    SummarySheet sheet;
    explicit Summary(const KelverGrid& grid, CoordinateFormat form = CoordinateFormat::LatLongDecimal)
        : sheet(&measurePoints, &receivers, &dipoles, &grid, form)
    {
        sheet.refresh();
    }
    std::string text() const
    {
        std::ostringstream out;
        out << sheet;
        return out.str();
    }
};

// One writer, by its three entries: the text it must write, the path entry and the entry into a
// file the caller opened.
struct Writer {
    // Also the name of the file or folder a test makes for the writer, so it has to be valid there
    // and differ from the others.
    const char* name;
    QString task;
    std::function<std::string()> expected;
    // Gives an empty text on success, otherwise the message of the failure or the cancel.
    std::function<QString(const QString& path, ProgressSink* progress)> toPath;
    // False stands for both a failure and a cancel; the file's error message, empty after a
    // cancel, tells them apart.
    std::function<bool(AtomicFile& file, ProgressSink* progress)> toFile;
};

class StreamedExportsTest : public ::testing::Test {
protected:
    // Large enough that the KML, the electrode positions and the sheets fill their buffers many
    // times over.
    KelverGrid grid = surveyGrid(160, 120, 40, 160);
    Summary summary{grid};
    const SheetTable& sheet = summary.measurePoints;

    std::vector<Writer> writers() const
    {
        // The KML entries copy this survey, since the local ends with the function. The others
        // capture the fixture itself, so the list can be used while the fixture lives and no
        // longer.
        const KmlSurvey kml = kmlSurvey(grid);
        return {
            {"KML", QStringLiteral("Writing the KML document..."), [=] { return buildKmlDocument(kml, 1); },
             [=](const QString& path, ProgressSink* p) { return writeKml(path, kml, 1, p).message; },
             [=](AtomicFile& file, ProgressSink* p) { return writeKml(file, kml, 1, p); }},
            {"GPX", QStringLiteral("Writing the GPX file..."),
             [this] { return buildGpxDocument(grid, QStringLiteral("Stream"), CoordinateFormat::LatLongDecimal); },
             [this](const QString& path, ProgressSink* p) { return writeGpx(path, grid, QStringLiteral("Stream"), CoordinateFormat::LatLongDecimal, p).message; },
             [this](AtomicFile& file, ProgressSink* p) { return writeGpx(file, grid, QStringLiteral("Stream"), CoordinateFormat::LatLongDecimal, p); }},
            {"electrode positions", QStringLiteral("Writing the electrode positions..."),
             [this] { return electrodePositionsCsv(grid); },
             [this](const QString& path, ProgressSink* p) {
                 return streamToFileVia(path, [&](AtomicFile& f) { return writeElectrodePositionsCsv(f, grid, p); });
             },
             [this](AtomicFile& file, ProgressSink* p) { return writeElectrodePositionsCsv(file, grid, p); }},
            {"network positions", QStringLiteral("Writing the network positions..."),
             [this] { return networkPositionsCsv(grid); },
             [this](const QString& path, ProgressSink* p) {
                 return streamToFileVia(path, [&](AtomicFile& f) { return writeNetworkPositionsCsv(f, grid, p); });
             },
             [this](AtomicFile& file, ProgressSink* p) { return writeNetworkPositionsCsv(file, grid, p); }},
            {"summary", QStringLiteral("Writing the summary..."), [this] { return summary.text(); },
             [this](const QString& path, ProgressSink* p) { return writeSummaryFile(path, summary.sheet, p).message; },
             [this](AtomicFile& file, ProgressSink* p) { return writeSummaryFile(file, summary.sheet, p); }},
            {"sheet", QStringLiteral("Writing the sheet..."), [this] { return delimitedText(sheet, ';'); },
             [this](const QString& path, ProgressSink* p) { return writeDelimitedFile(sheet, ';', path, p).message; },
             [this](AtomicFile& file, ProgressSink* p) { return writeDelimitedFile(sheet, ';', file, p); }},
        };
    }

    // The position exports have no path entry of their own but the menu commands; this is theirs
    // without the dialog.
    static QString streamToFileVia(const QString& path, const std::function<bool(AtomicFile&)>& write)
    {
        AtomicFile file(path);
        if (!file.open())
            return file.errorMessage();
        // A false result with no error text means a cancel, so the text is looked at before the
        // cancel message is chosen. Returning here leaves out commit, the step that puts the file
        // in place.
        if (!write(file))
            return file.errorMessage().isEmpty() ? writingCancelledMessage(path) : file.errorMessage();
        return file.commit() ? QString() : file.errorMessage();
    }

    QTemporaryDir dir;
};

// The string form and the stream must agree byte for byte. Each writer has to announce one task,
// report more than three shares that rise to the end, and end its progress once, so a second task
// or a missing end is noticed.
TEST_F(StreamedExportsTest, EveryWriterStreamsTheBytesOfItsStringFormAndReportsItsProgress)
{
    for (const Writer& w : writers()) {
        const std::string expected = w.expected();
        const QString path = dir.filePath(QString::fromLatin1(w.name));
        RecordingProgress progress;
        ASSERT_EQ(w.toPath(path, &progress), QString()) << w.name;
        EXPECT_EQ(readFile(path), expected) << w.name;
        EXPECT_EQ(progress.tasks, QStringList{w.task}) << w.name;
        EXPECT_TRUE(progress.risesToDone()) << w.name;
        EXPECT_GT(progress.fractions.size(), 3u) << w.name << ": the share is reported as it goes";
        EXPECT_EQ(progress.ended, 1) << w.name;
    }
}

// The caller keeps charge of the file: the writer fills it, with no progress sink needed, and
// leaves it open. Even prepareCommit leaves the old content readable at the path; the new bytes
// appear there with commit.
TEST_F(StreamedExportsTest, AFileTheCallerOpenedIsWrittenButPutInPlaceOnlyByTheCaller)
{
    for (const Writer& w : writers()) {
        const QString path = dir.filePath(QString::fromLatin1(w.name));
        writeFile(path, "old");
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(w.toFile(file, nullptr)) << w.name << ": " << file.errorMessage().toStdString();
        ASSERT_TRUE(file.isOpen()) << w.name;
        ASSERT_TRUE(file.prepareCommit()) << w.name << ": " << file.errorMessage().toStdString();
        EXPECT_EQ(readFile(path), "old") << w.name;
        ASSERT_TRUE(file.commit()) << w.name;
        EXPECT_EQ(readFile(path), w.expected()) << w.name;
    }
}

TEST_F(StreamedExportsTest, ACancelKeepsTheOldFileAndSaysSo)
{
    for (const double at : {0.0, 0.3}) {
        for (const Writer& w : writers()) {
            // A folder of its own for each writer and stop, such as "KML 0.3", keeps the before
            // and after images free of other writers' files.
            const QString folder = dir.filePath(QStringLiteral("%1 %2").arg(QString::fromLatin1(w.name)).arg(at));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + QStringLiteral("/file");
            writeFile(path, "old");
            const auto before = faults::folderImage(folder);

            CancellingProgress progress(at);
            EXPECT_EQ(w.toPath(path, &progress), writingCancelledMessage(path)) << w.name << " " << at;
            EXPECT_EQ(faults::changes(before, faults::folderImage(folder)), "") << w.name << " " << at;
            EXPECT_EQ(progress.ended, 1) << w.name;
            // Stopped where asked, not at the end.
            ASSERT_FALSE(progress.fractions.empty());
            // The tenth above `at` is the room between one question and the next: stopping at 0.3,
            // the last share has to stay under 0.4. A writer that asked at its end alone would
            // fail here.
            EXPECT_LT(progress.fractions.back(), at + 0.1) << w.name << " " << at;

            AtomicFile file(path);
            ASSERT_TRUE(file.open());
            // A fresh sink, as the first still holds the shares of its own run and would ask for a
            // stop from the start.
            CancellingProgress again(at);
            EXPECT_FALSE(w.toFile(file, &again)) << w.name;
            EXPECT_FALSE(file.isOpen()) << w.name << ": the caller's file is cancelled";
            EXPECT_TRUE(file.errorMessage().isEmpty()) << w.name;
            EXPECT_EQ(faults::changes(before, faults::folderImage(folder)), "") << w.name;
        }
    }
}

TEST_F(StreamedExportsTest, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    for (const Writer& w : writers()) {
        const QString folder = dir.filePath(QString::fromLatin1(w.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        writeFile(path, "old");
        RecordingProgress progress;
        QString message;
        {
            // The limit lasts for this block, so that the files of the next writer are set up
            // without it. Each output has to be longer than 8,000 bytes, or the write would
            // succeed and the message stay empty.
            const faults::FileSizeLimit limit(8'000);
            message = w.toPath(path, &progress);
        }
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << w.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(faults::tooLarge)) << w.name << ": " << message.toStdString();
        EXPECT_TRUE(readFile(path) == "old") << w.name;
        EXPECT_EQ(faults::folderImage(folder).size(), 1u) << w.name;
    }
}

TEST_F(StreamedExportsTest, TheKmlWriterStopsSoonAfterAFailedWrite)
{
    const QString path = dir.filePath(QStringLiteral("Survey.kml"));
    RecordingProgress progress;
    {
        // Past a million bytes the writes fail. The writer must then stop making text before half
        // the work is reported, instead of building the rest for a file that is lost.
        const faults::FileSizeLimit limit(1'000'000);
        EXPECT_FALSE(writeKml(path, kmlSurvey(grid), 1, &progress).message.isEmpty());
    }
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_LT(progress.fractions.back(), 0.5);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(StreamedExportsTest, APositionExportCancelledKeepsTheOldFileAndSaysNothing)
{
    const QString path = dir.filePath(QStringLiteral("positions.txt"));
    writeFile(path, "old");
    CancellingProgress progress(0.0);
    // Unlike the path entries above, whose message tells of the cancel, this outcome carries it in
    // its status alone.
    const WriteOutcome result = PositionExport(PositionExport::Kind::ElectrodePositions, grid).write(path, &progress);
    EXPECT_EQ(result.status, WriteStatus::Cancelled);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_TRUE(result.notes.isEmpty());
    EXPECT_EQ(readFile(path), "old");
}

TEST_F(StreamedExportsTest, APathWriteTellsWhichFileStandsByItsStatus)
{
    const KmlSurvey kml = kmlSurvey(grid);
    const struct {
        const char* name;
        std::function<WriteOutcome(const QString&, ProgressSink*)> write;
    } cases[] = {
        {"KML", [&](const QString& path, ProgressSink* p) { return writeKml(path, kml, 1, p); }},
        {"GPX", [&](const QString& path, ProgressSink* p) { return writeGpx(path, grid, QStringLiteral("Stream"), CoordinateFormat::LatLongDecimal, p); }},
        {"summary", [&](const QString& path, ProgressSink* p) { return writeSummaryFile(path, summary.sheet, p); }},
        {"sheet", [&](const QString& path, ProgressSink* p) { return writeDelimitedFile(sheet, ';', path, p); }},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The first write leaves a finished file at the path, so the cancelled one that follows
        // has something to spare: its empty file list says that nothing new was put there.
        const WriteOutcome written = c.write(path, nullptr);
        EXPECT_EQ(written.status, WriteStatus::Written) << c.name;
        EXPECT_EQ(written.files, QStringList{path}) << c.name;

        CancellingProgress stop(0.3);
        const WriteOutcome cancelled = c.write(path, &stop);
        EXPECT_EQ(cancelled.status, WriteStatus::Cancelled) << c.name;
        EXPECT_TRUE(cancelled.files.isEmpty()) << c.name;

        const QString missing = dir.filePath(QStringLiteral("missing/") + QString::fromLatin1(c.name));
        const WriteOutcome failed = c.write(missing, nullptr);
        EXPECT_EQ(failed.status, WriteStatus::Failed) << c.name;
        EXPECT_EQ(failed.failedFile, missing) << c.name;
        EXPECT_TRUE(failed.files.isEmpty()) << c.name;
    }
}

// ---------------------------------------------------------------- the size bound

struct BoundCase {
    const char* name;
    KelverGrid grid;
    int withElevation;
};

std::vector<BoundCase> boundCases()
{
    std::vector<BoundCase> cases;
    cases.push_back({"small survey, flat", surveyGrid(12, 60, 2, 2), 0});
    cases.push_back({"small survey, elevated", surveyGrid(12, 60, 2, 2), 1});
    cases.push_back({"grid alone", surveyGrid(300, 250, 0, 0), 1});
    cases.push_back({"receivers alone", surveyGrid(90, 60, 30, 0), 1});
    cases.push_back({"many report points", surveyGrid(90, 60, 40, 200), 1});
    cases.push_back({"many report points, flat", surveyGrid(90, 60, 40, 200), 0});
    // Longitudes and latitudes change sign and width inside the grid.
    cases.push_back({"over the equator and the date line", surveyGrid(200, 200, 10, 20, makeGeoCoords(-0.004, 179.996), 5.0, 45.0), 1});
    // The origin is 0.0005 degrees short of 10 south and of 100 west, where the whole-degree part
    // gains a digit.
    cases.push_back({"west of Greenwich, south", surveyGrid(120, 80, 10, 20, makeGeoCoords(-9.9995, -99.9995), 2.5, 300.0), 1});
    // Positions with the noise of a decimal spacing: the longest number texts.
    cases.push_back({"decimal spacing", surveyGrid(100, 80, 20, 40, makeGeoCoords(45.5, 6.25), 0.1, 10.0), 1});
    // With 2 x 2 nodes and no survey the fixed text weighs more than in the larger cases, so the
    // bound must count it closely too.
    cases.push_back({"smallest grid", surveyGrid(2, 2, 0, 0), 1});
    // UTM covers latitudes from 80 south to 84 north, so at 85.5 south the UTM forms of the GPX
    // and summary test meet positions outside its range.
    cases.push_back({"near a pole", surveyGrid(100, 80, 10, 20, makeGeoCoords(-85.5, -100.25), 2.5, 300.0), 1});
    // Poles at infinity, an emptied electrode and survey numbers shared in part.
    KelverGrid mixed = surveyGrid(90, 60, 12, 30);
    // 9999 marks the far pole, in both coordinates here and in one of them below. Of the numbers
    // 1, 2 and 30 the plain receivers and dipoles share 1, while the 400 further down occurs on no
    // dipole.
    mixed.addDipole(5, 50, 9999, 9999, {1, 2, 30}, true);
    mixed.addKelver(60, 20, {1, 2, 30});
    mixed.addKelver(70, 20, {400});
    mixed.addDipole(8, 52, 9999, 30, {1}, true);
    mixed.clearCell(60, 19);
    cases.push_back({"poles, gaps and other numbers", mixed, 1});
    return cases;
}

TEST(KmlSizeBoundTest, BoundsTheDocumentClosely)
{
    for (const BoundCase& c : boundCases()) {
        const KmlSurvey survey = kmlSurvey(c.grid);
        const double actual = static_cast<double>(buildKmlDocument(survey, c.withElevation).size());
        const double bound = static_cast<double>(kmlDocumentSizeBound(survey, c.withElevation));
        // The bound may not fall under the real size, since a document is judged large by it, and
        // may lie at most 15 percent above: 1,000,000 bytes allow up to 1,150,000.
        EXPECT_GE(bound, actual) << c.name;
        EXPECT_LE(bound, actual * 1.15) << c.name << ": " << bound << " for " << actual;
    }
}

TEST(KmlViewFileTest, ALargeDocumentIsToldAndNoneIsBegunWithoutRoom)
{
    QTemporaryDir dir;
    // The grid lines of 3400 x 3400 nodes, raised: over a gigabyte.
    const KelverGrid large = surveyGrid(3400, 3400, 1, 1);
    const KmlSurvey survey = kmlSurvey(large);
    ASSERT_GT(kmlDocumentSizeBound(survey, 1), largeKmlDocumentBytes);
    const KmlViewFile file(survey, 1, dir.path());
    ASSERT_TRUE(file.isLarge());
    EXPECT_EQ(file.size().bytes, kmlDocumentSizeBound(survey, 1));
    const QString question = largeKmlQuestion(file.size());
    EXPECT_TRUE(question.startsWith(QStringLiteral("The KML document of this survey will take about ")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral(" GB, as its grid lines list every node. Write it?")))
        << question.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "measured, not written";

    // A small document is not large, but needs room in its folder too.
    const QString full = dir.filePath(QStringLiteral("full"));
    // Declared after dir, so it is destroyed first, before the temporary folder around it is
    // removed. Mounting can be refused to an ordinary user, hence the skip.
    const faults::SmallDisk disk(full);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.whyNot().toStdString();
    ASSERT_TRUE(disk.fill());
    const KelverGrid small = surveyGrid(40, 60, 4, 4);
    const KmlViewFile smallFile(kmlSurvey(small), 1, full);
    EXPECT_FALSE(smallFile.isLarge());
    const WriteOutcome result = smallFile.write();
    // Too little room has a status of its own, apart from Failed, and the message tells how much
    // is needed. The filler stays the one file in the folder, so nothing was begun.
    EXPECT_EQ(result.status, WriteStatus::NoRoom);
    EXPECT_TRUE(result.message.startsWith(
        QStringLiteral("\"%1/Position.kml\" cannot be written: it needs about ").arg(full)))
        << result.message.toStdString();
    EXPECT_EQ(faults::folderImage(full).size(), 1u) << "only the filler";
}

// The GPX document and the text summary, whose bounds a save adds up before it writes them: in every
// coordinate form, with a one-byte and a two-byte decimal separator.
TEST(KmlSizeBoundTest, TheGpxAndSummaryBoundsHoldTheirDocumentsClosely)
{
    // The grids are built once and used for 2 locales and 4 coordinate forms, so the 12 cases give
    // 96 rounds. The elevation choice is not passed to these two documents, so the flat and raised
    // pairs repeat the same survey.
    const std::vector<BoundCase> cases = boundCases();
    const QLocale kept;
    // The Arabic decimal separator U+066B takes two bytes in UTF-8, so a bound that counted
    // characters would leave those bytes out.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        for (const BoundCase& c : cases) {
            for (const CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm, CoordinateFormat::UtmAlternateZone}) {
                const std::string what = std::string(c.name) + ", form " + std::to_string(int(form)) + ", " +
                                         locale.name().toStdString();
                const double gpx = static_cast<double>(buildGpxDocument(c.grid, QStringLiteral("Bound"), form).size());
                const double gpxBound =
                    static_cast<double>(gpxDocumentSizeBound(c.grid, QStringLiteral("Bound"), form));
                EXPECT_GE(gpxBound, gpx) << "GPX: " << what;
                EXPECT_LE(gpxBound, gpx * 1.15) << "GPX: " << what << ": " << gpxBound << " for " << gpx;

                const double text = static_cast<double>(Summary(c.grid, form).text().size());
                const double textBound = static_cast<double>(summaryFileSizeBound(c.grid, form));
                EXPECT_GE(textBound, text) << "summary: " << what;
                EXPECT_LE(textBound, text * 1.15) << "summary: " << what << ": " << textBound << " for " << text;
            }
        }
    }
    // Reached even after a failed check, as the loops use EXPECTs; without it the Arabic default
    // would carry over into later tests.
    QLocale::setDefault(kept);
}

// The question before a large KML document names what makes it large, from the parts of its bound:
// the grid lines, the report points, or both when each takes a third of it or more.
TEST(KmlSizeBoundTest, TheQuestionNamesWhatMakesTheDocumentLarge)
{
    constexpr std::uint64_t gb = std::uint64_t{1} << 30;
    const QString lines = QStringLiteral("as its grid lines list every node. Write it?");
    const QString points = QStringLiteral("as it lists every report point. Write it?");
    const QString both = QStringLiteral("as its grid lines list every node and it lists every report point. Write it?");
    struct Case {
        const char* name;
        KmlSizeBound size;
        const QString& says;
    };
    // The sizes are the whole, the grid lines and the report points. Exactly a third is enough to
    // be named: 1 of 3 GB of points gives both reasons. Half a GB of 3 is a sixth, and that part
    // goes unnamed.
    const Case cases[] = {
        {"grid lines alone", {3 * gb / 2, 3 * gb / 2 - 1000, 0}, lines},
        {"report points alone", {3 * gb / 2, 20'000'000, 3 * gb / 2 - 20'000'000}, points},
        {"both, evenly", {2 * gb, gb, gb}, both},
        {"both, a third of points", {3 * gb, 2 * gb, gb}, both},
        {"points under a third", {3 * gb, 2 * gb + gb / 2, gb / 2}, lines},
        {"lines under a third", {3 * gb, gb / 2, 2 * gb + gb / 2}, points},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString question = largeKmlQuestion(c.size);
        EXPECT_TRUE(question.startsWith(QStringLiteral("The KML document of this survey will take about ")))
            << question.toStdString();
        // With " GB, " in front, the reason is matched from its first word, so a question with a
        // further reason before it does not pass.
        EXPECT_TRUE(question.endsWith(QStringLiteral(" GB, ") + c.says)) << question.toStdString();
    }

    // 2.4 million report points on a 400 x 400 grid, whose lines are a few megabytes: View on
    // Google Earth's question names the report points.
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, 6.25), 30.0, 5.0, 5.0, 400, 400});
    // 99 receivers to a line: number 100 stands at (6, 5), and the last line is at row 32, clear
    // of the dipoles, which begin at row 100.
    for (int i = 0; i < 1000; ++i)
        grid.addKelver(2 + 4 * (i % 99), 2 + 3 * (i / 99), {1});
    // Each dipole takes two neighbouring columns and the next starts right after it, 190 to a
    // line: number 191 runs from (3, 102) to (4, 102).
    for (int j = 0; j < 1200; ++j)
        grid.addDipole(1 + 2 * (j % 190), 100 + 2 * (j / 190), 2 + 2 * (j % 190), 100 + 2 * (j / 190), {1}, false);
    // A placement that did not take would lower the 2 x 1000 x 1200 = 2,400,000 points unnoticed,
    // so both counts are checked first.
    ASSERT_EQ(grid.getKelverCount(), 1000);
    ASSERT_EQ(grid.getDipoleCount(), 1200);
    const KmlSurvey survey = kmlSurvey(grid);
    const KmlSizeBound size = kmlDocumentSize(survey, 1);
    ASSERT_GT(size.bytes, largeKmlDocumentBytes);
    EXPECT_EQ(size.bytes, kmlDocumentSizeBound(survey, 1));
    EXPECT_GT(size.reportPointBytes, 50 * size.gridLineBytes);
    QTemporaryDir dir;
    const KmlViewFile file(survey, 1, dir.path());
    ASSERT_TRUE(file.isLarge());
    EXPECT_TRUE(largeKmlQuestion(file.size()).endsWith(QStringLiteral(" GB, ") + points))
        << largeKmlQuestion(file.size()).toStdString();
}

} // namespace
