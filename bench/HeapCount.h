#pragma once

// Counts the bytes a program holds through operator new, so that a benchmark can report the peak
// heap it added and a test what a reading allocated. Included by one source of the program: it
// replaces the program's global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace heapcount {

inline std::atomic<std::size_t> liveBytes{0};
inline std::atomic<std::size_t> peakBytes{0};
// Every operator new so far: work done per line or per element shows as a count that grows with it.
inline std::atomic<std::size_t> allocations{0};

inline void noteAllocation(void* p)
{
    allocations.fetch_add(1);
    const std::size_t now = liveBytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

inline void noteRelease(void* p)
{
    liveBytes.fetch_sub(malloc_usable_size(p));
}

} // namespace heapcount

void* operator new(std::size_t n)
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    heapcount::noteAllocation(p);
    return p;
}

void* operator new[](std::size_t n)
{
    return ::operator new(n);
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    heapcount::noteRelease(p);
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

namespace heapcount {

// Starts a measurement: the peak from now on, above what is held now.
struct HeapWindow {
    std::size_t base = liveBytes.load();
    HeapWindow() { peakBytes.store(base); }
    double peakMB() const { return static_cast<double>(peakBytes.load() - base) / 1e6; }
};

} // namespace heapcount
