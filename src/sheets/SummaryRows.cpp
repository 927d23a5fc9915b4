// The rows of the three summary sheets, made from the survey as it stood at the last refresh.
#include "sheets/SummaryRows.h"

#include "model/KelverGrid.h"
#include "model/ListedSets.h"
#include "model/MeasureWalk.h"
#include "model/NumberSets.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <unordered_set>

namespace {

void appendInt(std::string& out, long long n)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

// A number in one of the patterns ("0.0", "0.00") with the user's decimal separator, as
// numbertext::UserNumbers writes it.
void appendUserPattern(std::string& out, double value, int decimals, const std::string& separator)
{
    if (separator.size() == 1) {
        numbertext::appendPattern(out, value, decimals, separator[0]);
        return;
    }
    const std::size_t start = out.size();
    numbertext::appendPattern(out, value, decimals, '.');
    const std::size_t dot = out.find('.', start);
    if (dot != std::string::npos)
        out.replace(dot, 1, separator);
}

QString userPattern(double value, int decimals, const std::string& separator)
{
    std::string text;
    appendUserPattern(text, value, decimals, separator);
    return QString::fromStdString(text);
}

// The widest texts a pattern with `decimals` decimals writes for any value: 18 integer digits,
// and the general form that takes over from there.
void addWidestPatternTexts(WidestTexts& widest, int decimals, const std::string& separator)
{
    const std::string digits(static_cast<std::size_t>(decimals), '9');
    widest.add(QString::fromStdString("-" + std::string(18, '9') + separator + digits));
    widest.add(QString::fromStdString("-9" + separator + std::string(14, '9') + "E999"));
}

// Texts of a pattern for every value of magnitude up to `bound`.
void addPatternTexts(WidestTexts& widest, double bound, int decimals, const std::string& separator)
{
    if (!(bound < 1e17)) {
        addWidestPatternTexts(widest, decimals, separator);
        return;
    }
    widest.add(userPattern(-bound, decimals, separator));
    widest.add(userPattern(bound, decimals, separator));
}

bool isRemote(double metresX, double metresY)
{
    return metresX == electrodeInfinity || metresY == electrodeInfinity;
}

// The box around points, for the longest distance between two of them.
struct Box {
    double lowX = std::numeric_limits<double>::infinity();
    double highX = -std::numeric_limits<double>::infinity();
    double lowY = std::numeric_limits<double>::infinity();
    double highY = -std::numeric_limits<double>::infinity();
    void add(double x, double y)
    {
        lowX = std::min(lowX, x);
        highX = std::max(highX, x);
        lowY = std::min(lowY, y);
        highY = std::max(highY, y);
    }
    double diagonal() const { return lowX > highX ? 0.0 : std::hypot(highX - lowX, highY - lowY); }
};

// The parts of a coordinate text, cut at every blank; none for an empty text.
std::vector<std::string_view> coordinateParts(const std::string& text)
{
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', begin);
        parts.push_back(std::string_view(text).substr(begin, blank == std::string::npos ? blank : blank - begin));
        if (blank == std::string::npos)
            return parts;
        begin = blank + 1;
    }
}

// Positions whose coordinate texts are the widest of their form: the most integer digits, either
// hemisphere, both polar regions of UTM/UPS (seven-digit eastings and northings) and the
// two-digit zones of either hemisphere.
std::vector<std::string> widestCoordinateTexts(CoordinateFormat form)
{
    static const double samples[][2] = {{89.987654, 179.987654}, {-89.987654, -179.987654},
                                        {89.987654, -179.987654}, {-89.987654, 179.987654},
                                        {10.0, 177.0},            {-10.0, 177.0},
                                        {-0.001, 177.0},          {89.95, 0.0},
                                        {-89.95, 0.0}};
    std::vector<std::string> texts;
    for (const auto& s : samples) {
        try {
            texts.push_back(toDisplayString(makeGeoCoords(s[0], s[1]), form, true).toStdString());
        } catch (const std::exception&) {
        }
    }
    return texts;
}

