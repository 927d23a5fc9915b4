// Surveys written by the program's own KML writer, opened and imported again.
#include "files/KmlWriter.h"
#include "session/KmlPlacement.h"
#include "support/KmlDocuments.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Writes surveys to KML, reads them back and checks that each electrode returns to its cell. One
// helper builds a survey on a layout, one exports it, and one compares two grids holder by holder.
// Opening builds a grid from the file alone, while importing starts from a loaded grid with its
// values and moves only the holders that grid already has. Positions lose precision in the file,
// so cells are compared after rounding and origins within a tolerance in metres.
struct Layout {
    double latitude;
    double longitude;
    double azimuth;
    double spacingX;
    double spacingY;
    std::int32_t nodesX;
    std::int32_t nodesY;
};

// Receivers, dipoles and a pole, with electrodes on the last column and the last row.
KelverGrid surveyOn(const Layout& l)
{
    // The tests rely on ids running from 1 in the order added, separately for receivers and
    // dipoles: dipole 2 is the pole. The checks here are EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value.
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(l.latitude, l.longitude), l.azimuth, l.spacingX, l.spacingY, l.nodesX, l.nodesY});
    EXPECT_TRUE(grid.addKelver(2, 3, {1}));
    // The cell given is that of P2; P1 stands one row before it, which is where the import test
    // picks up receiver 2's P1.
    EXPECT_TRUE(grid.addKelver(l.nodesX - 1, l.nodesY - 1, {1, 2}));
    EXPECT_TRUE(grid.addKelver(5, 7, {}));
    EXPECT_TRUE(grid.addDipole(1, 1, l.nodesX, 1, {2}, false));
    // Coordinates of 9999 put CB at infinity, which makes this dipole a pole.
    EXPECT_TRUE(grid.addDipole(4, l.nodesY - 1, 9999, 9999, {}, true));
    EXPECT_TRUE(grid.addDipole(2, l.nodesY, 3, l.nodesY, {}, false));
    return grid;
}

std::string exported(const KelverGrid& grid, const Anomaly& target, int withElevation, const QString& name)
{
    return buildKmlDocument(KmlSurvey{grid, target, true, name, QString()}, withElevation);
}

double metresBetween(const GeoCoords& a, const GeoCoords& b)
{
    double s = 0;
    // Gives the geodesic length on the ellipsoid in metres, so one tolerance serves at every
    // latitude; a difference in degrees of longitude would shrink towards the poles.
    wgs84Geodesic().Inverse(a.Latitude(), a.Longitude(), b.Latitude(), b.Longitude(), s);
    return s;
}

// Every electrode of `expected` stands in the same cell of `actual`, by id.
void expectSameCells(const KelverGrid& expected, const KelverGrid& actual, const std::string& what)
{
    // Walks only the expected holders, so extra ones in `actual` go unnoticed here; the opening
    // test compares the counts as well.
    for (const Kelver& k : expected.getKelvers()) {
        const Kelver got = actual.getKelverById(k.getId());
        for (int e = 0; e < 3; ++e) {
            // A failed ASSERT leaves only this helper, and the calling test goes on with its next
            // check.
            ASSERT_EQ(got.electrode(e).isPlaced(), k.electrode(e).isPlaced()) << what << " Kr" << k.getId() << " P" << e + 1;
            // Coordinates read back are fractional: an error of 0.1 m is 0.2 of a cell at 0.5 m
            // spacing, and rounding still finds the same cell.
            EXPECT_EQ(roundToNearest(got.electrode(e).getX()), roundToNearest(k.electrode(e).getX())) << what;
            EXPECT_EQ(roundToNearest(got.electrode(e).getY()), roundToNearest(k.electrode(e).getY())) << what;
        }
    }
    for (const CurrentDipole& d : expected.getDipoles()) {
        const CurrentDipole got = actual.getDipoleById(d.getId());
        for (int e = 0; e < 2; ++e) {
            ASSERT_EQ(got.electrode(e).isPlaced(), d.electrode(e).isPlaced()) << what << " dipole " << d.getId();
            // A pole has no cell to compare. Its electrode only has to come back at 9999 or beyond
            // on both axes, not at exactly the same number.
            if (d.electrode(e).getX() >= 9999) {
                EXPECT_GE(got.electrode(e).getX(), 9999) << what << " stays at infinity";
                EXPECT_GE(got.electrode(e).getY(), 9999) << what << " stays at infinity";
                continue;
            }
            EXPECT_EQ(roundToNearest(got.electrode(e).getX()), roundToNearest(d.electrode(e).getX())) << what;
            EXPECT_EQ(roundToNearest(got.electrode(e).getY()), roundToNearest(d.electrode(e).getY())) << what;
        }
    }
}

