// The Satellite map tab: tools, map, info strip and status line.
#include "view/SatelliteMapPage.h"

#include "map/MapSurvey.h"
#include "model/KelverGrid.h"
#include "platform/text/NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the page around a map widget and keeps its tools, info strip and status line in step with
// it. The tool buttons pass a choice down to the map through toolClicked, while the map reports
// back by signals: each drop outcome goes to showDrop, which fills or hides the strip, and each
// new status text goes to the bottom line. The page edits nothing in the survey itself; it reads
// the grid only to turn an electrode into position texts. The file-local helpers make the buttons
// and labels, whose parent widget owns them.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, bool checkable)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setText(hint);
    button->setCheckable(checkable);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The width is only a minimum, so a longer text can still widen the box.
QLabel* sunken(QWidget* parent, const char* name, int width)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(width);
    return label;
}

QLabel* bold(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The font is changed on a copy and set back, as a label's own font cannot be altered in
    // place; family and size stay the inherited ones.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The survey is held by reference and must outlive the page. The image source passes through to
// the map view, which becomes its owner.
SatelliteMapPage::SatelliteMapPage(MapSurvey& s, std::unique_ptr<MapImageSource> source, QWidget* parent)
    : QWidget(parent), survey(s)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar4"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 0, 2, 0);
    selectTool = toolButton(bar, "selectButton", QStringLiteral("Select"), true);
    moveTool = toolButton(bar, "moveButton", QStringLiteral("Move"), true);
    moveAllTool = toolButton(bar, "moveAllElectrodesButton", QStringLiteral("Move all electrodes"), true);
    centerTool = toolButton(bar, "centerButton", QStringLiteral("Center map"), false);
    // Checking a button from code does not emit clicked, so toolClicked does not run here and the
    // view starts with the tool it was constructed with.
    selectTool->setChecked(true);
    for (QToolButton* b : {selectTool, moveTool, moveAllTool, centerTool})
        barLayout->addWidget(b);
    barLayout->addStretch();
    layout->addWidget(bar);

    mapView = new SatelliteMapView(survey, std::move(source), this);
    // The stretch factor of 1 gives the map all the spare height; the bar, strip and status line
    // keep their own.
    layout->addWidget(mapView, 1);

    strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("infoSelectedElectrode"));
    strip->setFixedHeight(41);
    auto* stripLayout = new QHBoxLayout(strip);
    nameApp = bold(strip, "nameApp");
    idApp = sunken(strip, "idApp", 38);
    nameElectrode = bold(strip, "nameElectrode");
    electrodeX = sunken(strip, "electrodeX", 43);
    electrodeY = sunken(strip, "electrodeY", 43);
    latLong = sunken(strip, "electrodeLatLong", 188);
    stripLayout->addWidget(nameApp);
    stripLayout->addWidget(idApp);
    stripLayout->addWidget(nameElectrode);
    stripLayout->addWidget(new QLabel(QStringLiteral("X :"), strip));
    stripLayout->addWidget(electrodeX);
    stripLayout->addWidget(new QLabel(QStringLiteral("Y :"), strip));
    stripLayout->addWidget(electrodeY);
    stripLayout->addWidget(latLong);
    stripLayout->addStretch();
    strip->hide();
    layout->addWidget(strip);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("mapStatus"));
    statusLine->hide();
    layout->addWidget(statusLine);

    // The signal is clicked and not toggled, so the setChecked(false) calls in toolClicked do not
    // call it again.
    for (QToolButton* b : {selectTool, moveTool, moveAllTool})
        connect(b, &QToolButton::clicked, this, [this, b] { toolClicked(b); });
    // The hide must come last: centre() rebuilds the map, which emits dropped and so runs showDrop
    // before it returns.
    connect(centerTool, &QToolButton::clicked, this, [this] {
        mapView->centre();
        strip->hide();
    });
    connect(mapView, &SatelliteMapView::dropped, this, &SatelliteMapPage::showDrop);
    // An empty status hides the line, which gives its height back to the map.
    connect(mapView, &SatelliteMapView::statusChanged, this, [this](const QString& text) {
        statusLine->setText(text);
        statusLine->setVisible(!text.isEmpty());
    });
}

void SatelliteMapPage::toolClicked(QToolButton* clicked)
{
    // Not grouped: the clicked button keeps its own new state and raises the other two.
    for (QToolButton* b : {selectTool, moveTool, moveAllTool}) {
        if (b != clicked)
            b->setChecked(false);
    }
    // Clicking the tool that is already down raises it, so no button is checked and the map gets
    // None: a press on it then acts on no marker.
    MapTool tool = MapTool::None;
    if (clicked->isChecked())
        tool = clicked == selectTool ? MapTool::Select : clicked == moveTool ? MapTool::Move : MapTool::MoveAll;
    // setTool sets a cursor too, an arrow for None, so the clicked tool's cursor has to be set
    // after it.
    mapView->setTool(tool);
    // The cursor is the clicked tool's, whatever its new state.
    mapView->setCursor(clicked == moveTool      ? Qt::PointingHandCursor
                       : clicked == moveAllTool ? Qt::SizeAllCursor
                                                : Qt::ArrowCursor);
}

// Outcomes that are refused or unchanged fill the strip as well; only a missing marker or a
// missing grid hides it. The grid is read after that check, because the position texts need its
// spacing and frame.
void SatelliteMapPage::showDrop(const MapDropOutcome& outcome)
{
    if (outcome.result == MapDropOutcome::Result::NoMarker || !survey.hasGrid()) {
        strip->hide();
        return;
    }
    const KelverGrid& grid = survey.grid();
    nameApp->setText(outcome.holderName);
    idApp->setText(QString::number(outcome.owner.holderId));
    nameElectrode->setText(outcome.electrodeName);
    electrodeX->setText(numbertext::fixed(outcome.electrode.getXMeters(grid.getSpacingX()), 6, 2));
    electrodeY->setText(numbertext::fixed(outcome.electrode.getYMeters(grid.getSpacingY()), 6, 2));
    // The form is read at each drop, so a changed form shows here only with the next drop or
    // through setSelectedPositionText.
    latLong->setText(outcome.electrode.getCoordinateText(grid.frame(), coordinateForm, false));
    strip->show();
}

// Replaces the position alone and does not show the strip; the next drop that fills the strip
// overwrites it.
void SatelliteMapPage::setSelectedPositionText(const QString& text)
{
    latLong->setText(text);
}
