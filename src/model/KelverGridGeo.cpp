// Geographic conversions of the grid: local metres from grid node (1, 1) to positions and back.
#include "model/KelverGrid.h"

#include "model/OpenSurvey.h"
#include "model/GridGeometry.h"

#include <cmath>
#include <stdexcept>

GeoCoords KelverGrid::localToGeoCoords(double x, double y) const
{
    return offsetToGeoCoords(x, y, azimuth, origin);
}

void KelverGrid::localToLatLong(double x, double y, double& latitude, double& longitude) const
{
    offsetToLatLong(x, y, latitude, longitude, azimuth, origin);
}

QString KelverGrid::localToCoordinateText(double x, double y) const
{
    const double d = std::sqrt(x * x + y * y);
    if (d < 0.001)
        return toDisplayString(origin, false);
    double latitude = 0;
    double longitude = 0;
    wgs84Geodesic().Direct(latitudeOf(origin), longitudeOf(origin), computeAzimuth(x, y, azimuth), d, latitude,
                           longitude);
    return toDisplayString(makeGeoCoords(latitude, longitude), false);
}

namespace {
double localX(double latitude, double longitude, double azimuth, const GeoCoords& origin)
{
    double x = 0;
    double y = 0;
    latLongToOffset(latitude, longitude, azimuth, origin, x, y);
    return x;
}

double localY(double latitude, double longitude, double azimuth, const GeoCoords& origin)
{
    double x = 0;
    double y = 0;
    latLongToOffset(latitude, longitude, azimuth, origin, x, y);
    return y;
}
} // namespace

double KelverGrid::latLongToLocalX(double latitude, double longitude) const
{
    return localX(latitude, longitude, azimuth, origin);
}

double KelverGrid::latLongToLocalX(double latitude, double longitude, double azimuthOverride) const
{
    return localX(latitude, longitude, azimuthOverride, origin);
}

double KelverGrid::latLongToLocalX(double latitude, double longitude, const GeoCoords& originOverride) const
{
    return localX(latitude, longitude, azimuth, originOverride);
}

double KelverGrid::latLongToLocalY(double latitude, double longitude) const
{
    return localY(latitude, longitude, azimuth, origin);
}

double KelverGrid::latLongToLocalY(double latitude, double longitude, double azimuthOverride) const
{
    return localY(latitude, longitude, azimuthOverride, origin);
}

double KelverGrid::latLongToLocalY(double latitude, double longitude, const GeoCoords& originOverride) const
{
    return localY(latitude, longitude, azimuth, originOverride);
}

void Electrode::setPositionFromLatLong(double latitude, double longitude)
{
    const KelverGrid* model = openSurveyModel();
    if (model == nullptr)
        throw std::runtime_error("No open survey to place a position on");
    double localX = 0;
    double localY = 0;
    latLongToOffset(latitude, longitude, model->getAzimuth(), model->getOrigin(), localX, localY);
    // Stored as computed: no clamp, and the placed state stays as it is.
    x = localX / model->getSpacingX() + 1;
    y = localY / model->getSpacingY() + 1;
}
