#pragma once

#include "map/MapViewState.h"
#include "model/GeoCoords.h"

#include <chrono>
#include <functional>

// What a press and drag on the map does.
enum class MapTool { None, Select, Move, MoveAll };

// Lets a drag or pan repaint at most once per 30 ms, on a monotonic clock.
class RepaintThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds interval{30};

    explicit RepaintThrottle(Clock clock = [] { return std::chrono::steady_clock::now(); });
    void stamp();
    // True, and stamped again, when the interval has passed since the last stamp.
    bool due();

private:
    Clock clock;
    std::chrono::steady_clock::time_point last;
};

// The marker-space point under a map pixel, and its truncated form.
QPointF mapPointAt(const MapViewState& state, QPointF pixel);
QPoint integerMapPointAt(const MapViewState& state, QPointF pixel);

// Select press: the first marker containing the point, receivers first, then dipoles, then poles
// (left and top edges inclusive, right and bottom exclusive). Returns the marker found, if any.
bool pressSelect(MapViewState& state, QPointF pixel);
// Pan press: remembers the marker-space point under the mouse.
void pressPan(MapViewState& state, QPointF pixel);
void pressMoveAll(MapViewState& state, QPoint pixel);

// Drag of the selected marker: centred on the mouse. False when nothing is selected.
bool dragSelected(MapViewState& state, QPointF pixel);
// Pan: the map follows the mouse's displacement since the press.
void pan(MapViewState& state, QPointF pixel);
// One move-all step: every marker moves by the whole-pixel delta since the last step and the grid
// origin moves east and south by the same distance on the ground. Returns the new origin.
GeoCoords moveAllStep(MapViewState& state, QPoint pixel, const GeoCoords& origin);
