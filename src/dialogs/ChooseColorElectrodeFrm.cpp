// The marker-colour dialog of the satellite map.
#include "dialogs/ChooseColorElectrodeFrm.h"

#include "logging/NorvaneLogger.h"
#include "platform/settings/SettingsStore.h"

#include <QColorDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The red channel sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB
// reading: 0x800000 gives red 0, green 0, blue 128, a dark blue, and 0x0000FF is pure red. Bits
// above the third byte are ignored.
QColor toQColor(ColourValue c)
{
    const auto v = static_cast<std::uint32_t>(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Inverse of toQColor: QColor(255, 165, 0) becomes 255 + 165 * 256 = 42495. Alpha is dropped.
ColourValue fromQColor(const QColor& c)
{
    return static_cast<ColourValue>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

// The order here is the index used throughout the class: three rows per group, V, then I, then IP.
// The panel and button arrays, the defaults in resetAll and the `kept` list in resetColourClick
// follow it by position, so an entry moved here has to move in those lists too.
const std::array<TChooseColorElectrodeFrm::Entry, 9>& TChooseColorElectrodeFrm::entries()
{
    static const std::array<Entry, 9> list{{
        {"ColorV", &TChooseColorElectrodeFrm::colorV},
        {"ColorBV", &TChooseColorElectrodeFrm::borderColorV},
        {"ColorSV", &TChooseColorElectrodeFrm::selectedColorV},
        {"ColorI", &TChooseColorElectrodeFrm::colorI},
        {"ColorBI", &TChooseColorElectrodeFrm::borderColorI},
        {"ColorSI", &TChooseColorElectrodeFrm::selectedColorI},
        {"ColorIP", &TChooseColorElectrodeFrm::colorIPole},
        {"ColorBIP", &TChooseColorElectrodeFrm::borderColorIPole},
        {"ColorSIP", &TChooseColorElectrodeFrm::selectedColorIPole},
    }};
    return list;
}

// The temporary store lives until the delegated constructor returns, which is long enough because
// that constructor reads from it and keeps no reference.
TChooseColorElectrodeFrm::TChooseColorElectrodeFrm(QWidget* parent) : TChooseColorElectrodeFrm(parent, SettingsStore())
{
}

TChooseColorElectrodeFrm::TChooseColorElectrodeFrm(QWidget* parent, const SettingsStore& store) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChooseColorElectrodeFrm"));
    // Cancelling the Qt dialog yields an invalid QColor, passed on as an empty optional so that
    // callers can tell it from black, whose value is 0.
    chooseColour = [this](ColourValue start) -> std::optional<ColourValue> {
        const QColor chosen = QColorDialog::getColor(toQColor(start), this);
        if (!chosen.isValid())
            return std::nullopt;
        return fromQColor(chosen);
    };
    buildForm();
    readSettings(store);
}

void TChooseColorElectrodeFrm::buildForm()
{
    setWindowTitle(QStringLiteral("Choose color electrode"));
    resize(300, 370);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    const char* groups[] = {"V-Kelver", "Current Dipole", "Current Pole"};
    const char* rows[] = {"Color :", "Border color :", "Selected color :"};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(QString::fromLatin1(groups[g]), this);
        auto* boxLayout = new QVBoxLayout(box);
        for (int r = 0; r < 3; ++r) {
            // Position in entries(): group 1, row 2 gives 5, which is "ColorSI".
            const int index = g * 3 + r;
            auto* row = new QHBoxLayout;
            auto* label = new QLabel(QString::fromLatin1(rows[r]), box);
            label->setFixedWidth(95);
            auto* panel = new QFrame(box);
            panel->setObjectName(QStringLiteral("panel%1").arg(QString::fromLatin1(entries()[index].settingName)));
            panel->setFixedSize(34, 20);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // A plain child frame does not fill its own background; without this the Window colour
            // set by paintPanel would not show.
            panel->setAutoFillBackground(true);
            auto* edit = new QPushButton(QStringLiteral("..."), box);
            edit->setFixedSize(26, 26);
            auto* reset = new QPushButton(QStringLiteral("Reset"), box);
            reset->setFixedSize(75, 26);
            row->addWidget(label);
            row->addWidget(panel);
            row->addWidget(edit);
            row->addSpacing(20);
            row->addWidget(reset);
            row->addStretch();
            boxLayout->addLayout(row);
            panels[static_cast<std::size_t>(index)] = panel;
            editButtons[static_cast<std::size_t>(index)] = edit;
            resetButtons[static_cast<std::size_t>(index)] = reset;
            // `index` is captured by value, since the loop variables are gone by the time a button
            // is clicked.
            connect(edit, &QPushButton::clicked, this, [this, index] { editColourClick(index); });
            connect(reset, &QPushButton::clicked, this, [this, index] { resetColourClick(index); });
        }
        layout->addWidget(box);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    resetAll_ = new QPushButton(QStringLiteral("Reset all"), this);
    resetAll_->setFixedSize(75, 24);
    ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setFixedSize(75, 21);
    bottom->addWidget(resetAll_);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    connect(resetAll_, &QPushButton::clicked, this, &TChooseColorElectrodeFrm::ResetAllClick);
    // Ok merely closes the dialog. Each edit or reset has already changed its member, and nothing
    // here puts the old colours back when the dialog is closed another way.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Copies the member's colour to its panel. Changing a member does not repaint by itself, so code
// that sets one while the dialog is showing has to call this or FormShow.
void TChooseColorElectrodeFrm::paintPanel(int index)
{
    QFrame* panel = panels[static_cast<std::size_t>(index)];
    if (!panel)
        return;
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, toQColor(this->*entries()[static_cast<std::size_t>(index)].member));
    panel->setPalette(p);
}

// The values are given by position, so this order has to agree with the fields of MarkerColours.
MarkerColours TChooseColorElectrodeFrm::markerColours() const
{
    return MarkerColours{colorV, borderColorV, selectedColorV, colorI, borderColorI,
                         selectedColorI, colorIPole, borderColorIPole, selectedColorIPole};
}

// Sets the members only; the callers repaint. The list follows entries() and repeats the initial
// values in the header, so a default has to be changed in both places. 42495 is 0xA5FF: red 255,
// green 165, blue 0, an orange.
void TChooseColorElectrodeFrm::resetAll()
{
    static const ColourValue defaults[9] = {0xFFFFFF, 0x800000, 0x800000, 0xFFFFFF, 0x0000FF,
                                            0x0000FF, 0xFFFFFF, 42495,    0x0000FF};
    for (std::size_t i = 0; i < entries().size(); ++i)
        this->*entries()[i].member = defaults[i];
}

void TChooseColorElectrodeFrm::FormShow()
{
    for (int i = 0; i < 9; ++i)
        paintPanel(i);
}

// Painting on show picks up colours set while the dialog was hidden, such as those from
// readSettings, which does not touch the panels.
void TChooseColorElectrodeFrm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TChooseColorElectrodeFrm::ResetAllClick()
{
    resetAll();
    FormShow();
}

// Changes one row, or nothing at all when the chooser is cancelled. An empty chooseColour is
// tested first because calling an empty std::function throws.
void TChooseColorElectrodeFrm::editColourClick(int index)
{
    if (!chooseColour)
        return;
    // The chooser starts at the last colour picked in any row, not at this row's own: after red is
    // chosen for row 0, editing row 4 starts at red.
    const std::optional<ColourValue> chosen = chooseColour(lastChosen);
    if (!chosen)
        return;
    lastChosen = *chosen;
    this->*entries()[static_cast<std::size_t>(index)].member = *chosen;
    paintPanel(index);
}

// Resets one row without a second table of defaults: it saves all nine colours, lets resetAll
// overwrite them, then puts back the other eight. With index 7, borderColorIPole becomes 42495 and
// the rest end as they were.
void TChooseColorElectrodeFrm::resetColourClick(int index)
{
    const ColourValue kept[9] = {colorV, borderColorV, selectedColorV, colorI, borderColorI,
                                 selectedColorI, colorIPole, borderColorIPole, selectedColorIPole};
    resetAll();
    for (int i = 0; i < 9; ++i) {
        if (i != index)
            this->*entries()[static_cast<std::size_t>(i)].member = kept[i];
    }
    paintPanel(index);
}

TChooseColorElectrodeFrm::~TChooseColorElectrodeFrm() = default;

// Overwrites just the members whose setting is present and parses; the others keep what they hold,
// which during construction is the initial value from the header.
void TChooseColorElectrodeFrm::readSettings(const SettingsStore& store)
{
    if (!store.exists())
        return;
    for (const Entry& e : entries()) {
        QString text;
        // An entry that does not read as Ok is passed over without a log line; only text that was
        // read but is no colour is refused and logged below.
        if (store.readString(QString::fromLatin1(e.settingName), text) != SettingsStore::Read::Ok)
            continue;
        ColourValue colour = 0;
        if (textToColour(text, colour)) {
            this->*e.member = colour;
            continue;
        }
        store.refuse(QString::fromLatin1(e.settingName));
        NorvaneLogger::error() << "readSettings : " << e.settingName << " = \"" << text.toStdString()
                               << "\" is no colour, the default is kept" << std::endl;
    }
}

// Writes all nine colours, defaults included, as text for readSettings to parse back. It does not
// call sync, which is left to the caller.
void TChooseColorElectrodeFrm::writeSettings(SettingsStore& store) const
{
    for (const Entry& e : entries())
        store.writeString(QString::fromLatin1(e.settingName), colourToText(this->*e.member));
}
