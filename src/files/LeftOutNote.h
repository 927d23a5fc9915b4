#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// Things of a file named in a note; a file of thousands would make it a page.
inline constexpr std::size_t leftOutNamed = 10;

// "a", "a and b", "a, b and c"; with `more` others after them, "a, b and 3 more".
QString joinedNames(const QStringList& names, std::size_t more = 0);

// The note on what of a file was left out, such as "2 electrodes of the file could not be placed on
// the grid: receiver 2 P1 and dipole 4 CB.": `count` things, `names` the first of them in order, of
// which at most leftOutNamed are named and the rest counted. `noun` and `nouns` name one thing and
// several. Empty for a count of 0.
QString leftOutNote(std::size_t count, const QString& noun, const QString& nouns, const QString& what,
                    const QStringList& names);

// Numbers of lines of a text file (the first is 1): how many were added, and the lowest
// leftOutNamed of them in ascending order, whatever the order they came in.
class LineNumbers {
public:
    void add(std::size_t line);
    std::size_t count() const { return total; }
    const std::vector<std::size_t>& lowest() const { return kept; }

private:
    std::size_t total = 0;
    std::vector<std::size_t> kept;
};

// The same note naming the things by their lines: "3 lines of the file could not be read: lines 4,
// 5 and 6.", "1 electrode of the file ...: line 9.".
QString leftOutNote(const LineNumbers& lines, const QString& noun, const QString& nouns, const QString& what);
