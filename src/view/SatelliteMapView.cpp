// The satellite map widget: background image, markers, mouse and wheel.
#include "view/SatelliteMapView.h"

#include "logging/NorvaneLogger.h"
#include "map/MapSurvey.h"
#include "model/KelverGrid.h"
#include "platform/prompt/Prompt.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

// Draws the survey's electrodes as markers over a satellite image and turns mouse and wheel input
// into selection, panning, zooming and edits of the survey. Everything that moves or scales the
// picture goes through the shared view state; after a change, refreshImages picks and loads the
// image, layoutImage places it, and a repaint draws both, in that order. Press, move and release
// form one gesture, tracked by the dragging and markerMoved flags. The source must not be null, as
// it is used unchecked, and the survey must outlive the widget.
SatelliteMapView::SatelliteMapView(MapSurvey& s, std::unique_ptr<MapImageSource> src, QWidget* parent)
    : QWidget(parent), survey(s), source(std::move(src))
{
    setObjectName(QStringLiteral("map"));
    setMouseTracking(false);
    setMinimumSize(50, 50);
    // A finished download only announces itself: refreshImages asks the source again which image
    // suits the present view, so a file that arrives after a zoom is not shown by mistake.
    connect(source.get(), &MapImageSource::downloadFinished, this, [this] {
        refreshImages();
        layoutImage();
        update();
    });
}

SatelliteMapView::~SatelliteMapView() = default;

void SatelliteMapView::rebuild()
{
    // The markers are laid out from the grid anew, so a drag in progress loses its moved state and
    // its release counts as a plain click. Listeners are told last, when markers and selection
    // already agree with the grid.
    throttle.stamp();
    if (survey.hasGrid()) {
        rebuildMapMarkers(state, survey.grid(), width(), height());
        refreshImages();
        layoutImage();
    } else {
        state.markers = {};
        state.owners = {};
        state.selected = {-1, -1, -1};
    }
    markerMoved = false;
    update();
    emit selectionChanged();
    emit dropped(MapDropOutcome{});
}

void SatelliteMapView::centre()
{
    // The pan values are put back before rebuild, which lays out markers and image from this
    // state.
    state.origin = QPointF(20.0, 20.0);
    state.scroll = QPointF(0, 0);
    state.panStart = QPointF(0, 0);
    rebuild();
}

void SatelliteMapView::resetView()
{
    // No image is asked for here; until a later refresh only the background and the markers are
    // drawn.
    clearImage();
    state.resetView();
    update();
}

void SatelliteMapView::zoomIn()
{
    // The centre is taken in floating point: a width of 401 gives 200.5, where the integer
    // rectangle would give 200.
    zoomAbout(true, QRectF(rect()).center());
}

void SatelliteMapView::zoomOut()
{
    zoomAbout(false, QRectF(rect()).center());
}

void SatelliteMapView::zoomAbout(bool in, QPointF anchor)
{
    if (!survey.hasGrid())
        return;
    // When the helper reports no zoom, the image is neither asked for again nor laid out.
    if (in ? zoomMapIn(state, survey.grid(), anchor) : zoomMapOut(state, survey.grid(), anchor))
        afterZoom();
}

void SatelliteMapView::reloadServiceSettings()
{
    // The status is brought up to date even while the map is hidden; only the fetch waits.
    source->reloadSettings();
    updateStatus();
    // A hidden map fetches when its tab is shown.
    if (isVisible())
        afterZoom();
}

void SatelliteMapView::afterZoom()
{
    refreshImages();
    layoutImage();
    update();
}

