// The main window's stored settings, read at start and written at close.
#include "support/AppFixture.h"

#include "platform/settings/Settings.h"
#include "platform/settings/SettingsStore.h"
#include "support/FifoGuard.h"
#include "support/WriteFaults.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Puts the given texts into the user's INI file through a QSettings of its own, each under the
// program's group. Call it while the window is closed, since closing writes the program's values
// over these. Names not in the list keep whatever the file already held.
void writeStored(const std::vector<std::pair<QString, QString>>& values)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    for (const auto& [name, value] : values)
        settings.setValue(SettingsStore::groupName() + QLatin1Char('/') + name, value);
    // Forces the values to disk now, so that the next start() finds them in the file.
    settings.sync();
}

// Reads one value back from the file as text, not from the running window. A name that is not
// stored gives an empty string, so a missing value and an empty one look alike here.
QString stored(const QString& name)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    return settings.value(SettingsStore::groupName() + QLatin1Char('/') + name).toString();
}

} // namespace

// Starts with no settings file, so each text found afterwards must come from the close. The list
// leaves out Maximized, which the test of the maximised window looks at.
TEST_F(AppTest, FirstCloseWritesAllSixteenValues)
{
    EXPECT_FALSE(QFile::exists(settingsFile()));
    start();
    stop();
    ASSERT_TRUE(QFile::exists(settingsFile()));
    const char* names[] = {"TabSeparateur", "Top", "Left", "Height", "Width", "GPSOption", "ShowPopup", "ColorV",
                           "ColorBV", "ColorSV", "ColorI", "ColorBI", "ColorSI", "ColorIP", "ColorBIP", "ColorSIP"};
    for (const char* name : names)
        EXPECT_FALSE(stored(QString::fromLatin1(name)).isEmpty()) << name;
    // 44 is the character code of the comma: the separator is stored as a number, not as the
    // character itself.
    EXPECT_EQ(stored(QStringLiteral("TabSeparateur")), QStringLiteral("44"));
    EXPECT_EQ(stored(QStringLiteral("ShowPopup")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("GPSOption")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("ColorV")), QStringLiteral("clWhite"));
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("clNavy"));
    EXPECT_EQ(stored(QStringLiteral("ColorBI")), QStringLiteral("clRed"));
    // A colour without a name is stored as a dollar sign and eight hex digits. Red is the lowest
    // byte, so $0000A5FF has red 255, green 165 and blue 0.
    EXPECT_EQ(stored(QStringLiteral("ColorBIP")), QStringLiteral("$0000A5FF"));
    EXPECT_TRUE(prompt.messages.empty());
}

// A first run leaves a good file, then a second run is closed while writing is restricted. The
// failed write must be reported once and must leave the folder exactly as the first run left it.
TEST_F(AppTest, SettingsThatCannotBeWrittenAtCloseKeepTheOldFileAndSayWhy)
{
    start();
    stop();
    // Taken while the window is closed, as the reference for the comparison at the end. A size of
    // one shows that the folder holds the settings file and nothing beside it.
    const auto written = faults::folderImage(settingsFolder());
    ASSERT_EQ(written.size(), 1u);
    start();
    // Gives the second run bounds of its own, so that a write that did go through would alter the
    // file.
    main->setGeometry(40, 50, 500, 400);
    {
        // The names of the sixteen values alone take more than 64 bytes, so the new content cannot
        // fit. The close has to happen inside this block, because the limit ends with it.
        const faults::FileSizeLimit limit(64);
        main->close();
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(
        QStringLiteral("The settings could not be written to %1. ").arg(settingsFile())))
        << prompt.messages.front().toStdString();
    EXPECT_TRUE(prompt.messages.front().contains(faults::tooLarge)) << prompt.messages.front().toStdString();
    // An empty text means no difference between the two folder images, so neither a shortened
    // settings file nor a leftover temporary file passes.
    EXPECT_EQ(faults::changes(written, faults::folderImage(settingsFolder())), "");
}

