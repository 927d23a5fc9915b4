// The settings dialog's values: each check as the program uses the value, the first problem
// named, and the round trip through the settings store.
#include "platform/settings/SettingsStore.h"
#include "platform/settings/SettingsValues.h"
#include "update/SetupSignature.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// These tests hold the settings values to their rules in three stages: the single checks for
// hosts, https addresses and the public key, then problem() over a whole set, then write() and
// read() through a SettingsStore. The set built here fills seven values with texts that problem()
// accepts, among them a key holding characters that carry meaning in a URL. Later tests copy it
// and spoil one or two members, so a reported problem can only come from the member they changed.
// If a check becomes stricter, this set has to keep passing it, or the tests built on it fail for
// the wrong reason.
SettingsValues allSet()
{
    SettingsValues v;
    v.mapServiceHost = QStringLiteral("maps.example.com:8443");
    v.mapServiceKey = QStringLiteral("k3y/with+odd=chars&more");
    v.homePage = QStringLiteral("https://www.example.com/");
    v.supportPage = QStringLiteral("https://www.example.com/Support/support.html");
    v.updateManifest = QStringLiteral("https://www.example.com/Download/versions.txt");
    v.updatePublicKey = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());
    v.kmlIconBase = QStringLiteral("https://icons.example.com");
    return v;
}

} // namespace

TEST(SettingsValues, MapHostIsANameWithAnOptionalPort)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Empty text passes because an unset host is allowed, and spaces around the name are tolerated
    // while one inside is not. A scheme, path, query or user part is refused, since the value is a
    // bare host. The port must be present after a colon and in range: 8443 passes, 99999 lies
    // above 65535.
    const Case cases[] = {
        {"", true},
        {"maps.example.com", true},
        {"maps.example.com:8443", true},
        {"127.0.0.1:8080", true},
        {"  maps.example.com  ", true},
        {"https://maps.example.com", false},
        {"maps.example.com/staticmap", false},
        {"maps.example.com?key=1", false},
        {"user@maps.example.com", false},
        {"maps example.com", false},
        {"maps.example.com:99999", false},
        {"maps.example.com:", false},
        {"-maps.example.com", false},
        {"maps..example.com", false},
        {"maps.exämple.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMapServiceHost(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST(SettingsValues, AddressesAreHttpsWithAHost)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"", true},
        {"https://www.example.com", true},
        {"HTTPS://www.example.com/Support/support.html", true},
        {"https://www.example.com:8443/a?b=c", true},
        {"http://www.example.com", false},
        {"ftp://www.example.com", false},
        {"www.example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user:pw@www.example.com", false},
        {"https://www.exa mple.com", false},
        {"file:///etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isHttpsAddress(QString::fromUtf8(c.text)), c.ok) << c.text;
}

// The dialog accepts exactly the keys the update check can use.
TEST(SettingsValues, PublicKeyIsWhatTheUpdateCheckDecodes)
{
    const QByteArray key(32, '\x11');
    // The texts vary one thing at a time around a good key: trailing spaces, one byte too few or
    // too many, and a foreign character in place of the fourth one.
    const QString cases[] = {
        QString::fromLatin1(key.toBase64()),
        QString::fromLatin1(key.toBase64()) + QStringLiteral("  "),
        QString::fromLatin1(QByteArray(31, '\x11').toBase64()),
        QString::fromLatin1(QByteArray(33, '\x11').toBase64()),
        QString::fromLatin1(key.toBase64()).replace(3, 1, QLatin1Char('*')),
        QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding)),
        QStringLiteral("not base64 at all"),
    };
    // The decoder is the reference here, so the two functions may not drift apart: a text the
    // dialog takes but the decoder turns into nothing would fail.
    for (const QString& text : cases)
        EXPECT_EQ(isUpdatePublicKey(text), !decodeSetupPublicKey(text).isEmpty()) << text.toStdString();
    // Agreement alone would also hold if both functions refused everything, so one known good key
    // and one 31-byte key fix the actual answers.
    EXPECT_TRUE(isUpdatePublicKey(cases[0]));
    EXPECT_FALSE(isUpdatePublicKey(cases[2]));
}

