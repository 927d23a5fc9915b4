#pragma once

#include <QAbstractItemView>
#include <QTest>

// A double click on an item view cell as a user makes it. QTest::mouseDClick alone does not make
// an item view emit its double click: it needs the press and release before.
inline void doubleClickIndex(QAbstractItemView* view, const QModelIndex& index,
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint centre = view->visualRect(index).center();
    QWidget* target = view->viewport();
    QTest::mousePress(target, Qt::LeftButton, modifiers, centre);
    QTest::mouseRelease(target, Qt::LeftButton, modifiers, centre);
    QTest::mouseDClick(target, Qt::LeftButton, modifiers, centre);
    QTest::mouseRelease(target, Qt::LeftButton, modifiers, centre);
}

// The same on the survey string grid's cell (col, row); col and row count the header column and
// row, so the first node is (1, 1).
template <class Grid>
void doubleClickCell(Grid* grid, int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    doubleClickIndex(grid, grid->model()->index(row - 1, col - 1), modifiers);
}
