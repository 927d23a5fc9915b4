#pragma once

#include "model/SurveyFileVersion.h"
#include "model/CellTable.h"
#include "model/CurrentDipole.h"
#include "model/GeoCoords.h"
#include "model/GridFrame.h"
#include "model/GridSelection.h"
#include "model/IdIndexMap.h"
#include "model/Kelver.h"
#include "model/KelverGridDrawer.h"
#include "platform/process/ProgressSink.h"
#include "platform/text/NumberText.h"

#include <QString>

#include <cstdint>
#include <iosfwd>
#include <set>
#include <unordered_map>
#include <vector>

// What a resize takes off the grid: the receivers and dipoles with an electrode on a vanishing cell.
struct ResizeLoss {
    std::size_t receivers = 0;
    std::size_t dipoles = 0;
};

// The survey-grid model: grid geometry, the receivers and current dipoles on it, the cells they
// occupy and what the next placement does. A plain value: snapshots are copies. What the grid view
// has selected is the view's (GridSelection): the calls that read or change it take it.
//
// Sizes count the header column and row: a grid of N x M nodes is sizeX = N + 1, sizeY = M + 1.
// Positions are grid units (column, row; fractions allowed); a position's cell is its rounded
// column and row. Holder records are never erased one by one: a removed receiver or dipole stays
// as an emptied record with its id and survey numbers, which the next whole placement reuses.
//
// Lookups by an id the model does not hold change nothing and give -1, an empty holder or an
// empty result.
class KelverGrid {
public:
    // Unbound: paints nothing. The scalar state starts as in the bound form.
    KelverGrid() = default;
    // Paints into `surface`, which outlives the model and every copy of it.
    explicit KelverGrid(GridSurface& surface);

    // Where creating and resizing the grid report how far they got; null reports nothing. Kept,
    // like the painter, when the model takes another state.
    void setProgressSink(ProgressSink* sink) { progress = sink; }
    ProgressSink* progressSink() const { return progress; }

    // Copies everything but the painter, which keeps its grid, and the progress sink.
    void assignKeepingDrawer(const KelverGrid& other);
    void assignKeepingDrawer(KelverGrid&& other);
    // Becomes `state` like assignKeepingDrawer and repaints the cells whose picture changes: those
    // whose entries differ, those of holders that moved and those of the selection shown now (in
    // this model) and the one shown after (in `state`). A state of another size repaints nothing:
    // the caller lays out the grid again.
    void restoreState(const KelverGrid& state, const GridSelection& shownNow, const GridSelection& shownAfter);

    // --- Grid, headers, cells -------------------------------------------------------------
    // A new cell table for a model without records: frame.sizeX x frame.sizeY nodes, so the model's
    // own sizes become frame.sizeX + 1 and frame.sizeY + 1 with the header column and row.
    void createGrid(const GridFrame& frame);
    // The header texts of a frame.sizeX x frame.sizeY node grid at the frame's spacings; origin and
    // azimuth are not read.
    void writeHeaders(const GridFrame& frame, ProgressTask* task = nullptr);
    void setAzimuth(double value) { azimuth = value; }
    // Moves the origin only: cells, records and their grid positions stay, nothing is repainted.
    void setOrigin(const GeoCoords& value) { origin = value; }
    void setKelverSurveyNumbers(std::int32_t id, std::set<int> numbers);
    void setDipoleSurveyNumbers(std::int32_t id, std::set<int> numbers);
    void setCellText(std::int32_t col, std::int32_t row, const QString& text);
    void setCellNumber(std::int32_t col, std::int32_t row, double value);
    // The same with the user's number texts already looked up, for a run of cells.
    void setCellNumber(std::int32_t col, std::int32_t row, double value, const numbertext::UserNumbers& numbers);

