// The survey-grid dialog: spacings, node counts, origin, orientation and grid name.
#include "dialogs/SurveyGridForm.h"

#include "app/MainForm.h"
#include "platform/SlotGuard.h"
#include "platform/UserNumberText.h"
#include "logging/NorvaneLogger.h"
#include "model/GridDefinition.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"
#include "platform/NumberText.h"
#include "platform/Prompt.h"
#include "platform/widgets/AppStyle.h"
#include "platform/widgets/TextFit.h"

#include "ui_SurveyGridForm.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

TSurveyGridForm* SurveyGridForm = nullptr;

namespace {

const QString compassPicture = QStringLiteral(":/images/boussole.png");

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

} // namespace

TSurveyGridForm::TSurveyGridForm(QWidget* parent) : QDialog(parent), ui(new Ui::TSurveyGridForm)
{
    SurveyGridForm = this;
    try {
        ensureAppResources();
        ui->setupUi(this);
        setWindowFlag(Qt::Tool, true);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        setModal(true);
        QFont dialogFont(QStringLiteral("Tahoma"));
        dialogFont.setPixelSize(11);
        setFont(dialogFont);

        ui->XGridSpacingEdit->setValidator(typingLimit(this, ".{0,4}"));
        ui->YGridSpacingEdit->setValidator(typingLimit(this, ".{0,4}"));
        ui->XGridSizeEdit->setValidator(typingLimit(this, "[0-9]{0,4}"));
        ui->YGridSizeEdit->setValidator(typingLimit(this, "[0-9]{0,4}"));
        ui->AzimuthEdit->setValidator(typingLimit(this, "[0-9]{0,3}"));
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

        // The extents take room for a large grid's "25000 m" before the labels are fitted.
        const QString sizeX = ui->GridSizeXLbl->text();
        const QString sizeY = ui->GridSizeYLbl->text();
        ui->GridSizeXLbl->setText(QStringLiteral("9999999 m"));
        ui->GridSizeYLbl->setText(QStringLiteral("9999999 m"));
        fitLabelsToText(this);
        ui->GridSizeXLbl->setText(sizeX);
        ui->GridSizeYLbl->setText(sizeY);
        FormCreate();
    } catch (...) {
        SurveyGridForm = nullptr;
        delete ui;
        throw;
    }
}

TSurveyGridForm::~TSurveyGridForm()
{
    if (SurveyGridForm == this)
        SurveyGridForm = nullptr;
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
    ui->XGridSpacingEdit->setText(numbertext::general(values.spacingX));
    ui->YGridSpacingEdit->setText(numbertext::general(values.spacingY));
    ui->XGridSizeEdit->setText(QString::number(values.sizeX));
    ui->YGridSizeEdit->setText(QString::number(values.sizeY));
    ui->AzimuthEdit->setText(numbertext::general(values.azimuth));
    ui->CoordinatesEdit->setText(toDisplayString(values.origin, false));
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
        prompt().showMessage(QString::fromUtf8(e.what()));
    }
}

GeoCoords TSurveyGridForm::parseOrigin()
{
    try {
        return parseGeoCoords(ui->CoordinatesEdit->text());
    } catch (const std::exception& e) {
        setOriginRed(true);
        prompt().showMessage(QString::fromUtf8(e.what()));
        throw ReportedError(e.what());
    }
}

void TSurveyGridForm::refreshOriginText()
{
    values.origin = parseOrigin();
    ui->CoordinatesEdit->setText(toDisplayString(values.origin, false));
    ui->GridNameEdt->setText(QString::fromStdString(values.parameters.nameText()));
}

QString TSurveyGridForm::nameBoxText() const
{
    return ui->GridNameEdt->text();
}

void TSurveyGridForm::GridNameEdtExit()
{
    values.parameters.setName(ui->GridNameEdt->text().toStdString());
}

void TSurveyGridForm::refreshExtent(bool x)
{
    double spacing = 0;
    double count = 0;
    if (!userTextToDouble((x ? ui->XGridSpacingEdit : ui->YGridSpacingEdit)->text(), spacing) ||
        !userTextToDouble((x ? ui->XGridSizeEdit : ui->YGridSizeEdit)->text(), count))
        return;
    // The extent is worked out in single precision.
    const float product = static_cast<float>(spacing) * static_cast<float>(count);
    (x ? ui->GridSizeXLbl : ui->GridSizeYLbl)->setText(numbertext::pattern(product, 0) + QStringLiteral(" m"));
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
    QString problem;
    if (sizeX < 1 || sizeX > static_cast<long long>(maxGridNodes))
        problem = QStringLiteral("The grid size X must be a whole number from 1 to 9999.");
    else if (sizeY < 1 || sizeY > static_cast<long long>(maxGridNodes))
        problem = QStringLiteral("The grid size Y must be a whole number from 1 to 9999.");
    else if (!std::isfinite(spacingX) || !(spacingX > 0))
        problem = QStringLiteral("The grid spacing X must be a number of metres above 0.");
    else if (!std::isfinite(spacingY) || !(spacingY > 0))
        problem = QStringLiteral("The grid spacing Y must be a number of metres above 0.");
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
    const double spacingX = numberOrInvalid(ui->XGridSpacingEdit->text());
    const double spacingY = numberOrInvalid(ui->YGridSpacingEdit->text());
    if (!checkGridValues(spacingX, spacingY, sizeX, sizeY))
        throw ReportedError("grid values out of range");
    const double azimuth = numberOrInvalid(ui->AzimuthEdit->text());
    if (!std::isfinite(azimuth)) {
        prompt().showMessage(QStringLiteral("The grid orientation must be a number of degrees."));
        throw ReportedError("grid orientation is not a number");
    }
    const GeoCoords origin = parseOrigin();

    values.sizeX = static_cast<std::uint32_t>(sizeX);
    values.sizeY = static_cast<std::uint32_t>(sizeY);
    values.spacingX = spacingX;
    values.spacingY = spacingY;
    values.origin = origin;
    values.azimuth = azimuth;
    if (MainForm)
        MainForm->createGridFromSurveyForm(true);
}

