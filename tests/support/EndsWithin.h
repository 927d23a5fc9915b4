#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <thread>

// Runs `work` on a thread of its own and says whether it ended within `patience`: a hang on any
// machine, however busy, when not (pass work that ends in seconds when sound). A thread that
// hangs is left behind, so `work` must own what it uses.
template <class Fn>
bool endsWithin(std::chrono::seconds patience, Fn work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done, work = std::move(work)]() mutable {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(patience) == std::future_status::ready;
}