void SatelliteMapView::setTool(MapTool t)
{
    activeTool = t;
    setCursor(t == MapTool::Move ? Qt::PointingHandCursor : t == MapTool::MoveAll ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void SatelliteMapView::setColours(const MarkerColours& c)
{
    colours = c;
    update();
}

void SatelliteMapView::clearImage()
{
    // Image, name, request and area are dropped together, since layoutImage and the early return
    // in refreshImages rely on them describing the same image.
    image = QImage();
    shownName.clear();
    shownRequest.reset();
    imageArea = QRectF();
}

// Leaves the image's place untouched, so callers follow it with layoutImage.
void SatelliteMapView::refreshImages()
{
    if (!survey.hasGrid())
        return;
    const std::optional<MapRequest> shown = source->refresh(survey.grid(), width(), height(), state.pixelsPerMetre);
    updateStatus();
    // No level fits: whatever was shown stays.
    if (!shown)
        return;
    const QString name = cacheFileName(*shown);
    const QString path = source->cache().pathOf(name);
    // A null image does not count as shown, so an image still awaited or one that failed to decode
    // is tried again at the next refresh.
    if (name == shownName && !image.isNull() && source->cache().contains(name))
        return;
    clearImage();
    // Name and request are kept even when the file is not in the cache yet: resizeEvent goes by
    // the name, and layoutImage can already place the area.
    shownName = name;
    shownRequest = shown;
    if (path.isEmpty() || !source->cache().contains(name))
        return;
    QImageReader reader(path, "png");
    // The cache holds only images the planner asked for: never more than 3840 pixels a side.
    reader.setAllocationLimit(64);
    // The size comes from the header, so an oversized image is turned down before it is decoded.
    // An unreadable header gives -1 by -1, which passes both limits and leaves the failure to the
    // read.
    const QSize size = reader.size();
    if (size.width() > 2 * 1920 || size.height() > 2 * 1920 || !reader.read(&image)) {
        NorvaneLogger::error() << "map image " << name.toStdString() << " cannot be read : "
                               << reader.errorString().toStdString() << std::endl;
        // A failed read may leave a partly filled image; a null one keeps paintEvent from drawing
        // it.
        image = QImage();
        source->discardBroken(name);
        // Fetched again once, unless it failed before.
        source->refresh(survey.grid(), width(), height(), state.pixelsPerMetre);
        updateStatus();
    }
}

void SatelliteMapView::updateStatus()
{
    const QString text = source->statusText();
    // Called after each refresh, so only a changed text is passed on.
    if (text != status) {
        status = text;
        emit statusChanged(status);
    }
}

void SatelliteMapView::layoutImage()
{
    if (!survey.hasGrid() || !shownRequest)
        return;
    imageArea = mapImageRect(state, survey.grid(), *shownRequest);
}

void SatelliteMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until a first image has been asked for, the name is empty and a resize fetches nothing.
    if (survey.hasGrid() && !shownName.isEmpty()) {
        refreshImages();
        // Another level may be shown now: where it lies follows from its own centre.
        layoutImage();
    }
}

void SatelliteMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRect view = rect();
    if (!image.isNull() && imageArea.width() > 0 && imageArea.height() > 0) {
        // Only the visible part, straight from the decoded image: no scaled copy is built.
        // Whole pixels on the screen; the part of the image they show is taken to the sub-pixel.
        const QRect target = imageArea.intersected(QRectF(view)).toAlignedRect().intersected(view);
        if (!target.isEmpty()) {
            // Image pixels per screen pixel. With a 2000 pixel image laid over 1000 screen pixels
            // from x = -100.5, fx is 2, and a target starting at 0 reads from image column 201.
            const double fx = image.width() / imageArea.width();
            const double fy = image.height() / imageArea.height();
            const QRectF from((target.x() - imageArea.x()) * fx, (target.y() - imageArea.y()) * fy,
                              target.width() * fx, target.height() * fy);
            painter.drawImage(QRectF(target), image, from);
        }
    }
    for (int k = 0; k < markerListCount; ++k) {
        const MarkerListColours c = coloursOfList(colours, k);
        const auto& list = state.markers[static_cast<std::size_t>(k)];
        auto draw = [&](const MarkerRect& m, std::uint32_t fill) {
            const std::optional<QRect> r = markerPaintRect(m, state, view);
            if (!r || r->width() <= 0 || r->height() <= 0)
                return;
            painter.fillRect(*r, QColor::fromRgb(c.border));
            // The border is 2 pixels on each side: a 10 x 10 marker has a 6 x 6 filling, and one
            // of 4 x 4 or less is all border.
            const QRect inside = r->adjusted(2, 2, -2, -2);
            if (inside.width() > 0 && inside.height() > 0)
                painter.fillRect(inside, QColor::fromRgb(fill));
        };
        for (const MarkerRect& m : list)
            draw(m, c.fill);
        // Drawn a second time, after its list, so that neighbours in the list do not cover it. An
        // index of -1, or one past the end, draws nothing extra.
        const int selected = state.selected[static_cast<std::size_t>(k)];
        if (selected >= 0 && static_cast<std::size_t>(selected) < list.size())
            draw(list[static_cast<std::size_t>(selected)], c.selectedFill);
    }
}

void SatelliteMapView::mousePressEvent(QMouseEvent* event)
{
    dragging = true;
    markerMoved = false;
    const QPointF at = event->position();
    switch (activeTool) {
    case MapTool::MoveAll:
        pressMoveAll(state, at.toPoint());
        break;
    case MapTool::Select: {
        // pressSelect changes the state in place, so a copy is needed to tell whether the
        // selection really changed.
        const std::array<int, 3> before = state.selected;
        pressSelect(state, at);
        update();
        if (before != state.selected)
            emit selectionChanged();
        break;
    }
    case MapTool::Move:
        pressPan(state, at);
        window()->setCursor(Qt::DragMoveCursor);
        break;
    case MapTool::None:
        break;
    }
}

