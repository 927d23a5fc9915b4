#pragma once

#include <QString>
#include <QUrl>

// One static-map image: a square of `side` pixels at pixel density `scale` around a centre, at a
// service zoom level.
struct MapRequest {
    double latitude = 0;
    double longitude = 0;
    int zoom = 13;
    int side = 0;
    int scale = 2;

    // Finite centre on the globe, zoom 13 to 20, side 0 to 1920, scale 1 to 4.
    bool isValid() const;
    // Pixels along each side of the answer: side x scale.
    int imageSide() const { return side * scale; }
    bool operator==(const MapRequest&) const = default;
};

// Where the images come from. None of the three has a built-in value but the scheme.
struct MapServiceSettings {
    QString scheme = QStringLiteral("https");
    // Host name, optionally with ":port".
    QString host;
    QString key;

    bool isComplete() const { return !host.isEmpty() && !key.isEmpty(); }
    bool operator==(const MapServiceSettings&) const = default;
    // From the program's settings: "mapServiceHost", "mapServiceKey", "mapServiceScheme".
    static MapServiceSettings fromSettings();
};

// "size=960,960@2x&type=sat&center=45.123400,-2.345600&zoom=16&format=png": the part of a request
// that names its image, written in the C locale whatever the user's. Empty for an invalid request.
QString imageQuery(const MapRequest& request);
// The image query and ".png", checked against the characters a cache name may hold; empty for an
// invalid request.
QString cacheFileName(const MapRequest& request);
bool isSafeCacheFileName(const QString& name);
// The address of the request: scheme, host, "/staticmap/v5/map", the image query and the key,
// percent-encoded. Invalid when the request or the settings are, and for any scheme but https,
// except http to this machine; `problem`, when given, then says what is wrong with the settings.
QUrl requestUrl(const MapServiceSettings& settings, const MapRequest& request, QString* problem = nullptr);
// `text` with every form of `key` (plain and percent-encoded) replaced, for logs and messages.
QString withoutKey(QString text, const QString& key);
