// Blocks made on workers come out whole and in order, and a stop or a failure ends the work.
#include "platform/process/OrderedBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Block i is its number and, for some blocks, a pause so that later blocks finish first.
void makeNumbered(std::size_t i, std::string& out)
{
    if (i % 7 == 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    out += std::to_string(i);
    out += ';';
}

std::string expectedText(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        makeNumbered(i, text);
    return text;
}

} // namespace

TEST(OrderedBlocks, HandsEveryBlockOnInOrder)
{
    for (const unsigned workers : {0u, 1u, 2u, 5u}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{97}}) {
            std::string text;
            const bool whole = makeBlocksInOrder(count, workers, makeNumbered, [&](const std::string& block) {
                text += block;
                return true;
            });
            EXPECT_TRUE(whole);
            EXPECT_EQ(text, expectedText(count)) << workers << " workers, " << count << " blocks";
        }
    }
}

TEST(OrderedBlocks, MakesAFewBlocksAheadOfTheOneTaken)
{
    std::atomic<std::size_t> made{0};
    std::size_t mostAhead = 0;
    std::size_t taken = 0;
    makeBlocksInOrder(
        200, 3,
        [&](std::size_t i, std::string& out) {
            ++made;
            out = std::to_string(i);
        },
        [&](const std::string&) {
            ++taken;
            mostAhead = std::max(mostAhead, made.load() - taken);
            return true;
        });
    EXPECT_EQ(taken, 200u);
    EXPECT_LE(mostAhead, 6u);
}

TEST(OrderedBlocks, StopsWhenTheTakerSaysSo)
{
    for (const unsigned workers : {0u, 4u}) {
        std::size_t taken = 0;
        std::atomic<std::size_t> made{0};
        const bool whole = makeBlocksInOrder(
            1000, workers,
            [&](std::size_t, std::string& out) {
                ++made;
                out.assign(1, 'x');
            },
            [&](const std::string&) { return ++taken < 5; });
        EXPECT_FALSE(whole);
        EXPECT_EQ(taken, 5u);
        EXPECT_LT(made.load(), 100u) << workers;
    }
}

TEST(OrderedBlocks, AFailureOfEitherSidePassesThrough)
{
    for (const unsigned workers : {0u, 4u}) {
        std::size_t taken = 0;
        EXPECT_THROW(makeBlocksInOrder(
                         100, workers,
                         [](std::size_t i, std::string& out) {
                             if (i == 40)
                                 throw std::runtime_error("block 40");
                             out.assign(1, 'x');
                         },
                         [&](const std::string&) { return ++taken > 0; }),
                     std::runtime_error);
        EXPECT_LE(taken, 40u);
        EXPECT_THROW(makeBlocksInOrder(
                         100, workers, [](std::size_t, std::string& out) { out.assign(1, 'x'); },
                         [](const std::string&) -> bool { throw std::logic_error("stopped"); }),
                     std::logic_error);
    }
}
