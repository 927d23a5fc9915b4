// The survey-number sets listed with a given set, found per survey number.
#include "model/ListedSets.h"

#include <bit>

ListedSets::ListedSets(std::vector<const std::set<int>*> sets)
    : count(sets.size()), wordCount((sets.size() + 63) / 64)
{
    std::uint32_t empty = 0;
    for (const std::set<int>* s : sets) {
        if (s->empty())
            ++empty;
        for (int n : *s)
            ++byNumber[n].length;
    }
    emptySets.length = empty;
    // A number carried by many sets keeps a bit per set: never more bytes than its list, and one
    // pass over the words instead of a write per carrier.
    std::size_t sparseSize = 0;
    std::size_t denseSize = 0;
    auto place = [&](Carriers& c) {
        c.isDense = c.length >= 2 * wordCount;
        c.begin = c.isDense ? denseSize : sparseSize;
        (c.isDense ? denseSize : sparseSize) += c.isDense ? wordCount : c.length;
        c.length = 0;
    };
    for (auto& [number, carriers] : byNumber)
        place(carriers);
    place(emptySets);
    sparse.resize(sparseSize);
    dense.resize(denseSize);
    auto note = [&](Carriers& c, std::uint32_t position) {
        if (c.isDense)
            dense[c.begin + position / 64] |= Word{1} << (position % 64);
        else
            sparse[c.begin + c.length] = position;
        ++c.length;
    };
    for (std::size_t p = 0; p < sets.size(); ++p) {
        const auto position = static_cast<std::uint32_t>(p);
        if (sets[p]->empty())
            note(emptySets, position);
        for (int n : *sets[p])
            note(byNumber.find(n)->second, position);
    }
}

void ListedSets::add(const Carriers& carriers, std::vector<Word>& marks) const
{
    if (carriers.isDense) {
        const Word* bits = dense.data() + carriers.begin;
        for (std::size_t w = 0; w < wordCount; ++w)
            marks[w] |= bits[w];
        return;
    }
    const std::uint32_t* positions = sparse.data() + carriers.begin;
    for (std::uint32_t i = 0; i < carriers.length; ++i)
        marks[positions[i] / 64] |= Word{1} << (positions[i] % 64);
}

std::size_t ListedSets::mark(const std::set<int>& numbers, std::vector<Word>& marks) const
{
    marks.assign(wordCount, 0);
    if (numbers.empty()) {
        add(emptySets, marks);
    } else {
        for (int n : numbers) {
            const auto it = byNumber.find(n);
            if (it != byNumber.end())
                add(it->second, marks);
        }
    }
    std::size_t listed = 0;
    for (Word w : marks)
        listed += static_cast<std::size_t>(std::popcount(w));
    return listed;
}

unsigned ListedSets::selectBit(Word word, unsigned rank)
{
    for (unsigned i = 0; i < rank; ++i)
        word &= word - 1;
    return static_cast<unsigned>(std::countr_zero(word));
}
