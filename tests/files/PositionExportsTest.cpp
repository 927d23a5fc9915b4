// The position exports' texts and files.
#include "ExportTestSupport.h"

#include "files/PositionExports.h"
#include "files/TextSink.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/text/NumberText.h"


#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

using exporttest::lines;
using exporttest::readFile;

// Prints a coordinate with six decimals, the form the network file's eastings and northings are
// compared in. The buffer fits even the largest double, which has 309 digits before the point.
// snprintf takes its decimal point from the C locale, which QLocale::setDefault does not touch.
std::string fixed6(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

// 10 x 10 nodes 5 m apart, origin 45.5 N 73.25 W, azimuth 0.
class PositionExportTest : public ::testing::Test {
protected:
    // Runs before each TEST_F on a fresh fixture, so no test sees another's electrodes. With 5 m
    // spacing, node 1 lies at 0 m and node n at (n - 1) x 5 m, so node (2, 3) is written as 5,10.
    void SetUp() override { grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 5.0, 5.0, 10, 10}); }

    // Sets the id first, so that a test chooses it freely and it need not follow the order of
    // adding. The node given is that of P2; P1 lies one node lower in y and P3 one node higher in
    // x. A failed ASSERT_TRUE leaves only this helper, and the test body goes on.
    void addReceiver(std::int32_t id, double x, double y)
    {
        ASSERT_TRUE(grid.setNextKelverId(id));
        ASSERT_TRUE(grid.addKelver(x, y, {}));
    }
    // The pole flag is passed as true wherever a test puts an electrode at infinity. It does not
    // itself make one remote: a pole's second electrode may also have an ordinary node.
    void addDipole(std::int32_t id, double xA, double yA, double xB, double yB, bool pole = false)
    {
        ASSERT_TRUE(grid.setNextDipoleId(id));
        ASSERT_TRUE(grid.addDipole(xA, yA, xB, yB, {}, pole));
    }
    // Builds the expected "easting,northing" from the electrode itself through the grid's frame.
    // Comparisons with it therefore check labels, order and number format, not the projection.
    std::string utm(const Electrode& e) const
    {
        const GeoCoords c = e.geoCoords(grid.frame());
        return fixed6(c.Easting()) + "," + fixed6(c.Northing());
    }

    KelverGrid grid;
};

// ---------------------------------------------------------------- electrode positions CSV

const std::string csvHeader = "xA,yA,zA,xB,yB,zB,xM,yM,zM,xN,yN,zN,xReportPoint,yReportPoint,zReportPoint";

TEST_F(PositionExportTest, ElectrodeRowsFollowTheWorkedExample)
{
    // The dipole has CA at node (2, 3) and CB at infinity in both coordinates.
    addDipole(1, 2, 3, electrodeInfinity, electrodeInfinity, true);
    addReceiver(1, 4, 3); // P1 (4, 2), P2 (4, 3), P3 (5, 3)
    std::vector<std::string> reportPoints;
    // The report points come from the same walk over the measure points, so this test fixes their
    // column and format but not their values.
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) {
        reportPoints.push_back(numbertext::general(p.getX(), '.') + "," + numbertext::general(p.getY(), '.') + "," +
                               numbertext::general(p.getZ(), '.'));
    });
    // One dipole with one receiver gives two channels. This has to be an ASSERT, because both
    // elements are indexed below.
    ASSERT_EQ(reportPoints.size(), 2u);
    // Channel 1 takes P1 and P2 as M and N, channel 2 takes P2 and P3, so 15,10 is N in the first
    // row and M in the second. A remote CB has "inf" for x and y but keeps 0 for z.
    EXPECT_EQ(electrodePositionsCsv(grid), csvHeader + "\r\n" + "5,10,0,inf,inf,0,15,5,0,15,10,0," + reportPoints[0] +
                                               "\r\n" + "5,10,0,inf,inf,0,15,10,0,20,10,0," + reportPoints[1] +
                                               "\r\n");
}

