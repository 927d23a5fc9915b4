#pragma once

// The program's version as the build compiles it in (the project's version, set in the top CMakeLists.txt).
// The start-up log and the version block both take it from here.

#ifndef KELVE_VERSION_MAJOR
#define KELVE_VERSION_MAJOR 0
#endif
#ifndef KELVE_VERSION_MINOR
#define KELVE_VERSION_MINOR 0
#endif
#ifndef KELVE_VERSION_PATCH
#define KELVE_VERSION_PATCH 0
#endif
#ifndef KELVE_VERSION_TWEAK
#define KELVE_VERSION_TWEAK 0
#endif

struct BuildVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

namespace buildversion {

// Version parts are 16-bit numbers; a part the project leaves empty defines nothing and counts as 0.
constexpr int part(long long value)
{
    return static_cast<int>(value & 0xFFFF);
}

} // namespace buildversion

inline constexpr BuildVersion buildVersion{
    buildversion::part(KELVE_VERSION_MAJOR + 0LL), buildversion::part(KELVE_VERSION_MINOR + 0LL),
    buildversion::part(KELVE_VERSION_PATCH + 0LL), buildversion::part(KELVE_VERSION_TWEAK + 0LL)};
