// The graph page: the report-point graph, its tool bar and the refresh that rebuilds it.
#include "view/GraphPage.h"

#include "graph/SurveyNumberModel.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "platform/prompt/Prompt.h"
#include "view/GraphView.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The clicked point's text before any click.
const char* const clickPrompt = "Click on graph point to get K factor value ( Rho = K *V/I )";

} // namespace

// A tool-bar widget shown and hidden through its action, as a tool bar wants.
class GraphPage::ToolbarControl : public ToolControl {
public:
    ToolbarControl(QWidget* widget, QAction* action) : widget(widget), action(action) {}
    void setEnabled(bool enabled) override { widget->setEnabled(enabled); }
    void setVisible(bool visible) override { action->setVisible(visible); }

private:
    QWidget* widget;
    QAction* action;
};

GraphPage::GraphPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The offscreen platform gives the 3-D graph no OpenGL context (and it fails inside an X
    // server): the page then runs its graph without drawing it.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        graphView = new GraphView(chart, true, this);
        graphView->setObjectName(QStringLiteral("PlotPe3do"));
        layout->addWidget(graphView, 1);
        connect(graphView, &GraphView::wheelTurned, this, &GraphPage::wheelTurned);
    } else {
        auto* placeholder = new QLabel(QStringLiteral("The 3-D graph needs OpenGL."), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder, 1);
    }
    buildToolbar();
    // The clicked point's text has a row of its own, so that the tool bar keeps every control in
    // view down to the window's smallest width.
    layout->addWidget(dataValue);
    layout->addWidget(toolbar);

    chart.onDataHotSpot = [this](int subset, int point, bool) { hotSpot(subset, point); };
    chart.onMouseDown = [this](int button) {
        if (button == int(Qt::RightButton))
            refreshReported();
    };
}

GraphPage::~GraphPage()
{
    // The view listens to the chart member, which dies before the page's children would.
    delete graphView;
}

void GraphPage::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("GraphToolbar"));
    toolbar->setMovable(false);

    dataValue = new QLabel(QLatin1String(clickPrompt), this);
    dataValue->setObjectName(QStringLiteral("DataValueTxt"));
    dataValue->setFixedHeight(22);
    dataValue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dataValue->setAutoFillBackground(true);
    dataValue->setStyleSheet(QStringLiteral("background-color: #FFFFE1; color: black; padding-left: 3px;"));

    inTarget = new QLabel(QStringLiteral("0"), toolbar);
    inTarget->setObjectName(QStringLiteral("DataValueInTargetTxt"));
    inTarget->setFixedSize(185, 22);
    inTarget->setFrameShape(QFrame::Panel);
    inTarget->setFrameShadow(QFrame::Sunken);
    toolbar->addWidget(inTarget);

    pointSize = new QSlider(Qt::Horizontal, toolbar);
    pointSize->setObjectName(QStringLiteral("PointSizeTrBar"));
    pointSize->setRange(0, 3);
    pointSize->setPageStep(1);
    pointSize->setValue(1);
    pointSize->setTickPosition(QSlider::TicksAbove);
    pointSize->setFixedWidth(90);
    pointSize->setToolTip(QStringLiteral("Point size"));
    pointSizeControl = std::make_unique<ToolbarControl>(pointSize, toolbar->addWidget(pointSize));

    auto button = [this](const char* name, const QString& text, const QIcon& icon, const QString& hint) {
        auto* b = new QToolButton(toolbar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(icon);
        b->setToolTip(hint);
        return b;
    };
    QStyle* st = style();
    maximizeButton = button("MaximizeBtn", QStringLiteral("Maximize"), st->standardIcon(QStyle::SP_TitleBarMaxButton),
                            QStringLiteral("Maximize"));
    toolbar->addWidget(maximizeButton);
    gridLines = button("GridBtn", QStringLiteral("Grid"), st->standardIcon(QStyle::SP_FileDialogListView),
                       QStringLiteral("Show grid line"));
    gridLines->setCheckable(true);
    gridLines->setChecked(true);
    gridControl = std::make_unique<ToolbarControl>(gridLines, toolbar->addWidget(gridLines));
    toolbar->addSeparator();
    printButton = button("PrintBtn", QStringLiteral("Print"), QIcon::fromTheme(QStringLiteral("document-print")),
                         QStringLiteral("print"));
    toolbar->addWidget(printButton);
    exportButton =
        button("ExportBtn", QStringLiteral("Export"), QIcon(QStringLiteral(":/icons/export.png")), QStringLiteral("Export"));
    toolbar->addWidget(exportButton);

    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto* label = new QLabel(QStringLiteral("   Survey number :"), toolbar);
    label->setObjectName(QStringLiteral("Label4"));
    toolbar->addWidget(label);
    surveyNumbers = new QComboBox(toolbar);
    surveyNumbers->setObjectName(QStringLiteral("ListNumberSurvey"));
    surveyNumbers->setEditable(true);
    surveyNumbers->setInsertPolicy(QComboBox::NoInsert);
    // A survey may use millions of numbers: the list makes the texts it shows, its width comes
    // from the widest text's length and its rows share one height, so that no item is measured.
    surveyNumberItems = new SurveyNumberModel(surveyNumbers);
    auto* rows = new QListView(surveyNumbers);
    rows->setUniformItemSizes(true);
    surveyNumbers->setView(rows);
    surveyNumbers->setModel(surveyNumberItems);
    surveyNumbers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    surveyNumbers->setMinimumContentsLength(surveyNumberItems->widestText());
    surveyNumbers->completer()->setCompletionMode(QCompleter::InlineCompletion);
    surveyNumbers->setEditText(QStringLiteral("All"));
    surveyNumbers->setMinimumWidth(80);
    toolbar->addWidget(surveyNumbers);

    // Each command reports its own failure: the page stays usable.
    auto guarded = [](auto&& command) {
        try {
            command();
        } catch (const std::exception& e) {
            prompt().showMessage(QString::fromStdString(e.what()));
        }
    };
    connect(pointSize, &QSlider::valueChanged, this, [this, guarded](int position) {
        guarded([&] { plot.setPointSize(graphtab::pointSizeIndexForPosition(position)); });
    });
    connect(maximizeButton, &QToolButton::clicked, this, [this, guarded] { guarded([&] { plot.maximize(); }); });
    connect(gridLines, &QToolButton::clicked, this,
            [this, guarded] { guarded([&] { plot.showGridLines(gridLines->isChecked()); }); });
    connect(printButton, &QToolButton::clicked, this, [this, guarded] { guarded([&] { plot.showPrintDialog(); }); });
    connect(exportButton, &QToolButton::clicked, this, [this, guarded] { guarded([&] { plot.showExportDialog(); }); });
    // Typing and picking change the text; the program's own changes block the signal.
    connect(surveyNumbers, &QComboBox::editTextChanged, this, [this] { refreshReported(); });
}

