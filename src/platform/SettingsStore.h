#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>

#include <cstdint>

// The program's settings of the current user: one group of named values in an INI file at the
// standard per-user place ("Norvane/Pelorix.ini", group "Initialisation/KelveRavazeru"). Values
// are texts; integers are read back from their decimal text and booleans are kept as 1 or 0.
// Written values are held until sync(), which replaces the file through the checked atomic writer:
// QSettings' own write reports no error when the disk is full and leaves a cut file.
class SettingsStore {
public:
    enum class Read { Absent, Ok, Bad };

    SettingsStore();

    // The settings file exists and holds the program's group.
    bool exists() const;
    bool contains(const QString& name) const;

    // A value that is absent leaves `value` alone and gives Absent; one that is not of its kind
    // (an integer out of the 32-bit range or with letters, say) leaves it alone and gives Bad.
    Read readInt(const QString& name, std::int32_t& value) const;
    // True when the stored integer is not 0; "true" and "false" are read as well.
    Read readBool(const QString& name, bool& value) const;
    Read readString(const QString& name, QString& value) const;

    void writeInt(const QString& name, std::int32_t value);
    void writeBool(const QString& name, bool value);
    void writeString(const QString& name, const QString& value);

    // Writes the file with what is pending, readable by its owner only; false when it could not be
    // written, the old file then being as it was.
    bool sync();
    // Why the last sync failed, in the system's words.
    const QString& errorReason() const { return failure; }
    QString fileName() const;

    static QString groupName();

private:
    QString key(const QString& name) const;
    QVariant stored(const QString& name) const;
    // The INI text of the file's values and the pending ones, as QSettings writes it; empty with
    // `failure` set when it could not be made.
    QByteArray iniText();

    mutable QSettings settings;
    QMap<QString, QString> pending; // by full key
    QString failure;
};