// Changes bounds, menu choices and colours, then checks them after a restart both in the running
// program and, for two colours, in their stored text.
TEST_F(AppTest, SettingsSurviveARestart)
{
    start();
    main->setGeometry(40, 50, 500, 400);
    // The frame is noted before the restart, as the comparison afterwards needs the bounds the
    // window really got, decorations included.
    const QRect bounds = main->frameGeometry();
    child<QAction>("LatLongDMSAction")->trigger();
    child<QAction>("ShowPopupInfoAction")->trigger();
    child<QAction>("Semicomma1")->trigger();
    // This colour has no name, so it is stored as hex filled up to eight digits, $00123456. The
    // next one, 0x00FF00, has a name and is stored as clLime.
    colours->borderColorV = 0x123456;
    colours->selectedColorIPole = 0x00FF00;
    restart();
    EXPECT_EQ(main->frameGeometry(), bounds);
    EXPECT_TRUE(child<QAction>("LatLongDMSAction")->isChecked());
    EXPECT_EQ(main->gpsOption, 1);
    EXPECT_EQ(main->coordinateForm, CoordinateFormat::LatLongDms);
    // The popup option is on by default, so the one trigger above switched it off, and off is what
    // must come back.
    EXPECT_FALSE(child<QAction>("ShowPopupInfoAction")->isChecked());
    // 59 is the character code of the semicolon, chosen above through the Semicomma1 action.
    EXPECT_EQ(main->sheetExporter.separator(), 59);
    EXPECT_TRUE(child<QAction>("Semicomma1")->isChecked());
    EXPECT_EQ(colours->borderColorV, 0x123456);
    EXPECT_EQ(colours->selectedColorIPole, 0x00FF00);
    // Not touched in this test: 42495 is 0xA5FF, the default that the first close writes as
    // $0000A5FF.
    EXPECT_EQ(colours->borderColorIPole, 42495);
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("$00123456"));
    EXPECT_EQ(stored(QStringLiteral("ColorSIP")), QStringLiteral("clLime"));
    EXPECT_TRUE(prompt.messages.empty());
}

// Covers two starts: one after a maximised close, and one from stored bounds that are too large
// and must be fitted to the screen.
TEST_F(AppTest, AMaximisedWindowComesBackMaximisedAndInsideTheScreen)
{
    start();
    main->setGeometry(40, 50, 500, 400);
    main->showMaximized();
    // Lets the window system's events arrive, so that the maximised state has settled before the
    // restart closes the window.
    QApplication::processEvents();
    restart();
    QApplication::processEvents();
    EXPECT_TRUE(main->isMaximized());
    EXPECT_EQ(stored(QStringLiteral("Maximized")), QStringLiteral("1"));

    // Stored bounds larger than the screen: the window fits into its available area.
    stop();
    // Written after stop(), or the close would replace these values. The flag is given as the word
    // false although the program stores 1 for true, so both spellings have to be understood.
    writeStored({{QStringLiteral("Maximized"), QStringLiteral("false")},
                 {QStringLiteral("Left"), QStringLiteral("0")},
                 {QStringLiteral("Top"), QStringLiteral("40")},
                 {QStringLiteral("Width"), QStringLiteral("1280")},
                 {QStringLiteral("Height"), QStringLiteral("984")}});
    start();
    QApplication::processEvents();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_FALSE(main->isMaximized());
    // The whole frame has to lie inside the area, not just the content, so that the title bar and
    // borders stay on the screen as well.
    EXPECT_TRUE(area.contains(main->frameGeometry())) << main->frameGeometry().bottom() << " " << area.bottom();
}

