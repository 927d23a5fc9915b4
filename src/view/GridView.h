#pragma once

#include "model/CellMetrics.h"
#include "platform/canvas/CellCanvas.h"
#include "session/SurveySession.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>

class QStyle;

class Anomaly;
class QLineEdit;
class QTimer;
class StringGrid;

namespace Ui {
class GridView;
}

// What a double click on the survey grid places.
enum class PlacementMode : std::uint8_t { Kelver = 0, PotentialElectrode = 1, Pole = 2, Dipole = 3 };

// The six zoom steps of the survey grid.
inline constexpr double gridZoomSteps[6] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
// The survey grid's cell size at step 1.0, in pixels.
inline constexpr int baseCellSize = 32;

// The Creation page: the survey grid as a string grid with its zoom, the placement modes and the
// fixed CB of a pole, the target box fields and the target's footprint in the cells, the
// selection and its panel under the grid, and the hover popup. It follows the session it is bound
// to (cells, shape, target, the selection undo puts back) and edits the session's grid model; the
// main window wires its commands, the Show Target action and the survey-number dialog to it.
class GridView : public QWidget, private SurveySessionListener {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    // Shows and edits `session`, whose grid model draws into this view's string grid (made on
    // stringGrid(); another is refused: std::invalid_argument); nullptr lets go of it (before the
    // session ends).
    void bind(SurveySession* session);
    StringGrid* stringGrid() const;

    // --- Zoom ----------------------------------------------------------------------------------
    void zoomGridIn();
    void zoomGridOut();
    void scaleGridView(double factor);
    void setAllCellSizes(int size);
    void SurveyGridStringGridKeyDown(int& key, Qt::KeyboardModifiers shift);
    void SurveyGridStringGridMouseWheelUp(Qt::KeyboardModifiers shift);
    void SurveyGridStringGridMouseWheelDown(Qt::KeyboardModifiers shift);

    // --- Placement mode and the fixed CB of a pole ---------------------------------------------
    void VKelverRadioButtonClick();
    void PotentialElectrodeRadioButtonClick();
    void CurrentElectrodeRadioButtonClick();
    void CurrentDipoleRadioButtonClick();
    void infClick();
    PlacementMode getPlacementMode() const;
    double getRemotePoleX() const;
    double getRemotePoleY() const;
    // The cell under the double click, as the string grid finds it (0 header, -1 beyond).
    void SurveyGridStringGridDblClick(int col, int row);
    void SurveyGridStringGridSelectCell(int col, int row);
    // Gives the dipole survey-number field the focus, as the page opens.
    void focusStartField();

    // --- Target box ----------------------------------------------------------------------------
    void XAnomalyEditChange();
    void YAnomalyEditChange();
    void TopAnomalyEditChange();
    void WidthAnomalyEditChange();
    void HeightAnomalyEditChange();
    void DepthAnomalyEditChange();
    // The box over the selected cells, written into the fields (which store it).
    void DefineTargetExecute();
    // The fields show the box as every field shows a survey value (numberFieldText), without
    // storing the texts back.
    void showTargetFields(const Anomaly& target);
    // The target check box: whether the footprint is drawn.
    bool targetShown() const;
    void setTargetShown(bool shown);

    // --- Next ids ------------------------------------------------------------------------------
    void NextKelverIdKelverInputEditExit();
    void NextKelverIdKelverInputEditChange();
    void NextDipoleIdInputEditChange();

    // --- Drawing -------------------------------------------------------------------------------
    void SurveyGridStringGridDrawCell(int col, int row, const CellRect& rect);
    void highlightTargetCell(const CellRect& rect);

