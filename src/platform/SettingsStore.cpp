// The per-user settings store: an INI group of named values.
#include "platform/SettingsStore.h"

#include <QFileInfo>

#include <limits>

namespace {

const QString organisation = QStringLiteral("Norvane");
const QString application = QStringLiteral("Pelorix");
const QString group = QStringLiteral("Initialisation/KelveRavazeru");

} // namespace

SettingsStore::SettingsStore() : settings(QSettings::IniFormat, QSettings::UserScope, organisation, application) {}

QString SettingsStore::groupName()
{
    return group;
}

QString SettingsStore::key(const QString& name) const
{
    return group + QLatin1Char('/') + name;
}

bool SettingsStore::exists() const
{
    if (!QFileInfo::exists(settings.fileName()))
        return false;
    settings.beginGroup(group);
    const bool any = !settings.childKeys().isEmpty();
    settings.endGroup();
    return any;
}

bool SettingsStore::contains(const QString& name) const
{
    return settings.contains(key(name));
}

SettingsStore::Read SettingsStore::readInt(const QString& name, std::int32_t& value) const
{
    if (!contains(name))
        return Read::Absent;
    const QVariant stored = settings.value(key(name));
    if (stored.typeId() == QMetaType::QStringList)
        return Read::Bad;
    bool ok = false;
    const qlonglong number = stored.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return Read::Bad;
    value = static_cast<std::int32_t>(number);
    return Read::Ok;
}

SettingsStore::Read SettingsStore::readBool(const QString& name, bool& value) const
{
    if (!contains(name))
        return Read::Absent;
    const QString text = settings.value(key(name)).toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return Read::Ok;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return Read::Ok;
    }
    std::int32_t number = 0;
    const Read read = readInt(name, number);
    if (read == Read::Ok)
        value = number != 0;
    return read;
}

SettingsStore::Read SettingsStore::readString(const QString& name, QString& value) const
{
    if (!contains(name))
        return Read::Absent;
    const QVariant stored = settings.value(key(name));
    // An unquoted comma makes the INI reader split the text into a list.
    value = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char(',')) : stored.toString();
    return Read::Ok;
}

void SettingsStore::writeInt(const QString& name, std::int32_t value)
{
    settings.setValue(key(name), QString::number(value));
}

void SettingsStore::writeBool(const QString& name, bool value)
{
    writeInt(name, value ? 1 : 0);
}

void SettingsStore::writeString(const QString& name, const QString& value)
{
    settings.setValue(key(name), value);
}

bool SettingsStore::sync()
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString SettingsStore::fileName() const
{
    return settings.fileName();
}
