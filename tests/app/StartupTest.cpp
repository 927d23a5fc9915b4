// Start-up of the main window: hidden tabs, command table, radio groups, shortcuts, web commands.
#include "AppFixture.h"

#include <QMenu>
#include <QTest>
#include <QToolBar>

namespace {

const char* const gridCommands[] = {"SaveGridAction", "Saveas1", "Importpositionsfromkml1", "Exportpositions1",
                                    "ExportPositions", "ExportPosKN", "Spreadsheet1", "ViewOnGoogleEarth",
                                    "ViewOnGoogleEarthElev", "ToolButton1", "ToolButton4", "ToolButton5",
                                    "ToolButton6", "ToolButton7", "ToolButton13", "ToolButton11",
                                    "ToolButton15", "UndoButton", "RedoButton", "Undo", "Redo",
                                    "ZoomInAction", "ZoomOutAction"};
const char* const freeCommands[] = {"CreateGridAction", "LoadgridAction", "ShowTargetAction", "ShowPopupInfoAction", "HelpAction",
                                    "About", "HomePage", "ProductSupport", "CheckUpdateAction", "CreateGridBtn",
                                    "ToolButton2", "Comma1", "Semicomma1", "LatLongDecimalAction",
                                    "ClearSelectedKelve", "DefineTarget"};

} // namespace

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
    EXPECT_EQ(main->session().zoomIndex(), 3);
    EXPECT_EQ(main->session().zoomFactor(), 1.0);
    EXPECT_EQ(main->session().target(), Anomaly());
    EXPECT_EQ(main->gridView().hoverCol, -1);
    EXPECT_EQ(main->gridView().hoverRow, -1);
    EXPECT_EQ(main->sheetExporter.separator(), 44);
    EXPECT_TRUE(child<QAction>("Comma1")->isChecked());
    EXPECT_TRUE(child<QAction>("ShowPopupInfoAction")->isChecked());
    EXPECT_TRUE(child<QAction>("LatLongDecimalAction")->isChecked());
    EXPECT_FALSE(child<QAction>("ShowTargetAction")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("VKelverRadioButton")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("infXY")->isChecked());
    EXPECT_TRUE(child<QWidget>("xyCbFixedPanel")->isHidden());
    EXPECT_TRUE(child<QFrame>("PanelInfos")->isHidden());
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
    // A first grid starts from the dialog's designed values.
    EXPECT_EQ(main->session().values().sizeX, dialog->getValues().sizeX);
    EXPECT_EQ(main->session().values().spacingX, dialog->getValues().spacingX);
    EXPECT_EQ(colours->parent(), main.get()) << "the window owns its colour dialog";
}

TEST_F(AppTest, MenuAndToolbarFollowTheCommandTable)
{
    start();
    const std::vector<QString> fileMenu = {"Create grid", "Save", "Save as", "Load", "Clear", "", "Undo", "Redo", "",
                                           "Import positions from kml", "", "Export", "", "Zoom In", "Zoom Out", "",
                                           "View on Google Earth", "View on Google Earth (elevation applied)", "",
                                           "Settings..."};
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
    EXPECT_EQ(child<QAction>("Comma1")->property("tag").toInt(), 44);
    EXPECT_EQ(child<QAction>("Semicomma1")->property("tag").toInt(), 59);
    EXPECT_EQ(child<QAction>("Space1")->property("tag").toInt(), 32);
    EXPECT_EQ(child<QAction>("Tabulation1")->property("tag").toInt(), 9);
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
    child<QAction>("Space1")->trigger();
    EXPECT_TRUE(child<QAction>("Space1")->isChecked());
    EXPECT_FALSE(child<QAction>("Comma1")->isChecked());
}

TEST_F(AppTest, ShowTargetKeepsMenuToolbarAndCheckBoxTogether)
{
    start();
    createGrid();
    child<QAction>("ToolButton13")->trigger();
    EXPECT_TRUE(child<QAction>("ShowTargetAction")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 1);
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
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].endsWith(QStringLiteral("/help/index.html was not found.")))
        << prompt.messages[0].toStdString();
    EXPECT_TRUE(prompt.opened.empty());
}

TEST_F(AppTest, WebCommandsOpenOnlyHttpAddressesFromTheSettings)
{
    start();
    child<QAction>("HomePage")->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.opened.empty());

    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    settings.setValue(QStringLiteral("Initialisation/KelveRavazeru/HomePageAddress"), QStringLiteral("https://maker.example/"));
    settings.setValue(QStringLiteral("Initialisation/KelveRavazeru/SupportPageAddress"),
                      QStringLiteral("file:///etc/passwd"));
    settings.sync();
    child<QAction>("HomePage")->trigger();
    child<QAction>("ProductSupport")->trigger();
    ASSERT_EQ(prompt.opened.size(), 1u);
    EXPECT_EQ(prompt.opened[0], QStringLiteral("https://maker.example/"));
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
        if (QStringList{QStringLiteral("UndoButton"), QStringLiteral("RedoButton"), QStringLiteral("Undo"),
                        QStringLiteral("Redo")}
                .contains(QString::fromLatin1(name)))
            EXPECT_FALSE(a->isEnabled()) << name << " follows the empty history";
        else
            EXPECT_TRUE(a->isEnabled()) << name;
    }
    EXPECT_TRUE(child<QMenu>("Clear1")->menuAction()->isEnabled());
    main->enableByTag(false, 1);
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_FALSE(child<QAction>("SaveGridAction")->isEnabled());
    EXPECT_TRUE(child<QAction>("Comma1")->isEnabled());
}
