// The size bound of the text summary, for the free-space check of a save.
#include "sheets/SummaryFileSize.h"

#include "files/TextBounds.h"
#include "model/KelverGrid.h"
#include "model/MeasurePoint.h"
#include "model/MeasureWalk.h"
#include "platform/NumberText.h"
#include "sheets/SummarySheet.h"

#include <algorithm>
#include <cstring>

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

struct HolderSheet {
    int columns;
    std::size_t separator;
    std::size_t coordinates;

    // The cells of one placed holder's electrode row but the position's.
    std::uint64_t row(const ElectrodeHolder& holder, std::uint64_t surveyNumbers) const
    {
        return decimalWidth(holder.getId()) + 2 + surveyNumbers + static_cast<std::uint64_t>(columns) * cellEnd +
               lineEnd;
    }
    std::uint64_t metres(double value) const { return patternTextBound(value, 2, separator); }
};

} // namespace

std::uint64_t summaryFileSizeBound(const KelverGrid& grid, CoordinateFormat form)
{
    const std::size_t separator = static_cast<std::size_t>(numbertext::userDecimalSeparator().toUtf8().size());
    const bool utm = form == 3 || form == 4;
    const HolderSheet holders{utm ? 8 : 7, separator, widestCoordinateText(form, true)};
    const double spacingX = grid.getSpacingX();
    const double spacingY = grid.getSpacingY();

    // Measure points: their numbers, ids and common survey numbers as the sheet makes them.
    std::uint64_t size = headerLine(measurePointHeaders);
    std::uint64_t rows = 0;
    forEachMeasurePair(grid, [&](const std::shared_ptr<const CurrentDipole>& dipole,
                                 const std::shared_ptr<const Kelver>& receiver) {
        if (!isListedPair(receiver->surveyNumbersRef(), dipole->surveyNumbersRef()))
            return;
        std::uint64_t common = 0;
        for (int channel = 1; channel <= 2; ++channel) {
            const MeasurePoint point(channel, receiver, dipole, &grid);
            if (channel == 1)
                common = point.commonSurveyNumbers().size();
            size += decimalWidth(receiver->getId()) + 3 + decimalWidth(dipole->getId()) +
                    patternTextBound(point.getX(), 2, separator) + patternTextBound(point.getY(), 2, separator) +
                    patternTextBound(point.getZ(), 1, separator) + patternTextBound(point.getK(), 1, separator) +
                    common + measurePointHeaders.size() * cellEnd + lineEnd;
        }
        rows += 2;
    });
    size += rowNumberTexts(rows) + sheetEnd(static_cast<int>(measurePointHeaders.size()));

    // Receivers: three rows each, "P1" to "P3".
    size += utm ? headerLine(receiverHeaders.utm) : headerLine(receiverHeaders.latLong);
    for (const Kelver& receiver : grid.getKelvers()) {
        if (receiver.isUnplaced())
            continue;
        const std::uint64_t numbers = static_cast<std::uint64_t>(receiver.getSurveyNumbersText().toUtf8().size());
        for (int e = 0; e < 3; ++e) {
            const Electrode& electrode = receiver.electrode(e);
            size += holders.row(receiver, numbers);
            if (electrode.isPlaced())
                size += holders.metres(electrode.getXMeters(spacingX)) + holders.metres(electrode.getYMeters(spacingY)) +
                        holders.coordinates;
        }
    }
    size += sheetEnd(holders.columns);

    // Current dipoles: two rows each, "CA" and "CB"; "inf" for a position at infinity.
    size += utm ? headerLine(dipoleHeaders.utm) : headerLine(dipoleHeaders.latLong);
    for (const CurrentDipole& dipole : grid.getDipoles()) {
        if (dipole.isUnplaced())
            continue;
        const std::uint64_t numbers = static_cast<std::uint64_t>(dipole.getSurveyNumbersText().toUtf8().size());
        for (int e = 0; e < 2; ++e) {
            const Electrode& electrode = dipole.electrode(e);
            size += holders.row(dipole, numbers);
            if (!electrode.isPlaced())
                continue;
            const bool infiniteX = electrode.getX() >= infinityThreshold;
            const bool infiniteY = electrode.getY() >= infinityThreshold;
            size += infiniteX ? 3 : holders.metres(electrode.getXMeters(spacingX));
            size += infiniteY ? 3 : holders.metres(electrode.getYMeters(spacingY));
            size += infiniteX || infiniteY ? 3 * static_cast<std::uint64_t>(holders.columns - 5) : holders.coordinates;
        }
    }
    size += sheetEnd(holders.columns);
    return size;
}
