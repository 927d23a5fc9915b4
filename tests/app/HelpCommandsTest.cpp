// F1 and the Help command through the main window: the page of the tab or dialog in front, what
// is said when the page is missing or nothing opens it, each page and its view naming the same
// commands, and the file types the files page gives being those the dialogs offer.
#include "support/AppFixture.h"

#include "dialogs/AboutBoxFrm.h"
#include "dialogs/SettingsFrm.h"
#include "dialogs/SurveyNumberFrm.h"
#include "model/Kelver.h"
#include "platform/prompt/HelpTopic.h"
#include "platform/text/NumberText.h"
#include "support/SurveySetUp.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include <cmath>
#include <set>
#include <utility>

namespace {

const QString shippedHelp = QStringLiteral(KELVE_HELP_DIR);

// A control's text as a reader finds it on the page: no mnemonic, no trailing colon, single blanks.
QString spoken(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')))
        text = text.chopped(1).simplified();
    return text;
}

// The page as text, blanks made single.
QString pageWords(const char* page)
{
    QFile file(QDir(shippedHelp).filePath(QString::fromLatin1(page)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QTextDocumentFragment::fromHtml(QString::fromUtf8(file.readAll())).toPlainText().simplified();
}

// The commands a user sees in a view or dialog: buttons, actions, group boxes and field labels.
std::set<QString> commandsOf(const QWidget& view)
{
    std::set<QString> names;
    for (const QAbstractButton* b : view.findChildren<QAbstractButton*>()) {
        // The buttons of a dialog's button box (OK, Cancel, Help) need no page of their own.
        if (!b->parentWidget()->inherits("QDialogButtonBox") && !b->inherits("QTabBar"))
            names.insert(spoken(b->text()));
    }
    for (const QGroupBox* g : view.findChildren<QGroupBox*>())
        names.insert(spoken(g->title()));
    for (const QLabel* l : view.findChildren<QLabel*>()) {
        if (l->buddy())
            names.insert(spoken(l->text()));
    }
    names.erase(QString());
    return names;
}

// Every text a user sees in a view, whatever control shows it: buttons (dialog buttons too), group
// boxes, labels and tool tips, and the commands of the window's menus and pop-up menus.
std::set<QString> textsOf(const QWidget& view, const QWidget& window)
{
    std::set<QString> texts;
    for (const QAbstractButton* b : view.findChildren<QAbstractButton*>()) {
        texts.insert(spoken(b->text()));
        texts.insert(spoken(b->toolTip()));
    }
    for (const QGroupBox* g : view.findChildren<QGroupBox*>())
        texts.insert(spoken(g->title()));
    for (const QLabel* l : view.findChildren<QLabel*>())
        texts.insert(spoken(l->text()));
    for (const QAction* a : window.findChildren<QAction*>())
        texts.insert(spoken(a->text()));
    texts.erase(QString());
    return texts;
}

// The page's words in bold, as a reader finds them.
QStringList boldWordsOf(const char* page)
{
    QFile file(QDir(shippedHelp).filePath(QString::fromLatin1(page)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"));
    for (auto it = bold.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
        words += spoken(QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText());
    return words;
}

// The page's first heading, as text.
QString headingOf(const QString& page)
{
    QFile file(QDir(shippedHelp).filePath(page));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression h1(QStringLiteral("<h1[^>]*>(.*?)</h1>"));
    return QTextDocumentFragment::fromHtml(h1.match(QString::fromUtf8(file.readAll())).captured(1)).toPlainText();
}

// The rows of the table that follows the heading `anchor` on `page`, each as its cells' texts.
std::vector<QStringList> tableRowsAfter(const char* page, const char* anchor)
{
    QFile file(QDir(shippedHelp).filePath(QString::fromLatin1(page)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    const qsizetype at = html.indexOf(QStringLiteral("id=\"%1\"").arg(QString::fromLatin1(anchor)));
    const qsizetype from = html.indexOf(QStringLiteral("<table"), at);
    const qsizetype to = html.indexOf(QStringLiteral("</table>"), from);
    if (at < 0 || from < 0 || to < 0)
        return {};
    std::vector<QStringList> rows;
    const auto across = QRegularExpression::DotMatchesEverythingOption;
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), across);
    static const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"), across);
    for (auto r = row.globalMatch(html.mid(from, to - from)); r.hasNext();) {
        QStringList cells;
        for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
            cells += QTextDocumentFragment::fromHtml(c.next().captured(1)).toPlainText().simplified();
        if (!cells.isEmpty())
            rows.push_back(cells);
    }
    return rows;
}

// The file patterns of a text: "(*.tom *.kml)" of "Files (*.tom *.kml)".
QStringList patternsIn(const QString& text)
{
    QStringList patterns;
    static const QRegularExpression group(QStringLiteral("\\(([^()]*\\*\\.[^()]*)\\)"));
    for (auto it = group.globalMatch(text); it.hasNext();)
        patterns += it.next().captured(1).simplified();
    return patterns;
}

class HelpCommandsTest : public AppTest {
protected:
    void start()
    {
        AppTest::start();
        main->helpFolder = shippedHelp;
    }
    QTabWidget* tabs() { return child<QTabWidget>("PageControl1"); }
    QString urlOf(std::int32_t context)
    {
        return helpPageUrl(shippedHelp, helpTopic(context)).toString(QUrl::FullyEncoded);
    }
    // F1 to a widget, as the keyboard sends it.
    void pressF1(QWidget* to) { QTest::keyClick(to, Qt::Key_F1); }
};

TEST_F(HelpCommandsTest, F1OpensThePageOfTheTabInFront)
{
    start();
    main->activateWindow();
    child<QAction>("HelpAction")->trigger();
    EXPECT_EQ(prompt.opened, std::vector<QString>{urlOf(helpcontext::contents)}) << "no grid, no tab: the contents";

    createGrid();
    ASSERT_TRUE(tabs()->isVisible());
    const std::pair<const char*, std::int32_t> pages[] = {
        {"CreationTbs", helpcontext::creation},
        {"satelliteMap", helpcontext::satelliteMap},
        {"ViewGraphTbs", helpcontext::graph},
        {"ViewSheetTbs", helpcontext::viewSheet},
    };
    for (const auto& [name, context] : pages) {
        SCOPED_TRACE(name);
        tabs()->setCurrentWidget(child<QWidget>(name));
        prompt.opened.clear();
        child<QAction>("HelpAction")->trigger();
        EXPECT_EQ(prompt.opened, std::vector<QString>{urlOf(context)});
    }
    EXPECT_EQ(child<QAction>("HelpAction")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(HelpCommandsTest, F1InADialogOpensThatDialogsPage)
{
    start();
    const Kelver receiver(1, {0});
    TSurveyNumberFrm numbers(main.get(), &receiver);
    TSettingsFrm settings(main.get(), prompt);
    TAboutBoxFrm about(main.get(), prompt);
    struct Case {
        const char* name;
        QWidget* dialog;
        std::int32_t context;
    };
    const Case cases[] = {
        {"survey grid", dialog, helpcontext::surveyGrid},
        {"survey number", &numbers, helpcontext::surveyNumber},
        {"marker colours", colours, helpcontext::markerColours},
        {"settings", &settings, helpcontext::settings},
        {"about", &about, helpcontext::about},
    };
    // The Creation tab in front: a dialog without a page of its own would open that one.
    createGrid();
    // A question asked by a dialog takes the page of its dialog.
    {
        QDialog question(&numbers);
        question.show();
        prompt.opened.clear();
        pressF1(&question);
        EXPECT_EQ(prompt.opened, std::vector<QString>{urlOf(helpcontext::surveyNumber)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.dialog->show();
        QApplication::processEvents();
        prompt.opened.clear();
        // To a control inside, as the focus has it.
        QWidget* inside = c.dialog->findChildren<QWidget*>().value(0, c.dialog);
        pressF1(inside);
        EXPECT_EQ(prompt.opened, std::vector<QString>{urlOf(c.context)});
        // The page is about this dialog: its heading names the dialog's caption.
        const QString page = QString::fromLatin1(helpTopic(c.context).page);
        EXPECT_TRUE(headingOf(page).contains(c.dialog->windowTitle(), Qt::CaseInsensitive))
            << page.toStdString() << " \"" << headingOf(page).toStdString() << "\" for \""
            << c.dialog->windowTitle().toStdString() << "\"";
        c.dialog->hide();
    }
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(HelpCommandsTest, AMissingPageOrNoBrowserSaysWhereThePageIs)
{
    start();
    QTemporaryDir empty;
    main->helpFolder = empty.path();
    child<QAction>("HelpAction")->trigger();
    EXPECT_TRUE(prompt.opened.empty());
    EXPECT_EQ(prompt.messages, std::vector<QString>{QStringLiteral("The help file %1 was not found.")
                                                        .arg(QDir(empty.path()).filePath(QStringLiteral("index.html")))});

    main->helpFolder = shippedHelp;
    prompt.messages.clear();
    prompt.shellResult = false;
    child<QAction>("HelpAction")->trigger();
    ASSERT_EQ(prompt.opened.size(), 1u) << "asked the desktop first";
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("No program could open the help page. It is %1 (section \"contents\").")
                                       .arg(QDir(shippedHelp).filePath(QStringLiteral("index.html")))});
}

// Both ways: a page names every command of its view, and what it names in bold is a control,
// caption or command the user finds there.
TEST_F(HelpCommandsTest, EachPageNamesTheCommandsOfItsView)
{
    start();
    createGrid();
    const Kelver receiver(1, {0});
    TSurveyNumberFrm numbers(main.get(), &receiver);
    TSettingsFrm settings(main.get(), prompt);
    TAboutBoxFrm about(main.get(), prompt);
    struct Case {
        const char* page;
        const QWidget* view;
    };
    const Case cases[] = {
        {"creation.html", child<QWidget>("CreationTbs")},
        {"map.html", child<QWidget>("satelliteMap")},
        {"graph.html", child<QWidget>("ViewGraphTbs")},
        {"sheets.html", child<QWidget>("ViewSheetTbs")},
        {"survey-grid.html", dialog},
        {"survey-number.html", &numbers},
        {"colours.html", colours},
        {"settings.html", &settings},
        {"about.html", &about},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const QString words = pageWords(c.page);
        ASSERT_FALSE(words.isEmpty());
        const std::set<QString> commands = commandsOf(*c.view);
        EXPECT_FALSE(commands.empty());
        for (const QString& command : commands)
            EXPECT_TRUE(words.contains(command)) << "not on the page: \"" << command.toStdString() << "\"";
        const std::set<QString> texts = textsOf(*c.view, *main);
        for (const QString& word : boldWordsOf(c.page))
            EXPECT_TRUE(texts.count(word)) << "no control \"" << word.toStdString() << "\"";
    }

    // The contents page names every command of the menus and of the toolbar.
    const QString contents = pageWords("index.html");
    std::set<QString> menuCommands;
    for (const QMenu* menu : child<QMenuBar>("MainMenu1")->findChildren<QMenu*>()) {
        menuCommands.insert(spoken(menu->title()));
        for (const QAction* a : menu->actions())
            menuCommands.insert(spoken(a->text()));
    }
    for (const QAction* a : child<QToolBar>("ToolBar")->actions())
        menuCommands.insert(spoken(a->text()));
    menuCommands.erase(QString());
    for (const QString& command : menuCommands)
        EXPECT_TRUE(contents.contains(command)) << "not on the contents page: \"" << command.toStdString() << "\"";
}

// The file types the files page gives for a command are those its file dialog offers, whatever the
// spreadsheet separator: no type left out, none the dialog lacks.
TEST_F(HelpCommandsTest, TheFileTypesOfTheFilesPageAreThoseTheDialogsOffer)
{
    start();
    createGrid();
    ASSERT_TRUE(editSurvey(main->session(),
                           [](KelverGrid& g) { return g.addKelver(3, 3, {}) && g.addDipole(2, 6, 9, 6, {}, false); }));
    const std::vector<QStringList> rows = tableRowsAfter("files.html", "file-types");
    ASSERT_GE(rows.size(), 6u);
    std::vector<QAction*> menuCommands;
    for (const QMenu* menu : child<QMenuBar>("MainMenu1")->findChildren<QMenu*>()) {
        for (QAction* a : menu->actions()) {
            if (!a->menu() && !a->isSeparator())
                menuCommands.push_back(a);
        }
    }
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 2) << row.join(QStringLiteral(" | ")).toStdString();
        SCOPED_TRACE(row[0].toStdString());
        QAction* command = nullptr;
        for (QAction* a : menuCommands) {
            if (spoken(a->text()) == row[0])
                command = a;
        }
        ASSERT_NE(command, nullptr) << "no such command";
        // The types offered with each separator, as the dialog lists them.
        QStringList offered;
        for (const char* separator : {"Comma1", "Semicomma1", "Space1", "Tabulation1"}) {
            child<QAction>(separator)->trigger();
            prompt.dialogs.clear();
            prompt.messages.clear();
            command->trigger();
            ASSERT_EQ(prompt.dialogs.size(), 1u) << separator;
            const QString filters = prompt.dialogs[0].section(QStringLiteral(" | "), 1, 1);
            for (const QString& filter : filters.split(QStringLiteral(";;")))
                offered += filter.simplified();
        }
        offered.removeDuplicates();
        for (const QString& filter : offered)
            EXPECT_TRUE(row[1].contains(filter)) << "the page leaves out \"" << filter.toStdString() << "\"";
        QStringList offeredPatterns;
        for (const QString& filter : offered)
            offeredPatterns += patternsIn(filter);
        for (const QString& pattern : patternsIn(row[1]))
            EXPECT_TRUE(offeredPatterns.contains(pattern)) << "not offered: " << pattern.toStdString();
    }
}

} // namespace

namespace {

// Captions the menus show, and the pages that name them, as they are spelled.
TEST_F(HelpCommandsTest, CommandsAreNamedInWordsAndThePagesNameThemSo)
{
    start();
    struct Case {
        const char* action;
        const char* caption;
        const char* page;
    };
    const Case cases[] = {
        {"DefineTarget", "Define target", "creation.html"},
        {"LatLongDMSAction", "Latitude Longitude ( degree minute second)", "index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(child<QAction>(c.action)->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(pageWords(c.page).contains(spoken(QString::fromUtf8(c.caption)))) << c.page;
    }
}

// The sheets page says which electrodes each channel measures and how k follows from them: worked
// out from the receiver and dipole tables' X and Y as the page says, its k is the measure-point
// table's, and the electrodes the other way round would give another.
TEST_F(HelpCommandsTest, TheSheetsPageGivesTheElectrodesAndTheKOfEachChannel)
{
    start();
    createGrid();
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addKelver(10, 5, {}); }));
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addDipole(3, 2, 7, 9, {}, false); }));
    tabs()->setCurrentWidget(child<QWidget>("ViewSheetTbs"));
    QApplication::processEvents();

    const QString words = pageWords("sheets.html");
    EXPECT_TRUE(words.contains(QStringLiteral("k = 6.28318 / (1/AM \u2212 1/AN + 1/BN \u2212 1/BM)"))) << words.toStdString();
    const std::vector<QStringList> channels = tableRowsAfter("sheets.html", "channels");
    ASSERT_EQ(channels.size(), 2u);

    // An electrode's X and Y in metres, as its table lists them, by its name in the EL column.
    const auto position = [](const SheetTable& sheet, const QString& name) {
        for (int row = 1; row < sheet.rowCount(); ++row) {
            if (sheet.cell(1, row) == name)
                return std::pair{sheet.cell(2, row).toDouble(), sheet.cell(3, row).toDouble()};
        }
        ADD_FAILURE() << "no electrode " << name.toStdString();
        return std::pair{0.0, 0.0};
    };
    const auto distance = [](std::pair<double, double> p, std::pair<double, double> q) {
        return std::hypot(p.first - q.first, p.second - q.second);
    };
    const auto a = position(main->dipoleSheet, QStringLiteral("CA"));
    const auto b = position(main->dipoleSheet, QStringLiteral("CB"));
    for (const QStringList& channel : channels) {
        ASSERT_EQ(channel.size(), 3);
        SCOPED_TRACE(channel.join(QLatin1Char(' ')).toStdString());
        int row = 1;
        while (row < main->measurePointSheet.rowCount() && main->measurePointSheet.cell(2, row) != channel[0])
            ++row;
        ASSERT_LT(row, main->measurePointSheet.rowCount());
        const auto k = [&](const QString& mName, const QString& nName) {
            const auto m = position(main->receiverSheet, mName);
            const auto n = position(main->receiverSheet, nName);
            return numbertext::pattern(
                6.28318 / (1 / distance(a, m) - 1 / distance(a, n) + 1 / distance(b, n) - 1 / distance(b, m)), 1);
        };
        EXPECT_EQ(main->measurePointSheet.cell(7, row), k(channel[1], channel[2]));
        EXPECT_NE(main->measurePointSheet.cell(7, row), k(channel[2], channel[1]));
    }
}

} // namespace
