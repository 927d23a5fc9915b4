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
