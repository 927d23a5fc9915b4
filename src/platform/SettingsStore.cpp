// The per-user settings store: an INI group of named values.
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Keeps named values over two layers: a map of pending texts and the QSettings view of the INI
// file. Reads ask the map first, so a value just written is seen before it is saved. sync() builds
// the complete new text in a scratch folder, proves it by reading it back, and swaps it in through
// AtomicFile; only then is the map emptied. QSettings thus formats and parses, but never writes
// the real file with new values itself.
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

// Looks at the file only, so pending values do not count.
bool SettingsStore::exists() const
{
    if (!QFileInfo::exists(settings.fileName()))
        return false;
    // The group must be closed again: the QSettings object is shared, and the full keys used
    // elsewhere would otherwise be looked up beneath it.
    settings.beginGroup(group);
    const bool any = !settings.childKeys().isEmpty();
    settings.endGroup();
    return any;
}

bool SettingsStore::contains(const QString& name) const
{
    return pending.contains(key(name)) || settings.contains(key(name));
}

// A pending value hides the one in the file.
QVariant SettingsStore::stored(const QString& name) const
{
    const auto waiting = pending.constFind(key(name));
    return waiting != pending.cend() ? QVariant(*waiting) : settings.value(key(name));
}

SettingsStore::Read SettingsStore::readInt(const QString& name, std::int32_t& value) const
{
    if (!contains(name))
        return Read::Absent;
    // A text such as 1,2 comes back from the INI reader as a list, which is no integer.
    const QVariant held = stored(name);
    if (held.typeId() == QMetaType::QStringList)
        return Read::Bad;
    bool ok = false;
    // Parsed in 64 bits so that the range can be checked before narrowing: 2147483648 parses, but
    // is one above the limit and gives Bad.
    const qlonglong number = held.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return Read::Bad;
    value = static_cast<std::int32_t>(number);
    return Read::Ok;
}

SettingsStore::Read SettingsStore::readBool(const QString& name, bool& value) const
{
    if (!contains(name))
        return Read::Absent;
    const QString text = stored(name).toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return Read::Ok;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return Read::Ok;
    }
    // Neither word matched, so the integer rules decide: 2 gives true, 0 gives false, and "yes"
    // gives Bad with the caller's value untouched.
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
    const QVariant held = stored(name);
    // An unquoted comma makes the INI reader split the text into a list.
    value = held.typeId() == QMetaType::QStringList ? held.toStringList().join(QLatin1Char(',')) : held.toString();
    return Read::Ok;
}

void SettingsStore::writeInt(const QString& name, std::int32_t value)
{
    pending.insert(key(name), QString::number(value));
}

void SettingsStore::writeBool(const QString& name, bool value)
{
    writeInt(name, value ? 1 : 0);
}

void SettingsStore::writeString(const QString& name, const QString& value)
{
    pending.insert(key(name), value);
}

QByteArray SettingsStore::iniText()
{
    // The folder and the draft in it are removed when this object goes out of scope, on every
    // return.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/KelveRavazeru-settings-XXXXXX"));
    if (!scratch.isValid()) {
        failure = scratch.errorString();
        return {};
    }
    const QString draft = scratch.filePath(QStringLiteral("settings.ini"));
    QSettings copy(draft, QSettings::IniFormat);
    // The draft replaces the whole file, so keys outside the program's group are carried over too.
    // Pending values follow, to win over the old ones.
    for (const QString& name : settings.allKeys())
        copy.setValue(name, settings.value(name));
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        copy.setValue(it.key(), it.value());
    // Forces the draft onto the disk now; the plain read below would otherwise find no file or an
    // old one.
    copy.sync();
    QFile file(draft);
    QByteArray text;
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    // QSettings keeps quiet about a cut file: read the draft back and compare every value.
    const QSettings check(draft, QSettings::IniFormat);
    bool whole = copy.status() == QSettings::NoError && check.status() == QSettings::NoError &&
                 check.allKeys() == copy.allKeys();
    for (const QString& name : copy.allKeys())
        whole = whole && check.value(name) == copy.value(name);
    if (whole)
        return text;
    // QSettings gives no reason and may not notice at all: a probe as long as the text it had to
    // write (at least its names and values, else one byte more than the draft holds) asks the system.
    qsizetype needed = text.size() + 1;
    // The 2 stands for the equals sign and the line end of each entry.
    qsizetype values = 0;
    for (const QString& name : copy.allKeys())
        values += name.size() + copy.value(name).toString().toUtf8().size() + 2;
    // The probe lies beside the draft, so it meets the same full disk or quota, and AtomicFile
    // reports the cause that QSettings leaves out.
    AtomicFile probe(scratch.filePath(QStringLiteral("probe")));
    if (probe.open() && probe.write(std::string(static_cast<std::size_t>(std::max(needed, values)), '\n')) &&
        probe.commit())
        failure = QStringLiteral("The settings text could not be made in full.");
    else
        failure = probe.errorReason();
    return {};
}

bool SettingsStore::sync()
{
    failure.clear();
    // With nothing to save, this only lets QSettings take in changes made to the file by others.
    if (pending.isEmpty()) {
        settings.sync();
        return true;
    }
    const QByteArray text = iniText();
    // Something is pending here, so a good text has at least one entry; empty means failure, with
    // the reason already set.
    if (text.isEmpty())
        return false;
    const QString path = settings.fileName();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        failure = QStringLiteral("Its folder cannot be made.");
        return false;
    }
    // From here to the commit the old file stays in place. A failure leaves the pending values
    // held, so a later sync() can try again.
    AtomicFile file(path);
    if (!file.open(AtomicFile::Access::OwnerOnly) ||
        !file.write(text.constData(), static_cast<std::size_t>(text.size())) || !file.commit()) {
        failure = file.errorReason();
        return false;
    }
    pending.clear();
    // Reads back what is now on the disk.
    settings.sync();
    return true;
}

QString SettingsStore::fileName() const
{
    return settings.fileName();
}