// What the holder sheets share: one row per electrode, id and electrode name first, the survey
// numbers last, the coordinate parts between the metres and them.
template <class Holder>
class HolderRows : public SheetRows {
public:
    HolderRows(std::shared_ptr<const SheetSurvey> s, const std::vector<Holder>& list, int cols,
               std::vector<std::string> electrodeNames, bool infinity)
        : survey(std::move(s)), holders(list), columns(cols), names(std::move(electrodeNames)),
          withInfinity(infinity)
    {
    }

    int rowCount() const override
    {
        const long long rows = static_cast<long long>(holders.size()) * static_cast<long long>(names.size());
        return static_cast<int>(std::min<long long>(rows, std::numeric_limits<int>::max()));
    }

    void appendRow(int row, SheetRowText& out) const override
    {
        const std::size_t e = static_cast<std::size_t>(row) % names.size();
        const Holder& h = holders[static_cast<std::size_t>(row) / names.size()];
        appendInt(out.text(), h.getId());
        out.endCell();
        out.addCell(names[e]);
        const Electrode& electrode = h.electrode(static_cast<int>(e));
        const int coordinates = columns - 5;
        if (electrode.isPlaced()) {
            const bool infiniteX = withInfinity && electrode.getX() >= infinityThreshold;
            const bool infiniteY = withInfinity && electrode.getY() >= infinityThreshold;
            appendMetres(out, infiniteX, electrode.getXMeters(survey->frame.spacingX));
            appendMetres(out, infiniteY, electrode.getYMeters(survey->frame.spacingY));
            if (infiniteX || infiniteY) {
                for (int c = 0; c < coordinates; ++c)
                    out.addCell(std::string_view("inf"));
            } else {
                // A coordinate the library cannot make leaves its cells empty; the rows go on.
                std::string text;
                try {
                    text = electrode.getCoordinateText(survey->frame, survey->form, true).toStdString();
                } catch (const std::exception&) {
                    text.clear();
                }
                const std::vector<std::string_view> parts = coordinateParts(text);
                for (int c = 0; c < coordinates; ++c)
                    out.addCell(c < static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(c)]
                                                                   : std::string_view());
            }
        } else {
            for (int c = 2; c < columns - 1; ++c)
                out.endCell();
        }
        out.addCell(h.getSurveyNumbersText());
    }

    std::vector<QString> widestTexts(int col) const override
    {
        WidestTexts widest;
        const int last = columns - 1;
        if (col < 0 || col > last)
            return {};
        if (col == 1) {
            for (const std::string& name : names)
                widest.add(name);
        } else if (col >= 4 && col < last) {
            for (const std::string& text : widestCoordinateTexts(survey->form)) {
                const std::vector<std::string_view> parts = coordinateParts(text);
                if (col - 4 < static_cast<int>(parts.size()))
                    widest.add(parts[static_cast<std::size_t>(col - 4)]);
            }
            if (withInfinity)
                widest.add(QStringLiteral("inf"));
        } else {
            SheetRowText row;
            for (const Holder& h : holders) {
                if (col == 0) {
                    widest.add(QString::number(h.getId()));
                } else if (col == last) {
                    widest.add(h.getSurveyNumbersText());
                } else {
                    for (std::size_t e = 0; e < names.size(); ++e) {
                        const Electrode& electrode = h.electrode(static_cast<int>(e));
                        if (!electrode.isPlaced())
                            continue;
                        row.clear();
                        const bool infinite = withInfinity && (col == 2 ? electrode.getX() : electrode.getY()) >=
                                                                  infinityThreshold;
                        appendMetres(row, infinite,
                                     col == 2 ? electrode.getXMeters(survey->frame.spacingX)
                                              : electrode.getYMeters(survey->frame.spacingY));
                        widest.add(row.cell(0));
                    }
                }
            }
        }
        return widest.texts();
    }

private:
    void appendMetres(SheetRowText& out, bool infinite, double metres) const
    {
        if (infinite)
            out.text() += "inf";
        else
            appendUserPattern(out.text(), metres, 2, survey->decimalSeparator);
        out.endCell();
    }

    std::shared_ptr<const SheetSurvey> survey;
    const std::vector<Holder>& holders;
    int columns;
    std::vector<std::string> names;
    bool withInfinity;
};

