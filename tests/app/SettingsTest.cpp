// The main window's stored settings, read at start and written at close.
#include "AppFixture.h"

#include "platform/SettingsStore.h"
#include "support/WriteFaults.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace {

void writeStored(const std::vector<std::pair<QString, QString>>& values)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    for (const auto& [name, value] : values)
        settings.setValue(SettingsStore::groupName() + QLatin1Char('/') + name, value);
    settings.sync();
}

QString stored(const QString& name)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    return settings.value(SettingsStore::groupName() + QLatin1Char('/') + name).toString();
}

} // namespace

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
    EXPECT_EQ(stored(QStringLiteral("TabSeparateur")), QStringLiteral("44"));
    EXPECT_EQ(stored(QStringLiteral("ShowPopup")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("GPSOption")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("ColorV")), QStringLiteral("clWhite"));
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("clNavy"));
    EXPECT_EQ(stored(QStringLiteral("ColorBI")), QStringLiteral("clRed"));
    EXPECT_EQ(stored(QStringLiteral("ColorBIP")), QStringLiteral("$0000A5FF"));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, SettingsThatCannotBeWrittenAtCloseKeepTheOldFileAndSayWhy)
{
    start();
    stop();
    const auto written = faults::folderImage(settingsFolder());
    ASSERT_EQ(written.size(), 1u);
    start();
    main->setGeometry(40, 50, 500, 400);
    {
        const faults::FileSizeLimit limit(64);
        main->close();
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(
        QStringLiteral("The settings could not be written to %1. ").arg(settingsFile())))
        << prompt.messages.front().toStdString();
    EXPECT_TRUE(prompt.messages.front().contains(faults::tooLarge)) << prompt.messages.front().toStdString();
    EXPECT_EQ(faults::changes(written, faults::folderImage(settingsFolder())), "");
}

TEST_F(AppTest, SettingsSurviveARestart)
{
    start();
    main->setGeometry(40, 50, 500, 400);
    const QRect bounds = main->frameGeometry();
    child<QAction>("LatLongDMSAction")->trigger();
    child<QAction>("ShowPopupInfoAction")->trigger();
    child<QAction>("Semicomma1")->trigger();
    colours->borderColorV = 0x123456;
    colours->selectedColorIPole = 0x00FF00;
    restart();
    EXPECT_EQ(main->frameGeometry(), bounds);
    EXPECT_TRUE(child<QAction>("LatLongDMSAction")->isChecked());
    EXPECT_EQ(main->gpsOption, 1);
    EXPECT_EQ(main->coordinateForm, 1);
    EXPECT_FALSE(child<QAction>("ShowPopupInfoAction")->isChecked());
    EXPECT_EQ(main->sheetExporter.separator(), 59);
    EXPECT_TRUE(child<QAction>("Semicomma1")->isChecked());
    EXPECT_EQ(colours->borderColorV, 0x123456);
    EXPECT_EQ(colours->selectedColorIPole, 0x00FF00);
    EXPECT_EQ(colours->borderColorIPole, 42495);
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("$00123456"));
    EXPECT_EQ(stored(QStringLiteral("ColorSIP")), QStringLiteral("clLime"));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, AMaximisedWindowComesBackMaximisedAndInsideTheScreen)
{
    start();
    main->setGeometry(40, 50, 500, 400);
    main->showMaximized();
    QApplication::processEvents();
    restart();
    QApplication::processEvents();
    EXPECT_TRUE(main->isMaximized());
    EXPECT_EQ(stored(QStringLiteral("Maximized")), QStringLiteral("1"));

    // Stored bounds larger than the screen: the window fits into its available area.
    stop();
    writeStored({{QStringLiteral("Maximized"), QStringLiteral("false")},
                 {QStringLiteral("Left"), QStringLiteral("0")},
                 {QStringLiteral("Top"), QStringLiteral("40")},
                 {QStringLiteral("Width"), QStringLiteral("1280")},
                 {QStringLiteral("Height"), QStringLiteral("984")}});
    start();
    QApplication::processEvents();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_FALSE(main->isMaximized());
    EXPECT_TRUE(area.contains(main->frameGeometry())) << main->frameGeometry().bottom() << " " << area.bottom();
}

