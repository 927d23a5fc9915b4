// One measure point: report point, pseudo-depth and geometric factor K.
#include "model/MeasurePoint.h"

#include "model/KelverGrid.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// An electrode counts as remote when its x or y in metres equals this value exactly, so a
// coordinate that went through arithmetic and came out slightly different would no longer match.
constexpr double remote = 99999999.0;
// Lengths below this count as zero; the geometric factor holds its denominator to the same limit.
constexpr double noLength = 1e-100;

double planeDistance(const Vec3& p, const Vec3& q)
{
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool isRemote(const Vec3& p)
{
    return p.x == remote || p.y == remote;
}

// Depth per metre of dipole length at the ratio r of a separation to that length: depthF1(1) is
// about 0.524, depthF2(1) about 0.416.
double depthF1(double r)
{
    return ((-0.000915179 * r) + 0.397614583) * r + 0.127613095;
}

double depthF2(double r)
{
    return ((-0.0018333 * r) + 0.27642) * r + 0.1416933;
}

// sizeX includes the header column, so with size 11 and spacing 5 the last node lies at 45 and x
// is inside up to 50. Negative coordinates are outside.
bool outsideGrid(const Vec3& p, const GridExtent& grid)
{
    // One spacing beyond the last node still counts as inside.
    const double boundX = grid.spacingX * (static_cast<double>(grid.sizeX) - 1.0);
    const double boundY = grid.spacingY * (static_cast<double>(grid.sizeY) - 1.0);
    return p.x > boundX || p.x < 0 || p.y > boundY || p.y < 0;
}

// A number of the label: the value in the pattern with `decimals` decimals after its
// letters and a blank; a minus goes in front of the letters. Values the pattern cannot hold are
// written in the general form alone.
QString labelNumber(double value, QLatin1StringView letters, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e18)
        return numbertext::general(value);
    const QString number = numbertext::pattern(value, decimals);
    // The sign is taken from the written text, not from the value, so that it can move in front of
    // the letters: -8 with "Z:" becomes "-Z:8 ".
    const bool negative = number.startsWith(QLatin1Char('-'));
    QString text;
    text.reserve(number.size() + letters.size() + 1);
    if (negative)
        text += QLatin1Char('-');
    text += letters;
    text += QStringView(number).mid(negative ? 1 : 0);
    text += QLatin1Char(' ');
    return text;
}

Vec3 metres(const ElectrodeHolder& holder, int index, double spacingX, double spacingY)
{
    const Electrode e = holder.getElectrode(index);
    return Vec3(e.getXMeters(spacingX), e.getYMeters(spacingY), 0.0);
}

} // namespace

GridExtent GridExtent::of(const KelverGrid& grid)
{
    return {grid.getSpacingX(), grid.getSpacingY(), grid.getSizeX(), grid.getSizeY()};
}

// Inside the body the names mean the parameters, while build reads the member channel, already
// brought to 0 or 2. The grid must not be null: build dereferences it.
MeasurePoint::MeasurePoint(int channel, const Kelver& receiver, const CurrentDipole& dipole, const KelverGrid* grid)
    : receiver(sharedCopy(receiver)), dipole(sharedCopy(dipole)), channel(channel == 2 ? 2 : 0)
{
    build(receiver, dipole, grid);
}

MeasurePoint::MeasurePoint(int channel, std::shared_ptr<const Kelver> sharedReceiver,
                           std::shared_ptr<const CurrentDipole> sharedDipole, const KelverGrid* grid)
    : receiver(std::move(sharedReceiver)), dipole(std::move(sharedDipole)), channel(channel == 2 ? 2 : 0)
{
    // These are the members, already moved into; the parameters have other names because they are
    // empty by now.
    if (!receiver || !dipole)
        throw std::invalid_argument("MeasurePoint: no receiver or no dipole");
    build(*receiver, *dipole, grid);
}

