// The satellite map's view state: marker lists, the grid-to-map transform, fitting, zoom and the
// background's layout.
#include "map/MapViewState.h"

#include "model/GridCell.h"
#include "model/KelverGrid.h"
#include "model/Geodesy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Places the markers on the map: a position in metres is turned by the azimuth, multiplied by
// pixelsPerMetre into marker space, then moved by origin minus scroll to a view pixel.
// rebuildMapMarkers fits a scale when there is none and refills the lists; a zoom rescales those
// rectangles in place about an anchor. For a turned grid, scroll holds the corner of the rotated
// span and is computed anew when the scale or span changes. spansOfScale lists the node spans the
// current scale is kept for, and a rebuild for a span missing from it fits again.
constexpr double degrees = std::numbers::pi / 180.0;

constexpr std::size_t maxKeptSpans = 16;

std::vector<FloatPoint> spanCorners(double width, double height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
}

} // namespace

// The first list with a selection wins, in list order; -1 when no list has one.
int MapViewState::selectedList() const
{
    for (int k = 0; k < markerListCount; ++k) {
        if (selected[static_cast<std::size_t>(k)] != -1)
            return k;
    }
    return -1;
}

// The scale of 0 makes the next rebuildMapMarkers fit the grid afresh. Markers and selection are
// left as they are until then.
void MapViewState::resetView()
{
    origin = QPointF(20.0, 20.0);
    scroll = QPointF(0.0, 0.0);
    panStart = QPointF(0.0, 0.0);
    moveAllShift = QPointF(0.0, 0.0);
    pixelsPerMetre = 0.0;
    fittedPixelsPerMetre = 0.0;
    zoomNotches = 0;
    spansOfScale.clear();
}

// Turns the electrode's metres by the azimuth and scales only the centre, so a marker keeps its
// pixel size at each zoom. At azimuth 90 and 2 pixels per metre, a point 10 m along x has its
// centre at (0, 20); with markerSize 9 the half is 4 and the rectangle runs from (-4, 16) to (4,
// 24).
MarkerRect markerRectFor(const Electrode& electrode, const KelverGrid& grid, double pixelsPerMetre, int markerSize)
{
    const double a = grid.getAzimuth() * degrees;
    const double xm = electrode.getXMeters(grid.getSpacingX());
    const double ym = electrode.getYMeters(grid.getSpacingY());
    const double u = xm * std::cos(a) - ym * std::sin(a);
    const double v = xm * std::sin(a) + ym * std::cos(a);
    const int h = markerSize / 2;
    return {static_cast<float>(u * pixelsPerMetre - h), static_cast<float>(v * pixelsPerMetre - h),
            static_cast<float>(u * pixelsPerMetre + h), static_cast<float>(v * pixelsPerMetre + h)};
}

QPointF rotatedSpanCorner(const KelverGrid& grid, double pixelsPerMetre)
{
    if (grid.getAzimuth() == 0.0)
        return {0.0, 0.0};
    // A size counts the header column or row as well, so a size of 12 means nodes 1 to 11 and 10
    // spacings between them.
    const double w = (grid.getSizeX() - 2) * grid.getSpacingX() * pixelsPerMetre;
    const double h = (grid.getSizeY() - 2) * grid.getSpacingY() * pixelsPerMetre;
    double extentV = 0, extentU = 0, minV = 0, minU = 0;
    rotatedExtent(spanCorners(w, h), grid.getAzimuth() * degrees, extentV, extentU, minV, minU);
    // The V value is the horizontal one here, as in nodeSpanExtent, whereas in markerRectFor u is
    // horizontal.
    return {minV, minU};
}

// The size in metres of the upright box around the node span. It serves for the fit and, compared
// exactly, as the key that tells whether a scale belongs to a grid; moving the grid's origin does
// not change it.
std::pair<double, double> nodeSpanExtent(const KelverGrid& grid)
{
    const double width = grid.getSpacingX() * (grid.getSizeX() - 2);
    const double height = grid.getSpacingY() * (grid.getSizeY() - 2);
    if (grid.getAzimuth() == 0.0)
        return {width, height};
    double extentV = 0, extentU = 0, minV = 0, minU = 0;
    rotatedExtent(spanCorners(width, height), grid.getAzimuth() * degrees, extentV, extentU, minV, minU);
    return {extentV, extentU};
}