TEST(KmlRoundTrip, OpeningGivesTheWrittenSurveyBack)
{
    // The layouts mix hemispheres, unequal spacings, quarter turns and an angle just short of a
    // full turn. The origin at 0.001, -0.001 is about 111 m from both the equator and the prime
    // meridian, less than the 140 m side of its grid.
    const Layout layouts[] = {
        {45.5, 3.25, 0, 5, 5, 40, 20},       {45.5, 3.25, 30, 1, 1, 25, 15},   {45.5, 3.25, 90, 2.5, 10, 12, 30},
        {-33.9, 151.2, 180, 5, 2.5, 30, 30}, {-33.9, 151.2, 359, 1, 1, 20, 20}, {60.1, -150.5, 30, 0.5, 0.5, 20, 20},
        {0.001, -0.001, 90, 10, 10, 15, 15}, {45.5, 3.25, 30, 5, 5, 400, 200},
    };
    for (const Layout& l : layouts) {
        const std::string what = std::to_string(l.azimuth) + " deg, " + std::to_string(l.spacingX) + " m, " +
                                 std::to_string(l.nodesX) + "x" + std::to_string(l.nodesY);
        const KelverGrid grid = surveyOn(l);
        // The box comes back in whole metres.
        const Anomaly target(2, 3, 4, 2, 7.5, 3, 1);
        // Both forms of the file must give the same grid; they differ in what they tell about the
        // target's top and depth.
        for (const int elevation : {0, 1}) {
            const ReadOutcome<KmlPlacement> opened =
                planKmlOpen(read(exported(grid, target, elevation, "Survey 1")), Anomaly());
            ASSERT_TRUE(opened.ready()) << what << ": " << opened.detail.toStdString();
            // An empty note means that no electrode was left without a cell.
            EXPECT_TRUE(opened.note.isEmpty()) << what << ": every electrode placed";
            EXPECT_EQ(opened.reading.values.parameters.nameText(), "Survey 1");
            EXPECT_EQ(opened.reading.grid.getSizeX(), grid.getSizeX()) << what;
            EXPECT_EQ(opened.reading.grid.getSizeY(), grid.getSizeY()) << what;
            // Spacing and azimuth must match exactly, while the origin below is allowed the
            // rounding of its decimals.
            EXPECT_EQ(opened.reading.grid.getSpacingX(), grid.getSpacingX()) << what;
            EXPECT_EQ(opened.reading.grid.getSpacingY(), grid.getSpacingY()) << what;
            EXPECT_EQ(opened.reading.grid.getAzimuth(), l.azimuth) << what;
            // Six decimals of a degree: about 0.1 m.
            EXPECT_LT(metresBetween(opened.reading.grid.getOrigin(), grid.getOrigin()), 0.2) << what;
            expectSameCells(grid, opened.reading.grid, what);
            EXPECT_EQ(opened.reading.grid.getKelverCount(), grid.getKelverCount());
            EXPECT_EQ(opened.reading.grid.getDipoleCount(), grid.getDipoleCount());
            // The pole's CB is at infinity again.
            EXPECT_GE(opened.reading.grid.getDipoleById(2).electrode(1).getX(), 9999) << what;

            EXPECT_EQ(opened.reading.target.getX(), target.getX()) << what;
            EXPECT_EQ(opened.reading.target.getY(), target.getY()) << what;
            EXPECT_EQ(opened.reading.target.getWidth(), target.getWidth()) << what;
            EXPECT_EQ(opened.reading.target.getHeight(), target.getHeight()) << what;
            if (elevation == 1) {
                EXPECT_EQ(opened.reading.target.getTop(), target.getTop()) << what;
                EXPECT_NEAR(opened.reading.target.getDepth(), target.getDepth(), 1e-6) << what;
            } else {
                // The box passed to the open is a default one, so 0 is its own top and not the 7.5
                // or 3 of the written target.
                EXPECT_EQ(opened.reading.target.getTop(), 0.0) << "without walls the top keeps its value";
            }
            EXPECT_EQ(opened.reading.target.getShow(), 1) << "the file's show flag";
        }
    }
}

