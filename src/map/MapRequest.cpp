// Static-map requests: their image query, cache file name and address.
#include "map/MapRequest.h"

#include "platform/settings/Settings.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

// Writes a request as text in layers: imageQuery checks it and lists its parameters, cacheFileName
// adds the extension, and requestUrl adds the scheme, host, path and key. An invalid request gives
// an empty query, which the other two turn into an empty name or address. The cache name holds
// neither host nor key, so equal requests share one file whatever the settings.
QString fixed6(double value)
{
    char buffer[64];
    // The values come from a validated request, so the longest text is 11 characters, as in
    // -180.000000, and the buffer cannot run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

} // namespace

bool MapRequest::isValid() const
{
    // A side of 0 passes here; startDownload turns it away on its own.
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
           longitude >= -180 && longitude <= 180 && zoom >= 13 && zoom <= 20 && side >= 0 && side <= 1920 &&
           scale >= 1 && scale <= 4;
}

MapServiceSettings MapServiceSettings::fromSettings()
{
    MapServiceSettings settings;
    settings.host = settingText(QStringLiteral("mapServiceHost")).trimmed();
    settings.key = settingText(QStringLiteral("mapServiceKey")).trimmed();
    // Lower case matters because requestUrl compares the scheme exactly; an empty setting keeps
    // the default.
    const QString scheme = settingText(QStringLiteral("mapServiceScheme")).trimmed().toLower();
    if (!scheme.isEmpty())
        settings.scheme = scheme;
    return settings;
}

QString imageQuery(const MapRequest& r)
{
    if (!r.isValid())
        return {};
    return QStringLiteral("size=%1,%1@%2x&type=sat&center=%3,%4&zoom=%5&format=png")
        .arg(r.side)
        .arg(r.scale)
        .arg(fixed6(r.latitude), fixed6(r.longitude))
        .arg(r.zoom);
}

bool isSafeCacheFileName(const QString& name)
{
    // The set covers what imageQuery writes, such as = , @ and &, but no path separator.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9=,.@&_-]+\\.png$"));
    return pattern.match(name).hasMatch();
}

QString cacheFileName(const MapRequest& request)
{
    const QString query = imageQuery(request);
    if (query.isEmpty())
        return {};
    const QString name = query + QStringLiteral(".png");
    return isSafeCacheFileName(name) ? name : QString();
}

QUrl requestUrl(const MapServiceSettings& settings, const MapRequest& request, QString* problem)
{
    auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QUrl();
    };
    const QString query = imageQuery(request);
    // Leaves `problem` unset; startDownload then falls back on its general message.
    if (query.isEmpty() || !settings.isComplete())
        return {};
    QUrl url;
    url.setScheme(settings.scheme);
    url.setAuthority(settings.host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/staticmap/v5/map"));
    // Encoding keeps a & or = inside the key from being read as another parameter.
    url.setQuery(query + QStringLiteral("&key=") + QString::fromLatin1(QUrl::toPercentEncoding(settings.key)),
                 QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("The map service address is not valid."));
    // The key travels in the query: plain http only to a server on this machine (a test server).
    const bool loopback = url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
    if (settings.scheme != QLatin1String("https") && !(settings.scheme == QLatin1String("http") && loopback))
        return refuse(QStringLiteral("The map service must be reached over https: the access key travels in every "
                                     "request, and plain http would show it to anyone on the way. Plain http "
                                     "(mapServiceScheme) is taken only for a server on this machine."));
    return url;
}

QString withoutKey(QString text, const QString& key)
{
    // Replacing an empty string would put stars between all the characters.
    if (key.isEmpty())
        return text;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(key));
    // The encoded form goes first: with the key "ab%", replacing the plain form first would turn
    // "ab%25" into "***25".
    text.replace(encoded, QStringLiteral("***"));
    text.replace(key, QStringLiteral("***"));
    return text;
}
