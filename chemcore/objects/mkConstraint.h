// A geometric constraint (distance, angle and the like) over atoms and geometry objects, held by value in
// the molecule's constraint list.
#pragma once

#include <cstdint>
#include <string>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

inline constexpr std::int32_t kmkTypeConstraint = 10;

class mkConstraint : public mkObject {
public:
    explicit mkConstraint(std::int32_t kind);
    mkConstraint(const mkConstraint& other);
    mkConstraint& operator=(const mkConstraint& other);
    ~mkConstraint() override;

    std::int32_t GetObjectType() const override { return kmkTypeConstraint; }
    // The constraint body of the byte form (mkSerialize.h); clears the range-check marker first.
    void Serialize(hvArchive& archive) override;
    // The basis atoms the kind uses: 1 (-16), 2 (-9, -10, -11, -13, -14), 3 (-12), 4 (-15), else 0.
    int NumBasisAtoms() const;

    std::int32_t m_kind; // -18 to -9
    double m_rangeLow = 0.0;
    double m_rangeHigh = 0.0;
    std::int32_t m_basis[4] = {-1, -1, -1, -1};
    mkSet m_atoms; // kinds -16, -17, -18
    std::string m_text;
    bool m_kind16Option = true; // stored only for kind -16
    bool m_rangeCheckExempt = false;
};