// Takes the values as given and computes nothing, so the caller must pair them with the holders
// and channel they came from. Only the label is left to compose.
MeasurePoint::MeasurePoint(int channel, std::shared_ptr<const Kelver> sharedReceiver,
                           std::shared_ptr<const CurrentDipole> sharedDipole, const Values& values)
    : point(values.point), k(values.k), receiver(std::move(sharedReceiver)), dipole(std::move(sharedDipole)),
      channel(channel == 2 ? 2 : 0), labelPending(true)
{
    if (!receiver || !dipole)
        throw std::invalid_argument("MeasurePoint: no receiver or no dipole");
}

void MeasurePoint::build(const Kelver& kelver, const CurrentDipole& currentDipole, const KelverGrid* grid)
{
    const Values values = compute(channel, kelver, currentDipole, GridExtent::of(*grid));
    point = values.point;
    k = values.k;
    labelPending = true;
}

// M is electrode 0 or 2 by channel, while N is electrode 1 for both channels.
MeasurePoint::Values MeasurePoint::compute(int channel, const Kelver& kelver, const CurrentDipole& currentDipole,
                                           const GridExtent& extent)
{
    return computeAt(electrodeMetres(currentDipole, 0, extent), electrodeMetres(currentDipole, 1, extent),
                     electrodeMetres(kelver, channel == 2 ? 2 : 0, extent), electrodeMetres(kelver, 1, extent), extent);
}

Vec3 MeasurePoint::electrodeMetres(const ElectrodeHolder& holder, int index, const GridExtent& extent)
{
    return metres(holder, index, extent.spacingX, extent.spacingY);
}

MeasurePoint::Values MeasurePoint::computeAt(Vec3 a, Vec3 b, Vec3 m, Vec3 n, const GridExtent& extent)
{
    const Vec3 report = computeReportPoint(a, b, m, n, extent);
    const Vec3 depth = computePseudoDepth(a, b, m, n);
    return {Vec3(report.x, report.y, -depth.z), computeGeometricFactor(a, b, m, n)};
}

Vec3 MeasurePoint::computeReportPoint(Vec3 A, Vec3 B, Vec3 M, Vec3 N, const KelverGrid* grid)
{
    return computeReportPoint(A, B, M, N, GridExtent::of(*grid));
}

// The point halfway between the current centre and the middle of M and N. With A, B, M, N at x =
// 0, 10, 20, 30 the centres are 5 and 25 and the report point is 15.
Vec3 MeasurePoint::computeReportPoint(Vec3 A, Vec3 B, Vec3 M, Vec3 N, const GridExtent& grid)
{
    double d = 2;
    // An electrode outside is set to the origin and the divisor drops to 1, so the sum below is
    // just the other electrode. With B outside in the example above, the centre is A and x becomes
    // 12.5. If both are outside, the centre is the origin.
    if (outsideGrid(A, grid)) {
        A = Vec3(0, 0, A.z);
        d = 1;
    }
    if (outsideGrid(B, grid)) {
        B = Vec3(0, 0, B.z);
        d = 1;
    }
    const double cx = (A.x + B.x) / d;
    const double cy = (A.y + B.y) / d;
    const double px = (M.x + N.x) / 2;
    const double py = (M.y + N.y) / 2;
    return Vec3(cx + (px - cx) / 2, cy + (py - cy) / 2, 0.0);
}

// K is 2 pi over the sum of signed inverse distances. For A, M, N, B at 0, 10, 20, 30 the sum is
// 0.1 - 0.05 + 0.1 - 0.05 = 0.1 and K about 62.83. Swapping M and N turns its sign.
double MeasurePoint::computeGeometricFactor(Vec3 A, Vec3 B, Vec3 M, Vec3 N)
{
    const double am = planeDistance(A, M);
    const double bm = planeDistance(B, M);
    const double an = planeDistance(A, N);
    const double bn = planeDistance(B, N);
    // Coinciding electrodes would divide by zero, so K falls back to 1. When the terms cancel, as
    // with M and N equally far from A and from B, the large constant below stands in for an
    // infinite K.
    if (am < noLength || an < noLength || bn < noLength || bm < noLength)
        return 1.0;
    const double denominator = 1 / am - 1 / an + 1 / bn - 1 / bm;
    if (std::fabs(denominator) < noLength)
        return 9999999999.9;
    return (1 / denominator) * 6.28318;
}

