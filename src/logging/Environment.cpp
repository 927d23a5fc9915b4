// What the start-up log lines say of the running environment.
#include "logging/Environment.h"

#include <QString>
#include <QSysInfo>

// The build defines the version from the project's; an empty part counts as 0.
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

namespace {

// Version parts are 16-bit numbers.
constexpr int versionPart(long long value)
{
    return static_cast<int>(value & 0xFFFF);
}

} // namespace

std::string getWindowsVersionName()
{
    return QSysInfo::prettyProductName().toStdString();
}

bool isWow64()
{
    return sizeof(void*) == 8;
}

void getAppVersion(int& major, int& minor, int& release, int& build)
{
    major = versionPart(KELVE_VERSION_MAJOR + 0LL);
    minor = versionPart(KELVE_VERSION_MINOR + 0LL);
    release = versionPart(KELVE_VERSION_PATCH + 0LL);
    build = versionPart(KELVE_VERSION_TWEAK + 0LL);
}
