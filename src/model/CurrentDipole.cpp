// A current dipole (or pole) and its record.
#include "model/CurrentDipole.h"

#include "platform/text/NumberText.h"

// Sets up a holder of two electrodes and describes both, CA from index 0 and CB from index 1, in
// one line of text.
CurrentDipole::CurrentDipole(std::int32_t id, std::set<int> surveyNumbers)
    : ElectrodeHolder(id, 2, std::move(surveyNumbers))
{
}

// The one id is printed for both electrodes. Coordinates come through getX and getY, which cap
// them at 99999999.
QString CurrentDipole::getHint() const
{
    const QString idText = numbertext::general(double(id));
    const Electrode a = getElectrode(0);
    const Electrode b = getElectrode(1);
    return QStringLiteral("CA : ") + idText + QStringLiteral(" x : ") + numbertext::general(a.getX()) +
           QStringLiteral(" y : ") + numbertext::general(a.getY()) + QStringLiteral(" CB : ") + idText +
           QStringLiteral(" x : ") + numbertext::general(b.getX()) + QStringLiteral(" y : ") +
           numbertext::general(b.getY());
}
