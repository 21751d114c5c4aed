// A point or vector in 3D space: three doubles (Angstrom for positions). Plain value type.
#pragma once

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Point3D() = default;
    Point3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

    void Set(double px, double py, double pz) {
        x = px;
        y = py;
        z = pz;
    }

    // out = this - q, out = this + q, out = this x q.
    void Subtract(const Point3D& q, Point3D& out) const { out = Point3D(x - q.x, y - q.y, z - q.z); }
    void Add(const Point3D& q, Point3D& out) const { out = Point3D(x + q.x, y + q.y, z + q.z); }
    void Cross(const Point3D& q, Point3D& out) const {
        out = Point3D(y * q.z - q.y * z, z * q.x - x * q.z, q.y * x - y * q.x);
    }
    void DivideBy(double s) {
        x /= s;
        y /= s;
        z /= s;
    }

    double Dot(const Point3D& q) const { return x * q.x + y * q.y + z * q.z; }
    double SquaredLength() const { return Dot(*this); }
    double Length() const;
    double SquaredDistanceTo(const Point3D& q) const {
        const double dx = x - q.x, dy = y - q.y, dz = z - q.z;
        return dx * dx + dy * dy + dz * dz;
    }
    double DistanceTo(const Point3D& q) const;

    // Scales to unit length when the length exceeds 1e-10 (shorter vectors stay as they are); returns the
    // length before scaling.
    double Normalize();
    // Scales to length L (a negative L flips the vector) when the length exceeds 1e-10; shorter vectors
    // stay as they are.
    Point3D& SetLength(double L);

    Point3D operator-(const Point3D& q) const { return Point3D(x - q.x, y - q.y, z - q.z); }
    Point3D operator+(const Point3D& q) const { return Point3D(x + q.x, y + q.y, z + q.z); }
    Point3D& operator+=(const Point3D& q) {
        x += q.x;
        y += q.y;
        z += q.z;
        return *this;
    }
    Point3D& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
};

// The cross product a x b.
inline Point3D Cross(const Point3D& a, const Point3D& b) {
    Point3D out;
    a.Cross(b, out);
    return out;
}

// Radians; 0 when one vector is zero, pi when both are.
double AngleBetweenVectors(const Point3D& u, const Point3D& v);
// The signed dihedral angle of four points about the p2-p3 axis, radians.
double DihedralAngle(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4);
