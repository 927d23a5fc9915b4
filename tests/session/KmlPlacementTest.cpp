// A KML reading placed on a grid: the grown grid of an open, the note on what found no cell, the
// grids refused.
#include "session/KmlPlacement.h"

#include "files/SurveyFile.h"
#include "model/Geodesy.h"
#include "support/KmlDocuments.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A grid the placement cannot build refuses the file as a damaged one.
const QString fileError = QString::fromLatin1(surveyFileErrorText);

TEST(KmlPlacement, OpeningAppliesTheGrownGridAndPlacesById)
{
    // A grid line of 2 x 2 nodes at 10 m, azimuth 0; receivers beyond it grow it.
    double lat = 0, lon = 0;
    auto at = [&](double x, double y) {
        wgs84Geodesic().Direct(45.0, 3.0, std::atan2(x, -y) * 180.0 / M_PI, std::hypot(x, y), lat, lon);
        char tuple[64];
        std::snprintf(tuple, sizeof tuple, "%.9f,%.9f,0", lon, lat);
        return std::string(tuple);
    };
    const std::string x = gridLines("Surface Grid X", "X:0", "X:10", at(0, 0) + "\n" + at(0, 10) + "\n");
    const std::string y = gridLines("Surface Grid Y", "Y:0", "Y:10", at(0, 0) + "\n" + at(10, 0) + "\n");
    const std::string kelvers = electrodes(
        "Kelver electrodes", placemark("Kr4", kelverDescription("4", 1, "50", "10"), at(50, 10)) +
                                 placemark("Kr4", kelverDescription("4", 2, "50", "20"), at(50, 20)) +
                                 placemark("Kr4", kelverDescription("4", 3, "60", "20"), at(60, 20)) +
                                 placemark("Kr4", kelverDescription("4", 4, "60", "20"), at(60, 20)) +
                                 placemark("Kr7", kelverDescription("7", 1, "50", "20"), at(50, 20.4)));
    const KmlReading r = read(surveyDocument(x + y + kelvers));
    const ReadOutcome<KmlPlacement> opened = planKmlOpen(r, Anomaly(1, 2, 3, 4, 5, 6, 0));
    ASSERT_TRUE(opened.ready()) << opened.detail.toStdString();
    // P1 at 50 m grows X to ceil(50 / 10) + 2 = 7 nodes, which P3 at 60 m already fits; P2 at
    // 20 m grows Y to 4.
    EXPECT_EQ(opened.reading.values.sizeX, 7u);
    EXPECT_EQ(opened.reading.values.sizeY, 4u);
    EXPECT_EQ(opened.reading.grid.getSizeX(), 8);
    const Kelver k = opened.reading.grid.getKelverById(4);
    EXPECT_NEAR(k.electrode(0).getX(), 6, 1e-4);
    EXPECT_NEAR(k.electrode(0).getY(), 2, 1e-4);
    EXPECT_NEAR(k.electrode(2).getX(), 7, 1e-4);
    EXPECT_TRUE(opened.reading.grid.getKelverById(4).getSurveyNumbers().empty());
    // Receiver 7 wants receiver 4's P2 cell: counted, not parked.
    EXPECT_FALSE(opened.reading.grid.getKelverById(7).electrode(0).isPlaced());
    EXPECT_EQ(opened.note,
              QStringLiteral("1 electrode of the file could not be placed on the grid: receiver 7 P1."));
    // Without target faces the box keeps its values.
    EXPECT_EQ(opened.reading.target, Anomaly(1, 2, 3, 4, 5, 6, 0));
    EXPECT_EQ(opened.reading.values.parameters.nameText(), "Survey 1");
}