TEST(KmlRoundTrip, ImportPutsMovedElectrodesBack)
{
    for (const Layout& l : {Layout{45.5, 3.25, 30, 5, 5, 40, 20}, Layout{-12.5, -77.0, 180, 2.5, 1, 30, 25}}) {
        const KelverGrid original = surveyOn(l);
        const Anomaly target(10, 10, 20, 5, 0, 0, 0);
        const KmlReading reading = read(exported(original, target, 0, "Survey"));

        // The loaded survey: the same holders moved about, on a grid moved and resized.
        KelverGrid loaded = surveyOn(l);
        // Receiver 1 is removed and made again with P1 alone at (9, 9), so the import has to place
        // its missing electrodes as well as move the one it has.
        loaded.removeKelver(1);
        ASSERT_TRUE(loaded.placePotentialElectrodeFor(1, 1, 9, 9, {1}));
        ASSERT_TRUE(loaded.moveElectrode(l.nodesX - 1, l.nodesY - 2, 12, 12, 2, ElectrodeType::P1));
        ASSERT_TRUE(loaded.moveElectrode(1, 1, 3, 10, 1, ElectrodeType::CA));
        SurveyGridValues values;
        values.sizeX = static_cast<std::uint32_t>(l.nodesX + 5);
        values.sizeY = static_cast<std::uint32_t>(l.nodesY + 5);
        values.spacingX = l.spacingX;
        values.spacingY = l.spacingY;
        // Three spacings back along X and 20 m along Y. The import has to undo this shift together
        // with the five extra nodes on each axis.
        values.origin = offsetToGeoCoords(-3 * l.spacingX, 20, original.frame());
        values.azimuth = l.azimuth;
        // The values and the loaded grid are passed to the import separately, so both are given
        // the same frame here.
        loaded.resizeGrid({values.origin, l.azimuth, l.spacingX, l.spacingY, l.nodesX + 5, l.nodesY + 5});

        const ReadOutcome<KmlPlacement> imported = planKmlImport(reading, loaded, values, Anomaly());
        ASSERT_TRUE(imported.ready()) << imported.detail.toStdString();
        EXPECT_TRUE(imported.note.isEmpty()) << "every electrode placed";
        // The sizes return to those of the file, although the loaded grid was larger.
        EXPECT_EQ(imported.reading.values.sizeX, static_cast<std::uint32_t>(l.nodesX));
        EXPECT_EQ(imported.reading.values.sizeY, static_cast<std::uint32_t>(l.nodesY));
        EXPECT_EQ(imported.reading.grid.getSizeX(), original.getSizeX());
        EXPECT_LT(metresBetween(imported.reading.grid.getOrigin(), original.getOrigin()), 0.2);
        expectSameCells(original, imported.reading.grid, "import");
        // Survey numbers stay those of the loaded survey.
        EXPECT_EQ(imported.reading.grid.getKelverById(1).getSurveyNumbers(), std::set<int>{1});
        // The numbers come from the loaded side: {1} was given when receiver 1 was made again, {1,
        // 2} when the survey was built.
        EXPECT_EQ(imported.reading.grid.getKelverById(2).getSurveyNumbers(), (std::set<int>{1, 2}));
        EXPECT_EQ(imported.reading.target.getX(), 10);
        EXPECT_EQ(imported.reading.target.getWidth(), 20);
        EXPECT_EQ(imported.reading.target.getHeight(), 5);
    }
}

