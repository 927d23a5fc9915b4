// Selection, drag, pan and move-all on the satellite map.
#include "map/MapGestures.h"

#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

// The interval starts at construction, so an immediate due() is false. `clock` must be declared
// before `last` in the class, since `last` is initialised by calling it.
RepaintThrottle::RepaintThrottle(Clock c) : clock(std::move(c)), last(clock()) {}

void RepaintThrottle::stamp()
{
    last = clock();
}

// A false answer leaves `last` alone, so frequent calls cannot postpone the next repaint.
bool RepaintThrottle::due()
{
    const auto now = clock();
    if (now - last < interval)
        return false;
    last = now;
    return true;
}

QPointF mapPointAt(const MapViewState& state, QPointF pixel)
{
    return pixel - state.origin + state.scroll;
}

QPoint integerMapPointAt(const MapViewState& state, QPointF pixel)
{
    const QPointF p = mapPointAt(state, pixel);
    return {truncToInt(p.x()), truncToInt(p.y())};
}

bool pressSelect(MapViewState& state, QPointF pixel)
{
    const QPoint p = integerMapPointAt(state, pixel);
    const float px = static_cast<float>(p.x());
    const float py = static_cast<float>(p.y());
    // Cleared before the search, so a miss deselects and at most one list holds a selection. The
    // first hit wins, in list order.
    state.selected = {-1, -1, -1};
    for (int k = 0; k < markerListCount; ++k) {
        const auto& list = state.markers[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const MarkerRect& m = list[i];
            // Right and bottom edges are excluded: markers that touch do not share a pixel.
            if (m.left <= px && px < m.right && m.top <= py && py < m.bottom) {
                state.selected[static_cast<std::size_t>(k)] = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

void pressPan(MapViewState& state, QPointF pixel)
{
    state.panStart = mapPointAt(state, pixel);
}

void pressMoveAll(MapViewState& state, QPoint pixel)
{
    state.moveAllStart = pixel;
}

bool dragSelected(MapViewState& state, QPointF pixel)
{
    const int k = state.selectedList();
    if (k < 0)
        return false;
    const QPoint p = integerMapPointAt(state, pixel);
    const int h = state.markerSize / 2;
    MarkerRect& m = state.markers[static_cast<std::size_t>(k)][static_cast<std::size_t>(state.selected[k])];
    m.left = static_cast<float>(p.x() - h);
    m.top = static_cast<float>(p.y() - h);
    m.right = static_cast<float>(p.x() - h + state.markerSize);
    m.bottom = static_cast<float>(p.y() - h + state.markerSize);
    return true;
}

void pan(MapViewState& state, QPointF pixel)
{
    // The start is a fixed map point, so steps do not accumulate error. With origin 100 and scroll
    // 20, a press at 150 stores 70; dragging to 160 gives origin 110.
    state.origin = state.scroll + (pixel - state.panStart);
}

GeoCoords moveAllStep(MapViewState& state, QPoint pixel, const GeoCoords& origin)
{
    const int dx = pixel.x() - state.moveAllStart.x();
    const int dy = pixel.y() - state.moveAllStart.y();
    // Each step measures from the previous one; moveAllShift keeps the total, which the drop
    // subtracts again.
    state.moveAllStart = pixel;
    state.moveAllShift += QPointF(dx, dy);
    for (auto& list : state.markers) {
        for (MarkerRect& m : list) {
            m.left += static_cast<float>(dx);
            m.right += static_cast<float>(dx);
            m.top += static_cast<float>(dy);
            m.bottom += static_cast<float>(dy);
        }
    }
    // Without a positive scale pixels have no length in metres: the markers have moved, but the
    // origin is returned unchanged.
    if (!(state.pixelsPerMetre > 0))
        return origin;
    // Screen y grows downwards, hence bearing 180 for dy. At 2 pixels per metre, dx = 30 moves the
    // origin 15 m east.
    const double longitude = longitudeOf(destinationPoint(origin, dx / state.pixelsPerMetre, 90.0));
    const double latitude = latitudeOf(destinationPoint(origin, dy / state.pixelsPerMetre, 180.0));
    return makeGeoCoords(latitude, longitude);
}
