// The sheet table.
#include "sheets/SheetTable.h"

#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// Columns come first in reset and in cell addresses: reset(3, 4) makes three columns and four
// rows, and (2, 3) is the last cell of both.
TEST(SheetTableTest, ResizingKeepsCellsThatRemainAndKeepsTheMinimumCounts)
{
    SheetTable t;
    t.reset(3, 4);
    t.setCell(2, 3, QStringLiteral("c"));
    t.setCell(0, 1, QStringLiteral("a"));
    t.setRowCount(10);
    t.setColCount(5);
    EXPECT_EQ(t.cell(2, 3).toStdString(), "c");
    EXPECT_EQ(t.cell(0, 1).toStdString(), "a");
    EXPECT_TRUE(t.cell(4, 9).isEmpty());

    t.setRowCount(2);
    t.setColCount(1);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.cell(0, 1).toStdString(), "a");
    EXPECT_TRUE(t.cell(2, 3).isEmpty()); // outside: empty, no failure

    // Counts below the minimum do not throw. The sheet stays at two rows and one column.
    t.setRowCount(0);
    t.setColCount(-3);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.colCount(), 1);

    // Unlike resizing, reset drops the texts: (0, 1) held "a" and lies inside the new size as
    // well.
    t.reset(2, 3);
    EXPECT_TRUE(t.cell(0, 1).isEmpty());
}

TEST(SheetTableTest, WritesOutsideTheSheetAndOversizedSheetsAreRefused)
{
    SheetTable t;
    t.reset(2, 2);
    EXPECT_THROW(t.setCell(2, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(t.setCell(0, 2, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(t.setCell(-1, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(t.setColWidth(5, 10), std::out_of_range);
    EXPECT_THROW(t.setRowCount(SheetTable::maxStoredRows + 1), std::length_error);
    EXPECT_THROW(t.reset(2, SheetTable::maxStoredRows + 1), std::length_error);
    EXPECT_THROW(t.setColCount(SheetTable::maxColCount + 1), std::length_error);
    // The refused calls, among them a reset with too many rows, have left the row count as it was.
    EXPECT_EQ(t.rowCount(), 2);
}

TEST(SheetTableTest, DefaultWidthDiscardsColumnWidths)
{
    SheetTable t;
    t.reset(3, 2);
    t.setDefaultColWidth(60);
    t.setColWidth(1, 120);
    EXPECT_EQ(t.panelWidth(), 40 + 60 + 120 + 60);
    t.setDefaultColWidth(58);
    EXPECT_EQ(t.colWidth(1), 58);
    EXPECT_EQ(t.panelWidth(), 40 + 3 * 58);
}

// The listener counts a change as finished before it compares, so the check fails if an end is
// announced without its own start or while another change is still open.
struct CountingListener : SheetTable::Listener {
    void sheetAboutToChange() override { ++before; }
    void sheetChanged() override
    {
        ++after;
        EXPECT_EQ(before, after);
    }
    int before = 0;
    int after = 0;
};

TEST(SheetTableTest, NestedChangeScopesAnnounceOnce)
{
    SheetTable t;
    CountingListener listener;
    t.setListener(&listener);
    {
        // Scopes end in reverse order, inner first. The start is announced by the time both are
        // open, the end only once both are closed.
        SheetTable::ChangeScope outer(t);
        SheetTable::ChangeScope inner(t);
        EXPECT_EQ(listener.before, 1);
        EXPECT_EQ(listener.after, 0);
    }
    EXPECT_EQ(listener.after, 1);

    // A copy takes no listener along, so changes to it are not announced to the listener of the
    // source.
    const SheetTable copy = t;
    EXPECT_EQ(copy.listener(), nullptr);
}

// ---------------------------------------------------------------- number texts


} // namespace
