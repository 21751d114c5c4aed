/*
 * Computes angles and halfway directions from the counterclockwise difference between two
 * directions. A difference above half a turn means the shorter arc runs clockwise, and both
 * functions branch on that.
 */
#include "chemcore/perception/mkAngleHelpers.h"

#include <numbers>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkGeometryBasics.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Directions closer than 0.01 degree count as equal.
constexpr double kEqualDirections = 0.00017453292519943296;

} // namespace

mkVector2D::mkVector2D(const mkAtom& from, const mkAtom& to)
    : x(to.m_xyz.x - from.m_xyz.x), y(to.m_xyz.y - from.m_xyz.y) {}

mkVector3D::mkVector3D(const mkAtom& from, const mkAtom& to)
    : x(to.m_xyz.x - from.m_xyz.x), y(to.m_xyz.y - from.m_xyz.y), z(to.m_xyz.z - from.m_xyz.z) {}

double mkAngleBetweenDirections(double& angle, const double& p, const double& q, bool* counterclockwise) {
    const double d = mkAngleDifference(q, p);
    const bool ccw = d < kPi;
    // For p at 10 and q at 350 degrees, d is 340, so the angle is 20 and the flag false. An exact
    // half turn also gives false.
    angle = ccw ? d : kTwoPi - d;
    if (counterclockwise) *counterclockwise = ccw;
    return angle;
}

double mkBisectDirections(double p, double q, bool fullTurn) {
    if (!fullTurn) {
        const double d = mkAngleDifference(q, p);
        if (d <= kPi) {
            double r = p + d / 2.0;
            if (r > kTwoPi) r -= kTwoPi;
            return r;
        }
        double r = p - (kTwoPi - d) / 2.0;
        // With p at 10 and q at 330 degrees, 10 - 20 is -10, which wraps to 350.
        if (r < 0.0) r += kTwoPi;
        return r;
    }
    p = mkNormalizeAngle(p);
    q = mkNormalizeAngle(q);
    double d = mkAngleDifference(q, p);
    // Without this, equal directions would bisect to themselves; with p and q at 90 degrees the
    // result is 270.
    if (d < kEqualDirections) d = kTwoPi;
    return mkAngleSum(p, d / 2.0);
}
