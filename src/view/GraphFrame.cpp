// The camera target and zoom that keep a graph's axes, labels and titles inside its picture.
#include "view/GraphFrame.h"

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>

#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The graph draws on white or near it; anything further from white than this, in a channel, is
// drawn.
constexpr int backgroundTolerance = 40;
// The measuring pictures are this wide at most: the frame is a matter of shares, not of pixels.
constexpr int probeWidth = 480;
// The zoom the first fit starts at: far enough, for most graphs, that nothing falls outside; later
// fits start at the last one's.
constexpr float measureZoom = 50.0F;
// The camera target's height tried besides the first to learn how the picture moves with it.
constexpr float targetTry = -0.3F;
// Shares of the picture within which the room above and below count as even, and the reach as the
// one wanted.
constexpr double centreTolerance = 0.015;
constexpr double reachTolerance = 0.01;

// Fits kept: the screen's and a picture's or two, for the last few sets of axes.
constexpr std::size_t fitsKept = 8;

void writeAxis(QDataStream& out, const QValue3DAxis& axis)
{
    out << axis.title() << axis.isTitleVisible() << axis.isTitleFixed() << axis.min() << axis.max()
        << axis.segmentCount() << axis.subSegmentCount() << axis.labelFormat() << axis.reversed()
        << axis.labelAutoRotation();
}

// The size of the pictures a frame is measured on: pictures of one shape share their frame.
QSize probeSizeFor(QSize size)
{
    const QSize probe = size.width() > probeWidth ? size.scaled(probeWidth, probeWidth * 4, Qt::KeepAspectRatio) : size;
    return probe.expandedTo(QSize(32, 32));
}

// What the frame depends on (the axes, the theme, the aspect, the turn) and the measuring
// pictures' size: the same inputs draw the same frame.
QByteArray fitInputs(const Q3DScatter& graph, QSize probe)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << probe;
    writeAxis(out, *graph.axisX());
    writeAxis(out, *graph.axisY());
    writeAxis(out, *graph.axisZ());
    const Q3DTheme* theme = graph.activeTheme();
    out << theme->font().toString() << theme->isLabelBackgroundEnabled() << theme->isLabelBorderEnabled()
        << theme->isGridEnabled() << theme->isBackgroundEnabled() << theme->backgroundColor() << theme->windowColor()
        << theme->labelBackgroundColor() << theme->labelTextColor() << theme->gridLineColor();
    out << graph.aspectRatio() << graph.horizontalAspectRatio() << graph.margin() << graph.isOrthoProjection();
    const Q3DCamera* camera = graph.scene()->activeCamera();
    out << camera->xRotation() << camera->yRotation();
    return bytes;
}

// The vertical axis without its label at the floor: the ground axes' labels at the corners of the
// floor stand there.
class FloorlessFormatter : public QValue3DAxisFormatter {
protected:
    QValue3DAxisFormatter* createNewInstance() const override { return new FloorlessFormatter; }
    void recalculate() override
    {
        QValue3DAxisFormatter::recalculate();
        if (labelStrings().size() > 1 && labelPositions().size() == labelStrings().size()) {
            labelStrings().removeFirst();
            labelPositions().removeFirst();
        }
    }
};

} // namespace

QValue3DAxisFormatter* GraphFrame::newVerticalFormatter()
{
    return new FloorlessFormatter;
}

QRectF GraphFrame::drawnArea(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (255 - qRed(c) <= backgroundTolerance && 255 - qGreen(c) <= backgroundTolerance &&
                255 - qBlue(c) <= backgroundTolerance)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRectF();
    const double w = image.width();
    const double h = image.height();
    return QRectF(QPointF(left / w, top / h), QPointF((right + 1) / w, (bottom + 1) / h));
}

QRectF GraphFrame::measure(QVector3D target, float zoom)
{
    Q3DCamera* camera = drawing->scene()->activeCamera();
    camera->setTarget(target);
    camera->setZoomLevel(zoom);
    return drawnArea(drawing->renderToImage(0, probeSize));
}

QRectF GraphFrame::centred(float& height, float zoom, double& slope)
{
    // The camera looks at its target, in the middle of the picture; lowering the target raises
    // the graph. A few steps along the line through the last two tries.
    auto imbalance = [](const QRectF& drawn) { return (1.0 - drawn.bottom()) - drawn.top(); };
    QRectF drawn = measure(QVector3D(0.0F, height, 0.0F), zoom);
    for (int step = 0; step < 2 && !drawn.isEmpty(); ++step) {
        const double off = imbalance(drawn);
        if (std::fabs(off) < centreTolerance)
            break;
        if (!(std::fabs(slope) > 1e-3)) {
            const QRectF tried = measure(QVector3D(0.0F, height + targetTry, 0.0F), zoom);
            slope = tried.isEmpty() ? 0.0 : (imbalance(tried) - off) / targetTry;
            if (!(std::fabs(slope) > 1e-3))
                break;
        }
        const float next = std::clamp(float(height - off / slope), -1.0F, 1.0F);
        if (next == height)
            break;
        const QRectF moved = measure(QVector3D(0.0F, next, 0.0F), zoom);
        if (moved.isEmpty())
            break;
        slope = (imbalance(moved) - off) / double(next - height);
        height = next;
        drawn = moved;
    }
    return drawn;
}

