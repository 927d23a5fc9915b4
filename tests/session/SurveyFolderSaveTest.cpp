// The survey folder saved without a window: the four files all or none, under real write faults,
// a cancel at each file, a KML document left out, and what a save cut short left behind.
#include "SessionFixture.h"

#include "support/RecordingProgress.h"
#include "support/WriteFaults.h"

#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/SurveyFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSetCommit.h"
#include "session/SurveyFolderSave.h"
#include "sheets/SheetTable.h"
#include "sheets/SummarySheet.h"
#include "support/SurveySetUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <sstream>

namespace {

using faults::folderImage;
using Outcome = WriteStatus;

const QStringList tasks{QStringLiteral("Writing the survey file ..."), QStringLiteral("Writing the summary..."),
                        QStringLiteral("Writing the KML document..."), QStringLiteral("Writing the GPX file...")};
const QStringList extensions{QStringLiteral(".tom"), QStringLiteral(".txt"), QStringLiteral(".kml"),
                             QStringLiteral(".gpx")};

const QString isDirectory = QStringLiteral("Is a directory");

// Does `act` once the writing of `task` begins and `after` once the next task begins (the bytes a
// file keeps in its buffers go out after its task, before the next); with no `act`, the user
// presses Cancel when `task` begins.
class FaultAtTask : public RecordingProgress {
public:
    explicit FaultAtTask(QString task, std::function<void()> act = {}, std::function<void()> after = {})
        : task(std::move(task)), act(std::move(act)), after(std::move(after))
    {
    }
    void begin(const QString& name) override
    {
        RecordingProgress::begin(name);
        if (name != task) {
            if (begun && after)
                after();
            return;
        }
        begun = true;
        if (act)
            act();
        else
            cancelling = true;
    }
    bool cancelled() override { return cancelling; }

private:
    bool cancelling = false;
    bool begun = false;
    QString task;
    std::function<void()> act;
    std::function<void()> after;
};

class FolderSaveTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Every file larger than the writers' buffers, so that its bytes reach the disk while it
        // is written: 100 x 80 nodes, 100 receivers, 20 dipoles, 1600 measure points.
        session.applyFrame(frame(30, 5, 100, 80));
        session.setGridName("Site");
        place(0);
    }

    // Generation 1 adds to the grid: every one of the four files differs.
    void place(int generation)
    {
        const int receiverCount = generation == 0 ? 100 : 10;
        const int dipoleCount = generation == 0 ? 20 : 3;
        ASSERT_TRUE(editSurvey(session, [&](KelverGrid& grid) {
            for (int i = 0; i < receiverCount; ++i)
                grid.addKelver(2 + (i % 20) * 4 + generation * 2, 2 + (i / 20) * 3 + generation * 16, {i < 40 ? 1 : 2});
            for (int j = 0; j < dipoleCount; ++j)
                grid.addDipole(1 + j * 3, 60 + generation * 2, 2 + j * 3, 61 + generation * 2, {1}, false);
            return true;
        }));
    }

    QString path(const QString& extension) const { return where + QStringLiteral("/Site") + extension; }

    SurveyFolderOptions options() const { return {QStringLiteral("Site"), true, QString(), CoordinateFormat::LatLongDecimal}; }

    WriteOutcome save(bool withKml = true, ProgressSink* progress = nullptr)
    {
        SurveyFolderSave folderSave(session, summary, where.toStdString(), options());
        return folderSave.write(withKml, progress);
    }

    // The bytes each writer makes of the survey as it stands, in the order of `extensions`.
    std::vector<std::string> expectedFiles()
    {
        summary.refresh();
        std::ostringstream text;
        text << summary;
        const SurveyFolderOptions o = options();
        const KmlSurvey kml{session.grid(), session.target(), o.showTarget,
                            o.documentName, o.iconBase,       o.coordinateForm};
        return {writeSurveyBytes(session.document(CoordinateFormat::LatLongDecimal)), text.str(), buildKmlDocument(kml, 1),
                buildGpxDocument(session.grid(), o.documentName, CoordinateFormat::LatLongDecimal)};
    }

    // A folder holding the first generation's files; the session then at the second.
    void savedFolder(const QString& name)
    {
        where = dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(where));
        const WriteOutcome first = save();
        ASSERT_TRUE(first.written()) << first.message.toStdString();
        place(1);
    }

    static std::string bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }

    QTemporaryDir dir;
    QString where;
    SheetTable measurePoints, receivers, dipoles;
    SummarySheet summary{&measurePoints, &receivers, &dipoles, &session.grid(), CoordinateFormat::LatLongDecimal};
};

} // namespace

