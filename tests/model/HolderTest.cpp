// Receivers and current dipoles: records, hints, survey numbers.
#include "model/CurrentDipole.h"
#include "model/Kelver.h"
#include "model/SurveyFileVersion.h"
#include "BytesHelpers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <sstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The point given to the constructor becomes the middle electrode. The first goes one lower in y
// and the third one higher in x, so (4, 6) gives (4, 5), (4, 6) and (5, 6).
TEST(Holders, WholeReceiverAroundAGridPoint)
{
    const Kelver k(4, 6, 3, {});
    EXPECT_EQ(k.getNbElectrodes(), 3u);
    const std::pair<double, double> expected[] = {{4, 5}, {4, 6}, {5, 6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(k.getElectrode(i).isPlaced());
        EXPECT_EQ(k.getElectrode(i).getX(), expected[i].first);
        EXPECT_EQ(k.getElectrode(i).getY(), expected[i].second);
    }
    // At y 1 the first electrode lands on y 0; the constructor neither clamps nor refuses it.
    EXPECT_EQ(Kelver(4, 1, 1, {}).getElectrode(0).getY(), 0.0);
    EXPECT_EQ(k.getTypeName(), QStringLiteral("Kelver"));
    EXPECT_EQ(CurrentDipole(1, {}).getTypeName(), QStringLiteral("Current dipole"));
    EXPECT_EQ(CurrentDipole(1, {}).getNbElectrodes(), 2u);
}

TEST(Holders, ElectrodeIndexIsChecked)
{
    const Kelver k(1, {});
    EXPECT_THROW(k.getElectrode(-1), std::out_of_range);
    EXPECT_THROW(k.getElectrode(3), std::out_of_range);
    // EXPECT_THROW checks the type only, so the message needs a catch of its own. If nothing were
    // thrown here this block would pass in silence; the same call checked just above covers that.
    try {
        k.getElectrode(3);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Out of range");
    }
    EXPECT_NO_THROW(k.getElectrode(2));
}

TEST(Holders, PlacementQueries)
{
    Kelver k(1, {});
    // A start value that is no electrode index, so the 0 expected below can only have been written
    // by the query.
    unsigned index = 99;
    EXPECT_TRUE(k.isUnplaced());
    // Only the middle electrode is placed. One is enough to make the receiver count as no longer
    // unplaced, while index 0 stays the first one free.
    k.setElectrode(2.5, 3.5, 1);
    EXPECT_FALSE(k.isUnplaced());
    EXPECT_TRUE(k.getFirstUnplaced(index));
    EXPECT_EQ(index, 0u);
    // Whole-number arguments are compared with the rounded position: the electrode at (2.5, 3.5)
    // counts as standing at (3, 4), not at (2, 3).
    EXPECT_TRUE(k.hasElectrodeAt(3, 4)); // halves round away from zero
    EXPECT_FALSE(k.hasElectrodeAt(2, 3));
    EXPECT_TRUE(k.hasElectrodeAt(2.5, 3.5));
    k.setElectrode(3.0000001, 4.0, 0);
    // Arguments of type double are compared exactly, without rounding or tolerance. Neither
    // 3.0000001 nor the electrode still at (2.5, 3.5) matches, though the whole numbers 3 and 4
    // found the latter above.
    EXPECT_FALSE(k.hasElectrodeAt(3.0, 4.0));
    k.setElectrode(2.4, 4, 2);
    // All three electrodes are placed now. The query then returns false and leaves its output
    // argument alone, so callers must look at the result before using the index.
    EXPECT_FALSE(k.getFirstUnplaced(index = 77));
    EXPECT_EQ(index, 77u);

    Kelver u(2, {});
    u.setElectrode(3, 4, 0);
    // Taking an electrode off clears its placed state but keeps its coordinates. Position queries
    // therefore have to test the placed state as well, or they would find electrodes that are
    // gone.
    u.removeElectrode(0);
    EXPECT_FALSE(u.hasElectrodeAt(3, 4));
    EXPECT_EQ(u.getElectrode(0).getX(), 3.0);
    k.clearElectrodes();
    EXPECT_TRUE(k.isUnplaced());
    EXPECT_EQ(k.getElectrode(1).getX(), 2.5);
}

TEST(Holders, SurveyNumbersText)
{
    // The numbers come out in numeric order, whatever order they were given in; sorted as text, 12
    // would stand before 5.
    EXPECT_EQ(Kelver(1, {12, 1, 5}).getSurveyNumbersText(), QStringLiteral("1,5,12"));
    EXPECT_EQ(Kelver(1, {}).getSurveyNumbersText(), QString());
    EXPECT_EQ(Kelver(1, {7}).getSurveyNumbersText(), QStringLiteral("7"));
    EXPECT_EQ(Kelver(1, {-3, 2}).getSurveyNumbersText(), QStringLiteral("-3,2"));
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    EXPECT_EQ(Kelver(1, {-2147483647 - 1, 2147483647}).getSurveyNumbersText(),
              QStringLiteral("-2147483648,2147483647"));
}

// Copies share their numbers: a change to one must never show in another, and a holder moved
// from keeps what it carried.
TEST(Holders, CopiesKeepTheirOwnSurveyNumbers)
{
    Kelver original(1, {3, 5});
    Kelver copy = original;
    // Setting numbers has to give this copy a set of its own; writing into the shared one would
    // change the original too.
    copy.setSurveyNumbers({7});
    EXPECT_EQ(original.getSurveyNumbers(), (std::set<int>{3, 5}));
    EXPECT_EQ(copy.getSurveyNumbers(), (std::set<int>{7}));

    CurrentDipole moved(2, {4});
    // Moving has to leave the numbers with the source as well, which is why the moved-from holder
    // is read on purpose below.
    const CurrentDipole target = std::move(moved);
    EXPECT_EQ(target.getSurveyNumbers(), (std::set<int>{4}));
    EXPECT_EQ(moved.getSurveyNumbersText(), QStringLiteral("4"));
    Kelver assigned(3, {});
    // Move assignment follows the same rule as move construction: the target's empty set is
    // replaced and the source still has its 7.
    assigned = std::move(copy);
    EXPECT_EQ(assigned.getSurveyNumbers(), (std::set<int>{7}));
    EXPECT_EQ(copy.getSurveyNumbers(), (std::set<int>{7}));
}

TEST(Holders, Hints)
{
    EXPECT_EQ(Kelver(5, 5, 3, {}).getHint(),
              QStringLiteral("KR : 3\t P1 x : 5 y : 4\t P2 x : 5 y : 5\t P3 x : 6 y : 5"));
    CurrentDipole d(2, {});
    d.setElectrode(3, 7, 0);
    // A large coordinate must appear with all its digits, not in exponent form or cut to six
    // significant digits.
    d.setElectrode(99999999.0, 99999999.0, 1);
    EXPECT_EQ(d.getHint(), QStringLiteral("CA : 2 x : 3 y : 7 CB : 2 x : 99999999 y : 99999999"));

    // Unplaced electrodes still show their stored coordinates; numbers use the user's separator.
    Kelver k(4, 2.5, 1, {});
    k.removeElectrode(2);
    // The default locale belongs to the whole process, so it is set back after the check. The
    // check is an EXPECT, not an ASSERT, so a mismatch still reaches that line and later tests
    // don't format with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(k.getHint(), QStringLiteral("KR : 1\t P1 x : 4 y : 1,5\t P2 x : 4 y : 2,5\t P3 x : 5 y : 2,5"));
    QLocale::setDefault(QLocale::c());
}

std::string electrodeRecord(const Electrode& e)
{
    return bytes::written(e);
}

TEST(Holders, RecordInTheCurrentFormat)
{
    const Kelver k(4, 6, 9, {1, 2});
    const std::string record = bytes::written(static_cast<const ElectrodeHolder&>(k));
    // Four bytes each for the id and the electrode count, 3 electrodes of 21 bytes, four for the
    // number count and 2 numbers of four: 4 + 4 + 63 + 4 + 8 = 83.
    EXPECT_EQ(record.size(), 83u);
    std::string expected = bytes::i32(9) + bytes::i32(3);
    for (int i = 0; i < 3; ++i)
        expected += electrodeRecord(k.getElectrode(i));
    expected += bytes::i32(2) + bytes::i32(1) + bytes::i32(2);
    EXPECT_EQ(record, expected);

    CurrentDipole d(4, {9, 2});
    const std::string dipole = bytes::written(static_cast<const ElectrodeHolder&>(d));
    // The last 12 bytes are the count 2 and then the numbers in ascending order, 2 before 9,
    // though they were given the other way round.
    EXPECT_EQ(dipole.substr(dipole.size() - 12), bytes::i32(2) + bytes::i32(2) + bytes::i32(9));
    // Without survey numbers the count is still written, as zero: 4 + 4 + 2 * 21 + 4 = 54.
    EXPECT_EQ(bytes::written(static_cast<const ElectrodeHolder&>(CurrentDipole(1, {}))).size(), 54u);

    // Round trip into a fresh holder.
    std::istringstream in(record, std::ios::binary);
    Kelver r(0, {});
    in >> r;
    ASSERT_TRUE(in);
    EXPECT_EQ(r.getId(), 9);
    EXPECT_EQ(r.getSurveyNumbers(), (std::set<int>{1, 2}));
    EXPECT_EQ(r.getHint(), k.getHint());
    EXPECT_EQ(bytes::written(static_cast<const ElectrodeHolder&>(r)), record);
}

// The unsaved-changes check compares holders without writing them: it must agree with the bytes.
TEST(Holders, SameImageAgreesWithTheWrittenRecord)
{
    const Kelver base(4, 6, 9, {1, 2});
    struct Case {
        const char* name;
        std::function<void(Kelver&)> change;
    };
    const std::vector<Case> cases{
        {"a copy, sharing its numbers", [](Kelver&) {}},
        {"the same numbers in a set of their own", [](Kelver& k) { k.setSurveyNumbers({2, 1}); }},
        {"other numbers", [](Kelver& k) { k.setSurveyNumbers({1}); }},
        {"no numbers", [](Kelver& k) { k.setSurveyNumbers({}); }},
        {"another id", [](Kelver& k) { k = Kelver(4, 6, 8, {1, 2}); }},
        {"an electrode moved", [](Kelver& k) { k.setElectrode(4, 7, 1); }},
        {"an electrode set where it stood", [](Kelver& k) { k.setElectrode(4, 6, 1); }},
        {"an electrode taken off", [](Kelver& k) { k.removeElectrode(2); }},
        {"minus zero, written apart from zero",
         [](Kelver& k) {
             k.setElectrode(0.0, 6, 1);
             k.setElectrode(-0.0, 6, 2);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so changes don't add up and the first case really
        // compares holders that share one set.
        Kelver changed = base;
        c.change(changed);
        // The expected answer is taken from the written bytes instead of being listed per case, so
        // a change to the record format that the comparison doesn't follow shows up here.
        const bool sameBytes = bytes::written(static_cast<const ElectrodeHolder&>(base)) ==
                               bytes::written(static_cast<const ElectrodeHolder&>(changed));
        EXPECT_EQ(sameHolderImage(base, changed), sameBytes) << c.name;
        // Asked the other way round too, since the answer must not depend on which holder comes
        // first.
        EXPECT_EQ(sameHolderImage(changed, base), sameBytes) << c.name;
    }
    // A dipole of the same id and positions writes a record of another length.
    CurrentDipole dipole(9, {1, 2});
    EXPECT_FALSE(sameHolderImage(base, dipole));
}

TEST(Holders, OlderFormatsHaveNoSurveyNumbers)
{
    CurrentDipole d(4, {5});
    d.setElectrode(2, 3, 0);
    std::string record;
    {
        std::ostringstream out(std::ios::binary);
        writeElectrodeHolder(out, d, surveyFormatNoSurveyNumbers);
        record = out.str();
        // Id, electrode count and two electrodes of 21 bytes, 50 in all; this format ends there,
        // without even a number count.
        EXPECT_EQ(record.size(), 4u + 4u + 2 * 21u);
        // Starts with a number of its own, to show that reading a format without numbers neither
        // clears nor replaces it.
        CurrentDipole r(0, {8});
        std::istringstream in(record, std::ios::binary);
        readElectrodeHolder(in, r, surveyFormatNoSurveyNumbers);
        ASSERT_TRUE(in);
        EXPECT_EQ(r.getSurveyNumbers(), (std::set<int>{8})); // kept as it was
        EXPECT_EQ(r.getElectrode(0).getX(), 2.0);
    }
    {
        // In this format an electrode takes 13 bytes: a placed flag of one byte and three 32-bit
        // integers, the first two being x and y. Here the first is placed at (3, 4) and the second
        // is not placed.
        const std::string old = bytes::i32(7) + bytes::i32(2) + bytes::u8(1) + bytes::i32(3) + bytes::i32(4) +
                                bytes::i32(0) + bytes::u8(0) + bytes::i32(0) + bytes::i32(0) + bytes::i32(0);
        CurrentDipole r(0, {});
        std::istringstream in(old, std::ios::binary);
        readElectrodeHolder(in, r, surveyFormatIntegerPositions);
        ASSERT_TRUE(in);
        // Ending exactly at the last byte shows that the reader took the narrower integer layout;
        // a wrong field width would stop elsewhere or fail.
        EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(old.size()));
        EXPECT_EQ(r.getId(), 7);
        EXPECT_TRUE(r.getElectrode(0).isPlaced());
        EXPECT_EQ(r.getElectrode(0).getY(), 4.0);
        EXPECT_FALSE(r.getElectrode(1).isPlaced());
    }
}

TEST(Holders, ReaderStopsAtTheEndOfAShortStream)
{
    // A count of four billion electrodes with nothing behind it must end, not grow.
    const std::string record = bytes::i32(1) + bytes::i32(-1);
    std::istringstream in(record, std::ios::binary);
    Kelver r(0, {});
    in >> r;
    EXPECT_FALSE(in);
    // The three electrodes the receiver began with are gone as well: a failed read does not put
    // the old ones back.
    EXPECT_EQ(r.getNbElectrodes(), 0u);
}

// A record may claim another count of electrodes than its kind's: the holder keeps what it read and
// writes the same record again.
TEST(Holders, ARecordOfAnyElectrodeCountIsKeptAsRead)
{
    // Builds a complete record: id 5, the electrodes, then the single survey number 4. Electrode i
    // stands at (2 + i, 3 + 2 * i), so swapped coordinates or electrodes in the wrong order would
    // be noticed.
    const auto recordOf = [](int count) {
        std::string s = bytes::i32(5) + bytes::i32(count);
        for (int i = 0; i < count; ++i)
            s += bytes::written(Electrode(2 + i, 3 + 2 * i));
        return s + bytes::i32(1) + bytes::i32(4);
    };
    // One holder serves all the counts, so electrodes left over from a longer record would show in
    // the next shorter one.
    Kelver r(0, {});
    // More electrodes than the kind's and fewer, in turn: each read replaces every electrode.
    for (const int count : {0, 1, 3, 4, 6, 2, 5}) {
        SCOPED_TRACE(count);
        const std::string record = recordOf(count);
        std::istringstream in(record, std::ios::binary);
        in >> r;
        ASSERT_TRUE(in);
        ASSERT_EQ(r.getNbElectrodes(), static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(r.getElectrode(i).getX(), 2.0 + i);
            EXPECT_EQ(r.getElectrode(i).getY(), 3.0 + 2 * i);
        }
        // The index check follows the count that was read, not the three electrodes of a new
        // receiver.
        EXPECT_THROW((void)r.getElectrode(count), std::out_of_range);
        EXPECT_EQ(bytes::written(static_cast<const ElectrodeHolder&>(r)), record);
    }
}

// A receiver record with no electrodes placed, whose survey-number part is `numbers`.
std::string receiverRecordWith(const std::string& numbers)
{
    std::string s = bytes::i32(3) + bytes::i32(3);
    for (int i = 0; i < 3; ++i)
        s += bytes::written(Electrode());
    return s + numbers;
}

// A step of 0 repeats the first number and a negative one counts down: (2, 5, -3) gives the count
// 2, then 5 and 2.
std::string numberList(std::int32_t count, std::int32_t first, std::int32_t step)
{
    std::string s = bytes::i32(count);
    for (std::int32_t i = 0; i < count; ++i)
        s += bytes::i32(first + i * step);
    return s;
}

// Older files may hold the numbers out of order or repeated: they are read as a set. The cap counts
// what the record claims.
TEST(Holders, SurveyNumbersAreBoundedAndReadAsASet)
{
    struct Case {
        const char* what;
        std::string numbers;
        const char* refusal; // a part of the message; empty: read
        std::set<int> read = {};
    };
    const std::int32_t limit = static_cast<std::int32_t>(maxSurveyNumbers);
    std::set<int> full;
    // Must produce the same values as the list of `limit` numbers from -500 in steps of 3 used in
    // the cases.
    for (std::int32_t i = 0; i < limit; ++i)
        full.insert(-500 + i * 3);
    const Case cases[] = {
        {"none", numberList(0, 0, 1), ""},
        {"as many as a holder may carry", numberList(limit, -500, 3), "", full},
        {"one more than that", numberList(limit + 1, 1, 1), "more than the 1000"},
        {"one more than that, all the same", numberList(limit + 1, 6, 0), "more than the 1000"},
        // Nothing behind the count: judged from it, not from a read that fails.
        {"52 million claimed", bytes::i32(52'000'000), "52000000 survey numbers"},
        {"four billion claimed", bytes::i32(-1), "more than the 1000"},
        {"descending", numberList(2, 5, -3), "", {2, 5}},
        {"twice the same", numberList(2, 4, 0), "", {4}},
    };
    // The head runs up to and including the survey-number count; the numbers themselves follow it.
    // For three electrodes that is 4 + 4 + 63 + 4 = 75 bytes.
    const std::size_t head = holderRecordHeadSize(3, surveyFormatCurrent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string record = receiverRecordWith(c.numbers);
        // The stream reader and the reader of a record in memory alike.
        const auto* data = reinterpret_cast<const unsigned char*>(record.data());
        const std::function<void(Kelver&)> readers[] = {
            [&](Kelver& r) {
                std::istringstream in(record, std::ios::binary);
                in >> r;
                ASSERT_TRUE(in);
            },
            [&](Kelver& r) {
                // The memory reader takes the record in two pieces, the head and the bytes of the
                // numbers.
                readElectrodeHolder({data, head}, {data + head, record.size() - head}, r, surveyFormatCurrent, nullptr);
            },
        };
        for (const auto& read : readers) {
            // The 8 must disappear after a good read, even of an empty list, and must still be
            // there after a refused one.
            Kelver r(0, {8});
            if (*c.refusal == '\0') {
                read(r);
                EXPECT_EQ(r.surveyNumbersRef(), c.read);
                // Compared only up to the number count, because the numbers may be written back
                // differently: 4 given twice is read as one number, so the new count is 1.
                EXPECT_EQ(bytes::written(static_cast<const ElectrodeHolder&>(r)).substr(0, head - 4),
                          record.substr(0, head - 4));
                continue;
            }
            try {
                read(r);
                ADD_FAILURE() << "read";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            EXPECT_EQ(r.getSurveyNumbers(), (std::set<int>{8}));
        }
    }
    // A record in memory shorter than its counts say is refused, never read past.
    const std::string record = receiverRecordWith(numberList(3, 1, 1));
    const auto* data = reinterpret_cast<const unsigned char*>(record.data());
    Kelver r(0, {});
    // One byte short of the head, so the number count itself is incomplete.
    EXPECT_THROW(readElectrodeHolder({data, head - 1}, {}, r, surveyFormatCurrent, nullptr), std::runtime_error);
    // The head claims three numbers, which need 12 bytes, and only 11 are handed over.
    EXPECT_THROW(readElectrodeHolder({data, head}, {data + head, 11}, r, surveyFormatCurrent, nullptr),
                 std::runtime_error);
}

} // namespace
