// What is handed to the background drop is freed on its own thread, all of it, by the end.
#include "platform/process/BackgroundDrop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Frees {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

// Notes the thread that frees it; a slow one keeps the drop's thread busy for a while.
class Noted {
public:
    Noted(Frees& frees, std::chrono::milliseconds pause) : frees(&frees), pause(pause) {}
    Noted(Noted&& other) noexcept : frees(std::exchange(other.frees, nullptr)), pause(other.pause) {}
    Noted(const Noted&) = delete;
    ~Noted()
    {
        if (frees == nullptr)
            return;
        std::this_thread::sleep_for(pause);
        const std::lock_guard lock(frees->mutex);
        frees->threads.push_back(std::this_thread::get_id());
    }

private:
    Frees* frees;
    std::chrono::milliseconds pause;
};

TEST(BackgroundDrop, FreesEverythingOffTheCallersThreadByItsEnd)
{
    Frees frees;
    {
        BackgroundDrop drops;
        // The first keeps the thread busy while the others wait behind it.
        drops.drop(Noted(frees, std::chrono::milliseconds(30)));
        for (int i = 0; i < 5; ++i)
            drops.drop(Noted(frees, std::chrono::milliseconds(0)));
    }
    const std::lock_guard lock(frees.mutex);
    ASSERT_EQ(frees.threads.size(), 6u);
    for (const std::thread::id id : frees.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

} // namespace
