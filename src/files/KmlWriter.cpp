// The KML document of the open survey: electrodes, report points and the target box.
#include "files/KmlWriter.h"

#include "files/AtomicFile.h"
#include "files/CPrintf.h"
#include "files/KmlText.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/NumberText.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using cprintf::appendf;

// Outside any namespace, as Q_INIT_RESOURCE needs; it also keeps the icons linked in.
static void registerKmlIcons()
{
    Q_INIT_RESOURCE(kml_icons);
}

namespace {

constexpr const char* crlf = "\r\n";

// ---------------------------------------------------------------- header and styles

struct IconStyle {
    const char* id;
    const char* labelColor;
    const char* labelScale;
    const char* iconScale;
    const char* iconFile;
    // Indentation of the Style line, the LabelStyle line, the IconStyle line, the icon scale line
    // and the closing line; and whether a hidden visibility follows the Style line.
    const char* styleIndent;
    const char* labelStyleIndent;
    const char* iconStyleIndent;
    const char* iconScaleIndent;
    const char* closeIndent;
    bool hidden;
};

void appendIconStyle(std::string& out, const IconStyle& s, const std::string& iconBase)
{
    out += s.styleIndent;
    out += "<Style id=\"";
    out += s.id;
    out += "\">\r\n";
    if (s.hidden)
        out += "    <visibility>0</visibility>\r\n";
    out += s.labelStyleIndent;
    out += "<LabelStyle>\r\n";
    out += "         <color>";
    out += s.labelColor;
    out += "</color>\r\n";
    out += "        <scale>";
    out += s.labelScale;
    out += "</scale>\r\n";
    out += "      </LabelStyle>\r\n";
    out += s.iconStyleIndent;
    out += "<IconStyle>\r\n";
    out += s.iconScaleIndent;
    out += "<scale>";
    out += s.iconScale;
    out += "</scale>\r\n";
    out += "\t\t\t<Icon>\r\n";
    out += "\t\t\t\t<href>";
    out += iconBase;
    out += "/image/";
    out += s.iconFile;
    out += "</href>\r\n";
    out += "\t\t\t</Icon>\r\n";
    out += "\t\t\t<hotSpot x=\"8\" y=\"8\" xunits=\"pixels\" yunits=\"pixels\"/>\r\n";
    out += "\t\t</IconStyle>\r\n";
    out += s.closeIndent;
    out += "</Style>\r\n";
}

constexpr const char* plainStyle = " \t";
constexpr const char* plainLabel = "    ";
constexpr const char* plainIcon = " \t\t";
constexpr const char* plainIconScale = "            ";
constexpr const char* plainClose = "\t";

constexpr IconStyle reportStyle{"Report", "0040ffff", ".6", ".3", "report.png",
                                plainStyle, plainLabel, plainIcon, plainIconScale, plainClose, false};
constexpr IconStyle reportInTargetStyle{"ReportInTarget", "0040ffff", ".6", ".4", "target.png",
                                        plainStyle, plainLabel, plainIcon, plainIconScale, plainClose, false};
constexpr IconStyle receiverStyle{"Kr", "ffffff40", ".7", ".5", "kr.png",
                                  plainStyle, plainLabel, plainIcon, plainIconScale, plainClose, false};
constexpr IconStyle poleStyle{"Ininfini", "ff0073FF", ".7", ".5", "caonly.png",
                              "  \t", "     ", "\t\t", "\t\t\t", plainClose, false};
constexpr IconStyle currentStyle{"In", "ff0073FF", ".7", ".5", "cacb.png",
                                 plainStyle, plainLabel, plainIcon, "\t\t\t", plainClose, false};
constexpr IconStyle horizontalLabelStyle{"LabelLine", "ffffffff", ".7", "1", "horizontal.png",
                                         "    ", plainLabel, plainIcon, plainIconScale, "    ", true};
constexpr IconStyle verticalLabelStyle{"LabelLine", "ffffffff", ".7", "1", "vertical.png",
                                       "    ", plainLabel, plainIcon, plainIconScale, "    ", true};

constexpr const char* gridLineStyle = "    <Style id=\"GridLine\">\r\n"
                                      "        <LineStyle id=\"LineStyle\">\r\n"
                                      "        <color>80ffffff</color>\r\n"
                                      "        </LineStyle>\r\n"
                                      "    </Style>\r\n";

constexpr const char* targetLineStyle = "    <Style id=\"TargetLine\">\r\n"
                                        "        <LineStyle id=\"TargetLineStyle\">\r\n"
                                        "        <width>1</width>\r\n"
                                        "        <color>ff09ffff</color>\r\n"
                                        "        </LineStyle>\r\n"
                                        "        <PolyStyle>\r\n"
                                        "        <color>8009ffff</color>\r\n"
                                        "        <colorMode>normal</colorMode>\r\n"
                                        "        <fill>1</fill>\r\n"
                                        "      </PolyStyle>\r\n"
                                        "    </Style>\r\n";

void appendHeader(std::string& out, const QString& gridName, const QString& iconBaseText)
{
    const std::string name = xmlEscaped(gridName);
    // Without a base the icons are the ones written beside the document.
    const std::string iconBase = iconBaseText.isEmpty() ? std::string(".") : xmlEscaped(iconBaseText);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<kml xmlns=\"http://earth.google.com/kml/2.2\">\r\n"
           "<Document>\r\n"
           "    <open>1</open>\r\n"
           "\t<name>";
    out += name;
    out += "</name>\r\n"
           "    <Snippet maxLines=\"1\">\r\n"
           "    Kelve Ravazeru Survey grid    </Snippet>\r\n";
    appendIconStyle(out, reportStyle, iconBase);
    appendIconStyle(out, reportInTargetStyle, iconBase);
    out += gridLineStyle;
    out += targetLineStyle;
    appendIconStyle(out, receiverStyle, iconBase);
    appendIconStyle(out, poleStyle, iconBase);
    appendIconStyle(out, currentStyle, iconBase);
    appendIconStyle(out, horizontalLabelStyle, iconBase);
    appendIconStyle(out, verticalLabelStyle, iconBase);
}

// ---------------------------------------------------------------- the document

bool isZero(float offset)
{
    return offset == 0.0f;
}

// One KML survey document, written front to back into `out`.
class KmlDocument {
public:
    KmlDocument(const KmlSurvey& survey, int withElevation, std::string& out)
        : survey(survey), grid(survey.grid), frame(survey.grid.frame()), withElevation(withElevation), out(out)
    {
    }