TEST_F(AppTest, StoredValuesAreReadAsTheirKindsSay)
{
    // One stored separator text, the character code it must give, and the object name of the menu
    // action that must then be checked.
    struct Case {
        const char* separator;
        char expected;
        const char* checked;
    };
    // Only the low byte of the separator code counts; anything but tab, blank and ';' is ','.
    const Case cases[] = {{"59", 59, "Semicomma1"}, {"265", 9, "Tabulation1"}, {"300", 44, "Comma1"},
                          {"32", 32, "Space1"},     {"0", 44, "Comma1"}};
    for (const Case& c : cases) {
        // Replaces the value that the close of the previous round wrote, so each round starts from
        // its own text.
        writeStored({{QStringLiteral("TabSeparateur"), QString::fromLatin1(c.separator)}});
        start();
        // Worked through: 265 is 256 + 9 and gives 9, the tab; 300 is 256 + 44 and gives the
        // comma. 0 is none of the known separators and falls back to 44.
        EXPECT_EQ(main->sheetExporter.separator(), c.expected) << c.separator;
        EXPECT_TRUE(main->findChild<QAction*>(QString::fromLatin1(c.checked))->isChecked()) << c.separator;
        stop();
    }
}

// The stored number and the one written back can differ: UTM is accepted as 2 or 3 but is written
// as 3.
TEST_F(AppTest, CoordinateOptionComesBackAndIsStoredInItsOwnForm)
{
    struct Case {
        const char* stored;
        const char* checked;
        CoordinateFormat format;
        const char* written;
    };
    // Numbers outside the known range, here 7 and -1, select decimal degrees and are replaced by 0
    // at the close.
    const Case cases[] = {{"0", "LatLongDecimalAction", CoordinateFormat::LatLongDecimal, "0"}, {"1", "LatLongDMSAction", CoordinateFormat::LatLongDms, "1"},
                          {"2", "UTMAction", CoordinateFormat::Utm, "3"},            {"3", "UTMAction", CoordinateFormat::Utm, "3"},
                          {"7", "LatLongDecimalAction", CoordinateFormat::LatLongDecimal, "0"}, {"-1", "LatLongDecimalAction", CoordinateFormat::LatLongDecimal, "0"}};
    for (const Case& c : cases) {
        writeStored({{QStringLiteral("GPSOption"), QString::fromLatin1(c.stored)}});
        start();
        EXPECT_TRUE(main->findChild<QAction*>(QString::fromLatin1(c.checked))->isChecked()) << c.stored;
        EXPECT_EQ(main->coordinateForm, c.format) << c.stored;
        stop();
        // Checked after stop(), because the option goes back to the file when the window closes.
        EXPECT_EQ(stored(QStringLiteral("GPSOption")), QString::fromLatin1(c.written)) << c.stored;
    }
}