TEST_F(AppTest, StoredValuesAreReadAsTheirKindsSay)
{
    struct Case {
        const char* separator;
        char expected;
        const char* checked;
    };
    // Only the low byte of the separator code counts; anything but tab, blank and ';' is ','.
    const Case cases[] = {{"59", 59, "Semicomma1"}, {"265", 9, "Tabulation1"}, {"300", 44, "Comma1"},
                          {"32", 32, "Space1"},     {"0", 44, "Comma1"}};
    for (const Case& c : cases) {
        writeStored({{QStringLiteral("TabSeparateur"), QString::fromLatin1(c.separator)}});
        start();
        EXPECT_EQ(main->sheetExporter.separator(), c.expected) << c.separator;
        EXPECT_TRUE(main->findChild<QAction*>(QString::fromLatin1(c.checked))->isChecked()) << c.separator;
        stop();
    }
}

TEST_F(AppTest, CoordinateOptionComesBackAndIsStoredInItsOwnForm)
{
    struct Case {
        const char* stored;
        const char* checked;
        CoordinateFormat format;
        const char* written;
    };
    const Case cases[] = {{"0", "LatLongDecimalAction", 0, "0"}, {"1", "LatLongDMSAction", 1, "1"},
                          {"2", "UTMAction", 3, "3"},            {"3", "UTMAction", 3, "3"},
                          {"7", "LatLongDecimalAction", 0, "0"}, {"-1", "LatLongDecimalAction", 0, "0"}};
    for (const Case& c : cases) {
        writeStored({{QStringLiteral("GPSOption"), QString::fromLatin1(c.stored)}});
        start();
        EXPECT_TRUE(main->findChild<QAction*>(QString::fromLatin1(c.checked))->isChecked()) << c.stored;
        EXPECT_EQ(main->coordinateForm, c.format) << c.stored;
        stop();
        EXPECT_EQ(stored(QStringLiteral("GPSOption")), QString::fromLatin1(c.written)) << c.stored;
    }
}

TEST_F(AppTest, BadValuesKeepTheirDefaultsAndTheRestIsRead)
{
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
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_FALSE(child<QAction>("ShowPopupInfoAction")->isChecked());
    EXPECT_TRUE(child<QAction>("LatLongDecimalAction")->isChecked());
    EXPECT_EQ(colours->colorV, 0x800000);
    EXPECT_EQ(colours->borderColorV, 0x800000) << "default kept";
    EXPECT_EQ(colours->selectedColorV, 42495);
    EXPECT_EQ(colours->colorI, 255);
    EXPECT_EQ(colours->borderColorI, 0x0000FF) << "default kept";
    const QRect bounds = main->frameGeometry();
    // Width is unreadable: the designed width does not fit the 800-pixel screen beside Left 30.
    EXPECT_EQ(bounds.left(), 0);
    EXPECT_EQ(bounds.width(), 800);
    EXPECT_EQ(bounds.top(), 219);
    EXPECT_EQ(bounds.height(), 300);
    main->flushLogQueue();
    QFile log(QString::fromStdString(main->logFolder) + QLatin1Char('/') +
              QDate::currentDate().toString(QStringLiteral("dd_MM_yyyy")) + QStringLiteral(".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("error : readSettings : the stored Top cannot be read")));
    EXPECT_TRUE(logged.contains(QStringLiteral("ColorBV")));
    stop();
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("clNavy"));
}

TEST_F(AppTest, ColourNamesAndHexTextsReadBack)
{
    start();
    for (const auto& e : TChooseColorElectrodeFrm::entries())
        (*colours).*e.member = 0x00A5FF;
    colours->colorV = static_cast<ColourValue>(0xFF00000F);
    stop();
    EXPECT_EQ(stored(QStringLiteral("ColorV")), QStringLiteral("clBtnFace"));
    EXPECT_EQ(stored(QStringLiteral("ColorBV")), QStringLiteral("$0000A5FF"));
    start();
    EXPECT_EQ(colours->colorV, static_cast<ColourValue>(0xFF00000F));
    EXPECT_EQ(colours->borderColorIPole, 42495);
}
