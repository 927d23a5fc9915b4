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
constexpr int probeWidth = 320;
// The zoom the first fit starts at: near the fit of most graphs, yet far enough that nothing falls
// outside; later fits start at the last one's.
constexpr float measureZoom = 80.0F;
// Shares of the picture within which the room above and below count as even, and the reach as the
// one wanted: wider than the steps of a label's place as the zoom moves (about a hundredth).
constexpr double centreTolerance = 0.025;
constexpr double reachTolerance = 0.02;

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
    const int width = image.width();
    const int height = image.height();
    auto drawn = [](QRgb c) {
        return 255 - qRed(c) > backgroundTolerance || 255 - qGreen(c) > backgroundTolerance ||
               255 - qBlue(c) > backgroundTolerance;
    };
    auto line = [&](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
    auto anyDrawn = [&](int y) {
        const QRgb* row = line(y);
        return std::any_of(row, row + width, drawn);
    };
    // From each edge inwards: a picture is most often drawn in its middle, so only the bands
    // around the drawing are read.
    int top = 0;
    while (top < height && !anyDrawn(top))
        ++top;
    if (top == height)
        return QRectF();
    int bottom = height - 1;
    while (!anyDrawn(bottom))
        --bottom;
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb* row = line(y);
        for (int x = 0; x < left; ++x) {
            if (drawn(row[x])) {
                left = x;
                break;
            }
        }
        for (int x = width - 1; x > right; --x) {
            if (drawn(row[x])) {
                right = x;
                break;
            }
        }
    }
    const double w = width;
    const double h = height;
    return QRectF(QPointF(left / w, top / h), QPointF((right + 1) / w, (bottom + 1) / h));
}

