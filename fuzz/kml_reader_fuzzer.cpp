// Any text: the reader refuses it or reads it, and a reading either opens as a survey on a grid
// the frame check passes or ends in its message; nothing crashes, hangs or grows unbounded.
#include "files/ParserKml.h"
#include "model/GridFrame.h"
#include "session/KmlPlacement.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParserKml parser(',');
    if (!parser.loadText(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    try {
        parser.readKml();
    } catch (const KmlError&) {
        return 0;
    }
    const KmlReading& reading = parser.reading();
    for (const auto& records : {&reading.kelverElectrodes, &reading.currentElectrodes}) {
        for (const auto& [key, record] : *records) {
            if (key.first < 1 || key.first != record.id || key.second != record.electrode)
                std::abort();
        }
    }
    const ReadOutcome<KmlPlacement> opened = planKmlOpen(reading, Anomaly());
    if (opened.ready()) {
        // Whatever opens is a frame the writers can write.
        if (!gridFrameProblem(opened.reading.values.frame()).isEmpty() ||
            !gridFrameProblem(opened.reading.grid.frame()).isEmpty())
            std::abort();
    } else if (opened.message.isEmpty() || opened.detail.isEmpty()) {
        // A refused open shows the system's text and the reason beneath it.
        std::abort();
    }
    return 0;
}
