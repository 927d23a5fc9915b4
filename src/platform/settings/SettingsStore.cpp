// The per-user settings store: an INI group of named values.
#include "platform/settings/SettingsStore.h"

#include "platform/files/AtomicFile.h"
#include "platform/text/TextRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <limits>

namespace {

const QString organisation = QStringLiteral("Norvane");
const QString application = QStringLiteral("Pelorix");
const QString group = QStringLiteral("Initialisation/KelveRavazeru");

// Far above what the program and its neighbours in the file ever write.
constexpr std::size_t maxSettingsFileSize = 1u << 20;
// Names listed in the start-up message before "and N more".
constexpr qsizetype maxNamedItems = 10;

// "a", "a and b", "a, b and c"; beyond the first ten, "and N more".
QString listed(const QStringList& items)
{
    QStringList named = items.mid(0, maxNamedItems);
    if (items.size() > maxNamedItems)
        named += QStringLiteral("%1 more").arg(items.size() - maxNamedItems);
    if (named.size() == 1)
        return named.front();
    const QString last = named.takeLast();
    return named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// A name as a message shows it: nothing past "mapServiceKey", in any letter case, since a key
// pasted straight after the name ("mapServiceKeyAIza") would be shown whole; "[...]" marks the cut.
QString shownName(const QString& name)
{
    static const QString key = QStringLiteral("mapServiceKey");
    const qsizetype at = name.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0 || name.size() == at + key.size())
        return name;
    return name.left(at + key.size()) + QStringLiteral("[...]");
}

// What a message says of a line it could not read: its number, and the name before "=" where
// there is one. Nothing else of the line is shown: it may be a piece of a value, the access key
// wrapped onto a line of its own, say.
QString mentionedLine(const SettingsText::UnreadLine& line)
{
    const qsizetype equals = line.text.indexOf(QLatin1Char('='));
    QString name = equals < 0 ? QString() : shownName(line.text.left(equals).trimmed());
    if (name.isEmpty())
        return QString::number(line.number);
    if (name.size() > 40)
        name = name.left(37) + QStringLiteral("...");
    return QStringLiteral("%1 (\"%2\")").arg(line.number).arg(name);
}

// Where QSettings keeps the program's INI file, found without touching it: QSettings reads its files
// as soon as it is made, and would wait for ever on a named pipe at that path. A format of the
// program's own takes the INI folder (QSettings::setPath included) and names a file that is not
// there; only its extension differs.
QString settingsFilePath()
{
    static const QString probeExtension = QStringLiteral("kelve-path");
    static const QSettings::Format probe = QSettings::registerFormat(probeExtension, nullptr, nullptr);
    QString name = QSettings(probe, QSettings::UserScope, organisation, application).fileName();
    name.chop(probeExtension.size());
    return name + QStringLiteral("ini");
}

// A file the user made read-only: its owner may not write it (the mode, not access(2), which
// lets root write anything).
bool isReadOnlyFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && !(file.permissions() & QFileDevice::WriteOwner);
}

} // namespace

SettingsStore::SettingsStore()
    : path(settingsFilePath())
{
    load();
}

QString SettingsStore::groupName()
{
    return group;
}

bool SettingsStore::load()
{
    text.reset();
    readFailure.clear();
    readOnly = false;
    const WholeFileRead read = readRegularFile(QFile::encodeName(path).toStdString(), maxSettingsFileSize);
    switch (read.status) {
    case WholeFileRead::Status::Read:
        text.emplace(read.text, group);
        readOnly = isReadOnlyFile(path);
        return true;
    case WholeFileRead::Status::Missing:
        text.emplace(std::string(), group);
        return true;
    case WholeFileRead::Status::NotRegular:
        readFailure = QStringLiteral("It is not a file.");
        break;
    case WholeFileRead::Status::TooLarge:
        readFailure = QStringLiteral("It is larger than %1 MB.").arg(maxSettingsFileSize >> 20);
        break;
    case WholeFileRead::Status::Failed:
        readFailure = QString::fromStdString(read.error) + QLatin1Char('.');
        break;
    }
    return false;
}

bool SettingsStore::exists() const
{
    return text && !text->names().empty();
}

