// Every atomic writer under a file-size limit and on a full disk: the call fails, names the file and
// the system's reason, and leaves the folder as it was.
#include "support/FolderLockHolder.h"
#include "support/ForkedChild.h"
#include "support/WriteFaults.h"

#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/PositionExports.h"
#include "files/SurveyFile.h"
#include "map/MapImageCache.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileSetCommit.h"
#include "platform/files/FolderLock.h"
#include "platform/settings/SettingsStore.h"
#include "sheets/SheetExporter.h"
#include "sheets/SheetTable.h"
#include "sheets/SheetText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>


#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using faults::folderImage;

// The grid of the survey writers; the second generation has more on it, so its files differ.
KelverGrid surveyGrid(int generation)
{
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, 6.25), 30, 5, 10, 12, 8});
    // The receiver and the dipole share number 1, so the survey has a pair to write even in
    // generation 0.
    grid.addKelver(2, 3, {1});
    grid.addDipole(5, 2, 6, 2, {1}, false);
    if (generation > 0) {
        grid.addKelver(4, 6, {1, 2});
        grid.addDipole(8, 5, 9, 5, {1, 2}, false);
    }
    return grid;
}

SurveyDocument surveyDocument(int generation)
{
    // The sizes, spacings, azimuth and origin repeat the values surveyGrid() passes to createGrid,
    // so the dialog part and the model of the document agree.
    SurveyDocument d;
    d.zoomIndex = 3;
    d.dialog.sizeX = 12;
    d.dialog.sizeY = 8;
    d.dialog.spacingX = 5;
    d.dialog.spacingY = 10;
    d.dialog.azimuth = 30;
    d.dialog.origin = makeGeoCoords(45.5, 6.25);
    d.dialog.parameters.sizeX = 12;
    d.dialog.parameters.sizeY = 8;
    d.dialog.parameters.spacingX = 5;
    d.dialog.parameters.spacingY = 10;
    d.dialog.parameters.origin = d.dialog.origin;
    // The name changes with the generation too, so old and new survey files differ in more than
    // the grid.
    d.dialog.parameters.setName(generation > 0 ? "Site B" : "Site A");
    d.model = surveyGrid(generation);
    return d;
}

SheetTable sheet(int generation)
{
    SheetTable t;
    // Gives 20 rows for generation 0 and 60 for generation 1.
    t.reset(3, 20 + 40 * generation);
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            t.setCell(c, r, QStringLiteral("cell %1,%2").arg(c).arg(r));
    return t;
}

// One way of writing files, in a form the fault tests can loop over. The name also serves as the
// writer's folder name, and files must list everything the writer leaves there, because the tests
// compare the count.
struct Writer {
    const char* name;
    // What the writer makes, relative to the folder; the message names one of them.
    QStringList files;
    // Writes generation 0 (the old files) or 1 into the folder: empty, or the message shown.
    std::function<QString(const QString& folder, int generation)> write;
};

const Anomaly noTarget;

