// The survey-number filter's items: the numbers in use, made again only when they change.
#include "graph/SurveyNumberModel.h"
#include "model/KelverGrid.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace {

QStringList itemsOf(const SurveyNumberModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row), Qt::DisplayRole).toString();
    return texts;
}

KelverGrid gridWith(const std::vector<std::set<int>>& receivers, const std::vector<std::set<int>>& dipoles)
{
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 40, 40});
    for (std::size_t i = 0; i < receivers.size(); ++i)
        grid.addKelver(2 + 3 * int(i), 5, receivers[i]);
    for (std::size_t j = 0; j < dipoles.size(); ++j)
        grid.addDipole(2 + 3 * int(j), 20, 3 + 3 * int(j), 20, dipoles[j], false);
    return grid;
}

TEST(SurveyNumberModelTest, AllThenTheNumbersInUseAndTheChoiceKeptByItsText)
{
    struct Case {
        std::vector<std::set<int>> receivers;
        std::vector<std::set<int>> dipoles;
        const char* previous;
        QStringList items;
        const char* kept;
    };
    const Case cases[] = {
        {{}, {}, "All", {"All"}, "All"},
        {{{10, 2}, {2}}, {{2, 10}}, "All", {"All", "2", "10"}, "All"},
        {{{2, 5, 10}}, {}, "5", {"All", "2", "5", "10"}, "5"},
        {{{2, 10}}, {}, "5", {"All", "2", "10"}, "All"},
        {{{2, 5}}, {}, "05", {"All", "2", "5"}, "All"},
        {{{2, 5}}, {}, "+5", {"All", "2", "5"}, "All"},
        {{{-3}}, {{4, -3}}, "-3", {"All", "-3", "4"}, "-3"},
        {{{}}, {{7}}, "x", {"All", "7"}, "All"},
    };
    for (const Case& c : cases) {
        const KelverGrid grid = gridWith(c.receivers, c.dipoles);
        SurveyNumberModel model;
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(model.update(grid));
        EXPECT_EQ(itemsOf(model), c.items) << c.previous;
        EXPECT_EQ(model.keptChoice(c.previous), QString(c.kept)) << c.previous;
        // Edit and display texts alike, and nothing past the last row.
        EXPECT_EQ(model.data(model.index(model.rowCount() - 1), Qt::EditRole).toString(), c.items.back());
        EXPECT_FALSE(model.data(model.index(model.rowCount()), Qt::DisplayRole).isValid());
    }
}

TEST(SurveyNumberModelTest, WidestTextIsThatOfTheNumbersFurthestFromZero)
{
    const std::pair<std::set<int>, int> cases[] = {
        {{}, 3}, {{1, 2}, 3}, {{5, 1234}, 4}, {{-98765, 3}, 6}, {{-2147483647 - 1, 2147483647}, 11}};
    for (const auto& [numbers, widest] : cases) {
        SurveyNumberModel model;
        model.update(gridWith({numbers}, {}));
        EXPECT_EQ(model.widestText(), widest);
    }
}

// The list is made again only when the numbers change: the same sets, shared by copies of the
// survey, leave it as it is, and any change of a holder's numbers is seen.
TEST(SurveyNumberModelTest, MadeAgainOnlyWhenTheNumbersChange)
{
    KelverGrid grid = gridWith({{1, 4}, {4}}, {{1, 9}});
    SurveyNumberModel model;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ASSERT_TRUE(model.update(grid));
    ASSERT_EQ(resets, 1);

    EXPECT_FALSE(model.update(grid));
    // A copy, as the history keeps, shares the sets.
    const KelverGrid copy = grid;
    EXPECT_FALSE(model.update(copy));
    EXPECT_EQ(resets, 1);

    grid.setKelverSurveyNumbers(grid.getKelvers()[1].getId(), {4, 12});
    EXPECT_TRUE(model.update(grid));
    EXPECT_EQ(itemsOf(model), (QStringList{"All", "1", "4", "9", "12"}));
    // Other sets of the same numbers change no item.
    grid.setKelverSurveyNumbers(grid.getKelvers()[1].getId(), {12, 4});
    EXPECT_FALSE(model.update(grid));
    EXPECT_EQ(resets, 2);
    // The first survey again, and one whose sets are all new.
    EXPECT_TRUE(model.update(copy));
    EXPECT_EQ(itemsOf(model), (QStringList{"All", "1", "4", "9"}));
    EXPECT_TRUE(model.update(gridWith({{3}}, {})));
    EXPECT_EQ(itemsOf(model), (QStringList{"All", "3"}));
    EXPECT_TRUE(model.update(gridWith({}, {})));
    EXPECT_EQ(itemsOf(model), QStringList{"All"});
}

