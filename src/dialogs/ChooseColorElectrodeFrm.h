#pragma once

#include "platform/ColourText.h"

#include <QDialog>

#include <array>

class SettingsStore;

// The nine marker colours of the satellite map, kept for the whole run. Created at start-up after
// the survey-grid dialog; it reads the colours from the settings and the main window writes them
// back when it closes.
class TChooseColorElectrodeFrm : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        const char* settingName;
        ColourValue TChooseColorElectrodeFrm::*member;
    };
    static const std::array<Entry, 9>& entries();

    explicit TChooseColorElectrodeFrm(QWidget* parent = nullptr);
    ~TChooseColorElectrodeFrm() override;

    // Each colour stored and readable replaces its default; one that cannot be read keeps the
    // default and is logged.
    void readSettings(const SettingsStore& store);
    void writeSettings(SettingsStore& store) const;

    ColourValue colorV = 0xFFFFFF;
    ColourValue borderColorV = 0x800000;
    ColourValue selectedColorV = 0x800000;
    ColourValue colorI = 0xFFFFFF;
    ColourValue borderColorI = 0x0000FF;
    ColourValue selectedColorI = 0x0000FF;
    ColourValue colorIPole = 0xFFFFFF;
    ColourValue borderColorIPole = 42495;
    ColourValue selectedColorIPole = 0x0000FF;
};

extern TChooseColorElectrodeFrm* ChooseColorElectrodeFrm;
