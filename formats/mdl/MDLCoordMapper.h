// Maps drawing coordinates (ångström-like units of a connection table) to the 16.16 fixed-point
// coordinates of an exchange document: scaled, each axis with its sign, and with the bounding box of the
// atoms moved to the origin when asked. A drawing too wide for the 32-bit range gets a smaller scale.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class MDLCoordMapper {
public:
    // Fits the mapper to the x, y, z of the records (any type with m_x, m_y and m_z).
    template <class Record>
    MDLCoordMapper(const std::vector<Record>& records, double scale, int signX, int signY, int signZ,
                   bool useBounds)
        : MDLCoordMapper(scale, signX, signY, signZ) {
        if (useBounds && !records.empty()) {
            Start(records.front().m_x, records.front().m_y, records.front().m_z);
            for (const Record& record : records)
                Extend(record.m_x, record.m_y, record.m_z);
        }
        Finish();
    }

    std::array<std::int32_t, 2> Map2D(double x, double y) const;
    std::array<std::int32_t, 3> Map3D(double x, double y, double z) const;

    double Scale() const { return m_scale; }
    double MinX() const { return m_min[0]; }
    double MinY() const { return m_min[1]; }
    double MinZ() const { return m_min[2]; }
    double MaxX() const { return m_max[0]; }
    double MaxY() const { return m_max[1]; }
    double MaxZ() const { return m_max[2]; }

private:
    MDLCoordMapper(double scale, int signX, int signY, int signZ);
    void Start(double x, double y, double z);
    void Extend(double x, double y, double z);
    void Finish();
    std::int32_t Axis(double value, int axis) const;

    double m_scale;
    int m_sign[3];
    double m_min[3] = {0, 0, 0};
    double m_max[3] = {0, 0, 0};
};
