// The sheets' table models and their column widths.
#include "SheetFixture.h"

#include "view/SheetTableModel.h"

#include "support/ElidedTexts.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

namespace {

// Sheet row 0 becomes the horizontal header, so model row r is sheet row r + 1. One receiver gives
// five sheet rows (header, P1 to P3, a blank one) and four model rows, with the blank one at index
// 3.
TEST_F(SheetTest, ModelShowsHeaderRowAsHeaderAndDataBelow)
{
    receiverAt(2, 3, 3, {1});
    bind();
    // The model is made before the refresh, so the texts read below are ones that reached it
    // through a later change of the table.
    SheetTableModel model(receivers);
    sheet.refresh();
    EXPECT_EQ(model.rowCount(), receivers.rowCount() - 1);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kr"));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Survey numbers"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("P1"));
    EXPECT_EQ(model.data(model.index(2, 6)).toString(), QStringLiteral("1"));
    EXPECT_EQ(SheetTableModel::sheetRow(model.index(2, 6)), 3);
    EXPECT_TRUE(model.data(model.index(3, 0)).toString().isEmpty());
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // The id column is drawn like a fixed column.
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
}

TEST_F(SheetTest, RefreshResetsTheModelOnceAndTheViewFollowsTheLayout)
{
    receiverAt(2, 3, 3);
    bind();
    SheetTableModel model(receivers);
    QWidget panel;
    QTableView* view = new QTableView(&panel);
    model.attach(view, &panel);
    // The spy starts after attach, so a reset made by attaching would not be counted with those of
    // the two refreshes.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Sums the widths the view really uses. The sheet's widths are only lower limits, so a column
    // widened for its texts must widen the panel by the same amount.
    const auto columnsTotal = [&] {
        int total = 0;
        for (int c = 0; c < view->horizontalHeader()->count(); ++c)
            total += view->columnWidth(c);
        return total;
    };

    refresh(3);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(view->model(), &model);
    EXPECT_EQ(view->horizontalHeader()->count(), 8);
    // The sheet's widths are the least a column gets.
    EXPECT_GE(view->columnWidth(0), 40);
    EXPECT_GE(view->columnWidth(4), 60);
    EXPECT_GE(view->columnWidth(7), 85);
    EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), 21);
    EXPECT_TRUE(view->verticalHeader()->isHidden());
    EXPECT_EQ(panel.width(), 40 + columnsTotal());

    refresh(0);
    EXPECT_EQ(resets.count(), 2);
    // One coordinate column fewer than under form 3: column 4 turns from a narrow column of at
    // least 60 into a wide one of at least 120, and the panel has to follow.
    EXPECT_EQ(view->horizontalHeader()->count(), 7);
    EXPECT_GE(view->columnWidth(4), 120);
    EXPECT_EQ(panel.width(), 40 + columnsTotal());
    EXPECT_EQ(view->model()->data(view->model()->index(1, 1)).toString(), QStringLiteral("P2"));
}

TEST_F(SheetTest, ColumnsAreWideEnoughForTheirTextsInTheViewsFont)
{
    // Large UTM values, long survey-number lists and a big font: nothing may be cut.
    makeGrid(2500.0, 2500.0);
    receiverAt(2, 38, 38, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    dipole(7, GridPos{1, 1}, GridPos{39, 39}, {100, 200, 300});
    bind();
    SheetTableModel rx(receivers);
    SheetTableModel tx(dipoles);
    SheetTableModel mp(measurePoints);
    for (int form : {0, 1, 3}) {
        for (int points : {8, 14}) {
            // Each pass takes new views and sets their font before attaching, so no width worked
            // out for another font size or form is carried over.
            QTableView rxView, txView, mpView;
            for (QTableView* v : {&rxView, &txView, &mpView}) {
                QFont font = v->font();
                font.setPointSize(points);
                v->setFont(font);
            }
            rx.attach(&rxView);
            tx.attach(&txView);
            mp.attach(&mpView);
            refresh(form);
            for (QTableView* v : {&rxView, &txView, &mpView})
                EXPECT_EQ(elided::tableCells(*v), QStringList()) << form << " " << points;
            // The models outlive the views of one pass, so each is given a null view before the
            // views go out of scope.
            rx.attach(nullptr);
            tx.attach(nullptr);
            mp.attach(nullptr);
        }
    }
}

} // namespace