    void write()
    {
        offset = kmlAltitudeOffset(grid, withElevation);
        elevated = !isZero(offset);
        appendHeader(out, survey.gridName, survey.iconBase);
        writeCameraView();
        appendKmlTarget(out, grid, survey.target, survey.showTarget, offset);
        writeReceivers();
        writeCurrentElectrodes();
        writeReportPoints();
        writeGridLabels();
        if (elevated) {
            writeGridLines("Top Grid X", true, true);
            writeGridLines("Top Grid Y", false, true);
        }
        writeGridLines("Surface Grid X", true, false);
        writeGridLines("Surface Grid Y", false, false);
        out += "</Document>\r\n</kml>\r\n";
    }

private:
    void toLatLong(double x, double y)
    {
        grid.localToLatLong(x, y, latitude, longitude);
    }

    void writeCameraView()
    {
        const double sizeX = static_cast<double>(grid.getSizeX());
        const double sizeY = static_cast<double>(grid.getSizeY());
        // The sizes count the header column and row, as the centre always did.
        toLatLong(sizeX * grid.getSpacingX() / 2, sizeY * grid.getSpacingY() / 2);
        if (!elevated)
            return;
        const double extentX = sizeX * grid.getSpacingX();
        const double extentY = sizeY * grid.getSpacingY();
        const double range = (extentY > extentX ? extentY : extentX) * 1.4;
        appendf(out,
                "<LookAt>\r\n<longitude>%f</longitude>\r\n<latitude>%f</latitude>\r\n"
                "<altitudeMode>relativeToGround</altitudeMode>\r\n<altitude>%f</altitude>\r\n<range>%f</range>\r\n"
                "<tilt>85</tilt>\r\n<heading>0</heading>\r\n</LookAt>\r\n",
                {longitude, latitude, static_cast<double>(offset), range});
    }

    // "<br />Spacing:<br />  X: " ... "m<br />Coordinates: " text of one electrode.
    void appendSpacing(std::string& text, const Electrode& e) const
    {
        text += "<br />Spacing:<br />  X: ";
        text += numbertext::general(e.getXMeters(grid.getSpacingX()), '.');
        text += "m   Y: ";
        text += numbertext::general(e.getYMeters(grid.getSpacingY()), '.');
        text += "m<br />Coordinates: ";
        text += xmlUtf8(e.getCoordinateText(frame, survey.coordinateForm, false));
    }

