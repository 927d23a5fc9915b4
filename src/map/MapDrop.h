#pragma once

#include "map/MapViewState.h"
#include "model/Anomaly.h"
#include "model/CellTable.h"
#include "model/Electrode.h"
#include "model/KelverGrid.h"
#include "model/SurveyGridValues.h"

#include <QString>

// The refusal of a drop that would put an electrode where the grid cannot take it.
inline constexpr const char* cannotMoveElectrodeMessage = "You cannot move this electrode here.";
// The refusal of a drop for which the grid would have to grow beyond its largest size.
inline constexpr const char* gridTooLargeMessage = "The grid cannot grow beyond 9999 nodes: the point stays outside it.";

// What releasing a dragged marker did. On `Moved` the survey to adopt is in `grid`, `values` and
// `target`; on every other result the survey stays as it was.
struct MapDropOutcome {
    enum class Result { NoMarker, Unchanged, Moved, Refused };
    Result result = Result::NoMarker;
    // Shown to the user for a refusal.
    QString message;
    // The grid's origin or size changed: the background is rebuilt.
    bool frameChanged = false;
    // Every holder was placed again (a shift of the grid): the record indices of a selection made
    // before no longer hold.
    bool holdersRelaid = false;
    KelverGrid grid;
    SurveyGridValues values;
    Anomaly target;

    // For the info strip: the marker's list, its owner and the electrode as it now stands.
    int list = -1;
    MarkerOwner owner;
    Electrode electrode;
    // "Kr" or "In"; "P1" to "P3", "CA" or "CB".
    QString holderName;
    QString electrodeName;
};

// Releases the selected marker at its centre: moves the one electrode there, first moving the
// grid origin (a drop on the origin side) or growing the grid (beyond the far side) when the point
// lies off the grid; or refuses and puts the marker back. A shift moves every grid position by
// the exact shift in grid units, and is refused as a whole when any electrode could not be placed
// again. The map state follows: a shift moves the map under the dropped marker.
MapDropOutcome dropSelectedMarker(MapViewState& state, const KelverGrid& grid, const SurveyGridValues& values,
                                  const Anomaly& target);

// The holder's electrode that a marker stands for (an unplaced one when the model lacks it).
Electrode markerElectrode(const KelverGrid& grid, int list, const MarkerOwner& owner);
