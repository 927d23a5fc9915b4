#pragma once

#include "model/KelverGrid.h"
#include "model/ListedSets.h"
#include "model/MeasurePoint.h"

#include <QString>

#include <memory>
#include <set>
#include <vector>

class ListedCount;

// Most measure points a survey may list. The views cost what they show, but the summary, the
// exports and the graph's selection still walk every point: beyond this a save writes gigabytes.
// Checked alike when a survey is opened and when an edit would pass it, so that every survey the
// program writes opens again.
inline constexpr long long maxMeasurePoints = 50'000'000;
// Most receiver-dipole pairs a survey may have, listed or not: the walks go through every pair.
inline constexpr long long maxMeasurePairs = 100'000'000;

// Whether the pair of a receiver and a dipole is measured: they share a survey number, or neither
// has one. Either side a set or an ascending array of numbers.
template <class Receiver, class Dipole>
bool isListedPair(const Receiver& receiver, const Dipole& dipole)
{
    if (receiver.empty() || dipole.empty())
        return receiver.empty() && dipole.empty();
    auto i = receiver.begin();
    auto j = dipole.begin();
    while (i != receiver.end() && j != dipole.end()) {
        if (*i == *j)
            return true;
        if (*i < *j)
            ++i;
        else
            ++j;
    }
    return false;
}

// The survey-number sets of the placed receivers, in record order.
std::vector<const std::set<int>*> placedReceiverSets(const std::vector<Kelver>& receivers);

// The placed holders among `records`, in record order.
template <class Holder>
std::vector<const Holder*> placedHolders(const std::vector<Holder>& records)
{
    std::vector<const Holder*> placed;
    for (const Holder& h : records) {
        if (!h.isUnplaced())
            placed.push_back(&h);
    }
    return placed;
}

// Measure points (two per listed pair of placed holders), counted up to just past `limit`. The
// cost grows with the distinct dipole sets' numbers times at most the receivers / 32, not with the
// pairs.
long long countListedMeasurePoints(const KelverGrid& grid, long long limit = maxMeasurePoints);

// Why the survey has more pairs or measure points than the program goes through, or an empty text.
QString measurePointsProblem(const KelverGrid& grid);
// The same judgement, counting from the survey `count` counted before (see ListedCount): what an
// edit asks, at the cost of what it changed.
QString measurePointsProblem(const KelverGrid& grid, ListedCount& count);

// The placed receivers in record order, each copied once to be shared by its points.
inline std::vector<std::shared_ptr<const Kelver>> placedReceiverCopies(const KelverGrid& grid)
{
    std::vector<std::shared_ptr<const Kelver>> receivers;
    receivers.reserve(grid.getKelvers().size());
    for (const Kelver& k : grid.getKelvers()) {
        if (!k.isUnplaced())
            receivers.push_back(MeasurePoint::sharedCopy(k));
    }
    return receivers;
}

// The one order in which measure points are visited everywhere: placed current dipoles in record
// order, within each the placed receivers in record order (then, per pair, channel 1 and 2).
// Emptied records are passed over. Each holder is copied once and shared by its points.
template <class Fn>
void forEachMeasurePair(const KelverGrid& grid, Fn&& fn)
{
    const std::vector<std::shared_ptr<const Kelver>> receivers = placedReceiverCopies(grid);
    for (const CurrentDipole& d : grid.getDipoles()) {
        if (d.isUnplaced())
            continue;
        const auto dipole = MeasurePoint::sharedCopy(d);
        for (const auto& receiver : receivers)
            fn(dipole, receiver);
    }
}

// The listed pairs in that order, found per survey number: fn(dipole, receiver) as above. The
// cost grows with the listed pairs and, per dipole of another set than the one before, with its
// numbers times at most the receivers / 32, not with the pairs that are not listed.
template <class Fn>
void forEachListedPair(const KelverGrid& grid, Fn&& fn)
{
    const std::vector<std::shared_ptr<const Kelver>> receivers = placedReceiverCopies(grid);
    const ListedSets listed(placedReceiverSets(grid.getKelvers()));
    std::vector<ListedSets::Word> marks;
    const std::set<int>* marked = nullptr;
    for (const CurrentDipole& d : grid.getDipoles()) {
        if (d.isUnplaced())
            continue;
        if (!marked || *marked != d.surveyNumbersRef()) {
            listed.mark(d.surveyNumbersRef(), marks);
            marked = &d.surveyNumbersRef();
        }
        const auto dipole = MeasurePoint::sharedCopy(d);
        ListedSets::forEachMarked(marks, [&](std::size_t r) { fn(dipole, receivers[r]); });
    }
}

// Every measure point in that order: fn(point, channel) with channel 1 (P1-P2) then 2 (P3-P2).
template <class Fn>
void forEachMeasurePoint(const KelverGrid& grid, Fn&& fn)
{
    forEachMeasurePair(grid, [&](const std::shared_ptr<const CurrentDipole>& dipole,
                                 const std::shared_ptr<const Kelver>& receiver) {
        for (int channel = 1; channel <= 2; ++channel)
            fn(MeasurePoint(channel, receiver, dipole, &grid), channel);
    });
}
