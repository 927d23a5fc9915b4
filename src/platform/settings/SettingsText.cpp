// An INI settings file as lines: one group's values read and written in place, the rest kept as it is.
#include "platform/settings/SettingsText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// A carriage return is no blank here; parse() has moved the one at a line's end into Line::end
// before it trims.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Takes blanks off both ends and leaves inner ones; a text of blanks alone gives an empty string,
// which parse() takes for a blank line or a missing key.
std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Gives -1 for a character that is no hex digit, which the callers use to end or reject an escape.
// Both letter cases count, since escapedKey() writes capitals and escapedValue() small letters.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// "a//b/" -> "a/b", as QSettings normalises a key path.
QString normalisedPath(const QString& path)
{
    // Nothing to normalise unless a slash leads, trails or is doubled, so the usual path comes
    // back without being split.
    if (!path.startsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')) && !path.contains(QLatin1String("//")))
        return path;
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// A section or key name as written: "\" stands for "/", "%XX" and "%UXXXX" for other characters.
QString unescapedKey(const std::string& raw)
{
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    // Testing the raw bytes is enough: in UTF-8 neither "\" nor "%" can be part of a longer
    // character.
    if (raw.find_first_of("\\%") == std::string::npos)
        return text;
    QString key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            key += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < text.size() && text[i + 1] == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            int value = 0;
            // Checked before the digits are read, so a "%" near the end of the text never reads
            // past it.
            bool ok = from + digits <= text.size();
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int d = hexDigit(text[from + k]);
                ok = d >= 0;
                value = value * 16 + d;
            }
            // "%20" gives 2 * 16 + 0 = 32, a space. `i` is left on the last digit and the loop
            // steps past it. When a digit is missing or wrong, `value` is dropped and the "%" is
            // kept as a plain character.
            if (ok) {
                key += QChar(static_cast<char16_t>(value));
                i = from + digits - 1;
                continue;
            }
        }
        key += c;
    }
    return key;
}

// The reverse of unescapedKey(), and pure ASCII: a space becomes "%20" and U+0436 becomes
// "%U0436". It goes by UTF-16 units, so a character outside the basic plane is written as two "%U"
// escapes, which unescapedKey() joins into the same pair.
std::string escapedKey(const QString& key)
{
    std::string out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == '/')
            out += '\\';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
                 u == '.')
            out += static_cast<char>(u);
        else
            out += (u < 0x100 ? QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0'))
                              : QStringLiteral("%U%1").arg(uint(u), 4, 16, QLatin1Char('0')))
                       .toUpper()
                       .toStdString();
    }
    return out;
}

// The characters written as a backslash and a letter, and those letters.
constexpr std::pair<char16_t, char> letterEscapes[] = {{'\\', '\\'}, {'"', '"'},  {'\a', 'a'}, {'\b', 'b'},
                                                       {'\f', 'f'},   {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'},
                                                       {'\v', 'v'}};

// Gives 0 when the character has no letter form, which escapedValue() tests as false. A null
// character is not in the table either, so it goes on to the "\x" form.
char escapeLetterOf(char16_t character)
{
    for (const auto& [c, letter] : letterEscapes) {
        if (c == character)
            return letter;
    }
    return 0;
}

// What "\<letter>" stands for; the quote marks and "?" stand for themselves.
char16_t characterOfEscape(char letter)
{
    for (const auto& [c, l] : letterEscapes) {
        if (l == letter)
            return c;
    }
    return static_cast<unsigned char>(letter);
}

} // namespace

// The group path is normalised like the section and key paths in parse(), because nameOf() and
// isGroupSection() compare them as plain text.
SettingsText::SettingsText(const std::string& bytes, QString groupPath) : group(normalisedPath(groupPath))
{
    parse(bytes);
}

