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
                                    "ToolButton15", "UndoButton", "RedoButton", "ZoomInAction",
                                    "ZoomOutAction"};
const char* const freeCommands[] = {"CreateGridAction", "LoadgridAction", "Undo", "Redo", "ShowTargetAction", "ShowPopupInfoAction", "HelpAction",
                                    "About", "HomePage", "ProductSupport", "CheckUpdateAction", "CreateGridBtn",
                                    "ToolButton2", "Comma1", "Semicomma1", "LatLongDecimalAction",
                                    "ClearSelectedKelve", "DefineTarget"};

} // namespace

TEST_F(AppTest, StartsWithHiddenTabsAndOnlyTheGridFreeCommands)
{
    start();
    EXPECT_TRUE(ui().PageControl1->isHidden());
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
    EXPECT_FALSE(ui().Clear1->menuAction()->isEnabled());
    EXPECT_TRUE(ui().Export1->menuAction()->isEnabled());
    EXPECT_TRUE(ui().Spreadsheetseparator1->menuAction()->isEnabled());

    EXPECT_FALSE(main->session().hasGrid());
    EXPECT_EQ(main->session().zoomIndex(), 3);
    EXPECT_EQ(main->session().zoomFactor(), 1.0);
    EXPECT_EQ(main->session().target(), Anomaly());
    EXPECT_EQ(main->hoverCol, -1);
    EXPECT_EQ(main->hoverRow, -1);
    EXPECT_EQ(main->sheetExporter.separator(), 44);
    EXPECT_TRUE(ui().Comma1->isChecked());
    EXPECT_TRUE(ui().ShowPopupInfoAction->isChecked());
    EXPECT_TRUE(ui().LatLongDecimalAction->isChecked());
    EXPECT_FALSE(ui().ShowTargetAction->isChecked());
    EXPECT_TRUE(ui().VKelverRadioButton->isChecked());
    EXPECT_TRUE(ui().infXY->isChecked());
    EXPECT_TRUE(ui().xyCbFixedPanel->isHidden());
    EXPECT_TRUE(ui().PanelInfos->isHidden());
    EXPECT_EQ(ui().PageControl1->currentWidget(), ui().CreationTbs);
    EXPECT_EQ(MainForm, main.get());
    // A first grid starts from the dialog's designed values.
    EXPECT_EQ(main->session().values().sizeX, dialog->getValues().sizeX);
    EXPECT_EQ(main->session().values().spacingX, dialog->getValues().spacingX);
    EXPECT_EQ(ChooseColorElectrodeFrm, colours.get());
}

