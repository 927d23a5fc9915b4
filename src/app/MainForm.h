#pragma once

#include "app/WindowPlacement.h"
#include "model/Anomaly.h"
#include "model/Kelvergrid.h"
#include "platform/CellCanvas.h"
#include "sheets/Summarysheet.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class History;
class QAction;
class QActionGroup;
class QMenu;
class SettingsStore;
class TSurveyNumberFrm;

namespace Ui {
class TMainForm;
}

// What a double click on the survey grid places.
enum class PlacementMode : std::uint8_t { Kelver = 0, PotentialElectrode = 1, Pole = 2, Dipole = 3 };

// The six zoom steps of the survey grid.
inline constexpr double gridZoomSteps[6] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
// The survey grid's cell size at step 1.0, in pixels.
inline constexpr int baseCellSize = 32;

// The main window: owns the open survey and every view of it, and carries the command table.
//
// This header lists every handler of the window; their bodies are spread by concern:
//   MainForm.cpp          start-up, settings, closing, log pump, coordinate option, enabling,
//                         help and web commands, Show Target, page changes
//   MainFormGrid.cpp      grid creation, grid zoom and the grid's keys and wheel; the Creation
//                         tab's fields; placement, drawing and the hover popup (grid view)
//   MainFormCommands.cpp  the command table and the grid commands (clears, undo, redo)
//   MainFormSelection.cpp the selection panel and the survey-number edits (grid view)
//   MainFormFiles.cpp     opening and saving surveys (survey files)
// A Qt menu item is the action it shows: the items linked to an action carry the action's name
// (`CreateGridAction` is the "Create grid" item), the others their own (`Saveas1`). Each
// toolbar button is an action of its own named after the button (`UndoButton`), which triggers
// the command's action, so that the toolbar and the menus can be enabled apart. The "tag"
// property of an item or button is its enabling tag; "elevation" on the two View on Google
// Earth actions tells them apart.
class TMainForm : public QMainWindow {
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
    void showHelp(std::int32_t contextId);
    void HelpActionExecute();
    void HomePageExecute();
    void ProductSupportExecute();
    void ShowTargetActionExecute();
    void AboutExecute();
    void CheckUpdateActionExecute();
    void PageControl1Change();

    // --- Grid creation and zoom (MainFormGrid.cpp) ---------------------------------------------
    void createGridFromSurveyForm(bool refreshPanel);
    void CreateGridActionExecute();
    void zoomGridIn();
    void zoomGridOut();
    void scaleGridView(double factor);
    void setAllCellSizes(int size);
    void ZoomInActionExecute();
    void ZoomOutActionExecute();
    void SurveyGridStringGridKeyDown(int& key, Qt::KeyboardModifiers shift);
    void SurveyGridStringGridMouseWheelUp(Qt::KeyboardModifiers shift);
    void SurveyGridStringGridMouseWheelDown(Qt::KeyboardModifiers shift);

    // --- Placement mode, remote pole, target fields, next ids, cell selection ------------------
    void VKelverRadioButtonClick();
    void PotentialElectrodeRadioButtonClick();
    void CurrentElectrodeRadioButtonClick();
    void CurrentDipoleRadioButtonClick();
    void infClick();
    void XAnomalyEditChange();
    void YAnomalyEditChange();
    void TopAnomalyEditChange();
    void WidthAnomalyEditChange();
    void HeightAnomalyEditChange();
    void DepthAnomalyEditChange();
    void DefineTargetExecute();
    void NextKelverIdKelverInputEditExit();
    void NextKelverIdKelverInputEditChange();
    void NextDipoleIdInputEditChange();
    void SurveyGridStringGridSelectCell(int col, int row);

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
    void clearKelverInfoStrip();
    void clearDipoleInfoStrip();

    // --- Grid view: placement, drawing, selection panel, survey numbers, hover popup -----------
    // The cell under the double click, as the string grid finds it (0 header, -1 beyond).
    void SurveyGridStringGridDblClick(int col, int row);
    PlacementMode getPlacementMode() const;
    double getRemotePoleX() const;
    double getRemotePoleY() const;
    void pushUndoSnapshot();
    void SurveyGridStringGridDrawCell(int col, int row, const CellRect& rect);
    void highlightTargetCell(const CellRect& rect);
    void refreshSelectionPanel();
    void SelectedDipInfoDipIdStaticTextChange();
    void EditKrSurveyNumberClick();
    void EditInSurveyNumberClick();
    // (x, y) in the string grid's own coordinates.
    void SurveyGridStringGridMouseMove(int x, int y);
    void Timer1Timer();
    void ShowPopupInfoActionExecute();

    // --- Survey files (MainFormFiles.cpp) ------------------------------------------------------
    // Opens a survey file, chosen in a dialog when `path` is empty (UTF-8).
    void openSurveyFile(const std::string& path);
    void saveSurvey(const QString& path);

    // Runs the survey-number dialog modally; tests put their own driver here.
    std::function<void(TSurveyNumberFrm&)> surveyNumberDialogRunner;

    // --- State ---------------------------------------------------------------------------------
    KelverGrid gridModel;
    char separator = 0;
    bool gridCreated = false;
    std::int32_t mapImageLeft = 0;
    std::int32_t mapImageTop = 0;
    double gridZoomFactor = 1.0;
    std::int32_t gridZoomIndex = 3;
    Anomaly anomaly;
    std::int32_t selectedMarker[3] = {-1, -1, -1};
    std::int32_t moveAllStart[2] = {0, 0};
    std::vector<std::pair<std::int32_t, std::int32_t>> markerOwners[3];
    std::vector<QString> shownImages;
    std::int32_t markerSize = 10;
    double pixelsPerMetre = 0.0;
    double mapOrigin[2] = {20.0, 20.0};
    double mapScroll[2] = {0.0, 0.0};
    double panStart[2] = {0.0, 0.0};
    std::map<int, std::vector<QString>> plannedImages;
    std::vector<QString> pendingDownloads;
    std::int32_t lastMapRepaintTick = 0;
    std::int32_t hoverCol = -1;
    std::int32_t hoverRow = -1;
    bool hoverPending = false;
    SummarySheet summarySheet;
    History* history;
    std::int32_t gpsOption = 0;
    std::string logFolder;
    std::mutex logMutex;

    Ui::TMainForm* ui;
    QTimer* Timer1;
    QTimer* TimerLog;
    QMenu* PopupMenuGrid;
    QActionGroup* gpsActions;
    QActionGroup* separatorActions;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MainForm.cpp
    void prepareLogFolder();
    void writeStartLines();
    void applyStartBounds();
    // MainFormCommands.cpp
    void buildCommandTable();
    void connectCommands();
    void linkToolButton(QAction* button, QAction* command);
    void connectGridView();
    // After undo or redo: the string grid's size and headers and the survey-grid dialog's values
    // follow the restored model.
    void alignViewsWithModel();
    // MainFormGrid.cpp
    bool isElectrodeCell(int col, int row) const;
    // MainFormSelection.cpp
    void refreshDipoleStrip();
    void refreshMapElectrodeText();
    void showDipoleEntry(std::size_t index);
    void clearDipoleTexts();
    void runSurveyNumberDialog(TSurveyNumberFrm& dialog);

    // Outer bounds for the first showing: the designed ones, then the stored ones.
    WindowBounds startBounds{2196, 219, 1543, 593};
    bool shownOnce = false;
};

// The program's main window, set while it exists.
extern TMainForm* MainForm;
