#pragma once

#include <QImage>
#include <QRect>

// Pixels clearly darker than the light cell and header backgrounds: text and symbols drawn there.
inline int darkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return count;
}