    // --- Selection and its panel ---------------------------------------------------------------
    // What the grid shows selected. The session records a copy with each step.
    const GridSelection& selection() const { return selected; }
    // One edit of the survey that may change the selection too (a removal through it, a clearing
    // that ends it), as one step: change(model, selection) runs inside the step, so that the step
    // records the selection as the edit left it. The text says why the edit was refused.
    template <class Change> [[nodiscard]] QString editWithSelection(Change&& change)
    {
        return session->edit([&](KelverGrid& model) { std::forward<Change>(change)(model, selected); });
    }
    void refreshSelectionPanel();
    void SelectedDipInfoDipIdStaticTextChange();
    void clearKelverInfoStrip();
    void clearDipoleInfoStrip();
    // The dipole id the strip shows (or the user typed).
    QString shownDipoleId() const;
    // The form of every position text from now on; the five position labels take the width of
    // its longest text. The panel is not refreshed.
    void setCoordinateForm(CoordinateFormat form);
    void EditKrSurveyNumberClick();
    void EditInSurveyNumberClick();

    // --- Hover popup ---------------------------------------------------------------------------
    // (x, y) in the string grid's own coordinates.
    void SurveyGridStringGridMouseMove(int x, int y);
    void Timer1Timer();
    // The Show popup info option.
    void setPopupEnabled(bool enabled);

    // The zoom step the string grid's cells are drawn at; the session holds the survey's step.
    std::int32_t shownZoomStep = 3;
    // The cell size the electrodes are painted at, after the last zoom step.
    const CellMetrics& cellMetrics() const { return metrics; }
    std::int32_t hoverCol = -1;
    std::int32_t hoverRow = -1;
    bool hoverPending = false;
    // Shows a filled popup once the mouse has rested.
    QTimer* Timer1;

signals:
    // The selection panel was filled anew.
    void selectionShown();
    // The user asks to edit the survey numbers of a receiver or of a dipole that exists.
    void receiverNumbersAsked(std::int32_t id);
    void dipoleNumbersAsked(std::int32_t id);
    // The user clicked the target check box.
    void targetCheckClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Another page shown: the hover popup goes with this one.
    void hideEvent(QHideEvent* event) override;

private:
    // A next id below 1 typed: shown and the boxes put back.
    void refuseNextId();
    // Tells why a placement was refused when the id it would take is below 1.
    void refuseForLackOfId(PlacementMode mode);
    void connectControls();
    // One zoom step in (+1) or out (-1), kept within the six steps.
    void stepZoom(int direction);
    // The string grid's counts and cell sizes laid out on the model; the pole steps.
    // `cellSizes` sets every cell's size anew; a change of counts does so anyway.
    void layOutStringGrid(bool cellSizes);
    // The header column as wide as its widest label; the column labels in a font they fit in.
    void fitHeaderLabels();
    bool isElectrodeCell(int col, int row) const;
    // What a double click on the cell does to the model and the selection, in the placement mode
    // chosen.
    void placeAt(KelverGrid& model, GridSelection& selection, int col, int row);
    void refreshDipoleStrip();
    void showDipoleEntry(std::size_t index);
    void clearDipoleTexts();
    void changeTarget(void (Anomaly::*setter)(double), const QLineEdit* edit);
    // The session follows (SurveySessionListener).
    void gridReplaced() override;
    void gridReshaped() override;
    void cellsChanged() override;
    void targetChanged() override;
    void selectionReplaced(const GridSelection& selection) override;

    Ui::GridView* ui;
    SurveySession* session = nullptr;
    // Indices into the session's model; the session reads it to record each step.
    GridSelection selected;
    CellMetrics metrics;
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
    bool popupEnabled = true;
    // The hover popup is never narrower than designed.
    int popupDesignedWidth = 0;
    // The last fit of the header labels and what it was worked out from: an open of a grid of the
    // same frame, or a layout that changed nothing of it, takes it again without measuring.
    struct HeaderFitInputs {
        std::uint64_t texts = 0;
        QFont font;
        const QStyle* style = nullptr;
        int cellWidth = 0;
        int cellHeight = 0;
        int headerHeight = 0;
        bool operator==(const HeaderFitInputs&) const = default;
    };
    struct HeaderFit {
        HeaderFitInputs inputs;
        int headerWidth = 0;
        QFont columnFont;
    };
    std::optional<HeaderFit> headerFit;
    // The coordinate labels' width for a form in a font, measured once: each open sets the form.
    struct CoordinateFit {
        CoordinateFormat form;
        QFont font;
        int width = 0;
    };
    std::optional<CoordinateFit> coordinateFit;
};
