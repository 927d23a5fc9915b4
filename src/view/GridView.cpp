// The Creation page: survey grid, zoom, placement, target fields, drawing, selection panel, popup.
#include "view/GridView.h"

#include "logging/NorvaneLogger.h"
#include "model/Anomaly.h"
#include "model/Electrode.h"
#include "model/GeoCoords.h"
#include "model/GridCell.h"
#include "platform/text/NumberText.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/SlotGuard.h"
#include "platform/text/UserNumberText.h"
#include "platform/widgets/NumberField.h"
#include "platform/widgets/StringGrid.h"

#include "ui_GridView.h"

#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// What the target fields take as typed: metres, origin X and Y below 0 too.
constexpr NumberFieldRule targetOffsetRule{4, 2, true};
constexpr NumberFieldRule targetExtentRule{4, 2, false};

// A spin step of whole metres from a spacing, cut toward zero.
int wholeStep(double spacing)
{
    if (!(spacing < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return spacing > 0 ? static_cast<int>(spacing) : 0;
}

// The number of a target edit in metres: an empty text is 0, and so is a sign typed alone; a
// decimal separator typed last adds nothing yet.
double targetFieldValue(const QLineEdit* edit)
{
    QString text = edit->text();
    if (text.endsWith(numbertext::userDecimalSeparator()))
        text.chop(numbertext::userDecimalSeparator().size());
    if (text.isEmpty() || text == QLatin1String("-"))
        return 0.0;
    double value = 0.0;
    if (!userTextToDouble(text, value) || !std::isfinite(value))
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid floating point value");
    return value;
}

// The integer of a next-id edit; false for an empty text.
bool nextIdValue(const QLineEdit* edit, std::int32_t& id)
{
    const QString text = edit->text();
    if (text.isEmpty())
        return false;
    long long value = 0;
    if (!userTextToInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid integer value");
    id = static_cast<std::int32_t>(value);
    return true;
}

// An id typed or shown as text; false for anything but a whole number.
bool idFromText(const QString& text, std::int32_t& id)
{
    long long value = 0;
    if (!userTextToInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
        return false;
    id = static_cast<std::int32_t>(value);
    return true;
}

// Entry `index` of a getter's list; "Out of range" when the list is shorter.
const QString& entryAt(const std::vector<QString>& texts, std::size_t index)
{
    return texts.at(index);
}

// A fixed CB's offset in metres as a grid coordinate (1-based), infinity kept as it is.
double remoteToGrid(double metres, double spacing)
{
    if (metres == electrodeInfinity)
        return metres;
    const double units = metres / spacing;
    return units >= 0 ? units + 1 : units;
}

constexpr Colour targetColour = 0x0000FFFF; // yellow

} // namespace

GridView::GridView(QWidget* parent) : QWidget(parent), Timer1(new QTimer(this)), ui(new Ui::GridView)
{
    ui->setupUi(this);
    popupDesignedWidth = ui->PanelInfos->width();
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPointSize(8);
    ui->SurveyGridStringGrid->setFont(gridFont);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(800);
    connectControls();
}

GridView::~GridView()
{
    bind(nullptr);
    delete ui;
}

void GridView::bind(SurveySession* bound)
{
    if (bound && bound->grid().getDrawer().surface() != ui->SurveyGridStringGrid)
        throw std::invalid_argument("the session paints into another grid than this view's");
    if (session) {
        session->setSelectionSource(nullptr);
        session->removeListener(this);
    }
    session = bound;
    // A session shown anew starts with nothing selected.
    selected = {};
    if (!session) {
        Timer1->stop();
        return;
    }
    metrics = CellMetrics();
    shownZoomStep = session->zoomIndex();
    session->setSelectionSource(&selected);
    session->addListener(this);
    Timer1->start();
}

StringGrid* GridView::stringGrid() const
{
    return ui->SurveyGridStringGrid;
}

void GridView::connectControls()
{
    // The radio buttons also run their handler when code checks them; unchecking runs nothing.
    auto mode = [this](QRadioButton* button, const char* name, void (GridView::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, name, handler](bool checked) {
            if (checked)
                runGuarded(name, [&] { (this->*handler)(); });
        });
    };
    mode(ui->VKelverRadioButton, "VKelverRadioButtonClick", &GridView::VKelverRadioButtonClick);
    mode(ui->PotentialElectrodeRadioButton, "PotentialElectrodeRadioButtonClick",
         &GridView::PotentialElectrodeRadioButtonClick);
    mode(ui->CurrentElectrodeRadioButton, "CurrentElectrodeRadioButtonClick",
         &GridView::CurrentElectrodeRadioButtonClick);
    mode(ui->CurrentDipoleRadioButton, "CurrentDipoleRadioButtonClick", &GridView::CurrentDipoleRadioButtonClick);
    connect(ui->infXY, &QCheckBox::toggled, this, [this] { runGuarded("infClick", [this] { infClick(); }); });

    // The target edits take metres as typed, origin X and Y below 0 too; the next-id edits take ids.
    auto edit = [this](QLineEdit* field, const char* name, void (GridView::*handler)()) {
        connect(field, &QLineEdit::textChanged, this,
                [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    const NumberFieldRule id{10, 0, false};
    const std::tuple<QLineEdit*, NumberFieldRule, const char*> typed[] = {
        {ui->XAnomalyEdit, targetOffsetRule, "Origin X"},    {ui->YAnomalyEdit, targetOffsetRule, "Origin Y"},
        {ui->TopAnomalyEdit, targetExtentRule, "Origin Z"},  {ui->WidthAnomalyEdit, targetExtentRule, "Size X"},
        {ui->HeightAnomalyEdit, targetExtentRule, "Size Y"}, {ui->DepthAnomalyEdit, targetExtentRule, "Size Z"},
        {ui->NextKelverIdKelverInputEdit, id, "Next Kelver ID"}, {ui->NextDipoleIdInputEdit, id, "Next Dipole ID"}};
    for (const auto& [field, rule, caption] : typed)
        takeTypedNumbers(*field, rule, QString::fromLatin1(caption));
    const std::pair<QAbstractSpinBox*, const char*> spins[] = {
        {ui->SpinEdit1, "Survey number takes whole numbers, with a minus sign before them when below 0."},
        {ui->SpinEdit2, "Survey number takes whole numbers, with a minus sign before them when below 0."},
        {ui->InfinitePoleXEdit, "X [m] takes whole metres, with a minus sign before them when below 0."},
        {ui->InfinitePoleYEdit, "Y [m] takes whole metres, with a minus sign before them when below 0."}};
    for (const auto& [box, refusal] : spins)
        showRefusedKeys(*box, QString::fromLatin1(refusal));
    edit(ui->XAnomalyEdit, "XAnomalyEditChange", &GridView::XAnomalyEditChange);
    edit(ui->YAnomalyEdit, "YAnomalyEditChange", &GridView::YAnomalyEditChange);
    edit(ui->TopAnomalyEdit, "TopAnomalyEditChange", &GridView::TopAnomalyEditChange);
    edit(ui->WidthAnomalyEdit, "WidthAnomalyEditChange", &GridView::WidthAnomalyEditChange);
    edit(ui->HeightAnomalyEdit, "HeightAnomalyEditChange", &GridView::HeightAnomalyEditChange);
    edit(ui->DepthAnomalyEdit, "DepthAnomalyEditChange", &GridView::DepthAnomalyEditChange);
    edit(ui->NextKelverIdKelverInputEdit, "NextKelverIdKelverInputEditChange",
         &GridView::NextKelverIdKelverInputEditChange);
    edit(ui->NextDipoleIdInputEdit, "NextDipoleIdInputEditChange", &GridView::NextDipoleIdInputEditChange);
    ui->NextKelverIdKelverInputEdit->installEventFilter(this);
    connect(ui->ShowAnomalyCheckBox, &QCheckBox::clicked, this, &GridView::targetCheckClicked);

    // The popup's captions take the width their font needs; their values move right if needed.
    const std::pair<QLabel*, QLabel*> popupRows[] = {{ui->Label10, ui->infoId},
                                                      {ui->Label9, ui->InfoSurveyNumber},
                                                      {ui->elec1, ui->InfoCoords1},
                                                      {ui->elec2, ui->InfoCoords2},
                                                      {ui->elec3, ui->InfoCoords3}};
    for (const auto& [caption, value] : popupRows) {
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
        const int right = caption->x() + caption->width() + 1;
        if (value->x() < right)
            value->move(right, value->y());
    }

    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->setCellPainter([this](int col, int row, const CellRect& rect) { SurveyGridStringGridDrawCell(col, row, rect); });
    connect(grid, &StringGrid::cellDoubleClicked, this, [this](int col, int row) {
        runGuarded("SurveyGridStringGridDblClick", [&] { SurveyGridStringGridDblClick(col, row); });
    });
    connect(grid, &StringGrid::currentCellChanged, this, [this](int col, int row) {
        runGuarded("SurveyGridStringGridSelectCell", [&] { SurveyGridStringGridSelectCell(col, row); });
    });
    connect(grid, &StringGrid::mouseMovedOverCell, this, [this](int, int, const QPoint& pos) {
        runGuarded("SurveyGridStringGridMouseMove", [&] { SurveyGridStringGridMouseMove(pos.x(), pos.y()); });
    });
    connect(grid, &StringGrid::keyDown, this, [this](int key, Qt::KeyboardModifiers modifiers) {
        runGuarded("SurveyGridStringGridKeyDown", [&] { SurveyGridStringGridKeyDown(key, modifiers); });
    });
    connect(grid, &StringGrid::wheelTurned, this, [this](bool up, Qt::KeyboardModifiers modifiers) {
        runGuarded("SurveyGridStringGridMouseWheel", [&] {
            if (up)
                SurveyGridStringGridMouseWheelUp(modifiers);
            else
                SurveyGridStringGridMouseWheelDown(modifiers);
        });
    });
    connect(Timer1, &QTimer::timeout, this, [this] { runGuarded("Timer1Timer", [this] { Timer1Timer(); }); });

    // Only the user's choices: the panel fills the combo itself.
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    auto comboChange = [this] {
        runGuarded("SelectedDipInfoDipIdStaticTextChange", [this] { SelectedDipInfoDipIdStaticTextChange(); });
    };
    connect(combo, &QComboBox::activated, this, comboChange);
    if (QLineEdit* line = combo->lineEdit()) {
        connect(line, &QLineEdit::textEdited, this, [combo, comboChange](const QString& text) {
            // A typed text picks the item it names, or none.
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
            combo->setEditText(text);
            comboChange();
        });
    }

    // They only ask; whoever runs the dialog handles its failures.
    connect(ui->EditKrSurveyNumber, &QAbstractButton::clicked, this, &GridView::EditKrSurveyNumberClick);
    connect(ui->EditInSurveyNumber, &QAbstractButton::clicked, this, &GridView::EditInSurveyNumberClick);
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the next-receiver edit hands its id to the model.
    if (watched == ui->NextKelverIdKelverInputEdit && event->type() == QEvent::FocusOut)
        runGuarded("NextKelverIdKelverInputEditExit", [this] { NextKelverIdKelverInputEditExit(); });
    return QWidget::eventFilter(watched, event);
}

void GridView::hideEvent(QHideEvent* event)
{
    ui->PanelInfos->hide();
    hoverPending = false;
    hoverCol = -1;
    hoverRow = -1;
    QWidget::hideEvent(event);
}

// --- Following the session ------------------------------------------------------------------------

void GridView::layOutStringGrid(bool cellSizes)
{
    const KelverGrid& model = session->grid();
    StringGrid* grid = ui->SurveyGridStringGrid;
    // The cells' size resets the header column, whose labels then widen it: laid out once, at
    // the end, and not at all when a survey of the same grid is opened again.
    const StringGrid::HeldHeaderSizes held(*grid);
    if (model.getSizeX() >= 2 && model.getSizeY() >= 2 &&
        (grid->colCount() != model.getSizeX() || grid->rowCount() != model.getSizeY())) {
        grid->setRowCount(model.getSizeY());
        grid->setColCount(model.getSizeX());
        cellSizes = true;
    }
    if (cellSizes)
        setAllCellSizes(grid->columnWidthAt(1));
    fitHeaderLabels();
    ui->InfinitePoleXEdit->setSingleStep(wholeStep(model.getSpacingX()));
    ui->InfinitePoleYEdit->setSingleStep(wholeStep(model.getSpacingY()));
    grid->invalidate();
}

void GridView::gridReplaced()
{
    ui->SurveyGridStringGrid->setEnabled(true);
    layOutStringGrid(true);
    // The cells take the size of the survey's zoom step, so that zooming steps on from it.
    const std::int32_t step = session->zoomIndex();
    if (step != shownZoomStep && step >= 0 && step <= 5 && shownZoomStep >= 0 && shownZoomStep <= 5)
        scaleGridView(gridZoomSteps[step] / gridZoomSteps[shownZoomStep]);
    shownZoomStep = step;
    refreshSelectionPanel();
}

void GridView::gridReshaped()
{
    layOutStringGrid(true);
    refreshSelectionPanel();
}

void GridView::cellsChanged()
{
    // A command may have removed the selected receiver or dipoles: the panel and counts follow.
    refreshSelectionPanel();
}

void GridView::targetChanged()
{
    ui->SurveyGridStringGrid->invalidate();
}

void GridView::selectionReplaced(const GridSelection& selection)
{
    // The session repainted the cells it concerns; the panel follows with the change's own callback.
    selected = selection;
}

// --- Zoom ----------------------------------------------------------------------------------------

void GridView::zoomGridIn()
{
    stepZoom(1);
}

void GridView::zoomGridOut()
{
    stepZoom(-1);
}

void GridView::stepZoom(int direction)
{
    // A step out of range is first brought back into it.
    const std::int32_t step = std::clamp(session->zoomIndex(), 0, 5);
    session->setZoomIndex(step);
    const std::int32_t next = step + direction;
    if (next < 0 || next > 5)
        return;
    session->setZoomIndex(next);
    shownZoomStep = next;
    scaleGridView(gridZoomSteps[next] / gridZoomSteps[step]);
}

void GridView::scaleGridView(double factor)
{
    StringGrid* grid = ui->SurveyGridStringGrid;
    // The node cells set the zoom: the header column is as wide as its labels need.
    const double p = factor * grid->columnWidthAt(1);
    if (p > gridZoomSteps[5] * baseCellSize)
        return;
    if (gridZoomSteps[0] * baseCellSize > p)
        return;
    // Every column and row scales by the same factor.
    const int cellWidth = static_cast<int>(factor * grid->columnWidthAt(1));
    const int headerHeight = static_cast<int>(factor * grid->rowHeightAt(0));
    const int cellHeight = static_cast<int>(factor * grid->rowHeightAt(1));
    const StringGrid::HeldHeaderSizes held(*grid);
    grid->setHeaderColumnWidth(cellWidth);
    grid->setCellColumnWidth(cellWidth);
    grid->setHeaderRowHeight(headerHeight);
    grid->setCellRowHeight(cellHeight);
    metrics.setCellSize(cellWidth, cellHeight);
    QFont font = grid->font();
    font.setPointSize(std::max(1, static_cast<int>(cellWidth / 4.0)));
    grid->setFont(font);
    fitHeaderLabels();
    grid->invalidate();
}

void GridView::setAllCellSizes(int size)
{
    ui->SurveyGridStringGrid->setAllColumnWidths(size);
    ui->SurveyGridStringGrid->setAllRowHeights(size);
}

void GridView::fitHeaderLabels()
{
    StringGrid* grid = ui->SurveyGridStringGrid;
    QHeaderView* columns = grid->horizontalHeader();
    QHeaderView* rows = grid->verticalHeader();
    HeaderFit fit;
    fit.inputs = {grid->headerTextsVersion(), grid->font(),       grid->style(),
                  grid->columnWidthAt(1),     grid->rowHeightAt(1), grid->rowHeightAt(0)};
    if (headerFit && headerFit->inputs == fit.inputs) {
        grid->setHeaderColumnWidth(headerFit->headerWidth);
        columns->setFont(headerFit->columnFont);
        return;
    }
    // What the style keeps off a label's sides in a header section.
    auto sideRoom = [](const QHeaderView* header, const QFont& font, int width, int height) {
        QStyleOptionHeader option;
        option.rect = QRect(0, 0, width, height);
        option.fontMetrics = QFontMetrics(font);
        option.orientation = header->orientation();
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        return width - label.width();
    };
    // The labels that can be the widest: per shape of label (its digits counted as one), the one
    // whose characters' advances add up to the most. Measuring every label of a 9999-node axis
    // whole took tens of milliseconds at each zoom step.
    auto widestCandidates = [](const QFontMetrics& metrics, int count, auto text) {
        // Few shapes and few characters on an axis: flat lists, no allocation per label.
        std::array<int, 128> asciiAdvance;
        asciiAdvance.fill(-1);
        QHash<QChar, int> otherAdvance;
        auto advanceOf = [&](QChar ch) {
            if (ch.unicode() < asciiAdvance.size()) {
                int& known = asciiAdvance[ch.unicode()];
                if (known < 0)
                    known = metrics.horizontalAdvance(ch);
                return known;
            }
            auto found = otherAdvance.find(ch);
            if (found == otherAdvance.end())
                found = otherAdvance.insert(ch, metrics.horizontalAdvance(ch));
            return *found;
        };
        auto sameShape = [](const QString& a, const QString& b) {
            if (a.size() != b.size())
                return false;
            for (qsizetype c = 0; c < a.size(); ++c) {
                if (a[c] != b[c] && !(a[c].isDigit() && b[c].isDigit()))
                    return false;
            }
            return true;
        };
        std::vector<std::pair<int, QString>> byShape;
        for (int i = 1; i < count; ++i) {
            const QString label = text(i);
            int sum = 0;
            for (const QChar ch : label)
                sum += advanceOf(ch);
            auto best = std::find_if(byShape.begin(), byShape.end(),
                                     [&](const auto& shape) { return sameShape(shape.second, label); });
            if (best == byShape.end())
                byShape.emplace_back(sum, label);
            else if (sum > best->first)
                *best = {sum, label};
        }
        QStringList candidates;
        for (const auto& entry : byShape)
            candidates.append(entry.second);
        return candidates;
    };
    auto widestOf = [](const QFontMetrics& metrics, const QStringList& labels) {
        int widest = 0;
        for (const QString& label : labels)
            widest = std::max(widest, metrics.horizontalAdvance(label));
        return widest;
    };
    const QFont font = grid->font();
    const int cellWidth = grid->columnWidthAt(1);

    // The row labels widen the header column, never below a cell's width.
    const QFontMetrics fontMetrics(font);
    const int rowLabels = widestOf(
        fontMetrics, widestCandidates(fontMetrics, grid->rowCount(), [grid](int j) { return grid->cellText(0, j); }));
    const int cornerLabel = fontMetrics.horizontalAdvance(grid->cellText(0, 0));
    const int headerWidth = std::max(rowLabels, cornerLabel) + sideRoom(rows, font, cellWidth, grid->rowHeightAt(1));
    fit.headerWidth = std::max(cellWidth, headerWidth);
    grid->setHeaderColumnWidth(fit.headerWidth);

    // The column labels share the cells' width: where the widest does not fit, a smaller font.
    const int room = cellWidth - sideRoom(columns, font, cellWidth, grid->rowHeightAt(0));
    const QFontMetrics metrics(font);
    const QStringList columnLabels =
        widestCandidates(metrics, grid->colCount(), [grid](int i) { return grid->cellText(i, 0); });
    const int widest = widestOf(metrics, columnLabels);
    QFont columnFont = font;
    if (widest > room && room > 0) {
        // Only the labels near the widest can be the widest in another size of the same font.
        QStringList longest;
        for (const QString& text : columnLabels) {
            if (metrics.horizontalAdvance(text) * 10 >= widest * 9)
                longest.append(text);
        }
        auto fits = [&](const QFont& f) {
            const QFontMetrics m(f);
            return std::all_of(longest.begin(), longest.end(),
                               [&](const QString& text) { return m.horizontalAdvance(text) <= room; });
        };
        qreal size = columnFont.pointSizeF() * room / widest;
        columnFont.setPointSizeF(std::max<qreal>(size, 1.0));
        while (size > 1.0 && !fits(columnFont)) {
            size -= 0.25;
            columnFont.setPointSizeF(std::max<qreal>(size, 1.0));
        }
    }
    columns->setFont(columnFont);
    fit.columnFont = columnFont;
    headerFit = fit;
}

void GridView::SurveyGridStringGridKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == 107)
        zoomGridIn();
    if (key == 109)
        zoomGridOut();
}

void GridView::SurveyGridStringGridMouseWheelUp(Qt::KeyboardModifiers shift)
{
    if (shift.testFlag(Qt::ControlModifier))
        zoomGridIn();
}

void GridView::SurveyGridStringGridMouseWheelDown(Qt::KeyboardModifiers shift)
{
    if (shift.testFlag(Qt::ControlModifier))
        zoomGridOut();
}

// --- Placement mode and the fixed CB of a pole ---------------------------------------------------

void GridView::VKelverRadioButtonClick()
{
    ui->CurrentElectrodeRadioButton->setChecked(false);
    ui->CurrentDipoleRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(false);
}

void GridView::PotentialElectrodeRadioButtonClick()
{
    ui->CurrentElectrodeRadioButton->setChecked(false);
    ui->CurrentDipoleRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(false);
}

void GridView::CurrentElectrodeRadioButtonClick()
{
    ui->VKelverRadioButton->setChecked(false);
    ui->PotentialElectrodeRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(false);
}

void GridView::CurrentDipoleRadioButtonClick()
{
    ui->VKelverRadioButton->setChecked(false);
    ui->PotentialElectrodeRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(true);
}

void GridView::infClick()
{
    const bool infinite = ui->infXY->isChecked();
    ui->InfinitePoleYEdit->setEnabled(!infinite);
    ui->InfinitePoleXEdit->setEnabled(!infinite);
}

PlacementMode GridView::getPlacementMode() const
{
    if (ui->VKelverRadioButton->isChecked())
        return PlacementMode::Kelver;
    if (ui->PotentialElectrodeRadioButton->isChecked())
        return PlacementMode::PotentialElectrode;
    if (ui->CurrentElectrodeRadioButton->isChecked())
        return PlacementMode::Dipole;
    if (ui->CurrentDipoleRadioButton->isChecked())
        return PlacementMode::Pole;
    return PlacementMode::Kelver;
}

double GridView::getRemotePoleX() const
{
    return ui->infXY->isChecked() ? electrodeInfinity : static_cast<double>(ui->InfinitePoleXEdit->value());
}

double GridView::getRemotePoleY() const
{
    return ui->infXY->isChecked() ? electrodeInfinity : static_cast<double>(ui->InfinitePoleYEdit->value());
}

void GridView::focusStartField()
{
    ui->SpinEdit2->setFocus();
}

// --- Target box ----------------------------------------------------------------------------------

void GridView::changeTarget(void (Anomaly::*setter)(double), const QLineEdit* edit)
{
    session->changeTarget(setter, targetFieldValue(edit));
}

void GridView::XAnomalyEditChange()
{
    changeTarget(&Anomaly::setX, ui->XAnomalyEdit);
}

void GridView::YAnomalyEditChange()
{
    changeTarget(&Anomaly::setY, ui->YAnomalyEdit);
}

void GridView::TopAnomalyEditChange()
{
    changeTarget(&Anomaly::setTop, ui->TopAnomalyEdit);
}

void GridView::WidthAnomalyEditChange()
{
    changeTarget(&Anomaly::setWidth, ui->WidthAnomalyEdit);
}

void GridView::HeightAnomalyEditChange()
{
    changeTarget(&Anomaly::setHeight, ui->HeightAnomalyEdit);
}

void GridView::DepthAnomalyEditChange()
{
    changeTarget(&Anomaly::setDepth, ui->DepthAnomalyEdit);
}

void GridView::DefineTargetExecute()
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (!ui->SurveyGridStringGrid->selectionRange(left, top, right, bottom))
        return;
    const double spacingX = session->grid().getSpacingX();
    const double spacingY = session->grid().getSpacingY();
    const int x = truncToInt(spacingX * (left - 1));
    const int width = truncToInt(spacingX * (right - 1) - x);
    const int y = truncToInt(spacingY * (top - 1));
    const int height = truncToInt(spacingY * (bottom - 1) - y);
    // Each write runs its edit's change handler, which stores the value and repaints.
    ui->XAnomalyEdit->setText(intToText(x));
    ui->YAnomalyEdit->setText(intToText(y));
    ui->WidthAnomalyEdit->setText(intToText(width));
    ui->HeightAnomalyEdit->setText(intToText(height));
}

void GridView::showTargetFields(const Anomaly& target)
{
    // The box keeps its values exactly: a text showing fewer decimals is not stored back.
    const std::tuple<QLineEdit*, double, NumberFieldRule> fields[] = {
        {ui->XAnomalyEdit, target.getX(), targetOffsetRule},
        {ui->YAnomalyEdit, target.getY(), targetOffsetRule},
        {ui->HeightAnomalyEdit, target.getHeight(), targetExtentRule},
        {ui->WidthAnomalyEdit, target.getWidth(), targetExtentRule},
        {ui->DepthAnomalyEdit, target.getDepth(), targetExtentRule},
        {ui->TopAnomalyEdit, target.getTop(), targetExtentRule}};
    for (const auto& [edit, value, rule] : fields) {
        const QSignalBlocker blocker(edit);
        edit->setText(numberFieldText(value, rule));
    }
}

bool GridView::targetShown() const
{
    return ui->ShowAnomalyCheckBox->isChecked();
}

void GridView::setTargetShown(bool shown)
{
    ui->ShowAnomalyCheckBox->setChecked(shown);
}

// --- Next ids and the current cell ---------------------------------------------------------------

void GridView::NextKelverIdKelverInputEditExit()
{
    // An emptied edit hands nothing over.
    std::int32_t id = 0;
    if (nextIdValue(ui->NextKelverIdKelverInputEdit, id) && !session->setNextKelverId(id))
        refuseNextId();
}

void GridView::NextKelverIdKelverInputEditChange()
{
    // The id is handed over when the edit is left.
}

void GridView::NextDipoleIdInputEditChange()
{
    std::int32_t id = 0;
    // The id the model holds reads back unrefused, also one below 1 from a file.
    if (!nextIdValue(ui->NextDipoleIdInputEdit, id) || id == session->grid().getNextDipoleId())
        return;
    if (!session->setNextDipoleId(id))
        refuseNextId();
}

void GridView::refuseNextId()
{
    // The boxes show the ids in force again rather than one that was not taken.
    refreshSelectionPanel();
    prompt().showMessage(QStringLiteral("The next id must be a whole number from 1 to 2147483647."));
}

void GridView::refuseForLackOfId(PlacementMode mode)
{
    const KelverGrid& model = session->grid();
    const bool receiver = mode == PlacementMode::Kelver || mode == PlacementMode::PotentialElectrode;
    const std::int32_t id = mode == PlacementMode::Kelver               ? model.getNextKelverId()
                            : mode == PlacementMode::PotentialElectrode ? model.getCurrentKelverId()
                            : mode == PlacementMode::Dipole             ? model.getCurrentDipoleId()
                                                                        : model.getNextDipoleId();
    if (id >= 1)
        return;
    prompt().showMessage(QStringLiteral("No %1 can be placed with the id %2: type a next id from 1 to 2147483647.")
                             .arg(receiver ? QStringLiteral("receiver") : QStringLiteral("current dipole"))
                             .arg(id));
}

void GridView::SurveyGridStringGridSelectCell(int col, int row)
{
    // Selecting changes only this view: no step of the history.
    session->grid().selectCell(selected, col, row);
    refreshSelectionPanel();
}

// --- Double-click placement ----------------------------------------------------------------------

bool GridView::isElectrodeCell(int col, int row) const
{
    return col >= 1 && row >= 1 && col < session->grid().getSizeX() && row < session->grid().getSizeY();
}

void GridView::SurveyGridStringGridDblClick(int col, int row)
{
    // Every double click is a step, also one that changed nothing.
    const QString refused =
        editWithSelection([&](KelverGrid& model, GridSelection& selection) { placeAt(model, selection, col, row); });
    if (!refused.isEmpty())
        prompt().showMessage(refused);
    refreshSelectionPanel();
}

void GridView::placeAt(KelverGrid& model, GridSelection& selection, int col, int row)
{
    const PlacementMode mode = getPlacementMode();
    const double c = col;
    const double r = row;
    // Headers and the area beyond the last column or row take nothing, whatever the mode.
    if (isElectrodeCell(col, row)) {
        CellEntry entry;
        const bool empty = model.getCellContent(c, r, entry);
        // A placement refused for want of an id says so; the others are refused quietly.
        bool placed = true;
        switch (mode) {
        case PlacementMode::Kelver:
            placed = model.addKelver(c, r, {ui->SpinEdit1->value()});
            break;
        case PlacementMode::PotentialElectrode:
            if (empty)
                placed = model.placePotentialElectrode(c, r, {ui->SpinEdit1->value()});
            else if (isPotentialType(entry.type))
                model.removePotentialElectrodeAt(c, r, entry.id);
            break;
        case PlacementMode::Dipole:
            if (empty || isCurrentType(entry.type))
                placed = model.placeCurrentElectrode(c, r, {ui->SpinEdit2->value()});
            break;
        case PlacementMode::Pole: {
            const SurveyGridValues& values = session->values();
            const double nX = static_cast<std::int32_t>(values.sizeX);
            const double nY = static_cast<std::int32_t>(values.sizeY);
            const double xB = remoteToGrid(getRemotePoleX(), values.spacingX);
            const double yB = remoteToGrid(getRemotePoleY(), values.spacingY);
            const std::set<int> numbers{ui->SpinEdit2->value()};
            if (0 < xB && xB < nX && 0 < yB && yB < nY) {
                CellEntry cb;
                const bool cbEmpty = model.getCellContent(xB, yB, cb);
                const bool blocked =
                    (!empty && isPotentialType(entry.type)) || (!cbEmpty && isPotentialType(cb.type));
                if (!blocked && !(c == xB && r == yB))
                    placed = model.addDipole(c, r, xB, yB, numbers, false);
            } else if (empty) {
                placed = model.addDipole(c, r, xB, yB, numbers, true);
            }
            break;
        }
        }
        if (!placed)
            refuseForLackOfId(mode);
    }
    // Inside the edit, so that the step records the selection with the placement.
    model.selectCell(selection, col, row);
}

// --- Cell drawing --------------------------------------------------------------------------------

void GridView::SurveyGridStringGridDrawCell(int col, int row, const CellRect& rect)
{
    if (ui->ShowAnomalyCheckBox->isChecked()) {
        const double dX = session->values().spacingX;
        const double dY = session->values().spacingY;
        if (session->target().containsCell(col, row, dX, dY))
            highlightTargetCell(rect);
    }
    const KelverGrid& model = session->grid();
    if (!model.isCellEmpty(col, row))
        model.drawCell(col, row, rect, model.isSelectedCell(selected, col, row), metrics);
}

void GridView::highlightTargetCell(const CellRect& rect)
{
    CellCanvas& canvas = ui->SurveyGridStringGrid->canvas();
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColour(targetColour);
    // The rectangle handed over starts 4 pixels right of the cell.
    canvas.fillRect({rect.left - 4, rect.top, rect.right, rect.bottom});
}

// --- Selection panel -----------------------------------------------------------------------------

void GridView::showDipoleEntry(std::size_t index)
{
    const KelverGrid& m = session->grid();
    ui->SelectedDipInfoCAXStaticText->setText(entryAt(m.getSelectedDipInfoCAX(selected), index));
    ui->SelectedDipInfoCAYStaticText->setText(entryAt(m.getSelectedDipInfoCAY(selected), index));
    ui->SelectedDipInfoCACoordinatesStaticText->setText(entryAt(m.getSelectedDipInfoCACoordinates(selected, coordinateForm), index));
    ui->SelectedDipInfoCBXStaticText->setText(entryAt(m.getSelectedDipInfoCBX(selected), index));
    ui->SelectedDipInfoCBYStaticText->setText(entryAt(m.getSelectedDipInfoCBY(selected), index));
    ui->SelectedDipInfoCBCoordinatesStaticText->setText(entryAt(m.getSelectedDipInfoCBCoordinates(selected, coordinateForm), index));
}

void GridView::refreshSelectionPanel()
{
    const KelverGrid& m = session->grid();
    ui->KelverNumberEdit->setText(QString::number(static_cast<std::uint32_t>(m.getKelverCount())));
    ui->DipoleNumberEdit->setText(QString::number(static_cast<std::uint32_t>(m.getDipoleCount())));

    switch (getPlacementMode()) {
    case PlacementMode::Kelver:
        // Ids are signed: one below 0 read from a file is shown as it is, and reads back.
        ui->NextKelverIdKelverInputEdit->setText(QString::number(m.getNextKelverId()));
        break;
    case PlacementMode::PotentialElectrode:
        ui->NextKelverIdKelverInputEdit->setText(QString::number(m.getCurrentKelverId()));
        break;
    case PlacementMode::Pole:
    case PlacementMode::Dipole:
        // The receiver field shows what the next whole receiver takes, in whatever mode.
        ui->NextKelverIdKelverInputEdit->setText(QString::number(m.getNextKelverId()));
        break;
    }
    ui->NextElectrodeEdit->setText(m.getNextPotentialElectrodeName());
    ui->NextCurrentElectrodeEdit->setText(m.getNextCurrentElectrodeName());
    ui->NextDipoleIdInputEdit->setText(QString::number(m.getNextDipoleId()));

    ui->SelectedKRInfoKRIdStaticText->setText(m.getSelectedKRInfoKRId(selected));
    ui->SelectedKRInfoP1XStaticText->setText(m.getSelectedKRInfoP1X(selected));
    ui->SelectedKRInfoP1YStaticText->setText(m.getSelectedKRInfoP1Y(selected));
    ui->SelectedKRInfoP1CoordinatesStaticText->setText(m.getSelectedKRInfoP1Coordinates(selected, coordinateForm));
    ui->SelectedKRInfoP2XStaticText->setText(m.getSelectedKRInfoP2X(selected));
    ui->SelectedKRInfoP2YStaticText->setText(m.getSelectedKRInfoP2Y(selected));
    ui->SelectedKRInfoP2CoordinatesStaticText->setText(m.getSelectedKRInfoP2Coordinates(selected, coordinateForm));
    ui->SelectedKRInfoP3XStaticText->setText(m.getSelectedKRInfoP3X(selected));
    ui->SelectedKRInfoP3YStaticText->setText(m.getSelectedKRInfoP3Y(selected));
    ui->SelectedKRInfoP3CoordinatesStaticText->setText(m.getSelectedKRInfoP3Coordinates(selected, coordinateForm));
    ui->InfoNumSurveyKr->setText(m.getSelectedKRInfoSurveyNumber(selected));

    refreshDipoleStrip();
    emit selectionShown();
}

void GridView::refreshDipoleStrip()
{
    const KelverGrid& m = session->grid();
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    // The panel writes every text itself; the combo's own signals must not run the change handler.
    const QSignalBlocker blocker(combo);
    const std::vector<QString> ids = m.getSelectedDipInfoDipId(selected);
    if (ids.empty()) {
        combo->clear();
        combo->setEditText(QString());
        clearDipoleTexts();
        ui->InfoNumSurveyIn->setText(QString());
        return;
    }

    bool same = static_cast<std::size_t>(combo->count()) == ids.size();
    for (std::size_t i = 0; same && i < ids.size(); ++i)
        same = combo->itemText(static_cast<int>(i)) == ids[i];
    if (!same)
        combo->clear();

    if (same) {
        // The dipole the user picked stays shown; its texts follow the model and the coordinate form.
        try {
            const QString shown = combo->currentText();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (ids[i] != shown)
                    continue;
                ui->InfoNumSurveyIn->setText(entryAt(m.getSelectedDipInfoSurveyNumber(selected), i));
                showDipoleEntry(i);
                break;
            }
        } catch (...) {
            // The strip keeps what it showed.
        }
        return;
    }

    try {
        for (const QString& id : ids)
            combo->addItem(id);
        const std::size_t last = ids.size() - 1;
        ui->InfoNumSurveyIn->setText(entryAt(m.getSelectedDipInfoSurveyNumber(selected), last));
        combo->setEditText(ids[last]);
        combo->setCurrentIndex(static_cast<int>(last));
        showDipoleEntry(last);
    } catch (const std::exception& e) {
        NorvaneLogger::error() << "update" << " : " << e.what() << std::endl;
    }
}

void GridView::clearDipoleTexts()
{
    ui->SelectedDipInfoCAXStaticText->setText(QString());
    ui->SelectedDipInfoCAYStaticText->setText(QString());
    ui->SelectedDipInfoCACoordinatesStaticText->setText(QString());
    ui->SelectedDipInfoCBXStaticText->setText(QString());
    ui->SelectedDipInfoCBYStaticText->setText(QString());
    ui->SelectedDipInfoCBCoordinatesStaticText->setText(QString());
}

void GridView::SelectedDipInfoDipIdStaticTextChange()
{
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    const QSignalBlocker blocker(combo);
    const std::vector<QString> ids = session->grid().getSelectedDipInfoDipId(selected);
    const int k = combo->currentIndex();
    if (k == -1) {
        if (ids.empty()) {
            combo->setEditText(QString());
            clearDipoleTexts();
            ui->InfoNumSurveyIn->setText(QString());
            return;
        }
        combo->setEditText(ids[0]);
        showDipoleEntry(0);
        ui->InfoNumSurveyIn->setText(entryAt(session->grid().getSelectedDipInfoSurveyNumber(selected), 0));
        return;
    }
    // The combo may still list dipoles that left the selection since its last refill.
    if (k < combo->count() && static_cast<std::size_t>(k) < ids.size()) {
        showDipoleEntry(static_cast<std::size_t>(k));
        ui->InfoNumSurveyIn->setText(
            entryAt(session->grid().getSelectedDipInfoSurveyNumber(selected), static_cast<std::size_t>(k)));
    }
}

void GridView::clearKelverInfoStrip()
{
    for (QLabel* label :
         {ui->SelectedKRInfoKRIdStaticText, ui->SelectedKRInfoP1XStaticText, ui->SelectedKRInfoP1YStaticText,
          ui->SelectedKRInfoP1CoordinatesStaticText, ui->SelectedKRInfoP2XStaticText, ui->SelectedKRInfoP2YStaticText,
          ui->SelectedKRInfoP2CoordinatesStaticText, ui->SelectedKRInfoP3XStaticText, ui->SelectedKRInfoP3YStaticText,
          ui->SelectedKRInfoP3CoordinatesStaticText})
        label->setText(QString());
}

void GridView::clearDipoleInfoStrip()
{
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->setEditText(QString());
    clearDipoleTexts();
}

QString GridView::shownDipoleId() const
{
    return ui->SelectedDipInfoDipIdStaticText->currentText();
}

void GridView::setCoordinateForm(CoordinateFormat form)
{
    coordinateForm = form;
    // The long form (degrees, minutes, seconds) needs far more room than the others, and a width
    // kept for it would push the strip past the screen.
    QLabel* labels[] = {ui->SelectedKRInfoP1CoordinatesStaticText, ui->SelectedKRInfoP2CoordinatesStaticText,
                        ui->SelectedKRInfoP3CoordinatesStaticText, ui->SelectedDipInfoCACoordinatesStaticText,
                        ui->SelectedDipInfoCBCoordinatesStaticText};
    const QFont font = labels[0]->font();
    if (!coordinateFit || coordinateFit->form != form || coordinateFit->font != font) {
        const QFontMetrics metrics(font);
        int widest = 0;
        // Far south-west gives the longest degree texts, the far north-east the longest UTM zone texts.
        for (const auto& [latitude, longitude] : {std::pair{-79.999999, -179.999999},
                                                  std::pair{-0.000001, -100.000001}, std::pair{83.999999, 179.999999}})
            widest = std::max(widest,
                              metrics.horizontalAdvance(toDisplayString(makeGeoCoords(latitude, longitude), form, false)));
        coordinateFit = CoordinateFit{form, font, widest};
    }
    // The sunken frame and a pixel of air on each side.
    const int width = coordinateFit->width + 2 * (labels[0]->frameWidth() + 1);
    for (QLabel* label : labels)
        label->setFixedWidth(width);
}

// --- Survey numbers ------------------------------------------------------------------------------

void GridView::EditKrSurveyNumberClick()
{
    std::int32_t id = 0;
    if (idFromText(ui->SelectedKRInfoKRIdStaticText->text(), id) && session->grid().getKelverIndex(id) >= 0)
        emit receiverNumbersAsked(id);
}

void GridView::EditInSurveyNumberClick()
{
    std::int32_t id = 0;
    if (idFromText(ui->SelectedDipInfoDipIdStaticText->currentText(), id) && session->grid().getDipoleIndex(id) >= 0)
        emit dipoleNumbersAsked(id);
}

// --- Hover popup ---------------------------------------------------------------------------------

void GridView::SurveyGridStringGridMouseMove(int x, int y)
{
    int col = -1;
    int row = -1;
    ui->SurveyGridStringGrid->mouseToCell(QPoint(x, y), col, row);
    if (col != hoverCol || row != hoverRow) {
        hoverCol = col;
        hoverRow = row;
        ui->PanelInfos->hide();
        hoverPending = false;
        return;
    }
    const KelverGrid& model = session->grid();
    CellEntry entry;
    if (model.getCellContent(col, row, entry))
        return;
    // A shown panel is neither refilled nor moved.
    if (!ui->PanelInfos->isHidden())
        return;

    const GridFrame frame = model.frame();
    auto coordinates = [&](const Electrode& e) { return e.getCoordinateText(frame, coordinateForm, false); };
    if (isPotentialType(entry.type)) {
        if (model.getKelverIndex(entry.id) < 0)
            return;
        const Kelver kelver = model.getKelverById(entry.id);
        ui->infoId->setText(intToText(entry.id));
        ui->InfoSurveyNumber->setText(kelver.getSurveyNumbersText());
        ui->InfoCoords3->setVisible(true);
        ui->elec3->setVisible(true);
        ui->elec1->setText(QStringLiteral("P1 :"));
        ui->elec2->setText(QStringLiteral("P2 :"));
        ui->InfoCoords1->setText(coordinates(kelver.getElectrode(0)));
        ui->InfoCoords2->setText(coordinates(kelver.getElectrode(1)));
        ui->InfoCoords3->setText(coordinates(kelver.getElectrode(2)));
    } else if (isCurrentType(entry.type)) {
        if (model.getDipoleIndex(entry.id) < 0)
            return;
        const CurrentDipole dipole = model.getDipoleById(entry.id);
        ui->infoId->setText(intToText(entry.id));
        ui->InfoSurveyNumber->setText(dipole.getSurveyNumbersText());
        ui->InfoCoords3->setVisible(false);
        ui->elec3->setVisible(false);
        ui->elec1->setText(QStringLiteral("CA :"));
        ui->elec2->setText(QStringLiteral("CB :"));
        ui->InfoCoords1->setText(coordinates(dipole.getElectrode(0)));
        const Electrode cb = dipole.getElectrode(1);
        if (cb.getX() >= infinityThreshold || cb.getY() >= infinityThreshold)
            ui->InfoCoords2->setText(QStringLiteral("inf"));
        else
            ui->InfoCoords2->setText(coordinates(cb));
    } else {
        return;
    }
    for (QLabel* value : {ui->infoId, ui->InfoSurveyNumber, ui->InfoCoords1, ui->InfoCoords2, ui->InfoCoords3})
        value->adjustSize();
    // The long position forms are wider than the designed panel: it grows to hold them whole.
    const int right = ui->PanelInfos->childrenRect().right() + 2 * ui->PanelInfos->frameWidth() + 4;
    ui->PanelInfos->resize(std::max(popupDesignedWidth, right), ui->PanelInfos->height());
    // Top-left corner at the cursor; near the page's edges the panel is cut off.
    ui->PanelInfos->move(ui->SurveyGridStringGrid->mapTo(ui->PanelInfos->parentWidget(), QPoint(x, y)));
    hoverPending = true;
}

void GridView::Timer1Timer()
{
    if (popupEnabled && hoverPending && ui->PanelInfos->isHidden()) {
        ui->PanelInfos->show();
        ui->PanelInfos->raise();
    }
}

void GridView::setPopupEnabled(bool enabled)
{
    popupEnabled = enabled;
}
