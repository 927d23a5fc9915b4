// Boxes and their faces and corners: the target box, KML faces and measure-point cubes.
#include "model/Cube.h"

Cube::Cube(const Vec3& o, double sx, double sy, double sz)
{
    const double x0 = o.x, x1 = o.x + sx;
    const double y0 = o.y, y1 = o.y + sy;
    const double z0 = o.z, z1 = o.z + sz;
    faces[0] = Face({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0});
    faces[1] = Face({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1});
    faces[2] = Face({x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, {x1, y1, z1});
    faces[3] = Face({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1});
    faces[4] = Face({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1});
    faces[5] = Face({x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, {x1, y1, z1});
}
