#pragma once

#include "model/Electrode.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <span>
#include <vector>

// Most survey numbers one receiver or dipole may carry: a survey numbers its campaigns one by one
// in the survey-number dialog, so no real survey comes near it, while a file can claim millions.
inline constexpr std::size_t maxSurveyNumbers = 1000;

// What a receiver and a current dipole share: an id, a fixed count of electrodes and the survey
// numbers. Holders are plain values kept in vectors; they are never deleted through the base.
class ElectrodeHolder {
public:
    ElectrodeHolder(std::int32_t id, unsigned count, std::set<int> surveyNumbers);

    std::int32_t getId() const { return id; }
    unsigned getNbElectrodes() const { return static_cast<unsigned>(electrodes.size()); }
    // Throws std::out_of_range("Out of range") for an index outside 0 to count - 1.
    Electrode getElectrode(int index) const;
    // The electrode without a copy; the index must be valid.
    const Electrode& electrode(int index) const { return electrodes[static_cast<std::size_t>(index)]; }
    void setElectrode(double x, double y, int index);
    void removeElectrode(int index);
    void clearElectrodes();
    bool isUnplaced() const
    {
        return std::none_of(electrodes.begin(), electrodes.end(), [](const Electrode& e) { return e.isPlaced(); });
    }
    bool hasElectrodeAt(double x, double y) const;
    bool hasElectrodeAt(int column, int row) const;
    bool getFirstUnplaced(unsigned& index) const
    {
        for (std::size_t i = 0; i < electrodes.size(); ++i) {
            if (!electrodes[i].isPlaced()) {
                index = static_cast<unsigned>(i);
                return true;
            }
        }
        return false;
    }

    std::set<int> getSurveyNumbers() const { return *surveyNumbers; }
    const std::set<int>& surveyNumbersRef() const { return *surveyNumbers; }
    // The shared set itself: it stands for these numbers as long as it lives.
    const std::shared_ptr<const std::set<int>>& sharedSurveyNumbers() const { return surveyNumbers; }
    void setSurveyNumbers(std::set<int> numbers);
    // "1,5,12"; empty for no numbers.
    QString getSurveyNumbersText() const;

    virtual QString getTypeName() const = 0;

    friend std::ostream& writeElectrodeHolder(std::ostream& out, const ElectrodeHolder& holder, std::int32_t format);
    friend bool sameHolderImage(const ElectrodeHolder& a, const ElectrodeHolder& b);
    friend std::istream& readElectrodeHolder(std::istream& in, ElectrodeHolder& holder, std::int32_t format,
                                             const ElectrodeHolder* previous);
    friend void readElectrodeHolder(std::span<const unsigned char> head, std::span<const unsigned char> numbers,
                                    ElectrodeHolder& holder, std::int32_t format, const ElectrodeHolder* previous);

protected:
    ElectrodeHolder(const ElectrodeHolder&) = default;
    ElectrodeHolder& operator=(const ElectrodeHolder&) = default;
    // A moved-from holder keeps its numbers: the set is shared, and its pointer is never null.
    ElectrodeHolder(ElectrodeHolder&& other) noexcept
        : id(other.id), electrodes(std::move(other.electrodes)), surveyNumbers(other.surveyNumbers)
    {
    }
    ElectrodeHolder& operator=(ElectrodeHolder&& other) noexcept
    {
        id = other.id;
        electrodes = std::move(other.electrodes);
        surveyNumbers = other.surveyNumbers;
        return *this;
    }
    ~ElectrodeHolder() = default;

    // The numbers a record gave (`given[i]`, `given.size()`): `previous`'s set when they are its
    // numbers, else a set of them.
    template <typename Numbers>
    void takeSurveyNumbers(const Numbers& given, const ElectrodeHolder* previous);

    std::int32_t id = 0;
    std::vector<Electrode> electrodes;
    // Never null, and never changed in place: copies of a holder (the history's states, the
    // sheets' and points' copies) share the set instead of copying up to 1000 tree nodes each.
    std::shared_ptr<const std::set<int>> surveyNumbers;
};

// Holder record: int32 id, uint32 count, the electrode records, then (current format only) uint32
// count and the int32 survey numbers in ascending order. The reader takes the numbers as a set (in
// any order, a repeat once) and throws std::runtime_error for a count above maxSurveyNumbers, judged
// before any is read; everything else is left to the readers of whole streams, which judge the stream.
// A holder read with the same numbers as `previous`, as most of a survey's are, shares its set.
// `format` is a format word of SurveyFileVersion.h; the operators write and read the current one.
std::ostream& writeElectrodeHolder(std::ostream& out, const ElectrodeHolder& holder, std::int32_t format);
std::istream& readElectrodeHolder(std::istream& in, ElectrodeHolder& holder, std::int32_t format,
                                  const ElectrodeHolder* previous = nullptr);
// The refusal of a record claiming more than maxSurveyNumbers numbers: std::runtime_error.
void checkSurveyNumberCount(std::uint32_t count);
// The bytes of a record of `electrodes` electrodes before its survey numbers: id, count, the
// electrodes and (current format) the numbers' count.
inline std::size_t holderRecordHeadSize(unsigned electrodes, std::int32_t format)
{
    return 8 + electrodes * electrodeRecordSize(format) + (format == surveyFormatCurrent ? 4 : 0);
}
// The same record from memory, for a reader that reads whole records: `head` is the record's
// first holderRecordHeadSize bytes, `numbers` (current format) the survey numbers behind them.
// Throws std::runtime_error as the stream reader does for too many numbers, and when the bytes
// are fewer than the record's counts say.
void readElectrodeHolder(std::span<const unsigned char> head, std::span<const unsigned char> numbers,
                         ElectrodeHolder& holder, std::int32_t format, const ElectrodeHolder* previous);
std::ostream& operator<<(std::ostream& out, const ElectrodeHolder& holder);
// True when both write the same record in the current format, found without writing either:
// copies share their numbers, so most holders compare without walking a set.
bool sameHolderImage(const ElectrodeHolder& a, const ElectrodeHolder& b);
std::istream& operator>>(std::istream& in, ElectrodeHolder& holder);
