/*
 * Points user-scope INI settings at a temporary folder, so what a test stores through set() stays
 * apart from the user's own files.
 */
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// Settings of the test's own, in a temporary folder.
class DialogSettings {
public:
    DialogSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path()); }

    void set(const QString& name, const QString& value)
    {
        // s writes its value out when it is destroyed.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        s.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
        s.setValue(name, value);
    }

private:
    QTemporaryDir folder;
};
