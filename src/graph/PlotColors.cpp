// The K colour scale: a logarithmic hue from green (smallest |K|) to red (largest) in HSL.
#include "graph/Plot.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Scale positions between |smallest| and |largest|, on whole multiples of the smallest; what
// depends on the ends alone is worked out once for a build's many values.
class ScaleRange {
public:
    ScaleRange(double smallest, double largest)
        : smallest(smallest), ratioLargest(smallest == 0.0 ? 0.0 : std::floor(std::fabs(largest / smallest))),
          logLargest(std::log10(ratioLargest))
    {
    }

    // Scale position of |value|.
    float position(double value) const { return smallest == 0.0 ? 1.0F : positionOfRatio(ratioOf(value)); }

    // The same through `recent`: values of one whole multiple share their position.
    float position(double value, RecentResults<float>& recent) const
    {
        if (smallest == 0.0)
            return 1.0F;
        const double ratio = ratioOf(value);
        return recent.get(std::bit_cast<std::uint64_t>(ratio), [&] { return positionOfRatio(ratio); });
    }

private:
    double ratioOf(double value) const { return std::floor(std::fabs(value / smallest)); }

    float positionOfRatio(double ratioValue) const
    {
        // No smallest, or a ratio below 1: the top of the scale.
        if (ratioLargest == 0.0 || ratioValue == 0.0)
            return 1.0F;
        // Every |K| under twice the smallest: no steps on the scale, so its low end.
        if (ratioLargest == 1.0)
            return 0.0F;
        return static_cast<float>(std::log10(ratioValue) / logLargest);
    }

    double smallest;
    double ratioLargest;
    double logLargest;
};

float scalePosition(double value, double smallest, double largest)
{
    return ScaleRange(smallest, largest).position(value);
}

// The channel byte: truncated toward zero, low eight bits; nothing past the int range.
std::uint32_t channelByte(float intensity)
{
    const float scaled = static_cast<float>(static_cast<double>(intensity) * 255.0);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483647.0F)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFU;
}

} // namespace

std::uint32_t Plot::valueToColor(double value, double smallest, double largest, float lightness)
{
    return colourAtScale(scalePosition(value, smallest, largest), lightness);
}

float Plot::scaleOf(double value, double smallest, double largest)
{
    return scalePosition(value, smallest, largest);
}

void Plot::scaleOfEach(const std::vector<GraphPoint>& points, double smallest, double largest, std::vector<float>& places)
{
    const ScaleRange range(smallest, largest);
    RecentResults<float> recent;
    places.reserve(places.size() + points.size());
    for (const GraphPoint& p : points)
        places.push_back(range.position(p.absK, recent));
}

std::uint32_t Plot::ScaleColours::at(float position, float lightness)
{
    const std::uint64_t key = std::uint64_t{std::bit_cast<std::uint32_t>(position)} << 32 |
                              std::bit_cast<std::uint32_t>(lightness);
    return recent.get(key, [&] { return colourAtScale(position, lightness); });
}

std::uint32_t Plot::colourAtScale(float h, float lightness)
{
    const float hue = static_cast<float>((1.0 - static_cast<double>(h)) / 3.0);
    const float saturation = 0.98F;
    const double l = lightness;
    const double s = saturation;
    const float q = lightness < 0.5F ? static_cast<float>(l * (1.0 + s)) : static_cast<float>(l + s - l * s);
    const float p = static_cast<float>(2.0 * l - static_cast<double>(q));
    const std::uint32_t r = channelByte(hueToRgb(p, q, static_cast<float>(static_cast<double>(hue) + 1.0 / 3.0)));
    const std::uint32_t g = channelByte(hueToRgb(p, q, hue));
    const std::uint32_t b = channelByte(hueToRgb(p, q, static_cast<float>(static_cast<double>(hue) - 1.0 / 3.0)));
    return r | (g << 8) | (b << 16);
}

float Plot::hueToRgb(float p, float q, float t)
{
    if (t < 0.0F)
        t = static_cast<float>(static_cast<double>(t) + 1.0);
    if (t > 1.0F)
        t = static_cast<float>(static_cast<double>(t) - 1.0);
    const double dp = p;
    const double dq = q;
    const double dt = t;
    if (6.0 * dt < 1.0)
        return static_cast<float>(dp + (dq - dp) * 6.0 * dt);
    if (2.0 * dt < 1.0)
        return q;
    if (3.0 * dt < 2.0)
        return static_cast<float>(dp + (dq - dp) * (2.0 / 3.0 - dt) * 6.0);
    return p;
}
