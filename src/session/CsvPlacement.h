#pragma once

#include "files/LeftOutNote.h"
#include "files/ReadOutcome.h"
#include "model/KelverGrid.h"
#include "model/SurveyGridValues.h"

#include <optional>

struct CsvReading;
class GridDefinition;
class ProgressSink;

// The positions CSV as it will be taken: every line judged and placed on a survey of the file's grid
// before the open survey changes.
struct CsvImport {
    SurveyGridValues values;
    // The survey the lines make: judged whole before it is taken.
    KelverGrid grid;
    // Electrodes other than a CB that lie beyond the grid, left out.
    int outside = 0;
    // The lines of the file the reader could not read.
    LineNumbers unread;
    // The lines after the grid of a file without an "Electrode" line, which were not read.
    LineNumbers outsideSections;
    // The electrode lines that placed nothing: those beyond the grid or at infinity (a CB aside),
    // those the grid refused, and the other lines of their receiver or dipole.
    LineNumbers unplaced;
};

// The step the planning shows on its progress sink.
inline constexpr const char* csvPlacingTask = "Placing the electrodes...";

// Judges and places every line of a read positions CSV on the grid its file defines, on the values
// `base` (which keep their name record); nothing else changes. Refused with " File Error " and the
// reason for a position that cannot be worked out; `progress` shows the placing and may stop it
// (cancelled). The note names the lines that gave nothing.
ReadOutcome<CsvImport> planCsvImport(const CsvReading& reading, const SurveyGridValues& base,
                                     ProgressSink* progress = nullptr);

// The values of a positions CSV's grid definition, on top of `base` (which keeps its name record).
SurveyGridValues valuesFromDefinition(const GridDefinition& definition, const SurveyGridValues& base);
