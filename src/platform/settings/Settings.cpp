// Named settings of the program, with no built-in values.
#include "platform/settings/Settings.h"

#include "platform/settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

QString settingText(const QString& name)
{
    QString text;
    SettingsStore().readString(name, text);
    return text;
}

QString settingsFileName()
{
    return SettingsStore().fileName();
}

void restrictSettingsFile()
{
    // Only a file of its own: never a folder, or what a link points at, that stands at its path.
    // Others lose their access. A file its owner made read-only is the owner's to keep as it is,
    // its mode included: the program never writes it.
    const QFileInfo file(settingsFileName());
    if (file.isFile() && !file.isSymLink() && (file.permissions() & QFileDevice::WriteOwner))
        QFile::setPermissions(file.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
