#pragma once

#include "model/KelverGrid.h"
#include "sheets/SheetTable.h"
#include "sheets/SummarySheet.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string>
#include <vector>

struct GridPos {
    double x;
    double y;
};
using MaybePos = std::optional<GridPos>;

// A sheet whose cell texts name their place: "c<col>r<row>".
inline SheetTable namedSheet(int cols, int rows)
{
    SheetTable t;
    t.reset(cols, rows);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r)
            t.setCell(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
    }
    return t;
}

// The texts of one sheet row, for whole-row comparisons.
inline std::vector<std::string> rowTexts(const SheetTable& t, int row)
{
    std::vector<std::string> out;
    for (int c = 0; c < t.colCount(); ++c)
        out.push_back(t.cell(c, row).toStdString());
    return out;
}

inline std::vector<std::string> blankRow(int cols)
{
    return std::vector<std::string>(static_cast<std::size_t>(cols));
}

// Puts the default locale back after a test that sets a comma-decimal one.
struct DefaultLocaleGuard {
    ~DefaultLocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

// A survey grid of 40 x 40 nodes (5 m by 10 m unless told otherwise) and the three sheets bound
// to it.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        makeGrid(5.0, 10.0);
    }

    void makeGrid(double spacingX, double spacingY, double azimuth = 0.0)
    {
        grid.createGrid({origin, azimuth, spacingX, spacingY, 40, 40});
    }

    // Receiver `id` with P1, P2, P3 where given (nullopt: not placed).
    void receiver(int id, std::vector<MaybePos> electrodes, std::set<int> numbers = {})
    {
        for (std::size_t i = 0; i < electrodes.size(); ++i) {
            if (electrodes[i]) {
                ASSERT_TRUE(grid.placePotentialElectrodeFor(id, static_cast<int>(i) + 1, electrodes[i]->x,
                                                            electrodes[i]->y, numbers))
                    << "receiver " << id << " electrode " << i + 1;
            }
        }
    }
    // A whole receiver around (x, y): P1 at (x, y - 1), P2 at (x, y), P3 at (x + 1, y).
    void receiverAt(int id, double x, double y, std::set<int> numbers = {})
    {
        receiver(id, {GridPos{x, y - 1}, GridPos{x, y}, GridPos{x + 1, y}}, std::move(numbers));
    }
    void dipole(int id, MaybePos ca, MaybePos cb, std::set<int> numbers = {}, bool pole = false)
    {
        if (ca) {
            ASSERT_TRUE(grid.placeCurrentElectrodeFor(ca->x, ca->y, ElectrodeType::CA, id, numbers, false))
                << "dipole " << id << " CA";
        }
        if (cb) {
            ASSERT_TRUE(grid.placeCurrentElectrodeFor(cb->x, cb->y, ElectrodeType::CB, id, numbers, pole))
                << "dipole " << id << " CB";
        }
    }

    void bind(CoordinateFormat form = CoordinateFormat::LatLongDecimal)
    {
        sheet = SummarySheet(&measurePoints, &receivers, &dipoles, &grid, form);
    }
    void refresh(CoordinateFormat form)
    {
        sheet.setCoordinateForm(form);
        sheet.refresh();
    }

    // The coordinate text of a model electrode in the sheet's form, as the sheets cut it.
    QStringList coordinateParts(const Electrode& e) const
    {
        return e.getCoordinateText(grid.frame(), sheet.getCoordinateForm(), true).split(QLatin1Char(' '));
    }

    DefaultLocaleGuard localeGuard;
    GeoCoords origin = makeGeoCoords(45.5, -73.25);
    KelverGrid grid;
    SheetTable measurePoints;
    SheetTable receivers;
    SheetTable dipoles;
    SummarySheet sheet;
};