TEST_F(FolderSaveTest, TheFourFilesAreTheirWritersBytesAndAreWrittenAgainOverThemselves)
{
    where = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(where));
    for (int round = 0; round < 2; ++round) {
        RecordingProgress progress;
        const WriteOutcome result = save(true, &progress);
        ASSERT_TRUE(result.written()) << result.message.toStdString();
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_TRUE(result.notes.isEmpty()) << result.notes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(progress.tasks, tasks);
        const std::vector<std::string> expected = expectedFiles();
        QStringList paths;
        for (int i = 0; i < extensions.size(); ++i) {
            paths << path(extensions[i]);
            EXPECT_TRUE(bytesOf(path(extensions[i])) == expected[i]) << extensions[i].toStdString();
        }
        EXPECT_EQ(result.files, paths);
        EXPECT_TRUE(result.leftOut.isEmpty());
        // The folder holds the four files and the icons, nothing of the program's own besides.
        const auto image = folderImage(where);
        EXPECT_EQ(image.size(), 4 + static_cast<std::size_t>(kmlIconFiles().size()));
        for (const QString& icon : kmlIconFiles())
            EXPECT_EQ(image.count(QStringLiteral("image/") + icon), 1u) << icon.toStdString();
        place(1);
    }
}

TEST_F(FolderSaveTest, AFaultInAnyFileLeavesEveryOldFileAndNamesTheFile)
{
    struct Fault {
        const char* name;
        QString reason;
        // Made when the writing of the file begins (none: before the save); the file-size limit
        // lasts until the next file's writing begins.
        std::function<void(const QString& file)> make;
        // The old file went with the fault.
        bool takesTheOldFile;
    };
    std::optional<faults::FileSizeLimit> limit;
    const auto directoryAt = [](const QString& file) {
        QFile::remove(file);
        QDir().mkpath(file);
    };
    const Fault faultTable[] = {
        // Another process put a directory at the file's place before the save began: it cannot be
        // made.
        {"a directory there from the start", isDirectory, {}, false},
        // The disk takes no more of this file while it is written.
        {"too large while written", faults::tooLarge, [&](const QString&) { limit.emplace(4096); }, false},
        // Another process put a directory at its place during the save: its rename fails, after
        // those of the files before it.
        {"a directory put there during the save", isDirectory, directoryAt, true},
    };
    for (const Fault& fault : faultTable) {
        for (int f = 0; f < extensions.size(); ++f) {
            const std::string what = std::string(fault.name) + ", " + extensions[f].toStdString();
            SCOPED_TRACE(what);
            ASSERT_TRUE(editSurvey(session, [](KelverGrid& grid) { grid.clearGrid(); return true; }));
            place(0);
            savedFolder(QStringLiteral("%1 %2").arg(QString::fromLatin1(fault.name), extensions[f]));
            const QString file = path(extensions[f]);
            if (!fault.make)
                directoryAt(file);
            auto before = folderImage(where);
            if (fault.takesTheOldFile)
                before.erase(QFileInfo(file).fileName());
            FaultAtTask progress(
                tasks[f],
                [&] {
                    if (fault.make)
                        fault.make(file);
                },
                [&] { limit.reset(); });
            const WriteOutcome result = save(true, &progress);
            limit.reset();

            EXPECT_EQ(result.status, Outcome::Failed);
            EXPECT_EQ(result.failedFile, file);
            EXPECT_TRUE(result.message.contains(QDir::toNativeSeparators(file))) << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(fault.reason)) << result.message.toStdString();
            EXPECT_TRUE(result.notRestored.isEmpty());
            EXPECT_TRUE(result.files.isEmpty());
            // Every other file as it was, and nothing left beside them.
            EXPECT_EQ(faults::changes(before, folderImage(where)), "");

            // Without the fault the same save writes the new files.
            QDir(file).removeRecursively();
            const WriteOutcome again = save();
            ASSERT_TRUE(again.written()) << again.message.toStdString();
            EXPECT_TRUE(bytesOf(file) == expectedFiles()[static_cast<std::size_t>(f)]);
        }
    }
}

TEST_F(FolderSaveTest, CancelAtAnyFileLeavesTheFolderAsItWas)
{
    for (int f = 0; f < extensions.size(); ++f) {
        SCOPED_TRACE(extensions[f].toStdString());
        ASSERT_TRUE(editSurvey(session, [](KelverGrid& grid) { grid.clearGrid(); return true; }));
        place(0);
        savedFolder(QStringLiteral("cancel ") + extensions[f]);
        const auto before = folderImage(where);
        FaultAtTask cancelling(tasks[f]);
        const WriteOutcome result = save(true, &cancelling);
        EXPECT_EQ(result.status, Outcome::Cancelled);
        EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
        EXPECT_EQ(cancelling.tasks.size(), f + 1) << "stopped in the file it was writing";
        EXPECT_EQ(faults::changes(before, folderImage(where)), "");
    }
}