TEST_F(PositionExportTest, ElectrodeRowsRunDipoleReceiverChannel)
{
    addReceiver(1, 2, 2);
    addReceiver(2, 4, 4);
    addReceiver(3, 6, 6);
    // Removal goes by id: receivers 1 and 3 remain. getDipole and getKelver, used in other tests,
    // take a position in the list instead.
    grid.removeKelver(2);
    addDipole(1, 1, 8, 3, 8);
    addDipole(2, 5, 8, 7, 8);
    addDipole(3, 1, 9, 3, 9);
    grid.removeDipole(1);
    std::string expected = csvHeader + "\r\n";
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int channel) {
        // Index of the M electrode: channel 1 starts at P1 (0) and channel 2 at P2 (1), with N the
        // next one.
        const int m = channel == 1 ? 0 : 1;
        const Electrode pm = p.getKelver()->getElectrode(m);
        const Electrode pn = p.getKelver()->getElectrode(m + 1);
        const Electrode a = p.getDipole()->getElectrode(0);
        const Electrode b = p.getDipole()->getElectrode(1);
        // Gives x, y and a fixed z of 0 with a trailing comma, so the four electrodes can be
        // joined directly. The argument 5 is the spacing of this grid. No electrode here is
        // remote, so "inf" needs no case.
        const auto xy = [](const Electrode& e) {
            return numbertext::general(e.getXMeters(5), '.') + "," + numbertext::general(e.getYMeters(5), '.') + ",0,";
        };
        expected += xy(a) + xy(b) + xy(pm) + xy(pn) + numbertext::general(p.getX(), '.') + "," +
                    numbertext::general(p.getY(), '.') + "," + numbertext::general(p.getZ(), '.') + "\r\n";
    });
    const std::string csv = electrodePositionsCsv(grid);
    EXPECT_EQ(csv, expected);
    // The header plus 2 dipoles x 2 receivers x 2 channels makes 9 lines.
    EXPECT_EQ(lines(csv).size(), 1u + 2u * 2u * 2u);
    // Dipole 2 first (dipole 1 was removed), receivers 1 then 3.
    EXPECT_EQ(lines(csv)[1].substr(0, 9), "20,35,0,3");
}

TEST_F(PositionExportTest, ElectrodeFileHoldsTheHeaderAloneWithoutPairs)
{
    // A receiver without a dipole makes no row, yet the header and its line end are still written.
    // The other two exports have no header and give an empty text for an empty grid.
    addReceiver(1, 2, 2);
    EXPECT_EQ(electrodePositionsCsv(grid), csvHeader + "\r\n");
}

TEST_F(PositionExportTest, OneInfiniteCoordinateIsInfAlone)
{
    addDipole(1, 2, 3, electrodeInfinity, 3, true);
    addReceiver(1, 4, 3);
    // Each coordinate of CB is judged alone: x is "inf" while y, node 3, is still 10. The network
    // file treats such an electrode differently and computes both numbers.
    EXPECT_EQ(lines(electrodePositionsCsv(grid))[1].substr(0, 17), "5,10,0,inf,10,0,1");
}

TEST_F(PositionExportTest, ElectrodeRowsNeedAllFourElectrodesPlaced)
{
    addDipole(1, 2, 3, 6, 3);
    addReceiver(1, 4, 6);
    // The arguments are receiver id, electrode number, then node. placeCurrentElectrodeFor below
    // takes the node first and the dipole id after the electrode type.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(2, 1, 8, 8, {}));  // receiver 2: P1 alone
    ASSERT_TRUE(grid.placePotentialElectrodeFor(3, 2, 9, 8, {}));  // receiver 3: P2 alone
    ASSERT_TRUE(grid.placePotentialElectrodeFor(3, 3, 10, 8, {})); // and P3: channel 2 complete
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(2, 9, ElectrodeType::CA, 4, {}, false));
    const std::vector<std::string> csv = lines(electrodePositionsCsv(grid));
    // Dipole 1 with receiver 1 (both channels) and receiver 3 (channel 2); dipole 4 lacks its CB.
    ASSERT_EQ(csv.size(), 4u);
    // P1 at node (4, 5) gives 15,20 and P2 at (4, 6) gives 15,25. The last row starts its M at
    // receiver 3's P2, node (9, 8), hence 40,35.
    EXPECT_EQ(csv[1].substr(0, 28), "5,10,0,25,10,0,15,20,0,15,25");
    EXPECT_EQ(csv[3].substr(0, 28), "5,10,0,25,10,0,40,35,0,45,35");
}