    // True when the position shows nothing; `entry` gets what it shows. Outside the table a
    // dipole whose CB lies exactly there counts as occupying it.
    bool getCellContent(double x, double y, CellEntry& entry) const;
    bool isCellEmpty(double x, double y) const;
    // Enters {id, type} into the electrode cell of the position; false for header cells and
    // positions beyond the grid.
    bool setCellEntry(double x, double y, std::int32_t id, ElectrodeType type);
    // Asks the string grid to paint the cell again; the model does not change.
    void redrawCell(std::int32_t col, std::int32_t row) const;
    // Every entry of a cell, first to last; empty outside the table.
    std::vector<CellEntry> getCellEntries(std::int32_t col, std::int32_t row) const;
    const CellTable& getCells() const { return cells; }

    // --- Lookups ----------------------------------------------------------------------------
    std::int32_t getKelverIndex(std::int32_t id) const;
    // The first record with that id, in record order.
    std::int32_t getDipoleIndex(std::int32_t id) const;
    // Copies; an unknown id or index gives an unplaced holder with id 0.
    Kelver getKelverById(std::int32_t id) const;
    CurrentDipole getDipoleById(std::int32_t id) const;
    Kelver getKelver(std::int32_t index) const;
    CurrentDipole getDipole(std::int32_t index) const;
    // Records with at least one placed electrode (not the number of records).
    std::int32_t getKelverCount() const { return kelverCount; }
    std::int32_t getDipoleCount() const { return dipoleCount; }
    // All records, emptied ones included, without a copy.
    const std::vector<Kelver>& getKelvers() const { return kelvers; }
    const std::vector<CurrentDipole>& getDipoles() const { return dipoles; }
    std::int32_t getSizeX() const { return sizeX; }
    std::int32_t getSizeY() const { return sizeY; }
    GeoCoords getOrigin() const { return origin; }
    double getAzimuth() const { return azimuth; }
    double getSpacingX() const { return spacingX; }
    double getSpacingY() const { return spacingY; }
    // Origin, azimuth, spacings and sizes in nodes: getSizeX() - 1 and getSizeY() - 1, without the
    // header column and row (0 for a model without a grid).
    GridFrame frame() const;
    const KelverGridDrawer& getDrawer() const { return drawer; }

    // --- Placement --------------------------------------------------------------------------
    // A whole receiver around node (x, y): P1 at (x, y - 1), P2 at (x, y), P3 at (x + 1, y).
    bool addKelver(double x, double y, std::set<int> numbers);
    // The next potential electrode of the receiver being built one electrode at a time.
    bool placePotentialElectrode(double x, double y, std::set<int> numbers);
    // Electrode `number` (1 to 3) of receiver `id`, which need not exist yet. Refused when that
    // electrode is already placed.
    bool placePotentialElectrodeFor(std::int32_t id, std::int32_t number, double x, double y, std::set<int> numbers);
    bool placePotentialElectrodeFor(std::int32_t id, ElectrodeType type, double x, double y, std::set<int> numbers);
    // The next current electrode of the dipole being built one electrode at a time.
    bool placeCurrentElectrode(double x, double y, std::set<int> numbers);
    // A whole dipole, or a pole (CB stored without a cell) when `pole` is true.
    bool addDipole(double xA, double yA, double xB, double yB, std::set<int> numbers, bool pole);
    // Electrode `type` (CA or CB) of dipole `id`, which need not exist yet. Refused when that
    // electrode is already placed.
    bool placeCurrentElectrodeFor(double x, double y, ElectrodeType type, std::int32_t id, std::set<int> numbers,
                                  bool pole);

    // Placements by id in a row (a file's electrodes) while it lives: the next-id state, a scan of
    // every holder, is worked out once when it ends instead of after each placement, and dipoles
    // are found by id without a scan of every record; both made a long list quadratic. Only the
    // ...For placements, which aim at their holder themselves, may run inside it.
    class PlacementBatch {
    public:
        explicit PlacementBatch(KelverGrid& grid) : grid(grid)
        {
            grid.holderStatesDeferred = true;
            grid.indexDipolesById();
        }
        ~PlacementBatch()
        {
            grid.holderStatesDeferred = false;
            grid.batchDipoles = {};
            grid.updateKelverState();
            grid.updateDipoleState();
        }
        PlacementBatch(const PlacementBatch&) = delete;
        PlacementBatch& operator=(const PlacementBatch&) = delete;

    private:
        KelverGrid& grid;
    };

