// F1 and the Help command through the main window: the page of the tab or dialog in front, what
// is said when the page is missing or nothing opens it, and each page naming its view's commands.
#include "AppFixture.h"

#include "dialogs/SettingsFrm.h"
#include "dialogs/SurveyNumberFrm.h"
#include "model/Kelver.h"
#include "platform/HelpTopic.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include <set>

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.dialog->show();
        QApplication::processEvents();
        prompt.opened.clear();
        // To a control inside, as the focus has it.
        QWidget* inside = c.dialog->findChildren<QWidget*>().value(0, c.dialog);
        pressF1(inside);
        EXPECT_EQ(prompt.opened, std::vector<QString>{urlOf(c.context)});
        c.dialog->hide();
    }
    // A question asked by a dialog takes the page of its dialog.
    QDialog question(&numbers);
    question.show();
    prompt.opened.clear();
    pressF1(&question);
    EXPECT_EQ(prompt.opened, std::vector<QString>{urlOf(helpcontext::surveyNumber)});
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

TEST_F(HelpCommandsTest, EachPageNamesTheCommandsOfItsView)
{
    start();
    createGrid();
    const Kelver receiver(1, {0});
    TSurveyNumberFrm numbers(main.get(), &receiver);
    TSettingsFrm settings(main.get(), prompt);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const QString words = pageWords(c.page);
        ASSERT_FALSE(words.isEmpty());
        const std::set<QString> commands = commandsOf(*c.view);
        EXPECT_FALSE(commands.empty());
        for (const QString& command : commands)
            EXPECT_TRUE(words.contains(command)) << "not on the page: \"" << command.toStdString() << "\"";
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

} // namespace
