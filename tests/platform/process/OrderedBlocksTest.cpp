// Blocks made on workers come out whole and in order, and a stop or a failure ends the work.
#include "platform/process/OrderedBlocks.h"

#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool builtWithAddressSanitizer = true;
#else
constexpr bool builtWithAddressSanitizer = false;
#endif

// The process's mapped bytes now.
std::size_t mappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::size_t kilobytes = 0;
        if (key == "VmSize:" && status >> kilobytes)
            return kilobytes * 1024;
    }
    return 0;
}

// In a child whose address space has room for about `stacks` more thread stacks (8 MB each):
// every block still comes out in order, made by fewer worker threads than asked for, or by the
// calling thread alone. The child's exit code: 0, or a number saying what went wrong.
int childWithRoomFor(int stacks, unsigned workers)
{
    // Threads that ended before leave their stacks for the next ones to take without a new
    // mapping: waiting threads hold every one of them while the limit stands.
    std::mutex holdLock;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 12; ++i) {
        holders.emplace_back([&] {
            std::unique_lock<std::mutex> hold(holdLock);
            released.wait(hold, [&] { return release; });
        });
    }
    const auto releaseHolders = [&] {
        {
            std::lock_guard<std::mutex> hold(holdLock);
            release = true;
        }
        released.notify_all();
        for (std::thread& t : holders)
            t.join();
    };
    const std::size_t mapped = mappedBytes();
    if (mapped == 0)
        return 10;
    const rlimit limit{mapped + std::size_t(stacks) * (8U << 20) + (3U << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 11;
    std::mutex idsLock;
    std::set<std::thread::id> makers;
    std::string text;
    const bool whole = makeBlocksInOrder(
        300, workers,
        [&](std::size_t i, std::string& out) {
            {
                std::lock_guard<std::mutex> hold(idsLock);
                makers.insert(std::this_thread::get_id());
            }
            makeNumbered(i, out);
        },
        [&](const std::string& block) {
            text += block;
            return true;
        });
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &unlimited);
    releaseHolders();
    if (!whole || text != expectedText(300))
        return 12;
    const bool calling = makers.count(std::this_thread::get_id()) != 0;
    if (stacks == 0)
        return calling && makers.size() == 1 ? 0 : 13;
    return !calling && makers.size() >= 1 && makers.size() < workers ? 0 : 14;
}

} // namespace

// Threads that cannot be started (no room for their stacks) leave the blocks to those that were,
// or to the calling thread: the document is whole and nothing hangs.
TEST(OrderedBlocks, ThreadsThatCannotStartLeaveTheWorkToTheOthers)
{
    if (builtWithAddressSanitizer)
        GTEST_SKIP() << "the sanitizer maps memory of its own under the limit";
    for (const int stacks : {0, 2}) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(childWithRoomFor(stacks, 6));
        const int status = awaitForkedChild(child);
        if (status == -1)
            FAIL() << "the child hung with room for " << stacks << " stacks";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "room for " << stacks << " stacks: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -status);
    }
}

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
