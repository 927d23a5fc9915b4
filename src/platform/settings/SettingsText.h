#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// The text of an INI settings file as its lines, for one group of values in it. The group's values
// are read from the lines that hold them and written back into those lines; every other line
// (other groups, comments, lines that cannot be read) is kept byte for byte, so a write never moves
// or loses what the program did not read. Sections, keys and values are spelt as QSettings writes
// them ("[Initialisation]" then "KelveRavazeru\Top=12"). Unlike QSettings, a line that cannot be
// read ("[Unclosed group", "no equals sign", an unclosed quote) stands alone: it starts no section
// and runs into no other line.
class SettingsText {
public:
    struct Value {
        QString text;
        // False for a value the program cannot take as text: an unclosed quote, a lone backslash at
        // the end, or a QSettings typed value such as "@Variant(...)".
        bool readable = true;
    };
    // A line of the group's sections that could not be read.
    struct UnreadLine {
        int number = 0; // from 1
        QString text;
    };

    // `group` is a path such as "Initialisation/KelveRavazeru".
    SettingsText(const std::string& bytes, QString group);

    // The group's value of `name` as the file holds it (the last line of that name counts).
    std::optional<Value> value(const QString& name) const;
    // Names of the group's values, in the order they first appear.
    const std::vector<QString>& names() const;
    // Lines of the sections the group lives in that could not be read.
    std::vector<UnreadLine> unreadLines() const;

    // Replaces the value in the line that holds it, or adds a line to the group's section (a new
    // section at the end when the file has none).
    void set(const QString& name, const QString& text);
    // The whole text, with the changes.
    std::string bytes() const;

    // The INI forms of a value, as QSettings writes and reads them.
    static std::string escapedValue(const QString& text);
    static Value unescapedValue(const std::string& raw);

private:
    enum class Kind { Blank, Comment, Section, Key, Unread };
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\n", "\r\n" or "" for a last line without one
        Kind kind = Kind::Blank;
        QString section; // the section it lies in (its own name for a section line)
        QString key;     // a key line's full path
        std::size_t valueStart = 0; // where a key line's value begins
    };

    void parse(const std::string& bytes);
    // Finds the lines of the group's values again, after the lines changed.
    void index();
    // The name within the group a full key path stands for, or an empty text.
    QString nameOf(const QString& fullKey) const;
    // The section the group's lives in (the group itself or one of the sections above it).
    bool isGroupSection(const QString& section) const;
    std::string lineEnd() const;

    QString group;
    std::string leading; // a byte-order mark before the first line, or nothing
    std::vector<Line> lines;
    QHash<QString, std::size_t> lastLineOf; // the line of each of the group's values that counts
    std::vector<QString> nameOrder;
    std::optional<std::size_t> lastGroupLine;
};
