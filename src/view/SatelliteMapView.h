#pragma once

#include "map/MapDrop.h"
#include "map/MapGestures.h"
#include "map/MapImageSource.h"
#include "map/MapViewState.h"
#include "map/MarkerColours.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class MapSurvey;

// The satellite map: the background image of the level that suits the scale, drawn only where it
// is visible, and the electrode markers over it; the mouse selects and drops markers, pans the
// map or moves the whole grid, Ctrl + wheel zooms about the mouse. It scrolls by itself (no
// scroll area).
class SatelliteMapView : public QWidget {
    Q_OBJECT
public:
    SatelliteMapView(MapSurvey& survey, std::unique_ptr<MapImageSource> source, QWidget* parent = nullptr);
    ~SatelliteMapView() override;

    // Markers anew from the survey, fitting the scale when none is set or the grid's span changed
    // other than by the map's own drops; clears the selection.
    void rebuild();
    // Center map: the grid back at its start position at the current zoom.
    void centre();
    // A survey was opened: no background, and the next rebuild fits the new grid.
    void resetView();
    // The zoom commands: the ground at the view's centre stays there.
    void zoomIn();
    void zoomOut();
    // The map service's settings were changed: read again, images fetched from now on.
    void reloadServiceSettings();

    void setTool(MapTool tool);
    MapTool tool() const { return activeTool; }
    void setColours(const MarkerColours& colours);

    const MapViewState& viewState() const { return state; }
    MapImageSource& imageSource() { return *source; }
    // The cache file shown, empty when none; the decoded image is kept while it is shown.
    const QString& shownImage() const { return shownName; }
    const QImage& backgroundImage() const { return image; }
    // Where the background image is drawn, in map pixels.
    QRectF backgroundArea() const { return imageArea; }
    QString statusText() const { return status; }

signals:
    // The marker selection changed (the selection panel follows).
    void selectionChanged();
    // A select-tool release: the info strip shows what it did (hidden for NoMarker).
    void dropped(const MapDropOutcome& outcome);
    void statusChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshImages();
    void layoutImage();
    void clearImage();
    void zoomAbout(bool in, QPointF anchor);
    void afterZoom();
    void updateStatus();

    MapSurvey& survey;
    std::unique_ptr<MapImageSource> source;
    MapViewState state;
    RepaintThrottle throttle;
    MapTool activeTool = MapTool::Select;
    MarkerColours colours;
    QImage image;
    QString shownName;
    // The request of the image shown: where it is drawn follows from the centre it asked for.
    std::optional<MapRequest> shownRequest;
    QRectF imageArea;
    QString status;
    bool dragging = false;
    bool markerMoved = false;
    int wheelSteps = 0;
};
