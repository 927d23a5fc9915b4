#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The program's version information: the file version, a list of translations and, per
// translation, a table of string values. The block is compiled into the program; readers take
// it as a value so that tests can hand them any block.

struct FileVersionNumbers {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;
};

// One string value: the translation's eight hexadecimal digits, the key, the value.
struct VersionString {
    std::string translation;
    std::string key;
    QString value;
};

class VersionBlock {
public:
    // The fixed part: file and product versions, two 32-bit words each (major << 16 | minor,
    // release << 16 | build). A block without a fixed part reads as version 0.0.0.0.
    bool hasFixedPart = false;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;

    // Translation words: language in the low 16 bits, code page in the high 16 bits.
    std::vector<std::uint32_t> translations;

    // String values by sub-block path ("\StringFileInfo\040904E4\Comments"), UTF-8.
    std::map<std::string, std::string> values;

    // Adds a string value under `translation` (eight hexadecimal digits) and `key`.
    void setValue(const std::string& translation, const std::string& key, const std::string& value);
};

// The twelve keys, in the order in which they are always queried.
extern const std::vector<std::string> versionStringKeys;

VersionBlock readProgramVersionBlock();
FileVersionNumbers readFileVersion(const VersionBlock& block);
FileVersionNumbers readProgramFileVersion();
// "V" + major + "." + minor + "." + release, each at least two digits.
QString formatVersionCaption(const FileVersionNumbers& version);
std::vector<std::string> readVersionTranslations(const VersionBlock& block);
// The sub-block path of one value.
std::string versionStringPath(const std::string& translation, const std::string& key);
// Empty when the block has no such value.
QString readVersionString(const VersionBlock& block, const std::string& translation, const std::string& key);
// For each translation in stored order, the twelve keys in the order of versionStringKeys.
std::vector<VersionString> readVersionStrings(const VersionBlock& block);
