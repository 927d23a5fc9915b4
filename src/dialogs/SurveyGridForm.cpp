// The survey-grid dialog: spacings, node counts, origin, orientation and grid name.
#include "dialogs/SurveyGridForm.h"

#include "files/SurveyFile.h"
#include "platform/widgets/SlotGuard.h"
#include "platform/text/UserNumberText.h"
#include "logging/NorvaneLogger.h"
#include "platform/text/NumberText.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/AppStyle.h"
#include "platform/widgets/NumberField.h"
#include "platform/widgets/TextFit.h"

#include "ui_SurveyGridForm.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace {

const QString compassPicture = QStringLiteral(":/images/boussole.png");

// What the number edits take as typed.
constexpr NumberFieldRule spacingRule{6, 3, false};
constexpr NumberFieldRule nodesRule{4, 0, false};
constexpr NumberFieldRule degreesRule{3, 3, true};

// Typing limits of the edits; text written by code is not limited.
QValidator* typingLimit(QObject* parent, const char* pattern)
{
    return new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), parent);
}

// A whole number from an edit; `fallback` for text that is none.
long long readCount(const QString& text, long long fallback)
{
    long long value = fallback;
    userTextToInteger(text, value);
    return value;
}

double readNumber(const QString& text, double fallback)
{
    double value = fallback;
    userTextToDouble(text, value);
    return value;
}

// A text that is no number gives a value the checks refuse: -1 nodes, NaN metres or degrees.
long long countOrInvalid(const QString& text)
{
    long long value = -1;
    return userTextToInteger(text, value) ? value : -1;
}