    void electrodeLatLong(const Electrode& e)
    {
        e.getLatLong(frame, latitude, longitude);
    }

    void writeReceivers()
    {
        if (grid.getKelverCount() == 0)
            return;
        out += "<Document>\r\n\t<name>Kelver electrodes</name>\r\n   ";
        std::string name;
        std::string description;
        for (const Kelver& receiver : grid.getKelvers()) {
            if (receiver.isUnplaced())
                continue;
            const std::string id = std::to_string(receiver.getId());
            name = "Kr" + id;
            const int count = std::min(3, static_cast<int>(receiver.getNbElectrodes()));
            for (int e = 0; e < count; ++e) {
                const Electrode& electrode = receiver.electrode(e);
                if (!electrode.isPlaced())
                    continue;
                description = "<hr />Kelver #";
                description += id;
                description += " Electrode P";
                description += static_cast<char>('1' + e);
                appendSpacing(description, electrode);
                electrodeLatLong(electrode);
                if (!elevated) {
                    appendf(out,
                            "<Placemark>\r\n<styleUrl>#Kr</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<coordinates>%f,%f,0</coordinates>\r\n</Point>\r\n<description>%s</description>\r\n"
                            "\t\t\t  </Placemark>\r\n",
                            {name, longitude, latitude, cdataSection(description)});
                } else {
                    appendf(out,
                            "<Placemark>\r\n<styleUrl>#Kr</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>%f,%f,%f</coordinates>\r\n"
                            "</Point>\r\n<description>%s</description>\r\n\t\t\t  </Placemark>\r\n",
                            {name, longitude, latitude, static_cast<double>(offset), cdataSection(description)});
                }
            }
        }
        out += "</Document>\r\n";
    }

    void writeCurrentElectrodes()
    {
        if (grid.getDipoleCount() == 0)
            return;
        out += "<Document>\r\n\t<name>Current electrodes</name>\r\n   ";
        std::string name;
        std::string description;
        for (const CurrentDipole& dipole : grid.getDipoles()) {
            if (dipole.isUnplaced())
                continue;
            const std::string id = std::to_string(dipole.getId());
            const int count = std::min(2, static_cast<int>(dipole.getNbElectrodes()));
            for (int e = 0; e < count; ++e) {
                const Electrode& electrode = dipole.electrode(e);
                if (!electrode.isPlaced())
                    continue;
                // At infinity only when both coordinates are.
                if (electrode.getX() >= infinityThreshold && electrode.getY() >= infinityThreshold)
                    continue;
                const char* prefix = e == 0 ? "CA" : "CB";
                bool pole = false;
                if (e == 0 && count > 1) {
                    const Electrode& cb = dipole.electrode(1);
                    pole = cb.getX() >= infinityThreshold || cb.getY() >= infinityThreshold;
                }
                name = prefix + id;
                description = "<hr />";
                description += pole ? "pole" : "Dipole";
                description += " Injection ";
                description += id;
                description += "<br />Current electrode ";
                description += prefix;
                appendSpacing(description, electrode);
                if (pole)
                    description += "<br /><hr /><font color=\"red\">Associated to remote electrode</font>";
                electrodeLatLong(electrode);
                const char* style = pole ? "#Ininfini" : "#In";
                if (!elevated) {
                    appendf(out,
                            "\r\n<Placemark>\r\n<styleUrl>%s</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<coordinates>%f,%f,0</coordinates>\r\n</Point>\r\n<description>%s</description>\r\n"
                            "\t\t\t\t  </Placemark>\r\n",
                            {style, name, longitude, latitude, cdataSection(description)});
                } else {
                    appendf(out,
                            "\r\n<Placemark>\r\n<styleUrl>%s</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>%f,%f,%f</coordinates>\r\n"
                            "</Point>\r\n<description>%s</description>\r\n\t\t\t\t  </Placemark>\r\n",
                            {style, name, longitude, latitude, static_cast<double>(offset),
                             cdataSection(description)});
                }
            }
        }
        out += "</Document>\r\n";
    }

