#pragma once

#include "model/GeoCoords.h"

#include <cstddef>

// Upper bounds of the texts the writers make, for sizing a document before it is written.

// The most UTF-8 bytes a coordinate text of `form` (toDisplayString) takes anywhere on the Earth.
std::size_t widestCoordinateText(CoordinateFormat form, bool precise);

// The most bytes numbertext's pattern text of `value` with `decimals` decimals takes, the decimal
// separator being `separatorBytes` long.
std::size_t patternTextBound(double value, int decimals, std::size_t separatorBytes);

// Bytes of the decimal text of `value`, its sign included.
std::size_t decimalWidth(long long value);