double numberOrInvalid(const QString& text)
{
    double value = 0;
    return userTextToDouble(text, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

// What the coordinate library's refusal says of a value out of range ("Latitude 91d not in [-90d, 90d]"),
// in the user's words; empty for any other refusal.
QString outOfRange(const std::string& libraryText)
{
    static const QRegularExpression range(
        QStringLiteral("^(Latitude|Easting|Northing) (\\S+?)(d|km) not in .*\\[(\\S+?)(?:d|km), (\\S+?)(?:d|km)\\]"));
    const QRegularExpressionMatch m = range.match(QString::fromStdString(libraryText));
    if (!m.hasMatch())
        return {};
    const QString unit = m.captured(3) == QLatin1String("d") ? QStringLiteral("degrees") : QStringLiteral("km");
    return QStringLiteral(": the %1 %2 is out of range (%3 to %4 %5)")
        .arg(m.captured(1).toLower(), m.captured(2), m.captured(4), m.captured(5), unit);
}

// The refusal of an origin text: the field, the text, a value out of range when that is the reason,
// and the forms it may take. The library's own words go to the log.
QString originProblem(const QString& text, const std::exception& e)
{
    NorvaneLogger::error() << "grid origin '" << text.toStdString() << "' : " << e.what() << std::endl;
    const QString reason = outOfRange(e.what());
    return QStringLiteral("The grid origin \"%1\" cannot be read%2. Type latitude then longitude in decimal degrees "
                          "(45.5 -73.25) or in degrees, minutes and seconds (45d30'00\"N 073d15'00\"W), or a UTM "
                          "or MGRS position (18n 636722 5039986).")
        .arg(text.trimmed(), reason);
}

// The longest texts an extent label shows: the largest extent OK takes and the three refusals.
const char* const extentTexts[] = {"1000000 m", "not a number", "out of range", "over 1000 km"};

// What an extent label shows when OK would refuse its axis: the text cannot be read, the extent is
// too long, or a spacing or node count is outside what a grid takes.
QString extentRefusal(double spacing, long long count)
{
    if (std::isnan(spacing) || count < 0)
        return QString::fromLatin1(extentTexts[1]);
    if (count >= 1 && count <= static_cast<long long>(maxGridNodes) && std::isfinite(spacing) && spacing > 0)
        return QString::fromLatin1(extentTexts[3]);
    return QString::fromLatin1(extentTexts[2]);
}

} // namespace

TSurveyGridForm::TSurveyGridForm(QWidget* parent) : QDialog(parent), ui(new Ui::TSurveyGridForm)
{
    try {
        ensureAppResources();
        ui->setupUi(this);
        setWindowFlag(Qt::Tool, true);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        setModal(true);
        QFont dialogFont(QStringLiteral("Tahoma"));
        dialogFont.setPixelSize(11);
        setFont(dialogFont);

        // Numbers as typed, or a refused key said beside the field.
        takeTypedNumbers(*ui->XGridSpacingEdit, spacingRule, QStringLiteral("Grid spacing X"));
        takeTypedNumbers(*ui->YGridSpacingEdit, spacingRule, QStringLiteral("Grid spacing Y"));
        takeTypedNumbers(*ui->XGridSizeEdit, nodesRule, QStringLiteral("Grid size X"));
        takeTypedNumbers(*ui->YGridSizeEdit, nodesRule, QStringLiteral("Grid size Y"));
        takeTypedNumbers(*ui->AzimuthEdit, degreesRule, QStringLiteral("Grid orientation"));
        ui->CoordinatesEdit->setValidator(typingLimit(this, ".{0,99}"));
        ui->GridNameEdt->setValidator(typingLimit(this, ".{0,500}"));

        for (UpDown* upDown : {ui->XGridSizeUpDown, ui->YGridSizeUpDown}) {
            upDown->setRange(1, static_cast<int>(maxGridNodes));
            upDown->setWrap(true);
        }
        ui->XGridSizeUpDown->setAssociate(ui->XGridSizeEdit);
        ui->XGridSizeUpDown->setPosition(40);
        ui->YGridSizeUpDown->setAssociate(ui->YGridSizeEdit);
        ui->YGridSizeUpDown->setPosition(20);

        ui->CoordinatesEdit->installEventFilter(this);
        ui->GridNameEdt->installEventFilter(this);

        auto guarded = [this](const char* name, void (TSurveyGridForm::*handler)()) {
            return [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); };
        };
        connect(ui->XGridSpacingEdit, &QLineEdit::textChanged, this,
                guarded("XGridSizeEditChange", &TSurveyGridForm::XGridSizeEditChange));
        connect(ui->XGridSizeEdit, &QLineEdit::textChanged, this,
                guarded("XGridSizeEditChange", &TSurveyGridForm::XGridSizeEditChange));
        connect(ui->YGridSpacingEdit, &QLineEdit::textChanged, this,
                guarded("YGridSizeEditChange", &TSurveyGridForm::YGridSizeEditChange));
        connect(ui->YGridSizeEdit, &QLineEdit::textChanged, this,
                guarded("YGridSizeEditChange", &TSurveyGridForm::YGridSizeEditChange));
        connect(ui->AzimuthEdit, &QLineEdit::textChanged, this,
                guarded("AzimuthEditChange", &TSurveyGridForm::AzimuthEditChange));
        connect(ui->OkSpeedButton, &QToolButton::clicked, this,
                guarded("OkSpeedButtonClick", &TSurveyGridForm::OkSpeedButtonClick));

        // The extents take room for the longest text they show before the labels are fitted.
        const QString sizeX = ui->GridSizeXLbl->text();
        const QString sizeY = ui->GridSizeYLbl->text();
        const QFontMetrics metrics(ui->GridSizeXLbl->font());
        QString widest;
        for (const char* text : extentTexts) {
            if (metrics.horizontalAdvance(QString::fromLatin1(text)) > metrics.horizontalAdvance(widest))
                widest = QString::fromLatin1(text);
        }
        ui->GridSizeXLbl->setText(widest);
        ui->GridSizeYLbl->setText(widest);
        fitLabelsToText(this);
        ui->GridSizeXLbl->setText(sizeX);
        ui->GridSizeYLbl->setText(sizeY);
        FormCreate();
    } catch (...) {
        delete ui;
        throw;
    }
}

TSurveyGridForm::~TSurveyGridForm()
{
    delete ui;
}

void TSurveyGridForm::FormCreate()
{
    values.azimuth = 0.0;
    values.sizeX = static_cast<std::uint32_t>(readCount(ui->XGridSizeEdit->text(), 2));
    values.sizeY = static_cast<std::uint32_t>(readCount(ui->YGridSizeEdit->text(), 2));
    values.spacingX = readNumber(ui->XGridSpacingEdit->text(), 1.0);
    values.spacingY = readNumber(ui->YGridSpacingEdit->text(), 1.0);
    values.origin = parseOrigin();
    values.parameters.sizeX = static_cast<std::int32_t>(readCount(ui->XGridSizeEdit->text(), 2));
    values.parameters.sizeY = static_cast<std::int32_t>(readCount(ui->YGridSizeEdit->text(), 2));
    values.parameters.spacingX = readNumber(ui->XGridSpacingEdit->text(), 1.0);
    values.parameters.spacingY = readNumber(ui->YGridSpacingEdit->text(), 1.0);
    values.parameters.origin = parseOrigin();
    GridNameEdtExit();
    refreshOriginText();
}

void TSurveyGridForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        runGuarded("FormShow", [this] { FormShow(); });
}

