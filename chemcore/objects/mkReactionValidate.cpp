// Reaction validation: after the molecule's own checks, the per-component lists, the component partition,
// the component atom indexes, the role bits against the arrows, the centre records and the atom map. A
// problem is reported (the validation fails) or, when repairs are allowed, repaired and reported as such.
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkValidation.h"

// Checks a reaction in a fixed order, later steps relying on what earlier ones settled: list
// sizes, set width, centre records, empty components, the disjoint partition, the atom index, the
// role bits and last the atom map. Validate runs the molecule's checks first, then
// ValidateReaction, which sends its repairable problems through ReportOrRepair. That method either
// delivers the problem as an error, or wraps it as a repair note, sets the shared changed flag and
// leaves the caller to mend the data. A repairs holder that already has an error keeps it, and the
// later note is deleted.
bool mkReaction::ReportOrRepair(mkErr* problem, const char* repairText, mkErrDest errors, mkErrDest repairs,
                                bool& changed, bool repairsAllowed) {
    if (!repairsAllowed) return mkDeliverError(errors, problem);
    mkErr* chain = mkWrapErrorText(problem, "%s", repairText ? repairText : "Patched");
    if (mkIsErrorHolder(repairs) && *reinterpret_cast<mkErr**>(repairs) != nullptr)
        delete chain;
    else
        mkDeliverError(repairs, chain);
    changed = true;
    return true;
}

// Succeeds without checking anything while validation is suspended. The reaction's own checks only
// ever set the patched flag and never clear it, so a caller that reuses the flag must reset it
// first. Null is accepted; a local then takes its place.
bool mkReaction::Validate(std::uint32_t flags, mkErrDest errors, mkErrDest repairs, bool* patched) {
    if (mkGetGlobals().m_validationSuspended) return true;
    bool localChanged = false;
    bool& changed = patched ? *patched : localChanged;
    if (!mkMolecule::Validate(flags, errors, repairs, &changed)) return false;
    return ValidateReaction(flags, errors, repairs, changed);
}

