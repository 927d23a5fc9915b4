// What receivers and current dipoles share: id, electrodes, survey numbers, record.
#include "model/ElectrodeHolder.h"

#include "model/BinaryIO.h"
#include "model/GridCell.h"
#include "model/SurveyFileVersion.h"
#include "model/Geodesy.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>

namespace {

std::shared_ptr<const std::set<int>> sharedNumbers(std::set<int> numbers)
{
    // Most holders carry none: one set serves them all.
    static const auto none = std::make_shared<const std::set<int>>();
    if (numbers.empty())
        return none;
    return std::make_shared<const std::set<int>>(std::move(numbers));
}

} // namespace

ElectrodeHolder::ElectrodeHolder(std::int32_t id, unsigned count, std::set<int> surveyNumbers)
    : id(id), electrodes(count), surveyNumbers(sharedNumbers(std::move(surveyNumbers)))
{
}

void ElectrodeHolder::setSurveyNumbers(std::set<int> numbers)
{
    surveyNumbers = sharedNumbers(std::move(numbers));
}

Electrode ElectrodeHolder::getElectrode(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= electrodes.size())
        throw std::out_of_range("Out of range");
    return electrodes[static_cast<std::size_t>(index)];
}

void ElectrodeHolder::setElectrode(double x, double y, int index)
{
    electrodes.at(static_cast<std::size_t>(index)).setPosition(x, y);
}

void ElectrodeHolder::removeElectrode(int index)
{
    electrodes.at(static_cast<std::size_t>(index)).unplace();
}

void ElectrodeHolder::clearElectrodes()
{
    for (auto& e : electrodes)
        e.unplace();
}

bool ElectrodeHolder::hasElectrodeAt(double x, double y) const
{
    for (const auto& e : electrodes) {
        if (e.getX() == x && e.getY() == y && e.isPlaced())
            return true;
    }
    return false;
}

bool ElectrodeHolder::hasElectrodeAt(int column, int row) const
{
    for (const auto& e : electrodes) {
        if (roundToNearest(e.getX()) == column && roundToNearest(e.getY()) == row && e.isPlaced())
            return true;
    }
    return false;
}

