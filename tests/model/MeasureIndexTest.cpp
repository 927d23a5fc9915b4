// The index of listed measure points against the walk every other part makes.
#include "model/MeasureIndex.h"
#include "model/MeasureWalk.h"
#include "support/DrawnNumbers.h"
#include "support/ListedPairOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Visit {
    std::int32_t dipole;
    std::int32_t receiver;
    int channel;
    bool operator==(const Visit&) const = default;
};

std::vector<Visit> walked(const KelverGrid& grid)
{
    std::vector<Visit> out;
    forEachMeasurePair(grid, [&](const auto& dipole, const auto& receiver) {
        if (!sharesNumberOrNeitherHas(receiver->surveyNumbersRef(), dipole->surveyNumbersRef()))
            return;
        out.push_back({dipole->getId(), receiver->getId(), 1});
        out.push_back({dipole->getId(), receiver->getId(), 2});
    });
    return out;
}

std::vector<Visit> indexed(const KelverGrid& grid)
{
    const MeasureIndex index(grid);
    std::vector<Visit> out;
    for (long long p = 0; p < index.size(); ++p) {
        const MeasureIndex::Point point = index.at(p);
        out.push_back({grid.getDipoles()[point.dipole].getId(), grid.getKelvers()[point.receiver].getId(),
                       point.channel});
    }
    return out;
}

KelverGrid emptyGrid()
{
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 5.0, 5.0, 200, 60});
    return grid;
}

struct Holders {
    std::vector<std::set<int>> receivers;
    std::vector<std::set<int>> dipoles;
    // Ids removed after placing: their records stay, emptied.
    std::vector<int> emptiedReceivers = {};
    std::vector<int> emptiedDipoles = {};
};

KelverGrid surveyOf(const Holders& h)
{
    KelverGrid grid = emptyGrid();
    for (std::size_t i = 0; i < h.receivers.size(); ++i)
        EXPECT_TRUE(grid.addKelver(2 + static_cast<double>(i % 60) * 3, 2 + static_cast<double>(i / 60) * 3,
                                   h.receivers[i]));
    for (std::size_t j = 0; j < h.dipoles.size(); ++j)
        EXPECT_TRUE(grid.addDipole(1 + static_cast<double>(j % 190), 40 + static_cast<double>(j / 190) * 2,
                                   2 + static_cast<double>(j % 190), 41 + static_cast<double>(j / 190) * 2,
                                   h.dipoles[j], false));
    for (int id : h.emptiedReceivers)
        grid.removeKelver(id);
    for (int id : h.emptiedDipoles)
        grid.removeDipole(id);
    return grid;
}

TEST(MeasureIndexTest, FindsEveryPointInTheWalksOrder)
{
    const std::set<int> none;
    // Over three words of receivers, a few of them (the first and last of a word, the very last)
    // left out of the lists of {1}, and emptied records among them.
    Holders nearlyAll{std::vector<std::set<int>>(130, std::set<int>{1}), {{1}, {1, 2}, {2}, {3}, {1}}, {5, 70}, {}};
    for (const std::size_t r : {0, 63, 64, 127, 129})
        nearlyAll.receivers[r] = {2};
    const struct {
        const char* name;
        Holders holders;
    } cases[] = {
        {"empty", {}},
        {"receivers only", {{none, none}, {}}},
        {"dipoles only", {{}, {none, none}}},
        {"all without numbers", {{none, none, none}, {none, none}}},
        {"nothing shared", {{{1}, {1}}, {{2}, {3}}}},
        // Dipoles listing no receiver first, between and last.
        {"dipoles listing none", {{{1}, {2}, {1, 2}}, {{3}, {1}, {3}, {2}, {4}, {5}}}},
        {"numbers or none", {{none, {1}, none, {2}}, {{1}, none, {2}, none}}},
        {"emptied records", {{none, none, none, none}, {none, none, none}, {1, 3}, {2}}},
        {"all receivers emptied", {{none, none}, {none}, {1, 2}, {}}},
        {"all but a few receivers", nearlyAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KelverGrid grid = surveyOf(c.holders);
        const std::vector<Visit> expected = walked(grid);
        EXPECT_EQ(indexed(grid), expected);
        EXPECT_EQ(MeasureIndex(grid).size(), countListedMeasurePoints(grid));
    }
}

TEST(MeasureIndexTest, RandomSurveysMatchTheWalk)
{
    const std::vector<std::set<int>> sets = {{}, {1}, {2}, {1, 2}, {3}, {2, 3, 4}};
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        Holders h;
        const int receivers = static_cast<int>(random() % 30);
        const int dipoles = static_cast<int>(random() % 30);
        for (int i = 0; i < receivers; ++i)
            h.receivers.push_back(sets[random() % sets.size()]);
        for (int j = 0; j < dipoles; ++j)
            h.dipoles.push_back(sets[random() % sets.size()]);
        for (int i = 1; i <= receivers; ++i) {
            if (random() % 5 == 0)
                h.emptiedReceivers.push_back(i);
        }
        for (int j = 1; j <= dipoles; ++j) {
            if (random() % 5 == 0)
                h.emptiedDipoles.push_back(j);
        }
        SCOPED_TRACE(round);
        const KelverGrid grid = surveyOf(h);
        EXPECT_EQ(indexed(grid), walked(grid));
    }
}