void TSurveyGridForm::FormShow()
{
    // OK reads a text left as written here as the value it stands for (`shown`).
    ui->XGridSpacingEdit->setText(numberFieldText(values.spacingX, spacingRule));
    ui->YGridSpacingEdit->setText(numberFieldText(values.spacingY, spacingRule));
    ui->XGridSizeEdit->setText(QString::number(values.sizeX));
    ui->YGridSizeEdit->setText(QString::number(values.sizeY));
    ui->AzimuthEdit->setText(numberFieldText(values.azimuth, degreesRule));
    ui->CoordinatesEdit->setText(toDisplayString(values.origin, coordinateForm, false));
    shown = {ui->XGridSpacingEdit->text(), ui->YGridSpacingEdit->text(), ui->AzimuthEdit->text(),
             ui->CoordinatesEdit->text()};
    // The stored origin is a valid one: a mark left by an earlier refused text goes.
    setOriginRed(false);
    ui->GridSizeXLbl->setText(numbertext::pattern(values.spacingX * values.sizeX, 0) + QStringLiteral(" m"));
    ui->GridSizeYLbl->setText(numbertext::pattern(values.spacingY * values.sizeY, 0) + QStringLiteral(" m"));
    ui->GridNameEdt->setText(QString::fromStdString(values.parameters.nameText()));
}