// The order matters: the scale is settled first, then the scroll that depends on it, then the
// rectangles. The selection is dropped together with the lists it belongs to.
void rebuildMapMarkers(MapViewState& state, const KelverGrid& grid, int viewWidth, int viewHeight)
{
    state.selected = {-1, -1, -1};
    state.scroll = QPointF(0.0, 0.0);
    state.moveAllShift = QPointF(0.0, 0.0);
    for (int k = 0; k < markerListCount; ++k) {
        state.markers[static_cast<std::size_t>(k)].clear();
        state.owners[static_cast<std::size_t>(k)].clear();
    }

    const std::pair<double, double> span = nodeSpanExtent(grid);
    auto& spans = state.spansOfScale;
    if (!spans.empty() && std::find(spans.begin(), spans.end(), span) == spans.end()) {
        // A scale zoomed for another grid says nothing about this one.
        state.pixelsPerMetre = 0.0;
        state.origin = QPointF(20.0, 20.0);
        state.panStart = QPointF(0.0, 0.0);
    }
    if (state.pixelsPerMetre == 0.0) {
        // The margin is 40 metres on each axis, and the smaller scale is taken so that both axes
        // fit. A view of 800 x 600 over a span of 160 x 260 gives 4 and 2, so the scale is 2.
        const double fitX = viewWidth / (span.first + 40.0);
        const double fitY = viewHeight / (span.second + 40.0);
        const double fit = fitY > fitX ? fitX : fitY;
        // A view of no size, or a grid of no span, fits nothing: the next rebuild tries again.
        state.pixelsPerMetre = std::isfinite(fit) && fit > 0 ? fit : 0.0;
        state.fittedPixelsPerMetre = state.pixelsPerMetre;
        state.zoomNotches = 0;
        // Emptied so that the fitted span becomes the first entry, the one keepScaleFor does not
        // drop.
        spans.clear();
    }
    // A scale fitted now, or set before any rebuild, is for the grid shown.
    if (spans.empty() && state.pixelsPerMetre > 0.0)
        spans.push_back(span);
    state.scroll = rotatedSpanCorner(grid, 1.0) * state.pixelsPerMetre;

    const double p = state.pixelsPerMetre;
    auto add = [&](int list, const Electrode& e, std::int32_t id, int index) {
        state.markers[static_cast<std::size_t>(list)].push_back(markerRectFor(e, grid, p, state.markerSize));
        // Pushed in step with the rectangle, so one index finds both a marker and the record and
        // electrode it stands for.
        state.owners[static_cast<std::size_t>(list)].push_back({id, index});
    };
    // Every record, emptied ones included: an emptied record yields no marker, and a count-bounded
    // walk would miss the records behind it.
    for (const Kelver& kelver : grid.getKelvers()) {
        for (unsigned j = 0; j < kelver.getNbElectrodes(); ++j) {
            const Electrode& e = kelver.electrode(static_cast<int>(j));
            if (e.isPlaced())
                add(receiverMarkers, e, kelver.getId(), static_cast<int>(j));
        }
    }
    const std::int32_t sizeX = grid.getSizeX();
    const std::int32_t sizeY = grid.getSizeY();
    auto onNode = [&](const Electrode& e) {
        const std::int32_t col = gridCellOf(e.getX());
        const std::int32_t row = gridCellOf(e.getY());
        // Column 0 and row 0 are headers, not nodes.
        return col > 0 && col < sizeX && row > 0 && row < sizeY;
    };
    for (const CurrentDipole& dipole : grid.getDipoles()) {
        // Decided for the pair: one electrode off the nodes puts both, where placed, among the
        // poles.
        const bool inside = onNode(dipole.electrode(0)) && onNode(dipole.electrode(1));
        for (unsigned j = 0; j < dipole.getNbElectrodes(); ++j) {
            const Electrode& e = dipole.electrode(static_cast<int>(j));
            if (e.isPlaced())
                add(inside ? dipoleMarkers : poleMarkers, e, dipole.getId(), static_cast<int>(j));
        }
    }
}

