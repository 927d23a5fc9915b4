// The note that names what a reader left out of a file, and the line numbers it names.
#include "files/LeftOutNote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the sentence that leftOutNote builds from a count, a noun in both numbers, a reason and
// the names, and the joinedNames list for names alone. The count picks the noun and the "more"
// tail, so fewer names than counted still give a true total. One test hands over names, the other
// a LineNumbers, which takes lines in any order and keeps the lowest ten.
TEST(LeftOutNote, NamesAtMostTenAndCountsTheRest)
{
    const QStringList twelve{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    struct Case {
        std::size_t count;
        QStringList names;
        const char* text;
    } cases[] = {
        {0, {}, ""},
        {1, {"receiver 7 P1"}, "1 electrode of the file could not be placed on the grid: receiver 7 P1."},
        {2, {"a", "b"}, "2 electrodes of the file could not be placed on the grid: a and b."},
        {3, {"a", "b", "c"}, "3 electrodes of the file could not be placed on the grid: a, b and c."},
        {12, twelve, "12 electrodes of the file could not be placed on the grid: a, b, c, d, e, f, g, h, i, j and 2 more."},
        // A reader that kept fewer names than it counted.
        {5, {"a", "b"}, "5 electrodes of the file could not be placed on the grid: a, b and 3 more."},
    };
    // The tail is the count less the names written: twelve names write ten and leave 2, while a
    // count of 5 with two names leaves 3.
    for (const Case& c : cases) {
        EXPECT_EQ(leftOutNote(c.count, QStringLiteral("electrode"), QStringLiteral("electrodes"),
                              QStringLiteral("could not be placed on the grid"), c.names)
                      .toStdString(),
                  c.text);
    }
    EXPECT_EQ(joinedNames({}).toStdString(), "");
    EXPECT_EQ(joinedNames({"31N"}).toStdString(), "31N");
    EXPECT_EQ(joinedNames({"31N", "32N", "32S"}).toStdString(), "31N, 32N and 32S");
}

TEST(LeftOutNote, LinesAreNamedLowestFirstWhateverTheirOrder)
{
    const auto note = [](const LineNumbers& lines) {
        return leftOutNote(lines, QStringLiteral("line"), QStringLiteral("lines"), QStringLiteral("could not be read"))
            .toStdString();
    };
    LineNumbers lines;
    EXPECT_EQ(note(lines), "");
    lines.add(9);
    EXPECT_EQ(note(lines), "1 line of the file could not be read: line 9.");
    for (std::size_t line : {6, 4, 5})
        lines.add(line);
    EXPECT_EQ(note(lines), "4 lines of the file could not be read: lines 4, 5, 6 and 9.");

    // Lines placed in the order of their devices, not of the file: the lowest ten stay.
    LineNumbers read;
    for (std::size_t line = 20; line < 40; ++line)
        read.add(line);
    for (std::size_t line : {50, 3, 30, 1, 12})
        read.add(line);
    // Twenty lines from the loop and five more: 30 is in already and counts again.
    EXPECT_EQ(read.count(), 25u);
    // 3, 1 and 12 push 29, 28 and 27 out of the ten; 50 and the second 30 lie above them and raise
    // just the count.
    EXPECT_EQ(read.lowest(), (std::vector<std::size_t>{1, 3, 12, 20, 21, 22, 23, 24, 25, 26}));
    EXPECT_EQ(note(read), "25 lines of the file could not be read: lines 1, 3, 12, 20, 21, 22, 23, 24, 25, 26 and 15 more.");
}

} // namespace
