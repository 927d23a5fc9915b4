// What `cmake --install` puts in place for a Linux desktop: the menu entry, the icons and the survey
// file's type, checked with the desktop's own tools and matched against a survey file the program writes.
#include "files/SurveyFile.h"
#include "model/GeoCoords.h"
#include "model/GridFrame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

namespace {

const QString surveyType = QStringLiteral("application/x-kelve-ravazeru-survey");
const QString desktopEntry = QStringLiteral("share/applications/kelve-ravazeru.desktop");
const QString mimePackage = QStringLiteral("share/mime/packages/kelve-ravazeru.xml");
const int iconSizes[] = {16, 24, 32, 48, 64, 128, 256};

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output and error together
};

// A program run to its end (a generous wait only catches a hang).
ToolRun run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment =
                                                                    QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForFinished(300000))
        return result;
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// `cmake --install` of this build into `prefix`, under `destdir` when one is given.
ToolRun install(const QString& prefix, const QString& destdir = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DESTDIR"));
    if (!destdir.isEmpty())
        environment.insert(QStringLiteral("DESTDIR"), destdir);
    return run(QStringLiteral(KELVE_CMAKE_COMMAND),
               {QStringLiteral("--install"), QStringLiteral(KELVE_BUILD_DIR), QStringLiteral("--prefix"), prefix},
               environment);
}

bool writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return {0, 0};
    const auto word = [&](int at) {
        return int(std::uint8_t(head[at])) << 24 | int(std::uint8_t(head[at + 1])) << 16 |
               int(std::uint8_t(head[at + 2])) << 8 | int(std::uint8_t(head[at + 3]));
    };
    return {word(16), word(20)};
}

// The value of `key` in the desktop entry's main group.
QString entryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

class InstallTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace

// Staged for a package (DESTDIR): every file in its place, valid for the desktop's tools, and no
// cache written, which the package's own scripts make.
TEST_F(InstallTest, AStagedInstallHoldsTheEntryTheIconsAndTheSurveyType)
{
    for (const char* tool : {"desktop-file-validate", "xmllint"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    const QString stage = path(QStringLiteral("stage"));
    const ToolRun installed = install(QStringLiteral("/usr"), stage);
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    const QString usr = stage + QStringLiteral("/usr/");

    EXPECT_TRUE(QFileInfo(usr + QStringLiteral("bin/kelve-ravazeru")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(usr + QStringLiteral("share/kelve-ravazeru/help/index.html")));
    for (const int size : iconSizes) {
        const QString icon = usr + QStringLiteral("share/icons/hicolor/%1x%1/apps/kelve-ravazeru.png").arg(size);
        EXPECT_EQ(pngSize(icon), std::pair(size, size)) << icon.toStdString();
    }

    const QString entry = usr + desktopEntry;
    const ToolRun validated = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validated.exitCode, 0) << validated.output.toStdString();
    EXPECT_EQ(validated.output, QString()) << "no warning or hint";
    // The program opens the one file it is given, as from a shell.
    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), QStringLiteral("kelve-ravazeru %f"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Icon")), QStringLiteral("kelve-ravazeru"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("MimeType")), surveyType + QLatin1Char(';'));

    const ToolRun linted = run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), usr + mimePackage});
    EXPECT_EQ(linted.exitCode, 0) << linted.output.toStdString();
    EXPECT_EQ(linted.output, QString());

    EXPECT_FALSE(QFileInfo::exists(usr + QStringLiteral("share/mime/mime.cache")));
    EXPECT_FALSE(QFileInfo::exists(usr + QStringLiteral("share/applications/mimeinfo.cache")));
}

// Installed into a prefix, the type is in the desktop's database: a survey file the program writes
// is known by its name and by its first bytes, whatever its name, and other files are not taken.
TEST_F(InstallTest, TheInstalledTypeKnowsASurveyFileByItsNameAndItsFirstBytes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    const QString prefix = path(QStringLiteral("prefix"));
    const ToolRun installed = install(prefix);
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    EXPECT_FALSE(installed.output.contains(QStringLiteral("Warning"), Qt::CaseInsensitive)) << installed.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/mime/mime.cache")));
    ASSERT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/mime/") + surveyType + QStringLiteral(".xml")));

    // The database of this prefix before the system's, as a desktop reads them; nothing of the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("home"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(prefix + QStringLiteral("/share:/usr/share")));
    const QMimeDatabase types;

    SurveyDocument document;
    const GridFrame frame{makeGeoCoords(46.2, 7.3), 30.0, 5.0, 5.0, 40, 20};
    document.model.createGrid(frame);
    ASSERT_TRUE(document.model.addKelver(3, 3, {1}));
    document.dialog.setFrame(frame);
    document.dialog.parameters.recordFrame(frame);
    const std::string survey = writeSurveyBytes(document);
    // The older formats the reader takes: the same marker, another format word.
    const std::string marker("\x01\x00\x00\x00", 4);
    struct Case {
        const char* name;
        std::string bytes;
        bool survey;
    };
    const Case cases[] = {
        {"Site.tom", survey, true},
        {"Site.bin", survey, true},
        {"renamed", survey, true},
        {"old-numbers", marker + std::string("\x10\x00\x00\x10", 4) + std::string(64, '\0'), true},
        {"old-positions", marker + std::string("\x01\x00\x00\x10", 4) + std::string(64, '\0'), true},
        {"other-word", marker + std::string("\x11\x00\x00\x20", 4) + std::string(64, '\0'), false},
        {"other-marker", std::string("\x02\x00\x00\x00\x11\x00\x00\x10", 8) + std::string(64, '\0'), false},
        {"notes.bin", std::string("Grid\nlatitude,longitude\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(file, c.bytes));
        EXPECT_EQ(types.mimeTypeForFile(file, QMimeDatabase::MatchContent).name() == surveyType, c.survey)
            << types.mimeTypeForFile(file, QMimeDatabase::MatchContent).name().toStdString();
    }
    EXPECT_EQ(types.mimeTypeForFile(QStringLiteral("Line 4.tom"), QMimeDatabase::MatchExtension).name(), surveyType);
    EXPECT_EQ(types.mimeTypeForName(surveyType).iconName(), QStringLiteral("kelve-ravazeru"));
}
