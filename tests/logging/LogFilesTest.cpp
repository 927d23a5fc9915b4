// The daily log files.
#include "logging/NorvaneLogger.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the log file functions on real files in temporary folders and reads back the names,
// contents and mode bits they leave. The writeLogLine tests pass one mutex along, which must be
// free again after each call, whether the record was written or lost. The openLogFolder tests fix
// the umask first, so that private modes can only come from the code under test. The purgeOldLogs
// tests fill a folder to a chosen number of files and compare the names that remain.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void createFile(const fs::path& path, const std::string& content = "x\n")
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Lists one level only, sub-folders and links included, so the size of the result counts entries
// rather than regular files.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// 5 March 2026 gives "05_03_2026.log": day and month always take two digits.
std::string dayFileName(const QDate& date)
{
    return date.toString(QStringLiteral("dd_MM_yyyy")).toStdString() + ".log";
}

// The mode bits of a path, links not followed.
fs::perms modeOf(const fs::path& path)
{
    // The mask also keeps the set-ID and sticky bits, so a result equal to privateFile shows that
    // none of those is set either.
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// In octal these four modes are 0600, 0700, 0644 and 0755.
constexpr fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms privateFolder = fs::perms::owner_all;
constexpr fs::perms shared644 = privateFile | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms shared755 = privateFolder | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

// The usual umask, so that a file made without an explicit mode would come out 0644.
class UsualUmask {
public:
    // umask returns the mask it replaces, which the destructor puts back. The mask belongs to the
    // whole process, so without that the tests that run later would inherit 022.
    UsualUmask() : saved(::umask(022)) {}
    ~UsualUmask() { ::umask(saved); }

private:
    mode_t saved;
};

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string folder() const { return dir.path().toStdString(); }

    // The one file written, named after the day it was written on.
    std::string writtenText()
    {
        const std::set<std::string> names = namesIn(folder());
        // The count is checked twice because a gtest ASSERT cannot be used in a function that
        // returns a value, and begin() of an empty set must not be dereferenced.
        EXPECT_EQ(names.size(), 1u);
        if (names.size() != 1)
            return {};
        const std::string name = *names.begin();
        EXPECT_TRUE(name == dayFileName(dayBefore) || name == dayFileName(QDate::currentDate())) << name;
        return readAll(fs::path(folder()) / name);
    }

    QTemporaryDir dir;
    // Taken when the fixture is built, before anything is written. A test that runs across
    // midnight may write on either date, so writtenText() accepts a file named after this day or
    // the current one.
    QDate dayBefore = QDate::currentDate();
    std::mutex mutex;
};

TEST_F(LogFileTest, WritesEachMessageKindAsItsLine)
{
    const std::string stamp = "2026-03-05 14:07:09.045";
    writeLogLine(folder(), stamp, "started\n", Severity::Info, &mutex);
    // An empty text and a lone newline both come out as a bare newline, with neither stamp nor
    // severity.
    writeLogLine(folder(), stamp, "", Severity::Error, &mutex);
    writeLogLine(folder(), stamp, "\n", Severity::Event, &mutex);
    writeLogLine(folder(), stamp, "first\nsecond\n", Severity::Error, &mutex);
    // 8 is no named severity: the name stays empty, which leaves two spaces between the stamp and
    // the colon.
    writeLogLine(folder(), stamp, "odd\n", static_cast<Severity>(8), &mutex);
    // No newline is added to a text that lacks one, so the next record continues on the same line
    // of the file.
    writeLogLine(folder(), stamp, "open", Severity::Event, &mutex);
    writeLogLine(folder(), stamp, "next\n", Severity::Info, &mutex);

    EXPECT_EQ(writtenText(), "[2026-03-05 14:07:09.045] info : started\n"
                             "\n"
                             "\n"
                             "[2026-03-05 14:07:09.045] error : first\nsecond\n"
                             "[2026-03-05 14:07:09.045]  : odd\n"
                             "[2026-03-05 14:07:09.045] event : open"
                             "[2026-03-05 14:07:09.045] info : next\n");
    // Released on the way out.
    EXPECT_TRUE(mutex.try_lock());
    // try_lock took the mutex, and destroying a locked std::mutex is undefined behaviour, so it is
    // given back before the fixture goes.
    mutex.unlock();
}

