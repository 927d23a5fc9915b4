// File / Settings... through the main window: values checked and written, the map fetching with
// the new host and key at once, the key kept out of sight, and a write that fails.
#include "support/AppFixture.h"

#include "dialogs/SettingsFrm.h"
#include "platform/settings/Settings.h"
#include "view/SatelliteMapPage.h"
#include "view/SatelliteMapView.h"

#include "support/LoopbackHttpServer.h"
#include "support/WriteFaults.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

#include <set>

namespace {

// Drives the settings dialog through the main window's settingsDialogRunner hook, so no modal loop
// waits for a user. Results are read back from the settings file, the prompts and the log.
class SettingsDialogTest : public AppTest {
protected:
    // Called before start(), so the window comes up with the value already stored. The local
    // QSettings writes it to the file when it goes out of scope.
    void setSetting(const QString& name, const QString& value)
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        s.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
        s.setValue(name, value);
    }
    QString stored(const QString& name) { return settingText(name); }
    // A file that cannot be opened gives an empty array, so a missing file and an empty one
    // compare equal.
    QByteArray settingsBytes()
    {
        QFile f(settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // File / Settings... with `fill` run on the shown dialog, which then presses OK (or Cancel).
    // Gives the dialog's result.
    int runSettings(const std::function<void(TSettingsFrm&)>& fill, bool ok = true)
    {
        // -1 is neither Rejected (0) nor Accepted (1), so a runner that was not called shows in
        // the result.
        int result = -1;
        // The lambda refers to the locals and arguments of this call but stays installed after it.
        // The next opening of the dialog therefore has to install its own runner first, as the
        // next call here does.
        main->settingsDialogRunner = [&](TSettingsFrm& d) {
            fill(d);
            if (ok)
                d.OkButtonClick();
            else
                d.reject();
            // An OK that was refused leaves the result at its initial 0, the same number as
            // Rejected. Tests of a refusal therefore look at the messages and the file as well.
            result = d.result();
            return result;
        };
        // The result is read right after this, so the action has to run the dialog before
        // trigger() returns.
        child<QAction>("SettingsAction")->trigger();
        return result;
    }
    static QLineEdit* edit(TSettingsFrm& d, const char* name) { return childOf<QLineEdit>(d, name); }

    SatelliteMapView& map() { return main->satelliteMapPage()->view(); }
    void showMap()
    {
        child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("satelliteMap"));
        QApplication::processEvents();
    }
    // Every log line written so far.
    QString logText()
    {
        // Lines still waiting in the queue would be missing from the files read below.
        main->flushLogQueue();
        QString all;
        // Takes in whatever file lies under the folder, not just logs by name, so a key that
        // leaked into some other file there fails the check too. Files that do not open are
        // skipped.
        for (QDirIterator it(appDataFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
};

TEST_F(SettingsDialogTest, TheFileMenuOpensItAndItShowsWhatIsStored)
{
    setSetting(QStringLiteral("HomePageAddress"), QStringLiteral("https://www.example.com"));
    setSetting(QStringLiteral("mapServiceKey"), QStringLiteral("hidden-key"));
    start();
    QAction* command = child<QAction>("SettingsAction");
    EXPECT_EQ(command->text(), QStringLiteral("Settings..."));
    EXPECT_TRUE(child<QMenu>("FileMenuItem")->actions().contains(command));
    EXPECT_TRUE(command->isEnabled()) << "needs no grid";
    bool shown = false;
    // The checks sit in the callback and would pass unnoticed if the dialog did not open; `shown`
    // proves that they ran.
    runSettings(
        [&](TSettingsFrm& d) {
            shown = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings"));
            EXPECT_EQ(edit(d, "homePageEdit")->text(), QStringLiteral("https://www.example.com"));
            EXPECT_EQ(edit(d, "mapServiceKeyEdit")->text(), QStringLiteral("hidden-key"));
            EXPECT_EQ(edit(d, "mapServiceKeyEdit")->echoMode(), QLineEdit::Password) << "the key is never shown";
            EXPECT_TRUE(edit(d, "mapServiceHostEdit")->text().isEmpty());
            EXPECT_TRUE(childOf<QLabel>(d, "fileLabel")->text().contains(settingsFile()));
        },
        false);
    EXPECT_TRUE(shown);

    // Its Help button opens its page.
    main->helpFolder = QStringLiteral(KELVE_HELP_DIR);
    runSettings([](TSettingsFrm& d) { childOf<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Help)->click(); },
                false);
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(prompt.opened.size(), 1u);
    EXPECT_TRUE(prompt.opened.front().endsWith(QStringLiteral("/settings.html#settings"))) << prompt.opened.front().toStdString();
}

// The groups lay out their own labels; their fields start at one x all the same, on the screen.
TEST_F(SettingsDialogTest, TheFieldsOfEveryGroupStartAtOneX)
{
    start();
    std::set<int> starts;
    int fields = 0;
    runSettings(
        [&](TSettingsFrm& d) {
            // The layouts place the fields when the dialog is shown; before that their positions
            // are not final.
            d.show();
            QApplication::processEvents();
            for (QLineEdit* field : d.findChildren<QLineEdit*>()) {
                // A field's own x counts from its parent, which differs between the groups. Mapped
                // to the dialog, the positions can be compared, and the set keeps equal ones once:
                // seven fields at one x leave one entry.
                starts.insert(field->mapTo(&d, QPoint(0, 0)).x());
                ++fields;
            }
        },
        false);
    // Guards the check below: with no field found the set would be empty, and with some missed a
    // stray position could go unseen.
    EXPECT_EQ(fields, 7);
    EXPECT_EQ(starts.size(), 1u) << "fields start at " << starts.size() << " x positions";
}

TEST_F(SettingsDialogTest, OkWritesEveryValueAndCancelNone)
{
    start();
    // 32 bytes, the length the dialog asks for, make 44 base64 characters.
    const QString key64 = QString::fromLatin1(QByteArray(32, '\x01').toBase64());
    auto fill = [&](TSettingsFrm& d) {
        // The spaces at both ends are there to be trimmed: the stored host is expected without
        // them.
        edit(d, "mapServiceHostEdit")->setText(QStringLiteral(" maps.example.com "));
        // An unquoted comma in an INI value reads back as a list of strings, so this shows that
        // the key survives as one text.
        edit(d, "mapServiceKeyEdit")->setText(QStringLiteral("abc,def"));
        edit(d, "homePageEdit")->setText(QStringLiteral("https://www.example.com"));
        edit(d, "supportPageEdit")->setText(QStringLiteral("https://www.example.com/Support/support.html"));
        edit(d, "updateManifestEdit")->setText(QStringLiteral("https://www.example.com/versions.txt"));
        edit(d, "updatePublicKeyEdit")->setText(key64);
        edit(d, "kmlIconBaseEdit")->setText(QStringLiteral("https://icons.example.com"));
    };
    // Cancel goes first, while the file still lacks these values; after an OK an empty host could
    // no longer prove that Cancel writes nothing.
    EXPECT_EQ(runSettings(fill, false), QDialog::Rejected);
    EXPECT_TRUE(stored(QStringLiteral("mapServiceHost")).isEmpty());

    EXPECT_EQ(runSettings(fill), QDialog::Accepted);
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(stored(QStringLiteral("mapServiceHost")), QStringLiteral("maps.example.com"));
    EXPECT_EQ(stored(QStringLiteral("mapServiceKey")), QStringLiteral("abc,def"));
    EXPECT_EQ(stored(QStringLiteral("HomePageAddress")), QStringLiteral("https://www.example.com"));
    EXPECT_EQ(stored(QStringLiteral("SupportPageAddress")), QStringLiteral("https://www.example.com/Support/support.html"));
    EXPECT_EQ(stored(QStringLiteral("UpdateManifestUrl")), QStringLiteral("https://www.example.com/versions.txt"));
    EXPECT_EQ(stored(QStringLiteral("UpdatePublicKey")), key64);
    EXPECT_EQ(stored(QStringLiteral("KmlIconBase")), QStringLiteral("https://icons.example.com"));
    // In Qt's permission flags 0x0070 holds the group's read, write and execute bits and 0x0007
    // those of others. With both masked in, zero means that neither has access.
    EXPECT_EQ((QFile::permissions(settingsFile()) & 0x0077).toInt(), 0) << "only its owner reads the key";

    // At once: Home Page opens the new address without a restart.
    child<QAction>("HomePage")->trigger();
    EXPECT_EQ(prompt.opened, std::vector<QString>{QStringLiteral("https://www.example.com")});
    // Closing keeps them beside the window's own values.
    stop();
    EXPECT_EQ(stored(QStringLiteral("mapServiceKey")), QStringLiteral("abc,def"));
    EXPECT_EQ(stored(QStringLiteral("KmlIconBase")), QStringLiteral("https://icons.example.com"));
}

TEST_F(SettingsDialogTest, ABadValueIsNamedAndNothingIsWritten)
{
    setSetting(QStringLiteral("KmlIconBase"), QStringLiteral("https://old.example.com"));
    start();
    // Taken after start(), so that anything written while the window comes up is already in it.
    const QByteArray before = settingsBytes();
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // Each case breaks one rule: a path after the host, http instead of https, no scheme, and a
    // key that is too short, 8 base64 characters where 32 bytes take 44.
    const Case cases[] = {
        {"mapServiceHostEdit", "maps.example.com/path",
         "The map service host \"maps.example.com/path\" is not a host name (such as maps.example.com, optionally with "
         "\":port\")."},
        {"homePageEdit", "http://www.example.com", "The home page address \"http://www.example.com\" is not an https address."},
        {"updateManifestEdit", "versions.txt", "The update manifest address \"versions.txt\" is not an https address."},
        {"updatePublicKeyEdit", "c2hvcnQ=", "The update public key is not the base64 text of a 32-byte key."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        prompt.messages.clear();
        QString focused;
        // The callback presses OK itself, so the focus can be read while the dialog is still up.
        // The false makes runSettings reject the dialog afterwards instead of pressing OK a second
        // time.
        const int result = runSettings([&](TSettingsFrm& d) {
            // These two values are good ones beside the bad one. They show that a single bad field
            // holds back the others as well, and the key gives the log check after the loop
            // something to look for.
            edit(d, "mapServiceKeyEdit")->setText(QStringLiteral("key-not-to-be-seen"));
            edit(d, "kmlIconBaseEdit")->setText(QStringLiteral("https://new.example.com"));
            edit(d, c.field)->setText(QString::fromUtf8(c.text));
            d.show();
            d.OkButtonClick();
            // focusWidget() gives the child that setFocus() was last called on, so the window need
            // not be the active one.
            focused = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            d.hide();
        }, false);
        EXPECT_NE(result, QDialog::Accepted);
        // Comparing the whole list also proves that there was one message and no second.
        EXPECT_EQ(prompt.messages, std::vector<QString>{QString::fromUtf8(c.message)});
        EXPECT_EQ(focused, QString::fromLatin1(c.field)) << "the field to fix has the focus";
        EXPECT_EQ(settingsBytes(), before) << "nothing written";
    }
    EXPECT_FALSE(logText().contains(QStringLiteral("key-not-to-be-seen")));
}

TEST_F(SettingsDialogTest, AWriteThatFailsKeepsTheOldFileAndSaysWhy)
{
    setSetting(QStringLiteral("mapServiceHost"), QStringLiteral("old.example.com"));
    start();
    // The image is compared again after the failed write. It covers the folder rather than the one
    // file, so that something left beside the settings would show too.
    const auto written = faults::folderImage(settingsFolder());
    prompt.messages.clear();
    int result = -1;
    // runSettings would press OK or Cancel itself. Here the result has to be the one a failed OK
    // leaves, with nothing pressed after it.
    main->settingsDialogRunner = [&](TSettingsFrm& d) {
        edit(d, "mapServiceHostEdit")->setText(QStringLiteral("new.example.com"));
        // The 200 extra characters alone exceed the limit of 64 set below, so the new file cannot
        // fit.
        edit(d, "kmlIconBaseEdit")->setText(QStringLiteral("https://icons.example.com/") + QString(200, QLatin1Char('a')));
        {
            // The inner block confines the limit to OK; what the test and the window write later
            // is not held to it.
            const faults::FileSizeLimit limit(64);
            d.OkButtonClick();
        }
        result = d.result();
        return result;
    };
    child<QAction>("SettingsAction")->trigger();
    EXPECT_NE(result, QDialog::Accepted) << "stays open to try again";
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(
        QStringLiteral("The settings could not be written to %1. ").arg(settingsFile())))
        << prompt.messages.front().toStdString();
    EXPECT_TRUE(prompt.messages.front().contains(faults::tooLarge)) << prompt.messages.front().toStdString();
    EXPECT_EQ(faults::changes(written, faults::folderImage(settingsFolder())), "");
    // The running map keeps the old host as well: a value that did not reach the file must not be
    // in use.
    EXPECT_EQ(map().imageSource().settings().host, QStringLiteral("old.example.com"));
}

// The map asks the new service for its images without a restart, and its status line names the
// dialog until both values are set; the key reaches the request only.
TEST_F(SettingsDialogTest, TheMapFetchesFromTheNewServiceAtOnce)
{
    // Created before the window and so destroyed after the checks; its port is known by the time
    // the dialog is filled in.
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    // The loopback server speaks plain http.
    setSetting(QStringLiteral("mapServiceScheme"), QStringLiteral("http"));
    start();
    createGrid();
    showMap();
    QLabel* status = main->findChild<QLabel*>(QStringLiteral("mapStatus"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(),
              QStringLiteral("No satellite image: set the map service host and key (mapServiceHost, mapServiceKey) "
                             "in File / Settings...; no restart is needed."));
    // The map is shown and a grid exists, so the missing host and key are what holds the download
    // back.
    EXPECT_EQ(map().imageSource().downloadsStarted(), 0);

    const QString key = QStringLiteral("Sup3r-Secret");
    ASSERT_EQ(runSettings([&](TSettingsFrm& d) {
                  edit(d, "mapServiceHostEdit")->setText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
                  edit(d, "mapServiceKeyEdit")->setText(key);
              }),
              QDialog::Accepted);
    // The first 20 characters are just the "No satellite image: " that opens the earlier text.
    EXPECT_NE(status->text().left(20), QStringLiteral("No satellite image: "));
    // An ASSERT, since front() below needs at least one request.
    ASSERT_TRUE(waitUntil([&] { return !server.requested.empty(); })) << "no request reached the new host";
    const QByteArray first = server.requested.front();
    EXPECT_TRUE(first.startsWith("/staticmap/v5/map?")) << first.toStdString();
    EXPECT_TRUE(first.endsWith("&key=" + key.toLatin1())) << first.toStdString();
    // The server answers 404: the failure is shown and logged without the key.
    ASSERT_TRUE(waitUntil([&] { return map().imageSource().downloadsStarted() > 0 && !status->text().isEmpty(); }));
    // The request reaches the server before the window has dealt with the answer, so the test
    // keeps handling events until the status line reports the image.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return status->text().startsWith(QStringLiteral("Map image"));
    }));
    EXPECT_FALSE(status->text().contains(key)) << status->text().toStdString();
    EXPECT_FALSE(logText().contains(key));
    for (const QString& m : prompt.messages)
        EXPECT_FALSE(m.contains(key));

    // The same values again change nothing: what failed is not asked again.
    const std::size_t asked = server.requested.size();
    const int started = map().imageSource().downloadsStarted();
    // An empty callback leaves the fields as the dialog filled them, and OK then applies the same
    // values.
    runSettings([](TSettingsFrm&) {});
    EXPECT_EQ(map().imageSource().downloadsStarted(), started);
    // A download started in error would count at once, but its request takes time to reach the
    // server; the wait gives it that time before the counts are compared.
    QTest::qWait(200);
    EXPECT_EQ(server.requested.size(), asked);
}

} // namespace
