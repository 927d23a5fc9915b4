// The start-up lines' description of the environment.
#include "logging/Environment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Both tests compare what the program reports about its environment with values known from outside
// it; the expected version is read from the build's version string.
TEST(Environment, AppVersionIsTheProjectVersion)
{
    std::vector<int> expected;
    std::istringstream in(KELVE_TEST_PROJECT_VERSION);
    for (std::string part; std::getline(in, part, '.');)
        expected.push_back(std::stoi(part));
    // A shorter version is padded with zeros: 1.2 must be reported as 1, 2, 0, 0.
    expected.resize(4, 0);

    int major = -1;
    int minor = -1;
    int release = -1;
    int build = -1;
    getAppVersion(major, minor, release, build);
    EXPECT_EQ((std::vector<int>{major, minor, release, build}), expected) << KELVE_TEST_PROJECT_VERSION;
}

TEST(Environment, SystemLabelIsNotEmpty)
{
    EXPECT_FALSE(getWindowsVersionName().empty());
}

} // namespace
