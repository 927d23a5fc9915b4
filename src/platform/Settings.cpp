#include "platform/Settings.h"

#include <QSettings>

QString settingText(const QString& name)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"),
                       QStringLiteral("Pelorix"));
    settings.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
    return settings.value(name).toString();
}
