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
    // How the measured picture answers the camera: the imbalance between the room above and below
    // (over the zoom) against the target's height and the log of the zoom, and the log of the
    // reach against the log of the zoom; learnt for one turn and size of the measuring pictures.
    struct Response {
        double imbalanceByHeight = 0.0, imbalanceByZoom = 0.0;
        double reachByZoom = 0.0;
        QSize probe;
        float xRotation = 0.0F, yRotation = 0.0F;
    };

    Fit measureFit(QSize probe);
    QRectF measure(float height, float zoom);

    // The graph being measured, and the size of the measuring pictures.
    Q3DScatter* drawing = nullptr;
    QSize probeSize;
    // The last fit and the response learnt there: the next fit, most often of the same box with
    // other labels, starts from them and takes a probe or two.
    std::optional<Fit> last;
    std::optional<Response> learnt;
    // The fits measured, by what they were measured for, the latest used last.
    std::vector<std::pair<QByteArray, Fit>> fits;
};
