/*
 * Turns drawing coordinates into fixed-point integers in two stages: Start, Extend and Finish
 * settle the box and scale during construction, then the Map methods pass each coordinate through
 * Axis, which only reads them.
 */
#include "formats/mdl/MDLCoordMapper.h"

#include <cmath>
#include <limits>

MDLCoordMapper::MDLCoordMapper(double scale, int signX, int signY, int signZ)
    : m_scale(scale), m_sign{signX, signY, signZ} {}

void MDLCoordMapper::Start(double x, double y, double z) {
    m_min[0] = m_max[0] = x;
    m_min[1] = m_max[1] = y;
    m_min[2] = m_max[2] = z;
}

void MDLCoordMapper::Extend(double x, double y, double z) {
    const double values[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
        // The else is sound because Start has set both ends to a real point.
        if (values[axis] < m_min[axis])
            m_min[axis] = values[axis];
        else if (values[axis] > m_max[axis])
            m_max[axis] = values[axis];
    }
}

void MDLCoordMapper::Finish() {
    const double extent = std::max(m_max[0] - m_min[0], m_max[1] - m_min[1]);
    // Only x and y count: scale 20 with extent 2000 gives 40000, so the scale drops to 15. A zero
    // extent never reaches the division.
    if (m_scale * extent > 32767.0) m_scale = 30000.0 / extent;
}

std::int32_t MDLCoordMapper::Axis(double value, int axis) const {
    // A negative sign yields max - value, keeping the flipped axis at 0 or above inside the box:
    // in 0 to 10, 2 becomes 8 before scaling.
    const double offset = m_sign[axis] < 0 ? m_max[axis] - m_min[axis] : 0.0;
    const double mapped = std::trunc((value - m_min[axis] - offset) * m_sign[axis] * 65536.0 * m_scale);
    // Values beyond the 32-bit range (coordinates far outside the atoms' box) are held at its ends.
    if (!(mapped >= std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (mapped > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    // The cast is undefined outside the range; NaN was already caught by the negated test.
    return static_cast<std::int32_t>(mapped);
}

std::array<std::int32_t, 2> MDLCoordMapper::Map2D(double x, double y) const {
    return {Axis(x, 0), Axis(y, 1)};
}

std::array<std::int32_t, 3> MDLCoordMapper::Map3D(double x, double y, double z) const {
    return {Axis(x, 0), Axis(y, 1), Axis(z, 2)};
}
