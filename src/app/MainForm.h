#pragma once

#include "app/ExportCommands.h"
#include "app/WindowPlacement.h"
#include "files/SurveyFile.h"
#include "map/MapSurvey.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "session/SurveySession.h"
#include "sheets/SheetExporter.h"
#include "sheets/SheetTable.h"
#include "sheets/SummarySheet.h"
#include "view/SheetTableModel.h"

#include <QMainWindow>
#include <QMargins>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class GraphPage;
class GridView;
class SatelliteMapPage;
class TChooseColorElectrodeFrm;
class TSettingsFrm;
class QAction;
class QActionGroup;
class QMenu;
class QNetworkAccessManager;
class QPrinter;
class PrintCanvas;
class ProgressWindow;
class SettingsStore;
struct SheetPrintLayout;
class TSurveyGridForm;
class TSurveyNumberFrm;
class UpdateCheckRunner;

namespace Ui {
class TMainForm;
}

// The main window: owns the open survey (a SurveySession: model, target box, history, grid
// values, zoom, path; src/session) and every view of it, and carries the command table. The views
// (the Creation page is a GridView, src/view) follow the session through its listener; the
// survey-grid dialog (src/dialogs), owned here, edits a copy of the grid values and reports them
// applied. Opening, CSV placement, undo and redo live in the session; the growth of a grid
// to a point is the model's (growNodesToDistance).
//
// This header lists every handler of the window; their bodies are spread by concern:
//   MainForm.cpp          start-up, settings, closing, log pump, coordinate option, enabling,
//                         web commands, Show Target, page changes
//   MainFormGrid.cpp      the dialog's applied values to the session, the window following the
//                         session, Create grid, Zoom In/Out, the survey-number dialog
//   MainFormCommands.cpp  the command table, the grid view's wiring and the grid commands
//                         (clears, undo, redo)
//   MainFormFiles.cpp     the open and save commands: files read, handed to the session, shown
//   MainFormSheets.cpp    the View Sheet tab: sheet printing, sheet exports, separator menu
//   MainFormExport.cpp    the position exports and View on Google Earth
//   MainFormGraph.cpp     the View report point Graph tab
//   MainFormMap.cpp       the Satellite map tab, its commands, and the survey as the map sees it
//   MainFormHelp.cpp      the help pages: F1 and the Help command, in the window and its dialogs
//   MainFormSettings.cpp  File / Settings... and the settings taking effect
// A Qt menu item is the action it shows: the items linked to an action carry the action's name
// (`CreateGridAction` is the "Create grid" item), the others their own (`Saveas1`). Each
// toolbar button is an action of its own named after the button (`UndoButton`), which triggers
// the command's action, so that the toolbar and the menus can be enabled apart. The "tag"
// property of an item or button is its enabling tag; "elevation" on the two View on Google
// Earth actions tells them apart.
class TMainForm : public QMainWindow, private MapSurvey, private SurveySessionListener {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- Start-up, closing (MainForm.cpp) -----------------------------------------------------
    void FormCreate();
    void FormShow();
    // Drains the log queue and writes the settings; closing is never refused.
    void FormCloseQuery(bool& canClose);
    // Reads the stored bounds, separator, coordinate option and popup option.
    void readSettings(const SettingsStore& store);
    void writeSettings(SettingsStore& store);

    // --- Log pump ------------------------------------------------------------------------------
    void flushLogQueue();
    void TimerLogTimer();

    // --- Coordinate option ---------------------------------------------------------------------
    void applyGpsOption();
    void updateGpsOption();

    // --- Enabling, help, web, target -----------------------------------------------------------
    void enableByTag(bool enable, std::int32_t tag);
    // MainFormHelp.cpp: the help page of a context id in the desktop's browser; where the page
    // is when nothing opens it.
    void showHelp(std::int32_t contextId);
    // The page of the tab in front (the contents while no tab is shown).
    std::int32_t helpContextInFront() const;
    void HelpActionExecute();
    // MainFormSettings.cpp: the settings dialog; what it wrote takes effect at once.
    void SettingsActionExecute();
    void HomePageExecute();
    void ProductSupportExecute();
    void ShowTargetActionExecute();
    // MainFormAbout.cpp
    void AboutExecute();
    void CheckUpdateActionExecute();
    void PageControl1Change();

