#pragma once

#include <string>

// Texts the start-up log lines describe the running environment with.

// Name and version of the running operating system, "" when unknown.
std::string getWindowsVersionName();

// True for a 64-bit build: the start-up line then reads "64 bits".
bool isWow64();

// The program's version: major, minor, release and build, each 0 to 65535.
void getAppVersion(int& major, int& minor, int& release, int& build);
