// Measure points: report point, pseudo-depth, K.
#include "model/MeasurePoint.h"

#include "BytesHelpers.h"
#include "model/KelverGrid.h"
#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks the values a measure point is built from, first through its static calculations on bare
// positions, then through points built from a receiver, a dipole and a grid. The static tests fix
// pseudo-depth, geometric factor K, report point and label text against worked numbers. The
// fixture tests then show which electrodes each channel feeds into those calculations, with the
// depth stored negated as Z. The rest cover what a point keeps: its own or shared copies of its
// holders, their common survey numbers, and its behaviour on a missing electrode or a null holder.
// The constant below is the coordinate at which an electrode at infinity enters.
constexpr double far = 99999999.0;

Vec3 at(double x, double y)
{
    return Vec3(x, y, 0);
}

// ---------------------------------------------------------------- pseudo-depth

// Expected depths carry the digits of the worked examples, the last one truncated.
struct DepthCase {
    const char* what;
    Vec3 a, b, m, n;
    double depth;
    // One unit of the last decimal written in depth, so that a truncated digit passes: 5.24312499
    // goes with 1e-8, 5.244312342 with 1e-9. Depths that are exact decimals use 1e-12, and 0
    // demands equality.
    double tolerance;
};

// Several rows sit on both sides of a rule's border or where two rules could apply, so they also
// fix the order in which the rules are tried. In "F1 below zero" AB is 1001 times MN, far beyond
// the factor 20 of the far rule, yet the symmetric result is expected, so symmetry goes first.
TEST(PseudoDepthTest, RulesOnWorkedArrangements)
{
    // Positions are given in the order A, B, M, N. With M at 10 and N at 20, the distance from M
    // to B over MN is 3 for B at 40, 3.1 for B at 41 and 19 for B at 200; past 3 the depth drops
    // to the 5.24312499 of the symmetric array. At 201 AB exceeds 20 times MN and the depth
    // becomes 0.867 x 10 = 8.67. The one-bit row shows that symmetry is an exact comparison: a
    // tolerant one would give 0.0524 instead of 0.0630.
    const DepthCase cases[] = {
        {"symmetric", at(0, 0), at(30, 0), at(20, 0), at(10, 0), 5.24312499, 1e-8},
        {"symmetric F1(4)", at(0, 0), at(90, 0), at(40, 0), at(50, 0), 17.03428563, 1e-8},
        {"symmetric, current pair inside", at(10, 0), at(20, 0), at(0, 0), at(30, 0), 7.801488083, 1e-9},
        {"separated, a = AB = MN", at(0, 0), at(10, 0), at(20, 0), at(30, 0), 4.1628, 1e-12},
        {"separated", at(0, 0), at(10, 0), at(30, 0), at(40, 0), 6.872001, 1e-12},
        {"separated, exchanged", at(30, 0), at(40, 0), at(0, 0), at(10, 0), 9.544536, 1e-12},
        {"far", at(0, 0), at(201, 0), at(10, 0), at(20, 0), 8.67, 1e-12},
        {"L = 20a is not far; g 19 -> 0", at(0, 0), at(200, 0), at(10, 0), at(20, 0), 5.24312499, 1e-8},
        {"longest, g = 3 stays", at(0, 0), at(40, 0), at(10, 0), at(20, 0), 5.244312342, 1e-9},
        {"longest, g = 3.1 -> 0", at(0, 0), at(41, 0), at(10, 0), at(20, 0), 5.24312499, 1e-8},
        {"longest, d = MN", at(0, 0), at(35, 0), at(10, 0), at(20, 0), 5.903335063, 1e-9},
        {"longest, d = AB", at(10, 0), at(20, 0), at(0, 0), at(35, 0), 5.903335063, 1e-9},
        {"wide", at(0, 0), at(20, 0), at(10, 0), at(90, 0), 14.18404946, 1e-8},
        {"blended t = 0.75", at(0, 0), at(20, 0), at(10, 0), at(40, 0), 7.603338062, 1e-9},
        {"blended t = 1/6", at(0, 0), at(0, 40), at(30, 0), at(30, 40), 14.43463059, 1e-8},
        {"remote B", at(0, 0), at(far, 0), at(20, 0), at(10, 0), 7, 1e-12},
        {"remote B by y", at(0, 0), at(0, far), at(20, 0), at(10, 0), 7, 1e-12},
        {"distant B is not remote", at(0, 0), at(5000, 0), at(20, 0), at(10, 0), 8.67, 1e-12},
        {"remote A", at(far, 0), at(0, 0), at(20, 0), at(10, 0), 7, 1e-12},
        {"remote A, N remote", at(far, 0), at(0, 0), at(10, 0), at(0, far), 8.6, 1e-12},
        {"both remote: A decides", at(far, 0), at(0, far), at(20, 0), at(10, 0), 0.35 * std::sqrt(400 + far * far),
         1e-6},
        {"MN = 0", at(0, 0), at(30, 0), at(10, 0), at(10, 0), 0, 0},
        {"all coincide", at(5, 5), at(5, 5), at(5, 5), at(5, 5), 0, 0},
        {"F1 below zero", at(0, 0), at(1001, 0), at(500, 0), at(501, 0), -29.8598454, 1e-7},
        {"BN != AM by one bit", at(0, 0), at(3 * 0.1, 0), at(0.1, 0), at(0.2, 0), 0.06298425857, 1e-11},
    };
    for (const DepthCase& c : cases) {
        const Vec3 r = MeasurePoint::computePseudoDepth(c.a, c.b, c.m, c.n);
        // The depth comes back positive in z; a built point turns its sign. x and y must stay
        // exactly 0.
        EXPECT_NEAR(r.z, c.depth, c.tolerance) << c.what;
        EXPECT_EQ(r.x, 0.0) << c.what;
        EXPECT_EQ(r.y, 0.0) << c.what;
    }
}