void GraphPage::setSurvey(const KelverGrid* grid, const Anomaly* target)
{
    survey = grid;
    targetBox = target;
}

void GraphPage::surveyReplaced()
{
    dataValue->setText(QLatin1String(clickPrompt));
}

void GraphPage::pageShown()
{
    if (!survey)
        return;
    const QString previous = surveyNumbers->currentText();
    {
        const QSignalBlocker blocker(surveyNumbers);
        if (surveyNumberItems->update(*survey))
            surveyNumbers->setMinimumContentsLength(surveyNumberItems->widestText());
        surveyNumbers->setCurrentIndex(0);
        surveyNumbers->setEditText(surveyNumberItems->keptChoice(previous));
    }
    refreshGraph();
}

void GraphPage::refreshGraph()
{
    if (!survey || !targetBox)
        return;
    gate.run([this] {
        plot.setPointSize(graphtab::pointSizeIndexForPosition(pointSize->value()));
        const int filter = graphtab::surveyNumberFilter(surveyNumbers->currentText());
        plot.buildGraph(*pointSizeControl, *gridControl, *survey, *targetBox, filter);
        QCoreApplication::processEvents();
        inTarget->setText(
            graphtab::inTargetCaption(targetBox->getShow() != 0, plot.getCountInTarget(), plot.getCountTotal()));
    });
}

void GraphPage::refreshReported()
{
    try {
        refreshGraph();
    } catch (const std::exception& e) {
        prompt().showMessage(QString::fromStdString(e.what()));
    }
}

void GraphPage::hotSpot(int subset, int point)
{
    dataValue->setText(plot.getPointLabel(subset, point));
    // The line shows before the highlight, which recolours every plotted point.
    dataValue->repaint();
    if (survey && targetBox)
        plot.highlightPoint(subset, point, *targetBox, *survey);
}

void GraphPage::zoomIn()
{
    plot.zoomIn();
}

void GraphPage::zoomOut()
{
    plot.zoomOut();
}