TEST(SettingsValues, TheFirstBadValueIsNamedAndTheKeyNeverShown)
{
    struct Case {
        // A pointer to member lets one loop spoil a different value of the set in each case.
        QString SettingsValues::*member;
        const char* bad;
        const char* field;
        const char* message;
    };
    // The messages quote the refused text, except for the two keys. "AAAA" is valid base64 but
    // decodes to 3 bytes, so it is the length that fails.
    const Case cases[] = {
        {&SettingsValues::mapServiceHost, "https://maps.example.com", "mapServiceHost",
         "The map service host \"https://maps.example.com\" is not a host name (such as maps.example.com, optionally "
         "with \":port\")."},
        {&SettingsValues::mapServiceKey, "secret\nline", "mapServiceKey", "The map service key holds a control character."},
        {&SettingsValues::homePage, "http://www.example.com", "HomePageAddress",
         "The home page address \"http://www.example.com\" is not an https address."},
        {&SettingsValues::supportPage, "support", "SupportPageAddress",
         "The support page address \"support\" is not an https address."},
        {&SettingsValues::updateManifest, "ftp://x/versions.txt", "UpdateManifestUrl",
         "The update manifest address \"ftp://x/versions.txt\" is not an https address."},
        {&SettingsValues::updatePublicKey, "AAAA", "UpdatePublicKey",
         "The update public key is not the base64 text of a 32-byte key."},
        {&SettingsValues::kmlIconBase, "icons.example.com", "KmlIconBase",
         "The KML icon base address \"icons.example.com\" is not an https address."},
    };
    EXPECT_EQ(allSet().problem(), QString());
    EXPECT_EQ(SettingsValues().problem(), QString()) << "nothing set is allowed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SettingsValues v = allSet();
        v.*c.member = QString::fromUtf8(c.bad);
        QString field;
        const QString message = v.problem(&field);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(field, QString::fromLatin1(c.field));
        EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << "the key stays out of messages";
    }
    // Two bad values: the one higher in the dialog is named.
    SettingsValues two = allSet();
    // The lower field is spoiled first, so the expected answer follows from the order in which
    // problem() checks and not from the order of assignment.
    two.kmlIconBase = QStringLiteral("x");
    two.homePage = QStringLiteral("y");
    QString field;
    two.problem(&field);
    EXPECT_EQ(field, QStringLiteral("HomePageAddress"));
}

TEST(SettingsValues, WrittenValuesReadBackTrimmedAndLeaveTheOthersAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // This has to run before the first store is built, because QSettings objects that already
    // exist keep their old path. It applies to the whole process.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    {
        SettingsStore store;
        // Two entries that are not among the dialog's values: they must not show up in read(), and
        // write() must leave them as they are.
        store.writeInt(QStringLiteral("Width"), 777);
        store.writeString(QStringLiteral("mapServiceScheme"), QStringLiteral("https"));
        ASSERT_TRUE(store.sync());
    }
    EXPECT_EQ(SettingsValues::read(SettingsStore()), SettingsValues()) << "none of them set";

    SettingsValues v = allSet();
    // A comma in the key would split an unquoted INI value into a list.
    v.mapServiceKey = QStringLiteral("a,b;c=d");
    // The padded copy is what gets written, while the clean one is what must come back, so the
    // spaces and the tab have to be lost somewhere on the round trip.
    SettingsValues padded = v;
    padded.homePage = QStringLiteral("  ") + v.homePage + QStringLiteral("\t");
    {
        SettingsStore store;
        padded.write(store);
        ASSERT_TRUE(store.sync()) << store.errorReason().toStdString();
    }
    EXPECT_EQ(SettingsValues::read(SettingsStore()), v);
    SettingsStore after;
    // Starting from 0 makes sure that the 777 below was really read from the store.
    std::int32_t width = 0;
    EXPECT_EQ(after.readInt(QStringLiteral("Width"), width), SettingsStore::Read::Ok);
    EXPECT_EQ(width, 777);
    QString scheme;
    after.readString(QStringLiteral("mapServiceScheme"), scheme);
    EXPECT_EQ(scheme, QStringLiteral("https"));
    // In Qt's permission flags the mask 0x0077 covers read, write and execute for the group and
    // for others; the owner's bits lie above it.
    EXPECT_EQ((QFile::permissions(after.fileName()) & 0x0077).toInt(), 0) << "only its owner reads the key";
}
