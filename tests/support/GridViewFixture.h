#pragma once

#include "support/AppFixture.h"

#include "dialogs/SurveyNumberFrm.h"

#include "model/CellTable.h"
#include "support/GridClicks.h"

#include <QListWidget>

#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <vector>

// The main window with a small survey grid (6 x 5 nodes, 50 m apart), driven as a user drives it.
class GridViewTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        open();
    }

    // A fresh program with an empty history and a grid of `nodesX` x `nodesY` nodes.
    void open(int nodesX = 6, int nodesY = 5, double spacingX = 50, double spacingY = 50)
    {
        stop(false);
        start();
        main->resize(1000, 700);
        setDialogGrid(nodesX, nodesY, spacingX, spacingY);
        createGrid();
        ASSERT_TRUE(main->session().hasGrid());
        QApplication::processEvents();
    }

    const KelverGrid& model() { return main->session().grid(); }

    QRadioButton* modeButton(PlacementMode mode)
    {
        switch (mode) {
        case PlacementMode::Kelver:
            return child<QRadioButton>("VKelverRadioButton");
        case PlacementMode::PotentialElectrode:
            return child<QRadioButton>("PotentialElectrodeRadioButton");
        case PlacementMode::Pole:
            return child<QRadioButton>("CurrentDipoleRadioButton");
        case PlacementMode::Dipole:
            return child<QRadioButton>("CurrentElectrodeRadioButton");
        }
        return nullptr;
    }
    void choose(PlacementMode mode) { QTest::mouseClick(modeButton(mode), Qt::LeftButton); }

    // A double click on a node cell, or on a header cell (column or row 0).
    void dblClick(int col, int row)
    {
        if (col >= 1 && row >= 1) {
            doubleClickCell(grid(), col, row);
            return;
        }
        QHeaderView* header = row == 0 ? grid()->horizontalHeader() : grid()->verticalHeader();
        const int section = row == 0 ? col - 1 : row - 1;
        const int along = header->sectionViewportPosition(std::max(section, 0)) + header->sectionSize(0) / 2;
        const QPoint at = row == 0 ? QPoint(along, header->height() / 2) : QPoint(header->width() / 2, along);
        QWidget* target = header->viewport();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // What a cell shows: {id, type}, or emptyCellEntry.
    CellEntry shown(int col, int row)
    {
        CellEntry entry;
        model().getCellContent(col, row, entry);
        return entry;
    }

    int nonEmptyCells()
    {
        int n = 0;
        for (int c = 1; c < model().getSizeX(); ++c)
            for (int r = 1; r < model().getSizeY(); ++r)
                n += model().isCellEmpty(c, r) ? 0 : 1;
        return n;
    }

    // The mouse resting at the centre of a cell, in the grid's own coordinates.
    QPoint cellCentre(int col, int row) { return grid()->cellRect(col, row).center(); }
    void moveMouse(const QPoint& inGrid)
    {
        QWidget* viewport = grid()->viewport();
        const QPoint at = viewport->mapFrom(grid(), inGrid);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    QImage gridImage()
    {
        QApplication::processEvents();
        return grid()->grab().toImage();
    }

    std::vector<QString> comboItems()
    {
        std::vector<QString> items;
        for (int i = 0; i < child<QComboBox>("SelectedDipInfoDipIdStaticText")->count(); ++i)
            items.push_back(child<QComboBox>("SelectedDipInfoDipIdStaticText")->itemText(i));
        return items;
    }
};