    // --- Next-placement state, clearing, removal by id ------------------------------------
    void updateKelverState();
    void updateDipoleState();
    void resetKelverState();
    void resetDipoleState();
    void clearGrid();
    void clearCell(std::int32_t col, std::int32_t row);
    void clearAllKelvers();
    void clearAllDipoles();
    // The same, ending what of `selection` pointed into the records that go.
    void clearGrid(GridSelection& selection);
    void clearAllKelvers(GridSelection& selection);
    void clearAllDipoles(GridSelection& selection);
    void removeKelver(std::int32_t id);
    void removeDipole(std::int32_t id);
    // Erases the last entry of dipole `id` (CA or CB, whichever came later) from an electrode cell.
    void removeCellEntry(std::int32_t col, std::int32_t row, std::int32_t id);
    // Ids below 1 are refused: false and nothing changes.
    bool setNextKelverId(std::int32_t id);
    bool setNextDipoleId(std::int32_t id);

    std::int32_t getNextKelverId() const { return nextKelverId; }
    std::int32_t getCurrentKelverId() const { return currentKelverId; }
    std::int32_t getNextDipoleId() const { return nextDipoleId; }
    std::int32_t getCurrentDipoleId() const { return currentDipoleId; }
    // "P1", "P2", or "P3" for any other type.
    QString getNextPotentialElectrodeName() const;
    // "CA", or "CB" for any other type.
    QString getNextCurrentElectrodeName() const;
    ElectrodeType getNextPotentialType() const { return nextPotentialType; }
    ElectrodeType getNextCurrentType() const { return nextCurrentType; }
    std::int32_t getCurrentKelverIndex() const { return currentKelverIndex; }
    std::int32_t getFreeKelverIndex() const { return freeKelverIndex; }
    std::int32_t getCurrentDipoleIndex() const { return currentDipoleIndex; }
    std::int32_t getFreeDipoleIndex() const { return freeDipoleIndex; }
    std::int32_t getHighestKelverId() const { return highestKelverId; }
    std::int32_t getHighestDipoleId() const { return highestDipoleId; }

    // --- Removal at a position or of the selection, moving, resizing ----------------------
    // Each takes what it removes out of `selection` too.
    void removeSelectedKelver(GridSelection& selection);
    void removeSelectedDipole(GridSelection& selection, std::int32_t id);
    void removeAllSelectedDipoles(GridSelection& selection);
    void removePotentialElectrodeAt(double x, double y, std::int32_t id);
    void removeCurrentElectrodeAt(double x, double y, std::int32_t id);
    bool moveElectrode(double oldX, double oldY, double newX, double newY, std::int32_t id, ElectrodeType type);
    // Sizes are nodes as in createGrid; holders with an electrode on a vanishing cell go whole.
    void resizeGrid(const GridFrame& frame);
    // What resizeGrid(frame) would remove; nothing changes.
    ResizeLoss resizeLoss(const GridFrame& frame) const;
    void rebuildGrid();

    // --- Selection and painting -------------------------------------------------------------
    // The receiver or the dipoles at the cell become `selection`'s, their cells and those of the
    // ones they replace repainted; an empty cell keeps it as it is.
    void selectCell(GridSelection& selection, std::int32_t col, std::int32_t row) const;
    std::vector<std::int32_t> getDipolesAtCell(CellEntry entry) const;
    bool isSelectedCell(const GridSelection& selection, std::int32_t col, std::int32_t row) const;
    std::set<int> getAllSurveyNumbers() const;
    // Paints the cell's shown electrode at the view's cell metrics; only for cells that are not empty.
    void drawCell(std::int32_t col, std::int32_t row, const CellRect& rect, bool selected,
                  const CellMetrics& metrics) const;

