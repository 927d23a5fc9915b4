// Damaged survey files: every one must end in one of the two refusals (or, for a change the reader
// cannot tell from data, in a document the writer takes back), never in a crash or a hang.
#include "files/SurveyFile.h"

#include "SurveyFixture.h"
#include "model/SurveyFileVersion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// A survey with more in it than the layout fixture: several receivers, emptied records,
// dipoles and a pole, on a 6 x 5 node grid.
std::string richFile()
{
    const SurveyReadResult base = readSurveyBytes(fixture::file(surveyFormatCurrent));
    if (!base.ok())
        return {};
    SurveyDocument d = *base.document;
    d.dialog.sizeX = 6;
    d.dialog.sizeY = 5;
    d.model.createGrid({makeGeoCoords(45.5, 6.25), 30.0, 5.0, 10.0, 6, 5});
    d.model.addKelver(2, 2, {1, 2});
    d.model.addKelver(4, 4, {3});
    d.model.addKelver(5, 2, {});
    d.model.removeKelver(2);
    d.model.addDipole(1, 5, 3, 5, {1}, false);
    d.model.addDipole(3, 5, 6, 5, {2, 9}, false);
    d.model.addDipole(6, 1, 99999999.0 / 5 + 1, 99999999.0 / 10 + 1, {4}, true);
    return writeSurveyBytes(d);
}

void expectRefusedOrSound(const std::string& bytes, bool signatureIntact)
{
    const SurveyReadResult result = readSurveyBytes(bytes);
    if (result.ok()) {
        // What the reader accepts, the writer takes back, and it reads again.
        ASSERT_TRUE(result.document.has_value());
        std::string again;
        ASSERT_NO_THROW(again = writeSurveyBytes(*result.document));
        ASSERT_TRUE(readSurveyBytes(again).ok());
        return;
    }
    ASSERT_FALSE(result.document.has_value());
    if (signatureIntact) {
        ASSERT_EQ(result.status, SurveyFileStatus::FileError) << result.detail;
    }
}

TEST(SurveyFileCorruptionTest, EveryTruncationIsRefused)
{
    for (const std::int32_t format : {surveyFormatCurrent, surveyFormatNoSurveyNumbers, surveyFormatIntegerPositions}) {
        const std::string file = format == surveyFormatCurrent ? richFile() : fixture::file(format);
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(readSurveyBytes(file).ok());
        for (std::size_t length = 0; length < file.size(); ++length) {
            const SurveyReadResult result = readSurveyBytes(std::string_view(file).substr(0, length));
            ASSERT_FALSE(result.ok()) << "length " << length;
            ASSERT_FALSE(result.document.has_value());
            ASSERT_EQ(result.status, length < 8 ? SurveyFileStatus::ErrorFile : SurveyFileStatus::FileError)
                << "length " << length;
        }
    }
}

TEST(SurveyFileCorruptionTest, SeededByteMutations)
{
    const std::string file = richFile();
    ASSERT_FALSE(file.empty());
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> anyOffset(0, file.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> howMany(1, 4);
    // Values that turn counts and sizes into extremes.
    const unsigned char extremes[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
    std::uniform_int_distribution<int> anyExtreme(0, 4);

    for (int round = 0; round < 4000; ++round) {
        std::string damaged = file;
        const int changes = howMany(random);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = anyOffset(random);
            damaged[at] = static_cast<char>(round % 2 == 0 ? anyByte(random) : extremes[anyExtreme(random)]);
        }
        const bool signatureIntact = damaged.compare(0, 8, file, 0, 8) == 0;
        SCOPED_TRACE(round);
        expectRefusedOrSound(damaged, signatureIntact);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(SurveyFileCorruptionTest, HugeCountsInTheModelStream)
{
    const std::string file = fixture::file(surveyFormatCurrent);
    // The receiver map size, record count and electrode count set to the largest value.
    for (const std::size_t offset : {788u + 98u, 788u + 110u, 788u + 118u}) {
        std::string damaged = file;
        damaged.replace(offset, 4, std::string(4, '\xFF'));
        const SurveyReadResult result = readSurveyBytes(damaged);
        EXPECT_EQ(result.status, SurveyFileStatus::FileError) << offset;
    }
}

} // namespace