QRectF GraphFrame::measure(float height, float zoom)
{
    Q3DCamera* camera = drawing->scene()->activeCamera();
    camera->setTarget(QVector3D(0.0F, height, 0.0F));
    camera->setZoomLevel(zoom);
    return drawnArea(drawing->renderToImage(0, probeSize));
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
    const double wanted = 0.5 - margin;
    // Aimed inside the reaches taken, so that a step a little off still lands among them.
    const double aim = wanted - reachTolerance / 2;

    // How far the drawing reaches from the middle, in shares of the picture, and whether a side
    // is cut off, so that what lies beyond is not seen.
    auto reach = [](const QRectF& d) {
        return std::max({0.5 - d.left(), d.right() - 0.5, 0.5 - d.top(), d.bottom() - 0.5});
    };
    auto cut = [](const QRectF& d) { return d.left() <= 0.0 || d.top() <= 0.0 || d.right() >= 1.0 || d.bottom() >= 1.0; };
    auto imbalance = [](const QRectF& d) { return (1.0 - d.bottom()) - d.top(); };

    // A probe in the search's terms. The camera: the target's height and the log of the zoom. The
    // picture: its imbalance over the zoom, which moves evenly with the height as the picture grows
    // with the zoom, and the log of the reach it would have centred (half its height, not the
    // side it leans to), which grows about as a power of the zoom whatever the height.
    struct Seen {
        double height, logZoom, imbalance, logReach;
    };
    auto seenOf = [&](float height, float zoom, const QRectF& d) {
        const double centredReach = std::max({0.5 - d.left(), d.right() - 0.5, d.height() / 2});
        return Seen{height, std::log(double(zoom)), imbalance(d) * 100.0 / double(zoom),
                    std::log(std::max(centredReach, 1e-3))};
    };

    // The response learnt before for the same turn and pictures, else that of most graphs (the
    // picture grows a little faster than the zoom, and sinks: its front nears the camera). The
    // steps correct it as they go: a probe of the height alone first costs more than it saves.
    const Q3DCamera* camera = drawing->scene()->activeCamera();
    const bool known = learnt && learnt->probe == probe && learnt->xRotation == camera->xRotation() &&
                       learnt->yRotation == camera->yRotation();
    Response r = known ? *learnt : Response{-0.4, -0.24, 1.3, probe, camera->xRotation(), camera->yRotation()};

    // Even enough, or as even as the target's height can make it where it stands at its bound.
    auto centredEnough = [&](float height, const QRectF& d) {
        const double off = imbalance(d);
        if (std::fabs(off) < centreTolerance)
            return true;
        const double move = -off / r.imbalanceByHeight;
        return (height <= -1.0F && move < 0.0) || (height >= 1.0F && move > 0.0);
    };
    auto fitting = [&](const QRectF& d) { return !d.isEmpty() && !cut(d) && reach(d) <= wanted; };
    auto good = [&](float height, const QRectF& d) {
        return fitting(d) && wanted - reach(d) < reachTolerance && centredEnough(height, d);
    };
    // Of the probes that fit, the one nearest to both goals.
    std::optional<Fit> best;
    double bestMiss = 0.0;
    int probes = 0;
    auto probeAt = [&](float height, float zoom) {
        ++probes;
        const QRectF d = measure(height, zoom);
        if (fitting(d)) {
            const double off = centredEnough(height, d) ? 0.0 : std::fabs(imbalance(d)) / centreTolerance;
            const double miss = std::max(off, (wanted - reach(d)) / reachTolerance);
            if (!best || miss < bestMiss) {
                best = Fit{QVector3D(0.0F, height, 0.0F), zoom};
                bestMiss = miss;
            }
        }
        return d;
    };

    // From the last fit, most often of the same box with other labels; a picture cut off says
    // nothing of how far it reaches, so the zoom backs off until it is whole.
    float height = last ? last->target.y() : 0.0F;
    float zoom = last ? last->zoom : measureZoom;
    QRectF drawn = probeAt(height, zoom);
    for (int step = 0; step < 4 && !drawn.isEmpty() && cut(drawn); ++step) {
        zoom *= 0.6F;
        drawn = probeAt(height, zoom);
    }
    if (drawn.isEmpty() || cut(drawn))
        return best.value_or(Fit{});
    Seen at = seenOf(height, zoom, drawn);
    // Steps to the zoom that reaches as far as wanted and the height that centres the picture
    // there, each step's outcome correcting the response it was taken by.
    constexpr int probesAtMost = 8;
    const double logAim = std::log(aim);
    while (!good(float(at.height), drawn) && probes < probesAtMost) {
        const double dLogZoom = std::clamp((logAim - at.logReach) / r.reachByZoom, -0.9, 0.9);
        const double dHeight = centredEnough(float(at.height), drawn)
                                   ? 0.0
                                   : std::clamp((-at.imbalance - r.imbalanceByZoom * dLogZoom) / r.imbalanceByHeight, -0.6, 0.6);
        const float nextHeight = std::clamp(float(at.height + dHeight), -1.0F, 1.0F);
        float nextZoom = std::min(float(std::exp(at.logZoom + dLogZoom)), 1000.0F);
        if (nextHeight == float(at.height) && nextZoom == float(std::exp(at.logZoom)))
            break;
        QRectF next = probeAt(nextHeight, nextZoom);
        if (!next.isEmpty() && cut(next)) {
            // Too far, by how much is not seen: half the step.
            nextZoom = float(std::exp(at.logZoom + dLogZoom / 2));
            next = probeAt(nextHeight, nextZoom);
        }
        if (next.isEmpty() || cut(next))
            break;
        const Seen s = seenOf(nextHeight, nextZoom, next);
        const double dz = s.logZoom - at.logZoom;
        const double dh = s.height - at.height;
        if (std::fabs(dz) > 0.01) {
            // A step in zoom tells how the reach grows and how the picture sinks with it.
            r.reachByZoom = std::clamp((s.logReach - at.logReach) / dz, 0.7, 2.5);
            r.imbalanceByZoom = std::clamp((s.imbalance - at.imbalance - r.imbalanceByHeight * dh) / dz, -1.5, 1.5);
        } else if (std::fabs(dh) > 0.02) {
            const double slope = (s.imbalance - at.imbalance) / dh;
            if (std::fabs(slope) > 0.02)
                r.imbalanceByHeight = slope;
        }
        at = s;
        drawn = next;
    }
    // Nothing fitted: further off until all of it shows.
    for (int step = 0; step < 4 && !best; ++step) {
        const float further = float(std::exp(at.logZoom)) * 0.6F;
        const QRectF d = probeAt(float(at.height), further);
        if (d.isEmpty())
            break;
        at = seenOf(float(at.height), further, d);
    }
    if (!best)
        return Fit{};
    // A fit of one probe learnt nothing: what was learnt for other pictures stays.
    if (known || probes > 1)
        learnt = r;
    last = best;
    return *best;
}
