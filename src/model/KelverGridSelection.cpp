// Selection, painting of a cell, survey numbers in use and the texts describing the selection.
#include "model/KelverGrid.h"

#include "logging/NorvaneLogger.h"
#include "model/GridCell.h"
#include "platform/text/NumberText.h"

#include <exception>

namespace {

// The enum is local to this source, which is why the member functions take the kind as a plain
// int.
enum TextKind { MetricX, MetricY, Coordinates };

} // namespace

// Guards each use of the index, since a selection is held by the caller and can outlive the record
// it names.
bool KelverGrid::isSelectedKelverValid(const GridSelection& selection) const
{
    return selection.kelverIndex != noSelection && selection.kelverIndex >= 0 &&
           static_cast<std::size_t>(selection.kelverIndex) < kelvers.size();
}

// Goes over all electrodes without asking whether they are placed; an unplaced one simply names
// the cell of its stored position.
void KelverGrid::redrawHolderCells(const ElectrodeHolder& holder) const
{
    for (unsigned i = 0; i < holder.getNbElectrodes(); ++i) {
        const Electrode& e = holder.electrode(static_cast<int>(i));
        redrawCell(gridCellOf(e.getX()), gridCellOf(e.getY()));
    }
}

// Selects what stands in a cell: one receiver, or all dipoles with an electrode there. The two
// selections are independent, so choosing a receiver leaves the selected dipoles alone and the
// other way round. An empty cell changes nothing.
void KelverGrid::selectCell(GridSelection& selection, std::int32_t col, std::int32_t row) const
{
    CellEntry entry;
    // getCellContent returns true for an empty cell, so true means there is nothing to select.
    if (getCellContent(col, row, entry))
        return;
    if (isPotentialType(entry.type)) {
        const std::int32_t chosen = findKelver(entry.id);
        // An id without a record keeps the previous selection, because nothing has been changed up
        // to here.
        if (chosen < 0)
            return;
        const std::int32_t old = selection.kelverIndex;
        // Cleared before the old cells are redrawn, so that isSelectedCell no longer reports them
        // as selected.
        selection.kelverIndex = noSelection;
        if (old != noSelection && old >= 0 && static_cast<std::size_t>(old) < kelvers.size())
            redrawHolderCells(kelvers[static_cast<std::size_t>(old)]);
        selection.kelverIndex = chosen;
        // Redrawn after the new index is set, for the same reason: the highlight follows the
        // selection as it stands.
        redrawHolderCells(kelvers[static_cast<std::size_t>(chosen)]);
    } else if (isCurrentType(entry.type)) {
        std::vector<std::int32_t> chosen = getDipolesAtCell(entry);
        if (chosen.empty())
            return;
        const std::vector<std::int32_t> old = std::move(selection.dipoleIndices);
        // A vector that has been moved from is valid but its content is unspecified, so it is
        // cleared explicitly.
        selection.dipoleIndices.clear();
        for (std::int32_t index : old) {
            if (index >= 0 && static_cast<std::size_t>(index) < dipoles.size())
                redrawHolderCells(dipoles[static_cast<std::size_t>(index)]);
        }
        selection.dipoleIndices = std::move(chosen);
        // These indices have just come from the dipole vector itself, so they need no range test,
        // unlike the old ones above.
        for (std::int32_t index : selection.dipoleIndices)
            redrawHolderCells(dipoles[static_cast<std::size_t>(index)]);
    }
}

// A cell entry names one dipole, but others may share the cell. The named dipole's electrode gives
// the cell, and a scan of all records then finds the dipoles standing there. The indices come back
// in ascending order without duplicates, and the list is empty for an unknown id.
std::vector<std::int32_t> KelverGrid::getDipolesAtCell(CellEntry entry) const
{
    const std::int32_t own = findDipoleByMap(entry.id);
    if (own < 0)
        return {};
    // CA is electrode 0; any other type is read as CB, electrode 1.
    const Electrode& e = dipoles[static_cast<std::size_t>(own)].electrode(entry.type == ElectrodeType::CA ? 0 : 1);
    const std::int32_t col = gridCellOf(e.getX());
    const std::int32_t row = gridCellOf(e.getY());
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < dipoles.size(); ++i) {
        if (dipoles[i].hasElectrodeAt(col, row))
            found.push_back(static_cast<std::int32_t>(i));
    }
    return found;
}

