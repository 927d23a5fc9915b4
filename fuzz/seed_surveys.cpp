// Writes a few sound survey files as the survey fuzzer's seeds: an empty grid, a small survey
// with receivers, an emptied receiver record, dipoles and a pole, and a receiver carrying as many
// survey numbers as a holder may.
#include "files/SurveyFile.h"
#include "model/ElectrodeHolder.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

SurveyDocument baseDocument()
{
    SurveyDocument d;
    d.dialog.azimuth = 30;
    d.dialog.sizeX = 6;
    d.dialog.sizeY = 5;
    d.dialog.spacingX = 5;
    d.dialog.spacingY = 10;
    d.dialog.origin = makeGeoCoords(45.5, 6.25);
    d.dialog.parameters.sizeX = 40;
    d.dialog.parameters.sizeY = 20;
    d.dialog.parameters.spacingX = 50;
    d.dialog.parameters.spacingY = 50;
    d.dialog.parameters.origin = makeGeoCoords(45, 3);
    d.dialog.parameters.setName("Position");
    d.model.createGrid({makeGeoCoords(45.5, 6.25), 30, 5, 10, 6, 5});
    d.target = Anomaly(5, 5, 10, 10, 5, 0, 1);
    return d;
}

bool save(const SurveyDocument& d, const std::string& path)
{
    return writeSurveyFile(d, path).written();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_surveys <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    SurveyDocument empty = baseDocument();
    SurveyDocument survey = baseDocument();
    survey.model.addKelver(2, 2, {1, 2});
    survey.model.addKelver(4, 4, {3});
    survey.model.addKelver(5, 2, {});
    survey.model.removeKelver(2);
    survey.model.addDipole(1, 5, 3, 5, {1}, false);
    survey.model.addDipole(3, 5, 6, 5, {2, 9}, false);
    survey.model.addDipole(6, 1, 99999999.0 / 5 + 1, 99999999.0 / 10 + 1, {4}, true);
    survey.coordinateForm = CoordinateFormat::LatLongDms;
    SurveyDocument numbered = baseDocument();
    std::set<int> numbers;
    for (int n = 0; n < static_cast<int>(maxSurveyNumbers); ++n)
        numbers.insert(n * 7 - 300);
    numbered.model.addKelver(3, 3, numbers);
    return save(empty, folder + "/empty.tom") && save(survey, folder + "/survey.tom") &&
                   save(numbered, folder + "/numbers.tom")
               ? 0
               : 1;
}
