// The survey file: round trips, old formats and damaged files.
#include "files/SurveyFile.h"

#include "SurveyFixture.h"
#include "model/BytesHelpers.h"
#include "model/SurveyFileVersion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the model stream alone, without header or tail, so two models can be compared by their
// serialized form instead of field by field. Opened in binary mode so no byte is translated on the
// way.
std::string modelBytes(const KelverGrid& model)
{
    std::ostringstream out(std::ios::binary);
    writeKelverGrid(out, model);
    return out.str();
}

// Overwrites bytes in place: as many bytes are taken out as are put in, so offsets behind the
// patch stay valid and the length is unchanged. This holds only while the replacement ends inside
// the file; past the end, std::string::replace would lengthen it, and an offset beyond the size
// throws. The file comes in by value, so the caller's string is untouched and calls can be nested
// to damage two places.
std::string withBytesAt(std::string file, std::size_t offset, const std::string& replacement)
{
    file.replace(offset, replacement.size(), replacement);
    return file;
}

// WriteOnly truncates, so a shorter case written over a longer one leaves no old bytes behind. The
// QFile closes on return, so the content has left its buffer before a reader opens the same path.
// A short write counts as failure.
bool writeRaw(const QString& path, const std::string& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content.data(), static_cast<qint64>(content.size())) == static_cast<qint64>(content.size());
}