// Mixes readable and unreadable values in one file, to show that one bad value does not stop the
// others from being read and that each keeps its own default.
TEST_F(AppTest, BadValuesKeepTheirDefaultsAndTheRestIsRead)
{
    // The rejected values fail in different ways: Top, GPSOption and ColorBV are not numbers or
    // known names, Width exceeds a 32-bit integer, and ColorBI has nine hex digits where 32 bits
    // hold eight. The lower-case clnavy, the hex text and the plain decimal 255 are all valid.
    writeStored({{QStringLiteral("Top"), QStringLiteral("abc")},
                 {QStringLiteral("Left"), QStringLiteral("30")},
                 {QStringLiteral("Width"), QStringLiteral("99999999999")},
                 {QStringLiteral("Height"), QStringLiteral("300")},
                 {QStringLiteral("ShowPopup"), QStringLiteral("0")},
                 {QStringLiteral("GPSOption"), QStringLiteral("one")},
                 {QStringLiteral("ColorV"), QStringLiteral("clnavy")},
                 {QStringLiteral("ColorBV"), QStringLiteral("no colour")},
                 {QStringLiteral("ColorSV"), QStringLiteral("$0000A5FF")},
                 {QStringLiteral("ColorI"), QStringLiteral("255")},
                 {QStringLiteral("ColorBI"), QStringLiteral("$123456789")}});
    start();
    // Said once, naming the file and every value left aside.
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("Some settings in %1 could not be read and were ignored: the values "
                                                  "of Top, Width, GPSOption, ColorBV and ColorBI. The program uses its "
                                                  "defaults for them.")
                                       .arg(settingsFile())});
    EXPECT_FALSE(child<QAction>("ShowPopupInfoAction")->isChecked());
    EXPECT_TRUE(child<QAction>("LatLongDecimalAction")->isChecked());
    // 0x800000 is navy, with blue in the highest of the three bytes, so colour names are matched
    // without regard to case.
    EXPECT_EQ(colours->colorV, 0x800000);
    EXPECT_EQ(colours->borderColorV, 0x800000) << "default kept";
    EXPECT_EQ(colours->selectedColorV, 42495);
    EXPECT_EQ(colours->colorI, 255);
    EXPECT_EQ(colours->borderColorI, 0x0000FF) << "default kept";
    const QRect bounds = main->frameGeometry();
    // Width is unreadable: the designed width does not fit the 800-pixel screen beside Left 30.
    EXPECT_EQ(bounds.left(), 0);
    // The window is cut to the full screen width and moved to the left edge, while the stored
    // Height of 300 is readable and is kept.
    EXPECT_EQ(bounds.width(), 800);
    EXPECT_EQ(bounds.top(), 219);
    EXPECT_EQ(bounds.height(), 300);
    // Log lines are queued, so they have to be flushed before the file, named after the current
    // day, is read.
    main->flushLogQueue();
    QFile log(QString::fromStdString(main->logFolder) + QLatin1Char('/') +
              QDate::currentDate().toString(QStringLiteral("dd_MM_yyyy")) + QStringLiteral(".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("error : readSettings : the stored Top cannot be read")));
    EXPECT_TRUE(logged.contains(QStringLiteral("ColorBV")));
    stop();
    // The close writes the default in place of the text that could not be read, so the next start
    // has nothing to report for this value.
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("clNavy"));
}

// Sends every colour through the file once, with one system colour among them, whose highest byte
// must survive the round trip.
TEST_F(AppTest, ColourNamesAndHexTextsReadBack)
{
    start();
    // Each entry carries a pointer to its member, so the loop reaches the colours without naming
    // them.
    for (const auto& e : TChooseColorElectrodeFrm::entries())
        (*colours).*e.member = 0x00A5FF;
    // 0xFF00000F is a system colour, marked by FF in its top byte. It is stored by its name,
    // clBtnFace, and must come back with that byte intact.
    colours->colorV = static_cast<ColourValue>(0xFF00000F);
    stop();
    EXPECT_EQ(stored(QStringLiteral("ColorV")), QStringLiteral("clBtnFace"));
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("$0000A5FF"));
    start();
    EXPECT_EQ(colours->colorV, static_cast<ColourValue>(0xFF00000F));
    EXPECT_EQ(colours->borderColorIPole, 42495);
}