bool TSurveyGridForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving an edit for another control; a message box or another window taking the focus
        // is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == ui->CoordinatesEdit)
                runGuarded("CoordinatesEditClick", [this] { CoordinatesEditClick(); });
            else if (watched == ui->GridNameEdt)
                runGuarded("GridNameEdtExit", [this] { GridNameEdtExit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSurveyGridForm::setOriginRed(bool red)
{
    originRed = red;
    QPalette palette = ui->CoordinatesEdit->palette();
    palette.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    ui->CoordinatesEdit->setPalette(palette);
}

void TSurveyGridForm::CoordinatesEditClick()
{
    setOriginRed(false);
    try {
        parseGeoCoords(ui->CoordinatesEdit->text());
    } catch (const std::exception& e) {
        setOriginRed(true);
        prompt().showMessage(originProblem(ui->CoordinatesEdit->text(), e));
    }
}

GeoCoords TSurveyGridForm::parseOrigin()
{
    try {
        return parseGeoCoords(ui->CoordinatesEdit->text());
    } catch (const std::exception& e) {
        setOriginRed(true);
        prompt().showMessage(originProblem(ui->CoordinatesEdit->text(), e));
        throw ReportedError(e.what());
    }
}

void TSurveyGridForm::refreshOriginText()
{
    // A text left as written stands for the origin exactly; only another one is read.
    if (ui->CoordinatesEdit->text() != shown.origin)
        values.origin = parseOrigin();
    ui->CoordinatesEdit->setText(toDisplayString(values.origin, coordinateForm, false));
    shown.origin = ui->CoordinatesEdit->text();
    ui->GridNameEdt->setText(QString::fromStdString(values.parameters.nameText()));
}

QString TSurveyGridForm::nameBoxText() const
{
    return ui->GridNameEdt->text();
}

bool TSurveyGridForm::takeNameBox()
{
    const std::string name = ui->GridNameEdt->text().toStdString();
    // The name names the saved files: one the save would refuse is refused here, and the stored one
    // comes back.
    const QString problem = fileComponentProblem(name);
    if (!problem.isEmpty()) {
        ui->GridNameEdt->setText(QString::fromStdString(values.parameters.nameText()));
        prompt().showMessage(problem);
        return false;
    }
    values.parameters.setName(name);
    return true;
}

bool TSurveyGridForm::GridNameEdtExit()
{
    if (!takeNameBox())
        return false;
    // While the dialog is open the name waits for OK, which applies it with the rest as one step,
    // or for the dialog to close, which keeps it as typed.
    if (isVisible())
        nameHeld = true;
    else
        releaseName();
    return true;
}

void TSurveyGridForm::releaseName()
{
    nameHeld = false;
    emit gridNameChanged(values.parameters.nameText());
}

void TSurveyGridForm::hideEvent(QHideEvent* event)
{
    // Closed, not minimised with the window.
    if (nameHeld && !event->spontaneous())
        runGuarded("GridNameEdtExit", [this] { releaseName(); });
    QDialog::hideEvent(event);
}

void TSurveyGridForm::setValues(const SurveyGridValues& applied)
{
    values = applied;
    FormShow();
}

void TSurveyGridForm::refreshExtent(bool x)
{
    // The texts read as OK reads them, and judged by the checks OK makes of this axis.
    const double spacing = numberOrInvalid((x ? ui->XGridSpacingEdit : ui->YGridSpacingEdit)->text());
    const long long count = countOrInvalid((x ? ui->XGridSizeEdit : ui->YGridSizeEdit)->text());
    const QString problem = x ? gridValuesProblem(spacing, 1.0, count, 1) : gridValuesProblem(1.0, spacing, 1, count);
    QLabel* label = x ? ui->GridSizeXLbl : ui->GridSizeYLbl;
    label->setToolTip(problem);
    if (!problem.isEmpty()) {
        label->setText(extentRefusal(spacing, count));
        return;
    }
    // The extent is worked out in single precision.
    const float product = static_cast<float>(spacing) * static_cast<float>(count);
    label->setText(numbertext::pattern(product, 0) + QStringLiteral(" m"));
}

void TSurveyGridForm::XGridSizeEditChange()
{
    refreshExtent(true);
}

void TSurveyGridForm::YGridSizeEditChange()
{
    refreshExtent(false);
}

void TSurveyGridForm::AzimuthEditChange()
{
    drawCompass();
}

void TSurveyGridForm::drawCompass()
{
    QPixmap picture(compassPicture);
    if (picture.isNull())
        return;
    const QSize bounds = ui->BoussoleImage->size();
    const int cx = static_cast<int>(bounds.width() / 2.0 + 1);
    const int cy = static_cast<int>(bounds.height() / 2.0);
    const float length = static_cast<float>(cy);

    // An unreadable or fractional orientation is read as a number; anything else counts as 0.
    double degrees = 0;
    const QString text = ui->AzimuthEdit->text();
    if (!text.isEmpty() && !userTextToDouble(text, degrees))
        degrees = 0;
    // A huge or infinite turn would overflow the cast to pixels below.
    degrees = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
    float t = static_cast<float>(degrees * 3.14159 / 180.0);
    t = t + 1.570795f;

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto needle = [&](QColor colour) {
        QPen pen(colour);
        pen.setWidth(2);
        painter.setPen(pen);
        const int x = static_cast<int>(cx + length * std::sin(t));
        const int y = static_cast<int>(cy - length * std::cos(t));
        painter.drawLine(cx, cy, x, y);
    };
    needle(QColor(0, 0, 255));
    t = t + 1.570795f;
    needle(QColor(255, 0, 0));
    painter.end();
    ui->BoussoleImage->setPixmap(picture);
}

bool TSurveyGridForm::checkGridValues(double spacingX, double spacingY, long long sizeX, long long sizeY)
{
    const QString problem = gridValuesProblem(spacingX, spacingY, sizeX, sizeY);
    if (problem.isEmpty())
        return true;
    prompt().showMessage(problem);
    return false;
}

void TSurveyGridForm::applyDialog()
{
    // Every text is judged before anything changes.
    const long long sizeX = countOrInvalid(ui->XGridSizeEdit->text());
    const long long sizeY = countOrInvalid(ui->YGridSizeEdit->text());
    // A text as FormShow wrote it stands for the value it shows, which may hold more digits than
    // the text: OK with nothing typed keeps the values exactly.
    auto numberOf = [](const QLineEdit* edit, const QString& written, double value) {
        return edit->text() == written ? value : numberOrInvalid(edit->text());
    };
    const double spacingX = numberOf(ui->XGridSpacingEdit, shown.spacingX, values.spacingX);
    const double spacingY = numberOf(ui->YGridSpacingEdit, shown.spacingY, values.spacingY);
    if (!checkGridValues(spacingX, spacingY, sizeX, sizeY))
        throw ReportedError("grid values out of range");
    const double azimuth = numberOf(ui->AzimuthEdit, shown.azimuth, values.azimuth);
    const QString azimuthProblem = gridAzimuthProblem(azimuth);
    if (!azimuthProblem.isEmpty()) {
        prompt().showMessage(azimuthProblem);
        throw ReportedError("grid orientation out of range");
    }
    const GeoCoords origin = ui->CoordinatesEdit->text() == shown.origin ? values.origin : parseOrigin();

    SurveyGridValues next = values;
    next.sizeX = static_cast<std::uint32_t>(sizeX);
    next.sizeY = static_cast<std::uint32_t>(sizeY);
    next.spacingX = spacingX;
    next.spacingY = spacingY;
    next.origin = origin;
    next.azimuth = azimuth;
    if (applyCheck && !applyCheck(next))
        throw ReportedError("grid values not applied");
    values = next;
    emit gridApplied(values);
}

void TSurveyGridForm::OkSpeedButtonClick()
{
    CoordinatesEditClick();
    if (!takeNameBox())
        return;
    // The name travels with the values applied; a refused OK keeps it as typed.
    nameHeld = true;
    if (!originRed) {
        try {
            applyDialog();
            nameHeld = false;
            accept();
            return;
        } catch (const ReportedError&) {
        }
    }
    if (!isVisible())
        releaseName();
}