// Mind the parameter order: top, left, right, bottom. A marker that only touches an edge of the
// view counts as visible.
bool isMarkerVisible(int top, int left, int right, int bottom, const MarkerRect& marker, const MapViewState& state)
{
    const float viewLeft = static_cast<float>(left);
    const float viewTop = static_cast<float>(top);
    const float viewRight = static_cast<float>(right);
    const float viewBottom = static_cast<float>(bottom);
    const float markerLeft = static_cast<float>(state.origin.x() + marker.left - state.scroll.x());
    const float markerTop = static_cast<float>(state.origin.y() + marker.top - state.scroll.y());
    const float markerRight = static_cast<float>(state.origin.x() + marker.right - state.scroll.x());
    const float markerBottom = static_cast<float>(state.origin.y() + marker.bottom - state.scroll.y());
    return !(markerLeft > viewRight || markerTop > viewBottom || viewLeft > markerRight || viewTop > markerBottom);
}

std::optional<QRect> markerPaintRect(const MarkerRect& marker, const MapViewState& state, const QRect& view)
{
    const int left = view.left();
    const int top = view.top();
    // The far edges are computed because QRect::right() and bottom() are one less: a view at 0 of
    // width 800 has right() 799.
    if (!isMarkerVisible(top, left, left + view.width(), top + view.height(), marker, state))
        return std::nullopt;
    const int x1 = truncToInt(state.origin.x() + marker.left - state.scroll.x());
    const int y1 = truncToInt(state.origin.y() + marker.top - state.scroll.y());
    const int x2 = truncToInt(state.origin.x() + marker.right - state.scroll.x());
    const int y2 = truncToInt(state.origin.y() + marker.bottom - state.scroll.y());
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

// Entries 0 and 2 are the least and greatest corners, and gridGeoExtents relies on that order.
std::array<FloatPoint, 4> boundingBoxCorners(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3)
{
    double minX = p0.first, maxX = p0.first, minY = p0.second, maxY = p0.second;
    for (const FloatPoint& p : {p1, p2, p3}) {
        if (p.first < minX)
            minX = p.first;
        if (p.first > maxX)
            maxX = p.first;
        if (p.second < minY)
            minY = p.second;
        if (p.second > maxY)
            maxY = p.second;
    }
    const float x0 = static_cast<float>(minX), x1 = static_cast<float>(maxX);
    const float y0 = static_cast<float>(minY), y1 = static_cast<float>(maxY);
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

void scaleMarker(MarkerRect& marker, double oldPixelsPerMetre, double newPixelsPerMetre, int markerSize)
{
    // No position in metres can be recovered from a scale of 0.
    if (oldPixelsPerMetre == 0.0)
        return;
    // Whole-number half, as in markerRectFor; a different half would shift the edges at each zoom.
    // With size 9 the half is 4: a left edge of 16 at scale 2 means a centre of 20, which is 40 at
    // scale 4, so the edge becomes 36.
    const double h = markerSize / 2;
    const double f = newPixelsPerMetre;
    marker.left = static_cast<float>((marker.left + h) / oldPixelsPerMetre * f - h);
    marker.top = static_cast<float>((marker.top + h) / oldPixelsPerMetre * f - h);
    marker.right = static_cast<float>((marker.right - h) / oldPixelsPerMetre * f + h);
    marker.bottom = static_cast<float>((marker.bottom - h) / oldPixelsPerMetre * f + h);
}

namespace {

void zoomTo(MapViewState& state, const KelverGrid& grid, double scale, QPointF anchor)
{
    // The old scale and the held point are read before scale, scroll and origin change, since the
    // new origin is worked out from them.
    const double old = state.pixelsPerMetre;
    // The marker-space point under the anchor, which the new origin brings back under it.
    const QPointF held = anchor - state.origin + state.scroll;
    state.pixelsPerMetre = scale;
    for (auto& list : state.markers) {
        for (MarkerRect& marker : list)
            scaleMarker(marker, old, scale, state.markerSize);
    }
    // The markers' centres scale about marker space's zero, and so do their shift and the ground.
    if (grid.getAzimuth() != 0.0)
        state.scroll = rotatedSpanCorner(grid, scale);
    if (old != 0.0) {
        state.moveAllShift *= scale / old;
        // For an unturned grid with no scroll, an origin of 20 and an anchor at 120 hold point
        // 100; doubling the scale moves that point to 200 and the origin to -80, so it is drawn at
        // 120 again.
        state.origin = anchor - held * (scale / old) + state.scroll;
    }
}

bool zoomNotch(MapViewState& state, const KelverGrid& grid, int notch, QPointF anchor)
{
    const double fitted = state.fittedPixelsPerMetre;
    // Written so that a scale that is not a number takes no step.
    if (!(fitted > 0.0))
        return false;
    const int notches = state.zoomNotches + notch;
    // Four notches double the scale. It is computed from the fitted scale and the notch count, not
    // from the current scale, so equal steps in and out return to the same value without drift.
    const double scale = fitted * std::exp2(notches / 4.0);
    // The upper limit applies only when zooming in, so a step out is not refused for it. A grid
    // whose fitted scale is already finer than the limit can still come back to that fit.
    if (notches < -mapZoomOutNotches || (notch > 0 && scale > std::max(mapFinestPixelsPerMetre, fitted)))
        return false;
    state.zoomNotches = notches;
    zoomTo(state, grid, scale, anchor);
    return true;
}

} // namespace

// Call it with the changed grid before rebuildMapMarkers, so that the rebuild finds the new span
// listed and keeps the zoom. An empty list means no scale has been fitted yet, and the rebuild is
// left to do that.
void keepScaleFor(MapViewState& state, const KelverGrid& grid)
{
    auto& spans = state.spansOfScale;
    const std::pair<double, double> span = nodeSpanExtent(grid);
    if (spans.empty() || std::find(spans.begin(), spans.end(), span) != spans.end())
        return;
    // As many as the history can go back through, the fitted one first.
    if (spans.size() >= maxKeptSpans)
        spans.erase(spans.begin() + 1);
    spans.push_back(span);
}

// False means that the state was left untouched, either at the limit or before any scale was
// fitted.
bool zoomMapIn(MapViewState& state, const KelverGrid& grid, QPointF anchor)
{
    return zoomNotch(state, grid, 1, anchor);
}

bool zoomMapOut(MapViewState& state, const KelverGrid& grid, QPointF anchor)
{
    return zoomNotch(state, grid, -1, anchor);
}

// Moves origin and scroll by the same amount, so their difference, and with it each marker on the
// screen, stays put. If scroll goes from -10 to -25, origin goes from 20 to 5, and the difference
// remains 30.
void followRotatedSpan(MapViewState& state, const KelverGrid& grid)
{
    if (grid.getAzimuth() == 0.0)
        return;
    const QPointF old = state.scroll;
    state.scroll = rotatedSpanCorner(grid, state.pixelsPerMetre);
    state.origin += state.scroll - old;
}

// Undoes the turn and scale of markerRectFor, so px and py are in marker space, with origin and
// scroll already taken out. The scale and spacings must not be 0.
std::pair<double, double> mapPointToGridPosition(double px, double py, double pixelsPerMetre, const GridFrame& frame)
{
    const double t = frame.azimuth * degrees;
    const double x = (px * std::cos(t) + py * std::sin(t)) / pixelsPerMetre;
    const double y = (py * std::cos(t) - px * std::sin(t)) / pixelsPerMetre;
    double gx = x / frame.spacingX;
    double gy = y / frame.spacingY;
    // Grid point 1 lies at zero metres, and negative positions get no such step. At azimuth 0,
    // scale 2 and spacing 5, a px of 20 is 10 m and gives 3, while -20 gives -2; nothing from 0 up
    // to 1 comes out.
    if (gx >= 0)
        gx += 1;
    if (gy >= 0)
        gy += 1;
    return {gx, gy};
}