    void writeReportPoints()
    {
        if (grid.getKelverCount() == 0 || grid.getDipoleCount() == 0)
            return;
        out += "<Document>\r\n\t<name>ReportPoint</name>\r\n    <visibility>1</visibility>\r\n";
        const int visibility = elevated ? 1 : 0;
        std::uint32_t k = 0;
        std::string description;
        forEachMeasurePoint(grid, [&](const MeasurePoint& p, int channel) {
            ++k;
            // A point built on an unplaced electrode has no place; the others keep their numbers.
            if (!p.electrodesPlaced())
                return;
            const bool inside = survey.target.contains(p.getX(), p.getY(), p.getZ());
            description = "<hr />Kelver #";
            description += std::to_string(p.getKelver()->getId());
            description += " CH";
            description += channel == 1 ? "1" : "2";
            description += "<br />Dipole Injection ";
            description += std::to_string(p.getDipole()->getId());
            description += "<br />position:<br />      X: ";
            description += numbertext::general(p.getX(), '.');
            description += "m<br />      Y: ";
            description += numbertext::general(p.getY(), '.');
            description += "m<br /> Report : ";
            description += numbertext::pattern(p.getZ(), 1, '.');
            description += "m<br /> Rho = ( ";
            description += numbertext::pattern(p.getK(), 1, '.');
            description += " * V/I ) Ohm.m";
            if (inside)
                description += "<br /><hr /><b><font color=\"teal\">measurement reaches the target</font></b>";
            toLatLong(p.getX(), p.getY());
            const double altitude = static_cast<double>(offset) + (withElevation == 1 ? p.getZ() : 0.0);
            appendf(out,
                    "\r\n<Placemark>\r\n<visibility>%d</visibility>\r\n<styleUrl>%s</styleUrl>\r\n"
                    "<name>R%d</name>\r\n<Point>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n"
                    "<coordinates>%f,%f,%f</coordinates>\r\n</Point>\r\n<description>%s</description>\r\n"
                    "\t\t  </Placemark>\r\n",
                    {visibility, inside ? "#ReportInTarget" : "#Report", k, longitude, latitude, altitude,
                     cdataSection(description)});
        });
        out += "</Document>\r\n";
    }

    // One label; `fourTabs` picks the indentation of the top-edge labels.
    void writeLabel(double x, double y, bool fourTabs)
    {
        const std::string name = xmlEscaped(grid.localToCoordinateText(x, y, survey.coordinateForm));
        toLatLong(x, y);
        const char* tabs = fourTabs ? "\t\t\t\t" : "\t\t\t";
        out += "\r\n<Placemark>\r\n<visibility>0</visibility>\r\n<styleUrl>#LabelLine</styleUrl>\r\n<name>";
        out += name;
        out += "</name>\r\n<Point>\r\n";
        out += tabs;
        if (!elevated) {
            appendf(out, "<coordinates>%f,%f,0</coordinates>\r\n</Point></Placemark>", {longitude, latitude});
        } else {
            appendf(out, "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>%f,%f,%f\r\n</coordinates>\r\n"
                         "</Point></Placemark>",
                    {longitude, latitude, static_cast<double>(offset)});
        }
    }

    void writeGridLabels()
    {
        const double endX = static_cast<double>(grid.getSizeX() - 2) * grid.getSpacingX();
        const double endY = static_cast<double>(grid.getSizeY() - 2) * grid.getSpacingY();

        out += "<Document>\r\n\t<name>Grid label</name>\r\n            ";
        for (std::int32_t r = 0; r < grid.getSizeY() - 1; r += 5) {
            const double y = static_cast<double>(r) * grid.getSpacingY();
            writeLabel(0, y, false);
            writeLabel(endX, y, false);
        }
        out += "</Document>\r\n";

        out += "<Document>\r\n\t<name>Grid label</name>\r\n            ";
        for (std::int32_t c = 0; c < grid.getSizeX() - 1; c += 5) {
            const double x = static_cast<double>(c) * grid.getSpacingX();
            // The origin corner is labelled by the first document.
            if (c != 0)
                writeLabel(x, 0, true);
            writeLabel(x, endY, false);
        }
        out += "</Document>\r\n";
    }

    // A whole number of metres as "%.0f" made it; a fraction in its shortest exact form, so that a
    // spacing of 2.5 m reads back as 2.5.
    static std::string lineValue(double value)
    {
        if (std::isfinite(value) && value == std::floor(value))
            return cprintf::fixed(value, 0);
        return cprintf::shortest(value);
    }