    // --- The open survey and its survey-grid dialog ---------------------------------------------
    SurveySession& session() { return *survey; }
    const SurveySession& session() const { return *survey; }
    TSurveyGridForm& surveyGridForm() { return *gridDialog; }
    // The marker colours of the satellite map, kept for the run and stored when the window closes.
    TChooseColorElectrodeFrm& colourDialog() { return *colourForm; }
    // The Creation page.
    GridView& gridView() const;

    // --- Grid creation and zoom (MainFormGrid.cpp) ---------------------------------------------
    // The survey-grid dialog's values applied: the session creates or resizes the grid.
    void applySurveyGridValues(const SurveyGridValues& values);
    void CreateGridActionExecute();
    // On the page shown: the survey grid, the graph or the map.
    void ZoomInActionExecute();
    void ZoomOutActionExecute();
    // The survey-number dialog on a receiver or dipole of the grid view's panel.
    void editReceiverSurveyNumbers(std::int32_t id);
    void editDipoleSurveyNumbers(std::int32_t id);
    // The numbers the dialog left, stored as one edit when they differ; the panel follows.
    void changeSurveyNumbers(const std::set<int>& before, const std::set<int>& after,
                             const std::function<void(KelverGrid&, const std::set<int>&)>& store);

    // --- Grid commands -------------------------------------------------------------------------
    void ClearGridActionExecute();
    void ClearAllKelveActionExecute();
    void ClearAllIabDipActionExecute();
    void ClearSelectedKelveExecute();
    void ClearSelectedIabDipActionExecute();
    void Clearallselectedcurrentdipole1Click();
    void SaveGridActionExecute();
    void Saveas1Click();
    void LoadgridActionExecute();
    void UndoExecute();
    void RedoExecute();

    // The grid view's selection panel anew, and the map's position text with it.
    void refreshSelectionPanel();
    void ShowPopupInfoActionExecute();

    // --- Survey files (MainFormFiles.cpp) ------------------------------------------------------
    // Opens a survey file, chosen in a dialog when `path` is empty (UTF-8). By its extension: a
    // positions CSV (".csv"), a Google Earth document (".kml"), otherwise a survey file. A file that cannot be opened leaves the open survey, its history and the
    // commands as they were; every failure is shown.
    void openSurveyFile(const std::string& path);
    // Writes the survey folder (".tom", ".txt", ".kml", ".gpx" named after the grid name) into
    // the folder of `path`, or into a folder chosen in a dialog when `path` is empty, then opens
    // the saved survey file again. A failure names the file and ends the save.
    void saveSurvey(const QString& path);
    // Writes the survey file, the summary, the KML document and the GPX file into `folder`, all or
    // none of them (session/SurveyFolderSave), asking first about a large KML document and showing
    // what went wrong; false when a file was refused, the disk is too small, or the user cancelled.
    bool writeSurveyFolder(const std::string& folder);
    // The show path's part: the arguments after the program's own name, joined with single
    // blanks, name the file to open; without any nothing is opened.
    void openCommandLine(const QStringList& arguments);
    // The one open path: the session reads and judges the whole file of `kind` first, and false
    // means it was refused (the reason shown) or cancelled, with nothing changed. A survey read is
    // taken as the open one; the KML positions move into the loaded survey.
    bool openFile(const std::string& path, OpenKind kind);
    // File / Import positions from kml: moves the loaded survey's electrodes and target box to the
    // positions of a KML document; a refused file changes nothing.
    void Importpositionsfromkml1Click();
    void connectFileCommands();
    // The first steps of every open, before the session takes the new survey: Creation tab, map
    // state.
    void resetViewsForOpen();
    // The target box and its six edits and check box, keeping the box's values exactly.
    void showTargetBox(const Anomaly& target);
    // Unsaved changes, as the session judges them.
    bool hasUnsavedChanges() const { return survey->hasUnsavedChanges(); }
    // Asks Save / Discard / Cancel when there are unsaved changes: true to go on (saved or
    // discarded), false to keep things as they are.
    bool confirmUnsavedChanges();

