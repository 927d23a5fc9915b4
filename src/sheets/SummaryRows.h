#pragma once

#include "model/CurrentDipole.h"
#include "model/GeoCoords.h"
#include "model/GridFrame.h"
#include "model/Kelver.h"
#include "model/MeasureIndex.h"
#include "model/MeasurePoint.h"
#include "sheets/SheetRows.h"

#include <memory>
#include <string>
#include <vector>

class KelverGrid;

// The survey as the summary sheets show it, taken at a refresh: the placed holders in record
// order, the grid frame, the coordinate form and the user's decimal separator, the index of the
// listed measure points over those holders and the shapes of the survey numbers they share.
// Nothing reads the model after it was taken, so an edit made since changes no row.
struct SheetSurvey {
    SheetSurvey(const KelverGrid& grid, CoordinateFormat form);

    std::vector<Kelver> receivers;
    std::vector<CurrentDipole> dipoles;
    GridFrame frame;
    GridExtent extent;
    CoordinateFormat form = CoordinateFormat::LatLongDecimal;
    // UTF-8.
    std::string decimalSeparator;
    MeasureIndex index;
    // One text of each shape (every digit a 0) no narrower than the survey numbers any measure
    // point's receiver and dipole share, ascending: the measure-point sheet's last column.
    std::vector<std::string> commonNumberShapes;
};

// `count` data rows of empty texts: the layout pass's rows before the fills.
std::shared_ptr<const SheetRows> blankRows(int count);
// The measure-point sheet's rows (9 columns): one per listed measure point.
std::shared_ptr<const SheetRows> measurePointRows(std::shared_ptr<const SheetSurvey> survey);
// The receiver sheet's rows: three per receiver, in `columns` columns (7 or 8).
std::shared_ptr<const SheetRows> receiverRows(std::shared_ptr<const SheetSurvey> survey, int columns);
// The current-dipole sheet's rows: two per dipole, in `columns` columns (7 or 8).
std::shared_ptr<const SheetRows> dipoleRows(std::shared_ptr<const SheetSurvey> survey, int columns);
