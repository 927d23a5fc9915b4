#pragma once

#include "model/CellTable.h"

#include <cstdint>
#include <set>

// One electrode's placement, kept aside while the grid model is rebuilt on a moved or grown grid
// and then placed again from it.
struct ElectrodePlacement {
    ElectrodePlacement(double x, double y, std::int32_t holderId, ElectrodeType type,
                       const std::set<std::int32_t>& surveyNumbers)
        : x(x), y(y), holderId(holderId), surveyNumbers(surveyNumbers), type(type)
    {
    }

    // Grid units, as the electrode gives them.
    double x = 0.0;
    double y = 0.0;
    std::int32_t holderId = 0;
    // The holder's survey numbers, an independent copy.
    std::set<std::int32_t> surveyNumbers;
    ElectrodeType type = ElectrodeType::P1;
};
