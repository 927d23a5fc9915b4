// Blocks of a document made on worker threads and handed on in order.
#include "platform/process/OrderedBlocks.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How many of a call's workers are still at work.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    unsigned count = 0;
};

} // namespace

bool makeBlocksInOrder(std::size_t count, unsigned workers,
                       const std::function<void(std::size_t, std::string&)>& make,
                       const std::function<bool(const std::string&)>& take)
{
    if (workers <= 1 || count <= 1) {
        std::string block;
        for (std::size_t i = 0; i < count; ++i) {
            block.clear();
            make(i, block);
            if (!take(block))
                return false;
        }
        return true;
    }

    // Block i is made in slot i % ahead, once block i - ahead was taken from it.
    const std::size_t ahead = 2 * static_cast<std::size_t>(workers);
    struct Slot {
        std::string text;
        bool ready = false;
    };
    std::vector<Slot> slots(ahead);
    std::mutex lock;
    std::condition_variable made;
    std::condition_variable taken;
    std::size_t claimed = 0;
    std::size_t takenCount = 0;
    bool stop = false;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure)
            failure = std::move(e);
        stop = true;
    };

    const auto work = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock<std::mutex> hold(lock);
                taken.wait(hold, [&] { return stop || claimed >= count || claimed < takenCount + ahead; });
                if (stop || claimed >= count)
                    return;
                i = claimed++;
            }
            Slot& slot = slots[i % ahead];
            try {
                slot.text.clear();
                make(i, slot.text);
            } catch (...) {
                fail(std::current_exception());
                made.notify_all();
                taken.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                slot.ready = true;
            }
            made.notify_all();
        }
    };

    // The workers are not joined: each says when its part is done, and its thread ends on its own
    // after, off the writer's way (ending seven threads takes a quarter of a millisecond here). Each
    // holds `running`, so its last signal never reaches a call that has returned.
    const auto running = std::make_shared<Running>();
    const auto addRunning = [&](int by) {
        std::lock_guard<std::mutex> hold(running->mutex);
        running->count += by;
    };
    unsigned begun = 0;
    for (; begun < workers; ++begun) {
        addRunning(1);
        try {
            std::thread([&work, running] {
                work();
                std::lock_guard<std::mutex> hold(running->mutex);
                if (--running->count == 0)
                    running->ended.notify_all();
            }).detach();
        } catch (...) {
            // No more threads, or no memory for one: those begun make the blocks.
            addRunning(-1);
            break;
        }
    }
    if (begun == 0)
        return makeBlocksInOrder(count, 0, make, take);
    bool whole = true;
    try {
        for (std::size_t t = 0; t < count; ++t) {
            Slot& slot = slots[t % ahead];
            {
                std::unique_lock<std::mutex> hold(lock);
                made.wait(hold, [&] { return stop || slot.ready; });
                if (stop)
                    break;
            }
            const bool goOn = take(slot.text);
            {
                std::lock_guard<std::mutex> hold(lock);
                slot.ready = false;
                ++takenCount;
                stop = stop || !goOn;
            }
            taken.notify_all();
            if (!goOn) {
                whole = false;
                break;
            }
        }
    } catch (...) {
        fail(std::current_exception());
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    taken.notify_all();
    {
        std::unique_lock<std::mutex> hold(running->mutex);
        running->ended.wait(hold, [&] { return running->count == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
    return whole;
}

unsigned blockWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // One core is left to the calling thread, which hands every block to the file; on two or
    // three cores two workers still make blocks while it writes.
    return cores <= 1 ? 0 : std::clamp(cores - 1, 2u, 8u);
}
