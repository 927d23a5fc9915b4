// Axis ranges and tick steps at round values.
#include "graph/AxisScale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double maxSegments = 10000.0;

// The smallest of 1, 2 and 5 times a power of ten that is at least `rough`.
double roundStepAtLeast(double rough)
{
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0}) {
        // A rough step a hair above a round one, from the division, still takes that one.
        if (m * power >= rough * (1.0 - 1e-9))
            return m * power;
    }
    return 10.0 * power;
}

bool usable(double low, double high)
{
    return std::isfinite(low) && std::isfinite(high) && low <= high;
}

} // namespace

AxisScale AxisScale::withStep(double low, double high, double step)
{
    if (!usable(low, high) || !(step > 0.0) || !std::isfinite(step))
        return unit();
    // A step far too small for the span is taken ten times larger until the ticks can be counted.
    while (!((high - low) / step < maxSegments))
        step *= 10.0;
    double first = std::floor(low / step + 1e-9);
    double last = std::ceil(high / step - 1e-9);
    if (last <= first) {
        first -= 1.0;
        last = first + 2.0;
    }
    AxisScale scale;
    // + 0.0 writes a zero without its sign.
    scale.low = first * step + 0.0;
    scale.high = last * step + 0.0;
    scale.step = step;
    scale.segments = int(std::lround(last - first));
    scale.decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    return scale;
}

AxisScale AxisScale::around(double low, double high, int mostSegments)
{
    const int most = std::max(1, mostSegments);
    if (!usable(low, high))
        return unit();
    if (low == high) {
        // One value: a unit on either side of it.
        low -= 1.0;
        high += 1.0;
    }
    double step = roundStepAtLeast((high - low) / most);
    AxisScale scale = withStep(low, high, step);
    while (scale.segments > most) {
        step = roundStepAtLeast(step * 1.5);
        scale = withStep(low, high, step);
    }
    return scale;
}