// Tells whether a cell is highlighted. The selected receiver is tried first, then each selected
// dipole, and the first match decides.
bool KelverGrid::isSelectedCell(const GridSelection& selection, std::int32_t col, std::int32_t row) const
{
    if (isSelectedKelverValid(selection)) {
        // The receiver standing on the selected receiver's P1 cell is the one highlighted.
        const Electrode& p1 = kelvers[static_cast<std::size_t>(selection.kelverIndex)].electrode(0);
        CellEntry entry;
        // The negation means that the cell is not empty; only then has the entry been filled and
        // its type can be read.
        if (!getCellContent(p1.getX(), p1.getY(), entry) && isPotentialType(entry.type)) {
            const std::int32_t shown = findKelver(entry.id);
            if (shown >= 0 && kelvers[static_cast<std::size_t>(shown)].hasElectrodeAt(col, row))
                return true;
        }
    }
    for (std::int32_t index : selection.dipoleIndices) {
        if (index >= 0 && static_cast<std::size_t>(index) < dipoles.size() &&
            dipoles[static_cast<std::size_t>(index)].hasElectrodeAt(col, row))
            return true;
    }
    return false;
}

// Merges the numbers of all receivers and dipoles. Duplicates fall together in the set: {1, 2} and
// {2, 3} give {1, 2, 3} in ascending order.
std::set<int> KelverGrid::getAllSurveyNumbers() const
{
    std::set<int> numbers;
    for (const Kelver& k : kelvers)
        numbers.insert(k.surveyNumbersRef().begin(), k.surveyNumbersRef().end());
    for (const CurrentDipole& d : dipoles)
        numbers.insert(d.surveyNumbersRef().begin(), d.surveyNumbersRef().end());
    return numbers;
}

// Paints the electrode in a cell, if there is one, as part of its receiver or dipole. For a dipole
// both electrodes are examined, so that the cell of a CA also shows when its CB lies outside.
void KelverGrid::drawCell(std::int32_t col, std::int32_t row, const CellRect& rect, bool selected,
                          const CellMetrics& metrics) const
{
    CellEntry entry;
    // An empty cell's entry would paint as P1 of receiver 0.
    if (getCellContent(col, row, entry))
        return;
    if (isPotentialType(entry.type)) {
        // The drawer gets the electrode as 0 to 2, one less than the type value.
        drawer.drawPotentialElectrode(entry.id, static_cast<int>(entry.type) - 1, rect, selected, metrics);
        return;
    }
    if (!isCurrentType(entry.type))
        return;
    bool pole = false;
    const std::int32_t index = findDipoleByMap(entry.id);
    // An id without a record leaves `pole` false, and the electrode is painted as one of an
    // ordinary dipole.
    if (index >= 0) {
        const CurrentDipole& dipole = dipoles[static_cast<std::size_t>(index)];
        // An electrode not placed yet sits at (0, 0), outside: the dipole paints as a pole.
        for (int i = 0; i < 2 && !pole; ++i) {
            const Electrode& e = dipole.electrode(i);
            const double x = roundToNearest(e.getX());
            const double y = roundToNearest(e.getY());
            // Column 0 and row 0 count as outside: with 11 columns, only 1 to 10 are inside. One
            // electrode outside is enough, and the loop then stops.
            if (!(x > 0 && x < sizeX && y > 0 && y < sizeY))
                pole = true;
        }
    }
    drawer.drawCurrentElectrode(entry.id, entry.type == ElectrodeType::CA ? 0 : 1, rect, selected, pole, metrics);
}

// --- Texts ------------------------------------------------------------------------------------

