// The log folder and the main window's log pump.
#include "support/AppFixture.h"

#include "logging/NorvaneLogger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {

// Gives the whole of today's log in `folder`, or an empty string while the file cannot be opened,
// so a caller that polls just finds its text not there yet.
QString todaysLog(const QString& folder)
{
    // Day, month, year: 7 March 2025 gives 07_03_2025.log.
    QFile file(folder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("dd_MM_yyyy")) +
               QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST_F(AppTest, LogFolderLiesBelowAppData)
{
    start();
    const QString expected = appDataFolder() + QStringLiteral("/KelveRavazeru/Logs");
    EXPECT_EQ(QString::fromStdString(main->logFolder), expected);
    EXPECT_TRUE(QDir(expected).exists());
}

TEST_F(AppTest, LogFolderWithoutAppDataIsTheUserDataFolder)
{
    qunsetenv("APPDATA");
    // Test mode points QStandardPaths away from the user's real data folder; it is set before
    // start() so that the log folder is already chosen under it.
    QStandardPaths::setTestModeEnabled(true);
    start();
    const QString folder = QString::fromStdString(main->logFolder);
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/KelveRavazeru/Logs"));
    // An empty writable location would satisfy the comparison above with the bare tail; this rules
    // that out.
    EXPECT_NE(folder, QStringLiteral("/KelveRavazeru/Logs"));
    stop();
    // The mode holds for the whole process, so it is put back for later tests, once the window has
    // closed.
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(AppTest, ThePumpWritesTheLoggedLinesToTheDaysFile)
{
    start();
    const QString folder = QString::fromStdString(main->logFolder);
    NorvaneLogger::info() << "pump check one" << std::endl;
    NorvaneLogger::error() << "pump check two" << std::endl;
    // The 250 ms timer drains the queue; the wait's room is for a machine busy on every core.
    QTRY_VERIFY_WITH_TIMEOUT(todaysLog(folder).contains(QStringLiteral("] error : pump check two")), 30000);
    const QString text = todaysLog(folder);
    EXPECT_TRUE(text.contains(QStringLiteral("] event : Open Kelve Ravazeru")));
    EXPECT_TRUE(text.contains(QStringLiteral(" bits\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("] info : Version : ")));
    EXPECT_LT(text.indexOf(QStringLiteral("pump check one")), text.indexOf(QStringLiteral("pump check two")));
    EXPECT_TRUE(text.startsWith(QLatin1Char('[')));
    EXPECT_FALSE(NorvaneLogger::hasRecords());
}

TEST_F(AppTest, ClosingDrainsTheQueueFirst)
{
    start();
    const QString folder = QString::fromStdString(main->logFolder);
    // With the timer stopped, only closing can bring the next line to the file.
    main->TimerLog->stop();
    NorvaneLogger::info() << "last words" << std::endl;
    stop();
    EXPECT_TRUE(todaysLog(folder).contains(QStringLiteral("] info : last words")));
}