TEST_F(PositionExportTest, NumbersKeepTheirPointUnderACommaLocale)
{
    // Replaces the grid from SetUp with spacings of 2.5 m in x and 0.1 m in y, so that the
    // positions have decimals.
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 2.5, 0.1, 10, 10});
    addDipole(1, 2, 4, 3, 4);
    addReceiver(1, 4, 3);
    // A default-constructed QLocale copies the current default, so it must be taken before
    // setDefault.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string csv = electrodePositionsCsv(grid);
    const std::string viewer = viewerPositions(grid);
    // The default locale is shared by the whole process. It is restored before the checks, so
    // later tests do not inherit the German one.
    QLocale::setDefault(before);
    // Node 4 in y is three steps of 0.1 m. Multiplied as doubles that is 0.30000000000000004, so
    // the expected 0.3 also checks that the text is rounded.
    EXPECT_EQ(lines(csv)[1].substr(0, 16), "2.5,0.3,0,5,0.3,");
    EXPECT_EQ(lines(viewer)[0], "IN0001@000000_000000_Ca,2.5,0.3");
}

// ---------------------------------------------------------------- viewer file

TEST_F(PositionExportTest, ViewerLinesListDipolesThenReceivers)
{
    // The receiver is added before the dipole, so dipoles coming first cannot be a result of the
    // order of adding.
    addReceiver(3, 4, 3);
    addDipole(7, 1, 1, 3, 1);
    // Ids are padded with zeros to four digits, and each line holds x and y without z.
    EXPECT_EQ(viewerPositions(grid), "IN0007@000000_000000_Ca,0,0\r\n"
                                     "IN0007@000000_000000_Cb,10,0\r\n"
                                     "VP0003@000000_000000_P1,15,5\r\n"
                                     "VP0003@000000_000000_P2,15,10\r\n"
                                     "VP0003@000000_000000_P3,20,10\r\n");
}

TEST_F(PositionExportTest, ViewerLinesOfPolesRemoteAndUnplacedElectrodes)
{
    // Five digits show that the padding is a minimum width and cuts nothing. Dipole 12345 also
    // stays ahead of dipole 8, so the lines are not sorted by id.
    addDipole(12345, 2, 2, electrodeInfinity, electrodeInfinity, true);
    addDipole(8, 3, 3, -2, 1, true);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(2, 1, 5, 5, {}));
    // This file writes a remote coordinate as 99999999 instead of "inf". Node -2 gives -10, not
    // -15, which fits node numbers that skip 0. Receiver 2 has only its P1 line, as its other
    // electrodes are not placed.
    EXPECT_EQ(viewerPositions(grid), "IN12345@000000_000000_Ca,5,5\r\n"
                                     "IN12345@000000_000000_Cb,99999999,99999999\r\n"
                                     "IN0008@000000_000000_Ca,10,10\r\n"
                                     "IN0008@000000_000000_Cb,-10,0\r\n"
                                     "VP0002@000000_000000_P1,20,20\r\n");
    EXPECT_EQ(viewerPositions(KelverGrid()), "");
}

// ---------------------------------------------------------------- network CSV

TEST_F(PositionExportTest, NetworkLinesGiveUtmMetres)
{
    addDipole(4, 2, 2, 6, 2);
    addReceiver(2, 4, 5);
    const CurrentDipole d = grid.getDipole(0);
    const Kelver k = grid.getKelver(0);
    // Ids are not padded here, and electrode names are in lower case.
    EXPECT_EQ(networkPositionsCsv(grid), "4,a," + utm(d.getElectrode(0)) + "\r\n4,b," + utm(d.getElectrode(1)) +
                                             "\r\n2,p1," + utm(k.getElectrode(0)) + "\r\n2,p2," +
                                             utm(k.getElectrode(1)) + "\r\n2,p3," + utm(k.getElectrode(2)) + "\r\n");
    // The grid origin's own easting and northing.
    addDipole(5, 1, 1, 1, 2);
    const GeoCoords origin = grid.getOrigin();
    // Node (1, 1) lies on the grid origin, which ties the file to a position not obtained through
    // the electrode's own conversion.
    EXPECT_NE(networkPositionsCsv(grid).find("5,a," + fixed6(origin.Easting()) + "," + fixed6(origin.Northing())),
              std::string::npos);
}

