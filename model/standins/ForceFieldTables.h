// The force-field parameter tables that the ideal bond lengths and angles are looked up in, keyed by the
// atoms' force-field (MM2) type numbers. -181.0 marks a missing value. The tables are empty until the
// force-field subsystem fills them; every look-up then answers null.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr double kNoParameter = -181.0;

struct BondStretchRecord {
    std::int32_t type1 = 0, type2 = 0;
    double length = kNoParameter;
    std::int32_t kind = 0;
};

struct AngleBendRecord {
    std::int32_t type1 = 0, vertexType = 0, type3 = 0;
    double values[3] = {kNoParameter, kNoParameter, kNoParameter}; // vertex classes 0, 1, 2
    std::int32_t kind = 0;
};

struct ElectronegativityRecord {
    std::int32_t type1 = 0, type2 = 0, type3 = 0;
    double correction = kNoParameter;
};

struct ConjugatedBondRecord {
    std::int32_t type1 = 0, type2 = 0;
    double value = kNoParameter;
};

// "Bond Stretching Parameters.xml"; the two types match in either order.
class CqvTblBondStretch {
public:
    static CqvTblBondStretch& Get();
    const BondStretchRecord* FindParameters(std::int32_t t1, std::int32_t t2) const;
    std::vector<BondStretchRecord> records;
};

// "Angle Bending Parameters.xml", "3-Membered Ring Angles.xml", "4-Membered Ring Angles.xml"; the two
// outer types match in either order.
class CqvTblAngleBend {
public:
    static CqvTblAngleBend& Get();               // "Angle Bending Parameters.xml"
    static CqvTblAngleBend& GetThreeRing();      // "3-Membered Ring Angles.xml"
    static CqvTblAngleBend& GetFourRing();       // "4-Membered Ring Angles.xml"
    const AngleBendRecord* FindParameters(std::int32_t t1, std::int32_t vertex, std::int32_t t3) const;
    std::vector<AngleBendRecord> records;
};

// "Electronegativity Adjustments.xml"; exact order of the three types.
class CqvTblElectronegativity {
public:
    static CqvTblElectronegativity& Get();
    const ElectronegativityRecord* FindParameters(std::int32_t t1, std::int32_t t2, std::int32_t t3) const;
    std::vector<ElectronegativityRecord> records;
};

// "Conjugated Pisystem Bonds.xml"; the two types match in either order.
class CqvTblConjugatedBonds {
public:
    static CqvTblConjugatedBonds& Get();
    const ConjugatedBondRecord* FindParameters(std::int32_t t1, std::int32_t t2) const;
    std::vector<ConjugatedBondRecord> records;
};

// Empties every table (tests).
void ClearForceFieldTables();
