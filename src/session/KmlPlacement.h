#pragma once

#include "files/ParserKml.h"
#include "files/ReadOutcome.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/SurveyGridValues.h"

#include <string>

// A KML reading placed on a grid: a whole new survey state, built on copies. The open survey is
// only replaced when the open or import takes it.
struct KmlPlacement {
    KelverGrid grid;
    Anomaly target;
    SurveyGridValues values;
};

// Opening as a new survey: the survey the reading describes, on the default grid turned to the
// file's orientation and grown to hold every point. `target` is the target box before; the fields
// the document does not reach keep its values. `gridName`, that of the survey open before, stays
// when the file has no top document. Refused with " File Error " and the reason for a grid it
// cannot build; the note names the electrodes that found no cell.
ReadOutcome<KmlPlacement> planKmlOpen(const KmlReading& reading, const Anomaly& target,
                                      const std::string& gridName = {});
// Import into the loaded survey (grid, the survey-grid values and the target box): its electrodes
// and target moved to the file's positions. Refused with its own text for another orientation.
ReadOutcome<KmlPlacement> planKmlImport(const KmlReading& reading, const KelverGrid& loaded,
                                        const SurveyGridValues& values, const Anomaly& target);
