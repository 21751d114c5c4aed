// Two energy terms of the force field, as the building steps that settle an angle weigh its choices: the
// bending of an angle and the van der Waals energy of a pair of atoms, in kcal/mol.
#pragma once

#include <algorithm>
#include <cmath>

namespace mm2 {

// The bending of an angle d degrees off its natural value, k in mdyn A/rad^2:
// 0.02191418 k d^2 (1 + 7e-8 d^4).
constexpr double kBendUnit = 0.02191418;
constexpr double kBendSextic = 0.00000007;
inline double BendEnergy(double k, double d) {
    return kBendUnit * k * d * d * (1.0 + kBendSextic * d * d * d * d);
}

// The van der Waals energy of a pair x apart (in units of its radius sum): eps (A exp(-B x) - C x^-6). The
// set's well depths are not among the tables the control keeps: every pair takes that of two carbons or
// hydrogens, which the angles the building settles hardly depend on. Below kInnermostPair the form would
// turn down to minus infinity (its attraction outgrows the repulsion); there the repulsion keeps growing
// instead.
constexpr double kBuckinghamA = 290000.0;
constexpr double kBuckinghamB = 12.5;
constexpr double kBuckinghamC = 2.25;
constexpr double kPairWellDepth = 0.045;
constexpr double kInnermostPair = 0.3;
inline double PairEnergy(double x) {
    const double at = std::max(x, kInnermostPair);
    const double a2 = at * at;
    const double e = kBuckinghamA * std::exp(-kBuckinghamB * at) - kBuckinghamC / (a2 * a2 * a2);
    return kPairWellDepth * (x < kInnermostPair ? e * kInnermostPair / std::max(x, 1e-3) : e);
}

// A hydrogen of carbon counts for the van der Waals energy from this fraction of the way along its bond.
constexpr double kCarbonHydrogenReduction = 0.915;

} // namespace mm2
