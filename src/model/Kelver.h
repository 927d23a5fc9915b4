#pragma once

#include "model/ElectrodeHolder.h"

// A receiver: potential electrodes P1, P2, P3 at indices 0, 1, 2.
class Kelver final : public ElectrodeHolder {
public:
    Kelver(std::int32_t id, std::set<int> surveyNumbers);
    // A whole receiver around grid point (x, y): P1 at (x, y - 1), P2 at (x, y), P3 at (x + 1, y).
    Kelver(double x, double y, std::int32_t id, std::set<int> surveyNumbers);

    QString getTypeName() const override { return QStringLiteral("Kelver"); }
    // "KR : 3\t P1 x : 5 y : 4\t P2 x : 5 y : 5\t P3 x : 6 y : 5"
    QString getHint() const;
};
