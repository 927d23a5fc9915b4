#pragma once

#include "model/ElectrodeHolder.h"

// A current dipole: electrodes CA (index 0) and CB (index 1); a pole has its CB remote or at infinity.
class CurrentDipole final : public ElectrodeHolder {
public:
    CurrentDipole(std::int32_t id, std::set<int> surveyNumbers);

    QString getTypeName() const override { return QStringLiteral("Current dipole"); }
    // "CA : 2 x : 3 y : 7 CB : 2 x : 99999999 y : 99999999"
    QString getHint() const;
};