// A file that cannot be opened gives the same empty string as an empty file, so compare the result
// only with content that is not empty.
std::string readRaw(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The target box and the coordinate form after the model.
constexpr std::size_t surveyTailSizeForTest = 6 * 8 + 4 + 1;

// Holds no state: each test builds its own bytes and documents, so the tests can run in any order.
class SurveyFileTest : public ::testing::Test {};

// --- Reading the three formats ----------------------------------------------------------------

TEST_F(SurveyFileTest, CurrentFormatReadsEveryField)
{
    const SurveyReadResult result = readSurveyBytes(fixture::file(surveyFormatCurrent));
    ASSERT_TRUE(result.ok()) << result.detail;
    const SurveyDocument& d = *result.document;

    // Doubles are compared exactly on purpose. The file stores them as 8-byte floats and the
    // reader must hand them on without any arithmetic, so a tolerance here would hide a
    // conversion.
    EXPECT_EQ(d.zoomFactor, 1.5);
    EXPECT_EQ(d.zoomIndex, 4);
    EXPECT_EQ(d.dialog.azimuth, 30.0);
    EXPECT_EQ(d.dialog.sizeX, 3u);
    EXPECT_EQ(d.dialog.sizeY, 2u);
    EXPECT_EQ(d.dialog.spacingX, 5.0);
    EXPECT_EQ(d.dialog.spacingY, 10.0);
    EXPECT_EQ(d.dialog.origin.Latitude(), 45.5);
    EXPECT_EQ(d.dialog.origin.Longitude(), 6.25);
    EXPECT_EQ(d.dialog.parameters.sizeX, 40);
    EXPECT_EQ(d.dialog.parameters.sizeY, 20);
    EXPECT_EQ(d.dialog.parameters.spacingX, 50.0);
    EXPECT_EQ(d.dialog.parameters.spacingY, 50.0);
    EXPECT_EQ(d.dialog.parameters.origin.Latitude(), 45.0);
    EXPECT_EQ(d.dialog.parameters.origin.Longitude(), 3.0);
    EXPECT_EQ(d.dialog.parameters.nameText(), "Site A");
    EXPECT_EQ(d.coordinateForm, CoordinateFormat::Utm);

    // The target box keeps what the file holds, fractions included.
    EXPECT_EQ(d.target, Anomaly(12.6, 3.25, 20.0, 15.5, 7.0, 1.0, 1));

    const KelverGrid& m = d.model;
    // The model brings its own sizes from its own stream: 4 by 3 here, while the dialog values
    // above are 3 by 2. A check that demands equal numbers from the two would refuse this sound
    // file.
    EXPECT_EQ(m.getSizeX(), 4);
    EXPECT_EQ(m.getSizeY(), 3);
    EXPECT_EQ(m.getAzimuth(), 30.0);
    // Fatal assertions, because the lines below index element 0 of both lists.
    ASSERT_EQ(m.getKelvers().size(), 1u);
    ASSERT_EQ(m.getDipoles().size(), 1u);
    EXPECT_EQ(m.getKelvers()[0].getSurveyNumbers(), (std::set<int>{2, 5}));
    EXPECT_EQ(m.getDipoles()[0].getSurveyNumbers(), (std::set<int>{1}));
    EXPECT_EQ(m.getKelvers()[0].electrode(2).getX(), 2.0);
    EXPECT_EQ(m.getDipoles()[0].electrode(1).getY(), 2.0);
    // One cell can carry several entries; the reader must keep both and not let the second replace
    // the first.
    EXPECT_EQ(m.getCellEntries(3, 2).size(), 2u);
}

TEST_F(SurveyFileTest, OlderFormatsReadWithoutSurveyNumbers)
{
    // Both older formats go through the same expectations, since neither carries survey numbers:
    // the reader must leave the sets empty instead of taking the bytes that follow a record for a
    // number count.
    for (const std::int32_t format : {surveyFormatNoSurveyNumbers, surveyFormatIntegerPositions}) {
        SCOPED_TRACE(format);
        const SurveyReadResult result = readSurveyBytes(fixture::file(format));
        ASSERT_TRUE(result.ok()) << result.detail;
        const KelverGrid& m = result.document->model;
        ASSERT_EQ(m.getKelvers().size(), 1u);
        EXPECT_TRUE(m.getKelvers()[0].getSurveyNumbers().empty());
        EXPECT_TRUE(m.getDipoles()[0].getSurveyNumbers().empty());
        // Integer positions come back as the same values in float64.
        EXPECT_EQ(m.getKelvers()[0].electrode(1).getX(), 1.0);
        EXPECT_EQ(m.getKelvers()[0].electrode(1).getY(), 2.0);
        EXPECT_EQ(m.getDipoles()[0].electrode(0).getX(), 3.0);
        // The older format stays with its own read.
        EXPECT_TRUE(readSurveyBytes(fixture::file(surveyFormatCurrent)).ok());
    }
}

// Files written before the numbers were checked may hold them out of order or twice: they are read
// as the set they stand for, and written back in order, once each.
TEST_F(SurveyFileTest, SurveyNumbersOutOfOrderOrRepeatedReadAsASet)
{
    // The stored side is a vector, because it has to hold order and repeats that the set on the
    // read side cannot express.
    struct Case {
        std::vector<std::int32_t> stored;
        std::set<int> read;
    } cases[] = {
        {{3, 1, 3}, {1, 3}},
        {{5, 2}, {2, 5}},
        {{7, 7, 7}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        fixture::Holder receiver = fixture::kelver;
        receiver.numbers = c.stored;
        const SurveyReadResult result = readSurveyBytes(fixture::file(surveyFormatCurrent, receiver));
        ASSERT_TRUE(result.ok()) << result.detail;
        EXPECT_EQ(result.document->model.getKelvers()[0].getSurveyNumbers(), c.read);
        // The expected file is built from the set, which iterates in ascending order. For stored
        // 3, 1, 3 that gives 1, 3, so the file written back is one 4-byte number shorter than the
        // one read and its count drops from 3 to 2.
        receiver.numbers.assign(c.read.begin(), c.read.end());
        EXPECT_EQ(writeSurveyBytes(*result.document), fixture::file(surveyFormatCurrent, receiver));
    }
}

// Receiver 1 and dipole 1 of the fixture stand. A stored next id, or a highest id, that would hand
// their ids to the next new holder is worked out again from the records.
TEST_F(SurveyFileTest, StoredNextIdsThatNameAStandingHolderAreNotTaken)
{
    // The patched places are counted from the start of the model stream at 788: the next receiver
    // id at +5, the next dipole id at +26 and the highest receiver id at +94. The highest dipole
    // id comes after the receiver records, so its place depends on their length and is summed up
    // below.
    const std::string file = fixture::file(surveyFormatCurrent);
    constexpr std::size_t model = 788;
    // After the receiver map of one pair, the record count and the 83-byte record, the dipole map.
    const std::size_t highestDipole = model + 98 + 4 + 8 + 4 + 83 + 4 + 8;
    // Guards the computed offset before anything is patched there. The 20 bytes are the dipole
    // map's size 1, its pair 1 and 0, the highest dipole id 1 and the record count 1. If the
    // fixture's receiver changes length, for instance by another survey number, this stops the
    // test instead of letting the cases damage some other field.
    ASSERT_EQ(file.substr(highestDipole - 12, 20), bytes::i32(1) + bytes::i32(1) + bytes::i32(0) + bytes::i32(1) +
                                                       bytes::i32(1));
    // Each kind of holder is tried twice: with only the next id wrong, and with the highest id
    // lowered to 0 as well. In the second form the two stored values no longer contradict each
    // other, so only the records themselves show that id 1 is taken.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"next receiver id 1", withBytesAt(file, model + 5, bytes::i32(1))},
        {"next receiver id 1, highest 0",
         withBytesAt(withBytesAt(file, model + 5, bytes::i32(1)), model + 94, bytes::i32(0))},
        {"next dipole id 1", withBytesAt(file, model + 26, bytes::i32(1))},
        {"next dipole id 1, highest 0",
         withBytesAt(withBytesAt(file, model + 26, bytes::i32(1)), highestDipole, bytes::i32(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not const, because rebuildGrid below changes the model inside the result.
        SurveyReadResult result = readSurveyBytes(c.bytes);
        ASSERT_TRUE(result.ok()) << result.detail;
        KelverGrid& m = result.document->model;
        // Id 1 stands in both lists, so the next free id is 2 for receivers and dipoles alike,
        // whichever of the two was patched. Handing out 1 again would give two holders the same
        // id.
        EXPECT_EQ(m.getNextKelverId(), 2);
        EXPECT_EQ(m.getNextDipoleId(), 2);
        // An open lays the grid out again, which works the ids out anew: still none in use.
        m.rebuildGrid();
        EXPECT_EQ(m.getNextKelverId(), 2);
        EXPECT_EQ(m.getNextDipoleId(), 2);
    }
}

// --- Writing ------------------------------------------------------------------------------------

TEST_F(SurveyFileTest, WritingGivesTheCurrentFormatByteForByte)
{
    const SurveyReadResult result = readSurveyBytes(fixture::file(surveyFormatCurrent));
    ASSERT_TRUE(result.ok()) << result.detail;
    const std::string written = writeSurveyBytes(*result.document);
    EXPECT_EQ(written, fixture::file(surveyFormatCurrent));
    // 841 is the fixed part of a file: 788 bytes of header before the model plus the 53-byte tail
    // of target box and coordinate form.
    EXPECT_EQ(written.size(), 841 + fixture::modelStream(surveyFormatCurrent).size());
}

TEST_F(SurveyFileTest, OlderFilesAreWrittenBackInTheCurrentFormat)
{
    for (const std::int32_t format : {surveyFormatNoSurveyNumbers, surveyFormatIntegerPositions}) {
        SCOPED_TRACE(format);
        const SurveyReadResult result = readSurveyBytes(fixture::file(format));
        ASSERT_TRUE(result.ok()) << result.detail;
        // The expected bytes are put together from the current header, a current model stream
        // built without survey numbers, and the tail. Nothing of the older layout may survive:
        // positions go out as float64 and the absent numbers as empty lists.
        EXPECT_EQ(writeSurveyBytes(*result.document),
                  fixture::header(surveyFormatCurrent) + fixture::modelStream(surveyFormatCurrent, false) +
                      fixture::tail());
    }
}

TEST_F(SurveyFileTest, WritingAfterAFailedReadStillUsesTheCurrentFormat)
{
    std::string damaged = fixture::file(surveyFormatIntegerPositions);
    // Ten bytes off the end fall within the 53-byte tail, so the reader has already gone through
    // the header and the whole integer-position model when it fails. That is the point at which a
    // format remembered from the failed read could leak into the next write.
    damaged.resize(damaged.size() - 10);
    EXPECT_EQ(readSurveyBytes(damaged).status, SurveyFileStatus::FileError);

    const SurveyReadResult result = readSurveyBytes(fixture::file(surveyFormatCurrent));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(writeSurveyBytes(*result.document), fixture::file(surveyFormatCurrent));
}

TEST_F(SurveyFileTest, RoundTripOfABuiltSurvey)
{
    SurveyDocument d;
    d.zoomFactor = 1.0;
    d.zoomIndex = 0;
    d.dialog.azimuth = 12.5;
    d.dialog.sizeX = 30;
    d.dialog.sizeY = 20;
    d.dialog.spacingX = 2.5;
    d.dialog.spacingY = 4.0;
    d.dialog.origin = makeGeoCoords(-33.9, 151.2);
    d.dialog.parameters.sizeX = 40;
    d.dialog.parameters.sizeY = 20;
    d.dialog.parameters.spacingX = 50;
    d.dialog.parameters.spacingY = 50;
    d.dialog.parameters.origin = makeGeoCoords(45.0, 3.0);
    // 500 characters leave 12 of the 512 bytes for padding, so the name nearly fills the field but
    // still ends at a zero byte.
    d.dialog.parameters.setName(std::string(500, 'n'));
    d.model.createGrid({makeGeoCoords(-33.9, 151.2), 12.5, 2.5, 4.0, 30, 20});
    ASSERT_TRUE(d.model.addKelver(3, 4, {1, 7}));
    ASSERT_TRUE(d.model.addKelver(10, 12, {2}));
    ASSERT_TRUE(d.model.addDipole(5, 5, 9, 5, {1}, false));
    // Positions are in grid steps counted from 1, so dividing by the spacing and adding 1 puts the
    // second electrode 99999999 m out along both axes: 99999999 / 2.5 + 1 = 40000000.6 and
    // 99999999 / 4 + 1 = 25000000.75. Such far positions lie well off the 30 by 20 grid and must
    // still survive the round trip.
    ASSERT_TRUE(d.model.addDipole(6, 8, 99999999.0 / 2.5 + 1, 99999999.0 / 4 + 1, {3, 4}, true));
    // Removing a receiver empties its record but does not take it out of the list. The file
    // therefore has to carry an unplaced record, and after reading there are still 2 receivers,
    // the first of them unplaced.
    d.model.removeKelver(1);
    d.target = Anomaly(-4.75, 8.125, 30, 40, 5, 2, 0);
    d.coordinateForm = CoordinateFormat::LatLongDms;

    const std::string written = writeSurveyBytes(d);
    // The name field is always 512 bytes: the model starts at 788.
    EXPECT_EQ(written.substr(788, 20), modelBytes(d.model).substr(0, 20));

    const SurveyReadResult result = readSurveyBytes(written);
    ASSERT_TRUE(result.ok()) << result.detail;
    const SurveyDocument& r = *result.document;
    EXPECT_EQ(r.zoomFactor, d.zoomFactor);
    EXPECT_EQ(r.zoomIndex, d.zoomIndex);
    EXPECT_EQ(r.dialog.azimuth, d.dialog.azimuth);
    EXPECT_EQ(r.dialog.sizeX, d.dialog.sizeX);
    EXPECT_EQ(r.dialog.sizeY, d.dialog.sizeY);
    EXPECT_EQ(r.dialog.spacingX, d.dialog.spacingX);
    EXPECT_EQ(r.dialog.spacingY, d.dialog.spacingY);
    EXPECT_EQ(fixture::coordinateImage(r.dialog.origin), fixture::coordinateImage(d.dialog.origin));
    EXPECT_EQ(fixture::coordinateImage(r.dialog.parameters.origin),
              fixture::coordinateImage(d.dialog.parameters.origin));
    EXPECT_EQ(r.dialog.parameters.sizeX, 40);
    EXPECT_EQ(r.dialog.parameters.spacingY, 50.0);
    EXPECT_EQ(r.dialog.parameters.nameText(), std::string(500, 'n'));
    EXPECT_EQ(r.target, d.target);
    EXPECT_EQ(r.coordinateForm, CoordinateFormat::LatLongDms);
    // Comparing the serialized models also covers what the single expectations do not reach, such
    // as the stored ids and the cell table.
    EXPECT_EQ(modelBytes(r.model), modelBytes(d.model));
    EXPECT_EQ(r.model.getKelvers().size(), 2u);
    EXPECT_TRUE(r.model.getKelvers()[0].isUnplaced());
    EXPECT_EQ(r.model.getDipoles()[1].getSurveyNumbers(), (std::set<int>{3, 4}));
    // Writing the document that was read must give the same bytes again; otherwise an open
    // followed by a save would change a file nobody edited.
    EXPECT_EQ(writeSurveyBytes(r), written);
}

TEST_F(SurveyFileTest, GridNameIsReadUpToItsFirstZeroByte)
{
    // Six characters, a zero byte, then 505 more characters that stand for leftovers in the field.
    // Reading must stop after the sixth, and writing must fill the rest anew.
    std::string name(512, 'x');
    name[6] = '\0';
    const std::string file = withBytesAt(fixture::file(surveyFormatCurrent), 276, name);
    const SurveyReadResult result = readSurveyBytes(file);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.document->dialog.parameters.nameText(), "xxxxxx");
    // What followed the zero byte is not carried on.
    EXPECT_EQ(writeSurveyBytes(*result.document).substr(276, 512), fixture::gridName("xxxxxx"));

    // A name that uses all 512 bytes has no zero byte to end it. The reader must stop at the
    // field's width; looking for a terminator would run on into the model at 788.
    const SurveyReadResult full =
        readSurveyBytes(withBytesAt(fixture::file(surveyFormatCurrent), 276, std::string(512, 'y')));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.document->dialog.parameters.nameText(), std::string(512, 'y'));
    EXPECT_EQ(writeSurveyBytes(*full.document).substr(276, 512), std::string(512, 'y')) << "written back whole";
}

TEST_F(SurveyFileTest, AnOldEightBitGridNameReadsAsWindows1252)
{
    struct Case {
        std::string stored;
        std::string read;
    };
    // Which reading applies follows from the bytes. E9 at the end opens a UTF-8 sequence that
    // never continues, and 80, 96 and 9F are continuation bytes with no lead, so the first two
    // names cannot be UTF-8. C3 A9 is valid UTF-8 and must stay one letter instead of becoming two
    // Windows-1252 characters.
    const Case cases[] = {
        {"Site\xE9", "Site\xC3\xA9"},                          // é
        {"\x80 \x96 \x9F", "\xE2\x82\xAC \xE2\x80\x93 \xC5\xB8"}, // €, en dash, Ÿ
        {"Sit\xC3\xA9", "Sit\xC3\xA9"},                      // already UTF-8: kept
    };
    for (const Case& c : cases) {
        const SurveyReadResult result =
            readSurveyBytes(withBytesAt(fixture::file(surveyFormatCurrent), 276, fixture::gridName(c.stored)));
        ASSERT_TRUE(result.ok()) << c.stored;
        // A converted name can grow: the first case is 5 bytes in the old file and 6 once saved.
        // The field stays 512 bytes wide, so the model behind it does not move.
        EXPECT_EQ(result.document->dialog.parameters.nameText(), c.read) << c.stored;
        // Saved again, the name stays what was shown.
        EXPECT_EQ(writeSurveyBytes(*result.document).substr(276, 512), fixture::gridName(c.read)) << c.stored;
    }
}

// The unsaved-changes check compares documents without writing them: it must agree with the bytes.
TEST_F(SurveyFileTest, SameImageAgreesWithTheWrittenBytes)
{
    const SurveyReadResult result = readSurveyBytes(fixture::file(surveyFormatCurrent));
    ASSERT_TRUE(result.ok());
    SurveyDocument base = *result.document;
    base.model = KelverGrid();
    // The dialog still holds the fixture's own sizes and spacings, which differ from this 30 by 20
    // grid. The base must be writable all the same, since each case below compares against its
    // written bytes.
    base.model.createGrid({base.dialog.origin, base.dialog.azimuth, 2.5, 4.0, 30, 20});
    ASSERT_TRUE(base.model.addKelver(3, 4, {1, 7}));
    ASSERT_TRUE(base.model.addDipole(5, 5, 9, 5, {1}, false));

    struct Case {
        const char* name;
        std::function<void(SurveyDocument&)> change;
    };
    // Each case changes a copy of the base in one respect. No expected answer is listed, because
    // the written bytes decide it; that keeps the table right even where an edit may or may not
    // bring the image back, as with a receiver added and removed again.
    const std::vector<Case> cases{
        {"a copy", [](SurveyDocument&) {}},
        {"the same survey built again, sharing no cells",
         [](SurveyDocument& d) {
             // Starting from an empty grid and repeating the same calls gives equal content in
             // separate storage, so a comparison that relied only on shared cells would wrongly
             // report a change.
             d.model = KelverGrid();
             d.model.createGrid({d.dialog.origin, d.dialog.azimuth, 2.5, 4.0, 30, 20});
             d.model.addKelver(3, 4, {1, 7});
             d.model.addDipole(5, 5, 9, 5, {1}, false);
         }},
        {"a cell taken and given back", [](SurveyDocument& d) {
             d.model.addKelver(20, 10, {1});
             d.model.removeKelver(2);
         }},
        {"a receiver placed", [](SurveyDocument& d) { d.model.addKelver(20, 10, {1}); }},
        {"a second current electrode on a node",
         [](SurveyDocument& d) { d.model.placeCurrentElectrodeFor(5, 5, ElectrodeType::CA, 1, {1}, false); }},
        {"survey numbers", [](SurveyDocument& d) { d.model.setKelverSurveyNumbers(1, {2}); }},
        {"the zoom, which a save keeps", [](SurveyDocument& d) { d.zoomIndex = 1; }},
        {"a spacing", [](SurveyDocument& d) { d.dialog.spacingX += 1; }},
        {"the grid name", [](SurveyDocument& d) { d.dialog.parameters.setName("other"); }},
        {"the target box", [](SurveyDocument& d) { d.target.setX(d.target.getX() + 1); }},
        {"the coordinate form", [](SurveyDocument& d) { d.coordinateForm = d.coordinateForm == CoordinateFormat::LatLongDecimal ? CoordinateFormat::LatLongDms : CoordinateFormat::LatLongDecimal; }},
        {"a grown grid", [](SurveyDocument& d) { d.model.resizeGrid({d.dialog.origin, 0, 2.5, 4.0, 31, 20}); }},
    };
    for (const Case& c : cases) {
        SurveyDocument changed = base;
        c.change(changed);
        // Checks both directions of error: a missed difference would lose an edit without a
        // question, and a false one would ask about saving a survey that has not changed.
        EXPECT_EQ(sameSurveyImage(base, changed), writeSurveyBytes(base) == writeSurveyBytes(changed)) << c.name;
        EXPECT_EQ(sameSurveyImage(changed, base), sameSurveyImage(base, changed)) << c.name;
    }
    // Documents the writer refuses have no bytes to compare, so they get a rule of their own. One
    // refused document differs from any writable one, while two refused ones count as the same,
    // even when they are refused for different reasons as here, zoom step 6 and size Y 0.
    SurveyDocument refused = base;
    refused.zoomIndex = 6;
    SurveyDocument alsoRefused = base;
    alsoRefused.dialog.sizeY = 0;
    EXPECT_FALSE(sameSurveyImage(base, refused));
    EXPECT_TRUE(sameSurveyImage(refused, alsoRefused));
}

TEST_F(SurveyFileTest, UnsoundValuesAreNotWritten)
{
    const SurveyReadResult result = readSurveyBytes(fixture::file(surveyFormatCurrent));
    ASSERT_TRUE(result.ok());
    SurveyDocument d = *result.document;
    d.zoomIndex = 6;
    EXPECT_FALSE(surveyDocumentProblem(d).isEmpty());
    EXPECT_THROW(writeSurveyBytes(d), std::invalid_argument);
    // The document is taken afresh from the read result before each change, so every refusal is
    // caused by one bad value and not by one left over from the step before.
    d = *result.document;
    d.dialog.sizeY = 0;
    EXPECT_THROW(writeSurveyBytes(d), std::invalid_argument);
    d = *result.document;
    // A default-constructed coordinate is not a position the file can hold, so an origin that was
    // never set must stop the save.
    d.dialog.parameters.origin = GeoCoords();
    EXPECT_THROW(writeSurveyBytes(d), std::invalid_argument);

    // More survey numbers than the reader takes back: saved, the survey could not be opened again.
    std::set<int> numbers;
    // The numbers 1 to 1000 fill the set exactly to the limit, which must still be written and
    // read back. Adding 0 afterwards makes 1001; a number already in the set would have left the
    // size unchanged.
    for (int n = 1; n <= static_cast<int>(maxSurveyNumbers); ++n)
        numbers.insert(n);
    d = *result.document;
    d.model.setDipoleSurveyNumbers(1, numbers);
    EXPECT_TRUE(readSurveyBytes(writeSurveyBytes(d)).ok());
    numbers.insert(0);
    // The model itself takes the oversized set without complaint. The limit is enforced when the
    // document is checked for writing, so code that sets numbers must not count on being stopped
    // earlier.
    d.model.setDipoleSurveyNumbers(1, numbers);
    EXPECT_EQ(surveyDocumentProblem(d), QStringLiteral("a receiver or dipole carries more than 1000 survey numbers"));
    EXPECT_THROW(writeSurveyBytes(d), std::invalid_argument);
}

// --- Refusals -----------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::string bytes;
    // Tells the two refusals apart: ErrorFile when the first 8 bytes, marker and format word, are
    // missing or unknown, and FileError for damage found after them.
    SurveyFileStatus status;
    const char* detail = ""; // the log text, when the case says why
};

// Returns a new string on each call, so the cases can cut and patch their copies independently.
// The length is the same each time, which lets a case call it once for the bytes and again to
// count an offset from the end.
std::string current()
{
    return fixture::file(surveyFormatCurrent);
}

// Most cases damage a single place in a sound file, so the refusal can be put down to that place.
// Offsets below 788 lie in the header and 788 + n in the model stream; those counted back from the
// end lie in the tail, where size - 53 is the first target box value and size - 1 the coordinate
// form. A change to the fixture's layout moves the model offsets behind it.
std::vector<RefusalCase> refusalCases()
{
    // NaN makes every ordered comparison false, so a check of the form "refuse if spacing <= 0"
    // would let it through. It needs a test of its own or a check written the other way round.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinity passes any check for "above 0", so the values need an upper bound or a test for
    // being finite as well.
    const double inf = std::numeric_limits<double>::infinity();
    using S = SurveyFileStatus;
    // Some numbers are chosen to sit on an edge. Size Y is 2, so a spacing of 500001 gives 1000002
    // m, just over 1000 km. 0x40000000 numbers of 4 bytes make 2^32, which is 0 in 32-bit
    // arithmetic, so the size check must not wrap. With a receiver count of 2, the second record
    // is taken from the dipole map that follows; its electrode count is then read as 1 instead of
    // 3, hence the message about a wrong count.
    return {
        {"empty file", "", S::ErrorFile},
        {"three bytes", bytes::i32(1).substr(0, 3), S::ErrorFile},
        {"first word 2", withBytesAt(current(), 0, bytes::i32(2)), S::ErrorFile},
        {"marker alone", bytes::i32(1), S::ErrorFile},
        {"format word cut", bytes::i32(1) + "\x11\x00", S::ErrorFile},
        {"format word 0", withBytesAt(current(), 4, bytes::i32(0)), S::ErrorFile},
        {"format word 0x10000012", withBytesAt(current(), 4, bytes::i32(0x10000012)), S::ErrorFile},
        {"nothing after the format word", current().substr(0, 8), S::FileError},
        {"zoom factor 0", withBytesAt(current(), 16, bytes::f64(0)), S::FileError},
        {"zoom factor NaN", withBytesAt(current(), 16, bytes::f64(nan)), S::FileError},
        {"zoom step 6", withBytesAt(current(), 24, bytes::i32(6)), S::FileError},
        {"zoom step -1", withBytesAt(current(), 24, bytes::i32(-1)), S::FileError},
        {"azimuth infinite", withBytesAt(current(), 28, bytes::f64(inf)), S::FileError},
        {"size X 0", withBytesAt(current(), 36, bytes::i32(0)), S::FileError},
        {"size Y 10000", withBytesAt(current(), 40, bytes::i32(10000)), S::FileError},
        {"size Y negative", withBytesAt(current(), 40, bytes::i32(-3)), S::FileError},
        {"spacing X 0", withBytesAt(current(), 44, bytes::f64(0)), S::FileError},
        {"spacing Y negative", withBytesAt(current(), 52, bytes::f64(-10)), S::FileError},
        {"spacing Y NaN", withBytesAt(current(), 52, bytes::f64(nan)), S::FileError},
        {"spacing X 1e308", withBytesAt(current(), 44, bytes::f64(1e308)), S::FileError,
         "The grid extent along X must be at most 1000 km."},
        {"extent along Y over 1000 km", withBytesAt(current(), 52, bytes::f64(500'001)), S::FileError,
         "The grid extent along Y must be at most 1000 km."},
        {"model spacing X 0", withBytesAt(current(), 788 + 50, bytes::f64(0)), S::FileError,
         "Damaged survey grid: The grid spacing X must be a number of metres above 0."},
        {"model spacing Y -5", withBytesAt(current(), 788 + 58, bytes::f64(-5)), S::FileError,
         "Damaged survey grid: The grid spacing Y must be a number of metres above 0."},
        {"model spacing Y 1e308", withBytesAt(current(), 788 + 58, bytes::f64(1e308)), S::FileError,
         "Damaged survey grid: The grid extent along Y must be at most 1000 km."},
        {"origin latitude 91", withBytesAt(current(), 60, bytes::f64(91)), S::FileError},
        {"origin longitude NaN", withBytesAt(current(), 68, bytes::f64(nan)), S::FileError},
        {"parameters size X 0", withBytesAt(current(), 156, bytes::i32(0)), S::FileError},
        {"parameters spacing Y infinite", withBytesAt(current(), 172, bytes::f64(inf)), S::FileError},
        {"parameters origin latitude -inf", withBytesAt(current(), 180, bytes::f64(-inf)), S::FileError},
        {"model origin tag 1", withBytesAt(current(), 788 + 66, bytes::i32(1)), S::FileError},
        {"receiver count past the data", withBytesAt(current(), 788 + 110, bytes::i32(0x7fffffff)), S::FileError},
        // Each holder record is judged whole: its counts, then its positions.
        {"receiver of 4 electrodes", withBytesAt(current(), 788 + 118, bytes::i32(4)), S::FileError,
         "Damaged survey grid: wrong electrode count in a receiver record"},
        {"receiver survey numbers past the data", withBytesAt(current(), 788 + 185, bytes::i32(0x40000000)),
         S::FileError, "Damaged survey grid: count larger than the data: a receiver record"},
        {"receiver of 1001 survey numbers",
         fixture::file(surveyFormatCurrent, {1, {{1, 1}, {1, 2}, {2, 2}}, std::vector<std::int32_t>(1001, 7)}),
         S::FileError,
         "Damaged survey grid: a receiver record: 1001 survey numbers, more than the 1000 one receiver or dipole "
         "may carry"},
        {"receiver P2 at NaN", withBytesAt(current(), 788 + 144, bytes::f64(nan)), S::FileError,
         "Damaged survey grid: electrode position not a number in a receiver record"},
        {"dipole of 3 electrodes", withBytesAt(current(), 788 + 221, bytes::i32(3)), S::FileError,
         "Damaged survey grid: wrong electrode count in a dipole record"},
        {"dipole survey numbers past the data", withBytesAt(current(), 788 + 267, bytes::i32(70)), S::FileError,
         "Damaged survey grid: count larger than the data: a dipole record"},
        {"two receivers, one record", withBytesAt(current(), 788 + 110, bytes::i32(2)), S::FileError,
         "Damaged survey grid: wrong electrode count in a receiver record"},
        {"target box NaN", withBytesAt(current(), current().size() - 53, bytes::f64(nan)), S::FileError},
        {"coordinate form 9", withBytesAt(current(), current().size() - 1, bytes::u8(9)), S::FileError},
        {"no coordinate form byte", current().substr(0, current().size() - 1), S::FileError},
        {"ends within the target box", current().substr(0, current().size() - 20), S::FileError},
        {"ends within the header", current().substr(0, 500), S::FileError},
    };
}

TEST_F(SurveyFileTest, RefusedFilesGiveTheirErrorKindAndNoDocument)
{
    for (const RefusalCase& c : refusalCases()) {
        SCOPED_TRACE(c.name);
        const SurveyReadResult result = readSurveyBytes(c.bytes);
        EXPECT_EQ(result.status, c.status) << result.detail;
        EXPECT_FALSE(result.document.has_value());
        EXPECT_FALSE(result.detail.empty());
        // Only cases that name a log text have it compared; for the others it is enough that the
        // detail is not empty.
        if (*c.detail != '\0') {
            EXPECT_EQ(result.detail, c.detail);
        }
        // The user sees one of two fixed texts that depend on the status alone, while the reason
        // stays in the detail. The blanks around " File Error " are part of the text.
        EXPECT_EQ(result.message(), c.status == SurveyFileStatus::ErrorFile ? QStringLiteral("error file")
                                                                            : QStringLiteral(" File Error "));
    }
}

// A turn of many turns is sound (the views reduce it): read, it is written back as it was. One that
// would overflow the drawing is refused, in the dialog values and in the model stream.
TEST_F(SurveyFileTest, AzimuthsWithinTheBoundReadAndWriteBack)
{
    // 360000 degrees are 1000 full turns, the largest value allowed in either direction. The
    // dialog and the model get opposite signs to show that each keeps its own value and that
    // neither is reduced or copied from the other.
    const std::string file =
        withBytesAt(withBytesAt(current(), 28, bytes::f64(360000)), 788 + 86, bytes::f64(-360000));
    const SurveyReadResult result = readSurveyBytes(file);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(result.document->dialog.azimuth, 360000);
    EXPECT_EQ(result.document->model.getAzimuth(), -360000);
    EXPECT_EQ(writeSurveyBytes(*result.document), file);

    for (const std::size_t offset : {std::size_t(28), std::size_t(788 + 86)}) {
        const SurveyReadResult refused = readSurveyBytes(withBytesAt(current(), offset, bytes::f64(1e308)));
        EXPECT_EQ(refused.status, SurveyFileStatus::FileError) << offset;
        // Searched for within the detail instead of compared whole, because errors from the model
        // stream carry the prefix "Damaged survey grid: " and those from the dialog values do not.
        EXPECT_NE(refused.detail.find("The grid orientation must be a number of degrees from -360000 to 360000."),
                  std::string::npos)
            << refused.detail;
    }
}

TEST_F(SurveyFileTest, TrailingBytesAreNotLookedAt)
{
    // The reader stops after the coordinate form byte. The extra bytes are not kept either, so
    // only files without them can be expected to write back byte for byte.
    EXPECT_TRUE(readSurveyBytes(current() + "more").ok());
}

// --- Files on disk ------------------------------------------------------------------------------

TEST_F(SurveyFileTest, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Site A.tom").toStdString();

    // A file that is not there gives the same kind of refusal as one with the wrong signature.
    const SurveyReadResult missing = readSurveyFile(path);
    EXPECT_EQ(missing.status, SurveyFileStatus::ErrorFile);

    const SurveyReadResult fixtureRead = readSurveyBytes(current());
    ASSERT_TRUE(fixtureRead.ok());
    const WriteOutcome written = writeSurveyFile(*fixtureRead.document, path);
    ASSERT_TRUE(written.written()) << written.message.toStdString();
    EXPECT_EQ(readRaw(QString::fromStdString(path)), current());

    const SurveyReadResult again = readSurveyFile(path);
    ASSERT_TRUE(again.ok()) << again.detail;
    EXPECT_EQ(writeSurveyBytes(*again.document), current());

    // A refused document leaves the file that was there as it was.
    SurveyDocument bad = *again.document;
    // A zoom step of 9 is refused by the document check, so the write must fail before the
    // existing file is touched. The comparison of the raw content below proves that it was not
    // truncated first.
    bad.zoomIndex = 9;
    const WriteOutcome refusedWrite = writeSurveyFile(bad, path);
    EXPECT_FALSE(refusedWrite.written());
    EXPECT_TRUE(refusedWrite.message.contains(QString::fromStdString(path)));
    EXPECT_EQ(readRaw(QString::fromStdString(path)), current());

    // A folder that does not exist: the message names the file.
    const std::string nowhere = dir.filePath("missing/Site A.tom").toStdString();
    const WriteOutcome failed = writeSurveyFile(*again.document, nowhere);
    EXPECT_FALSE(failed.written());
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("The file \"%1\" could not be written: ")
                                              .arg(QString::fromStdString(nowhere))))
        << failed.message.toStdString();
    // The failed write must not create the missing folder or leave a partial file in it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(nowhere)));

    const QString empty = dir.filePath("empty.tom");
    ASSERT_TRUE(writeRaw(empty, ""));
    EXPECT_EQ(readSurveyFile(empty.toStdString()).status, SurveyFileStatus::ErrorFile);
}

// From disk the reader streams the file in blocks: it must judge every file as it judges its bytes,
// also where a record's look-ahead steps back across a block's edge.
TEST_F(SurveyFileTest, FromDiskAsFromBytes)
{
    SurveyDocument many = *readSurveyBytes(current()).document;
    many.dialog.sizeX = 200;
    many.dialog.sizeY = 60;
    many.model = KelverGrid();
    many.model.createGrid({many.dialog.origin, many.dialog.azimuth, 5.0, 10.0, 200, 60});
    // The layout keeps holders apart and on the 200 by 60 grid. Receivers stand in rows of 66, 3
    // nodes apart, from y = 2 to 46 (1499 / 66 = 22, 2 + 22 * 2 = 46), and dipoles start at y = 50
    // and reach 57.5. The two survey numbers come from 0 to 6 and from 7 to 9, so they never
    // coincide and each receiver record has the same length.
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(many.model.addKelver(2 + (i % 66) * 3, 2 + (i / 66) * 2, {i % 7, 7 + i % 3}));
        ASSERT_TRUE(many.model.addDipole(1 + (i % 200), 50 + (i / 200), 1 + (i % 200), 50.5 + (i / 200), {i}, false));
    }
    const std::string large = writeSurveyBytes(many);
    // Requires more than 262144 bytes. With a smaller survey the cases that claim to cross blocks
    // would pass without testing anything.
    ASSERT_GT(large.size(), 4u * 64 * 1024);
    // Receivers of as many numbers as a holder may carry: their records span the reading blocks.
    SurveyDocument numbered = many;
    numbered.model = KelverGrid();
    numbered.model.createGrid({many.dialog.origin, many.dialog.azimuth, 5.0, 10.0, 200, 60});
    for (int i = 0; i < 120; ++i) {
        std::set<int> numbers;
        // Steps of 3 keep all 1000 numbers distinct, so the set really reaches the limit. At 4
        // bytes each, the numbers of one receiver take 4000 bytes, and the 120 receivers together
        // about 480000, so many records straddle whatever edge a reading block has.
        for (int n = 0; n < static_cast<int>(maxSurveyNumbers); ++n)
            numbers.insert(n * 3 + i % 2);
        ASSERT_TRUE(numbered.model.addKelver(2 + (i % 66) * 3, 2 + (i / 66) * 2, numbers));
    }
    const std::string wide = writeSurveyBytes(numbered);
    ASSERT_GT(wide.size(), 2u * 256 * 1024);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // No expected status is given: the result from bytes is the yardstick for the result from
    // disk. A case can therefore be added without working out its outcome, but an error shared by
    // both ways of reading goes unnoticed here.
    const std::vector<Case> cases{
        {"the fixture", current()},
        {"a survey over several blocks", large},
        {"cut within the marker", current().substr(0, 3)},
        {"cut within the header", current().substr(0, 500)},
        {"cut after the header", current().substr(0, surveyHeaderSize)},
        {"cut within the tail", current().substr(0, current().size() - 20)},
        {"cut within the records, past the first block", large.substr(0, 100'000)},
        {"cut within the cell table", large.substr(0, large.size() - 1000)},
        {"records across the reading blocks", wide},
        {"cut within a record past the first reading block", wide.substr(0, 300'000)},
        {"receiver count past the data", withBytesAt(current(), 788 + 110, bytes::i32(0x7fffffff))},
        {"model spacing X 0", withBytesAt(current(), 788 + 50, bytes::f64(0))},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("case.tom");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeRaw(path, c.bytes));
        const SurveyReadResult fromBytes = readSurveyBytes(c.bytes);
        const SurveyReadResult fromDisk = readSurveyFile(path.toStdString());
        EXPECT_EQ(fromDisk.status, fromBytes.status);
        EXPECT_EQ(fromDisk.detail, fromBytes.detail);
        // Fatal, because the next lines use the document from disk.
        ASSERT_EQ(fromDisk.ok(), fromBytes.ok());
        if (fromDisk.ok()) {
            // Holds for the accepted cases because they are in the current format and carry no
            // trailing bytes.
            EXPECT_EQ(writeSurveyBytes(*fromDisk.document), c.bytes);
        }
    }
}

// A large grid that is mostly empty cells: from disk the reader takes them as whole runs across the
// file's blocks, and must still give every cell and refuse a fault among them as from bytes.
TEST_F(SurveyFileTest, ALargeSparseGridFromDiskAsFromBytes)
{
    SurveyDocument sparse = *readSurveyBytes(current()).document;
    sparse.dialog.sizeX = 1000;
    sparse.dialog.sizeY = 200;
    sparse.model = KelverGrid();
    sparse.model.createGrid({sparse.dialog.origin, sparse.dialog.azimuth, 5.0, 10.0, 1000, 200});
    // The multipliers scatter the holders over the grid: i = 1 gives x = 3 + 331 = 334 and y = 2 +
    // 37 = 39. The remainders keep x at 992 or less and y at 196 or less, so the dipole set 2
    // further along and up to 1.2 higher still fits on the 1000 by 200 grid.
    for (int i = 0; i < 60; ++i) {
        const double x = 3 + (i * 331) % 990;
        const double y = 2 + (i * 37) % 195;
        ASSERT_TRUE(sparse.model.addKelver(x, y, {i % 4}));
        ASSERT_TRUE(sparse.model.addDipole(x + 2, y + 1, x + 2, y + 1.2, {i}, false));
    }
    const std::string file = writeSurveyBytes(sparse);
    ASSERT_GT(file.size(), 6u * 256 * 1024);
    // A cell in the middle of the table that the survey leaves empty, and where it is in the file.
    const CellTable& table = sparse.model.getCells();
    // Running sums of cell sizes: offsets[n] is where cell n starts within the table, and the last
    // element is the size of the whole table. A cell takes a 4-byte entry count plus 5 bytes per
    // entry, so an empty cell, which holds one placeholder entry, takes 4 + 5 = 9 bytes.
    std::vector<std::size_t> offsets{0};
    for (std::size_t cell = 0; cell < table.size(); ++cell)
        offsets.push_back(offsets.back() + 4 + 5 * table.entryCount(cell));
    // Found from the end of the file, since the table is followed directly by the 53-byte tail.
    // That way the length of the records in front of it need not be known.
    const std::size_t tableStart = file.size() - surveyTailSizeForTest - offsets.back();
    std::size_t middle = table.size() / 2;
    // Walks on from the middle to the first cell holding just the placeholder. There is no bound
    // on the walk; it relies on the grid being nearly empty.
    while (!(table.entries(middle) == std::vector<CellEntry>{emptyCellEntry}))
        ++middle;
    const std::size_t middleCell = tableStart + offsets[middle];
    // Confirms the arithmetic before the cases use it: count 1, then the entry's 4-byte value 0
    // and its type byte 1. The type is thus at +8, where the first case below puts a 0.
    ASSERT_EQ(file.substr(middleCell, 9), bytes::i32(1) + bytes::i32(0) + bytes::u8(1));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("sparse.tom");
    ASSERT_TRUE(writeSurveyFile(sparse, path.toStdString()).written());
    const SurveyReadResult read = readSurveyFile(path.toStdString());
    ASSERT_TRUE(read.ok()) << read.detail;
    EXPECT_EQ(read.document->model.getCells(), sparse.model.getCells());
    EXPECT_EQ(writeSurveyBytes(*read.document), file);

    // The faults sit inside long runs of identical cells, where a reader that takes runs as a
    // whole might skip the check. The last two cut a cell itself: one drops the final 4 bytes of
    // the table along with the tail, the other ends 3 bytes into a 4-byte count.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"type 0 in an empty run", withBytesAt(file, middleCell + 8, bytes::u8(0))},
        {"no entries in an empty run", withBytesAt(file, middleCell, bytes::i32(0))},
        {"cut within the last cell", file.substr(0, file.size() - surveyTailSizeForTest - 4)},
        {"cut in the middle of the table", file.substr(0, middleCell + 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeRaw(path, c.bytes));
        const SurveyReadResult fromBytes = readSurveyBytes(c.bytes);
        const SurveyReadResult fromDisk = readSurveyFile(path.toStdString());
        // Demands the refusal outright, because agreement between the two readers would also hold
        // if both accepted the damaged table.
        EXPECT_EQ(fromBytes.status, SurveyFileStatus::FileError);
        EXPECT_EQ(fromDisk.status, fromBytes.status);
        EXPECT_EQ(fromDisk.detail, fromBytes.detail);
    }
}

// A named pipe would block open(2) until a writer came; a device or a folder is no survey file either.
TEST_F(SurveyFileTest, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pipe = dir.filePath("pipe.tom").toStdString();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, dir.path().toStdString(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        // Reads in a thread of its own so that a blocking open cannot stop the test at this point.
        // The path is captured by reference, which is fine because the thread is finished by get()
        // before the loop moves on.
        auto reading = std::async(std::launch::async, [&path] { return readSurveyFile(path); });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader blocks";
            // A writer that comes and goes lets the blocked open return, so that the test ends.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        const SurveyReadResult result = reading.get();
        EXPECT_EQ(result.status, SurveyFileStatus::ErrorFile);
        EXPECT_EQ(result.message(), QStringLiteral("error file"));
        // The detail is the same for the pipe, the folder and the device, so the kind of file is
        // judged before any content is read.
        EXPECT_EQ(result.detail, "not a regular file");
        EXPECT_FALSE(result.document.has_value());
    }
}

// --- Names and paths of a saved survey folder ---------------------------------------------------

TEST(SurveyFolderTest, GridNamesThatAreNoPlainFileName)
{
    struct Case {
        std::string name;
        bool safe;
    };
    // Single dots are fine, at the front too, but two in a row are refused anywhere in the name,
    // not only when they are the whole of it. Both kinds of slash and the control characters, 7F
    // included, are refused, while UTF-8 letters pass. The name with a zero byte is built with an
    // explicit length of 3, since a plain literal would end at the zero and test just "a".
    const std::vector<Case> cases = {
        {"Position", true},
        {"site.north", true},
        {"Gr\xC3\xBCn 2", true},
        {".hidden", true},
        {"", false},
        {"a/b", false},
        {"a\\b", false},
        {"..", false},
        {"x..y", false},
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"line\n", false},
        {"del\x7F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty problem text means the name is accepted.
        EXPECT_EQ(fileComponentProblem(c.name).isEmpty(), c.safe);
    }
}

TEST(SurveyFolderTest, PathsOfTheFourFiles)
{
    // The extension is appended to the whole name. Treating ".north" as an extension to replace
    // would turn the survey into "site.tom" and let differently named surveys overwrite each
    // other.
    const SurveyFolderPaths p = surveyFolderPaths("/data", "site.north");
    EXPECT_EQ(p.survey, "/data/site.north.tom");
    EXPECT_EQ(p.summary, "/data/site.north.txt");
    EXPECT_EQ(p.kml, "/data/site.north.kml");
    EXPECT_EQ(p.gpx, "/data/site.north.gpx");
    // The separator is added only when the folder does not already end in one, and an empty folder
    // means the current one. Without that last rule, "" would turn into "/A1.tom" at the root.
    EXPECT_EQ(surveyFolderPaths("/", "A1").survey, "/A1.tom");
    EXPECT_EQ(surveyFolderPaths("/out/", "A1").survey, "/out/A1.tom");
    EXPECT_EQ(surveyFolderPaths("", "A1").survey, "./A1.tom");

    // Takes what stands before the last slash, except that a file directly under the root keeps
    // "/". A bare file name gives "", which surveyFolderPaths accepts as the current folder, so
    // the two functions can be chained. Dots play no part, so "/data.d" stays whole.
    EXPECT_EQ(folderOfPath("/data/site.tom"), "/data");
    EXPECT_EQ(folderOfPath("/site.tom"), "/");
    EXPECT_EQ(folderOfPath("site.tom"), "");
    EXPECT_EQ(folderOfPath("/data.d/site"), "/data.d");
}

} // namespace
