// What the start-up log lines say of the running environment.
#include "logging/Environment.h"

#include "logging/BuildVersion.h"

#include <QString>
#include <QSysInfo>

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
    major = buildVersion.major;
    minor = buildVersion.minor;
    release = buildVersion.release;
    build = buildVersion.build;
}
