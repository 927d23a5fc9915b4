#pragma once

#include "platform/settings/SettingsText.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The program's settings of the current user: one group of named values in an INI file at the
// standard per-user place ("Norvane/Pelorix.ini", group "Initialisation/KelveRavazeru"; tests move
// it with QSettings::setPath); only the store opens it, and only a regular file. Values are texts;
// integers are read back from their decimal text and booleans are kept as 1 or 0. The file is read
// when the store is made. Written values are held until sync(), which puts them into the lines
// that hold them and replaces the file through the checked atomic writer; other groups and lines
// the program cannot read stay as they are.
class SettingsStore {
public:
    enum class Read { Absent, Ok, Bad };

    SettingsStore();

    // The settings file was read and holds the program's group.
    bool exists() const;
    bool contains(const QString& name) const;

    // A value that is absent leaves `value` alone and gives Absent; one that is not of its kind
    // (an integer out of the 32-bit range or with letters, say) leaves it alone and gives Bad.
    // A Bad value counts as ignored (ignoredMessage()).
    Read readInt(const QString& name, std::int32_t& value) const;
    // True when the stored integer is not 0; "true" and "false" are read as well.
    Read readBool(const QString& name, bool& value) const;
    Read readString(const QString& name, QString& value) const;
    // A value its reader could not take (a text that names no colour, say): it counts as ignored.
    void refuse(const QString& name) const;

    // What the start-up says about the file once, or an empty text: a file that could not be read,
    // the values and lines of the group that were ignored (a line by its number and name only), and
    // a read-only file whose settings will not be kept.
    QString ignoredMessage() const;

    void writeInt(const QString& name, std::int32_t value);
    void writeBool(const QString& name, bool value);
    void writeString(const QString& name, const QString& value);

    // Writes the file with what is pending, readable by its owner only; false when it could not be
    // written, the old file then being as it was. A file that is there but cannot be read, or that
    // is read-only, is not replaced.
    bool sync();
    // The file is there, read, and its owner may not write it: sync() leaves it as it is.
    bool isReadOnly() const { return readOnly; }
    // Why the last sync failed, in the system's words.
    const QString& errorReason() const { return failure; }
    QString fileName() const { return path; }

    static QString groupName();

private:
    std::optional<QString> stored(const QString& name) const;
    // Reads the file again; false with `readFailure` set when it is there but cannot be read.
    bool load();

    QString path;
    std::optional<SettingsText> text;
    // Why the file could not be read; empty when it was read or is not there.
    QString readFailure;
    bool readOnly = false;
    QMap<QString, QString> pending; // by name
    mutable QStringList refused; // in the order they were met
    mutable QSet<QString> refusedNames;
    QString failure;
};
