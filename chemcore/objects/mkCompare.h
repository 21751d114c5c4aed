// Member-by-member comparison of core atoms, bonds, molecules and reactions: whether two objects differ,
// how they order (this minus other), and the first difference in words. A context carries the options and
// masks, collects every difference as a (kind, index) record and receives the result and the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class mkMolecule;

// Option bits of a comparison.
inline constexpr std::uint32_t kmkCompareCoordinates = 0x1;
inline constexpr std::uint32_t kmkCompareLabelHCount = 0x2;
inline constexpr std::uint32_t kmkCompareAtomMaps = 0x4;
inline constexpr std::uint32_t kmkCompareKeepPerceivedFlags = 0x8;
inline constexpr std::uint32_t kmkCompareRGroupTables = 0x10;
inline constexpr std::uint32_t kmkCompareStructureOnly = 0x100;
inline constexpr std::uint32_t kmkCompareCanonicalCodes = 0x200;
inline constexpr std::uint32_t kmkCompareSkipGStereo = 0x400;
inline constexpr std::uint32_t kmkCompareSkipRxnCenters = 0x800;
inline constexpr std::uint32_t kmkCompareSkipAtomNumbers = 0x1000;
inline constexpr std::uint32_t kmkCompareSkipName = 0x2000;
inline constexpr std::uint32_t kmkCompareSkipStereo = 0x4000;

struct mkCompareDifference {
    std::int32_t kind;
    std::int32_t index;
    bool operator==(const mkCompareDifference&) const = default;
};

struct mkCompareContext {
    std::uint32_t m_options = 0;
    std::uint32_t m_atomFlagMask = 0;
    std::uint32_t m_bondFlagMask = 0;
    std::uint32_t m_molFlagMask = 0;
    std::string m_report;
    std::vector<mkCompareDifference> m_differences;
    bool m_coordsDiffer = false;
    bool m_wantReport = true;
    std::int32_t m_index = -1;
    double m_avgBondLength = 0.0;
    std::int32_t m_result = 0;

    // The common pattern of one member test: records the difference (kind, current index), keeps the
    // first value as the result and, when a report is wanted, writes it. True when the caller must return
    // `value` now.
    bool Differ(std::int32_t kind, int value, const std::string& member, const std::string& thisText,
                const std::string& otherText);
};

// The process-wide default context (all zero, reports wanted, index -1).
mkCompareContext& mkDefaultCompareContext();

// 0 when equal or |a - b| / scale below 0.001; else the sign of a - b.
int mkCompareDouble(const double& a, const double& b, const double& scale);
// Writes member ": <" this "> vs. <" other ">" (each part cleaned) as the report; returns value.
int mkReportDifference(mkCompareContext& context, int value, const std::string& member,
                       const std::string& thisText, const std::string& otherText);
// Drops a leading "GetXYZ().", then a leading "Get", then a trailing "()" from a text of more than 2.
std::string mkCleanMemberName(const std::string& text);
std::string mkByteToString(std::uint8_t value);
// The R-group step of a molecule comparison (option 0x10).
int mkCompareRGroupTables(mkMolecule& first, mkMolecule& second, mkCompareContext& context);
