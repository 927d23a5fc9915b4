#pragma once

#include <algorithm>

// Whether a receiver and a dipole make a measured pair, written the plain way to check the index,
// the counts and the sheets against: they share a survey number, or neither has one. Both sides
// ascending (a set or a sorted array).
template <class Receiver, class Dipole>
bool sharesNumberOrNeitherHas(const Receiver& receiver, const Dipole& dipole)
{
    if (receiver.empty() && dipole.empty())
        return true;
    return std::any_of(receiver.begin(), receiver.end(),
                       [&](int n) { return std::binary_search(dipole.begin(), dipole.end(), n); });
}