    // --- Summary sheets (MainFormSheets.cpp) ---------------------------------------------------
    void PrintElectrodeClick();
    void KelverListPrintClick();
    void CurrentDipoleListPrintClick();
    void ExportElectrodeClick();
    void KelverListExportClick();
    void CurrentDipoleListExportClick();
    void Spreadsheet1Click();
    // One of the four separator items; its "tag" is the separator's character code.
    void separatorClick(QAction* item);

    // --- Report-point graph (MainFormGraph.cpp) -----------------------------------------------
    // The wheel over the graph: zooms it while the graph tab is the active page.
    void FormMouseWheel(int wheelDelta);

    // --- Position exports and View on Google Earth (MainFormExport.cpp) ------------------------
    // Both View on Google Earth actions; the action's "elevation" (0 or 1) is the elevation flag.
    void ViewOnGoogleEarthExecute(QAction* sender);
    void ExportPositionsClick();
    void ExportPositionsKelveViewerClick();
    void ExportPosKNClick();

    // --- Satellite map (MainFormMap.cpp) --------------------------------------------------------
    // Markers and background anew from the survey, in the dialog's colours.
    void rebuildMap();
    void Colorelectrodeonsatellitemap1Click();
    void Showmapfolder1Click();
    // One zoom step of the map page.
    void zoomMap(bool in);
    SatelliteMapPage* satelliteMapPage() const { return mapPage; }

    // The print set-up step before a sheet prints: true to print on the printer as it was set.
    // By default the print dialog; tests put their own step here.
    std::function<bool(QPrinter&)> printDialogRunner;
    // Where a confirmed sheet print is painted: by default the printer's own canvas (a PDF file
    // through the atomic writer); tests give a canvas of their own that records the job.
    std::function<PrintCanvas&(QPrinter&)> printCanvasFor;

    // Runs the survey-number dialog modally; tests put their own driver here.
    std::function<void(TSurveyNumberFrm&)> surveyNumberDialogRunner;

    // Runs the marker-colour dialog modally and gives its result; tests put their own driver here.
    std::function<int(TChooseColorElectrodeFrm&)> colourDialogRunner;

    // Runs the settings dialog modally and gives its result; tests put their own driver here.
    std::function<int(TSettingsFrm&)> settingsDialogRunner;

    // The folder of the help pages (beside the program or installed); tests point it elsewhere.
    QString helpFolder;

    // --- State ---------------------------------------------------------------------------------
    // The open survey; the views below follow it. Made with the window, once the grid view's string
    // grid it paints into and the survey-grid dialog whose values it starts from exist.
    std::unique_ptr<SurveySession> survey;
    // The three sheets of the View Sheet tab, their views' models (declared after the sheets,
    // which they listen to), the sheet binding them to the model, and the export commands with
    // the separator in force ("TabSeparateur").
    SheetTable measurePointSheet;
    SheetTable receiverSheet;
    SheetTable dipoleSheet;
    SheetTableModel mpModel{measurePointSheet};
    SheetTableModel rxModel{receiverSheet};
    SheetTableModel txModel{dipoleSheet};
    SummarySheet summarySheet;
    SheetExporter sheetExporter;
    // The export commands' dialogs and questions, and the run's temporary folder.
    ExportCommands exportCommands;
    // The graph tab's page, made with the window; it reads the session's model and target box.
    GraphPage* graphPage = nullptr;
    // The folder the network positions dialog opens in, kept for the run.
    QString csvDefaultFolder;
    // The settings value GPSOption, as read or as last chosen.
    std::int32_t gpsOption = 0;
    // The form of every coordinate text the window and its views show and write, following the
    // coordinate option.
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
    std::string logFolder;
    std::mutex logMutex;

