// Start-up of the main window: hidden tabs, command table, radio groups, shortcuts, web commands.
#include "support/AppFixture.h"

#include "app/ProgramStart.h"
#include "support/ManyPairs.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QToolBar>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

namespace {

// Drives the main window through the AppTest fixture and checks which commands, tabs, shortcuts
// and messages it offers before and after a grid exists. The two name tables split the commands by
// that condition: the start test expects the first disabled and the second enabled, and the grid
// creation test walks the first again. Fixture tests call start() before they look up a child by
// object name, and createGrid() where a command needs a grid. What the user would be shown, or
// have opened in a browser, is read back from the fixture's prompt. The file-size tests work as a
// pair, one running the other in a second process.
const char* const gridCommands[] = {"SaveGridAction", "Saveas1", "Importpositionsfromkml1", "Exportpositions1",
                                    "ExportPositions", "ExportPosKN", "Spreadsheet1", "ViewOnGoogleEarth",
                                    "ViewOnGoogleEarthElev", "ToolButton1", "ToolButton4", "ToolButton5",
                                    "ToolButton6", "ToolButton7", "ToolButton13", "ToolButton11",
                                    "ToolButton15", "UndoButton", "RedoButton", "Undo", "Redo",
                                    "ZoomInAction", "ZoomOutAction"};
// Commands that must be usable with no grid. Entries are object names, so renaming an action in
// the window makes the lookup in the start test fail.
const char* const freeCommands[] = {"CreateGridAction", "LoadgridAction", "ShowTargetAction", "ShowPopupInfoAction", "HelpAction",
                                    "About", "HomePage", "ProductSupport", "CheckUpdateAction", "CreateGridBtn",
                                    "ToolButton2", "Comma1", "Semicomma1", "LatLongDecimalAction",
                                    "ClearSelectedKelve", "DefineTarget"};

// The file-size limit, in bytes, of a child process that runs the program's start under it.
const char* const fileSizeLimitVariable = "KELVE_TEST_FILE_SIZE_LIMIT";

} // namespace

// The program under a file-size limit, in a process of its own (the test below starts it): the
// signal as a user's shell leaves it, the program's own start, a log and a save that pass the
// limit. It prints what was shown and whether the window is still there.
TEST_F(AppTest, StartUnderAFileSizeLimitInAChildProcess)
{
    // The variable is both the switch and the value. An ordinary run of the whole suite finds it
    // unset and skips, which matters because the limit set below would otherwise stay on the
    // process for every later test.
    const QByteArray limitText = qgetenv(fileSizeLimitVariable);
    if (limitText.isEmpty())
        GTEST_SKIP() << "run by AWritePastTheFileSizeLimitIsSaidAndTheProgramGoesOn in a process of its own";
    // The default action of SIGXFSZ ends the process, while an ignored signal stays ignored across
    // exec. Setting the default here keeps an inherited disposition from deciding the result. It
    // has to precede startProcess(), or it would overwrite anything that call sets for the signal.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered and the hard limit is passed back as read, which needs no
    // privilege. The limit holds for each file, not for a total: with "64" a write that would
    // carry a file beyond 64 bytes fails. Output to a pipe is not counted, so the lines printed at
    // the end still reach the parent.
    limit.rlim_cur = static_cast<rlim_t>(limitText.toULongLong());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    startProcess();
    start();
    main->resize(1000, 700);
    setDialogGrid(1000, 400, 2, 2);
    createGrid();
    // Fills the grid with enough data for the save to outgrow even the larger limit. An empty
    // result from edit() counts as success here.
    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(100, 100)); }).isEmpty());
    main->flushLogQueue();
    const QString out = folder.path() + QStringLiteral("/survey");
    ASSERT_TRUE(QDir().mkpath(out));
    // The answer to the path question is queued before the trigger, because the command asks for
    // it while it runs.
    prompt.paths.push_back(out);
    child<QAction>("Saveas1")->trigger();
    // Flushed again after the save, so that log writes caused by it have been tried before the
    // messages are printed.
    main->flushLogQueue();
    // The "shown: " and "window: " prefixes are what the parent test searches for, so both tests
    // must change together.
    for (const QString& message : prompt.messages)
        std::printf("shown: %s\n", message.toUtf8().constData());
    std::printf("window: %s\n", main->isVisible() ? "visible" : "gone");
    // Standard output into a pipe is buffered in blocks; flushing here keeps the lines even if the
    // process ends badly during teardown.
    std::fflush(stdout);
}