TEST(KmlRoundTrip, ImportRefusesAnotherOrientationAndChangesNothing)
{
    const Layout l{45.5, 3.25, 30, 5, 5, 20, 10};
    const KelverGrid grid = surveyOn(l);
    const KmlReading reading = read(exported(grid, Anomaly(), 0, "S"));
    SurveyGridValues values;
    values.sizeX = 20;
    values.sizeY = 10;
    values.spacingX = values.spacingY = 5;
    values.origin = grid.getOrigin();
    // Only the values say 31; the grid passed along is still at 30. The refusal therefore shows
    // that the orientation is compared with the values.
    values.azimuth = 31;
    const ReadOutcome<KmlPlacement> refused = planKmlImport(reading, grid, values, Anomaly());
    EXPECT_EQ(refused.status, ReadStatus::Refused);
    EXPECT_EQ(refused.message, QString::fromUtf8("The grid orientation of the imported file (30°) must be the same "
                                                 "as that of the loaded grid (31°)."));
    // 390 and 30 are one orientation.
    values.azimuth = 390;
    EXPECT_TRUE(planKmlImport(reading, grid, values, Anomaly()).ready());
    // Half a degree is enough to refuse, so the angles are not rounded to whole degrees before
    // they are compared.
    values.azimuth = 30.5;
    EXPECT_EQ(planKmlImport(reading, grid, values, Anomaly()).status, ReadStatus::Refused);
}

TEST(KmlRoundTrip, ImportSkipsHoldersTheSurveyLacksAndCountsRefusedCells)
{
    const Layout l{45.5, 3.25, 0, 5, 5, 20, 10};
    const KelverGrid written = surveyOn(l);
    const KmlReading reading = read(exported(written, Anomaly(), 0, "S"));
    KelverGrid loaded;
    loaded.createGrid({written.getOrigin(), 0, 5, 5, 20, 10});
    // Receiver 1 only, and receiver 9 that the file does not name, standing where receiver 1's P2 goes.
    ASSERT_TRUE(loaded.placePotentialElectrodeFor(1, 1, 15, 5, {}));
    // P1 of receiver 9 takes (2, 3), the cell the file gives to P2 of receiver 1. Receiver 9 is
    // not in the file, so the import does not move it out of the way.
    ASSERT_TRUE(loaded.placePotentialElectrodeFor(9, 1, 2, 3, {}));
    SurveyGridValues values;
    values.sizeX = 20;
    values.sizeY = 10;
    values.spacingX = values.spacingY = 5;
    values.origin = written.getOrigin();
    const ReadOutcome<KmlPlacement> imported = planKmlImport(reading, loaded, values, Anomaly());
    ASSERT_TRUE(imported.ready());
    // Only the refused cell is counted. Receivers 2 and 3 and the dipoles of the file have no
    // holder here and are passed over without a mention.
    EXPECT_EQ(imported.note,
              QStringLiteral("1 electrode of the file could not be placed on the grid: receiver 1 P2."));
    EXPECT_TRUE(imported.reading.grid.getKelverById(1).electrode(0).isPlaced());
    // The refused electrode ends up unplaced, while P1 of the same receiver is still placed.
    EXPECT_FALSE(imported.reading.grid.getKelverById(1).electrode(1).isPlaced());
    EXPECT_EQ(imported.reading.grid.getKelverIndex(2), -1) << "no receiver is created";
    EXPECT_EQ(imported.reading.grid.getKelverById(9).electrode(0).getX(), 2);
}

} // namespace
