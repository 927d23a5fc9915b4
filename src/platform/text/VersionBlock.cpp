// The program's compiled-in version block and the readers of any version block.
#include "platform/text/VersionBlock.h"

#include "logging/BuildVersion.h"

#include <cstdio>

// Builds the program's version information as a plain value and reads numbers and strings back out
// of any such value. Storing and looking up meet in versionStringPath: setValue files a string
// under the path it builds and readVersionString searches for the same path, so a change to its
// form reaches both. The translation digits come from one helper in the same way, for the values
// stored here and for the translations listed to readers. The order of this list is the order of
// the strings readVersionStrings returns.
const std::vector<std::string> versionStringKeys = {
    "CompanyName",      "FileDescription", "FileVersion", "InternalName",    "LegalCopyright", "OriginalFilename",
    "ProductName",      "ProductVersion",  "Comments",    "LegalTrademarks", "PrivateBuild",   "SpecialBuild",
};

namespace {

// U.S. English, Windows Latin-1: the one translation of the program's block.
constexpr std::uint32_t programTranslation = 0x04E40409u;

// Swaps the halves, since the word keeps the language low and the text puts it first: 0x04E40409
// becomes "040904E4".
std::string translationText(std::uint32_t word)
{
    char text[17];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>((word << 16) | (word >> 16)));
    return text;
}

} // namespace

void VersionBlock::setValue(const std::string& translation, const std::string& key, const std::string& value)
{
    // A second value for the same translation and key replaces the first.
    values[versionStringPath(translation, key)] = value;
}

VersionBlock readProgramVersionBlock()
{
    // The one version the start-up log also names.
    const auto major = static_cast<std::uint32_t>(buildVersion.major);
    const auto minor = static_cast<std::uint32_t>(buildVersion.minor);
    const auto release = static_cast<std::uint32_t>(buildVersion.release);
    const auto build = static_cast<std::uint32_t>(buildVersion.build);
    const std::string number = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(release) +
                               '.' + std::to_string(build);

    VersionBlock block;
    block.hasFixedPart = true;
    // The minor number has to fit 16 bits, or its upper bits would mix into the major half; 2.5
    // gives 0x00020005. The same holds for the build below.
    block.fileVersionMS = block.productVersionMS = (major << 16) | minor;
    block.fileVersionLS = block.productVersionLS = (release << 16) | build;
    block.translations = {programTranslation};
    // The same digits readVersionTranslations gives for this word; with others, readVersionStrings
    // would find none of the values below.
    const std::string t = translationText(programTranslation);
    block.setValue(t, "CompanyName", "Norvane");
    block.setValue(t, "FileDescription", "Kelve Ravazeru survey designer");
    block.setValue(t, "FileVersion", number);
    block.setValue(t, "InternalName", "kelve-ravazeru");
    block.setValue(t, "LegalCopyright", "Copyright (C) Norvane");
    block.setValue(t, "OriginalFilename", "kelve-ravazeru");
    block.setValue(t, "ProductName", "Kelve Ravazeru");
    block.setValue(t, "ProductVersion", number);
    block.setValue(t, "Comments",
                   "Plans resistivity surveys made with V-Kelver receivers\n"
                   "and current dipoles on a georeferenced grid.\n"
                   "Built on Qt, GeographicLib and tinyxml2.");
    block.setValue(t, "LegalTrademarks", "Kelve Ravazeru and V-Kelver are trademarks of Norvane.");
    return block;
}

FileVersionNumbers readFileVersion(const VersionBlock& block)
{
    FileVersionNumbers v;
    // The version words are ignored here, even when they are set.
    if (!block.hasFixedPart)
        return v;
    v.major = static_cast<std::uint16_t>(block.fileVersionMS >> 16);
    v.minor = static_cast<std::uint16_t>(block.fileVersionMS & 0xFFFF);
    v.release = static_cast<std::uint16_t>(block.fileVersionLS >> 16);
    v.build = static_cast<std::uint16_t>(block.fileVersionLS & 0xFFFF);
    return v;
}

FileVersionNumbers readProgramFileVersion()
{
    return readFileVersion(readProgramVersionBlock());
}

QString formatVersionCaption(const FileVersionNumbers& version)
{
    char text[32];
    // The padding widens but never cuts: 1.2.3 gives "V01.02.03" and 12.345.6 gives "V12.345.06".
    // Three 16-bit numbers take 18 characters at most, so the buffer holds them. The build number
    // is left out.
    std::snprintf(text, sizeof text, "V%02d.%02d.%02d", int(version.major), int(version.minor), int(version.release));
    return QString::fromLatin1(text);
}

std::vector<std::string> readVersionTranslations(const VersionBlock& block)
{
    std::vector<std::string> texts;
    texts.reserve(block.translations.size());
    for (std::uint32_t word : block.translations)
        texts.push_back(translationText(word));
    return texts;
}

std::string versionStringPath(const std::string& translation, const std::string& key)
{
    return "\\StringFileInfo\\" + translation + '\\' + key;
}

QString readVersionString(const VersionBlock& block, const std::string& translation, const std::string& key)
{
    // The match is exact, including the case of the key and of the hexadecimal digits.
    const auto it = block.values.find(versionStringPath(translation, key));
    if (it == block.values.end())
        return QString();
    // A value ends at its first NUL, as the stored text would.
    return QString::fromUtf8(it->second.c_str());
}

std::vector<VersionString> readVersionStrings(const VersionBlock& block)
{
    std::vector<VersionString> strings;
    // A key without a value still gets an entry, with an empty text, so two translations give 24
    // entries. The program's own block yields twelve, PrivateBuild and SpecialBuild being empty.
    for (const std::string& translation : readVersionTranslations(block))
        for (const std::string& key : versionStringKeys)
            strings.push_back({translation, key, readVersionString(block, translation, key)});
    return strings;
}
