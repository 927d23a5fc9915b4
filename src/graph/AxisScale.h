#pragma once

// An axis cut at round values: ticks at whole multiples of a step of 1, 2 or 5 times a power of
// ten, from a tick at or below the lowest value to one at or above the highest.
struct AxisScale {
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;
    int segments = 1;
    // Decimals that write every tick exactly.
    int decimals = 0;

    // The fewest round segments, at most `mostSegments` (at least 1), that hold low to high.
    static AxisScale around(double low, double high, int mostSegments);
    // Ticks `step` apart (a round step) that hold low to high; a single value, on a tick, gets
    // one segment on either side.
    static AxisScale withStep(double low, double high, double step);
    // Values that are no numbers, or low above high, give this scale of 0 to 1.
    static AxisScale unit() { return AxisScale{}; }
};
