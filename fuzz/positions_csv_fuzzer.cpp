// Any text, opened as a positions CSV the way the program opens one: the read refuses it with its
// message, or gives a survey on a grid the frame check passes, every placed electrode at a finite
// place; nothing crashes or hangs.
#include "FuzzInput.h"

#include "logging/NorvaneLogger.h"
#include "model/ElectrodeHolder.h"
#include "model/GridFrame.h"
#include "session/SurveySession.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

bool finite(const ElectrodeHolder& holder)
{
    for (unsigned i = 0; i < holder.getNbElectrodes(); ++i) {
        const Electrode& e = holder.electrode(static_cast<int>(i));
        if (e.isPlaced() && !(std::isfinite(e.getX()) && std::isfinite(e.getY())))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The logger lives for the whole process; made here, it is not charged to an input.
    NorvaneLogger::instance();
    startFuzzInput("positions_csv_fuzzer.csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SurveySession session;
    const OpenOutcome opened = session.read(writeFuzzInput(data, size), OpenKind::PositionsCsv);
    if (opened.ready()) {
        const CsvImport* import = std::get_if<CsvImport>(&opened.reading);
        // A usable grid is a frame the writers can write.
        if (import == nullptr || !gridFrameProblem(import->values.frame()).isEmpty() ||
            !gridFrameProblem(import->grid.frame()).isEmpty())
            std::abort();
        for (const Kelver& k : import->grid.getKelvers()) {
            if (!finite(k))
                std::abort();
        }
        for (const CurrentDipole& d : import->grid.getDipoles()) {
            if (!finite(d))
                std::abort();
        }
    } else if (opened.message.isEmpty()) {
        std::abort();
    }
    // Nothing drains the log here: keep the queue from growing over the run.
    NorvaneLogger* logger = NorvaneLogger::instance();
    while (NorvaneLogger::hasRecords())
        logger->popRecord();
    return 0;
}
