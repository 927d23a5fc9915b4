#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QVector3D>

#include <optional>
#include <utility>
#include <vector>

class Q3DScatter;
class QValue3DAxisFormatter;

// Where the camera of a 3-D graph looks and how near, so that every axis, tick label and title of
// the graph lies inside a picture of a given size with a margin. A graph puts the middle of its box
// in the middle of the picture, and the labels and titles before the box hang below it: the frame
// is measured on the graph itself with its points hidden, drawn off screen, once for the same axes,
// theme, turn and shape of picture.
class GraphFrame {
public:
    struct Fit {
        // Camera target, in the axes' -1 to 1 units, and zoom level in percent.
        QVector3D target;
        float zoom = 100.0F;
        bool operator==(const Fit&) const = default;
    };

    // The fit for `graph` drawn at `size`; the default fit when nothing can be drawn. The graph's
    // series and camera are as they were when it returns.
    Fit fit(Q3DScatter& graph, QSize size);

    // What a picture holds besides its background: the smallest rectangle of the other pixels, in
    // shares of the picture's width and height; empty for a picture of background alone.
    static QRectF drawnArea(const QImage& picture);

    // The vertical axis's labels: all but the one at the floor, where the ground axes' labels stand.
    static QValue3DAxisFormatter* newVerticalFormatter();

    // Share of the picture's side kept free at each edge.
    static constexpr double margin = 0.03;

private:
    Fit measureFit(QSize probe);
    QRectF measure(QVector3D target, float zoom);
    // Moves the target's height until the graph has as much room above as below at `zoom`;
    // `slope` carries how the room moves with the height from one call to the next.
    QRectF centred(float& height, float zoom, double& slope);

    // The graph being measured, and the size of the measuring pictures.
    Q3DScatter* drawing = nullptr;
    QSize probeSize;
    // The last fit and how the room above and below moved with the target's height there.
    std::optional<Fit> last;
    double lastSlope = 0.0;
    // The fits measured, by what they were measured for, the latest used last.
    std::vector<std::pair<QByteArray, Fit>> fits;
};
