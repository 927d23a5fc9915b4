#pragma once

#include <QString>

class SettingsStore;

// The settings the settings dialog edits, by their stored names. None has a built-in value; an
// empty text means "not set".
struct SettingsValues {
    QString mapServiceHost;  // "mapServiceHost": host name, optionally ":port"
    QString mapServiceKey;   // "mapServiceKey": the service's own text, never logged
    QString homePage;        // "HomePageAddress": https address
    QString supportPage;     // "SupportPageAddress": https address
    QString updateManifest;  // "UpdateManifestUrl": https address
    QString updatePublicKey; // "UpdatePublicKey": base64 of a 32-byte Ed25519 key
    QString kmlIconBase;     // "KmlIconBase": https address put in front of "/image/<icon>.png"

    // Each value trimmed, as the program reads it.
    static SettingsValues read(const SettingsStore& store);
    // Pending in `store` until its sync().
    void write(SettingsStore& store) const;

    // The first value that is not of its kind, as a message naming its field; empty when all are
    // fine. `field`, when given, receives the stored name of that value.
    QString problem(QString* field = nullptr) const;

    bool operator==(const SettingsValues&) const = default;
};

// Checks of one value each, as the program uses them. Empty texts pass.
bool isMapServiceHost(const QString& text);
bool isHttpsAddress(const QString& text);
bool isUpdatePublicKey(const QString& text);