TEST_F(AppTest, MenuAndToolbarFollowTheCommandTable)
{
    start();
    const std::vector<QString> fileMenu = {"Create grid", "Save", "Save as", "Load", "Clear", "", "Undo", "Redo", "",
                                           "Import positions from kml", "", "Export", "", "Zoom In", "Zoom Out", "",
                                           "View on Google Earth", "View on Google Earth (elevation applied)"};
    std::vector<QString> shown;
    for (QAction* a : ui().FileMenuItem->actions())
        shown.push_back(a->isSeparator() ? QString() : a->text());
    EXPECT_EQ(shown, fileMenu);
    EXPECT_EQ(ui().CreateGridAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(ui().SaveGridAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(ui().Saveas1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    EXPECT_EQ(ui().LoadgridAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(ui().Undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(ui().Redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    EXPECT_EQ(ui().ShowTargetAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_EQ(ui().ShowPopupInfoAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(ui().HelpAction->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(ui().ViewOnGoogleEarth->property("elevation").toInt(), 0);
    EXPECT_EQ(ui().ViewOnGoogleEarthElev->property("elevation").toInt(), 1);
    EXPECT_EQ(ui().Comma1->property("tag").toInt(), 44);
    EXPECT_EQ(ui().Semicomma1->property("tag").toInt(), 59);
    EXPECT_EQ(ui().Space1->property("tag").toInt(), 32);
    EXPECT_EQ(ui().Tabulation1->property("tag").toInt(), 9);
    EXPECT_EQ(ui().ToolBar->actions().size(), 17);
    EXPECT_EQ(ui().ToolButton4->toolTip(), QStringLiteral("Clear selected Kelve"));
    EXPECT_EQ(ui().ToolButton5->toolTip(), QStringLiteral("Clear selected Current Dipole"));
}

TEST_F(AppTest, CoordinateAndSeparatorItemsAreRadioGroups)
{
    start();
    ui().UTMAction->trigger();
    EXPECT_TRUE(ui().UTMAction->isChecked());
    EXPECT_FALSE(ui().LatLongDecimalAction->isChecked());
    // Choosing the checked form keeps it checked.
    ui().UTMAction->trigger();
    EXPECT_TRUE(ui().UTMAction->isChecked());
    ui().Space1->trigger();
    EXPECT_TRUE(ui().Space1->isChecked());
    EXPECT_FALSE(ui().Comma1->isChecked());
}

TEST_F(AppTest, ShowTargetKeepsMenuToolbarAndCheckBoxTogether)
{
    start();
    createGrid();
    ui().ToolButton13->trigger();
    EXPECT_TRUE(ui().ShowTargetAction->isChecked());
    EXPECT_TRUE(ui().ShowAnomalyCheckBox->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 1);
    QTest::mouseClick(ui().ShowAnomalyCheckBox, Qt::LeftButton);
    EXPECT_FALSE(ui().ShowTargetAction->isChecked());
    EXPECT_FALSE(ui().ToolButton13->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 0);
    ui().ShowTargetAction->trigger();
    EXPECT_TRUE(ui().ToolButton13->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 1);
}

TEST_F(AppTest, ShortcutsFollowTheEnabledMenuItems)
{
    start();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    // Ctrl+S has no grid to save; Ctrl+Z reaches the always-enabled Undo item.
    int saves = 0;
    int undos = 0;
    QObject::connect(ui().SaveGridAction, &QAction::triggered, [&] { ++saves; });
    QObject::connect(ui().Undo, &QAction::triggered, [&] { ++undos; });
    QTest::keyClick(main.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(undos, 1);
    // F1 runs Help without a grid; no help file lies beside the test program.
    QTest::keyClick(main.get(), Qt::Key_F1);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("KelveRavazeru.chm")));
    EXPECT_TRUE(prompt.opened.empty());
}

TEST_F(AppTest, WebCommandsOpenOnlyHttpAddressesFromTheSettings)
{
    start();
    ui().HomePage->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.opened.empty());

    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
    settings.setValue(QStringLiteral("Initialisation/KelveRavazeru/HomePageAddress"), QStringLiteral("https://maker.example/"));
    settings.setValue(QStringLiteral("Initialisation/KelveRavazeru/SupportPageAddress"),
                      QStringLiteral("file:///etc/passwd"));
    settings.sync();
    ui().HomePage->trigger();
    ui().ProductSupport->trigger();
    ASSERT_EQ(prompt.opened.size(), 1u);
    EXPECT_EQ(prompt.opened[0], QStringLiteral("https://maker.example/"));
    EXPECT_EQ(prompt.messages.size(), 2u);
}

TEST_F(AppTest, GridCreationEnablesTheGridCommandsAndShowsTheTabs)
{
    start();
    createGrid();
    EXPECT_FALSE(ui().PageControl1->isHidden());
    EXPECT_TRUE(grid()->isEnabled());
    for (const char* name : gridCommands) {
        QAction* a = main->findChild<QAction*>(QString::fromLatin1(name));
        if (QString::fromLatin1(name) == QStringLiteral("UndoButton") ||
            QString::fromLatin1(name) == QStringLiteral("RedoButton"))
            EXPECT_FALSE(a->isEnabled()) << name << " follows the empty history";
        else
            EXPECT_TRUE(a->isEnabled()) << name;
    }
    EXPECT_TRUE(ui().Clear1->menuAction()->isEnabled());
    main->enableByTag(false, 1);
    EXPECT_TRUE(ui().PageControl1->isHidden());
    EXPECT_FALSE(ui().SaveGridAction->isEnabled());
    EXPECT_TRUE(ui().Comma1->isEnabled());
}
