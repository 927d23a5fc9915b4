#pragma once

#include <array>

struct Vec3 {
    Vec3() = default;
    Vec3(double x, double y, double z) : x(x), y(y), z(z) {}
    double getX() const { return x; }
    double getY() const { return y; }
    double getZ() const { return z; }
    bool operator==(const Vec3&) const = default;

    double x = 0;
    double y = 0;
    double z = 0;
};

// Four corners over the face's two free axes: (low, low), (high, low), (low, high), (high, high),
// the first free axis (x before y before z) changing first. Going round visits 0, 1, 3, 2.
class Face {
public:
    Face() = default;
    Face(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3) : corners{c0, c1, c2, c3} {}
    Vec3 getCorner0() const { return corners[0]; }
    Vec3 getCorner1() const { return corners[1]; }
    Vec3 getCorner2() const { return corners[2]; }
    Vec3 getCorner3() const { return corners[3]; }

private:
    std::array<Vec3, 4> corners{};
};

// The six faces of a box: 0 z = z0, 1 z = z1, 2 y = y1, 3 y = y0, 4 x = x0, 5 x = x1. Face 1 has
// no reader: faces 0, 2, 3, 4 and 5 hold all twelve edges.
class Cube {
public:
    Cube() = default;
    Cube(const Vec3& origin, double sx, double sy, double sz);
    Face getFace0() const { return faces[0]; }
    Face getFace2() const { return faces[2]; }
    Face getFace3() const { return faces[3]; }
    Face getFace4() const { return faces[4]; }
    Face getFace5() const { return faces[5]; }

private:
    std::array<Face, 6> faces{};
};