TEST(PseudoDepthTest, CoincidentCurrentElectrodesInsideLongerPotentialDipoleGiveZero)
{
    // A = B: no current dipole length to scale by.
    const Vec3 r = MeasurePoint::computePseudoDepth(at(0, 0), at(0, 0), at(-10, 0), at(20, 0));
    // Scaling by an AB of 0 would give an infinity or NaN, and either would fail this comparison.
    EXPECT_EQ(r.z, 0.0);
}

TEST(PseudoDepthTest, PlacementOfThePotentialDipoleMattersNotItsDirection)
{
    // Exchanging M and N changes the sign of K but never the depth of a symmetric array.
    const Vec3 one = MeasurePoint::computePseudoDepth(at(0, 0), at(30, 0), at(10, 0), at(20, 0));
    const Vec3 two = MeasurePoint::computePseudoDepth(at(0, 0), at(30, 0), at(20, 0), at(10, 0));
    // Compared without tolerance: both directions must lead to the very same arithmetic result,
    // not just a close one.
    EXPECT_EQ(one.z, two.z);
}

// ---------------------------------------------------------------- geometric factor

TEST(GeometricFactorTest, Arrays)
{
    // 6.28318 / (1/AM - 1/BM - 1/AN + 1/BN), here 1/10 - 1/20 - 1/20 + 1/10 = 0.1, so K is
    // 62.8318.
    EXPECT_DOUBLE_EQ(MeasurePoint::computeGeometricFactor(at(0, 0), at(30, 0), at(10, 0), at(20, 0)), 62.8318);
    EXPECT_DOUBLE_EQ(MeasurePoint::computeGeometricFactor(at(0, 0), at(30, 0), at(20, 0), at(10, 0)), -62.8318);
    // A pole: B's huge distances almost cancel.
    EXPECT_NEAR(MeasurePoint::computeGeometricFactor(at(0, 0), at(far, 0), at(10, 0), at(20, 0)), 125.6636, 1e-4);
}

// Two different fallbacks: 1.0 when a current electrode lies on a potential electrode and one of
// the reciprocals has no value, 9999999999.9 when the reciprocals exist but cancel to 0.
TEST(GeometricFactorTest, DegenerateArrays)
{
    // An electrode on a potential electrode.
    EXPECT_EQ(MeasurePoint::computeGeometricFactor(at(10, 0), at(30, 0), at(10, 0), at(20, 0)), 1.0);
    // B on N, the other end of the array from the case above.
    EXPECT_EQ(MeasurePoint::computeGeometricFactor(at(0, 0), at(20, 0), at(10, 0), at(20, 0)), 1.0);
    // M on N: the denominator is exactly 0.
    EXPECT_EQ(MeasurePoint::computeGeometricFactor(at(0, 0), at(30, 0), at(10, 0), at(10, 0)), 9999999999.9);
    // M and N on the perpendicular bisector of AB.
    EXPECT_EQ(MeasurePoint::computeGeometricFactor(at(0, 0), at(30, 0), at(15, 5), at(15, 10)), 9999999999.9);
}