    // --- Selection texts --------------------------------------------------------------------
    QString getSelectedKRInfoKRId(const GridSelection& selection) const;
    QString getSelectedKRInfoP1X(const GridSelection& selection) const;
    QString getSelectedKRInfoP1Y(const GridSelection& selection) const;
    QString getSelectedKRInfoP1Coordinates(const GridSelection& selection, CoordinateFormat form) const;
    QString getSelectedKRInfoP2X(const GridSelection& selection) const;
    QString getSelectedKRInfoP2Y(const GridSelection& selection) const;
    QString getSelectedKRInfoP2Coordinates(const GridSelection& selection, CoordinateFormat form) const;
    QString getSelectedKRInfoP3X(const GridSelection& selection) const;
    QString getSelectedKRInfoP3Y(const GridSelection& selection) const;
    QString getSelectedKRInfoP3Coordinates(const GridSelection& selection, CoordinateFormat form) const;
    QString getSelectedKRInfoSurveyNumber(const GridSelection& selection) const;
    // One decimal text per survey number, in code-unit order ("1", "10", "2"); empty when none.
    std::set<QString> getSelectedKRInfoSurveyNumberList(const GridSelection& selection) const;
    // One entry per selected dipole, in selection order. The id texts throw std::out_of_range for
    // a selection entry past the records; the survey-number texts log it and leave it out.
    std::vector<QString> getSelectedDipInfoDipId(const GridSelection& selection) const;
    std::vector<QString> getSelectedDipInfoCAX(const GridSelection& selection) const;
    std::vector<QString> getSelectedDipInfoCAY(const GridSelection& selection) const;
    std::vector<QString> getSelectedDipInfoCACoordinates(const GridSelection& selection, CoordinateFormat form) const;
    std::vector<QString> getSelectedDipInfoCBX(const GridSelection& selection) const;
    std::vector<QString> getSelectedDipInfoCBY(const GridSelection& selection) const;
    std::vector<QString> getSelectedDipInfoCBCoordinates(const GridSelection& selection, CoordinateFormat form) const;
    std::vector<QString> getSelectedDipInfoSurveyNumber(const GridSelection& selection) const;

    // --- Geographic conversions (local metres from grid node (1, 1)) ----------------------
    GeoCoords localToGeoCoords(double x, double y) const;
    void localToLatLong(double x, double y, double& latitude, double& longitude) const;
    QString localToCoordinateText(double x, double y, CoordinateFormat form) const;
    // Local X and Y of a position: the exact inverse of localToGeoCoords (latLongToOffset). The
    // forms with an azimuth or an origin ask where it lies on this grid turned or moved so.
    // Throw GeographicErr for a latitude outside [-90, 90].
    double latLongToLocalX(double latitude, double longitude) const;
    double latLongToLocalX(double latitude, double longitude, double azimuth) const;
    double latLongToLocalX(double latitude, double longitude, const GeoCoords& origin) const;
    double latLongToLocalY(double latitude, double longitude) const;
    double latLongToLocalY(double latitude, double longitude, double azimuth) const;
    double latLongToLocalY(double latitude, double longitude, const GeoCoords& origin) const;

