#pragma once

#include "files/WriteOutcome.h"
#include "model/GeoCoords.h"
#include "sheets/SheetTable.h"

#include <QString>

#include <array>
#include <iosfwd>
#include <memory>

class AtomicFile;
class KelverGrid;
class ProgressSink;
struct SheetSurvey;

// Header rows of the three sheets. The receiver and current-dipole sheets have one row per
// column count: 7 columns for the latitude/longitude forms, 8 for UTM/UPS.
inline constexpr std::array<const char*, 9> measurePointHeaders = {
    "#", "Kr", "Ch", "In", "Mid X", "Mid Y", "Report point", "k", "Survey numbers"};

struct HolderSheetHeaders {
    std::array<const char*, 7> latLong;
    std::array<const char*, 8> utm;
};
inline constexpr HolderSheetHeaders receiverHeaders = {
    {"Kr", "EL", "X", "Y", "Latitude", "Longitude", "Survey numbers"},
    {"Kr", "EL", "X", "Y", "Zone", "X (UTM)", "Y (UTM)", "Survey numbers"}};
inline constexpr HolderSheetHeaders dipoleHeaders = {
    {"In", "EL", "X", "Y", "Latitude", "Longitude", "Survey numbers"},
    {"In", "EL", "X", "Y", "Zone", "X (UTM)", "Y (UTM)", "Survey numbers"}};

// The three summary sheets of the open survey: measure points, receivers and current dipoles.
// It binds three tables and the survey-grid model, none owned. Each refresh takes what the sheets
// show of the model (SheetSurvey: the placed holders, the frame, the coordinate form, the index of
// the listed measure points) and hands the tables rows made from it on demand: a sheet costs its
// holders and that index, not a text per cell, and it shows the survey as of its last refresh.
//
// Coordinate form: the receiver and dipole sheets get 8 columns for the UTM/UPS forms (isUtmForm) and
// 7 otherwise, and the coordinate texts are made in that form. The sheet is told the form with
// setCoordinateForm.
class SummarySheet {
public:
    // Unbound: setupHeaders and refresh do nothing until bound.
    SummarySheet() = default;
    // Binds the tables and the model and lays the tables out (headers, blank rows, no data).
    SummarySheet(SheetTable* measurePoints, SheetTable* receivers, SheetTable* dipoles, const KelverGrid* model,
                 CoordinateFormat form = CoordinateFormat::LatLongDecimal);
    // Headless: the sheets of `model` in `form`, in tables of their own, refreshed; for writing
    // the summary without a window.
    SummarySheet(const KelverGrid& model, CoordinateFormat form);

    void setCoordinateForm(CoordinateFormat form) { coordinateForm = form; }
    CoordinateFormat getCoordinateForm() const { return coordinateForm; }
    bool isBound() const;

    // Layout pass: takes the survey from the model; column and row counts, widths, header row;
    // every data row blank. The measure-point sheet gets one row per listed measure point.
    void setupHeaders();
    // Layout pass, then the measure-point, receiver and current-dipole fills. Refuses no survey
    // for its size.
    void refresh();

    // Each fill hands its table the rows of the survey the layout pass took.
    void fillMeasurePoints();
    void fillReceivers();
    void fillDipoles();

    // Column counts of the last layout pass: 7 or 8.
    int receiverColumnCount() const { return receiverColumns; }
    int dipoleColumnCount() const { return dipoleColumns; }

    const SheetTable* measurePointsTable() const { return measurePointsGrid; }
    const SheetTable* receiversTable() const { return receiversGrid; }
    const SheetTable* dipolesTable() const { return dipolesGrid; }

private:
    struct OwnTables;

    SheetTable* receiversGrid = nullptr;
    SheetTable* dipolesGrid = nullptr;
    SheetTable* measurePointsGrid = nullptr;
    const KelverGrid* model = nullptr;
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
    int receiverColumns = 7;
    int dipoleColumns = 7;
    std::shared_ptr<const SheetSurvey> shown;
    // The tables of a headless sheet; copies share them.
    std::shared_ptr<OwnTables> own;
};

// The text summary: the measure-point, receiver and current-dipole sheets in that order, one
// line per row (headers and blank rows included), every cell followed by "\t ", lines ended by
// "\r\n", an empty line after each sheet; UTF-8 without a byte-order mark. Writes nothing for an
// unbound sheet. The stream is neither opened, tested nor closed here.
std::ostream& writeSummarySheet(std::ostream& out, const SummarySheet& sheet);
std::ostream& operator<<(std::ostream& out, const SummarySheet& sheet);

// Streams the text summary to `path`, replacing the file only once the whole text is written;
// `progress`, when given, is told the share written and may stop it. Failed, the message naming
// the file and the reason, or Cancelled with writingCancelledMessage() when the user cancelled.
WriteOutcome writeSummaryFile(const QString& path, const SummarySheet& sheet, ProgressSink* progress = nullptr);
// The same into `file`, opened by the caller, who commits it. When false the file is cancelled and
// its errorMessage() names the reason (empty when the user cancelled).
bool writeSummaryFile(AtomicFile& file, const SummarySheet& sheet, ProgressSink* progress = nullptr);