    // One tuple of a line at the current position, with its line end.
    void appendTuple(bool top)
    {
        if (top)
            appendf(out, "%f,%f,%f\r\n", {longitude, latitude, static_cast<double>(offset)});
        else
            appendf(out, "%f,%f,0\r\n", {longitude, latitude});
    }

    // The X lines (one per node column, through its rows) or the Y lines (one per node row).
    void writeGridLines(const char* documentName, bool xLines, bool top)
    {
        out += "<Document>\r\n\t<name>";
        out += documentName;
        out += "</name>\r\n            ";
        const std::int32_t lines = (xLines ? grid.getSizeX() : grid.getSizeY()) - 1;
        const std::int32_t points = (xLines ? grid.getSizeY() : grid.getSizeX()) - 1;
        const char axis = xLines ? 'X' : 'Y';
        for (std::int32_t line = 0; line < lines && points > 0; ++line) {
            const double value = static_cast<double>(line) * (xLines ? grid.getSpacingX() : grid.getSpacingY());
            const std::string valueText = lineValue(value);
            for (std::int32_t i = 0; i < points; ++i) {
                const double along = static_cast<double>(i) * (xLines ? grid.getSpacingY() : grid.getSpacingX());
                if (xLines)
                    toLatLong(value, along);
                else
                    toLatLong(along, value);
                if (i == 0) {
                    out += "\r\n<Placemark>\r\n<styleUrl>#GridLine</styleUrl>\r\n<name>";
                    out += axis;
                    out += ':';
                    out += valueText;
                    out += "</name>\r\n<LineString>\r\n";
                    if (top)
                        out += "<altitudeMode>relativeToGround</altitudeMode>\r\n";
                    out += "<coordinates>";
                    appendTuple(top);
                    // A line of a single node ends on that node again, so that it has two tuples.
                    if (points > 1)
                        continue;
                }
                appendTuple(top);
                if (i == points - 1) {
                    out += "</coordinates>\r\n</LineString><description>Grid ";
                    out += axis;
                    out += " Line: ";
                    out += valueText;
                    out += "m</description></Placemark>";
                }
            }
        }
        out += "</Document>\r\n";
    }

    const KmlSurvey& survey;
    const KelverGrid& grid;
    const GridFrame frame;
    const int withElevation;
    std::string& out;
    float offset = 0.0f;
    bool elevated = false;
    double latitude = 0.0;
    double longitude = 0.0;
};

} // namespace

QString kmlIconBase()
{
    return settingText(QStringLiteral("KmlIconBase"));
}

float kmlAltitudeOffset(const KelverGrid& grid, int withElevation)
{
    float offset = 0.0f;
    if (withElevation != 1 || grid.getKelverCount() == 0 || grid.getDipoleCount() == 0)
        return offset;
    // The running minimum is kept as a float, as the offset is.
    // Only the report points the document places.
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) {
        if (p.electrodesPlaced() && static_cast<double>(offset) > p.getZ())
            offset = static_cast<float>(p.getZ());
    });
    return -offset;
}

