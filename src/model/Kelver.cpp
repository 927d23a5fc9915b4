// A receiver and its hint text.
#include "model/Kelver.h"

#include "platform/text/NumberText.h"

// Builds three-electrode receivers, either from an id and survey numbers alone or placed around a
// grid point, and writes their positions as one tab-separated hint line.
Kelver::Kelver(std::int32_t id, std::set<int> surveyNumbers) : ElectrodeHolder(id, 3, std::move(surveyNumbers)) {}

Kelver::Kelver(double x, double y, std::int32_t id, std::set<int> surveyNumbers)
    : ElectrodeHolder(id, 3, std::move(surveyNumbers))
{
    electrodes[0] = Electrode(x, y - 1);
    electrodes[1] = Electrode(x, y);
    electrodes[2] = Electrode(x + 1, y);
}

QString Kelver::getHint() const
{
    QString hint = QStringLiteral("KR : ") + numbertext::general(double(id));
    // n is the label printed, so the electrode index is one less: P1 is index 0.
    for (int n = 1; n <= 3; ++n) {
        const Electrode e = getElectrode(n - 1);
        hint += QStringLiteral("\t P") + QString::number(n) + QStringLiteral(" x : ") + numbertext::general(e.getX()) +
                QStringLiteral(" y : ") + numbertext::general(e.getY());
    }
    return hint;
}