const std::vector<Writer>& writers()
{
    // Built on the first call and then shared by the tests, which just read it.
    static const std::vector<Writer> table{
        {"bytes", {QStringLiteral("data.bin")},
         [](const QString& folder, int generation) {
             // Gives 300 bytes of 'o' or 5000 of 'n'. Length and content both differ, so a partly
             // replaced file would show.
             return writeFileAtomically(folder + QStringLiteral("/data.bin"),
                                        std::string(generation > 0 ? 5000 : 300, generation > 0 ? 'n' : 'o'));
         }},
        {"survey file", {QStringLiteral("Site.tom")},
         [](const QString& folder, int generation) {
             return writeSurveyFile(surveyDocument(generation), (folder + QStringLiteral("/Site.tom")).toStdString())
                 .message;
         }},
        {"text file", {QStringLiteral("summary.txt")},
         [](const QString& folder, int generation) {
             QString error;
             saveTextFile(
                 folder + QStringLiteral("/summary.txt"),
                 [generation](Utf8Chunks& out) {
                     // Gives 50 or 150 lines. The accented letter takes two bytes in UTF-8, so
                     // bytes and characters do not match in number.
                     for (int i = 0; i < 50 + 100 * generation; ++i)
                         out.append(QStringLiteral("line %1 \u00e9\r\n").arg(i));
                 },
                 error);
             return error;
         }},
        {"sheet export", {QStringLiteral("sheet.csv")},
         [](const QString& folder, int generation) {
             return writeDelimitedFile(sheet(generation), ',', folder + QStringLiteral("/sheet.csv")).message;
         }},
        {"KML document and icons",
         QStringList{QStringLiteral("Site.kml")} + [] {
             // The names come from kmlIconFiles(), so the list follows the icon set and the file
             // count checked later stays right.
             QStringList icons;
             for (const QString& icon : kmlIconFiles())
                 icons << QStringLiteral("image/") + icon;
             return icons;
         }(),
         [](const QString& folder, int generation) {
             const KelverGrid grid = surveyGrid(generation);
             return writeKml(folder + QStringLiteral("/Site.kml"), KmlSurvey{grid, noTarget, false, QStringLiteral("Site"), QString(), CoordinateFormat::LatLongDecimal},
                             1)
                 .message;
         }},
        {"KML icons",
         [] {
             // This writer ignores the generation: both writes make the same icons, so what the
             // fault tests show here is the failure message and the untouched folder, not old
             // against new content.
             QStringList icons;
             for (const QString& icon : kmlIconFiles())
                 icons << QStringLiteral("image/") + icon;
             return icons;
         }(),
         [](const QString& folder, int) { return writeKmlIcons(folder); }},
        {"GPX", {QStringLiteral("Site.gpx")},
         [](const QString& folder, int generation) {
             return writeGpx(folder + QStringLiteral("/Site.gpx"), surveyGrid(generation), QStringLiteral("Site"), CoordinateFormat::LatLongDecimal)
                 .message;
         }},
        {"position export", {QStringLiteral("positions.txt")},
         [](const QString& folder, int generation) {
             const KelverGrid grid = surveyGrid(generation);
             const WriteOutcome result = PositionExport(PositionExport::Kind::ElectrodePositions, grid)
                                             .write(folder + QStringLiteral("/positions.txt"));
             if (result.written())
                 return QString();
             // A failure without a text must not come back empty, as the caller would read that as
             // success.
             return result.message.isEmpty() ? QStringLiteral("<no message>") : result.message;
         }},
        {"map image", {QStringLiteral("tile.png")},
         [](const QString& folder, int generation) {
             QString error;
             // The error text goes through the pointer and stays empty when the 200 or 4000 bytes
             // are stored.
             MapImageCache(folder).store(QStringLiteral("tile.png"), QByteArray(generation > 0 ? 4000 : 200, 'p'), &error);
             return error;
         }},
        {"settings", {QStringLiteral("Norvane/Pelorix.ini")},
         [](const QString& folder, int generation) {
             // Sends user-scope INI files to the test folder. It has to come before the store is
             // made, and it holds for the whole process until TearDown sets another path.
             QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
             SettingsStore store;
             store.writeInt(QStringLiteral("Top"), 10 + generation);
             store.writeString(QStringLiteral("Key"), QString(generation > 0 ? 2000 : 100, QLatin1Char('k')));
             // The two values reach the file with this call; until then they are pending in the
             // store.
             if (store.sync())
                 return QString();
             // sync() tells just success or failure, so the message is put together here from the
             // path and the reason that expectNamed() looks for.
             return QStringLiteral("The settings could not be written to %1. %2").arg(store.fileName(), store.errorReason());
         }},
    };
    return table;
}

// The message names one of the writer's files (as shown) and the reason.
void expectNamed(const QString& message, const QString& folder, const Writer& writer, const QString& reason)
{
    // One match is enough: a writer of several files, such as the KML one, may fail at any of
    // them.
    bool named = false;
    for (const QString& file : writer.files)
        named = named || message.contains(QDir::toNativeSeparators(folder + QLatin1Char('/') + file));
    EXPECT_TRUE(named) << writer.name << ": " << message.toStdString();
    EXPECT_TRUE(message.contains(reason)) << writer.name << ": " << message.toStdString();
}

class AtomicWriteFaultTest : public ::testing::Test {
protected:
    // The path set for QSettings is process-wide, so the temporary folder of one test must not
    // stay in force for the next.
    void TearDown() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString()); }

    // A new folder for each test, deleted together with the fixture.
    QTemporaryDir dir;
};

