#pragma once

#include "model/Cube.h"
#include "model/CurrentDipole.h"
#include "model/Kelver.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KelverGrid;

// What the report point needs of the survey grid: spacings in metres and the column and row
// counts, header column and row included.
struct GridExtent {
    double spacingX = 0.0;
    double spacingY = 0.0;
    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;

    static GridExtent of(const KelverGrid& grid);
};

// One measurement: the channel of one receiver (P1-P2 or P3-P2) against one current dipole.
// It holds the report point, minus the pseudo-depth as its z, the geometric factor K, a label and
// copies of the receiver and the dipole as they were when it was built.
//
// The copies are immutable and may be shared: callers that build many points of one holder make
// one copy per holder (sharedCopy) and hand it to every point, which keeps building and copying
// points free of holder copies.
class MeasurePoint {
public:
    // A placeholder, overwritten by assignment before it is read.
    MeasurePoint() = default;
    // channel is the receiver's index of M: 0 for P1 (channel 1), 2 for P3 (channel 2); any other
    // value counts as 0. The grid is read while building and not kept.
    MeasurePoint(int channel, const Kelver& receiver, const CurrentDipole& dipole, const KelverGrid* grid);
    MeasurePoint(int channel, std::shared_ptr<const Kelver> receiver, std::shared_ptr<const CurrentDipole> dipole,
                 const KelverGrid* grid);

    template <class Holder>
    static std::shared_ptr<const Holder> sharedCopy(const Holder& holder)
    {
        return std::make_shared<const Holder>(holder);
    }

    double getX() const { return point.x; }
    double getY() const { return point.y; }
    // Height relative to the surface: minus the pseudo-depth.
    double getZ() const { return point.z; }
    double getK() const { return k; }

    // "In:3, Kr:7-2, X:12.3 Y:40.0 -Z:8 K: 1235 ", in the user's decimal separator; composed on
    // first read. Empty for a placeholder.
    const QString& getLabel() const;

    // The copies; null for a placeholder.
    const Kelver* getKelver() const { return receiver.get(); }
    const CurrentDipole* getDipole() const { return dipole.get(); }
    const std::shared_ptr<const Kelver>& sharedKelver() const { return receiver; }
    const std::shared_ptr<const CurrentDipole>& sharedDipole() const { return dipole; }

    // Whether A, B, M and N are all placed: a point built on an unplaced electrode stands for no
    // position on the ground. False for a placeholder.
    bool electrodesPlaced() const;

    // Survey numbers of both the receiver and the dipole, ascending, joined by ","; empty when none.
    std::string commonSurveyNumbers() const;
    // The same for two sets, appended to `out`.
    static void appendCommonSurveyNumbers(std::string& out, const std::set<int>& receiver, const std::set<int>& dipole);
    // The same against numbers ascending and distinct, such as those many sets carry together.
    static void appendCommonSurveyNumbers(std::string& out, const std::set<int>& ours, const std::vector<int>& theirs);

    // What a point builds from its holders on a grid of `extent`, without keeping them: the report
    // point with minus the pseudo-depth as z, and K. `channel` as the constructors take it.
    struct Values {
        Vec3 point;
        double k = 0.0;
    };
    static Values compute(int channel, const Kelver& receiver, const CurrentDipole& dipole, const GridExtent& extent);
    // The same from the electrodes' places: A and B the dipole's, M the channel's, N the receiver's
    // P2, each as electrodeMetres gives it; for many points of few holders, each place taken once.
    static Values computeAt(Vec3 A, Vec3 B, Vec3 M, Vec3 N, const GridExtent& extent);
    // An electrode's place in metres from grid node (1, 1), at the surface.
    static Vec3 electrodeMetres(const ElectrodeHolder& holder, int index, const GridExtent& extent);
    // A point of these holders whose values computeAt gave for them.
    MeasurePoint(int channel, std::shared_ptr<const Kelver> receiver, std::shared_ptr<const CurrentDipole> dipole,
                 const Values& values);

    // A, B: current electrodes CA, CB; M: the receiver's channel electrode; N: P2; all in metres
    // from grid node (1, 1). A current electrode outside the grid is left out of the current centre.
    static Vec3 computeReportPoint(Vec3 A, Vec3 B, Vec3 M, Vec3 N, const GridExtent& grid);
    // The same on the grid's own extent.
    static Vec3 computeReportPoint(Vec3 A, Vec3 B, Vec3 M, Vec3 N, const KelverGrid* grid);
    // The pseudo-depth in z, counted downward; x and y are 0.
    static Vec3 computePseudoDepth(Vec3 A, Vec3 B, Vec3 M, Vec3 N);
    static double computeGeometricFactor(Vec3 A, Vec3 B, Vec3 M, Vec3 N);
    // At least the magnitude computePseudoDepth gives for electrodes no two of which lie more than
    // `span` metres apart, a remote current electrode left out (both remote is not covered), and
    // whose potential and current dipoles are of no length or at least `shortest` (> 0) long;
    // infinity when the bound overflows.
    static double pseudoDepthBound(double span, double shortest);

    // The label's text for its values; what getLabel() composes.
    static QString composeLabel(std::int32_t dipoleId, std::int32_t receiverId, int channel, double x, double y,
                                double z, double k);

private:
    void build(const Kelver& receiver, const CurrentDipole& dipole, const KelverGrid* grid);

    mutable QString label;
    Vec3 point;
    double k = 0.0;
    std::shared_ptr<const Kelver> receiver;
    std::shared_ptr<const CurrentDipole> dipole;
    int channel = 0;
    // The label is composed on first read: most users never read it.
    mutable bool labelPending = false;
};