namespace {

// X and Y are turned from grid units into metres with the spacing of the frame. Any other kind
// gives geographic coordinates, the one case that uses `form`.
QString electrodeText(const Electrode& e, int kind, const GridFrame& frame, CoordinateFormat form)
{
    switch (kind) {
    case MetricX:
        return numbertext::fixed(e.getXMeters(frame.spacingX), 6, 2);
    case MetricY:
        return numbertext::fixed(e.getYMeters(frame.spacingY), 6, 2);
    default:
        return e.getCoordinateText(frame, form, false);
    }
}

} // namespace

// The common path of the receiver texts below. It returns an empty text when no valid receiver is
// selected or the electrode is not placed, so callers need no test of their own.
QString KelverGrid::kelverElectrodeText(const GridSelection& selection, int electrode, int kind,
                                        CoordinateFormat form) const
{
    if (!isSelectedKelverValid(selection))
        return QString();
    const Electrode& e = kelvers[static_cast<std::size_t>(selection.kelverIndex)].electrode(electrode);
    if (!e.isPlaced())
        return QString();
    return electrodeText(e, kind, frame(), form);
}

// Gives one text for each selected dipole, in the order of the selection. Unusable entries yield
// an empty text instead of being left out, so the lists for X, Y and coordinates line up row by
// row.
std::vector<QString> KelverGrid::dipoleElectrodeTexts(const GridSelection& selection, int electrode, int kind,
                                                      CoordinateFormat form) const
{
    std::vector<QString> texts;
    texts.reserve(selection.dipoleIndices.size());
    for (std::int32_t index : selection.dipoleIndices) {
        // The selection only holds record positions; anything else keeps its place as "".
        if (index < 0 || static_cast<std::size_t>(index) >= dipoles.size()) {
            texts.emplace_back();
            continue;
        }
        const Electrode& e = dipoles[static_cast<std::size_t>(index)].electrode(electrode);
        if (!e.isPlaced()) {
            texts.emplace_back();
            continue;
        }
        // Only CB can be at infinity; a CA with a large position is still shown in metres or
        // coordinates.
        if (electrode == 1) {
            // Y looks at its own value alone, while X and the coordinates look at both. A CB
            // beyond the threshold in Y alone shows "inf" in all three; one beyond it in X alone
            // still shows its Y in metres.
            const bool atInfinity = kind == MetricY ? e.getY() >= infinityThreshold
                                                    : e.getX() >= infinityThreshold || e.getY() >= infinityThreshold;
            if (atInfinity) {
                texts.emplace_back(QStringLiteral("inf"));
                continue;
            }
        }
        texts.push_back(electrodeText(e, kind, frame(), form));
    }
    return texts;
}

QString KelverGrid::getSelectedKRInfoKRId(const GridSelection& selection) const
{
    if (!isSelectedKelverValid(selection))
        return QString();
    return intToText(kelvers[static_cast<std::size_t>(selection.kelverIndex)].getId());
}

// Electrodes 0, 1 and 2 in this and the following methods are P1, P2 and P3.
QString KelverGrid::getSelectedKRInfoP1X(const GridSelection& selection) const
{
    return kelverElectrodeText(selection, 0, MetricX);
}

QString KelverGrid::getSelectedKRInfoP1Y(const GridSelection& selection) const
{
    return kelverElectrodeText(selection, 0, MetricY);
}

QString KelverGrid::getSelectedKRInfoP1Coordinates(const GridSelection& selection, CoordinateFormat form) const
{
    return kelverElectrodeText(selection, 0, Coordinates, form);
}

QString KelverGrid::getSelectedKRInfoP2X(const GridSelection& selection) const
{
    return kelverElectrodeText(selection, 1, MetricX);
}

QString KelverGrid::getSelectedKRInfoP2Y(const GridSelection& selection) const
{
    return kelverElectrodeText(selection, 1, MetricY);
}

QString KelverGrid::getSelectedKRInfoP2Coordinates(const GridSelection& selection, CoordinateFormat form) const
{
    return kelverElectrodeText(selection, 1, Coordinates, form);
}