// The document's name fills the 512 bytes of the field, a zero byte only when it is shorter; a
// character that would not fit whole is left out. The dialog's name box stores by the same rule.
TEST(KmlPlacement, TheGridNameFillsItsField)
{
    const std::string grid = gridLines("Surface Grid X", "X:0", "X:10", "3,45,0\n3,44.999,0\n") +
                             gridLines("Surface Grid Y", "Y:0", "Y:10", "3,45,0\n3.001,45,0\n");
    struct Case {
        std::string name;
        std::string stored;
    };
    const Case cases[] = {
        {"Survey 1", "Survey 1"},
        {std::string(600, 'a'), std::string(512, 'a')},
        {std::string(511, 'a') + "\xC3\xA9", std::string(511, 'a')},
        {std::string(510, 'a') + "\xC3\xA9", std::string(510, 'a') + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const ReadOutcome<KmlPlacement> opened = planKmlOpen(read(surveyDocument(grid, c.name)), Anomaly());
        ASSERT_TRUE(opened.ready()) << c.name.size() << ": " << opened.detail.toStdString();
        const auto& field = opened.reading.values.parameters.name;
        std::string expected = c.stored;
        expected.resize(gridNameFieldSize, '\0');
        EXPECT_EQ(std::string(field.begin(), field.end()), expected) << c.name.size();

        SurveyGridParameters typed;
        typed.setName(c.name);
        EXPECT_EQ(typed.name, field) << c.name.size();
    }
}

TEST(KmlPlacement, TheNoteOnUnplacedElectrodesNamesThem)
{
    const std::string lines = gridLines("Surface Grid X", "X:0", "X:10", "3,45,0\n3,44.999,0\n3,44.998,0\n") +
                              gridLines("Surface Grid Y", "Y:0", "Y:10", "3,45,0\n3.001,45,0\n3.002,45,0\n");
    const auto receiver = [](int id) {
        return placemark("Kr" + std::to_string(id), kelverDescription(std::to_string(id), 1, "0", "0"), "3,45");
    };
    // Its CA on the one cell south of the origin.
    const auto dipole = [](int id, const std::string& cb) {
        const std::string n = std::to_string(id);
        return placemark("CA" + n, dipoleDescription("Dipole", n, "0", "10"), "3,44.99991") +
               placemark("CB" + n, dipoleDescription("Dipole", n, "10", "0"), cb);
    };
    std::string twelve;
    for (int id = 1; id <= 12; ++id)
        twelve += receiver(id);
    struct Case {
        const char* what;
        std::string sections;
        QString message;
    };
    const Case cases[] = {
        {"two receivers on one cell, a dipole's two electrodes on one",
         electrodes("Kelver electrodes", receiver(1) + receiver(2)) +
             electrodes("Current electrodes", dipole(3, "3.000127,45") + dipole(4, "3,44.99991")),
         QStringLiteral("2 electrodes of the file could not be placed on the grid: receiver 2 P1 and dipole 4 CB.")},
        {"more than ten", electrodes("Kelver electrodes", twelve),
         QStringLiteral("11 electrodes of the file could not be placed on the grid: receiver 2 P1, receiver 3 P1, "
                        "receiver 4 P1, receiver 5 P1, receiver 6 P1, receiver 7 P1, receiver 8 P1, receiver 9 P1, "
                        "receiver 10 P1, receiver 11 P1 and 1 more.")},
        {"every one placed", electrodes("Kelver electrodes", receiver(1)), QString()},
    };
    for (const Case& c : cases) {
        const ReadOutcome<KmlPlacement> opened = planKmlOpen(read(surveyDocument(lines + c.sections)), Anomaly());
        ASSERT_TRUE(opened.ready()) << c.what;
        EXPECT_EQ(opened.note.toStdString(), c.message.toStdString()) << c.what;
    }
}

TEST(KmlPlacement, OpeningMovesTheOriginBackForPointsBeforeIt)
{
    const std::string x = gridLines("Surface Grid X", "X:0", "X:10", "3,45,0\n3,44.9999,0\n");
    const std::string kelvers =
        electrodes("Kelver electrodes", placemark("Kr1", kelverDescription("1", 1, "0", "0"), "2.999,45.0002,0"));
    const ReadOutcome<KmlPlacement> opened = planKmlOpen(read(surveyDocument(x + kelvers)), Anomaly());
    ASSERT_TRUE(opened.ready());
    const Electrode e = opened.reading.grid.getKelverById(1).electrode(0);
    EXPECT_NEAR(e.getX(), 1, 1e-6);
    EXPECT_NEAR(e.getY(), 1, 1e-6);
}

TEST(KmlPlacement, TheYLinesTuplesAreOnlyCounted)
{
    // The X size is the pieces of the Y line's first list, cut at its separator, less one; its
    // tuples are not read, so none refuses the file. Its ends place the grid only when they read.
    struct Case {
        std::string list;
        int count;
        bool positioned;
    };
    const Case cases[] = {
        {"3,45,0\n3.1,45,0\n", 2, true},
        // More blanks than line feeds: cut at the blanks.
        {"\n  3,45,0\n  3.001,45,0\n  3.002,45,0\n", 6, true},
        {"\n  3,45,0\n  3.001,45,0\n", 4, true},
        {"3,45\n3,44.9\n", 2, false},
        {"3,45,0,7\n3,44.9,0,7\n", 2, false},
        {"3,95,0\n3.1,45,0\n", 2, false},
        {"3,45,0\n" + std::string(1'000'000, ',') + "\n", 2, false},
    };
    const std::string x = gridLines("Surface Grid X", "X:0", "X:50", "3,45,0\n3,44.9,0\n3,44.8,0\n");
    for (const Case& c : cases) {
        const std::string y = gridLines("Surface Grid Y", "Y:0", "Y:50", c.list);
        ASSERT_EQ(readError(surveyDocument(x + y)), "") << c.list.substr(0, 40);
        const KmlReading r = read(surveyDocument(x + y));
        EXPECT_EQ(r.gridY.count, c.count) << c.list.substr(0, 40);
        EXPECT_EQ(r.gridY.positioned, c.positioned) << c.list.substr(0, 40);
        const ReadOutcome<KmlPlacement> opened = planKmlOpen(r, Anomaly());
        ASSERT_TRUE(opened.ready()) << opened.detail.toStdString();
        EXPECT_EQ(opened.reading.values.parameters.sizeX, c.count);
        EXPECT_EQ(opened.reading.values.parameters.sizeY, 3);
        // Without an X line, a Y line whose ends read still gives the origin and the orientation.
        const KmlReading alone = read(surveyDocument(y));
        EXPECT_EQ(ParserKml::orientationOf(alone).has_value(), c.positioned) << c.list.substr(0, 40);
    }
    // The X line keeps its checks.
    EXPECT_NE(readError(surveyDocument(gridLines("Surface Grid X", "X:0", "X:50", "\n  3,45,0\n  3,44.9,0\n"))),
              "");
}

TEST(KmlPlacement, GridsBeyondTheLimitsAreRefused)
{
    const std::string x = gridLines("Surface Grid X", "X:0", "X:0.001", "3,45,0\n3,44.9,0\n");
    const std::string far =
        electrodes("Kelver electrodes", placemark("Kr1", kelverDescription("1", 1, "0", "0"), "3.5,45,0"));
    const ReadOutcome<KmlPlacement> opened = planKmlOpen(read(surveyDocument(x + far)), Anomaly());
    EXPECT_EQ(opened.message, fileError);
    EXPECT_NE(opened.detail.indexOf(QStringLiteral("9999")), -1);
}

TEST(KmlPlacement, FramesTheCheckRefusesAreNotApplied)
{
    // The spacing of the first two names; 3e38 is a float, and the grid's extent would be infinite.
    // The X line runs south along +Y and gives the Y size, the Y line east along +X.
    const std::string south = "3,45,0\n3,44.9,0\n";
    const std::string east = "3,45,0\n3.1,45,0\n";
    std::string longSouth;
    for (int i = 0; i < 200; ++i)
        longSouth += "3," + std::to_string(45.0 - 0.01 * i) + ",0\n";
    const std::pair<std::string, QString> cases[] = {
        {gridLines("Surface Grid X", "X:0", "X:3e38", south),
         QStringLiteral("The grid extent along X must be at most 1000 km.")},
        {gridLines("Surface Grid Y", "Y:0", "Y:3e38", east),
         QStringLiteral("The grid extent along Y must be at most 1000 km.")},
        {gridLines("Surface Grid X", "X:0", "X:10", longSouth) + gridLines("Surface Grid Y", "Y:0", "Y:6000", east),
         QStringLiteral("The grid extent along Y must be at most 1000 km.")},
    };
    KelverGrid loaded;
    loaded.createGrid({makeGeoCoords(45, 3), 0, 10, 10, 5, 5});
    SurveyGridValues values;
    values.setFrame(loaded.frame());
    for (const auto& [children, message] : cases) {
        const KmlReading r = read(surveyDocument(children));
        const ReadOutcome<KmlPlacement> opened = planKmlOpen(r, Anomaly());
        EXPECT_EQ(opened.message, fileError) << children;
        EXPECT_EQ(opened.detail, message) << children;
        const ReadOutcome<KmlPlacement> imported = planKmlImport(r, loaded, values, Anomaly());
        EXPECT_EQ(imported.message, fileError) << children;
        EXPECT_EQ(imported.detail, message) << children;
    }
}

} // namespace