// ---------------------------------------------------------------- report point

// sizeX 11 with 5 m spacing: node columns 1 to 10, the last at 45 m, inside up to 50 m.
const GridExtent grid11{5.0, 5.0, 11, 11};

TEST(ReportPointTest, MidwayBetweenTheDipoleCentres)
{
    EXPECT_EQ(MeasurePoint::computeReportPoint(at(0, 0), at(30, 0), at(10, 0), at(20, 0), grid11), Vec3(15, 0, 0));
    EXPECT_EQ(MeasurePoint::computeReportPoint(at(0, 0), at(30, 0), at(20, 0), at(10, 0), grid11), Vec3(15, 0, 0));
    // The current centre is (10, 20) and the potential centre (40, 20), so the point lies halfway
    // at (25, 20).
    EXPECT_EQ(MeasurePoint::computeReportPoint(at(0, 10), at(20, 30), at(40, 10), at(40, 30), grid11),
              Vec3(25, 20, 0));
}

// When one current electrode is outside, the other alone is the current centre: with B at 55, A at
// 50 gives (50 + 15) / 2 = 32.5. When both are outside the origin takes the place of the centre,
// which gives (0 + 15) / 2 = 7.5. The bounds themselves, 0 and 50, are inside.
TEST(ReportPointTest, CurrentElectrodeOutsideTheGridIsLeftOut)
{
    struct Case {
        const char* what;
        Vec3 a, b;
        Vec3 report;
    };
    // M at 10, N at 20: potential centre (15, 0).
    const Case cases[] = {
        {"inside at 0 and at the bound", at(0, 0), at(50, 0), Vec3(20, 0, 0)},
        {"B beyond the bound", at(50, 0), at(55, 0), Vec3(32.5, 0, 0)},
        {"B at infinity", at(0, 0), at(far, 0), Vec3(7.5, 0, 0)},
        {"A at negative x", at(-0.5, 0), at(30, 0), Vec3(22.5, 0, 0)},
        {"A beyond in y", at(30, 50.5), at(0, 0), Vec3(7.5, 0, 0)},
        {"A at negative y", at(30, -1), at(40, 0), Vec3(27.5, 0, 0)},
        {"both outside", at(-1, 0), at(far, far), Vec3(7.5, 0, 0)},
        {"unplaced CA at the origin counts inside", at(0, 0), at(40, 10), Vec3(17.5, 2.5, 0)},
    };
    // The same grid as a model: 10 x 10 nodes, 5 m apart.
    KelverGrid model;
    model.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 5.0, 5.0, 10, 10});
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurePoint::computeReportPoint(c.a, c.b, at(10, 0), at(20, 0), grid11), c.report) << c.what;
        // The extent is written with size 11 and the model with 10 nodes, yet both overloads must
        // put the bound at 50 m.
        EXPECT_EQ(MeasurePoint::computeReportPoint(c.a, c.b, at(10, 0), at(20, 0), &model), c.report) << c.what;
    }
}