TEST_F(LogFileTest, AppendsToTheFileOfTodayWhateverTheStamp)
{
    // The file already exists with a line in it, so truncating instead of appending would show.
    const fs::path today = fs::path(folder()) / dayFileName(dayBefore);
    createFile(today, "earlier run\n");

    // A record of yesterday's last second written today lands in today's file with its own stamp.
    writeLogLine(folder(), "1999-12-31 23:59:59.950", "late\n", Severity::Info, &mutex);

    const std::string text = writtenText();
    if (QDate::currentDate() == dayBefore) {
        EXPECT_EQ(text, "earlier run\n[1999-12-31 23:59:59.950] info : late\n");
    }
}

TEST_F(LogFileTest, AMissingFolderLosesTheRecordSilently)
{
    // Writing a line does not create the folder; that is left to openLogFolder at start-up.
    const std::string missing = folder() + "/missing";
    writeLogLine(missing, "2026-03-05 14:07:09.045", "lost\n", Severity::Info, &mutex);

    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST_F(LogFileTest, TheDayFileIsTheUsersAlone)
{
    // Under a stricter mask such as 077 a plainly created file would come out as 0600 by itself,
    // and the first check would prove nothing.
    const UsualUmask umask;
    const fs::path today = fs::path(folder()) / dayFileName(QDate::currentDate());
    writeLogLine(folder(), "2026-03-05 14:07:09.045", "new\n", Severity::Info, &mutex);
    EXPECT_EQ(modeOf(today), privateFile);

    // A file of an older version of the program is restricted when next written to.
    fs::permissions(today, shared644);
    writeLogLine(folder(), "2026-03-05 14:07:09.045", "again\n", Severity::Info, &mutex);
    EXPECT_EQ(modeOf(today), privateFile);
    // Restricting the mode keeps the earlier content: the second line is appended after the first.
    EXPECT_EQ(readAll(today), "[2026-03-05 14:07:09.045] info : new\n[2026-03-05 14:07:09.045] info : again\n");
}

TEST_F(LogFileTest, ALinkOrAPipeInPlaceOfTheDayFileLosesTheRecord)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const fs::path target = fs::path(elsewhere.path().toStdString()) / "other.txt";
    createFile(target, "someone else's\n");
    // The mode is deliberately wider than private, so that a chmod reaching the target through the
    // link would be noticed.
    fs::permissions(target, shared644);
    const fs::path today = fs::path(folder()) / dayFileName(QDate::currentDate());

    // The link has the exact name the logger opens today, so following it would append the record
    // to the file outside the folder.
    fs::create_symlink(target, today);
    writeLogLine(folder(), "2026-03-05 14:07:09.045", "lost\n", Severity::Info, &mutex);
    EXPECT_EQ(readAll(target), "someone else's\n");
    EXPECT_EQ(modeOf(target), shared644);

    // Nobody reads the pipe: opening it must neither block nor write.
    fs::remove(today);
    ASSERT_EQ(::mkfifo(today.c_str(), 0644), 0);
    // A plain write-only open of a pipe waits until someone reads from it, so an open that blocks
    // would hang the test here rather than fail it.
    writeLogLine(folder(), "2026-03-05 14:07:09.045", "lost\n", Severity::Info, &mutex);
    EXPECT_EQ(fs::symlink_status(today).type(), fs::file_type::fifo);
    // The paths that give up on the record have to release the mutex too.
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

// The log folder as the program opens it at start-up.
class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    fs::path root() const { return fs::path(dir.path().toStdString()); }

    QTemporaryDir dir;
    // Held for the whole test: a folder made with the default mode would come out as 0755, which
    // differs from the expected 0700.
    const UsualUmask umask;
};

TEST_F(LogFolderTest, AMissingFolderIsMadePrivateWithItsParents)
{
    // Two levels are missing, so creating just the last one would fail. Only the mode of the last
    // folder is checked.
    const fs::path logs = root() / "KelveRavazeru" / "Logs";
    EXPECT_TRUE(openLogFolder(logs.string()));
    EXPECT_TRUE(fs::is_directory(logs));
    EXPECT_EQ(modeOf(logs), privateFolder);
}