// Splits the bytes into lines, gives each a kind by its first character that is not a blank, and
// carries the current section from line to line. What is cut from a line goes into `end`, so that
// `text` followed by `end` is again what was read; bytes() relies on this.
void SettingsText::parse(const std::string& bytes)
{
    QString section;
    // A byte-order mark, as editors may save it: read past it, as QSettings does, and kept.
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
        leading = byteOrderMark;
    std::size_t start = leading.size();
    // A newline at the very end of the file starts no further empty line, so writing the lines
    // back adds nothing.
    while (start < bytes.size()) {
        const std::size_t newline = bytes.find('\n', start);
        const std::size_t stop = newline == std::string::npos ? bytes.size() : newline;
        Line line;
        line.text.assign(bytes, start, stop - start);
        if (newline != std::string::npos)
            line.end.push_back('\n');
        start = stop + 1;
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end.insert(line.end.begin(), '\r');
        }
        // The trimmed copy serves to tell the kind of line; line.text keeps its blanks.
        const std::string trim = trimmed(line.text);
        if (trim.empty()) {
            line.kind = Kind::Blank;
        } else if (trim[0] == ';' || trim[0] == '#') {
            line.kind = Kind::Comment;
        } else if (trim[0] == '[') {
            if (trim.size() >= 2 && trim.back() == ']') {
                const std::string name = trim.substr(1, trim.size() - 2);
                // Keys under "[General]" have no section in their path, so the section is empty
                // for them.
                section = name == "General" ? QString() : normalisedPath(unescapedKey(name));
                line.kind = Kind::Section;
            } else {
                // `section` is left alone, so the keys that follow still belong to the section
                // before.
                line.kind = Kind::Unread;
            }
        } else {
            // The first "=" parts key from value; later ones belong to the value. In "Top = 12"
            // the key is "Top" and valueStart is 5, counted in the untrimmed text;
            // unescapedValue() drops the blank before 12.
            const std::size_t equals = line.text.find('=');
            const std::string key = equals == std::string::npos ? std::string() : trimmed(line.text.substr(0, equals));
            if (key.empty()) {
                line.kind = Kind::Unread;
            } else {
                line.kind = Kind::Key;
                // Section and key are joined into one path, so a value is found however the file
                // divides it: "KelveRavazeru\Top" under "[Initialisation]" and "Top" under
                // "[Initialisation\KelveRavazeru]" give the same key.
                line.key = normalisedPath(section.isEmpty() ? unescapedKey(key)
                                                            : section + QLatin1Char('/') + unescapedKey(key));
                line.valueStart = equals + 1;
            }
        }
        line.section = section;
        lines.push_back(std::move(line));
    }
    index();
}

// A key deeper in the group, with a further "/" after the prefix, also gives an empty text, so
// index() passes it over and its line is left untouched.
QString SettingsText::nameOf(const QString& fullKey) const
{
    const QString prefix = group + QLatin1Char('/');
    if (!fullKey.startsWith(prefix))
        return {};
    const QString name = fullKey.mid(prefix.size());
    return name.contains(QLatin1Char('/')) ? QString() : name;
}

// The added slash makes whole path parts match: "Initialisation" holds the group
// "Initialisation/KelveRavazeru", but "Init" does not. The empty section is left out, although a
// key there may still spell the group's full path and be indexed.
bool SettingsText::isGroupSection(const QString& section) const
{
    return !section.isEmpty() && (section == group || group.startsWith(section + QLatin1Char('/')));
}

// The index holds positions in `lines`, so it has to be rebuilt after an insertion. Replacing a
// value in its line moves nothing and needs no rebuild.
void SettingsText::index()
{
    lastLineOf.clear();
    nameOrder.clear();
    lastGroupLine.reset();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Key)
            continue;
        const QString name = nameOf(lines[i].key);
        if (name.isEmpty())
            continue;
        if (!lastLineOf.contains(name))
            nameOrder.push_back(name);
        // A later line of the same name takes the place of the earlier one, while nameOrder keeps
        // the first position.
        lastLineOf.insert(name, i);
        lastGroupLine = i;
    }
}

std::optional<SettingsText::Value> SettingsText::value(const QString& name) const
{
    const auto at = lastLineOf.constFind(name);
    if (at == lastLineOf.cend())
        return std::nullopt;
    const Line& line = lines[*at];
    // Decoded anew at each call, so a value changed by set() is read back from its line through
    // the same rules as one from the file.
    return unescapedValue(line.text.substr(line.valueStart));
}

const std::vector<QString>& SettingsText::names() const
{
    return nameOrder;
}

