#pragma once

#include "model/KelverGrid.h"
#include "support/HeadlessSurface.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const CellEntry& e, std::ostream* os)
{
    *os << "{" << e.id << ", " << static_cast<int>(e.type) << "}";
}

inline CellEntry entryP(std::int32_t id, int n)
{
    return CellEntry{id, static_cast<ElectrodeType>(n)};
}
inline CellEntry entryCA(std::int32_t id)
{
    return CellEntry{id, ElectrodeType::CA};
}
inline CellEntry entryCB(std::int32_t id)
{
    return CellEntry{id, ElectrodeType::CB};
}

using Entries = std::vector<CellEntry>;
inline const Entries emptyCell{emptyCellEntry};

// A model bound to a headless string grid. `make` takes node counts; the model's sizes add the
// header column and row.
class GridTest : public ::testing::Test {
protected:
    void make(int nodesX, int nodesY, double spacingX = 10.0, double spacingY = 10.0, double azimuth = 0.0)
    {
        grid.createGrid({origin, azimuth, spacingX, spacingY, nodesX, nodesY});
        surface.clearWrites();
    }
    Entries at(int col, int row) const { return grid.getCellEntries(col, row); }
    // Only the receiver or dipole state numbers, for comparing after an edit.
    std::vector<std::int32_t> kelverState() const
    {
        return {static_cast<std::int32_t>(grid.getNextPotentialType()), grid.getCurrentKelverId(),
                grid.getNextKelverId(),   grid.getCurrentKelverIndex(),
                grid.getFreeKelverIndex(), grid.getKelverCount(),
                grid.getHighestKelverId()};
    }
    std::vector<std::int32_t> dipoleState() const
    {
        return {static_cast<std::int32_t>(grid.getNextCurrentType()), grid.getCurrentDipoleId(),
                grid.getNextDipoleId(),   grid.getCurrentDipoleIndex(),
                grid.getFreeDipoleIndex(), grid.getDipoleCount(),
                grid.getHighestDipoleId()};
    }

    HeadlessSurface surface;
    KelverGrid grid{surface};
    // What the grid view would have selected in `grid`.
    GridSelection selection;
    GeoCoords origin = makeGeoCoords(45.5, -73.25);
};
