/*
 * A queue with one consumer. Callers append under the mutex; the worker takes the whole queue in
 * one move and destroys it with the mutex released, so a hand-over need not wait for a long free.
 */
#include "platform/process/BackgroundDrop.h"

#include <system_error>

BackgroundDrop::~BackgroundDrop()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (worker.joinable())
        worker.join();
}

void BackgroundDrop::hand(std::unique_ptr<Dropped> item)
{
    {
        const std::lock_guard lock(mutex);
        waiting.push_back(std::move(item));
        if (!worker.joinable()) {
            try {
                worker = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                // No thread to be had: what was handed over is freed here, as it always was.
                waiting.clear();
                return;
            }
        }
    }
    wake.notify_one();
}

void BackgroundDrop::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        // Tested instead of `stopping`, so a stop with values still queued frees them first and
        // ends on the next round.
        if (waiting.empty())
            return;
        std::vector<std::unique_ptr<Dropped>> batch = std::move(waiting);
        waiting.clear();
        lock.unlock();
        batch.clear();
        lock.lock();
    }
}