bool mkReaction::ValidateReaction(std::uint32_t flags, mkErrDest errors, mkErrDest repairs, bool& changed) {
    const bool repair = (flags & kmkValidateRepair) != 0;
    // Leniency lifts two rules below: bonds may leave their component, and an atom may map to
    // itself.
    const bool lenient = (flags & kmkValidateRxnLenient) != 0;
    const int na = GetNA();
    // Used for damage that is not repaired even when repairs are allowed.
    auto fatal = [&]() { return mkDeliverError(errors, new mkErr(kmkErrFatallyCorrupt)); };
    // The neighbourhood tables over a table that passes over empty slots, as the molecule's checks build it.
    auto alf = [&]() -> mkAlf& {
        GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, kmkAdj_SkipHoles | kmkAdj_AllowDuplicateBonds, nullptr);
        return *GetAlf();
    };
    // A check: reported (false ends the validation) or repaired by the caller.
    auto check = [&](mkErr* problem, bool allowed = true) {
        // Passing allowed as false makes a problem an error even in repair mode, for cases where
        // no sound repair exists.
        return ReportOrRepair(problem, "Patched", errors, repairs, changed, allowed && repair);
    };

    const std::size_t n = static_cast<std::size_t>(NComponents());
    // Roles and names need exactly one entry per component, while the list of component molecules
    // may be shorter but not longer.
    if (m_involvedAs.size() != n || m_compNames.size() != n || m_compMols.size() > n ||
        NComponents() > kmkMaxRxnComponents || (na > 0 && n == 0))
        return fatal();

    // The component sets are combined below with sets of width na, so their width is settled
    // first.
    if (n > 0 && m_frags.SetSize() != static_cast<std::uint32_t>(na)) {
        if (!check(new mkErr("Reaction frags were %d atoms wide, but there are %d atoms",
                             static_cast<int>(m_frags.SetSize()), na)))
            return false;
        m_frags.Resize(NComponents(), na, true);
    }

    // Version 0 is exempt; any other version must come back unchanged from the quantizing.
    if (m_rxnCenterVersion != 0 && mkQuantizeRxnCenterVersion(m_rxnCenterVersion, 0) != m_rxnCenterVersion) {
        if (!check(new mkErr("Reaction center version not quantized (%d)",
                             static_cast<int>(m_rxnCenterVersion))))
            return false;
        m_rxnCenterVersion = mkQuantizeRxnCenterVersion(m_rxnCenterVersion, 0);
    }

    if (IsReactionCenterPerceived()) {
        const int steps = NumSteps();
        // Several steps have one record more than there are steps: 3 steps give 4 records, 1 step
        // gives 1. The loop also stops at the end of m_centerRecs, which may hold fewer.
        const std::size_t records = static_cast<std::size_t>(steps > 1 ? steps + 1 : steps);
        mkAlf& tables = alf();
        for (std::size_t i = 0; i < records && i < m_centerRecs.size(); ++i) {
            mkRxnCenterRecord& crec = m_centerRecs[i];
            // Both ends of every centre bond must be centre atoms; the repair adds the missing
            // ends and removes nothing.
            const mkSet ends = tables.GetBondAtoms(crec.bonds);
            if (crec.atoms.IsSupersetOf(ends)) continue;
            if (!check(new mkErr("Atoms adjacent to reaction center (RC) bonds should be in RC also")))
                return false;
            crec.atoms.UniteWith(ends);
        }
    }

    for (int k = 0; k < NComponents(); ++k) {
        const mkSet& members = GetComponentAtoms(k);
        if (members.IsEmpty()) {
            // Reported without repair, the empty component does not end the validation.
            if (ReportOrRepair(new mkErr(kmkErrEmptyReactionPart), "Deleted", errors, repairs, changed,
                               repair)) {
                RemoveComponent(k);
                // The next component has moved into position k, so the index steps back to avoid
                // skipping it.
                --k;
            }
            continue;
        }
        // A component molecule must have as many atoms as its component set; a mismatch is not
        // repaired.
        if (HasComponentMolecule(k) && m_compMols[static_cast<std::size_t>(k)]->GetNA() != members.Count())
            return fatal();
    }

    mkSet covered(na);
    bool componentsRepaired = false;
    for (int k = 0; k < NComponents(); ++k) {
        mkSet& members = m_frags[static_cast<std::uint32_t>(k)];
        // Components must be disjoint. For {0,1} and {1,2}, covered holds 0 and 1 when k is 1, so
        // the shared atom 1 ends the validation.
        if (members.Intersects(covered)) return fatal();
        if (!lenient) {
            // What remains after removing the component's own atoms is the far ends of bonds that
            // leave it.
            mkSet leaking = alf().GetNeighborAtoms(members);
            leaking.RemoveAll(members);
            if (!leaking.IsEmpty()) {
                // Only atoms of no component can be taken in; a bond into another component is reported.
                mkSet others(na);
                for (int j = 0; j < NComponents(); ++j)
                    if (j != k) others.UniteWith(GetComponentAtoms(j));
                // Taking in an atom that another component owns would break the disjointness, so
                // that case is refused even in repair mode.
                if (!check(new mkErr("Reaction is leaking atoms"), !leaking.Intersects(others))) return false;
                members.UniteWith(leaking);
                componentsRepaired = true;
            }
        }
        covered.UniteWith(members);
    }

    mkSet every(na);
    every.Fill();
    if (!covered.IsSupersetOf(every)) {
        // Removing empty components above may have left none at all, and then there is no
        // component 0 to receive the stray atoms.
        if (!check(new mkErr(kmkErrPatchable), NComponents() > 0)) return false;
        every.RemoveAll(covered);
        m_frags[0].UniteWith(every);
        componentsRepaired = true;
    }
    // The component molecules were made for the old atom sets; kept, they could fail the atom
    // count comparison in the next validation.
    if (componentsRepaired) m_compMols.clear();

    // The width check above passes over a reaction without components; here the width is set
    // without a report.
    if (m_frags.SetSize() != static_cast<std::uint32_t>(na)) m_frags.Resize(NComponents(), na, true);

    for (int a = na; a-- > 0;) {
        // The index must work both ways: atom a gives component k and position l, and k and l must
        // give a again. A repair rebuilds the whole index, so the remaining atoms are tested
        // against the new one.
        const auto [k, l] = LookupComponentAtom(a);
        const bool consistent = l != -1 && k >= 0 && k < NComponents() && GetComponentAtoms(k).IsMember(a) &&
                                LookupReactionAtom(k, l) == a;
        if (consistent) continue;
        if (!check(new mkErr("Invalid rxn comp map"))) return false;
        RebuildComponentIndex();
    }

    {
        const int first = FirstProductRange();
        const int last = LastReactantRange();
        const int ranges = NumRanges();
        // Ranges as they were: a repair empties them, and the range being examined is finished.
        const auto bounds = m_compRanges;
        bool roleRepaired = false;
        // After a role repair the walk ends with the current range, and later ranges are not
        // examined in this call.
        for (int i = 0; i < ranges && !roleRepaired; ++i) {
            for (int k = bounds[static_cast<std::size_t>(i)].first;
                 k <= bounds[static_cast<std::size_t>(i)].second; ++k) {
                if (k >= NComponents()) break;
                // A range can need both roles. With three ranges and both first and last equal to
                // 1, range 0 is reactant only, range 1 is both and range 2 is product only.
                const struct {
                    bool should;
                    std::uint8_t bit;
                    const char* what;
                } roles[] = {{i <= last, kRxnReactant, "reactant"}, {i >= first, kRxnProduct, "product"}};
                for (const auto& role : roles) {
                    const bool has = (Role(k) & role.bit) != 0;
                    if (has == role.should) continue;
                    if (!check(new mkErr(role.should ? "Reaction component %d should be labelled as %s"
                                                     : "Reaction component %d should not be labelled as %s",
                                         k, role.what)))
                        return false;
                    std::uint8_t& bits = m_involvedAs[static_cast<std::size_t>(k)];
                    bits = static_cast<std::uint8_t>(role.should ? bits | role.bit : bits & ~role.bit);
                    InvalidatePerception();
                    roleRepaired = true;
                }
            }
        }
    }

    if (!(flags & kmkValidateRxnNoMap)) {
        // The map needs one partner set per atom, each na wide, before it can be indexed by atom
        // below.
        if (m_amap.Count() != static_cast<std::uint32_t>(na) ||
            m_amap.SetSize() != static_cast<std::uint32_t>(na)) {
            if (!check(new mkErr("Bad atom map (size)"))) return false;
            m_amap.Resize(na, na, true);
            InvalidatePerception();
        }
        // The links each atom receives, kept up to date with the repairs, find one-sided links at once.
        mkSetArray received(na, na);
        for (int a = 0; a < na; ++a) {
            const mkSet& partners = m_amap[static_cast<std::uint32_t>(a)];
            // Partners at or beyond na are passed over, since received has no entry for them; the
            // next loop removes them from the map.
            for (int b = partners.Next(-1); b >= 0 && b < na; b = partners.Next(b))
                received[static_cast<std::uint32_t>(b)].SetMember(a);
        }
        bool reported = false;
        for (int a = 0; a < na; ++a) {
            mkSet& partners = m_amap[static_cast<std::uint32_t>(a)];
            if (partners.Last() >= na) {
                if (!check(new mkErr(kmkErrMapIllegalAtom, a, partners.Last()))) return false;
                // Each removal exposes the next highest partner, so the loop strips all illegal
                // ones and leaves the rest.
                while (partners.Last() >= na)
                    partners.SetMember(partners.Last(), false);
                InvalidatePerception();
            }
            // An atom in just one of the two sets marks a one-sided link. If 2 maps to 5 but 5 not
            // to 2, then at a = 2 the partners are {5}, received is empty and the difference is
            // {5}.
            mkSet oneSided =
                m_amap[static_cast<std::uint32_t>(a)].Xor(received[static_cast<std::uint32_t>(a)]);
            oneSided.SetMember(a, false);
            for (int b = oneSided.Last(); b >= 0; b = oneSided.Prev(b)) {
                // Only the first one-sided or self link is reported. Getting past that report
                // means repairs are allowed, so later ones are mended without a note of their own.
                if (!reported) {
                    // Named: the atom that maps, then the one that does not map back.
                    const bool aMaps = m_amap[static_cast<std::uint32_t>(a)].IsMember(b);
                    if (!check(new mkErr(kmkErrMapNotReciprocated, aMaps ? a : b, aMaps ? b : a)))
                        return false;
                    reported = true;
                }
                LinkAtoms(a, b);
                // Both directions are entered, so the same pair does not show up again when the
                // loop reaches b.
                received[static_cast<std::uint32_t>(a)].SetMember(b);
                received[static_cast<std::uint32_t>(b)].SetMember(a);
                InvalidatePerception();
            }
            if (!lenient && m_amap[static_cast<std::uint32_t>(a)].IsMember(a)) {
                if (!reported) {
                    if (!check(new mkErr(kmkErrMapToSelf, a))) return false;
                    reported = true;
                }
                UnlinkAtoms(a, a);
                received[static_cast<std::uint32_t>(a)].SetMember(a, false);
                InvalidatePerception();
            }
        }
    }
    return true;
}