GraphFrame::Fit GraphFrame::fit(Q3DScatter& graph, QSize size)
{
    if (size.isEmpty())
        return Fit{};
    // A graph of the same axes, view and shape as one framed before takes that frame: the points
    // play no part in it, a new survey or filter often keeps the axes, and a picture of the
    // screen's shape is measured on the same pictures as the screen.
    const QSize probe = probeSizeFor(size);
    QByteArray inputs = fitInputs(graph, probe);
    const auto known = std::find_if(fits.begin(), fits.end(), [&](const auto& f) { return f.first == inputs; });
    if (known != fits.end()) {
        const Fit found = known->second;
        std::rotate(known, known + 1, fits.end());
        return found;
    }
    // Measured on the graph itself, its series hidden and its camera put back after: its labels
    // are drawn already, which a second graph would draw again for every new set of axes.
    Q3DCamera* camera = graph.scene()->activeCamera();
    const QVector3D target = camera->target();
    const float zoom = camera->zoomLevel();
    std::vector<QScatter3DSeries*> hidden;
    for (QScatter3DSeries* series : graph.seriesList()) {
        if (series->isVisible()) {
            series->setVisible(false);
            hidden.push_back(series);
        }
    }
    drawing = &graph;
    const Fit measured = measureFit(probe);
    drawing = nullptr;
    for (QScatter3DSeries* series : hidden)
        series->setVisible(true);
    camera->setTarget(target);
    camera->setZoomLevel(zoom);
    if (fits.size() >= fitsKept)
        fits.erase(fits.begin());
    fits.emplace_back(std::move(inputs), measured);
    return measured;
}

GraphFrame::Fit GraphFrame::measureFit(QSize probe)
{
    probeSize = probe;

    // How far the drawing reaches from the middle, in shares of the picture, and whether a side
    // is cut off, so that what lies beyond is not seen.
    auto reach = [](const QRectF& d) {
        return std::max({0.5 - d.left(), d.right() - 0.5, 0.5 - d.top(), d.bottom() - 0.5});
    };
    auto cut = [](const QRectF& d) { return d.left() <= 0.0 || d.top() <= 0.0 || d.right() >= 1.0 || d.bottom() >= 1.0; };
    const double wanted = 0.5 - margin;

    // Centred at a zoom far enough for all of it to show, then nearer: the perspective grows the
    // front of the graph faster than its back, so each zoom is centred again, and the zoom that
    // fits is closed in on between one that fits and one that reaches too far. The last fit, most
    // often of the same graph at another size or turn, is where the search starts.
    double slope = lastSlope;
    // The centred heights found so far, by zoom: the next zoom starts from the line through the
    // last two.
    std::vector<std::pair<float, float>> heights;
    auto centredAt = [&](float zoom, float& height) {
        height = last ? last->target.y() : 0.0F;
        if (heights.size() >= 2) {
            const auto [z0, h0] = heights[heights.size() - 2];
            const auto [z1, h1] = heights.back();
            if (z1 != z0)
                height = std::clamp(h1 + (h1 - h0) / (z1 - z0) * (zoom - z1), -1.0F, 1.0F);
        } else if (heights.size() == 1) {
            height = heights.back().second;
        }
        const QRectF d = centred(height, zoom, slope);
        if (!d.isEmpty())
            heights.emplace_back(zoom, height);
        return d;
    };
    // A cut side reaches at least to the edge; how much further is not seen.
    auto reachSeen = [&](const QRectF& d) { return cut(d) ? std::max(reach(d), 0.5) : reach(d); };
    float height = 0.0F;
    float fitting = last ? last->zoom : measureZoom;
    float over = 0.0F;
    double overReach = 0.0;
    QRectF drawn = centredAt(fitting, height);
    for (int step = 0; step < 4 && !drawn.isEmpty() && (cut(drawn) || reach(drawn) > wanted); ++step) {
        over = fitting;
        overReach = reachSeen(drawn);
        fitting *= 0.6F;
        drawn = centredAt(fitting, height);
    }
    if (drawn.isEmpty())
        return Fit{};
    Fit best{QVector3D(0.0F, height, 0.0F), fitting};
    double fittingReach = reach(drawn);
    for (int step = 0; step < 4; ++step) {
        if (std::fabs(fittingReach - wanted) < reachTolerance)
            break;
        // Along the line through the last fitting zoom and the last that reached too far; without
        // one, by the reach's growth with the zoom, a little faster than in proportion.
        float zoom = over > 0.0F && overReach > fittingReach
                         ? fitting + float((wanted - fittingReach) / (overReach - fittingReach)) * (over - fitting)
                         : float(fitting * std::pow(wanted / std::max(fittingReach, 1e-3), 0.9));
        if (over > 0.0F)
            zoom = std::clamp(zoom, fitting + 0.1F * (over - fitting), fitting + 0.9F * (over - fitting));
        zoom = std::min(zoom, 1000.0F);
        float tried = 0.0F;
        drawn = centredAt(zoom, tried);
        if (drawn.isEmpty())
            break;
        if (!cut(drawn) && reach(drawn) <= wanted) {
            fitting = zoom;
            fittingReach = reach(drawn);
            best = Fit{QVector3D(0.0F, tried, 0.0F), zoom};
        } else {
            over = zoom;
            overReach = reachSeen(drawn);
        }
    }
    last = best;
    lastSlope = slope;
    return best;
}
