#pragma once

#include "model/GeoCoords.h"

#include <cstdint>

class KelverGrid;

// How many bytes the text summary of `grid` (writeSummaryFile, sheets in coordinate form `form`)
// takes at most, for the free-space check of a save. Made from the model, with no text of the
// sheets: each measure point's numbers are measured, each coordinate text counted at its widest.
// One walk of the measure points, without a coordinate conversion.
std::uint64_t summaryFileSizeBound(const KelverGrid& grid, CoordinateFormat form);