// Picks one empirical rule by the layout of the electrodes. The branches depend on their order:
// each relies on the earlier ones having taken their cases.
Vec3 MeasurePoint::computePseudoDepth(Vec3 A, Vec3 B, Vec3 M, Vec3 N)
{
    const double am = planeDistance(A, M);
    const double bm = planeDistance(B, M);
    const double an = planeDistance(A, N);
    const double bn = planeDistance(B, N);
    const double mn = planeDistance(M, N);
    const double ab = planeDistance(A, B);

    // Smallest non-zero separation between a current and a potential electrode.
    double a = 0;
    for (double s : {am, bn, bm, an}) {
        if (s != 0 && (a == 0 || s < a))
            a = s;
    }

    Vec3 result;
    if (mn < noLength)
        return result;

    const bool potentialRemote = isRemote(M) || isRemote(N);
    // Remote electrodes go first, since their huge distances would otherwise become the longest
    // one and decide the rule. With A remote, B at 0, M at 10 and N at 20 the depth is 0.35 x 20 =
    // 7; with N remote as well, min picks the near electrode and gives 0.86 x 10 = 8.6.
    if (isRemote(A)) {
        result.z = potentialRemote ? 0.86 * std::min(bm, bn) : 0.35 * std::max(bm, bn);
        return result;
    }
    if (isRemote(B)) {
        result.z = potentialRemote ? 0.86 * std::min(am, an) : 0.35 * std::max(am, an);
        return result;
    }

    // From here a is above 0: M and N are apart, so A cannot coincide with both.
    const double l = std::max({am, bm, an, bn, mn, ab});
    // Exact comparison works because l is a copy of one of these distances.
    const bool longestIsDipole = l == ab || l == mn;

    if (l > 20.0f * a) {
        result.z = 0.867 * a;
    } else if (longestIsDipole && am == bn) {
        // Symmetric layouts: A, M, N, B at 0, 10, 20, 30 give 10 x depthF1(1), about 5.24.
        result.z = mn * depthF1(a / mn);
    } else if (a >= ab && a >= mn) {
        // Dipoles no longer than the gap between them. A, B, M, N at 0, 10, 30, 40 give m = 20 and
        // 10 x depthF2(2), about 6.87.
        const double m = std::min(am, bm);
        result.z = mn * depthF2(m / mn);
    } else if (longestIsDipole) {
        double d;
        double g;
        // d is the shorter dipole and g the difference of the two lengths over a, so g is never
        // negative. A, M, N, B at 0, 10, 20, 35 give d = 10, g = 2.5, c about 1.167 and a depth of
        // about 5.90.
        if (mn > ab) {
            d = ab;
            g = (2.0f * (mn / 2.0f - ab / 2.0f)) / a;
        } else {
            d = mn;
            g = (2.0f * (ab / 2.0f - mn / 2.0f)) / a;
        }
        // The correction c is 1 at g = 0, peaks near 1.3 at 1.5 and is back at about 1 at 3, so
        // resetting g there makes hardly any jump; beyond 3 it would go on falling.
        if (g > 3.0f)
            g = 0;
        const double c = (-0.1333 * g) * g + 0.4 * g + 1;
        // Coincident current electrodes inside a longer potential dipole: no current centre to
        // scale by, and the formula would give NaN; like a dipole of no length, depth 0.
        result.z = d == 0 ? 0.0 : d * depthF1((a / d) * c);
    } else if (l > 5.0f * a) {
        result.z = mn * depthF1(a / mn);
    } else {
        const double q = l / a;
        // Here q lies between 1 and 5 and t between 0 and 1: the depth slides from depthF2 at q =
        // 1 to depthF1 at q = 5, where it meets the rule above. At q = 3 each counts half.
        const double t = (q - 1) / 4.0f;
        result.z = (1 - t) * (mn * depthF2(a / mn)) + ((q - 1) * (mn * depthF1(a / mn))) / 4.0f;
    }
    return result;
}

