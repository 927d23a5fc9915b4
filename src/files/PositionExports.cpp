// The position exports of the Export menu: electrode CSV, viewer file and network CSV.
#include "files/PositionExports.h"

#include "files/AtomicFile.h"
#include "files/CPrintf.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/NumberText.h"
#include "platform/Prompt.h"

#include <QDir>

#include <algorithm>
#include <exception>

namespace {

std::string metres(double value)
{
    return numbertext::general(value, '.');
}

// One coordinate of a current electrode: "inf" at infinity, else its metres.
std::string currentCoordinate(double gridValue, double metresValue)
{
    return gridValue >= infinityThreshold ? std::string("inf") : metres(metresValue);
}

// Only the remote CB of a pole lies at infinity in both coordinates; anything else has a position.
bool atInfinity(const Electrode& e)
{
    return e.getX() >= infinityThreshold && e.getY() >= infinityThreshold;
}

bool showFailure(const QString& error, Prompt& prompt)
{
    if (error.isEmpty())
        return true;
    prompt.showMessage(error);
    return false;
}

// Builds the text and writes it; a failure of either is shown.
template <class Build>
bool writeExport(const QString& path, Build&& build, Prompt& prompt)
{
    QString error;
    try {
        error = writeFileAtomically(path, build());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    return showFailure(error, prompt);
}

const QStringList textFilter{QStringLiteral("File text (*.txt)")};
const QStringList csvFilter{QStringLiteral("Comma separated value (*.csv)")};

} // namespace

std::string electrodePositionsCsv(const KelverGrid& grid)
{
    const double sx = grid.getSpacingX();
    const double sy = grid.getSpacingY();
    std::string out = "xA,yA,zA,xB,yB,zB,xM,yM,zM,xN,yN,zN,xReportPoint,yReportPoint,zReportPoint\r\n";
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int channel) {
        // A row stands for positions on the ground: all four electrodes.
        if (!p.electrodesPlaced())
            return;
        const CurrentDipole& dipole = *p.getDipole();
        const Kelver& receiver = *p.getKelver();
        for (int e = 0; e < 2; ++e) {
            const Electrode& electrode = dipole.electrode(e);
            out += currentCoordinate(electrode.getX(), electrode.getXMeters(sx));
            out += ',';
            out += currentCoordinate(electrode.getY(), electrode.getYMeters(sy));
            out += ",0,";
        }
        // The channel's two electrodes in the receiver's own order: P1, P2 or P2, P3.
        const int first = channel == 1 ? 0 : 1;
        for (int e = first; e < first + 2; ++e) {
            const Electrode& electrode = receiver.electrode(e);
            out += metres(electrode.getXMeters(sx));
            out += ',';
            out += metres(electrode.getYMeters(sy));
            out += ",0,";
        }
        out += metres(p.getX());
        out += ',';
        out += metres(p.getY());
        out += ',';
        out += metres(p.getZ());
        out += "\r\n";
    });
    return out;
}

std::string viewerPositions(const KelverGrid& grid)
{
    const double sx = grid.getSpacingX();
    const double sy = grid.getSpacingY();
    std::string out;
    const auto line = [&](const char* kind, std::int32_t id, const char* electrodeName, const Electrode& e) {
        if (!e.isPlaced())
            return;
        out += kind;
        out += cprintf::zeroPadded(id, 4);
        out += "@000000_000000";
        out += electrodeName;
        out += metres(e.getXMeters(sx));
        out += ',';
        out += metres(e.getYMeters(sy));
        out += "\r\n";
    };
    for (const CurrentDipole& dipole : grid.getDipoles()) {
        if (dipole.isUnplaced())
            continue;
        const char* names[] = {"_Ca,", "_Cb,"};
        const int count = std::min(2, static_cast<int>(dipole.getNbElectrodes()));
        for (int e = 0; e < count; ++e)
            line("IN", dipole.getId(), names[e], dipole.electrode(e));
    }
    for (const Kelver& receiver : grid.getKelvers()) {
        if (receiver.isUnplaced())
            continue;
        const char* names[] = {"_P1,", "_P2,", "_P3,"};
        const int count = std::min(3, static_cast<int>(receiver.getNbElectrodes()));
        for (int e = 0; e < count; ++e)
            line("VP", receiver.getId(), names[e], receiver.electrode(e));
    }
    return out;
}

std::string networkPositionsCsv(const KelverGrid& grid)
{
    const GridFrame frame = grid.frame();
    std::string out;
    const auto line = [&](std::int32_t id, const char* tag, const Electrode& e) {
        if (!e.isPlaced())
            return;
        out += std::to_string(id);
        out += ',';
        out += tag;
        out += ',';
        if (atInfinity(e)) {
            out += "inf,inf\r\n";
            return;
        }
        // A failed conversion ends the line where it failed; the next electrode gets its own.
        try {
            out += cprintf::fixed(e.getEasting(frame), 6);
            out += ',';
            out += cprintf::fixed(e.getNorthing(frame), 6);
        } catch (const std::exception&) {
        }
        out += "\r\n";
    };
    for (const CurrentDipole& dipole : grid.getDipoles()) {
        if (dipole.isUnplaced())
            continue;
        const char* tags[] = {"a", "b"};
        const int count = std::min(2, static_cast<int>(dipole.getNbElectrodes()));
        for (int e = 0; e < count; ++e)
            line(dipole.getId(), tags[e], dipole.electrode(e));
    }
    for (const Kelver& receiver : grid.getKelvers()) {
        if (receiver.isUnplaced())
            continue;
        const char* tags[] = {"p1", "p2", "p3"};
        const int count = std::min(3, static_cast<int>(receiver.getNbElectrodes()));
        for (int e = 0; e < count; ++e)
            line(receiver.getId(), tags[e], receiver.electrode(e));
    }
    return out;
}

QString folderOfName(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return name.left(slash);
}

bool exportElectrodePositions(const KelverGrid& grid, const QString& gridName, Prompt& prompt)
{
    const QString path = prompt.saveFileName(QString(), textFilter, QStringLiteral("txt"), gridName, true);
    if (path.isEmpty())
        return false;
    return writeExport(path, [&] { return electrodePositionsCsv(grid); }, prompt);
}

bool exportViewerPositions(const KelverGrid& grid, const QString& gridName, Prompt& prompt)
{
    const QString path = prompt.saveFileName(QString(), textFilter, QStringLiteral("txt"), gridName, true);
    if (path.isEmpty())
        return false;
    return writeExport(path, [&] { return viewerPositions(grid); }, prompt);
}

bool exportNetworkPositions(const KelverGrid& grid, const QString& gridName, QString& defaultFolder, Prompt& prompt)
{
    if (defaultFolder.isEmpty())
        defaultFolder = folderOfName(gridName);
    QString preset = gridName;
    if (!defaultFolder.isEmpty() && folderOfName(gridName).isEmpty())
        preset = QDir(defaultFolder).filePath(gridName);
    const QString path = prompt.saveFileName(QString(), csvFilter, QStringLiteral("csv"), preset, true);
    if (path.isEmpty())
        return false;
    return writeExport(path, [&] { return networkPositionsCsv(grid); }, prompt);
}
