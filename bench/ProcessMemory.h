#pragma once

#include <fstream>
#include <string>

// Resident memory now ("VmRSS") or its peak since the last reset ("VmHWM"), in MB.
inline double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(wanted, 0) == 0)
            return std::stod(line.substr(wanted.size())) / 1024.0;
    }
    return 0.0;
}