QString ElectrodeHolder::getSurveyNumbersText() const
{
    // Digits and signs only: written as bytes and widened once, not a QString per number.
    std::string text;
    char buffer[16];
    for (int n : *surveyNumbers) {
        if (!text.empty())
            text.push_back(',');
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::ostream& writeElectrodeHolder(std::ostream& out, const ElectrodeHolder& holder, std::int32_t format)
{
    binio::writeInt32(out, holder.id);
    binio::writeUInt32(out, static_cast<std::uint32_t>(holder.electrodes.size()));
    for (const auto& e : holder.electrodes)
        out << e;
    if (format == surveyFormatCurrent) {
        binio::writeUInt32(out, static_cast<std::uint32_t>(holder.surveyNumbers->size()));
        for (int n : *holder.surveyNumbers)
            binio::writeInt32(out, n);
    }
    return out;
}

bool sameHolderImage(const ElectrodeHolder& a, const ElectrodeHolder& b)
{
    if (a.id != b.id || a.electrodes.size() != b.electrodes.size())
        return false;
    for (std::size_t i = 0; i < a.electrodes.size(); ++i) {
        if (!sameElectrodeImage(a.electrodes[i], b.electrodes[i]))
            return false;
    }
    return a.surveyNumbers == b.surveyNumbers || *a.surveyNumbers == *b.surveyNumbers;
}

std::ostream& operator<<(std::ostream& out, const ElectrodeHolder& holder)
{
    return writeElectrodeHolder(out, holder, surveyFormatCurrent);
}

std::istream& operator>>(std::istream& in, ElectrodeHolder& holder)
{
    return readElectrodeHolder(in, holder, surveyFormatCurrent);
}

void checkSurveyNumberCount(std::uint32_t count)
{
    // Judged from the count alone: a file may claim millions, and each would become a set node.
    if (count > maxSurveyNumbers)
        throw std::runtime_error(std::to_string(count) + " survey numbers, more than the " +
                                 std::to_string(maxSurveyNumbers) + " one receiver or dipole may carry");
}

namespace {

// Kept from holder to holder, so that a record takes no allocation of its own here.
std::vector<int>& givenNumbers(std::uint32_t count)
{
    thread_local std::vector<int> given;
    given.resize(count);
    return given;
}

// A record's survey numbers where they lie in it: little-endian int32s.
struct RecordNumbers {
    const unsigned char* bytes;
    std::size_t count;

    std::size_t size() const { return count; }
    int operator[](std::size_t i) const { return binio::loadInt32(bytes + 4 * i); }
};

} // namespace

template <typename Numbers>
void ElectrodeHolder::takeSurveyNumbers(const Numbers& given, const ElectrodeHolder* previous)
{
    // The numbers of the holder before, as most of a survey's are: given in its set's order, they
    // are ascending without a repeat, as the writer gives them.
    if (previous && previous->surveyNumbers->size() == given.size()) {
        // No step past the last number compared: a step in a tree is a call.
        std::size_t i = 0;
        auto it = previous->surveyNumbers->begin();
        while (i < given.size() && given[i] == *it) {
            if (++i < given.size())
                ++it;
        }
        if (i == given.size()) {
            if (surveyNumbers != previous->surveyNumbers)
                surveyNumbers = previous->surveyNumbers;
            return;
        }
    }
    // Read as a set, as older files may hold numbers out of order or twice; the cap counts what
    // the file claims, so it still bounds the reading. In order, each goes in at the end without
    // a search.
    std::set<int> numbers;
    for (std::size_t i = 0; i < given.size(); ++i)
        numbers.insert(numbers.end(), given[i]);
    setSurveyNumbers(std::move(numbers));
}

std::istream& readElectrodeHolder(std::istream& in, ElectrodeHolder& holder, std::int32_t format,
                                  const ElectrodeHolder* previous)
{
    holder.id = binio::readInt32(in);
    holder.electrodes.clear();
    const std::uint32_t count = binio::readUInt32(in);
    // A damaged count must not append without end: stop at the first failed read.
    for (std::uint32_t i = 0; i < count && in; ++i) {
        Electrode e;
        readElectrode(in, e, format);
        if (in)
            holder.electrodes.push_back(e);
    }
    if (format == surveyFormatCurrent && in) {
        const std::uint32_t m = binio::readUInt32(in);
        if (!in)
            return in;
        checkSurveyNumberCount(m);
        std::vector<int>& given = givenNumbers(m);
        for (std::uint32_t i = 0; i < m; ++i) {
            given[i] = binio::readInt32(in);
            if (!in)
                return in;
        }
        holder.takeSurveyNumbers(given, previous);
    }
    return in;
}

void readElectrodeHolder(std::span<const unsigned char> head, std::span<const unsigned char> numbers,
                         ElectrodeHolder& holder, std::int32_t format, const ElectrodeHolder* previous)
{
    const std::uint32_t count = head.size() >= 8 ? binio::loadUInt32(head.data() + 4) : 0;
    if (head.size() < 8 || count > head.size() || head.size() != holderRecordHeadSize(count, format))
        throw std::runtime_error("the record is not as long as its electrode count says");
    holder.id = binio::loadInt32(head.data());
    const std::size_t recordBytes = electrodeRecordSize(format);
    holder.electrodes.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        readElectrodeRecord(head.data() + 8 + i * recordBytes, format, holder.electrodes[i]);
    if (format != surveyFormatCurrent)
        return;
    const std::uint32_t m = binio::loadUInt32(head.data() + head.size() - 4);
    checkSurveyNumberCount(m);
    if (numbers.size() < std::size_t{4} * m)
        throw std::runtime_error("the record is not as long as its survey number count says");
    holder.takeSurveyNumbers(RecordNumbers{numbers.data(), m}, previous);
}