TEST_F(AtomicWriteFaultTest, AFileSizeLimitLeavesEveryOldFile)
{
    for (const Writer& writer : writers()) {
        // A folder per writer keeps one writer's files out of the next one's image.
        const QString folder = dir.filePath(QString::fromLatin1(writer.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The old files are written without a fault, so that there is something to lose.
        const QString first = writer.write(folder, 0);
        ASSERT_TRUE(first.isEmpty()) << writer.name << ": " << first.toStdString();
        const auto before = folderImage(folder);
        // An equal count also shows that a successful write leaves no draft or lock file behind.
        ASSERT_EQ(before.size(), static_cast<std::size_t>(writer.files.size())) << writer.name;
        QString message;
        {
            // The inner block ends the limit right after the write, before the folder is read back
            // and results are reported. 64 bytes is well below, for example, the 5000 the bytes
            // writer has to store.
            const faults::FileSizeLimit limit(64);
            message = writer.write(folder, 1);
        }
        expectNamed(message, folder, writer, faults::tooLarge);
        // changes() returns a description of the differences, so the empty text means that names
        // and contents are as before.
        EXPECT_EQ(faults::changes(before, folderImage(folder)), "") << writer.name;
        // Once the limit is gone the same call writes.
        const QString again = writer.write(folder, 1);
        EXPECT_TRUE(again.isEmpty()) << writer.name << ": " << again.toStdString();
    }
}

TEST_F(AtomicWriteFaultTest, AFullDiskLeavesEveryOldFile)
{
    for (const Writer& writer : writers()) {
        const QString folder = dir.filePath(QString::fromLatin1(writer.name));
        // Mounted before the first write, so that the old files lie on the small disk too; it goes
        // at the end of the loop pass.
        const faults::SmallDisk disk(folder);
        // The skip leaves the whole test, not just this writer, since the next mount would depend
        // on the same rights.
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.whyNot().toStdString();
        const QString first = writer.write(folder, 0);
        ASSERT_TRUE(first.isEmpty()) << writer.name << ": " << first.toStdString();
        const auto before = folderImage(folder);
        // Filled after the old files are in place: they needed the room, and the new ones must
        // find none.
        ASSERT_TRUE(disk.fill()) << writer.name;
        const QString message = writer.write(folder, 1);
        expectNamed(message, folder, writer, faults::noSpace);
        // The filler was made after the first image, so it is left out of the second by name;
        // otherwise it would count as a change.
        EXPECT_EQ(faults::changes(before, folderImage(folder, faults::SmallDisk::fillerName())), "") << writer.name;
    }
}

TEST_F(AtomicWriteFaultTest, PiecesOfAnySizeMakeTheWholeFile)
{
    // Small pieces that fill the buffer, one that passes it and one larger than it.
    std::string expected;
    const QString path = dir.filePath(QStringLiteral("pieces.bin"));
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    // The pieces add up to 265,641 bytes.
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{65530}, std::size_t{100},
                                   std::size_t{200000}, std::size_t{3}}) {
        // The letter depends on the bytes written so far: the first piece is 'a' (0), the second
        // 'b' (1), the third 'i' (8). A piece lost, doubled or out of order changes the content,
        // not just the length.
        const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
        ASSERT_TRUE(file.write(piece));
        expected += piece;
    }
    EXPECT_FALSE(QFile::exists(path)) << "nothing is in place before the commit";
    ASSERT_TRUE(file.commit()) << file.errorMessage().toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), expected);
    // The count covers what was given to write(), including bytes still buffered at the time, and
    // so matches the 265,641 of the finished file.
    EXPECT_EQ(file.bytesGiven(), static_cast<qint64>(expected.size()));
}

TEST_F(AtomicWriteFaultTest, CancelledOrAbandonedWritesLeaveTheOldFile)
{
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    ASSERT_EQ(writeFileAtomically(path, "old"), QString());
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(std::string(100000, 'x')));
        // After cancel() a commit has to fail instead of putting the 100,000 bytes in place.
        file.cancel();
        EXPECT_FALSE(file.commit());
    }
    {
        // Here neither commit() nor cancel() is called; the end of the block alone has to drop the
        // draft.
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(std::string(100000, 'y')));
    }
    const auto image = folderImage(dir.path());
    // Exactly one entry: the two given-up writes left no draft beside the old file.
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image.begin()->second, QByteArray("old"));
}

