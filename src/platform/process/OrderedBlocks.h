#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The blocks of a document made side by side and handed on in order: `make(i, out)` writes block i
// (0 to count - 1) into an empty `out`, on worker threads, several at once; `take(block)` gets each
// block on the calling thread, in order, and returns false to stop (a refused write, a cancel).
// At most a few blocks per worker are made ahead of the one taken, so the memory stays that of the
// blocks whatever the document's size. With `workers` 0 or 1, or a single block, everything runs
// on the calling thread. An exception of `make` or `take` stops the work and passes through once
// every worker has ended. False when `take` stopped it.
bool makeBlocksInOrder(std::size_t count, unsigned workers,
                       const std::function<void(std::size_t, std::string&)>& make,
                       const std::function<bool(const std::string&)>& take);

// Workers for makeBlocksInOrder: one fewer than the cores, at least 2 and at most 8; none on a
// single core.
unsigned blockWorkers();
