#include "dialogs/ChooseColorElectrodeFrm.h"

#include "logging/NorvaneLogger.h"
#include "platform/SettingsStore.h"

TChooseColorElectrodeFrm* ChooseColorElectrodeFrm = nullptr;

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

TChooseColorElectrodeFrm::TChooseColorElectrodeFrm(QWidget* parent) : QDialog(parent)
{
    ChooseColorElectrodeFrm = this;
    setObjectName(QStringLiteral("ChooseColorElectrodeFrm"));
    readSettings(SettingsStore());
}

TChooseColorElectrodeFrm::~TChooseColorElectrodeFrm()
{
    if (ChooseColorElectrodeFrm == this)
        ChooseColorElectrodeFrm = nullptr;
}

void TChooseColorElectrodeFrm::readSettings(const SettingsStore& store)
{
    if (!store.exists())
        return;
    for (const Entry& e : entries()) {
        QString text;
        if (store.readString(QString::fromLatin1(e.settingName), text) != SettingsStore::Read::Ok)
            continue;
        ColourValue colour = 0;
        if (textToColour(text, colour))
            this->*e.member = colour;
        else
            NorvaneLogger::error() << "readSettings : " << e.settingName << " = \"" << text.toStdString()
                                   << "\" is no colour, the default is kept" << std::endl;
    }
}

void TChooseColorElectrodeFrm::writeSettings(SettingsStore& store) const
{
    for (const Entry& e : entries())
        store.writeString(QString::fromLatin1(e.settingName), colourToText(this->*e.member));
}