TEST_F(AtomicWriteFaultTest, FilesCheckedBeforeAnyIsPutInPlaceAreAllOrNothing)
{
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    ASSERT_EQ(writeFileAtomically(first, "old 1"), QString());
    ASSERT_EQ(writeFileAtomically(second, "old 2"), QString());
    const auto before = folderImage(dir.path());

    // The second file fails its checks: the first, checked already, is dropped too.
    {
        AtomicFile a(first);
        AtomicFile b(second);
        ASSERT_TRUE(a.open() && b.open());
        ASSERT_TRUE(a.write(std::string(100, 'a')));
        // 10,000 bytes lie above the limit of 4096 set next, the 100 of the first file below it.
        ASSERT_TRUE(b.write(std::string(10000, 'b')));
        // Set after the writes, which are accepted, so the failure has to come from
        // prepareCommit().
        const faults::FileSizeLimit limit(4096);
        ASSERT_TRUE(a.prepareCommit()) << a.errorMessage().toStdString();
        EXPECT_FALSE(b.prepareCommit());
        EXPECT_TRUE(b.errorMessage().contains(QDir::toNativeSeparators(second))) << b.errorMessage().toStdString();
        EXPECT_TRUE(b.errorMessage().contains(faults::tooLarge)) << b.errorMessage().toStdString();
        // A prepared file is still a draft, and giving it up is the caller's part once another
        // file of the set has failed.
        a.cancel();
    }
    EXPECT_EQ(faults::changes(before, folderImage(dir.path())), "");

    // Both pass: neither is in place before its commit, which then only renames.
    AtomicFile a(first);
    AtomicFile b(second);
    ASSERT_TRUE(a.open() && b.open());
    ASSERT_TRUE(a.write("new 1") && b.write("new 2"));
    ASSERT_TRUE(a.prepareCommit() && b.prepareCommit());
    // Preparing both changes nothing that can be seen in the folder: old contents stand and no
    // draft shows in the image.
    EXPECT_EQ(faults::changes(before, folderImage(dir.path())), "");
    // A write after the checks is checked again by the commit.
    ASSERT_TRUE(b.write(" and more"));
    ASSERT_TRUE(a.commit() && b.commit());
    const auto after = folderImage(dir.path());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at(QStringLiteral("first.txt")), QByteArray("new 1"));
    EXPECT_EQ(after.at(QStringLiteral("second.txt")), QByteArray("new 2 and more"));
}