TEST_F(FolderSaveTest, AKmlDocumentLeftOutTakesItsOlderOneWithItInTheSameStep)
{
    savedFolder(QStringLiteral("left out"));
    const QString kmlPath = path(QStringLiteral(".kml"));
    const std::string oldKml = bytesOf(kmlPath);

    // A failure in the same save keeps the older document with every other old file.
    {
        const auto before = folderImage(where);
        std::optional<faults::FileSizeLimit> limit;
        FaultAtTask progress(tasks[3], [&] { limit.emplace(4096); }, [&] { limit.reset(); });
        const WriteOutcome failed = save(false, &progress);
        limit.reset();
        EXPECT_EQ(failed.status, Outcome::Failed);
        EXPECT_EQ(faults::changes(before, folderImage(where)), "");
        EXPECT_TRUE(bytesOf(kmlPath) == oldKml);
    }

    RecordingProgress progress;
    const WriteOutcome result = save(false, &progress);
    ASSERT_TRUE(result.written()) << result.message.toStdString();
    EXPECT_EQ(progress.tasks, (QStringList{tasks[0], tasks[1], tasks[3]}));
    EXPECT_FALSE(QFileInfo::exists(kmlPath)) << "no document beside the survey that disagrees with it";
    EXPECT_EQ(result.leftOut, QStringList{kmlPath});
    EXPECT_EQ(result.removed, QStringList{kmlPath});
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes[0].contains(QStringLiteral("\"%1\" was removed").arg(kmlPath)))
        << result.notes[0].toStdString();
    const std::vector<std::string> expected = expectedFiles();
    for (const int f : {0, 1, 3})
        EXPECT_TRUE(bytesOf(path(extensions[f])) == expected[static_cast<std::size_t>(f)])
            << extensions[f].toStdString();

    // Left out again, with no older document: nothing to say.
    const WriteOutcome again = save(false);
    ASSERT_TRUE(again.written());
    EXPECT_TRUE(again.removed.isEmpty());
    EXPECT_TRUE(again.notes.isEmpty());

    // Into a new folder, without the document its icons are not written either.
    where = dir.filePath(QStringLiteral("no icons"));
    ASSERT_TRUE(QDir().mkpath(where));
    ASSERT_TRUE(save(false).written());
    EXPECT_EQ(folderImage(where).size(), 3u);
}