// Covers lines without a usable key or with an unclosed section name. A key line whose value
// cannot be taken is not among them; value() reports that through `readable`. Numbers follow the
// lines as now held, so an insertion by set() shifts those after it.
std::vector<SettingsText::UnreadLine> SettingsText::unreadLines() const
{
    std::vector<UnreadLine> unread;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Unread && isGroupSection(lines[i].section))
            unread.push_back({static_cast<int>(i + 1), QString::fromStdString(lines[i].text)});
    }
    return unread;
}

// Takes the first line end found, so added lines match a file with "\r\n"; an empty file gets
// "\n".
std::string SettingsText::lineEnd() const
{
    for (const Line& line : lines) {
        if (!line.end.empty())
            return line.end;
    }
    return "\n";
}

// `name` must be neither empty nor hold a "/": nameOf() would not recognise the new line's key,
// and value() would not find it.
void SettingsText::set(const QString& name, const QString& text)
{
    const std::string escaped = escapedValue(text);
    if (const auto held = lastLineOf.constFind(name); held != lastLineOf.cend()) {
        Line& line = lines[*held];
        // Everything after the "=" goes, a trailing ";" remark included. Earlier lines of the same
        // name stay, as the last one counts.
        line.text.replace(line.valueStart, std::string::npos, escaped);
        return;
    }
    // A new line: after the group's last value, else at the end of the last section it can live in.
    const std::string end = lineEnd();
    std::optional<std::size_t> at;
    QString section;
    if (lastGroupLine) {
        at = *lastGroupLine + 1;
        section = lines[*lastGroupLine].section;
    }
    // Searches from the end, and stops at the first section that fits because `at` is then set.
    for (std::size_t i = lines.size(); !at && i-- > 0;) {
        if (lines[i].kind == Kind::Section && isGroupSection(lines[i].section)) {
            section = lines[i].section;
            at = i + 1;
            for (std::size_t k = i + 1; k < lines.size() && lines[k].kind != Kind::Section; ++k) {
                // Blank lines before the next section stay behind the new line: with
                // "[Initialisation]", "Other=1", an empty line and "[View]", `at` becomes 2, right
                // after "Other=1".
                if (lines[k].kind != Kind::Blank)
                    at = k + 1;
            }
        }
    }
    if (!at) {
        // The group's first value: a section of its own at the end, named as QSettings names it.
        section = group.section(QLatin1Char('/'), 0, 0);
        // Without a line end here, the header would run on from the file's last line.
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = end;
        if (!lines.empty() && lines.back().kind != Kind::Blank)
            lines.push_back({"", end, Kind::Blank, lines.back().section, {}, 0});
        std::string header = "[";
        header.append(escapedKey(section)).append("]");
        lines.push_back({header, end, Kind::Section, section, {}, 0});
        at = lines.size();
    }
    // The same holds for a new line put after a last line that has no end.
    if (*at > 0 && lines[*at - 1].end.empty())
        lines[*at - 1].end = end;
    Line line;
    const QString full = group + QLatin1Char('/') + name;
    // The key is spelt relative to its section: under "Initialisation" (14 characters) the path is
    // cut from 15, giving "KelveRavazeru\Top=". Without a section the full path is written.
    line.text = escapedKey(section.isEmpty() ? full : full.mid(section.size() + 1)).append("=");
    // Taken before the value is added, so that it points just past the "=".
    line.valueStart = line.text.size();
    line.text += escaped;
    line.end = end;
    line.kind = Kind::Key;
    line.section = section;
    line.key = full;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*at), std::move(line));
    index();
}

std::string SettingsText::bytes() const
{
    std::string out = leading;
    for (const Line& line : lines)
        out.append(line.text).append(line.end);
    return out;
}