// Close values are gathered a bit each, far ones sorted: both give every number once, in order.
TEST(SurveyNumberModelTest, DistinctNumbersOfCloseAndFarValues)
{
    std::mt19937 random(7);
    for (const int spread : {50, 5000, 2000000000}) {
        std::vector<std::set<int>> sets(30);
        std::set<int> all;
        std::uniform_int_distribution<int> value(-spread / 2, spread / 2);
        for (std::set<int>& s : sets) {
            for (int k = 0; k < 40; ++k)
                s.insert(value(random));
            all.insert(s.begin(), s.end());
        }
        sets.emplace_back();
        std::vector<const std::set<int>*> pointers;
        for (const std::set<int>& s : sets)
            pointers.push_back(&s);
        EXPECT_EQ(distinctSurveyNumbers(pointers), std::vector<int>(all.begin(), all.end())) << spread;
    }
    const std::set<int> extremes{-2147483647 - 1, 0, 2147483647};
    EXPECT_EQ(distinctSurveyNumbers({&extremes}), std::vector<int>(extremes.begin(), extremes.end()));
    EXPECT_TRUE(distinctSurveyNumbers({}).empty());
}

// The list reads back every number once, in order, in either of its forms: runs of consecutive
// numbers, or the numbers themselves when runs would take more room.
TEST(SurveyNumberModelTest, NumberListReadsBackEveryNumberInOrder)
{
    constexpr int lowest = -2147483647 - 1;
    constexpr int highest = 2147483647;
    auto range = [](int from, int to) {
        std::set<int> s;
        for (long long n = from; n <= to; ++n)
            s.insert(int(n));
        return s;
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> anywhere(lowest, highest);
    std::set<int> scattered;
    while (scattered.size() < 300)
        scattered.insert(anywhere(random));
    const std::vector<std::vector<std::set<int>>> cases = {
        {},
        {{}},
        {{5}},
        {range(1, 1000)},
        {range(1, 500), range(501, 1000), {}},
        {range(-20, -5), {0}, range(3, 9), {40, 42, 44}},
        {{1, 3, 5, 7, 9}, {2}},
        {range(lowest, lowest + 3), range(highest - 3, highest)},
        {{lowest, highest}},
        {{lowest, 0, highest}, range(-2, 2)},
        {scattered},
        {scattered, range(10, 400)},
        // Runs that end, start and go on at the edges of 64 numbers from the lowest.
        {range(1, 64), range(66, 129), {192}, range(194, 300), {320}, range(322, 385)},
        {range(0, 62), range(64, 127), range(129, 1000)},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<const std::set<int>*> sets;
        std::set<int> all;
        for (const std::set<int>& s : cases[c]) {
            sets.push_back(&s);
            all.insert(s.begin(), s.end());
        }
        const SurveyNumberList list(sets);
        ASSERT_EQ(list.size(), all.size()) << "case " << c;
        EXPECT_EQ(list.empty(), all.empty()) << "case " << c;
        std::size_t i = 0;
        for (int n : all) {
            ASSERT_EQ(list.at(i), n) << "case " << c << " index " << i;
            EXPECT_TRUE(list.contains(n)) << "case " << c << " value " << n;
            for (long long beside : {(long long)n - 1, (long long)n + 1}) {
                if (beside >= lowest && beside <= highest)
                    EXPECT_EQ(list.contains(int(beside)), all.count(int(beside)) != 0)
                        << "case " << c << " value " << beside;
            }
            ++i;
        }
        for (int outside : {lowest, -1, 0, 1, 6, 1001, highest})
            EXPECT_EQ(list.contains(outside), all.count(outside) != 0) << "case " << c << " value " << outside;
        EXPECT_EQ(distinctSurveyNumbers(sets), std::vector<int>(all.begin(), all.end())) << "case " << c;
        // Lists of the same numbers are equal, however the sets hold them.
        const std::set<int> together(all.begin(), all.end());
        EXPECT_TRUE(SurveyNumberList({&together}) == list) << "case " << c;
        const std::set<int> more = [&] {
            std::set<int> s = all;
            s.insert(all.empty() || *all.rbegin() < highest ? (all.empty() ? 0 : *all.rbegin() + 1) : lowest + 7);
            return s;
        }();
        EXPECT_FALSE(SurveyNumberList({&more}) == list) << "case " << c;
    }
}

} // namespace
