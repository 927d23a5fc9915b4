// The values of the settings dialog: read, checked and written through the settings store.
#include "platform/settings/SettingsValues.h"

#include "platform/settings/SettingsStore.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

// One row for each stored setting. read() and write() both walk the same rows, so a value is
// loaded and saved under one name.
struct Field {
    const char* name;
    QString SettingsValues::*member;
};

// A setting without a row here is neither loaded nor saved. problem() doesn't use this table: it
// repeats the names as literals, so a renamed row has to be renamed there too.
constexpr Field fields[] = {
    {"mapServiceHost", &SettingsValues::mapServiceHost},   {"mapServiceKey", &SettingsValues::mapServiceKey},
    {"HomePageAddress", &SettingsValues::homePage},        {"SupportPageAddress", &SettingsValues::supportPage},
    {"UpdateManifestUrl", &SettingsValues::updateManifest}, {"UpdatePublicKey", &SettingsValues::updatePublicKey},
    {"KmlIconBase", &SettingsValues::kmlIconBase},
};

} // namespace

SettingsValues SettingsValues::read(const SettingsStore& store)
{
    SettingsValues values;
    // A value whose read gives anything but Ok stays empty, which means "not set".
    for (const Field& f : fields) {
        QString text;
        if (store.readString(QString::fromLatin1(f.name), text) == SettingsStore::Read::Ok)
            values.*f.member = text.trimmed();
    }
    return values;
}

void SettingsValues::write(SettingsStore& store) const
{
    // Empty texts are written as well, so clearing a value replaces the stored one. Nothing is
    // checked here; that is left to problem().
    for (const Field& f : fields)
        store.writeString(QString::fromLatin1(f.name), (this->*f.member).trimmed());
}

bool isMapServiceHost(const QString& text)
{
    const QString host = text.trimmed();
    if (host.isEmpty())
        return true;
    // Only a name and a port: the request adds its own path, query and key.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    if (!shape.match(host).hasMatch())
        return false;
    // The shape lets any five digits through as a port: "maps.example.com:70000" matches it and is
    // turned down here. Without a port, port() is -1 and passes.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() > 65535)
        return false;
    // Every label of the name: letters, digits and inner hyphens.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // split() keeps empty parts, so a doubled dot yields an empty label, which fails. The pattern
    // allows 1 + 61 + 1 = 63 characters in a label.
    for (const QString& part : url.host().split(QLatin1Char('.'))) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

bool isHttpsAddress(const QString& text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return true;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool isUpdatePublicKey(const QString& text)
{
    const QString key = text.trimmed();
    if (key.isEmpty())
        return true;
    // Without the abort option the decoder skips characters outside the alphabet, and a mistyped
    // key could still decode. 32 bytes take 44 characters with padding.
    const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 32;
}

QString SettingsValues::problem(QString* field) const
{
    // `field` is written only on a failure, so the caller's text stays as it was when all values
    // pass.
    auto fail = [field](const char* name, const QString& message) {
        if (field)
            *field = QString::fromLatin1(name);
        return message;
    };
    if (!isMapServiceHost(mapServiceHost))
        return fail("mapServiceHost", QStringLiteral("The map service host \"%1\" is not a host name (such as "
                                                     "maps.example.com, optionally with \":port\").")
                                          .arg(mapServiceHost.trimmed()));
    // Trimming has already dropped line ends around the key, so this finds those inside it. The
    // message leaves the key's text out.
    if (mapServiceKey.trimmed().contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]"))))
        return fail("mapServiceKey", QStringLiteral("The map service key holds a control character."));
    auto address = [&](const char* name, const QString& value, const char* what) {
        return isHttpsAddress(value) ? QString()
                                     : fail(name, QStringLiteral("The %1 address \"%2\" is not an https address.")
                                                      .arg(QString::fromLatin1(what), value.trimmed()));
    };
    // Tested before the call because address() returns an empty text for a good value, and
    // returning that here would skip the checks below.
    if (!isHttpsAddress(homePage))
        return address("HomePageAddress", homePage, "home page");
    if (!isHttpsAddress(supportPage))
        return address("SupportPageAddress", supportPage, "support page");
    if (!isHttpsAddress(updateManifest))
        return address("UpdateManifestUrl", updateManifest, "update manifest");
    if (!isUpdatePublicKey(updatePublicKey))
        return fail("UpdatePublicKey",
                    QStringLiteral("The update public key is not the base64 text of a 32-byte key."));
    // The last check can return directly: its empty text also means that all values passed.
    return address("KmlIconBase", kmlIconBase, "KML icon base");
}
