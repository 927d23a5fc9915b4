// Geographic conversions of the grid: local metres from grid node (1, 1) to positions.
#include "model/KelverGrid.h"

#include "model/GridGeometry.h"

#include <cmath>

void KelverGrid::localToLatLong(double x, double y, double& latitude, double& longitude) const
{
    offsetToLatLong(x, y, latitude, longitude, frame());
}

QString KelverGrid::localToCoordinateText(double x, double y, CoordinateFormat form) const
{
    const double d = std::sqrt(x * x + y * y);
    if (d < 0.001)
        return toDisplayString(origin, form, false);
    double latitude = 0;
    double longitude = 0;
    wgs84Geodesic().Direct(latitudeOf(origin), longitudeOf(origin), computeAzimuth(x, y, azimuth), d, latitude,
                           longitude);
    return toDisplayString(makeGeoCoords(latitude, longitude), form, false);
}
