/*
 * Holds the force-field parameters in separate process-wide tables, each created on first use and
 * filled through its public record vector. Look-ups scan from the front, so the first matching
 * record wins over later duplicates. They return pointers into the vector, which adding records or
 * clearing the table can invalidate.
 */
#include "model/standins/ForceFieldTables.h"

CqvTblBondStretch& CqvTblBondStretch::Get() {
    static CqvTblBondStretch table;
    return table;
}

const BondStretchRecord* CqvTblBondStretch::FindParameters(std::int32_t t1, std::int32_t t2) const {
    // A record for types 1 and 5 answers both (1, 5) and (5, 1).
    for (const auto& r : records)
        if ((r.type1 == t1 && r.type2 == t2) || (r.type1 == t2 && r.type2 == t1)) return &r;
    return nullptr;
}

CqvTblAngleBend& CqvTblAngleBend::Get() {
    static CqvTblAngleBend table;
    return table;
}

CqvTblAngleBend& CqvTblAngleBend::GetThreeRing() {
    static CqvTblAngleBend table;
    return table;
}

CqvTblAngleBend& CqvTblAngleBend::GetFourRing() {
    static CqvTblAngleBend table;
    return table;
}

const AngleBendRecord* CqvTblAngleBend::FindParameters(std::int32_t t1, std::int32_t vertex,
                                                       std::int32_t t3) const {
    // The vertex type must match in place while the outer two may swap: a record 1-2-3 answers
    // 3-2-1 but not 2-1-3.
    for (const auto& r : records)
        if (r.vertexType == vertex && ((r.type1 == t1 && r.type3 == t3) || (r.type1 == t3 && r.type3 == t1)))
            return &r;
    return nullptr;
}

CqvTblElectronegativity& CqvTblElectronegativity::Get() {
    static CqvTblElectronegativity table;
    return table;
}

const ElectronegativityRecord* CqvTblElectronegativity::FindParameters(std::int32_t t1, std::int32_t t2,
                                                                       std::int32_t t3) const {
    // No swapping here: a record 1-2-3 does not answer 3-2-1.
    for (const auto& r : records)
        if (r.type1 == t1 && r.type2 == t2 && r.type3 == t3) return &r;
    return nullptr;
}

CqvTblConjugatedBonds& CqvTblConjugatedBonds::Get() {
    static CqvTblConjugatedBonds table;
    return table;
}

const ConjugatedBondRecord* CqvTblConjugatedBonds::FindParameters(std::int32_t t1, std::int32_t t2) const {
    for (const auto& r : records)
        if ((r.type1 == t1 && r.type2 == t2) || (r.type1 == t2 && r.type2 == t1)) return &r;
    return nullptr;
}

void ClearForceFieldTables() {
    // Empties the records only; the table objects stay, so references from the getters remain
    // usable.
    CqvTblBondStretch::Get().records.clear();
    CqvTblAngleBend::Get().records.clear();
    CqvTblAngleBend::GetThreeRing().records.clear();
    CqvTblAngleBend::GetFourRing().records.clear();
    CqvTblElectronegativity::Get().records.clear();
    CqvTblConjugatedBonds::Get().records.clear();
}
