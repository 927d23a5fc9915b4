// The survey-number filter's items, made on demand from the numbers in use.
#include "graph/SurveyNumberModel.h"

#include "model/KelverGrid.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Past this span of values a bit per value costs more than sorting them.
constexpr std::int64_t bitSpanLimit = std::int64_t(1) << 27;

// The distinct numbers of some sets, ascending, to be read once or more: a bit per value over
// their span when they lie close together, else the numbers sorted.
class DistinctNumbers {
public:
    explicit DistinctNumbers(const std::vector<const std::set<int>*>& sets)
    {
        std::int64_t high = std::numeric_limits<int>::min();
        std::size_t total = 0;
        for (const std::set<int>* s : sets) {
            if (s->empty())
                continue;
            low = std::min<std::int64_t>(low, *s->begin());
            high = std::max<std::int64_t>(high, *s->rbegin());
            total += s->size();
        }
        if (total == 0)
            return;
        const std::int64_t span = high - low + 1;
        if (span > bitSpanLimit || span > std::int64_t(64 * total)) {
            sorted.reserve(total);
            for (const std::set<int>* s : sets)
                sorted.insert(sorted.end(), s->begin(), s->end());
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            count = sorted.size();
            return;
        }
        bits.assign(std::size_t((span + 63) / 64), 0);
        for (const std::set<int>* s : sets) {
            for (int n : *s) {
                const std::uint64_t at = std::uint64_t(std::int64_t(n) - low);
                bits[at / 64] |= std::uint64_t(1) << (at % 64);
            }
        }
        for (std::uint64_t word : bits)
            count += std::size_t(__builtin_popcountll(word));
    }

    std::size_t size() const { return count; }

    template <class Fn>
    void forEach(Fn&& fn) const
    {
        if (bits.empty()) {
            for (int n : sorted)
                fn(n);
            return;
        }
        for (std::size_t w = 0; w < bits.size(); ++w) {
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
                fn(int(low + std::int64_t(w * 64 + std::size_t(__builtin_ctzll(word)))));
        }
    }

    // fn(first, before) for each run of consecutive numbers, ascending: its first number and how
    // many numbers come before it. The bits are read a word at a time: a run starts at a bit set
    // with the bit below it clear.
    template <class Fn>
    void forEachRun(Fn&& fn) const
    {
        if (bits.empty()) {
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                if (i == 0 || std::int64_t(sorted[i]) != std::int64_t(sorted[i - 1]) + 1)
                    fn(sorted[i], i);
            }
            return;
        }
        std::size_t before = 0;
        std::uint64_t below = 0;
        for (std::size_t w = 0; w < bits.size(); ++w) {
            const std::uint64_t word = bits[w];
            for (std::uint64_t starts = word & ~((word << 1) | below); starts != 0; starts &= starts - 1) {
                const int bit = __builtin_ctzll(starts);
                const std::uint64_t lower = word & ((std::uint64_t(1) << bit) - 1);
                fn(int(low + std::int64_t(w * 64 + std::size_t(bit))), before + std::size_t(__builtin_popcountll(lower)));
            }
            before += std::size_t(__builtin_popcountll(word));
            below = word >> 63;
        }
    }

private:
    std::int64_t low = std::numeric_limits<int>::max();
    std::vector<std::uint64_t> bits;
    std::vector<int> sorted;
    std::size_t count = 0;
};

} // namespace

std::vector<int> distinctSurveyNumbers(const std::vector<const std::set<int>*>& sets)
{
    const DistinctNumbers distinct(sets);
    std::vector<int> numbers;
    // Made once at its size, without growing through copies.
    numbers.reserve(distinct.size());
    distinct.forEach([&numbers](int n) { numbers.push_back(n); });
    return numbers;
}

SurveyNumberList::SurveyNumberList(const std::vector<const std::set<int>*>& sets)
{
    const DistinctNumbers distinct(sets);
    // The runs are counted first: the list is made in the smaller form, at its size.
    std::size_t runCount = 0;
    distinct.forEachRun([&runCount](int, std::size_t) { ++runCount; });
    count = distinct.size();
    if (2 * runCount <= count) {
        runs.reserve(runCount);
        distinct.forEachRun([this](int first, std::size_t before) { runs.push_back(Run{first, std::uint32_t(before)}); });
    } else {
        plain.reserve(count);
        distinct.forEach([this](int n) { plain.push_back(n); });
    }
}

int SurveyNumberList::at(std::size_t index) const
{
    if (runs.empty())
        return plain[index];
    // The last run starting at or before the index.
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](std::size_t i, const Run& r) { return i < std::size_t(r.before); });
    const Run& run = *(after - 1);
    return int(std::int64_t(run.first) + std::int64_t(index - run.before));
}

bool SurveyNumberList::contains(int value) const
{
    if (runs.empty())
        return std::binary_search(plain.begin(), plain.end(), value);
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), value, [](int v, const Run& r) { return v < r.first; });
    if (after == runs.begin())
        return false;
    const Run& run = *(after - 1);
    const std::size_t end = after == runs.end() ? count : std::size_t(after->before);
    return std::int64_t(value) - run.first < std::int64_t(end - run.before);
}

bool SurveyNumberModel::update(const KelverGrid& grid)
{
    std::vector<std::shared_ptr<const std::set<int>>> now;
    auto take = [&now](const auto& holders) {
        for (const auto& h : holders) {
            const auto& set = h.sharedSurveyNumbers();
            if (now.empty() || now.back() != set)
                now.push_back(set);
        }
    };
    take(grid.getKelvers());
    take(grid.getDipoles());
    // The same sets by identity: a weak reference keeps its set's place taken, so no set made
    // since can share it.
    auto same = [](const std::weak_ptr<const std::set<int>>& was, const std::shared_ptr<const std::set<int>>& is) {
        return !was.owner_before(is) && !is.owner_before(was);
    };
    if (filled && now.size() == sets.size() && std::equal(sets.begin(), sets.end(), now.begin(), same))
        return false;

    std::vector<const std::set<int>*> distinct;
    distinct.reserve(now.size());
    for (const auto& set : now)
        distinct.push_back(set.get());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    SurveyNumberList numbers(distinct);
    sets.assign(now.begin(), now.end());
    if (filled && numbers == values)
        return false;
    beginResetModel();
    values = std::move(numbers);
    filled = true;
    endResetModel();
    return true;
}

QString SurveyNumberModel::keptChoice(const QString& previous) const
{
    bool ok = false;
    const int value = previous.toInt(&ok, 10);
    if (ok && intToText(value) == previous && values.contains(value))
        return previous;
    return QStringLiteral("All");
}

int SurveyNumberModel::widestText() const
{
    // The longest texts are those of the values furthest from zero.
    int widest = 3;
    if (!values.empty()) {
        widest = std::max(widest, int(intToText(values.at(0)).size()));
        widest = std::max(widest, int(intToText(values.at(values.size() - 1)).size()));
    }
    return widest;
}

int SurveyNumberModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !filled ? 0 : int(values.size()) + 1;
}

QVariant SurveyNumberModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.row() == 0)
        return QStringLiteral("All");
    return intToText(values.at(std::size_t(index.row()) - 1));
}