    QTimer* TimerLog;
    QMenu* PopupMenuGrid;
    QActionGroup* gpsActions;
    QActionGroup* separatorActions;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Ui::TMainForm* ui;
    // MainForm.cpp
    void prepareLogFolder();
    // The coordinate form handed to every view and dialog that makes coordinate texts.
    void showCoordinateForm(CoordinateFormat form);
    void writeStartLines();
    void applyStartBounds();
    // MainFormCommands.cpp
    void buildCommandTable();
    void connectCommands();
    void linkToolButton(QAction* button, QAction* command);
    // The grid view's commands, its Show Target check box, popup option and survey-number asks.
    void connectGridView();
    // MainFormSheets.cpp
    void connectSheetCommands();
    // Rebuilds the sheets while their tab is shown; hidden, they cost nothing until it is.
    void refreshShownSheets();
    // The sheet's table after the print set-up step, in the layout's column tiles and pages of
    // rows; a failure is shown.
    void printSheetTable(const SheetTable& sheet, const SheetPrintLayout& layout);
    QPrinter& sheetPrinter();
    // MainFormExport.cpp
    void connectExportCommands();
    // MainFormGraph.cpp
    void setupGraphPage();
    // MainFormMap.cpp: the tab's page and its commands.
    void buildMapPage();
    void connectMapCommands();
    // The survey as the map sees it (MapSurvey).
    bool hasGrid() const override;
    const KelverGrid& grid() const override;
    const SurveyGridValues& gridValues() const override;
    const Anomaly& target() const override;
    void applyDrop(const MapDropOutcome& outcome) override;
    void moveOrigin(const GeoCoords& origin) override;
    void recordMove() override;
    // The grid name stored by the survey-grid dialog; empty before the dialog exists.
    QString storedGridName() const;
    // Undo (back) or redo, and the views after it.
    void stepHistory(bool back);
    // The views follow the session (SurveySessionListener).
    void gridReplaced() override;
    void gridReshaped() override;
    void cellsChanged() override;
    void targetChanged() override;
    void pathChanged() override;
    void savedStateChanged() override;
    void refreshUndoButtons();
    // The title bar names the survey's file and marks unsaved changes; the program's caption alone
    // while no grid exists.
    void refreshWindowTitle();
    // While an open takes its survey, the title waits for the end (openFile).
    bool titleHeld = false;
    QString programCaption;
    void makeSurveyGridForm();
    // Set while the dialog's own values are applied: the dialog need not be told them back.
    bool applyingDialog = false;
    // MainFormGrid.cpp
    void runSurveyNumberDialog(TSurveyNumberFrm& dialog);
    // MainFormMap.cpp: the map's selected marker's position in the coordinate form in force.
    void refreshMapElectrodeText();

    // Outer bounds for the first showing: the designed ones, then the stored ones.
    WindowBounds startBounds{2196, 219, 1543, 593};
    bool shownOnce = false;
    // Set from the first showing until the frame is known and taken off the stored outer size.
    bool framePending = false;
    // The size given before the first showing, frame included.
    QSize placedSize;
    // The window manager's frame around the window in its normal state, once known.
    QMargins normalFrame;
    // The frame taken off when it is known: true once done. Then the stored maximised state.
    bool fitOuterBounds();
    void finishPlacement();
    // The stored "Maximized": the window was maximised when it closed.
    bool startMaximized = false;
    // The printer of the sheet prints, made on first use; it keeps the settings chosen last.
    std::unique_ptr<QPrinter> printer;
    // Where creating and resizing the grid show their progress; the grid model reports to it.
    std::unique_ptr<ProgressWindow> gridProgress;
    // MainFormHelp.cpp: where the help pages are, and F1 in the dialogs, which the window's
    // shortcut does not reach.
    void setUpHelp();
    // MainFormSettings.cpp: File / Settings...
    void buildSettingsCommand();
    QAction* settingsAction = nullptr;
    // Each menu item and toolbar button with its enabling tag, gathered at the first enabling:
    // the menus and the toolbar are whole by then, and reading a tag is a property look-up by name.
    std::vector<std::pair<QAction*, int>> taggedItems;
    // MainFormAbout.cpp: the update checks, the first one silent at start-up.
    void startUpdateChecks();
    // The program's one network access manager, for the map and the update checks; made on first use.
    QNetworkAccessManager& networkAccess();
    QNetworkAccessManager* network = nullptr;
    UpdateCheckRunner* updateRunner = nullptr;
    // The Satellite map tab's page; owned by the tab.
    SatelliteMapPage* mapPage = nullptr;
    // The survey-grid dialog, a window of its own.
    std::unique_ptr<TSurveyGridForm> gridDialog;
    // The marker-colour dialog, made after the survey-grid dialog; it reads its colours itself.
    std::unique_ptr<TChooseColorElectrodeFrm> colourForm;
};