// Merge steps of the shared numbers made pair by pair, however few numbers the holders carry.
constexpr std::size_t commonNumbersWork = 1 << 16;

// The shape of a number's text, each digit a 0, after a comma unless first: what its width is.
void appendShape(std::string& out, int n)
{
    if (!out.empty())
        out.push_back(',');
    char buffer[16];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    for (const char* c = buffer; c != end; ++c)
        out.push_back(*c >= '0' && *c <= '9' ? '0' : *c);
}

std::vector<std::string> ascending(std::unordered_set<std::string>&& shapes)
{
    std::vector<std::string> texts;
    texts.reserve(shapes.size());
    while (!shapes.empty())
        texts.push_back(std::move(shapes.extract(shapes.begin()).value()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::span<const int>> distinctSets(const NumberSets& sets)
{
    std::vector<std::span<const int>> flat;
    flat.reserve(sets.size());
    for (std::uint32_t s = 0; s < sets.size(); ++s)
        flat.push_back(sets.numbersOf(s));
    return flat;
}

// The shapes of SheetSurvey::commonNumberShapes for the listed pairs of placed holders whose
// distinct sets are `receivers` and `dipoles`, `listedPairs` of them. Made pair by pair while that
// costs no more than a pass over the holders' numbers; past it, for each set of one side the
// numbers of it that the other side carries at all, when it carries any (or both have a set
// without numbers): what the set shares with any one set is part of them, so never wider. Of the
// two sides the one whose longest text is shorter.
std::vector<std::string> commonShapes(const NumberSets& receivers, const NumberSets& dipoles, long long listedPairs)
{
    if (listedPairs == 0)
        return {};
    const double pairs = std::min(static_cast<double>(listedPairs),
                                  static_cast<double>(receivers.size()) * static_cast<double>(dipoles.size()));
    const double work = pairs * static_cast<double>(receivers.longest() + dipoles.longest() + 1);
    const std::size_t affordable = std::max(commonNumbersWork, receivers.carriedCount() + dipoles.carriedCount());
    const std::vector<std::span<const int>> receiverSets = distinctSets(receivers);
    const std::vector<std::span<const int>> dipoleSets = distinctSets(dipoles);
    std::string shape;
    if (work <= static_cast<double>(affordable)) {
        // Many pairs share one shape: each is kept once as it comes.
        std::unordered_set<std::string> shapes;
        const ListedSets listed(receiverSets);
        std::vector<ListedSets::Word> marks;
        for (const std::span<const int> d : dipoleSets) {
            listed.mark(d, marks);
            ListedSets::forEachMarked(marks, [&](std::size_t r) {
                shape.clear();
                const std::span<const int> ours = receiverSets[r];
                for (auto i = ours.begin(), j = d.begin(); i != ours.end() && j != d.end();) {
                    if (*i < *j) {
                        ++i;
                    } else if (*j < *i) {
                        ++j;
                    } else {
                        appendShape(shape, *i);
                        ++i;
                        ++j;
                    }
                }
                shapes.insert(shape);
            });
        }
        return ascending(std::move(shapes));
    }
    struct Side {
        std::unordered_set<std::string> shapes;
        std::size_t longest = 0;
    };
    const auto side = [&shape](const std::vector<std::span<const int>>& ours,
                               const std::vector<std::span<const int>>& theirs) {
        const CarriedNumbers carried(theirs);
        Side result;
        for (const std::span<const int> s : ours) {
            shape.clear();
            bool listed = s.empty() && carried.anyEmpty;
            for (int n : s) {
                if (carried.has(n)) {
                    appendShape(shape, n);
                    listed = true;
                }
            }
            if (!listed)
                continue;
            result.longest = std::max(result.longest, shape.size());
            result.shapes.insert(shape);
        }
        return result;
    };
    Side ofReceivers = side(receiverSets, dipoleSets);
    Side ofDipoles = side(dipoleSets, receiverSets);
    return ascending(std::move(ofReceivers.longest <= ofDipoles.longest ? ofReceivers : ofDipoles).shapes);
}

class MeasurePointRows : public SheetRows {
public:
    explicit MeasurePointRows(std::shared_ptr<const SheetSurvey> s) : survey(std::move(s)) {}

    int rowCount() const override
    {
        return static_cast<int>(std::min<long long>(survey->index.size(), std::numeric_limits<int>::max()));
    }

    void appendRow(int row, SheetRowText& out) const override
    {
        const MeasureIndex::Point p = survey->index.at(row);
        const Kelver& receiver = survey->receivers[p.receiver];
        const CurrentDipole& dipole = survey->dipoles[p.dipole];
        const MeasurePoint::Values values = MeasurePoint::compute(p.channel, receiver, dipole, survey->extent);
        const std::string& separator = survey->decimalSeparator;
        std::string& text = out.text();
        appendInt(text, static_cast<long long>(row) + 1);
        out.endCell();
        appendInt(text, receiver.getId());
        out.endCell();
        out.addCell(std::string_view(p.channel == 2 ? "CH2" : "CH1"));
        appendInt(text, dipole.getId());
        out.endCell();
        appendUserPattern(text, values.point.x, 2, separator);
        out.endCell();
        appendUserPattern(text, values.point.y, 2, separator);
        out.endCell();
        appendUserPattern(text, values.point.z, 1, separator);
        out.endCell();
        appendUserPattern(text, values.k, 1, separator);
        out.endCell();
        MeasurePoint::appendCommonSurveyNumbers(text, receiver.surveyNumbersRef(), dipole.surveyNumbersRef());
        out.endCell();
    }

    std::vector<QString> widestTexts(int col) const override
    {
        if (!widths)
            widths = findWidestTexts();
        return col >= 0 && col < static_cast<int>(widths->size()) ? (*widths)[static_cast<std::size_t>(col)]
                                                                  : std::vector<QString>();
    }

private:
    std::vector<std::vector<QString>> findWidestTexts() const;

    std::shared_ptr<const SheetSurvey> survey;
    mutable std::optional<std::vector<std::vector<QString>>> widths;
};

std::vector<std::vector<QString>> MeasurePointRows::findWidestTexts() const
{
    std::vector<WidestTexts> widest(9);
    const SheetSurvey& s = *survey;
    if (rowCount() == 0)
        return std::vector<std::vector<QString>>(9);
    const std::string& separator = s.decimalSeparator;
    widest[0].add(QString::number(rowCount()));
    widest[2].add(QStringLiteral("CH1"));
    widest[2].add(QStringLiteral("CH2"));

    // The report point lies between the potential dipole's centre and the current dipole's,
    // which counts a current electrode off the grid as at the origin: X and Y stay between the
    // receivers' electrodes and the grid's own extent.
    Box report;
    report.add(0.0, 0.0);
    report.add(s.extent.spacingX * (s.extent.sizeX - 1.0), s.extent.spacingY * (s.extent.sizeY - 1.0));
    // The distances the pseudo-depth is made of, and the shortest dipoles it divides by.
    Box near;
    Box all;
    double shortest = std::numeric_limits<double>::infinity();
    bool bothRemote = false;
    auto shorter = [&shortest](const Vec3& p, const Vec3& q) {
        const double length = std::hypot(p.x - q.x, p.y - q.y);
        if (length > 0)
            shortest = std::min(shortest, length);
    };
    const double sx = s.extent.spacingX;
    const double sy = s.extent.spacingY;
    auto metres = [sx, sy](const Electrode& e) { return Vec3(e.getXMeters(sx), e.getYMeters(sy), 0.0); };
    for (const Kelver& k : s.receivers) {
        widest[1].add(QString::number(k.getId()));
        for (int e = 0; e < 3; ++e) {
            const Vec3 p = metres(k.electrode(e));
            report.add(p.x, p.y);
            near.add(p.x, p.y);
            all.add(p.x, p.y);
        }
        shorter(metres(k.electrode(0)), metres(k.electrode(1)));
        shorter(metres(k.electrode(2)), metres(k.electrode(1)));
    }
    for (const CurrentDipole& d : s.dipoles) {
        widest[3].add(QString::number(d.getId()));
        const Vec3 a = metres(d.electrode(0));
        const Vec3 b = metres(d.electrode(1));
        const bool remoteA = isRemote(a.x, a.y);
        const bool remoteB = isRemote(b.x, b.y);
        for (const Vec3& p : {a, b}) {
            if (!isRemote(p.x, p.y))
                near.add(p.x, p.y);
            all.add(p.x, p.y);
        }
        if (!remoteA && !remoteB)
            shorter(a, b);
        bothRemote = bothRemote || (remoteA && remoteB);
    }
    // Rounding may carry a hair past the bounds.
    const auto widen = [](double v) { return v + std::fabs(v) * 1e-12 + 1e-9; };
    addPatternTexts(widest[4], widen(std::max(-report.lowX, report.highX)), 2, separator);
    addPatternTexts(widest[5], widen(std::max(-report.lowY, report.highY)), 2, separator);
    double depth = std::isfinite(shortest) ? MeasurePoint::pseudoDepthBound(near.diagonal(), shortest)
                                           : 0.867 * near.diagonal();
    // Both current electrodes remote: the rule measures from them.
    if (bothRemote)
        depth = std::max(depth, 0.86 * all.diagonal());
    addPatternTexts(widest[6], widen(depth), 1, separator);
    // K has no bound short of the format's: a dipole almost balanced about the potential
    // electrodes makes it as large as the format writes.
    addWidestPatternTexts(widest[7], 1, separator);

    for (const std::string& shape : s.commonNumberShapes)
        widest[8].add(shape);

    std::vector<std::vector<QString>> texts;
    for (const WidestTexts& w : widest)
        texts.push_back(w.texts());
    return texts;
}

class BlankRows : public SheetRows {
public:
    explicit BlankRows(int count) : rows(count) {}
    int rowCount() const override { return rows; }
    void appendRow(int, SheetRowText&) const override {}
    std::vector<QString> widestTexts(int) const override { return {}; }

private:
    int rows;
};

template <class Holder>
std::vector<Holder> placedOnly(const std::vector<Holder>& records)
{
    std::vector<Holder> placed;
    for (const Holder& h : records) {
        if (!h.isUnplaced())
            placed.push_back(h);
    }
    return placed;
}

} // namespace

SheetSurvey::SheetSurvey(const KelverGrid& grid, CoordinateFormat coordinateForm)
    : receivers(placedOnly(grid.getKelvers())), dipoles(placedOnly(grid.getDipoles())), frame(grid.frame()),
      extent(GridExtent::of(grid)), form(coordinateForm),
      decimalSeparator(numbertext::userDecimalSeparator().toStdString())
{
    // The index and the shared numbers read the same flat sets, each made once.
    const NumberSets receiverSets(receivers);
    const NumberSets dipoleSets(dipoles);
    index = MeasureIndex(receiverSets, dipoleSets);
    commonNumberShapes = commonShapes(receiverSets, dipoleSets, index.size() / 2);
}

std::shared_ptr<const SheetRows> blankRows(int count)
{
    return std::make_shared<const BlankRows>(count);
}

std::shared_ptr<const SheetRows> measurePointRows(std::shared_ptr<const SheetSurvey> survey)
{
    return std::make_shared<const MeasurePointRows>(std::move(survey));
}

std::shared_ptr<const SheetRows> receiverRows(std::shared_ptr<const SheetSurvey> survey, int columns)
{
    const std::vector<Kelver>& holders = survey->receivers;
    return std::make_shared<const HolderRows<Kelver>>(std::move(survey), holders, columns,
                                                      std::vector<std::string>{"P1", "P2", "P3"}, false);
}

std::shared_ptr<const SheetRows> dipoleRows(std::shared_ptr<const SheetSurvey> survey, int columns)
{
    const std::vector<CurrentDipole>& holders = survey->dipoles;
    return std::make_shared<const HolderRows<CurrentDipole>>(std::move(survey), holders, columns,
                                                             std::vector<std::string>{"CA", "CB"}, true);
}