TEST_F(PositionExportTest, NetworkLinesOfPolesAndUnplacedElectrodes)
{
    addDipole(1, 2, 2, electrodeInfinity, electrodeInfinity, true);
    addDipole(2, 3, 3, electrodeInfinity, 4, true);
    addDipole(3, 4, 4, 5, electrodeInfinity, true);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(3, 1, 5, 5, {}));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(6, 6, ElectrodeType::CA, 8, {}, false));
    const std::vector<std::string> csv = lines(networkPositionsCsv(grid));
    // Two lines for each of dipoles 1 to 3, one for the CA of dipole 8 and one for P1 of receiver
    // 3 make 8.
    ASSERT_EQ(csv.size(), 8u);
    // Only an electrode at infinity in both coordinates is "inf"; one remote coordinate is computed.
    EXPECT_EQ(csv[1], "1,b,inf,inf");
    EXPECT_EQ(csv[3], "2,b," + utm(grid.getDipole(1).getElectrode(1)));
    EXPECT_EQ(csv[5], "3,b," + utm(grid.getDipole(2).getElectrode(1)));
    EXPECT_NE(csv[3].find("inf"), 0u);
    // Unplaced electrodes have no line: CB of dipole 8, P2 and P3 of receiver 3.
    EXPECT_EQ(csv[6].substr(0, 4), "8,a,");
    EXPECT_EQ(csv[7].substr(0, 5), "3,p1,");
    EXPECT_EQ(networkPositionsCsv(KelverGrid()), "");
}

TEST_F(PositionExportTest, RemovedHoldersLeaveNoLine)
{
    addDipole(1, 1, 8, 3, 8);
    addDipole(2, 5, 8, 7, 8);
    addDipole(3, 1, 9, 3, 9);
    grid.removeDipole(1);
    const std::vector<std::string> csv = lines(networkPositionsCsv(grid));
    // Two dipoles remain with two electrodes each, and there is no header to count.
    ASSERT_EQ(csv.size(), 4u);
    EXPECT_EQ(csv[0].substr(0, 4), "2,a,");
    EXPECT_EQ(csv[3].substr(0, 4), "3,b,");
    EXPECT_EQ(lines(viewerPositions(grid)).size(), 4u);
}

