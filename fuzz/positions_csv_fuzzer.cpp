// Any text: the reader refuses it or gives a grid the frame check passes, and every position it read
// either turns into grid units or raises an error; nothing crashes or hangs.
#include "files/ParserCsv.h"
#include "logging/NorvaneLogger.h"
#include "model/ElectrodeHolder.h"
#include "model/GridFrame.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The logger lives for the whole process; made here, it is not charged to an input.
    NorvaneLogger::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParserCsv parser;
    const bool usable = parser.readText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (usable) {
        const GridDefinition grid = parser.getGrid();
        // A usable grid is a frame the writers can write.
        if (!gridFrameProblem(grid.frame()).isEmpty())
            std::abort();
        for (const ElectrodeCsv& electrode : parser.electrodesRef()) {
            if (electrode.getIdDevice() < 1 || electrode.getElectrodeType() < ElectrodeType::P1 ||
                electrode.getElectrodeType() > ElectrodeType::CB ||
                electrode.getSurveyNumbers().size() > maxSurveyNumbers)
                std::abort();
            try {
                double x = 0;
                double y = 0;
                electrode.getGridPosition(grid, x, y);
                if (std::isnan(x) || std::isnan(y))
                    std::abort();
            } catch (const std::exception&) {
            }
        }
    } else if (!parser.getElectrodes().empty()) {
        std::abort();
    }
    // Nothing drains the log here: keep the queue from growing over the run.
    NorvaneLogger* logger = NorvaneLogger::instance();
    while (NorvaneLogger::hasRecords())
        logger->popRecord();
    return 0;
}
