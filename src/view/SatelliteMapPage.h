#pragma once

#include "model/GeoCoords.h"

#include "view/SatelliteMapView.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The Satellite map tab: its tool bar (Select, Move, Move all electrodes, Center map), the map,
// the electrode info strip and the status line.
class SatelliteMapPage : public QWidget {
    Q_OBJECT
public:
    SatelliteMapPage(MapSurvey& survey, std::unique_ptr<MapImageSource> source, QWidget* parent = nullptr);

    SatelliteMapView& view() { return *mapView; }
    QToolButton* selectButton() const { return selectTool; }
    QToolButton* moveButton() const { return moveTool; }
    QToolButton* moveAllElectrodesButton() const { return moveAllTool; }
    QToolButton* centerButton() const { return centerTool; }
    QWidget* infoStrip() const { return strip; }
    QLabel* electrodeLatLong() const { return latLong; }
    // Writes the position text of the selected marker's electrode (the selection panel's refresh).
    void setSelectedPositionText(const QString& text);
    // The form of the position texts from now on.
    void setCoordinateForm(CoordinateFormat form) { coordinateForm = form; }

private:
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
    void toolClicked(QToolButton* clicked);
    void showDrop(const MapDropOutcome& outcome);

    SatelliteMapView* mapView = nullptr;
    MapSurvey& survey;
    QToolButton* selectTool = nullptr;
    QToolButton* moveTool = nullptr;
    QToolButton* moveAllTool = nullptr;
    QToolButton* centerTool = nullptr;
    QWidget* strip = nullptr;
    QLabel* nameApp = nullptr;
    QLabel* idApp = nullptr;
    QLabel* nameElectrode = nullptr;
    QLabel* electrodeX = nullptr;
    QLabel* electrodeY = nullptr;
    QLabel* latLong = nullptr;
    QLabel* statusLine = nullptr;
};
