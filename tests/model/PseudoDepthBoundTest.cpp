// The bound of the pseudo-depth that the sheets size their column by.
#include "model/MeasurePoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Draws 200,000 electrode layouts from a fixed seed, has MeasurePoint compute the pseudo-depth of
// each and checks that its size stays within a bound made from two lengths alone: the widest
// distance between electrodes and the shortest dipole. A coordinate equal to this constant marks
// an electrode as remote, and isRemote keeps such electrodes out of both lengths, where their huge
// distances would make the bound meaningless. A second test gives the bound lengths too far apart
// for a double.
constexpr double remote = 99999999.0;

double planar(const Vec3& p, const Vec3& q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

bool isRemote(const Vec3& p)
{
    return p.x == remote || p.y == remote;
}

// Arrangements that reach every rule: nodes of a grid, tiny potential dipoles, coincident
// electrodes, a remote current electrode.
TEST(PseudoDepthBoundTest, HoldsForRandomArrangements)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-50.0, 500.0);
    std::uniform_int_distribution<int> node(0, 20);
    std::uniform_real_distribution<double> tiny(1e-9, 1e-2);
    for (int round = 0; round < 200'000; ++round) {
        Vec3 e[4];
        for (Vec3& p : e) {
            // About one electrode in three lands anywhere from -50 to 500; the others take grid
            // nodes 5 apart from 0 to 100, so coincident electrodes and equal distances really
            // occur.
            switch (random() % 3) {
            case 0:
                p = Vec3(coordinate(random), coordinate(random), 0);
                break;
            default:
                p = Vec3(5.0 * node(random), 5.0 * node(random), 0);
                break;
            }
        }
        switch (random() % 6) {
        case 0:
            e[3] = Vec3(e[2].x + tiny(random), e[2].y, 0); // a potential dipole of almost no length
            break;
        case 1:
            e[1] = Vec3(e[0].x, e[0].y + tiny(random), 0); // a current dipole of almost no length
            break;
        case 2:
            e[1] = Vec3(remote, remote, 0);
            break;
        case 3:
            e[3] = e[2];
            break;
        default:
            break;
        }
        double span = 0;
        // Infinity stays here when neither dipole has a usable length, and the choice of bound
        // below tests for that.
        double shortest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                if (!isRemote(e[i]) && !isRemote(e[j]))
                    span = std::max(span, planar(e[i], e[j]));
            }
        }
        for (const auto& [p, q] : {std::pair{e[0], e[1]}, std::pair{e[2], e[3]}}) {
            // A dipole of zero length is left out, as it would make the shortest length 0.
            if (!isRemote(p) && !isRemote(q) && planar(p, q) > 0)
                shortest = std::min(shortest, planar(p, q));
        }
        const double depth = MeasurePoint::computePseudoDepth(e[0], e[1], e[2], e[3]).z;
        // With e[1] remote and e[2] and e[3] on one node there is no dipole length to pass on, so
        // the bound rests on the span alone.
        const double bound =
            std::isfinite(shortest) ? MeasurePoint::pseudoDepthBound(span, shortest) : 0.867 * span;
        ASSERT_LE(std::fabs(depth), bound) << round << ": " << e[0].x << "," << e[0].y << " " << e[1].x << ","
                                            << e[1].y << " " << e[2].x << "," << e[2].y << " " << e[3].x << ","
                                            << e[3].y;
    }
}

// The quotient 1e200 / 1e-200 would be 1e400, past the largest double of about 1.8e308; the bound
// must then be infinite, not NaN or a finite number that is too small.
TEST(PseudoDepthBoundTest, OverflowGivesInfinity)
{
    EXPECT_TRUE(std::isinf(MeasurePoint::pseudoDepthBound(1e200, 1e-200)));
    EXPECT_GT(MeasurePoint::pseudoDepthBound(100, 5), 100);
}

} // namespace
