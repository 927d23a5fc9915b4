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

} // namespace

std::vector<int> distinctSurveyNumbers(const std::vector<const std::set<int>*>& sets)
{
    std::int64_t low = std::numeric_limits<int>::max();
    std::int64_t high = std::numeric_limits<int>::min();
    std::size_t total = 0;
    for (const std::set<int>* s : sets) {
        if (s->empty())
            continue;
        low = std::min<std::int64_t>(low, *s->begin());
        high = std::max<std::int64_t>(high, *s->rbegin());
        total += s->size();
    }
    std::vector<int> numbers;
    if (total == 0)
        return numbers;
    const std::int64_t span = high - low + 1;
    if (span > bitSpanLimit || span > std::int64_t(64 * total)) {
        numbers.reserve(total);
        for (const std::set<int>* s : sets)
            numbers.insert(numbers.end(), s->begin(), s->end());
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        return numbers;
    }
    // The values of a survey lie close together: one bit each, read back in order.
    std::vector<std::uint64_t> bits(std::size_t((span + 63) / 64), 0);
    for (const std::set<int>* s : sets) {
        for (int n : *s) {
            const std::uint64_t at = std::uint64_t(std::int64_t(n) - low);
            bits[at / 64] |= std::uint64_t(1) << (at % 64);
        }
    }
    // Counted first, so that the list is made once at its size, without growing through copies.
    std::size_t count = 0;
    for (std::uint64_t word : bits)
        count += std::size_t(__builtin_popcountll(word));
    numbers.reserve(count);
    for (std::size_t w = 0; w < bits.size(); ++w) {
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            numbers.push_back(int(low + std::int64_t(w * 64 + std::size_t(__builtin_ctzll(word)))));
    }
    return numbers;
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
    std::vector<int> numbers = distinctSurveyNumbers(distinct);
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
    if (ok && intToText(value) == previous && std::binary_search(values.begin(), values.end(), value))
        return previous;
    return QStringLiteral("All");
}

int SurveyNumberModel::widestText() const
{
    // The longest texts are those of the values furthest from zero.
    int widest = 3;
    if (!values.empty()) {
        widest = std::max(widest, int(intToText(values.front()).size()));
        widest = std::max(widest, int(intToText(values.back()).size()));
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
    return intToText(values[std::size_t(index.row()) - 1]);
}
