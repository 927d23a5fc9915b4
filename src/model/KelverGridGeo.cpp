// Geographic conversions of the grid: local metres from grid node (1, 1) to positions and back.
#include "model/KelverGrid.h"

#include "model/GridGeometry.h"

#include <cmath>
#include <stdexcept>

GeoCoords KelverGrid::localToGeoCoords(double x, double y) const
{
    return offsetToGeoCoords(x, y, frame());
}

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

double KelverGrid::latLongToLocalX(double latitude, double longitude) const
{
    return latLongToLocalX(latitude, longitude, frame());
}

double KelverGrid::latLongToLocalX(double latitude, double longitude, const GridFrame& frame)
{
    double x = 0;
    double y = 0;
    latLongToOffset(latitude, longitude, frame, x, y);
    return x;
}

double KelverGrid::latLongToLocalY(double latitude, double longitude) const
{
    return latLongToLocalY(latitude, longitude, frame());
}

double KelverGrid::latLongToLocalY(double latitude, double longitude, const GridFrame& frame)
{
    double x = 0;
    double y = 0;
    latLongToOffset(latitude, longitude, frame, x, y);
    return y;
}

void Electrode::setPositionFromLatLong(const KelverGrid& model, double latitude, double longitude)
{
    double localX = 0;
    double localY = 0;
    latLongToOffset(latitude, longitude, model.frame(), localX, localY);
    // Stored as computed: no clamp, and the placed state stays as it is.
    x = localX / model.getSpacingX() + 1;
    y = localY / model.getSpacingY() + 1;
}