TEST_F(LogFolderTest, AnExistingFolderAndItsFilesAreRestricted)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const fs::path outside = fs::path(elsewhere.path().toStdString()) / "outside.txt";
    createFile(outside);
    fs::permissions(outside, shared644);

    // The folder holds one entry of each kind that matters: files that are too open (0644 and
    // 0777), one that is already private, a sub-folder, and a link to a file outside. Only the
    // folder itself and its regular files may end up changed.
    const fs::path logs = root() / "Logs";
    fs::create_directory(logs);
    fs::permissions(logs, shared755);
    createFile(logs / "04_03_2026.log");
    fs::permissions(logs / "04_03_2026.log", shared644);
    createFile(logs / "05_03_2026.log");
    fs::permissions(logs / "05_03_2026.log", fs::perms::all);
    createFile(logs / "06_03_2026.log");
    fs::permissions(logs / "06_03_2026.log", privateFile);
    fs::create_directory(logs / "sub");
    fs::permissions(logs / "sub", shared755);
    fs::create_symlink(outside, logs / "07_03_2026.log");

    EXPECT_TRUE(openLogFolder(logs.string()));
    EXPECT_EQ(modeOf(logs), privateFolder);
    for (const char* name : {"04_03_2026.log", "05_03_2026.log", "06_03_2026.log"})
        EXPECT_EQ(modeOf(logs / name), privateFile) << name;
    EXPECT_EQ(modeOf(logs / "sub"), shared755) << "only files are the logger's";
    EXPECT_EQ(modeOf(outside), shared644) << "a link is not followed";
}

TEST_F(LogFolderTest, SomethingElseInPlaceOfTheFolderIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const fs::path target = fs::path(elsewhere.path().toStdString());
    // A QTemporaryDir starts out private to its user, which is the very mode the logger would set.
    // Widening it to 0755 makes a change through the link visible.
    fs::permissions(target, shared755);
    // The link leads to a real folder, so a check that follows links would accept it.
    fs::create_symlink(target, root() / "Linked");
    EXPECT_FALSE(openLogFolder((root() / "Linked").string()));
    EXPECT_EQ(modeOf(target), shared755);

    createFile(root() / "AFile");
    EXPECT_FALSE(openLogFolder((root() / "AFile").string()));
    // Refusing also means leaving the file where it is, not replacing it with a folder.
    EXPECT_TRUE(fs::is_regular_file(root() / "AFile"));
}

// The clean-up at start-up.
class PurgeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    fs::path folder() const { return fs::path(dir.path().toStdString()); }

    // Creates `names`, then files that read as no date until the folder holds `total` files.
    std::set<std::string> createWithFiller(const std::vector<std::string>& names, std::size_t total)
    {
        // The set drops repeated names, so the loop counts distinct files. If `names` already
        // holds `total` or more, no filler is added.
        std::set<std::string> all(names.begin(), names.end());
        for (int i = 0; all.size() < total; ++i)
            all.insert("filler_" + std::to_string(i) + ".txt");
        for (const std::string& name : all)
            createFile(folder() / name);
        return all;
    }

    QTemporaryDir dir;
};

TEST_F(PurgeTest, TenFilesAreLeftAlone)
{
    // All ten names carry old dates, so nothing but the number of files can spare them.
    std::vector<std::string> names;
    // GCC 12 at -O3 sees an impossible length in the inlined concatenation's char_traits copies.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    // Gives "01_01_2020.log" to "10_01_2020.log".
    for (int day = 1; day <= 10; ++day)
        names.push_back((day < 10 ? "0" : "") + std::to_string(day) + "_01_2020.log");
#pragma GCC diagnostic pop
    const std::set<std::string> all = createWithFiller(names, 10);

    purgeOldLogs(folder().string());
    EXPECT_EQ(namesIn(folder()), all);
}

// One folder content and the single file expected to go from it.
struct PurgeCase {
    const char* what;
    std::vector<std::string> names; // padded with undated files to 11
    const char* deleted;            // "" when nothing goes
};

