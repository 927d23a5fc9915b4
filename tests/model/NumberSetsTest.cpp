// The distinct survey-number sets of a holder list, each made flat once.
#include "model/NumberSets.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

Kelver placed(std::int32_t id, std::set<int> numbers)
{
    Kelver k(id, std::move(numbers));
    k.setElectrode(1, 1, 0);
    return k;
}

std::vector<int> numbersOf(const NumberSets& sets, std::size_t record)
{
    const std::span<const int> numbers = sets.numbersOf(sets.setOf(record));
    return {numbers.begin(), numbers.end()};
}

TEST(NumberSetsTest, KeepsEachDistinctSetOnceInTheOrderItComes)
{
    std::vector<Kelver> holders;
    holders.push_back(placed(1, {3, 1, 2}));
    // A copy shares the set object; the next has the same numbers in a set of its own.
    holders.push_back(holders.back());
    holders.push_back(placed(3, {1, 2, 3}));
    holders.push_back(placed(4, {}));
    holders.push_back(Kelver(5, {7, 8, 9, 10}));
    holders.push_back(placed(6, {-4}));
    holders.push_back(placed(7, {}));
    holders.push_back(placed(8, {1, 2}));
    const NumberSets sets(holders);

    ASSERT_EQ(sets.recordCount(), holders.size());
    EXPECT_EQ(sets.size(), 4u);
    const std::uint32_t expected[] = {0, 0, 0, 1, NumberSets::none, 2, 1, 3};
    for (std::size_t r = 0; r < holders.size(); ++r)
        EXPECT_EQ(sets.setOf(r), expected[r]) << r;
    EXPECT_EQ(numbersOf(sets, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(numbersOf(sets, 3), std::vector<int>{});
    EXPECT_EQ(numbersOf(sets, 5), std::vector<int>{-4});
    EXPECT_EQ(numbersOf(sets, 7), (std::vector<int>{1, 2}));
    // The record left unplaced counts nothing.
    EXPECT_EQ(sets.carriedCount(), 12u);
    EXPECT_EQ(sets.longest(), 3u);
}

TEST(NumberSetsTest, NoHoldersNoSets)
{
    const NumberSets sets{std::vector<CurrentDipole>{}};
    EXPECT_EQ(sets.size(), 0u);
    EXPECT_EQ(sets.recordCount(), 0u);
    EXPECT_EQ(sets.carriedCount(), 0u);
    EXPECT_EQ(sets.longest(), 0u);
}

} // namespace
