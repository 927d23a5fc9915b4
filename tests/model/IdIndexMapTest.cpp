// The id-to-index map against a std::map given the same operations.
#include "model/IdIndexMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using Reference = std::map<std::int32_t, std::int32_t>;

// Keeps the order in which forEach visits the entries and does not sort them, so that a comparison
// also checks the order.
std::vector<IdIndexMap::Entry> entriesOf(const IdIndexMap& map)
{
    std::vector<IdIndexMap::Entry> all;
    map.forEach([&all](std::int32_t id, std::int32_t index) { all.emplace_back(id, index); });
    return all;
}

// Checks size, visiting order and lookup. The reference runs in ascending id order, so the map
// must too. Callers pass a range wider than the ids in use, so lookups that find nothing are tried
// at both ends.
void expectSame(const IdIndexMap& map, const Reference& reference, std::int32_t lowest, std::int32_t highest)
{
    EXPECT_EQ(map.size(), reference.size());
    EXPECT_EQ(entriesOf(map), std::vector<IdIndexMap::Entry>(reference.begin(), reference.end()));
    for (std::int32_t id = lowest; id <= highest; ++id) {
        const std::int32_t* index = map.find(id);
        const auto it = reference.find(id);
        // Has to be an ASSERT: the line below dereferences the iterator, which is only valid if
        // both sides agree that the id exists.
        ASSERT_EQ(index != nullptr, it != reference.end()) << "id " << id;
        if (index)
            EXPECT_EQ(*index, it->second) << "id " << id;
    }
}

// Erase ignores the index, and Clear ignores both the id and the index.
struct Step {
    enum Kind { Assign, Erase, Clear } kind;
    std::int32_t id;
    std::int32_t index;
};

} // namespace

TEST(IdIndexMapTest, GivesWhatAnOrderedMapGivesForTheSameSteps)
{
    std::vector<Step> rising, falling, mixed, renamed;
    for (std::int32_t id = 1; id <= 50; ++id) {
        // Rising maps 1 to 0 up to 50 to 49; falling puts each new id before all earlier ones,
        // from 50 at 0 down to 1 at 49.
        rising.push_back({Step::Assign, id, id - 1});
        falling.push_back({Step::Assign, 51 - id, id - 1});
    }
    // Rising with repeats, holes filled later, erases at both ends and a clear half way.
    mixed = {{Step::Assign, 5, 0},  {Step::Assign, 9, 1},  {Step::Assign, 9, 7},  {Step::Assign, 2, 2},
             {Step::Assign, 7, 3},  {Step::Assign, 12, 4}, {Step::Assign, 7, 8},  {Step::Erase, 9, 0},
             {Step::Erase, 2, 0},   {Step::Erase, 40, 0},  {Step::Assign, 9, 5},  {Step::Assign, 2, 6},
             {Step::Clear, 0, 0},   {Step::Assign, 3, 0},  {Step::Assign, 1, 1},  {Step::Assign, 4, 2},
             {Step::Assign, -8, 3}, {Step::Assign, 0, 4},  {Step::Erase, 3, 0},   {Step::Assign, 3, 9}};
    // A record renamed: its old id erased from the middle, the new one past the end and before it.
    renamed = {{Step::Assign, 1, 0}, {Step::Assign, 2, 1}, {Step::Assign, 3, 2}, {Step::Erase, 2, 0},
               {Step::Assign, 8, 1}, {Step::Erase, 1, 0},  {Step::Assign, 2, 0}};
    std::vector<Step> random;
    // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
    std::mt19937 generator(17);
    std::uniform_int_distribution<std::int32_t> id(-20, 60), what(0, 9);
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t w = what(generator);
        // About one step in ten erases. With 81 possible ids and 2000 steps, ids are often
        // assigned again, and using i as the index makes a stale value visible.
        random.push_back({w == 0 ? Step::Erase : Step::Assign, id(generator), i});
    }
    random.push_back({Step::Clear, 0, 0});
    for (int i = 0; i < 200; ++i)
        random.push_back({Step::Assign, id(generator), i});

    const struct {
        const char* what;
        const std::vector<Step>& steps;
    } cases[] = {{"rising", rising}, {"falling", falling}, {"mixed", mixed}, {"renamed", renamed},
                 {"random", random}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdIndexMap map;
        Reference reference;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Assign:
                map.assign(step.id, step.index);
                reference[step.id] = step.index;
                break;
            case Step::Erase:
                map.erase(step.id);
                reference.erase(step.id);
                break;
            case Step::Clear:
                map.clear();
                reference.clear();
                break;
            }
            // Compared after every step, so the first one that goes wrong is reported. An ASSERT
            // inside the helper only leaves the helper; this wrapper ends the test as well.
            ASSERT_NO_FATAL_FAILURE(expectSame(map, reference, -25, 65));
        }
    }
}

TEST(IdIndexMapTest, EqualMapsCompareEqualHoweverTheyWereBuilt)
{
    IdIndexMap rising, falling, other;
    for (std::int32_t id = 1; id <= 20; ++id) {
        rising.assign(id, id * 3);
        falling.assign(21 - id, (21 - id) * 3);
        // Same ids and same size as the others, with only the index of id 11 changed from 33 to 0,
        // so equality has to look at the indexes too.
        other.assign(id, id == 11 ? 0 : id * 3);
    }
    EXPECT_TRUE(rising == falling);
    EXPECT_TRUE(falling == rising);
    EXPECT_FALSE(rising == other);
    EXPECT_FALSE(falling == other);
    // Now one map lacks the highest id while the other 19 entries still agree, so comparing only
    // the common part would wrongly call them equal.
    falling.erase(20);
    EXPECT_FALSE(rising == falling);
    EXPECT_TRUE(IdIndexMap() == IdIndexMap());
}