TEST_F(AtomicWriteFaultTest, FilesCommittedTogetherStandAllOrGoBackToTheOldOnes)
{
    const QString kept = dir.filePath(QStringLiteral("kept.txt"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    const QString blocked = dir.filePath(QStringLiteral("blocked.txt"));
    const QString removed = dir.filePath(QStringLiteral("removed.txt"));
    ASSERT_EQ(writeFileAtomically(kept, "old kept"), QString());
    ASSERT_EQ(writeFileAtomically(blocked, "old blocked"), QString());
    ASSERT_EQ(writeFileAtomically(removed, "old removed"), QString());

    // The last rename fails (a directory took the file's place meanwhile): the one replaced before
    // it gets its old content back, the one that was new goes again, the one to remove stays.
    {
        AtomicFile a(kept), b(fresh), c(blocked);
        // The drafts are opened while blocked is still a file, so its loss is met at the rename
        // and not here.
        ASSERT_TRUE(a.open() && b.open() && c.open());
        ASSERT_TRUE(a.write("new kept") && b.write("new fresh") && c.write("new blocked"));
        ASSERT_TRUE(QFile::remove(blocked) && QDir().mkpath(blocked));
        // Taken after the directory took the file's place, because this is the state the failed
        // commit has to restore.
        auto before = folderImage(dir.path());
        // The array order is the commit order. With the blocked file last, kept is already
        // replaced and fresh already made when the failure comes, so both ways of going back are
        // tried.
        AtomicFile* files[] = {&a, &b, &c};
        const FileSetCommit::SetCommit commit = FileSetCommit::commitTogether(files, {removed});
        EXPECT_FALSE(commit.ok);
        EXPECT_EQ(commit.failedFile, blocked);
        EXPECT_TRUE(commit.message.contains(QDir::toNativeSeparators(blocked))) << commit.message.toStdString();
        // Lists the files whose old state could not be brought back; empty means the return was
        // complete.
        EXPECT_TRUE(commit.notRestored.isEmpty());
        EXPECT_EQ(faults::changes(before, folderImage(dir.path())), "");
        // A failed commit closes the drafts too, so none of them can be committed again.
        EXPECT_FALSE(a.isOpen() || b.isOpen() || c.isOpen());
        // The directory has to go, or the second round would fail at the same rename.
        ASSERT_TRUE(QDir(blocked).removeRecursively());
    }

    // All stand: the new files in place, the removed one gone, nothing else beside them.
    AtomicFile a(kept), b(fresh), c(blocked);
    ASSERT_TRUE(a.open() && b.open() && c.open());
    ASSERT_TRUE(a.write("new kept") && b.write("new fresh") && c.write("new blocked"));
    AtomicFile* files[] = {&a, &b, &c};
    // The set to remove also names a file that does not exist: its absence is no failure.
    const FileSetCommit::SetCommit commit =
        FileSetCommit::commitTogether(files, {removed, dir.filePath(QStringLiteral("none"))});
    ASSERT_TRUE(commit.ok) << commit.message.toStdString();
    const auto after = folderImage(dir.path());
    // Three files: removed.txt is gone, and no draft or saved old copy stays.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at(QStringLiteral("kept.txt")), QByteArray("new kept"));
    EXPECT_EQ(after.at(QStringLiteral("fresh.txt")), QByteArray("new fresh"));
    EXPECT_EQ(after.at(QStringLiteral("blocked.txt")), QByteArray("new blocked"));
}

// The files this process holds open that lost their last name in `folder`.
int heldDeletedFilesIn(const QString& folder)
{
    int held = 0;
    // On Linux the entries of this folder are links to the open files. A deleted file's link
    // points at a path that no longer exists, and QDir lists such links only with the System
    // filter.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString target = fd.symLinkTarget();
        // The kernel adds " (deleted)" to the path of a file without a name. The slash after the
        // folder keeps a neighbour whose name merely starts the same from counting; the bool adds
        // 0 or 1.
        held += target.startsWith(folder + QLatin1Char('/')) && target.endsWith(QStringLiteral(" (deleted)"));
    }
    return held;
}

TEST_F(AtomicWriteFaultTest, ReplacedFilesAreFreedOnceTheirLateClosesAreDone)
{
    // 1 << 20 is 1,048,576 bytes, so the old files have real space to free.
    const std::string big(1 << 20, 'o');
    const QString single = dir.filePath(QStringLiteral("single.gpx"));
    const QString first = dir.filePath(QStringLiteral("first.kml"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    for (const QString& path : {single, first, second})
        ASSERT_EQ(writeFileAtomically(path, big), QString());

    // One file is replaced on its own and two as a set, so both ways of replacing pass their old
    // files to the late closes.
    ASSERT_EQ(writeFileAtomically(single, "new single"), QString());
    AtomicFile a(first), b(second);
    ASSERT_TRUE(a.open() && b.open() && a.write("new first") && b.write("new second"));
    AtomicFile* files[] = {&a, &b};
    ASSERT_TRUE(FileSetCommit::commitTogether(files, {}).ok);

    // Without this wait the count below would depend on how far the closing had got.
    filecalls::awaitLateCloses();
    EXPECT_EQ(heldDeletedFilesIn(dir.path()), 0);
    const auto after = folderImage(dir.path());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at(QStringLiteral("single.gpx")), QByteArray("new single"));
    EXPECT_EQ(after.at(QStringLiteral("first.kml")), QByteArray("new first"));
}

TEST_F(AtomicWriteFaultTest, OnlyAPlainFileIsHeldThroughTheLossOfItsName)
{
    // The names are kept as bytes in the file system's encoding, as symlink, mkfifo and the
    // filecalls functions take them.
    const QByteArray plain = QFile::encodeName(dir.filePath(QStringLiteral("plain")));
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("link")));
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    ASSERT_EQ(writeFileAtomically(QFile::decodeName(plain), "bytes"), QString());
    ASSERT_EQ(::symlink(plain.constData(), link.constData()), 0);
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    // A link or a pipe is taken away as it is, never opened (a pipe's open would wait for a writer).
    for (const QByteArray& name : {link, pipe}) {
        // -1 means that no descriptor is held.
        EXPECT_EQ(filecalls::holdUntilGone(name), -1) << name.constData();
        EXPECT_EQ(filecalls::unlinkFreeingLater(name), 0);
    }
    EXPECT_EQ(filecalls::unlinkFreeingLater(plain), 0);
    // The result is 0 or the errno value: the name went with the call before, so the second one
    // reports ENOENT.
    EXPECT_EQ(filecalls::unlinkFreeingLater(plain), ENOENT);
    filecalls::awaitLateCloses();
    EXPECT_EQ(heldDeletedFilesIn(dir.path()), 0);
    // Link, pipe and plain file are gone, the link without harm to its target, which was still
    // there to be unlinked after it.
    EXPECT_TRUE(folderImage(dir.path()).empty());
}