TEST_F(PurgeTest, ElevenFilesLoseTheOneOfTheOldestDate)
{
    // Names are read as day, month and year. Undated files count towards the eleven but are not
    // chosen. 14_12_26 is year 26, hence older than 2020. 65537 wraps to 1, so 65537_1_2020 is 1
    // January and goes before 2 January, while -1 wraps to 65535, which is no day, and leaves its
    // file undated. Year 65536 wraps to 0, which is no valid year for a QDate, but 65537 wraps to
    // year 1 and is the oldest date there.
    const PurgeCase cases[] = {
        {"only one dated file, today's log", {"05_03_2026.log"}, "05_03_2026.log"},
        {"oldest of several", {"05_03_2026.log", "04_03_2026.log", "01_12_2025.log"}, "01_12_2025.log"},
        {"any separator and extension", {"3-7-2025.txt", "04_07_2025.log"}, "3-7-2025.txt"},
        {"names that read no date", {"log_1.txt", "notes.log"}, ""},
        {"a day of 2026 is no date; a two-digit year is old",
         {"2026_12_14.log", "14_12_26.log", "01_01_2020.log"},
         "14_12_26.log"},
        {"numbers count modulo 65536", {"65537_1_2020.log", "02_01_2020.log"}, "65537_1_2020.log"},
        {"-1 is day 65535", {"-1_1_2020.log", "02_01_2020.log"}, "02_01_2020.log"},
        {"year 65536 is year 0", {"1_1_65536.log", "1_1_65537.log"}, "1_1_65537.log"},
        {"years past 9999", {"1_1_10000.log", "31_12_9999.log"}, "31_12_9999.log"},
        {"same date: the later listed", {"01_02_2020.log", "1_2_2020.old", "05_02_2020.log"}, "1_2_2020.old"},
        {"nothing after the year", {"5_6_2021", "06_06_2021.log"}, "5_6_2021"},
        {"name ends before the year", {"1_1", "2_2_2020.log"}, "2_2_2020.log"},
        {"number beyond 32 bits", {"99999999999_1_2020.log", "01_01_2021.log"}, "01_01_2021.log"},
        {"no 29 February in 2021", {"29_02_2021.log", "01_03_2021.log"}, "01_03_2021.log"},
        {"29 February 2020", {"29_02_2020.log", "01_03_2020.log"}, "29_02_2020.log"},
        {"month and day out of range", {"1_13_2020.log", "32_1_2020.log", "0_1_2020.log", "1_1_2030.log"},
         "1_1_2030.log"},
    };
    for (const PurgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        // The fixture's folder becomes the fresh one, and caseDir removes the previous case's
        // folder at the end of the iteration. Files left from one case would otherwise raise the
        // count of the next.
        dir.swap(caseDir);
        // Eleven is the smallest number of files at which one is deleted.
        std::set<std::string> expected = createWithFiller(c.names, 11);
        expected.erase(c.deleted);

        purgeOldLogs(folder().string());
        EXPECT_EQ(namesIn(folder()), expected);
    }
}

TEST_F(PurgeTest, OneFilePerCall)
{
    // Twelve files, three of them dated: the two calls bring them to eleven and then ten, taking 1
    // January and 2 January and leaving the 3rd.
    createWithFiller({"01_01_2020.log", "02_01_2020.log", "03_01_2020.log"}, 12);
    purgeOldLogs(folder().string());
    purgeOldLogs(folder().string());
    const std::set<std::string> left = namesIn(folder());
    EXPECT_EQ(left.size(), 10u);
    EXPECT_EQ(left.count("03_01_2020.log"), 1u);
}

TEST_F(PurgeTest, SubFoldersAndLinksAreNeitherCountedNorDeleted)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const fs::path target = fs::path(elsewhere.path().toStdString()) / "target.log";
    createFile(target);

    std::vector<std::string> names;
    // Days 10 to 19 give ten files, exactly the number that is left alone.
    for (int day = 10; day < 20; ++day)
        names.push_back(std::to_string(day) + "_01_2020.log");
    createWithFiller(names, 10);
    // The folder and the link carry the oldest dates of all, so they would be the first to go if
    // they were considered.
    fs::create_directory(folder() / "01_01_2000.log");
    fs::create_symlink(target, folder() / "01_01_1999.log");

    purgeOldLogs(folder().string());
    EXPECT_EQ(namesIn(folder()).size(), 12u) << "ten files and two others are not more than ten files";

    // The eleventh regular file. The folder now has 13 entries, and the next call takes
    // 10_01_2020.log, the oldest regular file, which leaves 12.
    createFile(folder() / "20_01_2020.log");
    purgeOldLogs(folder().string());
    const std::set<std::string> left = namesIn(folder());
    EXPECT_EQ(left.count("10_01_2020.log"), 0u);
    EXPECT_EQ(left.count("01_01_2000.log"), 1u);
    EXPECT_EQ(left.count("01_01_1999.log"), 1u);
    EXPECT_EQ(left.size(), 12u);
    // Neither the link nor the file it points to may be deleted.
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(PurgeTest, AMissingFolderDoesNothing)
{
    const fs::path missing = folder() / "missing";
    // The call has to return without throwing, since an exception would fail the test, and must
    // not create the folder either.
    purgeOldLogs(missing.string());
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
