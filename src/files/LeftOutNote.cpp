// The one text that names what of a file was left out, for every reader that leaves things out.
#include "files/LeftOutNote.h"

#include <algorithm>

QString joinedNames(const QStringList& names, std::size_t more)
{
    QStringList all = names;
    if (more > 0)
        all << QStringLiteral("%1 more").arg(more);
    if (all.size() <= 1)
        return all.join(QString());
    const QString last = all.takeLast();
    return all.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString leftOutNote(std::size_t count, const QString& noun, const QString& nouns, const QString& what,
                    const QStringList& names)
{
    if (count == 0)
        return {};
    const std::size_t named = std::min({count, leftOutNamed, static_cast<std::size_t>(names.size())});
    return QStringLiteral("%1 %2 of the file %3: %4.")
        .arg(QString::number(count), count == 1 ? noun : nouns, what,
             joinedNames(names.mid(0, static_cast<qsizetype>(named)), count - named));
}

void LineNumbers::add(std::size_t line)
{
    ++total;
    // Lines mostly come in order: then the list fills once and stays.
    if (kept.size() == leftOutNamed && line >= kept.back())
        return;
    kept.insert(std::upper_bound(kept.begin(), kept.end(), line), line);
    if (kept.size() > leftOutNamed)
        kept.pop_back();
}

QString leftOutNote(const LineNumbers& lines, const QString& noun, const QString& nouns, const QString& what)
{
    QStringList names;
    for (std::size_t line : lines.lowest())
        names << QString::number(line);
    if (!names.isEmpty())
        names.front().prepend(lines.count() == 1 ? QStringLiteral("line ") : QStringLiteral("lines "));
    return leftOutNote(lines.count(), noun, nouns, what, names);
}
