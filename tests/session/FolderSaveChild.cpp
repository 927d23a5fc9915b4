// A second program for the folder save tests: saves one of two generations of a survey into a
// folder, so that a test can cut it at any step or save beside it.
//
//   folder_save_child <folder> <generation 0 or 1>
// Exits 0 when saved, else 1 with the save's message on stderr.
//   folder_save_child --open <survey file>
// Mends what a save cut short left beside the file, as an open does, says what it did on stderr,
// and exits 0.
#include "support/HeadlessSurface.h"

#include "model/GeoCoords.h"
#include "model/GridFrame.h"
#include "session/SurveyFolderSave.h"
#include "session/SurveySession.h"
#include "sheets/SheetTable.h"
#include "sheets/SummarySheet.h"
#include "support/SurveySetUp.h"

#include <QCoreApplication>
#include <QString>

#include <clocale>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (std::string(argv[1]) == "--open") {
        const QString said = SurveyFolderSave::repairCutSave(argv[2]);
        if (!said.isEmpty())
            std::fprintf(stderr, "%s\n", said.toStdString().c_str());
        return 0;
    }
    const std::string folder = argv[1];
    const int generation = std::atoi(argv[2]);

    GridFrame frame;
    frame.origin = makeGeoCoords(45.2, 3.1);
    frame.azimuth = 30;
    frame.spacingX = 5;
    frame.spacingY = 5;
    frame.sizeX = 40;
    frame.sizeY = 30;
    // The record a survey file keeps beside the grid, as the dialog's values give it.
    SurveyGridValues preset;
    preset.parameters.sizeX = frame.sizeX;
    preset.parameters.sizeY = frame.sizeY;
    preset.parameters.spacingX = frame.spacingX;
    preset.parameters.spacingY = frame.spacingY;
    preset.parameters.origin = frame.origin;
    HeadlessSurface surface;
    SurveySession session(surface, preset);
    session.applyFrame(frame);
    session.setGridName("Site");
    // The second generation adds to the first: every one of the four files differs.
    editSurvey(session, [&](KelverGrid& grid) {
        for (int g = 0; g <= generation; ++g) {
            for (int i = 0; i < 12; ++i)
                grid.addKelver(2 + (i % 6) * 5 + g * 2, 2 + (i / 6) * 4 + g * 10, {1});
            grid.addDipole(3 + g * 6, 25, 4 + g * 6, 26, {1}, false);
        }
        return true;
    });

    SheetTable measurePoints, receivers, dipoles;
    SummarySheet summary{&measurePoints, &receivers, &dipoles, &session.grid(), CoordinateFormat::LatLongDecimal};
    SurveyFolderSave save(session, summary, folder, {QStringLiteral("Site"), true, QString(), CoordinateFormat::LatLongDecimal});
    const WriteOutcome result = save.write(true);
    if (!result.written()) {
        std::fprintf(stderr, "%s\n", result.message.toStdString().c_str());
        return 1;
    }
    return 0;
}
