#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

// The help is a folder of HTML pages shipped with the program; a context id names one place in it,
// a page and an anchor. The Help command's -1 is the contents.
namespace helpcontext {
constexpr std::int32_t contents = -1;
constexpr std::int32_t creation = 100;
constexpr std::int32_t satelliteMap = 110;
constexpr std::int32_t graph = 120;
constexpr std::int32_t viewSheet = 130;
constexpr std::int32_t surveyGrid = 200;
constexpr std::int32_t surveyNumber = 210;
constexpr std::int32_t markerColours = 220;
constexpr std::int32_t settings = 230;
constexpr std::int32_t about = 240;
constexpr std::int32_t files = 300;
constexpr std::int32_t exports = 310;
} // namespace helpcontext

struct HelpTopic {
    std::int32_t contextId;
    const char* page;
    const char* anchor;
};

// Every context id with its page and anchor.
const std::vector<HelpTopic>& helpTopics();
// The topic of a context id; an unknown id gives the contents.
HelpTopic helpTopic(std::int32_t contextId);

// Where the pages lie: "help" beside the executable (the build tree), else the installed
// "../share/kelve-ravazeru/help"; the first candidate when neither holds the contents page.
QString installedHelpFolder(const QString& executableFolder);

// The page's path in `folder`.
QString helpPagePath(const QString& folder, const HelpTopic& topic);
// The page's file address with the anchor as its fragment.
QUrl helpPageUrl(const QString& folder, const HelpTopic& topic);
