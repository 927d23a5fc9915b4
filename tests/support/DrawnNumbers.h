#pragma once

// Survey-number sets drawn at random from a pool, for tests of many holders.
#include <random>
#include <set>

namespace testsupport {

// One in `none` sets is empty (0: none is); the others hold 1 to `most` numbers, each drawn from
// 1 to `pool` and given by `number(drawn)`.
template <class Number>
std::set<int> drawnNumbers(std::mt19937& random, int pool, int most, int none, Number number)
{
    std::set<int> numbers;
    if (none != 0 && random() % static_cast<unsigned>(none) == 0)
        return numbers;
    const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
    for (int n = 0; n < count; ++n)
        numbers.insert(number(1u + static_cast<unsigned>(random() % static_cast<unsigned>(pool))));
    return numbers;
}

} // namespace testsupport
