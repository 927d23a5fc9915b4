// The size bound of the text summary, for the free-space check of a save.
#include "sheets/SummaryFileSize.h"

#include "files/TextBounds.h"
#include "model/KelverGrid.h"
#include "model/MeasurePoint.h"
#include "model/ListedSets.h"
#include "model/MeasureWalk.h"
#include "platform/process/OrderedBlocks.h"
#include "platform/text/NumberText.h"
#include "sheets/SummarySheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every cell is followed by "\t ", every line by "\r\n".
constexpr std::uint64_t cellEnd = 2;
constexpr std::uint64_t lineEnd = 2;

template <std::size_t N>
std::uint64_t headerLine(const std::array<const char*, N>& headers)
{
    std::uint64_t size = lineEnd;
    for (const char* header : headers)
        size += std::strlen(header) + cellEnd;
    return size;
}

// The bytes of the row numbers 1 to `rows`.
std::uint64_t rowNumberTexts(std::uint64_t rows)
{
    std::uint64_t size = 0;
    std::uint64_t width = 1;
    for (std::uint64_t from = 1; from <= rows; from *= 10, ++width)
        size += (std::min(rows, from * 10 - 1) - from + 1) * width;
    return size;
}

// A sheet's blank last row and the empty line after it.
std::uint64_t sheetEnd(int columns)
{
    return static_cast<std::uint64_t>(columns) * cellEnd + lineEnd + lineEnd;
}

// The rows of a holder sheet: one per electrode of each placed holder, its id and electrode name
// first and its survey numbers last, `position(electrode)` the bytes of a placed electrode's cells
// between; then the blank row and the empty line.
template <class Holder, class Position>
std::uint64_t holderRows(const std::vector<Holder>& holders, int electrodes, int columns, Position position)
{
    std::uint64_t size = 0;
    for (const Holder& holder : holders) {
        if (holder.isUnplaced())
            continue;
        const std::uint64_t numbers = static_cast<std::uint64_t>(holder.getSurveyNumbersText().toUtf8().size());
        for (int e = 0; e < electrodes; ++e) {
            size +=
                decimalWidth(holder.getId()) + 2 + numbers + static_cast<std::uint64_t>(columns) * cellEnd + lineEnd;
            if (holder.electrode(e).isPlaced())
                size += position(holder.electrode(e));
        }
    }
    return size + sheetEnd(columns);
}

} // namespace

std::uint64_t summaryFileSizeBound(const KelverGrid& grid, CoordinateFormat form)
{
    const std::size_t separator = static_cast<std::size_t>(numbertext::userDecimalSeparator().toUtf8().size());
    const bool utm = isUtmForm(form);
    const int columns = utm ? 8 : 7;
    const std::uint64_t coordinates = widestCoordinateText(form, true);
    const double spacingX = grid.getSpacingX();
    const double spacingY = grid.getSpacingY();
    const auto metres = [&](double value) { return patternTextBound(value, 2, separator); };

    // Measure points: their numbers, ids and common survey numbers as the sheet makes them, the
    // dipoles in blocks side by side, each block's bytes summed apart.
    std::uint64_t size = headerLine(measurePointHeaders);
    std::uint64_t rows = 0;
    const std::vector<const Kelver*> receivers = placedHolders(grid.getKelvers());
    const std::vector<const CurrentDipole*> dipoles = placedHolders(grid.getDipoles());
    const ListedSets listed(placedReceiverSets(grid.getKelvers()));
    const GridExtent extent = GridExtent::of(grid);
    // Some thousands of pairs a block, and some tens of blocks for the workers.
    const std::size_t perBlock = std::clamp<std::size_t>(4096 / std::max<std::size_t>(1, receivers.size()), 1,
                                                         std::max<std::size_t>(1, dipoles.size() / 32));
    struct Part {
        std::uint64_t bytes = 0;
        std::uint64_t rows = 0;
    };
    std::vector<Part> parts((dipoles.size() + perBlock - 1) / perBlock);
    makeBlocksInOrder(
        parts.size(), blockWorkers(),
        [&](std::size_t b, std::string&) {
            Part& part = parts[b];
            std::vector<ListedSets::Word> marks;
            std::string common;
            for (std::size_t d = b * perBlock; d < std::min(dipoles.size(), (b + 1) * perBlock); ++d) {
                const CurrentDipole& dipole = *dipoles[d];
                listed.mark(dipole.surveyNumbersRef(), marks);
                ListedSets::forEachMarked(marks, [&](std::size_t r) {
                    const Kelver& receiver = *receivers[r];
                    common.clear();
                    MeasurePoint::appendCommonSurveyNumbers(common, receiver.surveyNumbersRef(),
                                                            dipole.surveyNumbersRef());
                    for (int channel = 1; channel <= 2; ++channel) {
                        const MeasurePoint::Values v = MeasurePoint::compute(channel, receiver, dipole, extent);
                        part.bytes += decimalWidth(receiver.getId()) + 3 + decimalWidth(dipole.getId()) +
                                      metres(v.point.x) + metres(v.point.y) +
                                      patternTextBound(v.point.z, 1, separator) +
                                      patternTextBound(v.k, 1, separator) + common.size() +
                                      measurePointHeaders.size() * cellEnd + lineEnd;
                    }
                    part.rows += 2;
                });
            }
        },
        [](const std::string&) { return true; });
    for (const Part& part : parts) {
        size += part.bytes;
        rows += part.rows;
    }
    size += rowNumberTexts(rows) + sheetEnd(static_cast<int>(measurePointHeaders.size()));

    // Receivers: three rows each, "P1" to "P3".
    size += utm ? headerLine(receiverHeaders.utm) : headerLine(receiverHeaders.latLong);
    size += holderRows(grid.getKelvers(), 3, columns, [&](const Electrode& e) {
        return metres(e.getXMeters(spacingX)) + metres(e.getYMeters(spacingY)) + coordinates;
    });
    // Current dipoles: two rows each, "CA" and "CB"; "inf" for a position at infinity.
    size += utm ? headerLine(dipoleHeaders.utm) : headerLine(dipoleHeaders.latLong);
    size += holderRows(grid.getDipoles(), 2, columns, [&](const Electrode& e) {
        const bool infiniteX = e.getX() >= infinityThreshold;
        const bool infiniteY = e.getY() >= infinityThreshold;
        return (infiniteX ? 3 : metres(e.getXMeters(spacingX))) + (infiniteY ? 3 : metres(e.getYMeters(spacingY))) +
               (infiniteX || infiniteY ? 3 * static_cast<std::uint64_t>(columns - 5) : coordinates);
    });
    return size;
}