// The file has no zone column: the zones its positions fall in are gathered for the note after the
// export. A dipole from node (1, 1) to node (10, 1), 45 m along +X, or to (1, 10), 45 m along +Y
// (south at azimuth 0).
TEST(NetworkZonesTest, ThePositionsWrittenGiveTheirZones)
{
    // Each origin sits just before a zone limit that the 45 m dipole crosses: 0.0001 degrees is
    // about 8 m of longitude at 45 N and 11 m of latitude at the equator. A zone is its number and
    // whether it is north, with number 0 for the polar cap. The note names 31S before 31N although
    // the dipole starts in the north.
    struct Case {
        const char* what;
        double latitude;
        double longitude;
        bool alongY;
        std::set<UtmZone> zones;
        const char* note;
    } cases[] = {
        {"one zone", 45.5, -73.25, false, {{18, true}}, ""},
        {"across 6 E", 45.0, 5.9999, false, {{31, true}, {32, true}},
         "The eastings and northings in \"net.csv\" fall in more than one zone: 31N and 32N. The file names no zone, "
         "so positions of different zones cannot be told apart in it."},
        {"across the equator", 0.0001, 3.0, true, {{31, true}, {31, false}},
         "The eastings and northings in \"net.csv\" fall in more than one zone: 31S and 31N. The file names no zone, "
         "so positions of different zones cannot be told apart in it."},
        {"from the polar cap into zone 31", 84.0002, 3.0, true, {{0, true}, {31, true}},
         "The eastings and northings in \"net.csv\" fall in more than one zone: UPS north and 31N. The file names no "
         "zone, so positions of different zones cannot be told apart in it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KelverGrid grid;
        grid.createGrid({makeGeoCoords(c.latitude, c.longitude), 0.0, 5.0, 5.0, 10, 10});
        ASSERT_TRUE(grid.addDipole(1, 1, c.alongY ? 1 : 10, c.alongY ? 10 : 1, {}, false));
        std::set<UtmZone> zones;
        std::string text;
        {
            StringSink sink(text);
            ASSERT_TRUE(writeNetworkPositionsCsv(sink, grid, nullptr, &zones));
        }
        // Gathering the zones must not change what is written.
        EXPECT_EQ(text, networkPositionsCsv(grid)) << "the file is as before";
        EXPECT_EQ(zones, c.zones);
        EXPECT_EQ(mixedZonesNote(QStringLiteral("net.csv"), zones).toStdString(), c.note);
    }
    // A remote CB has no position and no zone.
    KelverGrid pole;
    // Same origin as the "across 6 E" case, but only CA at node (1, 1) has a position, so zone 31
    // stands alone.
    pole.createGrid({makeGeoCoords(45.0, 5.9999), 0.0, 5.0, 5.0, 10, 10});
    ASSERT_TRUE(pole.addDipole(1, 1, electrodeInfinity, electrodeInfinity, {}, true));
    std::set<UtmZone> zones;
    std::string text;
    {
        StringSink sink(text);
        ASSERT_TRUE(writeNetworkPositionsCsv(sink, pole, nullptr, &zones));
    }
    EXPECT_EQ(zones, (std::set<UtmZone>{{31, true}}));
}

// ---------------------------------------------------------------- commands

TEST(FolderOfNameTest, IsEmptyForABareName)
{
    EXPECT_EQ(folderOfName(QString()), QString());
    EXPECT_EQ(folderOfName(QStringLiteral("Lake")), QString());
    // The root keeps its slash; an empty result would look like a bare name.
    EXPECT_EQ(folderOfName(QStringLiteral("/Lake")), QStringLiteral("/"));
    EXPECT_EQ(folderOfName(QStringLiteral("/data/Surveys/Lake")), QStringLiteral("/data/Surveys"));
    EXPECT_EQ(folderOfName(QStringLiteral("Surveys/Lake")), QStringLiteral("Surveys"));
}

TEST(NetworkNameTest, KeepsTheFolderOfTheGridName)
{
    // Passed in and out of each call below, so the order of the calls matters. The first folder
    // met is stored, and a later name with another folder does not replace it.
    QString folder;
    EXPECT_EQ(networkPositionsName(QStringLiteral("Lake"), folder), QStringLiteral("Lake"));
    EXPECT_EQ(folder, QString());
    EXPECT_EQ(networkPositionsName(QStringLiteral("/data/Surveys/Lake"), folder), QStringLiteral("/data/Surveys/Lake"));
    EXPECT_EQ(folder, QStringLiteral("/data/Surveys"));
    // A bare name is offered in the folder kept; a name with its own folder keeps that one.
    EXPECT_EQ(networkPositionsName(QStringLiteral("Pond"), folder), QStringLiteral("/data/Surveys/Pond"));
    EXPECT_EQ(networkPositionsName(QStringLiteral("/elsewhere/River"), folder), QStringLiteral("/elsewhere/River"));
    EXPECT_EQ(folder, QStringLiteral("/data/Surveys"));
}

TEST_F(PositionExportTest, EachExportWritesItsFileOrSaysWhyNot)
{
    addReceiver(1, 2, 2);
    addDipole(1, 5, 5, 7, 5);
    struct Case {
        PositionExport::Kind kind;
        const char* fileType;
        const char* suffix;
        std::string text;
    };
    // The expected texts come from the functions returning strings, so the files must match them
    // byte for byte.
    const Case cases[] = {
        {PositionExport::Kind::ElectrodePositions, "File text (*.txt)", "txt", electrodePositionsCsv(grid)},
        {PositionExport::Kind::ViewerPositions, "File text (*.txt)", "txt", viewerPositions(grid)},
        {PositionExport::Kind::NetworkPositions, "Comma separated value (*.csv)", "csv", networkPositionsCsv(grid)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        const PositionExport positions(c.kind, grid);
        EXPECT_EQ(positions.fileTypes(), QStringList{QString::fromLatin1(c.fileType)});
        EXPECT_EQ(positions.defaultSuffix(), QString::fromLatin1(c.suffix));

        // A longer file of that name is replaced whole.
        const QString path = dir.filePath(QStringLiteral("positions.") + QString::fromLatin1(c.suffix));
        // The old content is far longer than the export. If the file were opened without being
        // emptied, a tail of x would remain and the comparison below would fail.
        exporttest::writeFile(path, std::string(10000, 'x'));
        const WriteOutcome written = positions.write(path);
        EXPECT_EQ(written.status, WriteStatus::Written) << written.message.toStdString();
        EXPECT_TRUE(written.message.isEmpty());
        // The grid spans only 45 m near 73.25 W, well inside zone 18, so even the network export
        // has nothing to note about mixed zones.
        EXPECT_TRUE(written.notes.isEmpty()) << "one zone";
        EXPECT_EQ(readFile(path), c.text);

        // The folder "missing" is never created, so the file cannot be opened. The message must
        // name the path with the platform's own separators.
        const QString missing = dir.filePath(QStringLiteral("missing/positions.txt"));
        const WriteOutcome failed = positions.write(missing);
        EXPECT_EQ(failed.status, WriteStatus::Failed);
        EXPECT_TRUE(failed.message.contains(QDir::toNativeSeparators(missing))) << failed.message.toStdString();
        EXPECT_FALSE(QFile::exists(missing));
    }
}

} // namespace