// Random surveys of many holders whose sets share several numbers: numbers carried by a few
// receivers and by most, receiver lists short and long, over several words of receivers. Index,
// count and listed walk against the plain pairwise definition.
TEST(MeasureIndexTest, RandomSurveysOfManySharedNumbersMatchTheWalk)
{
    const struct {
        const char* name;
        int receivers;
        int dipoles;
        // Numbers are drawn from 1 to `pool`, up to `most` of them a holder; one in `none`
        // holders carries none.
        int pool;
        int most;
        int none;
        // The numbers spread over the whole int range, negative ones too, instead of 1 to `pool`.
        bool scattered = false;
    } shapes[] = {
        {"few numbers, many carriers", 300, 80, 4, 3, 6},
        {"many numbers, few carriers", 300, 80, 400, 3, 10},
        {"sets sharing most of their numbers", 200, 60, 12, 10, 20},
        {"one word of receivers", 64, 40, 6, 4, 5},
        {"just past a word", 65, 40, 30, 6, 5},
        {"dipoles only without numbers", 130, 50, 8, 3, 1000},
        {"numbers over the whole range", 200, 60, 40, 6, 10, true},
    };
    std::mt19937 random(11);
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto numbers = [&] {
            return testsupport::drawnNumbers(random, shape.pool, shape.most, shape.none, [&](unsigned drawn) {
                // An odd factor keeps distinct numbers distinct and sets every part of them.
                return shape.scattered ? static_cast<int>(drawn * 2'654'435'761u) : static_cast<int>(drawn);
            });
        };
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(round);
            Holders h;
            for (int i = 0; i < shape.receivers; ++i)
                h.receivers.push_back(numbers());
            for (int j = 0; j < shape.dipoles; ++j)
                h.dipoles.push_back(numbers());
            for (int i = 1; i <= shape.receivers; ++i) {
                if (random() % 7 == 0)
                    h.emptiedReceivers.push_back(i);
            }
            for (int j = 1; j <= shape.dipoles; ++j) {
                if (random() % 7 == 0)
                    h.emptiedDipoles.push_back(j);
            }
            const KelverGrid grid = surveyOf(h);
            const std::vector<Visit> expected = walked(grid);
            EXPECT_EQ(indexed(grid), expected);
            EXPECT_EQ(countListedMeasurePoints(grid), static_cast<long long>(expected.size()));
            std::vector<Visit> listed;
            forEachListedPair(grid, [&](const auto& dipole, const auto& receiver) {
                listed.push_back({dipole->getId(), receiver->getId(), 1});
                listed.push_back({dipole->getId(), receiver->getId(), 2});
            });
            EXPECT_EQ(listed, expected);
        }
    }
}

TEST(MeasureIndexTest, PositionsOutsideAreRefused)
{
    const KelverGrid grid = surveyOf({{{}}, {{}}});
    const MeasureIndex index(grid);
    ASSERT_EQ(index.size(), 2);
    EXPECT_THROW(index.at(2), std::out_of_range);
    EXPECT_THROW(index.at(-1), std::out_of_range);
    EXPECT_THROW(MeasureIndex().at(0), std::out_of_range);
}

// One receiver list per distinct set of dipole survey numbers, not a record per point.
TEST(MeasureIndexTest, CostsItsDipolesAndOneListPerDipoleSet)
{
    Holders h;
    h.receivers.assign(100, {1});
    h.dipoles.assign(1000, {1});
    const KelverGrid grid = surveyOf(h);
    const MeasureIndex index(grid);
    ASSERT_EQ(index.size(), 200'000);
    EXPECT_LE(index.heapBytes(), 1000 * 16 + 100 * 4 + 64);
    const MeasureIndex::Point last = index.at(199'999);
    EXPECT_EQ(last.dipole, 999u);
    EXPECT_EQ(last.receiver, 99u);
    EXPECT_EQ(last.channel, 2);
}

} // namespace
