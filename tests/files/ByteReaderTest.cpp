// The file stream buffer against a string stream: the same bytes, positions and ends for any mix of reads and seeks.
#include "files/ByteReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <istream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads of `count` bytes, or a seek to `seekTo` when count is 0.
struct Step {
    std::size_t count = 0;
    long long seekTo = 0;
};

struct Outcome {
    std::string bytes;
    std::streamsize got = 0;
    long long position = 0;
    bool good = false;

    bool operator==(const Outcome&) const = default;
};

// Plays the same steps on either stream and records one outcome per step, so two runs can be
// compared index by index. A failed stream is recorded too, and the run goes on.
std::vector<Outcome> run(std::istream& in, const std::vector<Step>& steps)
{
    std::vector<Outcome> outcomes;
    for (const Step& step : steps) {
        Outcome o;
        if (step.count == 0) {
            // A read past the end leaves the fail bit set, and seekg does nothing on a failed
            // stream, so the state is cleared first. Reads get no such reset: one that follows a
            // failed read yields 0 bytes.
            in.clear();
            in.seekg(step.seekTo);
        } else {
            o.bytes.assign(step.count, '\0');
            in.read(o.bytes.data(), static_cast<std::streamsize>(step.count));
            o.got = in.gcount();
            // Cuts the zero padding a short read leaves, so only bytes that really arrived are
            // compared.
            o.bytes.resize(static_cast<std::size_t>(o.got));
        }
        o.good = static_cast<bool>(in);
        o.position = in ? static_cast<long long>(in.tellg()) : -1;
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

TEST(DescriptorStreamBufTest, ReadsAndSeeksAsAStringStreamDoes)
{
    // 300,000 bytes that tell their offsets apart; the buffer holds 64 KB, direct reads start at 4 KB.
    std::string content(300'000, '\0');
    // Since 7 is odd, the first term repeats only every 256 bytes, and i / 251 shifts each repeat.
    // Offset 0 holds 0 and offset 256 holds (1792 + 1) & 0xFF = 1, so data from a wrong buffer
    // block shows.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("bytes").toStdString();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    // In the past-the-end case, 100,000 bytes are asked for at 250,000: 50,000 arrive, the stream
    // fails with position -1, and the last read gets 0.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"small reads over the buffer's edge", {{100}, {65'000}, {1000}, {10}}},
        {"a large read after a small one", {{10}, {200'000}, {5}}},
        {"large reads in a row, each rest short", {{10}, {65'536}, {65'536}, {100}, {65'536}, {3}}},
        {"just under and at the direct size", {{1}, {65'535}, {4095}, {4096}, {4097}}},
        {"a read past the end", {{250'000}, {100'000}, {1}}},
        {"back into the bytes a direct read passed", {{10}, {100'000}, {0, 99'990}, {30}, {0, 40'000}, {20}}},
        {"back to the start after a direct read", {{10}, {100'000}, {0, 50}, {20}}},
        {"forward and to the end", {{0, 150'000}, {70'000}, {0, 300'000}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream expected(content, std::ios::binary);
        // A new descriptor for each case starts at offset 0, as the new string stream does.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        DescriptorStreamBuf buffer(fd);
        std::istream in(&buffer);
        const std::vector<Outcome> want = run(expected, c.steps);
        const std::vector<Outcome> got = run(in, c.steps);
        ::close(fd);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].got, want[i].got) << "step " << i;
            EXPECT_EQ(got[i].position, want[i].position) << "step " << i;
            EXPECT_EQ(got[i].good, want[i].good) << "step " << i;
            // A plain truth check keeps a mismatch from printing up to 200,000 bytes.
            EXPECT_TRUE(got[i].bytes == want[i].bytes) << "step " << i;
        }
        // Also holds for the cases that read past the end: reaching the end is not an error.
        EXPECT_EQ(buffer.error(), 0);
    }
}

} // namespace