namespace {

// Writes raw bytes instead of going through QSettings, which could not produce broken lines. It
// creates the folder first, as no run may have done so yet. It returns void because ASSERT_TRUE
// leaves the function with a plain return.
void writeSettingsFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Gives the whole file as text, or an empty string when it cannot be opened, so callers compare
// the result with content that is not empty.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A file edited by hand, shared with another program: a broken line neither hides the program's
// values after it nor moves them at the next write, and nothing outside the program's values changes.
TEST_F(AppTest, ABrokenLineOrAnotherGroupInTheSettingsLosesNothing)
{
    const std::string kept = "; written by hand\n[Initialisation]\n"
                             "KelveRavazeru\\mapServiceHost=maps.example.com\n[Unclosed group\n"
                             "KelveRavazeru\\mapServiceKey=k3y\n"
                             "KelveRavazeru\\UpdateManifestUrl=https://www.example.com/Download/versions.txt\n";
    const std::string other = "\n[Other]\nProgram\\Value=kept\n";
    // The bad Top stands between the two parts that must stay unchanged, so the write at close has
    // to work in the middle of the file.
    writeSettingsFile(settingsFile(), kept + "KelveRavazeru\\Top=abc\n" + other);
    start();
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("Some settings in %1 could not be read and were ignored: the value "
                                                  "of Top, and line 4. The program uses its defaults for them.")
                                       .arg(settingsFile())});
    EXPECT_EQ(settingText(QStringLiteral("mapServiceKey")), QStringLiteral("k3y"));
    EXPECT_EQ(settingText(QStringLiteral("UpdateManifestUrl")),
              QStringLiteral("https://www.example.com/Download/versions.txt"));
    main->setGeometry(40, 50, 500, 400);
    const QRect bounds = main->frameGeometry();
    stop();

    const QString written = fileText(settingsFile());
    // Comparing start and end as exact text shows that the comment, the broken line and the
    // foreign group kept their bytes and their places.
    EXPECT_TRUE(written.startsWith(QString::fromStdString(kept))) << written.toStdString();
    EXPECT_TRUE(written.endsWith(QString::fromStdString(other))) << written.toStdString();
    // The new value stands under the same name where abc was, so Top is no longer reported at the
    // next start.
    EXPECT_TRUE(written.contains(QStringLiteral("KelveRavazeru\\Top=%1\n").arg(bounds.top()))) << written.toStdString();
    EXPECT_EQ(settingText(QStringLiteral("mapServiceHost")), QStringLiteral("maps.example.com"));
    EXPECT_EQ(settingText(QStringLiteral("mapServiceKey")), QStringLiteral("k3y"));

    // The line is still there and still said; the values the program wrote are not.
    prompt.messages.clear();
    start();
    EXPECT_EQ(main->frameGeometry(), bounds);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("ignored: line 4.")))
        << prompt.messages[0].toStdString();
}

// With a folder where the file belongs, start and close must each give their own message, and the
// folder must keep its kind and its mode.
TEST_F(AppTest, AFolderAtTheSettingsPathIsLeftAsItIs)
{
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    // The owner has full rights, the group none, and others may read and enter. This uneven mode
    // makes a change to a usual file mode show up.
    const QFile::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(settingsFile(), mode));
    start();
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("The settings file %1 could not be read. It is not a file. The "
                                                  "program starts with its defaults and leaves the file as it is.")
                                       .arg(settingsFile())});
    // Cleared so that the message from the close can be compared on its own.
    prompt.messages.clear();
    stop();
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("The settings could not be written to %1. It could not be read, so "
                                                  "it was left as it is. It is not a file.")
                                       .arg(settingsFile())});
    EXPECT_TRUE(QFileInfo(settingsFile()).isDir());
    // QFileInfo also reports the rights of the current user in separate bits. They were not part
    // of the mode set above, so they are masked out before the comparison.
    const QFile::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFileInfo(settingsFile()).permissions() & ~user, mode) << "the mode change is for a file only";
}

// A named pipe where the settings belong is never opened: the program says so once and starts.
TEST_F(AppTest, ANamedPipeAtTheSettingsPathIsNeverOpened)
{
    // Only the parent folder is created, since the pipe itself has to take the place of the
    // settings file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
    const faults::FifoGuard pipe(settingsFile());
    ASSERT_TRUE(pipe.isMade());
    start();
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("The settings file %1 could not be read. It is not a file. The "
                                                  "program starts with its defaults and leaves the file as it is.")
                                       .arg(settingsFile())});
    EXPECT_TRUE(main->isVisible());
    prompt.messages.clear();
    stop();
    // Opening a pipe for reading normally blocks until a writer appears, so a start that tried it
    // would hang. The guard tells whether it had to release such a wait.
    EXPECT_FALSE(pipe.released()) << "the start waited on the pipe";
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().contains(QStringLiteral("It is not a file."))) << prompt.messages.front().toStdString();
    EXPECT_TRUE(QFileInfo::exists(settingsFile()));
    // The path exists but is not a regular file, so the close did not put a new settings file in
    // place of the pipe.
    EXPECT_FALSE(QFileInfo(settingsFile()).isFile()) << "the pipe is still there";
}

