// The shipped help pages: every context id reaches a page and an anchor, every link inside the
// pages lands, and the pages are found where the program is built and where it is installed.
#include "platform/prompt/HelpTopic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <map>

namespace {

// Reads the shipped HTML pages as text and picks out ids and links with regular expressions, so
// that the table behind helpTopics and the links in the pages are held against what the pages
// contain. This folder comes from KELVE_HELP_DIR, which the build has to define as a string
// literal. The last two tests do not read these pages: one builds a temporary tree to try the
// order in which help folders are searched, the other takes apart the URL made for a topic.
const QString shippedFolder = QStringLiteral(KELVE_HELP_DIR);

// A page that cannot be opened comes back empty, which the context id test treats as a missing
// page.
QString pageText(const QString& page)
{
    QFile file(QDir(shippedFolder).filePath(page));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Only ids in double quotes are found, so an anchor written with single quotes would count as
// missing.
QSet<QString> anchorsOf(const QString& html)
{
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (auto it = id.globalMatch(html); it.hasNext();)
        ids.insert(it.next().captured(1));
    return ids;
}

// Creates the missing folders on the way. It has to return void, because ASSERT_TRUE leaves a
// function with a plain return; the failure is recorded, but the calling test carries on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
}

} // namespace

TEST(HelpTopic, EveryContextIdReachesAnExistingPageAndAnchor)
{
    QSet<std::int32_t> ids;
    for (const HelpTopic& topic : helpTopics()) {
        SCOPED_TRACE(topic.page);
        EXPECT_FALSE(ids.contains(topic.contextId)) << "context ids are unique";
        ids.insert(topic.contextId);
        const QString html = pageText(QString::fromLatin1(topic.page));
        ASSERT_FALSE(html.isEmpty()) << "no page in " << shippedFolder.toStdString();
        EXPECT_TRUE(anchorsOf(html).contains(QString::fromLatin1(topic.anchor))) << topic.anchor;
        EXPECT_EQ(helpTopic(topic.contextId).page, topic.page);
    }
    EXPECT_TRUE(ids.contains(helpcontext::contents)) << "the Help command's -1";
    // An id no page knows opens the contents rather than nothing.
    EXPECT_STREQ(helpTopic(12345).page, "index.html");
    EXPECT_STREQ(helpTopic(helpcontext::contents).anchor, "contents");
}

TEST(HelpTopic, EveryLinkBetweenThePagesLands)
{
    const QStringList pages = QDir(shippedFolder).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), 10);
    // Filled for all pages before a link is followed, since a link may point to a page later in
    // the list.
    std::map<QString, QSet<QString>> anchors;
    for (const QString& page : pages)
        anchors[page] = anchorsOf(pageText(page));
    // The first group is the page and the second the anchor: "files.html#exports" gives
    // "files.html" and "exports", while "#exports" gives an empty page, which is then taken as the
    // page holding the link.
    static const QRegularExpression link(QStringLiteral("\\bhref=\"([^\"#]*)(?:#([^\"]*))?\""));
    for (const QString& page : pages) {
        for (auto it = link.globalMatch(pageText(page)); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            SCOPED_TRACE((page + QStringLiteral(" -> ") + m.captured(0)).toStdString());
            EXPECT_FALSE(target.contains(QLatin1Char(':'))) << "no address outside the help: it works offline";
            ASSERT_TRUE(QFileInfo::exists(QDir(shippedFolder).filePath(target)));
            if (!m.captured(2).isEmpty()) {
                EXPECT_TRUE(anchors[target].contains(m.captured(2)));
            }
        }
    }
}

TEST(HelpTopic, PagesAreFoundBesideTheProgramThenInstalledThenWhereTheyShouldBe)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString beside = root.filePath(QStringLiteral("bin/help"));
    const QString installed = root.filePath(QStringLiteral("share/kelve-ravazeru/help"));
    QDir().mkpath(bin);
    EXPECT_EQ(installedHelpFolder(bin), beside) << "nothing anywhere: the place the message names";
    touch(installed + QStringLiteral("/index.html"));
    EXPECT_EQ(installedHelpFolder(bin), installed);
    // A folder without the contents page is not the help.
    QDir().mkpath(beside);
    EXPECT_EQ(installedHelpFolder(bin), installed);
    // Both folders now have a contents page, so the next check shows that the one beside the
    // program wins.
    touch(beside + QStringLiteral("/index.html"));
    EXPECT_EQ(installedHelpFolder(bin), beside);
}

TEST(HelpTopic, ThePageAddressIsAFileUrlWithTheAnchor)
{
    const HelpTopic topic = helpTopic(helpcontext::exports);
    const QUrl url = helpPageUrl(QStringLiteral("/opt/kelve help/help"), topic);
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QStringLiteral("/opt/kelve help/help/files.html"));
    EXPECT_EQ(url.fragment(), QStringLiteral("exports"));
    // Handed to the desktop as text: a blank in the path must survive a strict reading.
    const QUrl handed(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    ASSERT_TRUE(handed.isValid());
    EXPECT_EQ(handed.toLocalFile(), QStringLiteral("/opt/kelve help/help/files.html"));
    EXPECT_EQ(handed.fragment(), QStringLiteral("exports"));
}