void TSurveyGridForm::OkSpeedButtonClick()
{
    CoordinatesEditClick();
    GridNameEdtExit();
    if (originRed)
        return;
    try {
        applyDialog();
    } catch (const ReportedError&) {
        return;
    }
    accept();
}

GeoCoords TSurveyGridForm::fitGridOriginToPoint(double latitude, double longitude)
{
    return fitGridOriginToPoint(latitude, longitude, MainForm ? MainForm->gridModel.getAzimuth() : values.azimuth);
}

GeoCoords TSurveyGridForm::fitGridOriginToPoint(double latitude, double longitude, double azimuth)
{
    if (!MainForm)
        return values.origin;
    KelverGrid& model = MainForm->gridModel;
    const double modelSpacingX = model.getSpacingX();
    const double modelSpacingY = model.getSpacingY();
    // Every step divides by a spacing.
    if (!checkGridValues(modelSpacingX, modelSpacingY, 1, 1) || !checkGridValues(values.spacingX, values.spacingY, 1, 1))
        return model.getOrigin();

    const double a = azimuth * M_PI / 180.0;
    GridFrame turned = model.frame();
    turned.azimuth = azimuth;
    const double gx = KelverGrid::latLongToLocalX(latitude, longitude, turned) / modelSpacingX;
    const double gy = KelverGrid::latLongToLocalY(latitude, longitude, turned) / modelSpacingY;
    if (gx >= 0 && gy >= 0)
        return model.getOrigin();

    const double ux = values.spacingX * std::cos(a);
    const double uy = values.spacingX * std::sin(a);
    const double vx = -values.spacingY * std::sin(a);
    const double vy = values.spacingY * std::cos(a);
    const double uLength = std::sqrt(ux * ux + uy * uy);
    const double vLength = std::sqrt(vx * vx + vy * vy);
    const double pScale = (gx * ux + gy * uy) / uLength / uLength;
    const double qScale = (gx * vx + gy * vy) / vLength / vLength;
    double px = pScale * ux;
    double py = pScale * uy;
    double qx = qScale * vx;
    double qy = qScale * vy;
    for (double* component : {&px, &py, &qx, &qy}) {
        if (*component > 0)
            *component = 0;
    }
    const double shiftX = px + qx;
    const double shiftY = py + qy;

    values.origin = gridPointToGeoCoords(shiftX, shiftY, model.frame());
    model.setOrigin(values.origin);
    return values.origin;
}

void TSurveyGridForm::growGridToPoint(double latitude, double longitude)
{
    if (!MainForm)
        return;
    if (!checkGridValues(values.spacingX, values.spacingY, values.sizeX, values.sizeY))
        return;
    const KelverGrid& model = MainForm->gridModel;
    const GeoCoords o = model.localToGeoCoords(0, 0);
    const GeoCoords ax = model.localToGeoCoords(values.spacingX, 0);
    const GeoCoords ay = model.localToGeoCoords(0, values.spacingY);
    const GeoCoords p = makeGeoCoords(latitude, longitude);
    const double dY = crossTrackDistance(o, ax, p);
    const double dX = crossTrackDistance(o, ay, p);

    bool capped = false;
    auto grow = [&capped](double distance, double spacing, std::uint32_t& size) {
        if (!(distance > spacing * (size - 1)))
            return;
        const double wanted = std::ceil(roundToNearest(distance) / spacing) + 2.0;
        if (!(wanted <= static_cast<double>(maxGridNodes))) {
            size = maxGridNodes;
            capped = true;
        } else {
            size = static_cast<std::uint32_t>(wanted);
        }
    };
    grow(dX, values.spacingX, values.sizeX);
    grow(dY, values.spacingY, values.sizeY);
    if (capped) {
        NorvaneLogger::info() << "growGridToPoint : the grid stops at 9999 nodes" << std::endl;
        prompt().showMessage(QStringLiteral("The grid cannot grow beyond 9999 nodes: the point stays outside it."));
    }
}

void TSurveyGridForm::loadFromGridDefinition(const GridDefinition& definition)
{
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
    definition.getSize(xSize, ySize);
    ui->XGridSizeEdit->setText(QString::number(static_cast<std::uint32_t>(xSize)));
    values.sizeX = static_cast<std::uint32_t>(xSize);
    ui->YGridSizeEdit->setText(QString::number(static_cast<std::uint32_t>(ySize)));
    values.sizeY = static_cast<std::uint32_t>(ySize);

    double xSpacing = 0;
    double ySpacing = 0;
    definition.getSpacing(xSpacing, ySpacing);
    ui->XGridSpacingEdit->setText(numbertext::general(xSpacing));
    values.spacingX = xSpacing;
    ui->YGridSpacingEdit->setText(numbertext::general(ySpacing));
    values.spacingY = ySpacing;

    values.origin = definition.getOrigin();
    ui->CoordinatesEdit->setText(toDisplayString(values.origin, false));
    if (MainForm)
        MainForm->gridModel.setOrigin(values.origin);

    ui->AzimuthEdit->setText(numbertext::general(definition.getOrientation()));
    values.azimuth = definition.getOrientation();
}
