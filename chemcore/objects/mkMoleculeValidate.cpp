// Validation of a whole molecule: flag word, connection table, atoms, duplicate bonds, bonds, constraints
// and R-group table, checked in passes. With repair permission each pass repairs the first problem it
// finds, reports the repair to the repair destination and starts over.
#include <cstdint>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkValidation.h"
#include "chemcore/rgroup/mkRGroup.h"

namespace {

// Passes reported before a further repair counts as a failure.
constexpr int kMaxRepairPasses = 500;

enum class PassEnd { Valid, Repaired, Failed };

bool HolderHoldsErrors(mkErrDest destination) {
    return mkIsErrorHolder(destination) && *reinterpret_cast<mkErr**>(destination) != nullptr;
}

} // namespace

bool mkMolecule::Validate(std::uint32_t flags, mkErrDest errors, mkErrDest repairs, bool* patched) {
    if (patched) *patched = false;
    if (!mkIsValidObject(this)) return mkDeliverErrorText(errors, "Deceased mol");
    mkGlobals& globals = mkGetGlobals();
    if ((MolFlags & kmkMolValidated) || globals.m_validationSuspended) return true;

    const bool hadTable = m_adj != nullptr;
    const bool nonInteractive = globals.m_nonInteractive != 0;
    bool localPatched = false;
    mkValidationContext context(flags, this, (flags & kmkValidateRepair) != 0,
                                patched ? patched : &localPatched);

    auto dropTableAndValences = [this](bool table) {
        mkDeleteAndClear(m_val);
        if (table) mkDeleteAndClear(m_adj);
    };

    if (flags & kmkValidateRebuild) {
        try {
            dropTableAndValences(true);
        } catch (...) {
            return mkDeliverError(errors,
                                  mkWrapError(new mkErr(kmkErrCouldNotMakeSense), kmkErrFaultyOrComplex));
        }
    }

    // The connection table is built with the repair permission; without kmkValidateHoles it passes over
    // empty slots. Duplicate bonds are let through so that the duplicate check below can merge them.
    unsigned tableOptions = kmkAdj_AllowDuplicateBonds;
    if (context.repair) tableOptions |= kmkAdj_Repair;
    if (!(flags & kmkValidateHoles)) tableOptions |= kmkAdj_SkipHoles;

    bool repaired = false;
    auto runPass = [&]() -> PassEnd {
        // Flag word.
        if (MolFlags & kmkMolUnknownFlags) {
            mkDeliverError(context.ErrorDest(),
                           new mkErr("Structure has unknown flags %ld", static_cast<long>(MolFlags)));
            if (!context.repair) return PassEnd::Failed;
            MolFlags &= 0xFFFFu;
            context.SetPatched();
            repaired = true;
            return PassEnd::Repaired;
        }

        // Connection table. The builder's own modification flag is collected apart, since every build
        // starts it afresh, and added to the patched flag afterwards.
        std::uint8_t tableModified = 0;
        mkErr* warning = nullptr;
        mkAdj* table = GetAdj(context.ErrorDest(), mkHolderDest(warning), tableOptions, &tableModified);
        if (tableModified) context.SetPatched();
        if (warning) {
            // A duplicate bond is reported (and merged) by the check below.
            if (warning->m_code == kmkErrDuplicateBond)
                mkDeleteError(&warning);
            else
                mkDeliverError(repairs, warning);
        }
        if (!table) return PassEnd::Failed;

        // Atoms, and the duplicate bonds at each atom.
        for (int i = 0; i < GetNA(); ++i) {
            mkAtom* atom = GetAtom(i);
            if (!atom) continue;
            const bool result = atom->Validate(context, i);
            if (context.HasErrors()) {
                repaired = result;
                return result ? PassEnd::Repaired : PassEnd::Failed;
            }
            const mkAdj* adj = GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr);
            if (i >= adj->GetNumAtoms()) continue;
            const int degree = adj->GetNumNeighbors(i);
            for (int u = 0; u < degree; ++u) {
                for (int k = u + 1; k < degree; ++k) {
                    const int neighbour = adj->GetNeighbor(i, u);
                    if (adj->GetNeighbor(i, k) != neighbour) continue;
                    const int bondU = adj->GetNeighborBond(i, u);
                    const int bondK = adj->GetNeighborBond(i, k);
                    mkDeliverError(context.ErrorDest(),
                                   new mkErr(kmkErrDuplicateBond, bondU, bondK, i, neighbour));
                    if (!context.repair) return PassEnd::Failed;
                    mkBond* kept = GetBond(bondU);
                    const int sum = kept->m_order + GetBond(bondK)->m_order;
                    if (sum <= 4) kept->m_order = sum;
                    DeleteBond(bondK);
                    Compact();
                    context.SetPatched();
                    repaired = true;
                    return PassEnd::Repaired;
                }
            }
        }

        // Bonds.
        for (int j = 0; j < GetNB(); ++j) {
            mkBond* bond = GetBond(j);
            if (!bond) continue;
            const bool result = bond->Validate(context, j);
            if (context.HasErrors()) {
                repaired = result;
                return result ? PassEnd::Repaired : PassEnd::Failed;
            }
        }

        // Constraints. One that its check cannot repair is removed, which is a repair as well and needs the
        // permission.
        for (std::size_t c = 0; c < m_constraints.size(); ++c) {
            const bool result = mkValidateConstraint(context, m_constraints[c]);
            if (!context.HasErrors()) continue;
            if (!result) {
                if (!context.repair) return PassEnd::Failed;
                m_constraints.erase(m_constraints.begin() + static_cast<std::ptrdiff_t>(c));
                context.SetPatched();
            }
            repaired = true;
            return PassEnd::Repaired;
        }

        // R-group table.
        if (m_rgroups && !m_rgroups->Validate(this, context.ErrorDest())) {
            repaired = *context.patched;
            return repaired ? PassEnd::Repaired : PassEnd::Failed;
        }

        if ((flags & kmkValidateStorage) && HasQueryFeatures()) {
            context.ClearErrors();
            context.errors = new mkErr(kmkErrQueryFeatures);
            repaired = false;
            return PassEnd::Failed;
        }
        return PassEnd::Valid;
    };

    for (int passes = 0;; ++passes) {
        repaired = false;
        const PassEnd end = runPass();
        if (end == PassEnd::Valid) {
            if (flags == 0) MolFlags |= kmkMolValidated;
            if (!hadTable) dropTableAndValences(true);
            return true;
        }
        if (end == PassEnd::Failed || passes > kMaxRepairPasses) break;

        InvalidatePerception();
        if (HolderHoldsErrors(repairs) || nonInteractive) {
            context.ClearErrors();
        } else {
            mkErr* report = new mkErr("Patched");
            if (context.errors) context.errors->AppendTo(report);
            context.errors = nullptr;
            report->SetPrincipal(false);
            mkDeliverError(repairs, report);
        }
        context.ClearErrors();
    }

    // Failure: the holder has the problem's chain (possibly empty when a check failed without a message).
    mkErr* chain = context.errors;
    context.errors = nullptr;
    if (chain) chain->m_severity = repaired ? kmkSevWarning : kmkSevError;
    if (!repaired) {
        chain = mkChainError(chain, kmkErrFaultyOrComplex);
        chain->SetPrincipal(false);
    }
    if (HolderHoldsErrors(repairs)) mkDeleteError(reinterpret_cast<mkErr**>(repairs));
    // The caches are dropped before the delivery, which may throw.
    dropTableAndValences(!hadTable);
    mkDeliverError(errors, chain);
    return false;
}
