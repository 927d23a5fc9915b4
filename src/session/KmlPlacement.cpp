// Placing a KML reading: a new survey (opening) or the loaded survey's electrodes and target moved
// (import), always on copies.
#include "session/KmlPlacement.h"

#include "files/KmlWriter.h"
#include "files/LeftOutNote.h"
#include "files/SurveyFile.h"
#include "model/GridCell.h"
#include "model/GridFrame.h"
#include "model/GridGeometry.h"
#include "platform/text/NumberText.h"

#include <GeographicLib/Constants.hpp>

#include <QStringList>

#include <cmath>
#include <utility>

namespace {

// The grid of an opening before the document is read: 40 x 20 nodes at 50 m, azimuth 0, at
// latitude 45, longitude 3.
GridFrame defaultFrame()
{
    return {makeGeoCoords(45.0, 3.0), 0.0, 50.0, 50.0, 40, 20};
}

constexpr const char* tooManyNodes = "the grid of the file needs more than 9999 nodes along an axis";

// The file's own lines over the stand-in frame, then the origin moved back so that no point lies
// on a negative side, then the sizes grown so that every point lies on the grid.
GridFrame fitFrame(const KmlReading& reading, GridFrame frame)
{
    if (reading.gridX.present) {
        frame.sizeY = reading.gridX.count;
        if (reading.gridX.spacing)
            frame.spacingX = static_cast<double>(*reading.gridX.spacing);
        frame.origin = makeGeoCoords(reading.gridX.firstLatitude, reading.gridX.firstLongitude);
    }
    if (reading.gridY.present) {
        frame.sizeX = reading.gridY.count;
        if (reading.gridY.spacing)
            frame.spacingY = static_cast<double>(*reading.gridY.spacing);
        if (!reading.gridX.present && reading.gridY.positioned)
            frame.origin = makeGeoCoords(reading.gridY.firstLatitude, reading.gridY.firstLongitude);
    }

    double minX = 0;
    double minY = 0;
    for (const auto& [latitude, longitude] : reading.fitPoints) {
        double x = 0;
        double y = 0;
        latLongToOffset(latitude, longitude, frame, x, y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    }
    if (minX < 0 || minY < 0)
        frame.origin = offsetToGeoCoords(minX, minY, frame);

    const auto grow = [&frame](double latitude, double longitude) {
        double x = 0;
        double y = 0;
        latLongToOffset(latitude, longitude, frame, x, y);
        if (!growNodesToDistance(std::fabs(x), frame.spacingX, frame.sizeX, ParserKml::positionTolerance) ||
            !growNodesToDistance(std::fabs(y), frame.spacingY, frame.sizeY, ParserKml::positionTolerance))
            throw KmlError(tooManyNodes);
    };
    for (const auto& [key, record] : reading.kelverElectrodes)
        grow(record.latitude, record.longitude);
    for (const auto& [key, record] : reading.currentElectrodes) {
        if (!record.isRemote())
            grow(record.latitude, record.longitude);
    }
    if (const auto top = reading.targetFaces.find(0); top != reading.targetFaces.end()) {
        for (std::size_t i = 0; i + 1 < top->second.size(); ++i)
            grow(top->second[i].x, top->second[i].y);
    }
    if (frame.sizeX < 1 || frame.sizeY < 1 || frame.sizeX > ParserKml::maxNodes || frame.sizeY > ParserKml::maxNodes)
        throw KmlError(tooManyNodes);
    if (!(std::isfinite(frame.spacingX) && frame.spacingX > 0 && std::isfinite(frame.spacingY) && frame.spacingY > 0))
        throw KmlError("the grid spacing of the file is not above 0");
    // The one check of a frame: a spacing of 3e38 passes the tests above, and its extent would be
    // written back as NaN.
    if (const QString problem = gridFrameProblem(frame); !problem.isEmpty())
        throw KmlError(problem.toStdString());
    return frame;
}

// Grid units of a position on the grid.
void gridPosition(const KelverGrid& grid, double latitude, double longitude, double& x, double& y)
{
    const GridFrame frame = grid.frame();
    latLongToOffset(latitude, longitude, frame, x, y);
    x = x / frame.spacingX + 1.0;
    y = y / frame.spacingY + 1.0;
}

// A value as the target fields show it (15 significant digits) and read it back.
double asShown(double value)
{
    return ParserKml::readNumber(numbertext::general(value, '.')).value_or(value);
}

// The target box from the top face (origin and sizes X, Y) and the south wall (top and size Z),
// measured on `grid`; fields no face reaches keep their values.
void targetFromFaces(const TargetFaces& faces, const KelverGrid& grid, Anomaly& target)
{
    const GridFrame frame = grid.frame();
    float offset = 0.0f;
    if (faces.count(1) != 0)
        offset = kmlAltitudeOffset(grid, 1);
    for (const auto& [face, points] : faces) {
        if (face != 0 && face != 1)
            continue;
        for (std::size_t j = 0; j + 1 < points.size() && j < 3; ++j) {
            const Vec3& p = points[j];
            if (face == 0) {
                double x = 0;
                double y = 0;
                latLongToOffset(p.x, p.y, frame, x, y);
                const double gx = roundToNearest(x);
                const double gy = roundToNearest(y);
                if (j == 0) {
                    target.setX(gx);
                    target.setY(gy);
                } else if (j == 1) {
                    target.setWidth(asShown(gx - target.getX()));
                } else {
                    target.setHeight(asShown(gy - target.getY()));
                }
            } else if (j == 0) {
                target.setTop(roundToNearest(static_cast<double>(offset) - p.z));
            } else if (j == 1) {
                target.setDepth(asShown(points[0].z - p.z));
            }
        }
    }
}

// The faces hold two places. A survey without a target box is written with faces of no size at the
// grid's origin, always visible: that is no target, and the one open keeps its box and visibility.
bool describesBox(const TargetFaces& faces)
{
    for (const auto& [face, points] : faces) {
        for (const Vec3& p : points) {
            if (p.x != points.front().x || p.y != points.front().y)
                return true;
        }
    }
    return false;
}

// An electrode of the file that found no cell: its cell holds another electrode, or it lies on the
// header row or column.
struct UnplacedElectrode {
    bool current;
    std::int32_t id;
    std::int32_t electrode;
};

QString unplacedMessage(const std::vector<UnplacedElectrode>& unplaced)
{
    QStringList names;
    for (std::size_t i = 0; i < unplaced.size() && i < leftOutNamed; ++i) {
        const UnplacedElectrode& u = unplaced[i];
        names << (u.current ? QStringLiteral("dipole %1 %2").arg(u.id).arg(u.electrode == 1 ? "CA" : "CB")
                            : QStringLiteral("receiver %1 P%2").arg(u.id).arg(u.electrode));
    }
    return leftOutNote(unplaced.size(), QStringLiteral("electrode"), QStringLiteral("electrodes"),
                       QStringLiteral("could not be placed on the grid"), names);
}

using Placed = ReadOutcome<KmlPlacement>;

// How both ways in end on the new grid: the target measured from the file's faces and the file's
// show flag over the target's own, when the faces make a box; and a word on the electrodes that
// found no place.
Placed finishPlacement(const KmlReading& reading, const Anomaly& target,
                       const std::vector<UnplacedElectrode>& unplaced, KmlPlacement placement)
{
    placement.target = target;
    if (describesBox(reading.targetFaces)) {
        targetFromFaces(reading.targetFaces, placement.grid, placement.target);
        if (reading.showTarget)
            placement.target.setShown(*reading.showTarget ? 1 : 0);
    }
    return Placed::of(std::move(placement), unplacedMessage(unplaced));
}

// A malformed reading ends in the system's text and the reason, whichever way it came in.
template <class Plan>
Placed refusingMalformed(Plan plan)
{
    const auto malformed = [](const std::exception& e) {
        return Placed::refused(QString::fromLatin1(surveyFileErrorText), QString::fromUtf8(e.what()));
    };
    try {
        return plan();
    } catch (const KmlError& e) {
        return malformed(e);
    } catch (const GeographicLib::GeographicErr& e) {
        return malformed(e);
    }
}

// The electrode records a placement takes: those of a receiver's P1 to P3 and a dipole's CA and CB
// that `keep` lets through.
struct TakenRecords {
    std::vector<ElectrodePositionRecord> receivers;
    std::vector<ElectrodePositionRecord> currents;
};

template <class Keep>
TakenRecords takenRecords(const KmlReading& reading, Keep keep)
{
    TakenRecords taken;
    for (const auto& [key, record] : reading.kelverElectrodes) {
        if (record.electrode >= 1 && record.electrode <= 3 && keep(record, false))
            taken.receivers.push_back(record);
    }
    for (const auto& [key, record] : reading.currentElectrodes) {
        if (record.electrode >= 1 && record.electrode <= 2 && keep(record, true))
            taken.currents.push_back(record);
    }
    return taken;
}

// Places the records on `grid`, laid out on `frame` already; what found no cell.
std::vector<UnplacedElectrode> placeRecords(KelverGrid& grid, const TakenRecords& taken, const GridFrame& frame)
{
    std::vector<UnplacedElectrode> unplaced;
    for (const ElectrodePositionRecord& r : taken.receivers) {
        double x = 0;
        double y = 0;
        gridPosition(grid, r.latitude, r.longitude, x, y);
        if (!grid.placePotentialElectrodeFor(r.id, r.electrode, x, y, {}))
            unplaced.push_back({false, r.id, r.electrode});
    }
    for (const ElectrodePositionRecord& r : taken.currents) {
        const ElectrodeType type = r.electrode == 1 ? ElectrodeType::CA : ElectrodeType::CB;
        bool placed = false;
        if (r.isRemote()) {
            placed = grid.placeCurrentElectrodeFor(remoteElectrodeMetres / frame.spacingX + 1.0,
                                                   remoteElectrodeMetres / frame.spacingY + 1.0, type, r.id, {},
                                                   type == ElectrodeType::CB);
        } else {
            double x = 0;
            double y = 0;
            gridPosition(grid, r.latitude, r.longitude, x, y);
            placed = grid.placeCurrentElectrodeFor(x, y, type, r.id, {}, false);
        }
        if (!placed)
            unplaced.push_back({true, r.id, r.electrode});
    }
    return unplaced;
}

} // namespace

ReadOutcome<KmlPlacement> planKmlOpen(const KmlReading& reading, const Anomaly& target, const std::string& gridName)
{
    // A new survey on the default grid turned to the file's orientation, with every holder of the file.
    return refusingMalformed([&] {
        GridFrame frame = defaultFrame();
        frame.azimuth = ParserKml::orientationOf(reading).value_or(0.0);
        frame = fitFrame(reading, frame);
        KmlPlacement placement;
        placement.grid.createGrid(frame);
        const std::vector<UnplacedElectrode> unplaced = placeRecords(
            placement.grid, takenRecords(reading, [](const ElectrodePositionRecord&, bool) { return true; }), frame);
        placement.values.setFrame(frame);
        SurveyGridParameters& parameters = placement.values.parameters;
        parameters.recordFrame(frame);
        parameters.setName(ParserKml::gridNameField(reading.hasSurveyDocument ? reading.gridName : gridName));
        return finishPlacement(reading, target, unplaced, std::move(placement));
    });
}

ReadOutcome<KmlPlacement> planKmlImport(const KmlReading& reading, const KelverGrid& loaded,
                                        const SurveyGridValues& values, const Anomaly& target)
{
    if (!reading.hasSurveyDocument) {
        // Nothing to take: the survey as it is.
        KmlPlacement placement;
        placement.grid.assignKeepingDrawer(loaded);
        placement.values = values;
        placement.target = target;
        return Placed::of(std::move(placement));
    }
    // The loaded survey, in its orientation only, with the electrodes it has moved.
    return refusingMalformed([&] {
        const std::optional<double> orientation = ParserKml::orientationOf(reading);
        if (orientation && *orientation != ParserKml::foldDegrees(values.azimuth))
            return Placed::refused(QStringLiteral("The grid orientation of the imported file (") +
                                   numbertext::general(*orientation) +
                                   QStringLiteral("°) must be the same as that of the loaded grid (") +
                                   numbertext::general(values.azimuth) + QStringLiteral("°)."));
        const GridFrame frame = fitFrame(reading, values.frame());
        // The records of holders the survey lacks are dropped, and the remote CB of a pole, which
        // keeps its place.
        const TakenRecords taken = takenRecords(reading, [&loaded](const ElectrodePositionRecord& r, bool current) {
            return current ? !r.isRemote() && loaded.getDipoleIndex(r.id) >= 0 : loaded.getKelverIndex(r.id) >= 0;
        });
        KmlPlacement placement;
        KelverGrid& grid = placement.grid;
        grid.assignKeepingDrawer(loaded);
        // Every listed electrode leaves its cell before any is placed, and before the grid changes
        // size, so that a smaller grid does not take a whole holder with it.
        for (const ElectrodePositionRecord& r : taken.receivers) {
            const Electrode e = grid.getKelverById(r.id).electrode(r.electrode - 1);
            if (e.isPlaced())
                grid.removePotentialElectrodeAt(e.getX(), e.getY(), r.id);
        }
        for (const ElectrodePositionRecord& r : taken.currents) {
            const Electrode e = grid.getDipoleById(r.id).electrode(r.electrode - 1);
            if (e.isPlaced())
                grid.removeCurrentElectrodeAt(e.getX(), e.getY(), r.id);
        }
        grid.resizeGrid(frame);
        const std::vector<UnplacedElectrode> unplaced = placeRecords(grid, taken, frame);
        placement.values = values;
        placement.values.setFrame(frame);
        return finishPlacement(reading, target, unplaced, std::move(placement));
    });
}