bool SettingsStore::contains(const QString& name) const
{
    return pending.contains(name) || (text && text->value(name));
}

std::optional<QString> SettingsStore::stored(const QString& name) const
{
    const auto waiting = pending.constFind(name);
    if (waiting != pending.cend())
        return *waiting;
    const std::optional<SettingsText::Value> value = text ? text->value(name) : std::nullopt;
    if (!value)
        return std::nullopt;
    if (!value->readable) {
        refuse(name);
        return QString();
    }
    return value->text;
}

void SettingsStore::refuse(const QString& name) const
{
    if (!refusedNames.contains(name)) {
        refusedNames.insert(name);
        refused += name;
    }
}

SettingsStore::Read SettingsStore::readInt(const QString& name, std::int32_t& value) const
{
    if (!contains(name))
        return Read::Absent;
    bool ok = false;
    const qlonglong number = stored(name).value_or(QString()).trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
        refuse(name);
        return Read::Bad;
    }
    value = static_cast<std::int32_t>(number);
    return Read::Ok;
}

SettingsStore::Read SettingsStore::readBool(const QString& name, bool& value) const
{
    if (!contains(name))
        return Read::Absent;
    const QString held = stored(name).value_or(QString()).trimmed();
    if (held.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return Read::Ok;
    }
    if (held.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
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
    const auto waiting = pending.constFind(name);
    if (waiting == pending.cend() && !text->value(name)->readable) {
        refuse(name);
        return Read::Bad;
    }
    value = stored(name).value_or(QString());
    return Read::Ok;
}

QString SettingsStore::ignoredMessage() const
{
    const QString file = QDir::toNativeSeparators(path);
    if (!readFailure.isEmpty())
        return QStringLiteral("The settings file %1 could not be read. %2 The program starts with its defaults and "
                              "leaves the file as it is.")
            .arg(file, readFailure);
    if (!text)
        return {};
    // Every value of the group that cannot be taken as text, whoever reads it later.
    for (const QString& name : text->names()) {
        if (!text->value(name)->readable)
            refuse(name);
    }
    QStringList items;
    if (!refused.isEmpty()) {
        QStringList names;
        for (const QString& name : refused)
            names += shownName(name);
        items += (refused.size() == 1 ? QStringLiteral("the value of ") : QStringLiteral("the values of ")) +
                 listed(names);
    }
    QStringList lines;
    for (const SettingsText::UnreadLine& line : text->unreadLines())
        lines += mentionedLine(line);
    if (!lines.isEmpty())
        items += (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + listed(lines);
    QStringList said;
    if (!items.isEmpty())
        said += QStringLiteral("Some settings in %1 could not be read and were ignored: %2. The program uses its "
                               "defaults for them.")
                    .arg(file, items.join(QStringLiteral(", and ")));
    if (readOnly)
        said += QStringLiteral("The settings file %1 is read-only: the program reads it, but the settings of this "
                               "session will not be kept.")
                    .arg(file);
    return said.join(QLatin1Char(' '));
}

void SettingsStore::writeInt(const QString& name, std::int32_t value)
{
    pending.insert(name, QString::number(value));
}

void SettingsStore::writeBool(const QString& name, bool value)
{
    writeInt(name, value ? 1 : 0);
}

void SettingsStore::writeString(const QString& name, const QString& value)
{
    pending.insert(name, value);
}

bool SettingsStore::sync()
{
    failure.clear();
    if (pending.isEmpty())
        return true;
    // What others wrote since this store was made is kept: the file is read again first.
    if (!load()) {
        failure = QStringLiteral("It could not be read, so it was left as it is. %1").arg(readFailure);
        return false;
    }
    if (readOnly) {
        failure = QStringLiteral("It is read-only, so it was left as it is.");
        return false;
    }
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        text->set(it.key(), it.value());
    const std::string bytes = text->bytes();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        failure = QStringLiteral("Its folder cannot be made.");
        load();
        return false;
    }
    AtomicFile file(path);
    if (!file.open(AtomicFile::Access::OwnerOnly) || !file.write(bytes) || !file.commit()) {
        failure = file.errorReason();
        load();
        return false;
    }
    pending.clear();
    return true;
}
