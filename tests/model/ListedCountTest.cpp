// The count of listed measure points kept from one survey to the next: after any change, undo or
// open it equals a count made afresh.
#include "model/ListedCount.h"
#include "model/MeasureWalk.h"

#include "support/ManyPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

long long countedAfresh(const KelverGrid& grid)
{
    return countListedMeasurePoints(grid, std::numeric_limits<long long>::max());
}

// Random changes of a small survey: numbers from a small pool (so that sets repeat, and many are
// new), holders added, emptied and cleared, and a jump back to any survey seen before (undo, redo,
// an open). After each, the kept count is the fresh one.
TEST(ListedCount, FollowsEveryChangeAndEveryJumpBack)
{
    std::mt19937 random(17);
    const auto numbers = [&random](int pool) {
        std::set<int> drawn;
        const unsigned size = random() % static_cast<unsigned>(std::min(pool, 8) + 1);
        while (drawn.size() < size)
            drawn.insert(static_cast<int>(random() % static_cast<unsigned>(pool)) - 3);
        return drawn;
    };
    for (const int pool : {4, 40, 4000}) {
        SCOPED_TRACE(pool);
        KelverGrid grid;
        grid.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 200, 60});
        std::vector<KelverGrid> seen;
        ListedCount count;
        for (int step = 0; step < 1000; ++step) {
            const unsigned what = random() % 10;
            const int receivers = static_cast<int>(grid.getKelvers().size());
            const int dipoles = static_cast<int>(grid.getDipoles().size());
            if (what <= 2 || receivers == 0) {
                const int i = receivers;
                grid.addKelver(2 + (i % 45) * 4, 2 + (i / 45 % 10) * 3, numbers(pool));
            } else if (what <= 4 || dipoles == 0) {
                const int j = dipoles;
                grid.addDipole(1 + j % 190, 40 + j / 190 % 10, 2 + j % 190, 40 + j / 190 % 10, numbers(pool), false);
            } else if (what == 5) {
                grid.setKelverSurveyNumbers(grid.getKelvers()[random() % receivers].getId(), numbers(pool));
            } else if (what == 6) {
                grid.setDipoleSurveyNumbers(grid.getDipoles()[random() % dipoles].getId(), numbers(pool));
            } else if (what == 7) {
                if (random() % 2 == 0)
                    grid.removeKelver(grid.getKelvers()[random() % receivers].getId());
                else
                    grid.removeDipole(grid.getDipoles()[random() % dipoles].getId());
            } else if (what == 8 && !seen.empty()) {
                grid = seen[random() % seen.size()];
            } else if (random() % 8 == 0) {
                if (random() % 2 == 0)
                    grid.clearAllKelvers();
                else
                    grid.clearAllDipoles();
            }
            seen.push_back(grid);
            ASSERT_EQ(count.pointsOf(grid), countedAfresh(grid)) << "step " << step;
        }
    }
}

// Holders that carry one set between them count as one distinct set carried many times, on both
// sides; a change of one of them is a change of carriers, not of sets.
TEST(ListedCount, SharedSetsAndTheirChanges)
{
    KelverGrid grid = surveyOfManyPairs(300, 200, {1, 2, 3}, {3, 4});
    ListedCount count;
    EXPECT_EQ(count.pointsOf(grid), 2LL * 300 * 200);
    grid.setKelverSurveyNumbers(grid.getKelvers()[7].getId(), {4});
    EXPECT_EQ(count.pointsOf(grid), 2LL * 300 * 200);
    grid.setKelverSurveyNumbers(grid.getKelvers()[8].getId(), {5});
    EXPECT_EQ(count.pointsOf(grid), 2LL * 299 * 200);
    grid.setDipoleSurveyNumbers(grid.getDipoles()[0].getId(), {});
    EXPECT_EQ(count.pointsOf(grid), 2LL * 299 * 199);
    grid.setKelverSurveyNumbers(grid.getKelvers()[9].getId(), {});
    EXPECT_EQ(count.pointsOf(grid), 2LL * 298 * 199 + 2);
    grid.clearAllDipoles();
    EXPECT_EQ(count.pointsOf(grid), 0);
}

} // namespace