QString KelverGrid::getSelectedKRInfoP3X(const GridSelection& selection) const
{
    return kelverElectrodeText(selection, 2, MetricX);
}

QString KelverGrid::getSelectedKRInfoP3Y(const GridSelection& selection) const
{
    return kelverElectrodeText(selection, 2, MetricY);
}

QString KelverGrid::getSelectedKRInfoP3Coordinates(const GridSelection& selection, CoordinateFormat form) const
{
    return kelverElectrodeText(selection, 2, Coordinates, form);
}

QString KelverGrid::getSelectedKRInfoSurveyNumber(const GridSelection& selection) const
{
    if (!isSelectedKelverValid(selection))
        return QString();
    return kelvers[static_cast<std::size_t>(selection.kelverIndex)].getSurveyNumbersText();
}

// The set orders its texts as strings and not as numbers, so "10" comes before "2". The result is
// empty when no valid receiver is selected.
std::set<QString> KelverGrid::getSelectedKRInfoSurveyNumberList(const GridSelection& selection) const
{
    std::set<QString> texts;
    if (!isSelectedKelverValid(selection))
        return texts;
    for (int n : kelvers[static_cast<std::size_t>(selection.kelverIndex)].surveyNumbersRef())
        texts.insert(intToText(n));
    return texts;
}

// Every selected index must name an existing record. For one outside the vector, `at` throws
// std::out_of_range, which goes on to the caller.
std::vector<QString> KelverGrid::getSelectedDipInfoDipId(const GridSelection& selection) const
{
    std::vector<QString> texts;
    texts.reserve(selection.dipoleIndices.size());
    for (std::int32_t index : selection.dipoleIndices)
        texts.push_back(intToText(dipoles.at(static_cast<std::size_t>(index)).getId()));
    return texts;
}

// Electrode 0 is CA in this and the next two methods.
std::vector<QString> KelverGrid::getSelectedDipInfoCAX(const GridSelection& selection) const
{
    return dipoleElectrodeTexts(selection, 0, MetricX);
}

std::vector<QString> KelverGrid::getSelectedDipInfoCAY(const GridSelection& selection) const
{
    return dipoleElectrodeTexts(selection, 0, MetricY);
}

std::vector<QString> KelverGrid::getSelectedDipInfoCACoordinates(const GridSelection& selection, CoordinateFormat form) const
{
    return dipoleElectrodeTexts(selection, 0, Coordinates, form);
}

// Electrode 1 is CB, the one for which dipoleElectrodeTexts can return "inf".
std::vector<QString> KelverGrid::getSelectedDipInfoCBX(const GridSelection& selection) const
{
    return dipoleElectrodeTexts(selection, 1, MetricX);
}

std::vector<QString> KelverGrid::getSelectedDipInfoCBY(const GridSelection& selection) const
{
    return dipoleElectrodeTexts(selection, 1, MetricY);
}

// The text is "inf" as soon as either X or Y reaches the threshold, since no useful position can
// be given then.
std::vector<QString> KelverGrid::getSelectedDipInfoCBCoordinates(const GridSelection& selection, CoordinateFormat form) const
{
    return dipoleElectrodeTexts(selection, 1, Coordinates, form);
}

// Gives the survey numbers of each selected dipole as one text. An index that fails is logged and
// adds no text, so the result can be shorter than the selection.
std::vector<QString> KelverGrid::getSelectedDipInfoSurveyNumber(const GridSelection& selection) const
{
    std::vector<QString> texts;
    for (std::int32_t index : selection.dipoleIndices) {
        // The try block sits inside the loop, so one failing index does not stop the ones after
        // it. A negative index becomes a huge unsigned number in the cast, and `at` rejects it as
        // well.
        try {
            texts.push_back(dipoles.at(static_cast<std::size_t>(index)).getSurveyNumbersText());
        } catch (const std::exception& e) {
            NorvaneLogger::error() << "getSelectedDipInfoSurveyNumber" << " : indice = " << index << " (" << e.what()
                                   << ")" << std::endl;
        }
    }
    return texts;
}