TEST_F(AtomicWriteFaultTest, AForkedChildReplacesFilesWithoutItsParentsWorker)
{
    const QString path = dir.filePath(QStringLiteral("child.txt"));
    ASSERT_EQ(writeFileAtomically(path, "first"), QString());
    // The parent's worker is running now; what it held is closed before the child would inherit it.
    ASSERT_EQ(writeFileAtomically(path, "second"), QString());
    // fork() copies open descriptors, so a file still held here would be counted in the child as
    // well.
    filecalls::awaitLateCloses();
    // Only the calling thread goes on in the child. A worker thread started by the parent does not
    // run there, and the child has to manage without it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave by _exit: returning would run the rest of the tests and delete the
    // parent's temporary folder. Its exit code is 0 only if the file was replaced and no deleted
    // file is still held.
    if (child == 0) {
        const bool replaced = writeFileAtomically(path, "third").isEmpty();
        // The result is not used; the point is that the call comes back in a forked child.
        diskRoomFor(dir.path(), {1});
        ::_exit(replaced && heldDeletedFilesIn(dir.path()) == 0 ? 0 : 1);
    }
    const int status = awaitForkedChild(child);
    if (status == -1)
        FAIL() << "the child hung";
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first; a child
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(folderImage(dir.path()).at(QStringLiteral("child.txt")), QByteArray("third"));
}