    friend std::ostream& writeKelverGrid(std::ostream& out, const KelverGrid& grid, std::int32_t format);
    friend std::istream& readKelverGrid(std::istream& in, KelverGrid& grid, std::int32_t format);
    friend bool sameKelverGridImage(const KelverGrid& a, const KelverGrid& b);
    friend void writeKelverGridRecords(std::ostream& out, const KelverGrid& grid, std::int32_t format);
    friend void writeKelverGridState(std::ostream& out, const KelverGrid& grid);

private:
    bool holderStatesDeferred = false;
    // Inside a placement batch: the first record of each dipole id, as getDipoleIndex's scan finds it.
    std::unordered_map<std::int32_t, std::int32_t> batchDipoles;
    void indexDipolesById();
    // A dipole record appended at `index`: the batch's index learns it.
    void noteDipoleRecord(std::int32_t id, std::size_t index);
    // Index of the record that holds `id`, checked against the record; -1 when none.
    std::int32_t findKelver(std::int32_t id) const;
    std::int32_t findDipoleByMap(std::int32_t id) const;
    bool isSelectedKelverValid(const GridSelection& selection) const;
    std::size_t cellIndex(std::int32_t col, std::int32_t row) const;
    bool isInTable(std::int32_t col, std::int32_t row) const;
    // Sizes with the header column and row, as the model keeps them.
    void resizeTable(std::int32_t newSizeX, std::int32_t newSizeY, double newSpacingX, double newSpacingY);
    // A placed electrode of `holder` stands on a cell that a table of these sizes no longer has.
    bool vanishesOnResize(const ElectrodeHolder& holder, std::int32_t newSizeX, std::int32_t newSizeY) const;
    void writeHeaderTexts(std::int32_t columns, std::int32_t rows, double xSpacing, double ySpacing,
                          ProgressTask* task = nullptr);
    // Empties the receiver's cells (those holding one of its entries), unplaces it, updates.
    void removeKelverAtIndex(std::size_t index);
    void removeDipoleAtIndex(std::size_t index);
    void clearKelverCells(const Kelver& kelver);
    void eraseDipoleEntries(const CurrentDipole& dipole);
    void redrawHolderCells(const ElectrodeHolder& holder) const;
    void raiseHighestKelverId(std::int32_t id);
    void raiseHighestDipoleId(std::int32_t id);
    // `form` is the coordinate form of the position texts.
    QString kelverElectrodeText(const GridSelection& selection, int electrode, int what,
                                CoordinateFormat form = CoordinateFormat::LatLongDecimal) const;
    std::vector<QString> dipoleElectrodeTexts(const GridSelection& selection, int electrode, int what,
                                              CoordinateFormat form = CoordinateFormat::LatLongDecimal) const;

    ElectrodeType nextPotentialType = ElectrodeType::P1;
    std::int32_t currentKelverId = 1;
    std::int32_t nextKelverId = 1;
    std::int32_t currentKelverIndex = 0;
    std::int32_t freeKelverIndex = 0;
    std::int32_t kelverCount = 0;
    ElectrodeType nextCurrentType = ElectrodeType::CA;
    std::int32_t currentDipoleId = 1;
    std::int32_t nextDipoleId = 1;
    std::int32_t currentDipoleIndex = 0;
    std::int32_t freeDipoleIndex = 0;
    std::int32_t dipoleCount = 0;
    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;
    double spacingX = 0.0;
    double spacingY = 0.0;
    GeoCoords origin;
    double azimuth = 0.0;
    // Compared as unsigned.
    std::int32_t highestKelverId = 0;
    IdIndexMap kelverIndexById;
    std::vector<Kelver> kelvers;
    IdIndexMap dipoleIndexById;
    std::int32_t highestDipoleId = 0;
    std::vector<CurrentDipole> dipoles;
    CellTable cells;
    KelverGridDrawer drawer;
    ProgressSink* progress = nullptr;
};

// The model's binary image inside the survey file (little-endian): the next-placement state, the
// geometry, the id maps and holder records, then the cell table.
// `format` is a format word of SurveyFileVersion.h: the holder records follow it.
std::ostream& writeKelverGrid(std::ostream& out, const KelverGrid& grid, std::int32_t format = surveyFormatCurrent);
// The image up to the cell table.
void writeKelverGridRecords(std::ostream& out, const KelverGrid& grid, std::int32_t format = surveyFormatCurrent);
// writeKelverGrid would write the same bytes for both. Costs the records and the cell blocks the
// two do not share, not the whole table: a copy kept to compare with is cheap to check.
bool sameKelverGridImage(const KelverGrid& a, const KelverGrid& b);
// The records' first fields: the placement state, the geometry and the highest receiver id.
void writeKelverGridState(std::ostream& out, const KelverGrid& grid);
// Reads into a fresh model and replaces `grid` with it only when the whole image is sound, keeping
// `grid`'s painter; anything damaged throws std::runtime_error and leaves `grid` unchanged. The
// string grid, headers and next-placement state are brought up to date by rebuildGrid().
std::istream& readKelverGrid(std::istream& in, KelverGrid& grid, std::int32_t format = surveyFormatCurrent);

inline std::ostream& operator<<(std::ostream& out, const KelverGrid& grid)
{
    return writeKelverGrid(out, grid);
}

inline std::istream& operator>>(std::istream& in, KelverGrid& grid)
{
    return readKelverGrid(in, grid);
}
