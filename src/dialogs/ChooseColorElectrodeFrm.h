#pragma once

#include "map/MarkerColours.h"
#include "platform/settings/ColourText.h"

#include <QDialog>

#include <array>

class QFrame;
class QPushButton;
class SettingsStore;

// The nine marker colours of the satellite map, kept for the whole run. The main window owns it,
// makes it after the survey-grid dialog and hands its colours to the map; it reads the colours from
// the settings and the main window writes them back when it closes.
class TChooseColorElectrodeFrm : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        const char* settingName;
        ColourValue TChooseColorElectrodeFrm::*member;
    };
    static const std::array<Entry, 9>& entries();

    explicit TChooseColorElectrodeFrm(QWidget* parent = nullptr);
    // Reads its colours from `store`, which then counts those it could not take as ignored.
    TChooseColorElectrodeFrm(QWidget* parent, const SettingsStore& store);
    ~TChooseColorElectrodeFrm() override;

    // Each colour stored and readable replaces its default; one that cannot be read keeps the
    // default, is logged and counts as ignored in `store`.
    void readSettings(const SettingsStore& store);
    void writeSettings(SettingsStore& store) const;

    // The nine colours as the map draws them.
    MarkerColours markerColours() const;
    // The nine members in their default colours.
    void resetAll();
    // The colour chooser the edit buttons open, at the colour it last returned (black at first);
    // nothing when cancelled. Tests replace it.
    std::function<std::optional<ColourValue>(ColourValue start)> chooseColour;

    // --- The form -----------------------------------------------------------------------------
    void FormShow();
    void ResetAllClick();
    // Row `index` in the settings order ("ColorV" ... "ColorSIP").
    void editColourClick(int index);
    void resetColourClick(int index);
    QFrame* colourPanel(int index) const { return panels[static_cast<std::size_t>(index)]; }
    QPushButton* editButton(int index) const { return editButtons[static_cast<std::size_t>(index)]; }
    QPushButton* resetButton(int index) const { return resetButtons[static_cast<std::size_t>(index)]; }
    QPushButton* resetAllButton() const { return resetAll_; }
    QPushButton* okButton() const { return ok; }

    ColourValue colorV = 0xFFFFFF;
    ColourValue borderColorV = 0x800000;
    ColourValue selectedColorV = 0x800000;
    ColourValue colorI = 0xFFFFFF;
    ColourValue borderColorI = 0x0000FF;
    ColourValue selectedColorI = 0x0000FF;
    ColourValue colorIPole = 0xFFFFFF;
    ColourValue borderColorIPole = 42495;
    ColourValue selectedColorIPole = 0x0000FF;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void paintPanel(int index);

    std::array<QFrame*, 9> panels{};
    std::array<QPushButton*, 9> editButtons{};
    std::array<QPushButton*, 9> resetButtons{};
    QPushButton* resetAll_ = nullptr;
    QPushButton* ok = nullptr;
    ColourValue lastChosen = 0x000000;
};
