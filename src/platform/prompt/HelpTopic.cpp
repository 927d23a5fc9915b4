// The help pages: context ids, their pages and anchors, and where the pages are installed.
#include "platform/prompt/HelpTopic.h"

#include <QDir>
#include <QFileInfo>

const std::vector<HelpTopic>& helpTopics()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The contents entry must stay first: helpTopic() falls back to front().
    static const std::vector<HelpTopic> topics{
        {helpcontext::contents, "index.html", "contents"},
        {helpcontext::creation, "creation.html", "creation"},
        {helpcontext::satelliteMap, "map.html", "satellite-map"},
        {helpcontext::graph, "graph.html", "graph"},
        {helpcontext::viewSheet, "sheets.html", "view-sheet"},
        {helpcontext::surveyGrid, "survey-grid.html", "survey-grid"},
        {helpcontext::surveyNumber, "survey-number.html", "survey-number"},
        {helpcontext::markerColours, "colours.html", "marker-colours"},
        {helpcontext::settings, "settings.html", "settings"},
        {helpcontext::about, "about.html", "about"},
        {helpcontext::files, "files.html", "files"},
        {helpcontext::exports, "files.html", "exports"},
    };
    return topics;
}

HelpTopic helpTopic(std::int32_t contextId)
{
    for (const HelpTopic& topic : helpTopics()) {
        if (topic.contextId == contextId)
            return topic;
    }
    return helpTopics().front();
}

QString installedHelpFolder(const QString& executableFolder)
{
    // The second candidate is cleaned of its "..": with the executable in "/opt/k/bin" it becomes
    // "/opt/k/share/kelve-ravazeru/help".
    const QDir dir(executableFolder);
    const QString candidates[] = {
        dir.filePath(QStringLiteral("help")),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/kelve-ravazeru/help"))),
    };
    for (const QString& folder : candidates) {
        // A folder counts only when it holds index.html as a file, so an empty "help" beside the
        // executable does not hide the installed pages.
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("index.html"))).isFile())
            return folder;
    }
    return candidates[0];
}

QString helpPagePath(const QString& folder, const HelpTopic& topic)
{
    return QDir(folder).filePath(QString::fromLatin1(topic.page));
}

QUrl helpPageUrl(const QString& folder, const HelpTopic& topic)
{
    // Made absolute because a relative path would give a URL without a full location. The anchor
    // is set apart from the path: a "#" inside the path would be taken as part of the file name.
    QUrl url = QUrl::fromLocalFile(QFileInfo(helpPagePath(folder, topic)).absoluteFilePath());
    url.setFragment(QString::fromLatin1(topic.anchor));
    return url;
}