// Must be kept in step with the coefficients and rules of computePseudoDepth. For span 100 and
// shortest 10 the parts are about 3.4 and 193.4, a bound of about 196.8.
double MeasurePoint::pseudoDepthBound(double span, double shortest)
{
    // Every rule above is at most 0.867 times a distance, or a dipole length times one of the two
    // quadratics at a ratio of distances to that length (the current dipole's scaled by at most
    // 1.31): |length x f(r)| <= c2 x span^2 / shortest + c1 x span with the quadratics'
    // coefficients, the mixed rule taking the sum of both.
    const double f1 = 0.000915179 * 1.31 * 1.31;
    const double f2 = 0.0018333;
    const double quadratic = (f1 + f2) * span / shortest * span;
    const double linear = (0.397614583 * 1.31 + 0.127613095 + 0.27642 + 0.1416933 + 0.867) * span;
    // The small factor leaves room for rounding in both computations.
    const double bound = (quadratic + linear) * (1 + 1e-9);
    return std::isfinite(bound) ? bound : std::numeric_limits<double>::infinity();
}

QString MeasurePoint::composeLabel(std::int32_t dipoleId, std::int32_t receiverId, int channel, double x, double y,
                                   double z, double k)
{
    QString text;
    text.reserve(64);
    text += QLatin1String("In:");
    text += intToText(dipoleId);
    text += QLatin1String(", Kr:");
    text += intToText(receiverId);
    // Channel is the electrode index, so 2 is written as "-2" and 0 as "-1".
    text += channel == 2 ? QLatin1String("-2, ") : QLatin1String("-1, ");
    text += labelNumber(x, QLatin1StringView("X:"), 1);
    text += labelNumber(y, QLatin1StringView("Y:"), 1);
    text += labelNumber(z, QLatin1StringView("Z:"), 0);
    text += QLatin1String("K: ");
    text += labelNumber(k, QLatin1StringView(""), 0);
    return text;
}

const QString& MeasurePoint::getLabel() const
{
    // A placeholder has nothing pending, so its null holders are not touched. The first read
    // writes members of a const object, so threads sharing a point must not make it at the same
    // time.
    if (labelPending) {
        label = composeLabel(dipole->getId(), receiver->getId(), channel, point.x, point.y, point.z, k);
        labelPending = false;
    }
    return label;
}

bool MeasurePoint::electrodesPlaced() const
{
    // M is the receiver's electrode at the channel's index, N is P2.
    return receiver && dipole && dipole->electrode(0).isPlaced() && dipole->electrode(1).isPlaced() &&
           receiver->electrode(channel).isPlaced() && receiver->electrode(1).isPlaced();
}

std::string MeasurePoint::commonSurveyNumbers() const
{
    std::string text;
    if (receiver && dipole)
        appendCommonSurveyNumbers(text, receiver->surveyNumbersRef(), dipole->surveyNumbersRef());
    return text;
}

namespace {

// Appends the numbers of `ours` that `holds` accepts, joined by ",".
template <class Holds>
void appendHeld(std::string& out, const std::set<int>& ours, Holds&& holds)
{
    // Counts only what this call appends: text already in `out` gets no comma after it.
    bool first = true;
    for (int n : ours) {
        if (!holds(n))
            continue;
        if (!first)
            out.push_back(',');
        first = false;
        // Holds the longest 32-bit int, 11 characters with its sign; to_chars adds no terminator,
        // hence the append up to `end`.
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        out.append(buffer, end);
    }
}

} // namespace

void MeasurePoint::appendCommonSurveyNumbers(std::string& out, const std::set<int>& ours, const std::set<int>& theirs)
{
    appendHeld(out, ours, [&theirs](int n) { return theirs.count(n) != 0; });
}

void MeasurePoint::appendCommonSurveyNumbers(std::string& out, const std::set<int>& ours, const std::vector<int>& theirs)
{
    // Ours ascend too: each search starts where the one before ended.
    auto from = theirs.begin();
    // The search position carries over between calls, which works only because appendHeld asks
    // once per number in ascending order and `theirs` is sorted.
    appendHeld(out, ours, [&](int n) {
        from = std::lower_bound(from, theirs.end(), n);
        return from != theirs.end() && *from == n;
    });
}