TEST_F(FolderSaveTest, WhatASaveCutShortLeftGoesAtTheNextSaveAndNothingElse)
{
    savedFolder(QStringLiteral("cut"));
    const std::string big(3'000'000, 'x');
    // The program's own names: new files that never took their place, old ones kept aside.
    const QStringList leftovers{
        QStringLiteral("Site.kml.kelve-new-Ab12Cd"), QStringLiteral("Site.tom.kelve-new-000000"),
        QStringLiteral("Site.txt.kelve-old-zZ9yY8"), QStringLiteral("image/report.png.kelve-new-Qw3rTy")};
    // Names that only look like them, or belong to other files.
    const QStringList others{QStringLiteral("Site.kml.kelve-new-Ab12C"),   QStringLiteral("Site.kml.kelve-new-Ab12Cde"),
                             QStringLiteral("Site.kml.kelve-new-Ab-2Cd"),  QStringLiteral("Site.kml.backup"),
                             QStringLiteral("Other.kml.kelve-new-Ab12Cd"), QStringLiteral("Site.kml.kelve-tmp-Ab12Cd"),
                             QStringLiteral("Site.gpxx.kelve-new-Ab12Cd")};
    for (const QString& name : leftovers) {
        EXPECT_TRUE(FileSetCommit::isTemporaryNameOf(
            QFileInfo(name).fileName(), where + QLatin1Char('/') + name.section(QStringLiteral(".kelve-"), 0, 0)))
            << name.toStdString();
        QFile f(where + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big.data(), static_cast<qint64>(big.size()));
    }
    for (const QString& name : others) {
        for (const QString& extension : extensions)
            EXPECT_FALSE(FileSetCommit::isTemporaryNameOf(name, path(extension))) << name.toStdString();
        QFile f(where + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    // A directory of such a name is no file of the program's.
    const QString directory = path(QStringLiteral(".gpx.kelve-new-Dir123"));
    ASSERT_TRUE(QDir().mkpath(directory));

    ASSERT_TRUE(save().written());
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(where + QLatin1Char('/') + name)) << name.toStdString();
    for (const QString& name : others)
        EXPECT_EQ(bytesOf(where + QLatin1Char('/') + name), "kept") << name.toStdString();
    EXPECT_TRUE(QFileInfo(directory).isDir());
    EXPECT_EQ(folderImage(where).size(), 4 + static_cast<std::size_t>(kmlIconFiles().size() + others.size()));
}

TEST_F(FolderSaveTest, AnOldFileKeptAsideWhosePlaceIsEmptyGoesBack)
{
    savedFolder(QStringLiteral("aside"));
    const QString gpx = path(QStringLiteral(".gpx"));
    const std::string old = bytesOf(gpx);
    // A save cut between moving the old file aside and putting the new one in place.
    ASSERT_TRUE(QFile::rename(gpx, gpx + QStringLiteral(".kelve-old-AbCdEf")));
    const FolderLock lock(where);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(FileSetCommit::removeLeftovers(*lock.held(), FileSet::of({gpx})),
              QStringList{gpx + QStringLiteral(".kelve-old-AbCdEf")});
    EXPECT_TRUE(bytesOf(gpx) == old);
    EXPECT_FALSE(QFileInfo::exists(gpx + QStringLiteral(".kelve-old-AbCdEf")));
}

TEST_F(FolderSaveTest, TheRoomCheckCountsEveryFileTheSaveWrites)
{
    where = dir.filePath(QStringLiteral("disk"));
    const faults::SmallDisk disk(where, "size=4m");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.whyNot().toStdString();
    const std::vector<std::string> expected = expectedFiles();
    const std::uint64_t surveyFile = expected[0].size();
    const std::uint64_t others = expected[1].size() + expected[3].size();
    // Room for the survey file and half the summary and GPX, the KML document left out: the save
    // cannot be done, and nothing is begun.
    ASSERT_TRUE(disk.leaveFree(surveyFile + others / 2));
    const auto before = folderImage(where);
    const WriteOutcome refused = save(false);
    EXPECT_EQ(refused.status, Outcome::NoRoom);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("The survey cannot be saved: its files need about ")))
        << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("and the disk of \"%1\" has ").arg(where)))
        << refused.message.toStdString();
    EXPECT_EQ(faults::changes(before, folderImage(where)), "");
    // The need counted closely: every file, in whole pages, a little above their bytes.
    EXPECT_GE(refused.room.needed, surveyFile + others);
    EXPECT_LE(refused.room.needed, (surveyFile + others) * 23 / 20 + 3 * 4096);

    // With the room it counted, the save is done.
    QFile::remove(where + QLatin1Char('/') + faults::SmallDisk::fillerName());
    ASSERT_TRUE(disk.leaveFree(refused.room.needed + 4096));
    const WriteOutcome saved = save(false);
    ASSERT_TRUE(saved.written()) << saved.message.toStdString();
    EXPECT_TRUE(bytesOf(path(QStringLiteral(".txt"))) == expected[1]);
}

TEST_F(FolderSaveTest, TheSweepTakesOnlyTheSetsOwnFilesOfTheFolderAndFollowsNoLink)
{
    savedFolder(QStringLiteral("swept"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const auto put = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(outside + QStringLiteral("/victim"), "the user's file");
    // The set's own leftover goes.
    const QString own = path(QStringLiteral(".tom.kelve-new-Ab12Cd"));
    put(own, "left by a cut save");
    // Links of its names stay, and what they lead to: one beside a file, one whose place is empty.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim"), path(QStringLiteral(".txt.kelve-new-Lnk001"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral(".gpx"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim"), path(QStringLiteral(".gpx.kelve-old-Lnk002"))));
    // The icons' folder is a link elsewhere: nothing is taken from where it leads.
    const QString images = outside + QStringLiteral("/images");
    ASSERT_TRUE(QDir(where + QStringLiteral("/image")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(images));
    put(images + QStringLiteral("/report.png.kelve-new-Qw3rTy"), "another program's file");
    ASSERT_TRUE(QFile::link(images, where + QStringLiteral("/image")));
    const auto outsideBefore = folderImage(outside);

    const QString said = SurveyFolderSave::repairCutSave(path(QStringLiteral(".tom")).toStdString());
    EXPECT_EQ(said.toStdString(), "The last save of this folder was cut short before its files were replaced; what it "
                                  "left was removed, and the files of the earlier save stand.");
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".txt.kelve-new-Lnk001"))).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".gpx.kelve-old-Lnk002"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".gpx"))));
    EXPECT_EQ(faults::changes(outsideBefore, folderImage(outside)), "");
}
