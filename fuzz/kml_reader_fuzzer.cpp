// Any text, opened as a KML document the way the program opens one: the read refuses it with the
// system's text and the reason beneath it, or gives a survey on a grid the frame check passes;
// nothing crashes, hangs or grows unbounded.
#include "FuzzInput.h"

#include "model/GridFrame.h"
#include "session/SurveySession.h"

#include <cstdint>
#include <cstdlib>
#include <variant>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzInput("kml_reader_fuzzer.kml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SurveySession session;
    const OpenOutcome opened = session.read(writeFuzzInput(data, size), OpenKind::KmlDocument);
    if (opened.ready()) {
        const KmlPlacement* placement = std::get_if<KmlPlacement>(&opened.reading);
        // Whatever opens is a frame the writers can write.
        if (placement == nullptr || !gridFrameProblem(placement->values.frame()).isEmpty() ||
            !gridFrameProblem(placement->grid.frame()).isEmpty())
            std::abort();
    } else if (opened.message.isEmpty() || opened.detail.isEmpty()) {
        // A refused open shows the system's text and the reason beneath it.
        std::abort();
    }
    return 0;
}
