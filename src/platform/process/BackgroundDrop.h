#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// Frees what is handed to it on a thread of its own: the records of a large survey and its undo
// states take a while to give back, and the window need not wait for them to show the next one.
// What is handed over must share nothing that the caller goes on changing without atomics (the
// cell table's shared blocks count their owners atomically). The thread starts with the first
// value handed over; the destructor frees what is still waiting, then ends it.
class BackgroundDrop {
public:
    BackgroundDrop() = default;
    BackgroundDrop(const BackgroundDrop&) = delete;
    BackgroundDrop& operator=(const BackgroundDrop&) = delete;
    ~BackgroundDrop();

    // Never throws: a value that cannot be handed over (no memory for the hand-over) is freed on the
    // calling thread instead.
    template <class T> void drop(T&& value) noexcept
    {
        try {
            hand(std::make_unique<Held<std::remove_cvref_t<T>>>(std::forward<T>(value)));
        } catch (...) {
        }
    }

private:
    struct Dropped {
        virtual ~Dropped() = default;
    };
    template <class T> struct Held final : Dropped {
        explicit Held(T&& v) : value(std::move(v)) {}
        T value;
    };

    void hand(std::unique_ptr<Dropped> item);
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::unique_ptr<Dropped>> waiting;
    bool stopping = false;
    std::thread worker;
};