// Writes a text so that unescapedValue() gives it back. Blanks at either end need quotes, or they
// would be trimmed.
std::string SettingsText::escapedValue(const QString& text)
{
    QString out;
    bool quote = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    // A leading "@" is doubled, so that a text such as "@Variant(x)" is not taken for a typed
    // value; unescapedValue() removes one again.
    if (text.startsWith(QLatin1Char('@')))
        out += QLatin1Char('@');
    bool afterHex = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wasHex = afterHex;
        afterHex = false;
        if (const char letter = escapeLetterOf(u)) {
            out += QLatin1Char('\\');
            out += QLatin1Char(letter);
            continue;
        }
        // Unquoted, ";" would end the value and "," would split it into a list.
        if (u == ';' || u == ',' || u == '=')
            quote = true;
        // A hex digit right after a "\x" escape would be read as part of it.
        if (u < 0x20 || (wasHex && hexDigit(c) >= 0)) {
            out += QStringLiteral("\\x") + QString::number(u, 16);
            afterHex = true;
            continue;
        }
        out += c;
    }
    if (quote)
        out = QLatin1Char('"') + out + QLatin1Char('"');
    return out.toStdString();
}

// Reads one character at a time into `item`, which an unquoted comma or the end of the value
// finishes. From ` a , "b " ; note` come the items "a" and "b ", joined as "a,b ": blanks around
// items go, quoted ones stay, and the rest after ";" is dropped.
SettingsText::Value SettingsText::unescapedValue(const std::string& raw)
{
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    QStringList items;
    QString item;
    qsizetype kept = 0; // quoted or escaped characters at the item's end are not blanks to trim
    bool started = false;
    bool quoted = false;
    Value value;
    auto finishItem = [&] {
        qsizetype end = item.size();
        // Trims no further back than `kept`, which protects a quoted blank or an escaped tab at
        // the end.
        while (end > kept && item[end - 1].isSpace())
            --end;
        items += item.left(end);
        item.clear();
        kept = 0;
        started = false;
    };
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            started = true;
            // An empty pair of quotes also marks the item as started, so blanks after it are added
            // and then trimmed at its end.
            kept = item.size();
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size()) {
                // QSettings would join the next line to this one.
                value.readable = false;
                break;
            }
            const QChar e = text[++i];
            const char16_t u = e.unicode();
            switch (u) {
            case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case '"': case '\'': case '?':
            case '\\':
                item += QChar(characterOfEscape(static_cast<char>(u)));
                break;
            case 'x':
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                const bool hex = u == 'x';
                unsigned code = hex ? 0 : u - '0';
                // Takes as many digits as follow: "\101" gives 1, 8, then 65, the letter "A". The
                // limit at 0xFFFF keeps the sum from overflowing, so "\x12345" ends as 0xFFFF.
                while (i + 1 < text.size()) {
                    const int d = hex ? hexDigit(text[i + 1]) : (text[i + 1] >= QLatin1Char('0') &&
                                                                  text[i + 1] <= QLatin1Char('7')
                                                                      ? text[i + 1].unicode() - '0'
                                                                      : -1);
                    if (d < 0)
                        break;
                    code = std::min(code * (hex ? 16u : 8u) + static_cast<unsigned>(d), 0xFFFFu);
                    ++i;
                }
                item += QChar(static_cast<char16_t>(code));
                break;
            }
            default:
                // An unknown escape stands for nothing, as QSettings reads it.
                break;
            }
            started = true;
            kept = item.size();
            continue;
        }
        if (!quoted) {
            if (c == QLatin1Char(';'))
                break;
            if (c == QLatin1Char(',')) {
                finishItem();
                continue;
            }
            // Blanks before an item are skipped; later ones are added, since they may lie inside
            // the text, and finishItem() trims those at the end.
            if (!started && c.isSpace())
                continue;
        }
        item += c;
        started = true;
        if (quoted)
            kept = item.size();
    }
    if (quoted)
        value.readable = false;
    // The last item has no comma to finish it, and an empty value still gives one empty item. The
    // text is filled in even when `readable` is false.
    finishItem();
    // An unquoted comma made a list; the program reads it back as one text.
    value.text = items.join(QLatin1Char(','));
    // "@@Variant(x)" is the plain text "@Variant(x)", so the typed check must not see it once the
    // first "@" is gone.
    if (value.text.startsWith(QLatin1String("@@"))) {
        value.text.remove(0, 1);
    } else {
        // The name must be followed by "(": "@Variant(" is refused, while "@home" stays a readable
        // text.
        static const QRegularExpression typed(QStringLiteral("^@[A-Za-z]+\\("));
        if (typed.match(value.text).hasMatch())
            value.readable = false;
    }
    return value;
}
