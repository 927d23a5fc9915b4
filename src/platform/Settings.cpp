// Named settings of the program, with no built-in values.
#include "platform/Settings.h"

#include <QFile>
#include <QSettings>

namespace {

// Looks up single values in the per-user INI file and narrows that file's permissions. Each call
// builds its own short-lived QSettings, so the group opened here is never closed and names are
// given relative to it.
QSettings& openSettings(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
    return settings;
}

} // namespace

QString settingText(const QString& name)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"),
                       QStringLiteral("Pelorix"));
    return openSettings(settings).value(name).toString();
}

QString settingsFileName()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"),
                       QStringLiteral("Pelorix"));
    return settings.fileName();
}

void restrictSettingsFile()
{
    // Until the file exists there is nothing to restrict.
    const QString name = settingsFileName();
    if (QFile::exists(name))
        QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
