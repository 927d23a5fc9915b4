#pragma once

#include "model/GridFrame.h"

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class Electrode;
class KelverGrid;

// One marker square in marker space: map pixels relative to grid point (1, 1), before the map's
// origin and scroll are applied. Single precision, as the worked values of the map expect.
struct MarkerRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const MarkerRect&) const = default;
};

// The electrode a marker stands for: holder id and electrode index (0 P1, 1 P2, 2 P3 of a
// receiver; 0 CA, 1 CB of a dipole).
struct MarkerOwner {
    std::int32_t holderId = 0;
    std::int32_t electrode = 0;
    bool operator==(const MarkerOwner&) const = default;
};

// The three marker lists: receiver electrodes, electrodes of dipoles lying wholly on the grid,
// electrodes of every other dipole (poles, dipoles reaching beyond the grid).
enum MarkerList : int { receiverMarkers = 0, dipoleMarkers = 1, poleMarkers = 2 };
inline constexpr int markerListCount = 3;

// Everything the satellite map draws from and the mouse works on. A marker-space point (mx, my)
// is drawn at origin + (mx, my) - scroll.
struct MapViewState {
    std::array<std::vector<MarkerRect>, markerListCount> markers;
    std::array<std::vector<MarkerOwner>, markerListCount> owners;
    std::array<int, markerListCount> selected{-1, -1, -1};
    int markerSize = 10;
    // Map pixels per metre; 0 until the next rebuild fits the grid to the view.
    double pixelsPerMetre = 0.0;
    // The scale the grid was fitted at, and the wheel notches zoomed from it: the scale is always
    // the fitted one times a whole power of mapZoomStep, so zooming back returns to it exactly.
    double fittedPixelsPerMetre = 0.0;
    int zoomNotches = 0;
    // The node spans (turned extents in metres) the scale is for: the one it was fitted to and
    // those the map's own drops made since, so that undoing a drop keeps the view. A rebuild for
    // any other span, a new or resized grid, fits it anew. Empty until the scale is set.
    std::vector<std::pair<double, double>> spansOfScale;
    QPointF origin{20.0, 20.0};
    QPointF scroll{0.0, 0.0};
    QPointF panStart{0.0, 0.0};
    QPoint moveAllStart{0, 0};
    // How far move-all steps carried the markers since they were last placed on their electrodes:
    // the grid moved on the ground under them, so the background image stays where it was.
    QPointF moveAllShift{0.0, 0.0};

    // The first list (0, 1, 2) holding a selection, or -1.
    int selectedList() const;
    // What opening a survey does: the next rebuild fits the new grid.
    void resetView();
};

// The marker square of an electrode at the given scale, centred on its metric offset turned by
// the grid azimuth. An unplaced electrode sits on grid point (1, 1).
MarkerRect markerRectFor(const Electrode& electrode, const KelverGrid& grid, double pixelsPerMetre, int markerSize);

// Top-left corner of the node span turned by the grid azimuth, at `pixelsPerMetre` (metres when
// it is 1); (0, 0) for an azimuth of exactly 0.
QPointF rotatedSpanCorner(const KelverGrid& grid, double pixelsPerMetre);

// Width and height in metres of the node span turned by the grid azimuth.
std::pair<double, double> nodeSpanExtent(const KelverGrid& grid);

// Throws the markers away and makes them anew from every placed electrode of the model, fitting
// the scale to a view of `viewWidth` x `viewHeight` when none is set or the grid's span is not the
// one the scale is for (the grid then starts at the view's corner again). Clears the selection.
void rebuildMapMarkers(MapViewState& state, const KelverGrid& grid, int viewWidth, int viewHeight);

// The map changed the grid's span itself (a drop that grew it): its scale stays for the new span.
void keepScaleFor(MapViewState& state, const KelverGrid& grid);

// Whether the marker, drawn on the map, meets the rectangle (edges that touch count).
bool isMarkerVisible(int top, int left, int right, int bottom, const MarkerRect& marker, const MapViewState& state);

// The integer rectangle a visible marker is painted in (edges truncated toward zero); nothing for
// a marker outside the view rectangle, so that far markers never reach an integer conversion.
std::optional<QRect> markerPaintRect(const MarkerRect& marker, const MapViewState& state, const QRect& view);

using FloatPoint = std::pair<float, float>;
// Corners of the axis-aligned bounding box: (min x, min y), (max x, min y), (max x, max y), (min x, max y).
std::array<FloatPoint, 4> boundingBoxCorners(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3);

// Brings a marker from the old scale to the current one about its centre; an old scale of 0
// leaves it alone.
void scaleMarker(MarkerRect& marker, double oldPixelsPerMetre, double newPixelsPerMetre, int markerSize);

// One wheel notch or zoom command multiplies the scale by the fourth root of 2: four notches make
// one level of the map images, each of which doubles the scale of the one before.
inline constexpr double mapZoomStep = 1.189207115002721; // 2^(1/4)
// Zooming out stops at a quarter of the fitted scale (8 notches): the whole grid is small already.
inline constexpr int mapZoomOutNotches = 8;
// Zooming in stops at 100 pixels a metre (a centimetre a pixel, well past the finest image), or at
// the fitted scale when that is finer.
inline constexpr double mapFinestPixelsPerMetre = 100.0;

// One zoom step about the map pixel `anchor` (the mouse, or the view's centre for a command): the
// ground under it stays there. None before the scale is fitted or past the limits. Returns whether
// the scale changed.
bool zoomMapIn(MapViewState& state, const KelverGrid& grid, QPointF anchor);
bool zoomMapOut(MapViewState& state, const KelverGrid& grid, QPointF anchor);

// After the grid changed size: the scroll follows the rotated node span and the origin moves
// with it, so that every marker keeps its place on the screen. Nothing for azimuth 0.
void followRotatedSpan(MapViewState& state, const KelverGrid& grid);

// The grid position (fractional, 1-based; a negative offset keeps its value) of a marker-space
// point: the exact inverse of the marker placement.
std::pair<double, double> mapPointToGridPosition(double px, double py, double pixelsPerMetre, const GridFrame& frame);