// The two axes have different bounds here, so swapped sizes or spacings would show. The bound is
// one spacing past the last node, 45 + 5 along X and 6 + 2 along Y. One coordinate outside is
// enough to leave the whole electrode out: A at (30, 8.5) is dropped though its x is inside.
TEST(ReportPointTest, OnAWholeGridItsOwnSizesAndSpacingsBoundIt)
{
    // 10 x 4 nodes, 5 m along X and 2 m along Y: inside up to 50 m and 8 m.
    KelverGrid model;
    model.createGrid({makeGeoCoords(45.5, -73.25), 30.0, 5.0, 2.0, 10, 4});
    struct Case {
        const char* what;
        Vec3 a, b;
        Vec3 report;
    };
    // M at 10, N at 20: potential centre (15, 0).
    const Case cases[] = {
        {"both inside at the bounds", at(50, 8), at(0, 0), Vec3(20, 2, 0)},
        {"A just beyond in y", at(30, 8.5), at(10, 4), Vec3(12.5, 2, 0)},
        {"B beyond in x only", at(10, 4), at(50.5, 0), Vec3(12.5, 2, 0)},
        {"B below in y", at(10, 4), at(20, -0.1), Vec3(12.5, 2, 0)},
        {"A and B outside", at(60, 0), at(0, 9), Vec3(7.5, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasurePoint::computeReportPoint(c.a, c.b, at(10, 0), at(20, 0), &model), c.report) << c.what;
}

// The potential centre (110, -10) counts in full although M and N are far outside; with the
// current centre (5, 0) that gives (57.5, -5).
TEST(ReportPointTest, PotentialElectrodesAreNotTested)
{
    EXPECT_EQ(MeasurePoint::computeReportPoint(at(0, 0), at(10, 0), at(100, 0), at(120, -20), grid11),
              Vec3(57.5, -5, 0));
}

// ---------------------------------------------------------------- label

struct LabelCase {
    std::int32_t dipole, receiver;
    int channel;
    double x, y, z, k;
    const char* text;
};

TEST(LabelTest, Texts)
{
    // For X, Y and Z the minus goes before the letter and only if the rounded value is not 0:
    // -3.46 gives "-X:3.5", but -0.04 gives "X:0.0". K keeps its sign at the number. In the last
    // row the subtraction lands on 999999999999998976, the nearest double, since doubles of that
    // size are 128 apart; it is still written out digit by digit.
    const LabelCase cases[] = {
        {3, 7, 2, 12.34, 40.0, -7.6, 1234.56, "In:3, Kr:7-2, X:12.3 Y:40.0 -Z:8 K: 1235 "},
        {1, 12, 0, 0, 0, -0.0, 1.0, "In:1, Kr:12-1, X:0.0 Y:0.0 Z:0 K: 1 "},
        {2, 5, 0, -3.46, 0.04, -0.3, 9999999999.9, "In:2, Kr:5-1, -X:3.5 Y:0.0 Z:0 K: 10000000000 "},
        // Half away from zero, where printf would round to even.
        {2, 5, 0, 12.25, -12.25, -2.5, -1234.5, "In:2, Kr:5-1, X:12.3 -Y:12.3 -Z:3 K: -1235 "},
        {2, 5, 0, -0.04, 0.05, 0.4, -0.4, "In:2, Kr:5-1, X:0.0 Y:0.1 Z:0 K: 0 "},
        {-4, 0, 2, 1e6, 2.0, -123456.5, 62.8318, "In:-4, Kr:0-2, X:1000000.0 Y:2.0 -Z:123457 K: 63 "},
        // Past what the pattern holds: the general form alone.
        {1, 1, 2, 1.0, 1.0, -2e18, 6.28318e100, "In:1, Kr:1-2, X:1.0 Y:1.0 -2E18K: 6.28318E100"},
        {1, 1, 2, 1.0, 1.0, -1.0, 999999999999999999.0 - 1e3, "In:1, Kr:1-2, X:1.0 Y:1.0 -Z:1 K: 999999999999998976 "},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(MeasurePoint::composeLabel(c.dipole, c.receiver, c.channel, c.x, c.y, c.z, c.k).toStdString(),
                  c.text);
}

TEST(LabelTest, UsesTheUserDecimalSeparator)
{
    // Holds the default locale in force now, so it must be made before the default is changed.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = MeasurePoint::composeLabel(3, 7, 2, 12.34, -3.46, -7.6, 1234.56);
    // The default locale belongs to the whole process, and the texts expected by other label tests
    // need the decimal point, so it is put back before anything is checked.
    QLocale::setDefault(before);
    EXPECT_EQ(text.toStdString(), "In:3, Kr:7-2, X:12,3 -Y:3,5 -Z:8 K: 1235 ");
}

TEST(LabelTest, PlaceholderHasNoLabelAndNoCopies)
{
    const MeasurePoint placeholder;
    EXPECT_TRUE(placeholder.getLabel().isEmpty());
    EXPECT_EQ(placeholder.getKelver(), nullptr);
    EXPECT_EQ(placeholder.getDipole(), nullptr);
    EXPECT_EQ(placeholder.commonSurveyNumbers(), "");
    EXPECT_EQ(placeholder.getX(), 0.0);
    EXPECT_EQ(placeholder.getZ(), 0.0);
}

// ---------------------------------------------------------------- building from holders

// 10 x 10 nodes 5 m apart; node column c lies at (c - 1) x 5 m.
class MeasurePointBuildTest : public ::testing::Test {
protected:
    void SetUp() override { grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 5.0, 5.0, 10, 10}); }

    // Receiver 7 on row 1: P1 at 10 m, P2 at 20 m, P3 at 40 m.
    static Kelver lineReceiver(std::set<int> numbers = {})
    {
        // setElectrode takes column, row and electrode index; indices 0, 1 and 2 are P1, P2 and
        // P3. Column 3 lies at (3 - 1) x 5 = 10 m.
        Kelver k(7, std::move(numbers));
        k.setElectrode(3, 1, 0);
        k.setElectrode(5, 1, 1);
        k.setElectrode(9, 1, 2);
        return k;
    }
    // Dipole 3 on row 1: CA at 0 m, CB at 30 m.
    static CurrentDipole lineDipole(std::set<int> numbers = {})
    {
        CurrentDipole d(3, std::move(numbers));
        d.setElectrode(1, 1, 0);
        d.setElectrode(7, 1, 1);
        return d;
    }

    // Gives the built points both their node positions and the bounds of the report point. The
    // test framework makes a new fixture for each test, so changes do not carry over.
    KelverGrid grid;
};

TEST_F(MeasurePointBuildTest, ChannelOnePairsP1WithP2)
{
    // A 0, M 10, N 20, B 30: a symmetric array.
    const MeasurePoint p(0, lineReceiver(), lineDipole(), &grid);
    EXPECT_EQ(p.getX(), 15.0);
    EXPECT_EQ(p.getY(), 0.0);
    EXPECT_NEAR(p.getZ(), -5.24312499, 1e-8);
    EXPECT_DOUBLE_EQ(p.getK(), 62.8318);
    EXPECT_EQ(p.getLabel().toStdString(), "In:3, Kr:7-1, X:15.0 Y:0.0 -Z:5 K: 63 ");
}

// P3 takes the part of M and P2 stays N, so the potential centre is (40 + 20) / 2 = 30 and X is
// (15 + 30) / 2 = 22.5.
TEST_F(MeasurePointBuildTest, ChannelTwoPairsP3WithP2)
{
    // M at 40 m, N at 20 m: 1/40 - 1/20 + 1/10 - 1/10 = -0.025.
    const MeasurePoint p(2, lineReceiver(), lineDipole(), &grid);
    EXPECT_EQ(p.getX(), 22.5);
    // Comes to -251.3272, which the label rounds to -251.
    EXPECT_DOUBLE_EQ(p.getK(), 6.28318 / -0.025);
    const Vec3 depth = MeasurePoint::computePseudoDepth(at(0, 0), at(30, 0), at(40, 0), at(20, 0));
    EXPECT_EQ(p.getZ(), -depth.z);
    EXPECT_EQ(p.getLabel().toStdString(), "In:3, Kr:7-2, X:22.5 Y:0.0 -Z:" +
                                              numbertext::pattern(depth.z, 0, '.') + " K: -251 ");
}

TEST_F(MeasurePointBuildTest, AnyOtherChannelIsChannelOne)
{
    const MeasurePoint one(0, lineReceiver(), lineDipole(), &grid);
    // Only 2 selects the second channel. The label follows the channel used, not the number
    // passed, so these too read "-1".
    for (int channel : {1, -1, 5, 3}) {
        const MeasurePoint p(channel, lineReceiver(), lineDipole(), &grid);
        EXPECT_EQ(p.getX(), one.getX()) << channel;
        EXPECT_EQ(p.getZ(), one.getZ()) << channel;
        EXPECT_EQ(p.getK(), one.getK()) << channel;
        EXPECT_EQ(p.getLabel(), one.getLabel()) << channel;
    }
}

TEST_F(MeasurePointBuildTest, UnplacedElectrodesEnterAtTheOrigin)
{
    CurrentDipole dipole(3, {});
    dipole.setElectrode(7, 1, 1); // CA unplaced: at (0, 0) like node (1, 1)
    const MeasurePoint unplaced(0, lineReceiver(), dipole, &grid);
    // This dipole has its CA on node (1, 1), which also lies at (0, 0), so the two points must
    // agree exactly.
    const MeasurePoint placed(0, lineReceiver(), lineDipole(), &grid);
    EXPECT_EQ(unplaced.getX(), placed.getX());
    EXPECT_EQ(unplaced.getZ(), placed.getZ());
    EXPECT_EQ(unplaced.getK(), placed.getK());
}

TEST_F(MeasurePointBuildTest, PoleAtInfinityEntersWithTheInfinityOffset)
{
    CurrentDipole pole(3, {});
    pole.setElectrode(1, 1, 0);
    // By the node formula column 99999 would lie at 499990 m. The K check below needs the infinity
    // coordinate instead, because the nearer position would shift K by more than the comparison
    // allows.
    pole.setElectrode(99999, 1, 1); // x at infinity, y ordinary
    const MeasurePoint p(0, lineReceiver(), pole, &grid);
    // B outside: the current centre is A, halfway to the potential centre (15, 0).
    EXPECT_EQ(p.getX(), 7.5);
    EXPECT_EQ(p.getY(), 0.0);
    EXPECT_DOUBLE_EQ(p.getK(), MeasurePoint::computeGeometricFactor(at(0, 0), at(far, 0), at(10, 0), at(20, 0)));
    EXPECT_EQ(p.getZ(), -0.35 * 20); // remote B: 0.35 x the larger of AM, AN
}

TEST_F(MeasurePointBuildTest, ZeroDepthGivesNegativeZero)
{
    Kelver k = lineReceiver();
    k.setElectrode(5, 1, 0); // P1 on P2
    const MeasurePoint p(0, k, lineDipole(), &grid);
    EXPECT_EQ(p.getZ(), 0.0);
    // Z is the negated depth, and 0.0 == -0.0 holds, so only the sign bit shows that the zero is
    // negative. The label still prints "Z:0" without a minus.
    EXPECT_TRUE(std::signbit(p.getZ()));
    EXPECT_EQ(p.getK(), 9999999999.9);
    EXPECT_EQ(p.getLabel().toStdString(), "In:3, Kr:7-1, X:17.5 Y:0.0 Z:0 K: 10000000000 ");
}

// The originals change after the point is built. Had the point kept references to them, the common
// numbers would now be "9" instead of "2".
TEST_F(MeasurePointBuildTest, CopiesStayAsBuilt)
{
    Kelver receiver = lineReceiver({1, 2});
    CurrentDipole dipole = lineDipole({2});
    const MeasurePoint p(0, receiver, dipole, &grid);
    receiver.setElectrode(8, 8, 0);
    receiver.setSurveyNumbers({9});
    dipole.removeElectrode(1);
    dipole.setSurveyNumbers({9});

    ASSERT_NE(p.getKelver(), nullptr);
    ASSERT_NE(p.getDipole(), nullptr);
    EXPECT_EQ(p.getKelver()->getId(), 7);
    EXPECT_EQ(p.getKelver()->getHint(), lineReceiver().getHint());
    EXPECT_EQ(p.getDipole()->getHint(), lineDipole().getHint());
    EXPECT_EQ(p.commonSurveyNumbers(), "2");
    EXPECT_EQ(p.getX(), 15.0);
}

TEST_F(MeasurePointBuildTest, CopiedAndAssignedPointsOutliveTheirSource)
{
    MeasurePoint assigned;
    std::unique_ptr<MeasurePoint> copied;
    {
        // Held by pointer so that the source is destroyed at the end of this block, before the
        // copies are read.
        auto source = std::make_unique<MeasurePoint>(2, lineReceiver({4, 5}), lineDipole({5, 6}), &grid);
        assigned = *source;
        copied = std::make_unique<MeasurePoint>(*source);
        EXPECT_EQ(assigned.getLabel(), source->getLabel());
    }
    for (const MeasurePoint* p : {&assigned, copied.get()}) {
        ASSERT_NE(p->getKelver(), nullptr);
        EXPECT_EQ(p->getKelver()->getHint(), lineReceiver().getHint());
        EXPECT_EQ(p->getDipole()->getId(), 3);
        EXPECT_EQ(p->commonSurveyNumbers(), "5");
        EXPECT_EQ(p->getX(), 22.5);
        // The first 14 characters are the dipole, receiver and channel part, "In:3, Kr:7-2, ".
        EXPECT_EQ(p->getLabel().left(14).toStdString(), "In:3, Kr:7-2, ");
    }
}

TEST_F(MeasurePointBuildTest, SharedCopiesGiveTheSameValues)
{
    const auto receiver = MeasurePoint::sharedCopy(lineReceiver());
    const auto dipole = MeasurePoint::sharedCopy(lineDipole());
    for (int channel : {0, 2}) {
        const MeasurePoint shared(channel, receiver, dipole, &grid);
        const MeasurePoint own(channel, lineReceiver(), lineDipole(), &grid);
        // The point holds the very object it was given, so many points can share one copy of a
        // receiver.
        EXPECT_EQ(shared.sharedKelver(), receiver);
        EXPECT_EQ(shared.getX(), own.getX());
        EXPECT_EQ(shared.getY(), own.getY());
        EXPECT_EQ(shared.getZ(), own.getZ());
        EXPECT_EQ(shared.getK(), own.getK());
        EXPECT_EQ(shared.getLabel(), own.getLabel());
    }
    // Null holders are refused at construction, for the receiver and the dipole alike.
    EXPECT_THROW(MeasurePoint(0, nullptr, dipole, &grid), std::invalid_argument);
    EXPECT_THROW(MeasurePoint(0, receiver, nullptr, &grid), std::invalid_argument);
}

TEST_F(MeasurePointBuildTest, MissingElectrodeRaisesOutOfRange)
{
    // A receiver record that holds a single electrode.
    std::istringstream in(bytes::i32(7) + bytes::i32(1) + bytes::u8(1) + bytes::f64(3) + bytes::f64(1) +
                              bytes::i32(0) + bytes::i32(0),
                          std::ios::binary);
    // Starts with another id and is overwritten by the record read from the stream.
    Kelver shortReceiver(0, {});
    in >> shortReceiver;
    ASSERT_TRUE(in);
    // Makes sure the record was read as intended: channel one needs P1 and P2, and only P1 exists.
    ASSERT_EQ(shortReceiver.getNbElectrodes(), 1u);
    // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
    try {
        MeasurePoint p(0, shortReceiver, lineDipole(), &grid);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Out of range");
    }
}

// ---------------------------------------------------------------- shared survey numbers

TEST_F(MeasurePointBuildTest, CommonSurveyNumbers)
{
    struct Case {
        std::set<int> receiver, dipole;
        const char* text;
    };
    // Numbers come out in ascending numeric order whatever order they were written in: {10, 2}
    // gives "2,10". An empty set on one side or no common number gives an empty text.
    const Case cases[] = {
        {{1, 2, 3}, {2, 3, 4}, "2,3"},
        {{5, 7}, {5}, "5"},
        {{10, 2}, {2, 10}, "2,10"},
        {{1, 2}, {3, 4}, ""},
        {{}, {1}, ""},
        {{1}, {}, ""},
        {{-3, 1}, {-3, 2}, "-3"},
        {{1, 4, 9, 30}, {0, 4, 5, 30, 31}, "4,30"},
        {{8, 9}, {1, 2, 3}, ""},
    };
    for (const Case& c : cases) {
        const MeasurePoint p(0, lineReceiver(c.receiver), lineDipole(c.dipole), &grid);
        EXPECT_EQ(p.commonSurveyNumbers(), c.text);
        // Against the same numbers in a row, appended after what the text holds.
        std::string text = "x";
        // The vector is filled from a set and is therefore ascending without duplicates. The
        // leading "x" shows that existing text is kept and that no comma is put before the first
        // number.
        MeasurePoint::appendCommonSurveyNumbers(text, c.receiver, std::vector<int>(c.dipole.begin(), c.dipole.end()));
        EXPECT_EQ(text, std::string("x") + c.text);
    }
}

} // namespace