void appendKmlTarget(std::string& out, const KelverGrid& grid, const Anomaly& target, bool showTarget,
                     float altitudeOffset)
{
    const int visibility = showTarget ? 1 : 0;
    const bool raised = !isZero(altitudeOffset);
    const double x0 = target.getX();
    const double y0 = target.getY();
    const double x1 = target.getX() + target.getWidth();
    const double y1 = target.getY() + target.getHeight();
    const double upper = static_cast<double>(altitudeOffset) - target.getTop();
    const double lower = upper - target.getDepth();
    double latitude = 0.0;
    double longitude = 0.0;
    const auto tuple = [&](double x, double y, double altitude) {
        grid.localToLatLong(x, y, latitude, longitude);
        appendf(out, "%f,%f,%f\r\n", {longitude, latitude, altitude});
    };
    const auto head = [&](const char* face) {
        appendf(out, "\r\n<Placemark>\r\n<styleUrl>#TargetLine</styleUrl>\r\n<name>%s</name>\r\n"
                     "<visibility>%d</visibility>\r\n",
                {face, visibility});
    };
    const char* polygonEnd = "</coordinates>\r\n</LinearRing>\r\n</outerBoundaryIs>\r\n</Polygon>\r\n</Placemark>";

    out += "<Document>\r\n\t<name>Target</name>\r\n    <visibility>1</visibility>\r\n            ";
    head("Target Top");
    grid.localToLatLong(x0, y0, latitude, longitude);
    const double height = raised ? upper : 0.0;
    if (raised) {
        appendf(out,
                "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>0</extrude>\r\n"
                "<altitudeMode>relativeToGround</altitudeMode>\r\n<outerBoundaryIs>\r\n<LinearRing>\r\n"
                "<coordinates>%f,%f,%f\r\n",
                {longitude, latitude, upper});
    } else {
        appendf(out,
                "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>1</extrude>\r\n<outerBoundaryIs>\r\n"
                "<LinearRing>\r\n<coordinates>%f,%f,0\r\n",
                {longitude, latitude});
    }
    tuple(x1, y0, height);
    tuple(x1, y1, height);
    tuple(x0, y1, height);
    tuple(x0, y0, height);
    out += polygonEnd;

    if (raised) {
        struct Corner {
            double x, y;
        };
        const Corner a{x0, y0}, b{x1, y0}, c{x1, y1}, d{x0, y1};
        struct Wall {
            const char* name;
            Corner first, second;
        };
        // Each ring: first corner up, first down, second down, second up, first up again.
        const Wall walls[] = {{"Target South", d, c}, {"Target East", c, b}, {"Target North", a, b},
                              {"Target West", a, d}};
        for (const Wall& w : walls) {
            head(w.name);
            out += "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>0</extrude>\r\n"
                   "<altitudeMode>relativeToGround</altitudeMode>\r\n<outerBoundaryIs>\r\n<LinearRing>\r\n"
                   "<coordinates>\r\n";
            tuple(w.first.x, w.first.y, upper);
            tuple(w.first.x, w.first.y, lower);
            tuple(w.second.x, w.second.y, lower);
            tuple(w.second.x, w.second.y, upper);
            tuple(w.first.x, w.first.y, upper);
            out += polygonEnd;
        }
    }
    out += "</Document>\r\n";
}

std::string buildKmlDocument(const KmlSurvey& survey, int withElevation)
{
    std::string out;
    KmlDocument(survey, withElevation, out).write();
    return out;
}

const QStringList& kmlIconFiles()
{
    static const QStringList files{QStringLiteral("report.png"),  QStringLiteral("target.png"),
                                   QStringLiteral("kr.png"),      QStringLiteral("caonly.png"),
                                   QStringLiteral("cacb.png"),    QStringLiteral("horizontal.png"),
                                   QStringLiteral("vertical.png")};
    return files;
}

QString writeKmlIcons(const QString& folder)
{
    registerKmlIcons();
    const QString images = QDir(folder).filePath(QStringLiteral("image"));
    if (!QDir().mkpath(images))
        return QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(images));
    for (const QString& name : kmlIconFiles()) {
        QFile icon(QStringLiteral(":/kml/") + name);
        if (!icon.open(QIODevice::ReadOnly))
            return QStringLiteral("The icon \"%1\" is missing from the program.").arg(name);
        const QByteArray bytes = icon.readAll();
        const QString error = writeFileAtomically(QDir(images).filePath(name),
                                                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString writeKml(const QString& path, const KmlSurvey& survey, int withElevation)
{
    const std::string document = buildKmlDocument(survey, withElevation);
    const QString error = writeFileAtomically(path, document);
    if (!error.isEmpty() || !survey.iconBase.isEmpty())
        return error;
    return writeKmlIcons(QFileInfo(path).absolutePath());
}

QString runTemporaryFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/KelveRavazeru-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

bool viewOnGoogleEarth(const KmlSurvey& survey, int withElevation, Prompt& prompt, const QString& folder)
{
    const QString where = folder.isEmpty() ? runTemporaryFolder() : folder;
    if (where.isEmpty()) {
        prompt.showMessage(QStringLiteral("Cannot create a temporary folder for \"Position.kml\"."));
        return false;
    }
    const QString path = QDir(where).filePath(QStringLiteral("Position.kml"));
    QString error;
    try {
        error = writeKml(path, survey, withElevation);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        prompt.showMessage(error);
        return false;
    }
    if (!prompt.openWithShell(path))
        prompt.showMessage(QStringLiteral("No program on this computer opens KML files. The file was written to \"%1\".")
                               .arg(QDir::toNativeSeparators(path)));
    return true;
}