TEST_F(AtomicWriteFaultTest, AFileReachedByALinkReplacesItsTargetAndKeepsTheLink)
{
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_EQ(writeFileAtomically(target, "old"), QString());
    ASSERT_TRUE(QFile::link(target, link));
    // A plain rename onto this path would replace the link itself, so the writer has to follow the
    // link to its target first.
    ASSERT_EQ(writeFileAtomically(link, "new"), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new"));
}

TEST_F(AtomicWriteFaultTest, AnOwnerOnlyFileIsNeverReadableByOthers)
{
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    ASSERT_EQ(writeFileAtomically(fresh, "a=1\n", AtomicFile::Access::OwnerOnly), QString());
    // Qt reports the current user's rights beside the owner's. ReadUser and WriteUser are masked
    // out so that the comparison covers owner, group and others.
    EXPECT_EQ(QFile::permissions(fresh) & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser, ownerOnly);

    const QString shared = dir.filePath(QStringLiteral("shared.ini"));
    ASSERT_EQ(writeFileAtomically(shared, "a=1\n"), QString());
    // Opened to group and others on purpose, so that the next write has rights to take away from
    // an existing file.
    ASSERT_TRUE(QFile::setPermissions(shared, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(writeFileAtomically(shared, "a=2\n", AtomicFile::Access::OwnerOnly), QString());
    EXPECT_EQ(QFile::permissions(shared) & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser, ownerOnly);
    // Without the flag the existing file keeps its permissions.
    ASSERT_TRUE(QFile::setPermissions(shared, ownerOnly | QFileDevice::ReadGroup));
    ASSERT_EQ(writeFileAtomically(shared, "a=3\n"), QString());
    EXPECT_EQ(QFile::permissions(shared) & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
              ownerOnly | QFileDevice::ReadGroup);
}

TEST_F(AtomicWriteFaultTest, TheSettingsFileIsMadeOwnerOnlyAndReadBack)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        SettingsStore store;
        // In an INI file QSettings reads a bare comma as a list separator, so "a, b" comes back
        // whole only if it was written quoted.
        store.writeString(QStringLiteral("Name"), QStringLiteral("a, b"));
        store.writeInt(QStringLiteral("Top"), -5);
        std::int32_t top = 0;
        // What is pending reads back before the sync.
        EXPECT_EQ(store.readInt(QStringLiteral("Top"), top), SettingsStore::Read::Ok);
        EXPECT_EQ(top, -5);
        ASSERT_TRUE(store.sync()) << store.errorReason().toStdString();
        EXPECT_EQ(QFile::permissions(store.fileName()) & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Values of other groups stay; the file is one QSettings reads.
    {
        // The same organisation and application names lead to the same file the store wrote.
        // QSettings writes its change when it is destroyed, at the end of this block.
        QSettings other(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        other.setValue(QStringLiteral("Other/Kept"), QStringLiteral("yes"));
    }
    {
        SettingsStore store;
        // Only Top is set this time; Name has to come through from the file, and so does the other
        // group's value.
        store.writeInt(QStringLiteral("Top"), 7);
        ASSERT_TRUE(store.sync());
        QString name;
        std::int32_t top = 0;
        EXPECT_EQ(store.readString(QStringLiteral("Name"), name), SettingsStore::Read::Ok);
        EXPECT_EQ(name, QStringLiteral("a, b"));
        EXPECT_EQ(store.readInt(QStringLiteral("Top"), top), SettingsStore::Read::Ok);
        EXPECT_EQ(top, 7);
    }
    const QSettings reread(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    EXPECT_EQ(reread.value(QStringLiteral("Other/Kept")).toString(), QStringLiteral("yes"));
    // The store's values lie under its own group, so a plain QSettings needs the group name in
    // front of the key.
    EXPECT_EQ(reread.value(SettingsStore::groupName() + QStringLiteral("/Top")).toString(), QStringLiteral("7"));
    EXPECT_EQ(folderImage(dir.path()).size(), 1u) << "no draft or lock file is left beside it";
}

} // namespace

TEST_F(AtomicWriteFaultTest, AFolderLockIsHeldByOneLiveProcessAndGoesWithIt)
{
    const QString lockFile = dir.filePath(FolderLock::fileName());
    // Takes the lock from outside this process, so the next attempt meets a live owner that is not
    // the test itself.
    FolderLockHolder holder(dir.path());
    ASSERT_TRUE(holder.held());
    {
        // The refused lock ends with this block, and its end must not remove a lock file that
        // belongs to the holder.
        const FolderLock second(dir.path());
        EXPECT_EQ(second.state(), FolderLock::State::Busy);
    }
    EXPECT_TRUE(QFileInfo::exists(lockFile)) << "the holder's lock file stays while it lives";

    // The holder ends without releasing: its lock file is left, and is no lock.
    holder.end();
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    {
        // What counts is whether the holder lives, not whether the file is there: the leftover is
        // taken over, and the end of this block removes it.
        const FolderLock after(dir.path());
        EXPECT_EQ(after.state(), FolderLock::State::Held);
    }
    EXPECT_FALSE(QFileInfo::exists(lockFile)) << "a released lock leaves nothing in the folder";

    // A folder that cannot be written takes no lock, and nothing is made there.
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Reading and entering stay allowed, writing does not.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A user such as root may write in spite of the permissions. The folder would then be
    // lockable, so the checks are left out.
    if (::access(QFile::encodeName(readOnly).constData(), W_OK) != 0) {
        const FolderLock none(readOnly);
        EXPECT_EQ(none.state(), FolderLock::State::Unavailable);
        EXPECT_TRUE(QDir(readOnly).isEmpty());
    }
    // Gives the owner write access again before the temporary folder is cleared away.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