// A settings file its owner made read-only is read and never written: said once at start, not again at close.
TEST_F(AppTest, AReadOnlySettingsFileIsReadAndKeptAsItIs)
{
    const std::string bytes = "[Initialisation]\nKelveRavazeru\\GPSOption=1\nKelveRavazeru\\ShowPopup=0\n"
                              "KelveRavazeru\\mapServiceKey=k3y\n";
    // The label of the case, the exact bytes of the file, and the full message expected at start.
    struct Case {
        const char* name;
        std::string file;
        QString said;
    };
    const QString readOnly = QStringLiteral("The settings file %1 is read-only: the program reads it, but the settings of "
                                            "this session will not be kept.")
                                 .arg(settingsFile());
    // Problems with the content come first and the read-only notice follows in the same message.
    // In the last case the name is cut after the part the program knows and closed with [...], so
    // the text pasted behind it is not shown.
    const Case cases[] = {
        {"values only", bytes, readOnly},
        {"with a line that cannot be read", bytes + "AIzaWrappedKeyPart\n",
         QStringLiteral("Some settings in %1 could not be read and were ignored: line 5. The program uses its "
                        "defaults for them. ")
                 .arg(settingsFile()) +
             readOnly},
        {"with a key pasted straight after its name", bytes + "KelveRavazeru\\mapServiceKeyAIzaPasted=\"x\n",
         QStringLiteral("Some settings in %1 could not be read and were ignored: the value of mapServiceKey[...]. The "
                        "program uses its defaults for them. ")
                 .arg(settingsFile()) +
             readOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous round is read-only and could not be opened for writing, so it
        // is removed first.
        QFile::remove(settingsFile());
        writeSettingsFile(settingsFile(), c.file);
        ASSERT_TRUE(QFile::setPermissions(settingsFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                              QFileDevice::ReadOther));
        // Read back rather than taken from the flags above, because permissions() adds the bits of
        // the current user.
        const QFile::Permissions readOnlyMode = QFileInfo(settingsFile()).permissions();
        prompt.messages.clear();
        start();
        EXPECT_EQ(prompt.messages, std::vector<QString>{c.said});
        EXPECT_FALSE(prompt.messages.front().contains(QStringLiteral("AIza"))) << "no piece of a line is quoted";
        EXPECT_TRUE(child<QAction>("LatLongDMSAction")->isChecked());
        EXPECT_FALSE(child<QAction>("ShowPopupInfoAction")->isChecked());
        EXPECT_EQ(settingText(QStringLiteral("mapServiceKey")), QStringLiteral("k3y"));
        main->flushLogQueue();
        const QString logged = fileText(QString::fromStdString(main->logFolder) + QLatin1Char('/') +
                                        QDate::currentDate().toString(QStringLiteral("dd_MM_yyyy")) +
                                        QStringLiteral(".log"));
        EXPECT_TRUE(logged.contains(readOnly)) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("AIza"))) << logged.toStdString();
        // Changes the option and the bounds, so that the session ends with settings that differ
        // from the file and the close has something it must not write.
        child<QAction>("UTMAction")->trigger();
        main->setGeometry(40, 50, 500, 400);
        prompt.messages.clear();
        stop();
        // The text after the check is evaluated only when it fails, and then the list has a first
        // message to show.
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        EXPECT_EQ(fileText(settingsFile()).toStdString(), c.file);
        EXPECT_EQ(QFileInfo(settingsFile()).permissions(), readOnlyMode) << "the owner's file keeps its mode";
        // Replacing a file through a temporary one could get round its read-only mode, so the
        // folder is checked too and may hold just the settings file.
        EXPECT_EQ(faults::folderImage(settingsFolder()).size(), 1u) << "no temporary file is left";
    }
}
