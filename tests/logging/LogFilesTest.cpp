// The daily log files.
#include "logging/NorvaneLogger.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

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

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string dayFileName(const QDate& date)
{
    return date.toString(QStringLiteral("dd_MM_yyyy")).toStdString() + ".log";
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string folder() const { return dir.path().toStdString(); }

    // The one file written, named after the day it was written on.
    std::string writtenText()
    {
        const std::set<std::string> names = namesIn(folder());
        EXPECT_EQ(names.size(), 1u);
        if (names.size() != 1)
            return {};
        const std::string name = *names.begin();
        EXPECT_TRUE(name == dayFileName(dayBefore) || name == dayFileName(QDate::currentDate())) << name;
        return readAll(fs::path(folder()) / name);
    }

    QTemporaryDir dir;
    QDate dayBefore = QDate::currentDate();
    std::mutex mutex;
};

TEST_F(LogFileTest, WritesEachMessageKindAsItsLine)
{
    const std::string stamp = "2026-03-05 14:07:09.045";
    writeLogLine(folder(), stamp, "started\n", Severity::Info, &mutex);
    writeLogLine(folder(), stamp, "", Severity::Error, &mutex);
    writeLogLine(folder(), stamp, "\n", Severity::Event, &mutex);
    writeLogLine(folder(), stamp, "first\nsecond\n", Severity::Error, &mutex);
    writeLogLine(folder(), stamp, "odd\n", static_cast<Severity>(8), &mutex);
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
    mutex.unlock();
}

TEST_F(LogFileTest, AppendsToTheFileOfTodayWhateverTheStamp)
{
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
    const std::string missing = folder() + "/missing";
    writeLogLine(missing, "2026-03-05 14:07:09.045", "lost\n", Severity::Info, &mutex);

    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

// The clean-up at start-up.
class PurgeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    fs::path folder() const { return fs::path(dir.path().toStdString()); }

    // Creates `names`, then files that read as no date until the folder holds `total` files.
    std::set<std::string> createWithFiller(const std::vector<std::string>& names, std::size_t total)
    {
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
    std::vector<std::string> names;
    for (int day = 1; day <= 10; ++day)
        names.push_back((day < 10 ? "0" : "") + std::to_string(day) + "_01_2020.log");
    const std::set<std::string> all = createWithFiller(names, 10);

    purgeOldLogs(folder().string());
    EXPECT_EQ(namesIn(folder()), all);
}

struct PurgeCase {
    const char* what;
    std::vector<std::string> names; // padded with undated files to 11
    const char* deleted;            // "" when nothing goes
};

TEST_F(PurgeTest, ElevenFilesLoseTheOneOfTheOldestDate)
{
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
        dir.swap(caseDir);
        std::set<std::string> expected = createWithFiller(c.names, 11);
        expected.erase(c.deleted);

        purgeOldLogs(folder().string());
        EXPECT_EQ(namesIn(folder()), expected);
    }
}

TEST_F(PurgeTest, OneFilePerCall)
{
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
    for (int day = 10; day < 20; ++day)
        names.push_back(std::to_string(day) + "_01_2020.log");
    createWithFiller(names, 10);
    fs::create_directory(folder() / "01_01_2000.log");
    fs::create_symlink(target, folder() / "01_01_1999.log");

    purgeOldLogs(folder().string());
    EXPECT_EQ(namesIn(folder()).size(), 12u) << "ten files and two others are not more than ten files";

    createFile(folder() / "20_01_2020.log");
    purgeOldLogs(folder().string());
    const std::set<std::string> left = namesIn(folder());
    EXPECT_EQ(left.count("10_01_2020.log"), 0u);
    EXPECT_EQ(left.count("01_01_2000.log"), 1u);
    EXPECT_EQ(left.count("01_01_1999.log"), 1u);
    EXPECT_EQ(left.size(), 12u);
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(PurgeTest, AMissingFolderDoesNothing)
{
    const fs::path missing = folder() / "missing";
    purgeOldLogs(missing.string());
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