// A write past the file-size limit (ulimit -f) fails with the writer's own message; the signal
// the system sends with it does not end the program.
TEST(ProgramStart, AWritePastTheFileSizeLimitIsSaidAndTheProgramGoesOn)
{
    struct Case {
        const char* name;
        // Kept as text because it travels to the child in an environment variable.
        const char* limit;
    };
    // The small limit is passed by the log as soon as the program starts. The large one, 1024 *
    // 1024 bytes, leaves the start alone and is passed only by the saved survey.
    const Case cases[] = {
        {"64 bytes: the log at start", "64"},
        {"1 MB: a save", "1048576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the parent's own environment, so the child finds the same libraries and
        // display settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(fileSizeLimitVariable), QString::fromLatin1(c.limit));
        // GoogleTest reads this variable for its report file; left in place, the child would write
        // its report over the parent's.
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Runs this same test program again with a filter that picks the single child test. The
        // filter repeats that test's suite and name as text, so a rename must be made here too.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AppTest.StartUnderAFileSizeLimitInAChildProcess")});
        // Only a hang ends here: ten minutes for a machine busy on every core, under the sanitizers.
        const bool finished = child.waitForFinished(600'000);
        // The assertion below leaves the test at once, so the child is killed first and the
        // remaining case is not run.
        if (!finished)
            child.kill();
        ASSERT_TRUE(finished);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        // Checked before the exit code, which means something only after a normal exit.
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by a signal:\n" << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // An exit code of 0 is also what a skipped test gives, so this line is the proof that the
        // child really ran to its end.
        EXPECT_TRUE(output.contains(QStringLiteral("window: visible"))) << output.toStdString();
        // "File too large" is the C library's text for EFBIG, the error a write gets past the
        // limit once the signal no longer ends the process.
        EXPECT_TRUE(output.contains(QStringLiteral("shown: ")) && output.contains(QStringLiteral("File too large")))
            << output.toStdString();
    }
}

TEST_F(AppTest, StartsWithHiddenTabsAndOnlyTheGridFreeCommands)
{
    start();
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_FALSE(grid()->isEnabled());
    for (const char* name : gridCommands) {
        QAction* a = main->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
    }
    for (const char* name : freeCommands) {
        QAction* a = main->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
    }
    // Submenus: Clear needs a grid; Export and its separator submenu stay usable.
    EXPECT_FALSE(child<QMenu>("Clear1")->menuAction()->isEnabled());
    EXPECT_TRUE(child<QMenu>("Export1")->menuAction()->isEnabled());
    EXPECT_TRUE(child<QMenu>("Spreadsheetseparator1")->menuAction()->isEnabled());

    EXPECT_FALSE(main->session().hasGrid());
    // Index 3 is the zoom step whose factor is 1.0, so the two expectations belong together.
    EXPECT_EQ(main->session().zoomIndex(), 3);
    EXPECT_EQ(main->session().zoomFactor(), 1.0);
    EXPECT_EQ(main->session().target(), Anomaly());
    // -1 in both coordinates stands for no cell under the pointer.
    EXPECT_EQ(main->gridView().hoverCol, -1);
    EXPECT_EQ(main->gridView().hoverRow, -1);
    // The separator is held as a character code: 44 is the comma, in agreement with Comma1 being
    // checked.
    EXPECT_EQ(main->sheetExporter.separator(), 44);
    EXPECT_TRUE(child<QAction>("Comma1")->isChecked());
    EXPECT_TRUE(child<QAction>("ShowPopupInfoAction")->isChecked());
    EXPECT_TRUE(child<QAction>("LatLongDecimalAction")->isChecked());
    EXPECT_FALSE(child<QAction>("ShowTargetAction")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("VKelverRadioButton")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("infXY")->isChecked());
    EXPECT_TRUE(child<QWidget>("xyCbFixedPanel")->isHidden());
    EXPECT_TRUE(child<QFrame>("PanelInfos")->isHidden());
    // The current page is settled while the tabs are still hidden, so it is the page met when they
    // first appear.
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
    // A first grid starts from the dialog's designed values.
    EXPECT_EQ(main->session().values().sizeX, dialog->getValues().sizeX);
    EXPECT_EQ(main->session().values().spacingX, dialog->getValues().spacingX);
    EXPECT_EQ(colours->parent(), main.get()) << "the window owns its colour dialog";
}

// The idle moment after the window stands shows the tabs ahead and hides them again: nothing of
// it may be left to see, in a small window too.
TEST_F(AppTest, TheIdleMomentAfterTheWindowStandsLeavesItAsItWas)
{
    // The window is sized before it is shown, so the idle work meets the small window from the
    // beginning.
    start(false);
    main->resize(360, 240);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 30000));
    const QSize before = main->size();
    // May be null when nothing has the focus; the comparison at the end holds for that case as
    // well.
    QWidget* const focused = QApplication::focusWidget();
    // qWait runs the event loop, which lets the idle work happen; a plain sleep would hold it back
    // and the checks would prove nothing.
    QTest::qWait(50);
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_FALSE(child<QTabWidget>("PageControl1")->isVisible());
    EXPECT_TRUE(child<QFrame>("PanelInfos")->isHidden());
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
    EXPECT_EQ(main->size(), before);
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST_F(AppTest, MenuAndToolbarFollowTheCommandTable)
{
    start();
    const std::vector<QString> fileMenu = {"Create grid", "Save", "Save as", "Load", "Clear", "", "Undo", "Redo", "",
                                           "Import positions from kml", "", "Export", "", "Zoom In", "Zoom Out", "",
                                           "View on Google Earth", "View on Google Earth (elevation applied)", "",
                                           "Settings..."};
    // Separators become empty strings, so one comparison covers texts, order and grouping. A
    // submenu is listed too, through the text of its menu action.
    std::vector<QString> shown;
    for (QAction* a : child<QMenu>("FileMenuItem")->actions())
        shown.push_back(a->isSeparator() ? QString() : a->text());
    EXPECT_EQ(shown, fileMenu);
    EXPECT_EQ(child<QAction>("CreateGridAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(child<QAction>("SaveGridAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(child<QAction>("Saveas1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    EXPECT_EQ(child<QAction>("LoadgridAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(child<QAction>("Undo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(child<QAction>("Redo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    EXPECT_EQ(child<QAction>("ShowTargetAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_EQ(child<QAction>("ShowPopupInfoAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(child<QAction>("HelpAction")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(child<QAction>("ViewOnGoogleEarth")->property("elevation").toInt(), 0);
    EXPECT_EQ(child<QAction>("ViewOnGoogleEarthElev")->property("elevation").toInt(), 1);
    // The tags are the character codes of the separators: 44 comma, 59 semicolon, 32 space, 9 tab.
    EXPECT_EQ(child<QAction>("Comma1")->property("tag").toInt(), 44);
    EXPECT_EQ(child<QAction>("Semicomma1")->property("tag").toInt(), 59);
    EXPECT_EQ(child<QAction>("Space1")->property("tag").toInt(), 32);
    EXPECT_EQ(child<QAction>("Tabulation1")->property("tag").toInt(), 9);
    // The count takes in separators as well as buttons, since actions() returns both.
    EXPECT_EQ(child<QToolBar>("ToolBar")->actions().size(), 17);
    EXPECT_EQ(child<QAction>("ToolButton4")->toolTip(), QStringLiteral("Clear selected Kelve"));
    EXPECT_EQ(child<QAction>("ToolButton5")->toolTip(), QStringLiteral("Clear selected Current Dipole"));
}

TEST_F(AppTest, CoordinateAndSeparatorItemsAreRadioGroups)
{
    start();
    child<QAction>("UTMAction")->trigger();
    EXPECT_TRUE(child<QAction>("UTMAction")->isChecked());
    EXPECT_FALSE(child<QAction>("LatLongDecimalAction")->isChecked());
    // Choosing the checked form keeps it checked.
    child<QAction>("UTMAction")->trigger();
    EXPECT_TRUE(child<QAction>("UTMAction")->isChecked());
    // Comma1 is checked at start, so choosing Space1 must move the mark away from it.
    child<QAction>("Space1")->trigger();
    EXPECT_TRUE(child<QAction>("Space1")->isChecked());
    EXPECT_FALSE(child<QAction>("Comma1")->isChecked());
}

TEST_F(AppTest, ShowTargetKeepsMenuToolbarAndCheckBoxTogether)
{
    start();
    // ToolButton13 is one of the grid commands, and trigger() does nothing on a disabled action,
    // so the grid has to come first.
    createGrid();
    child<QAction>("ToolButton13")->trigger();
    EXPECT_TRUE(child<QAction>("ShowTargetAction")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 1);
    // Each of the three controls is the one operated in turn: the toolbar button switches on, the
    // check box off, the menu item on again. After each step the target's own flag must agree.
    QTest::mouseClick(child<QCheckBox>("ShowAnomalyCheckBox"), Qt::LeftButton);
    EXPECT_FALSE(child<QAction>("ShowTargetAction")->isChecked());
    EXPECT_FALSE(child<QAction>("ToolButton13")->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 0);
    child<QAction>("ShowTargetAction")->trigger();
    EXPECT_TRUE(child<QAction>("ToolButton13")->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 1);
}

TEST_F(AppTest, ShortcutsFollowTheEnabledMenuItems)
{
    start();
    main->activateWindow();
    // Shortcuts are delivered only to an active window. Without this wait the zero counts below
    // would hold for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 30000));
    // Ctrl+S has no grid to save; Ctrl+Z has nothing to undo.
    int saves = 0;
    int undos = 0;
    QObject::connect(child<QAction>("SaveGridAction"), &QAction::triggered, [&] { ++saves; });
    QObject::connect(child<QAction>("Undo"), &QAction::triggered, [&] { ++undos; });
    QTest::keyClick(main.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(undos, 0);
    // F1 runs Help without a grid; no help pages lie beside the test program.
    QTest::keyClick(main.get(), Qt::Key_F1);
    // This also shows that key presses do reach the window, and exactly one message means that the
    // two earlier shortcuts raised none. The assertion guards the index that follows.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].endsWith(QStringLiteral("/help/index.html was not found.")))
        << prompt.messages[0].toStdString();
    EXPECT_TRUE(prompt.opened.empty());
}

TEST_F(AppTest, WebCommandsOpenOnlyHttpAddressesFromTheSettings)
{
    start();
    // No address is set yet, so the command gives a message and opens nothing.
    child<QAction>("HomePage")->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.opened.empty());

    // Scope, format and both names must select the settings the program itself reads, or the
    // values written below would go unnoticed.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    settings.setValue(QStringLiteral("Initialisation/KelveRavazeru/HomePageAddress"), QStringLiteral("https://maker.example/"));
    settings.setValue(QStringLiteral("Initialisation/KelveRavazeru/SupportPageAddress"),
                      QStringLiteral("file:///etc/passwd"));
    // Writes the values out before the commands run. The window is already up, so the second
    // HomePage shows that the address is looked up when the command is used.
    settings.sync();
    child<QAction>("HomePage")->trigger();
    child<QAction>("ProductSupport")->trigger();
    ASSERT_EQ(prompt.opened.size(), 1u);
    EXPECT_EQ(prompt.opened[0], QStringLiteral("https://maker.example/"));
    // One message comes from HomePage without an address and one from the file: address; the https
    // address opens without adding any.
    EXPECT_EQ(prompt.messages.size(), 2u);
}

TEST_F(AppTest, GridCreationEnablesTheGridCommandsAndShowsTheTabs)
{
    start();
    createGrid();
    EXPECT_FALSE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_TRUE(grid()->isEnabled());
    for (const char* name : gridCommands) {
        QAction* a = main->findChild<QAction*>(QString::fromLatin1(name));
        // Creating a grid leaves nothing to undo or redo, so these four stay disabled while the
        // rest of the table becomes enabled.
        if (QStringList{QStringLiteral("UndoButton"), QStringLiteral("RedoButton"), QStringLiteral("Undo"),
                        QStringLiteral("Redo")}
                .contains(QString::fromLatin1(name)))
            EXPECT_FALSE(a->isEnabled()) << name << " follows the empty history";
        else
            EXPECT_TRUE(a->isEnabled()) << name;
    }
    EXPECT_TRUE(child<QMenu>("Clear1")->menuAction()->isEnabled());
    // Switches the group with tag 1 off again: the tabs and the save command belong to it, while
    // Comma1 is outside it and keeps its state.
    main->enableByTag(false, 1);
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_FALSE(child<QAction>("SaveGridAction")->isEnabled());
    EXPECT_TRUE(child<QAction>("Comma1")->isEnabled());
}
