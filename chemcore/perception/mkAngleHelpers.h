// Direction helpers in the drawing plane: vectors between two atoms, the angle between two directions and
// a direction halfway between them. Directions are radians counterclockwise from +x, in [0, 2 pi).
#pragma once

class mkAtom;

struct mkVector2D {
    mkVector2D() = default;
    mkVector2D(double px, double py) : x(px), y(py) {}
    // b - a in the xy plane.
    mkVector2D(const mkAtom& from, const mkAtom& to);
    double x = 0.0;
    double y = 0.0;
};

struct mkVector3D {
    mkVector3D() = default;
    mkVector3D(double px, double py, double pz) : x(px), y(py), z(pz) {}
    mkVector3D(const mkAtom& from, const mkAtom& to);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The unsigned angle between two directions, in [0, pi], stored in `angle` and returned; the flag (when
// given) tells whether q lies counterclockwise of p by less than a half turn.
double mkAngleBetweenDirections(double& angle, const double& p, const double& q, bool* counterclockwise);
// A direction halfway between p and q: along the shorter arc, or with fullTurn along the counterclockwise
// arc from p to q (equal directions then bisect to the opposite direction).
double mkBisectDirections(double p, double q, bool fullTurn);
