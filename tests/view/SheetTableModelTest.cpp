// The sheets' table models and their column widths.
#include "support/SheetFixture.h"

#include "view/SheetTableModel.h"

#include "support/ElidedTexts.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

namespace {

TEST_F(SheetTest, ModelShowsHeaderRowAsHeaderAndDataBelow)
{
    receiverAt(2, 3, 3, {1});
    bind();
    SheetTableModel model(receivers);
    sheet.refresh();
    EXPECT_EQ(model.rowCount(), receivers.rowCount() - 1);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kr"));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Survey numbers"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("P1"));
    EXPECT_EQ(model.data(model.index(2, 6)).toString(), QStringLiteral("1"));
    EXPECT_EQ(model.sheetRow(model.index(2, 6)), 3);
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
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const auto columnsTotal = [&] {
        int total = 0;
        for (int c = 0; c < view->horizontalHeader()->count(); ++c)
            total += view->columnWidth(c);
        return total;
    };

    refresh(CoordinateFormat::Utm);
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

    refresh(CoordinateFormat::LatLongDecimal);
    EXPECT_EQ(resets.count(), 2);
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
    for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
        for (int points : {8, 14}) {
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
                EXPECT_EQ(elided::tableCells(*v), QStringList()) << int(form) << " " << points;
            rx.attach(nullptr);
            tx.attach(nullptr);
            mp.attach(nullptr);
        }
    }
}

// Columns are sized from the widest texts they can hold, not from their rows: surveys whose texts
// reach the edges of every column's values (far origins in each hemisphere and polar region, wide
// spacings, electrodes off the nodes, current electrodes off the grid and at infinity, dipoles
// that make K huge, long survey-number lists) show every text whole in every coordinate form and
// decimal separator.
TEST_F(SheetTest, EveryTextFitsTheWidthItsColumnWasGivenBeforeAnyRowWasRead)
{
    const struct {
        const char* name;
        double latitude;
        double longitude;
        double spacing;
    } sites[] = {
        {"mid-latitude", 45.5, -73.25, 2500.0},   {"south-east polar", -89.4, 179.95, 25.0},
        {"north-west polar", 89.4, -179.95, 25.0}, {"just south of the equator", -0.0004, 177.5, 250.0},
        {"southern UTM", -33.9, 18.4, 0.5},
    };
    for (const auto& site : sites) {
        origin = makeGeoCoords(site.latitude, site.longitude);
        grid = KelverGrid();
        makeGrid(site.spacing, site.spacing, 30.0);
        receiverAt(2, 38, 38, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        // Moved off the nodes, as on the map, and P1 near P2.
        receiverAt(3, 3, 3, {1});
        ASSERT_TRUE(grid.moveElectrode(3, 2, 1.25, 39.5, 3, ElectrodeType::P1));
        ASSERT_TRUE(grid.moveElectrode(4, 3, 39.75, 1.0, 3, ElectrodeType::P3));
        receiverAt(4, 20, 20, {1, 100});
        ASSERT_TRUE(grid.moveElectrode(20, 19, 19.4, 20.0, 4, ElectrodeType::P1));
        dipole(7, GridPos{1, 1}, GridPos{39, 39}, {100, 200, 300, 1});
        dipole(8, GridPos{3, 7}, GridPos{99999, 99999}, {1}, true);
        dipole(9, GridPos{5, 30}, GridPos{9998.5, -3000}, {2}, true);
        // CA and CB mirrored across receiver 2's first channel: K as large as its format writes.
        dipole(10, GridPos{37, 30}, GridPos{39, 30}, {1});
        for (QLocale locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
            QLocale::setDefault(locale);
            for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
                SCOPED_TRACE(std::string(site.name) + " " + locale.name().toStdString() + " " + std::to_string(int(form)));
                bind(form);
                SheetTableModel rx(receivers);
                SheetTableModel tx(dipoles);
                SheetTableModel mp(measurePoints);
                QTableView rxView, txView, mpView;
                rx.attach(&rxView);
                tx.attach(&txView);
                mp.attach(&mpView);
                refresh(form);
                ASSERT_GT(measurePoints.rowCount(), 2);
                for (QTableView* v : {&rxView, &txView, &mpView})
                    EXPECT_EQ(elided::tableCells(*v), QStringList());
            }
        }
    }
}

} // namespace
