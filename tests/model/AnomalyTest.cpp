// The target box: record, in-target test and footprint.
#include "model/Anomaly.h"
#include "BytesHelpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Anomaly, ConstructorOrderAndRecord)
{
    const Anomaly a(1, 2, 3, 4, 5, 6, 1);
    EXPECT_EQ(a.getX(), 1);
    EXPECT_EQ(a.getY(), 2);
    EXPECT_EQ(a.getWidth(), 3);
    EXPECT_EQ(a.getHeight(), 4);
    EXPECT_EQ(a.getDepth(), 5);
    EXPECT_EQ(a.getTop(), 6);
    EXPECT_EQ(a.getShow(), 1);
    const std::string record = bytes::written(a);
    EXPECT_EQ(record, bytes::f64(1) + bytes::f64(2) + bytes::f64(5) + bytes::f64(3) + bytes::f64(4) + bytes::f64(6) +
                          bytes::i32(1));
    EXPECT_EQ(record.size(), 52u);

    std::istringstream in(record, std::ios::binary);
    Anomaly r;
    in >> r;
    EXPECT_TRUE(in);
    EXPECT_EQ(r, a);
    EXPECT_EQ(Anomaly(), Anomaly(0, 0, 0, 0, 0, 0, 0));
}

void expectFace(const Face& f, Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3)
{
    EXPECT_EQ(f.getCorner0(), c0);
    EXPECT_EQ(f.getCorner1(), c1);
    EXPECT_EQ(f.getCorner2(), c2);
    EXPECT_EQ(f.getCorner3(), c3);
}

TEST(Anomaly, CubeFaces)
{
    Anomaly a;
    a.setTop(10);
    a.setWidth(2);
    a.setHeight(3);
    a.setDepth(4);
    const Cube c = a.toCube();
    expectFace(c.getFace0(), {0, 0, 10}, {2, 0, 10}, {0, 3, 10}, {2, 3, 10});
    expectFace(c.getFace2(), {0, 3, 10}, {2, 3, 10}, {0, 3, 14}, {2, 3, 14});
    expectFace(c.getFace3(), {0, 0, 10}, {2, 0, 10}, {0, 0, 14}, {2, 0, 14});
    expectFace(c.getFace4(), {0, 0, 10}, {0, 3, 10}, {0, 0, 14}, {0, 3, 14});
    expectFace(c.getFace5(), {2, 0, 10}, {2, 3, 10}, {2, 0, 14}, {2, 3, 14});

    const Vec3 p(1, 2, 3);
    const Cube flat = Anomaly(1, 2, 0, 0, 0, 3, 0).toCube();
    expectFace(flat.getFace5(), p, p, p, p);
    expectFace(Cube().getFace0(), {}, {}, {}, {});
}

} // namespace

// One box, x 10..40, y 20..60, depth 5..15: the in-target test of points, bounds included and
// depth as |z|, and the cells of its footprint on a grid.
TEST(Anomaly, ContainsPointsAndCells)
{
    const Anomaly box(10, 20, 30, 40, 10, 5, 1);
    struct Point {
        double x, y, z;
        bool inside;
    };
    for (const Point& p : {Point{10, 20, -5, true}, Point{40, 60, 15, true}, Point{40, 60, -15, true},
                           Point{25, 30, 10, true}, Point{9.999, 30, 10, false}, Point{40.001, 30, 10, false},
                           Point{25, 60.01, 10, false}, Point{25, 30, 4.9, false}, Point{25, 30, -15.1, false}})
        EXPECT_EQ(box.contains(p.x, p.y, p.z), p.inside) << p.x << " " << p.y << " " << p.z;

    // Spacing 10: columns 2 to 5 and rows 3 to 7 (the node past the box's last one included).
    struct Cell {
        int col, row;
        bool inside;
    };
    for (const Cell& c : {Cell{2, 3, true}, Cell{5, 7, true}, Cell{3, 5, true}, Cell{1, 3, false}, Cell{6, 3, false},
                          Cell{2, 2, false}, Cell{2, 8, false}})
        EXPECT_EQ(box.containsCell(c.col, c.row, 10, 10), c.inside) << c.col << " " << c.row;
    // A box off the nodes: x 15..25 covers columns 2 and 3.
    const Anomaly off(15, 20, 10, 40, 10, 5, 1);
    EXPECT_FALSE(off.containsCell(1, 3, 10, 10));
    EXPECT_TRUE(off.containsCell(2, 3, 10, 10));
    EXPECT_TRUE(off.containsCell(3, 3, 10, 10));
    EXPECT_FALSE(off.containsCell(4, 3, 10, 10));
    // A box from -15 m reaches the first node but never the header column or row.
    const Anomaly before(-15, -15, 20, 20, 10, 5, 1);
    EXPECT_TRUE(before.containsCell(1, 1, 10, 10));
    EXPECT_FALSE(before.containsCell(0, 1, 10, 10));
    EXPECT_FALSE(before.containsCell(1, 0, 10, 10));
    EXPECT_FALSE(before.containsCell(0, 0, 10, 10));
    // Without a spacing there is no footprint.
    EXPECT_FALSE(box.containsCell(3, 5, 0, 10));
    EXPECT_FALSE(box.containsCell(3, 5, 10, 0));
}
