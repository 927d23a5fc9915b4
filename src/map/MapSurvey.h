#pragma once

#include "model/Anomaly.h"
#include "model/GeoCoords.h"
#include "model/SurveyGridValues.h"

class KelverGrid;
struct MapDropOutcome;

// What the satellite map needs of the open survey: it reads the grid, and hands back the changes
// made with the mouse, which the survey adopts and records in its history.
class MapSurvey {
public:
    virtual ~MapSurvey() = default;
    virtual bool hasGrid() const = 0;
    virtual const KelverGrid& grid() const = 0;
    virtual const SurveyGridValues& gridValues() const = 0;
    virtual const Anomaly& target() const = 0;
    // A drop that moved an electrode (with the grid's shift or growth): adopt and record it.
    virtual void applyDrop(const MapDropOutcome& outcome) = 0;
    // One move-all step: the grid origin moves, every grid position stays.
    virtual void moveOrigin(const GeoCoords& origin) = 0;
    // The end of a move-all drag: one history entry for the whole drag.
    virtual void recordMove() = 0;
};