void SatelliteMapView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag needs both the left button held and a press that this widget received.
    if (!(event->buttons() & Qt::LeftButton) || !dragging)
        return;
    const QPointF at = event->position();
    switch (activeTool) {
    case MapTool::MoveAll:
        if (survey.hasGrid()) {
            // The survey's origin follows each mouse move, while repaints are throttled; the step
            // is recorded once, on release.
            const GeoCoords origin = moveAllStep(state, at.toPoint(), survey.grid().getOrigin());
            survey.moveOrigin(origin);
            markerMoved = true;
            if (throttle.due())
                update();
        }
        break;
    case MapTool::Select:
        // Only the marker in the view state moves here. The survey is changed on release, so a
        // refused drop has nothing to undo in it.
        if (dragSelected(state, at)) {
            markerMoved = true;
            if (throttle.due())
                update();
        }
        break;
    case MapTool::Move:
        pan(state, at);
        // The pan itself is applied at each move; a layout skipped by the throttle is made up for
        // on release.
        if (throttle.due()) {
            layoutImage();
            update();
        }
        break;
    case MapTool::None:
        break;
    }
}

void SatelliteMapView::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging)
        return;
    dragging = false;
    if (activeTool == MapTool::Select) {
        MapDropOutcome outcome;
        // The outcome is filled by hand from the selected marker, so that the strip shows it
        // without going through the drop logic.
        if (!markerMoved) {
            // A click without a drag changes nothing: it only shows what it selected.
            outcome.list = state.selectedList();
            if (outcome.list >= 0 && survey.hasGrid()) {
                const std::size_t i = static_cast<std::size_t>(state.selected[static_cast<std::size_t>(outcome.list)]);
                outcome.owner = state.owners[static_cast<std::size_t>(outcome.list)][i];
                outcome.result = MapDropOutcome::Result::Unchanged;
                outcome.holderName = outcome.list == receiverMarkers ? QStringLiteral("Kr") : QStringLiteral("In");
                // Rows are receivers and dipoles, columns the electrode index, clamped to 0..2. In
                // the dipole row, 1 and 2 both read CB, so index 2 of a dipole shows as CB.
                static const char* names[2][3] = {{"P1", "P2", "P3"}, {"CA", "CB", "CB"}};
                outcome.electrodeName = QString::fromLatin1(
                    names[outcome.list == receiverMarkers ? 0 : 1][std::clamp(outcome.owner.electrode, 0, 2)]);
                outcome.electrode = markerElectrode(survey.grid(), outcome.list, outcome.owner);
            }
        } else if (survey.hasGrid()) {
            outcome = dropSelectedMarker(state, survey.grid(), survey.gridValues(), survey.target());
            if (outcome.result == MapDropOutcome::Result::Refused)
                prompt().showMessage(outcome.message);
            if (outcome.result == MapDropOutcome::Result::Moved) {
                // Forgetting the image first matters when the new frame has no fitting level:
                // refreshImages would otherwise leave the old image up.
                if (outcome.frameChanged)
                    clearImage();
                survey.applyDrop(outcome);
                if (outcome.frameChanged) {
                    // The grid grew under the dropped marker, which stays where it was let go.
                    keepScaleFor(state, survey.grid());
                    refreshImages();
                    layoutImage();
                }
            }
        }
        // Sent after applyDrop, since the page reads the grid's spacing and frame to write the
        // position.
        emit dropped(outcome);
    } else if (activeTool == MapTool::Move) {
        window()->unsetCursor();
        layoutImage();
    }
    // The whole drag becomes one recorded step; a press and release without a move records
    // nothing.
    if (activeTool == MapTool::MoveAll && markerMoved)
        survey.recordMove();
    markerMoved = false;
    update();
}

void SatelliteMapView::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the event is ignored, which lets Qt offer it to the parent widget.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    // A usual wheel notch is 120, but fine wheels and touchpads send less, so the remainder is
    // carried over: three events of 50 add up to 150, which zooms one step and keeps 30.
    wheelSteps += event->angleDelta().y();
    // The ground under the mouse stays under it.
    while (wheelSteps >= 120) {
        wheelSteps -= 120;
        zoomAbout(true, event->position());
    }
    while (wheelSteps <= -120) {
        wheelSteps += 120;
        zoomAbout(false, event->position());
    }
}
