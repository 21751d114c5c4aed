// The checks of atoms, bonds and constraints against the data model: each delivers at most one error into
// the context's holder and repairs only when the context allows it.
#include "chemcore/objects/mkValidation.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCodeNames.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkVarAttachAtom.h"

namespace {

// Delivers the problem into the holder; true when the caller may repair it.
bool Problem(mkValidationContext& context, mkErr* error) {
    // Takes an error created with new by the caller; no caller here deletes it or reads it again.
    // The error is delivered whether or not a repair follows, so a repaired object still leaves a
    // message behind.
    mkDeliverError(context.ErrorDest(), error);
    return context.repair;
}

// A repair made without a message of its own.
bool SilentRepair(mkValidationContext& context) {
    // Marks the context as patched before the caller has changed anything. Call it as the last
    // operand of a condition, after the defect itself has been tested; otherwise an intact object
    // would count as patched.
    if (!context.repair) return false;
    context.SetPatched();
    return true;
}

// Without a molecule the count is 0, so IsAtomNumber rejects any index and AtomAt yields null.
int AtomCount(const mkValidationContext& context) {
    return context.molecule ? context.molecule->GetNA() : 0;
}

bool IsAtomNumber(const mkValidationContext& context, int atom) {
    return atom >= 0 && atom < AtomCount(context);
}

const mkAtom* AtomAt(const mkValidationContext& context, int atom) {
    return IsAtomNumber(context, atom) ? context.molecule->GetAtom(atom) : nullptr;
}

// Accepts null. The result 0 for a missing atom or one of another kind cannot be mistaken for a
// geometry, because mkValidateGeom3d admits only kinds -8 to -1.
std::int32_t GeometryKind(const mkAtom* atom) {
    if (!atom || atom->GetObjectType() != kmkTypeGeom3d) return 0;
    return static_cast<const mkGeom3d*>(atom)->m_type;
}

bool IsPlane(const mkAtom* atom) {
    const std::int32_t kind = GeometryKind(atom);
    return kind == kmkGeomPlaneFromPoints || kind == kmkGeomPlaneFromLine;
}

bool IsLine(const mkAtom* atom) {
    return GeometryKind(atom) == kmkGeomLineFromPoints;
}

const char* Ordinal(int n) {
    return n == 1 ? "st" : (n == 2 ? "nd" : "th");
}

// The common checks of both bond kinds; the first failing test ends them.
bool ValidateBondCommon(mkBond& bond, mkValidationContext& context, int number) {
    // Runs first because its repair removes the whole bond, which makes the later field checks
    // pointless.
    if (bond.m_iatm1 == bond.m_iatm2) {
        const bool repair = Problem(context, new mkErr(kmkErrSelfBond, bond.m_iatm1, number));
        if (repair && context.molecule && number >= 0) {
            context.molecule->DeleteBond(number); // destroys this bond
            context.molecule->Compact();
            context.SetPatched();
        }
        // The local is returned because the bond may be gone by now. A caller must leave as well
        // before it touches a member, as mkQueryBond::Validate does by testing HasErrors right
        // after this call.
        return repair;
    }
    // Values up to 7 pass here, for both bond kinds. mkQueryBond::Validate later reads 4 to 7 as a
    // query property, which keeps the bond a query bond.
    if (bond.rxnCtrStatus > 7) {
        if (Problem(context, new mkErr("Bond %d's Reaction Center value [%d] out of range", number,
                                       bond.rxnCtrStatus))) {
            bond.rxnCtrStatus = 0;
            context.SetPatched();
        }
        // As in the checks below, the result after a failed test is the repair permission: true
        // means the value was reset, false means it still stands. Later tests wait for another
        // validation run, so one call gives one message.
        return context.repair;
    }
    if (bond.GetNonGSter() >= 4) {
        if (Problem(context, new mkErr(kmkErrIllegalStereoCode, "Bond[X]", number, bond.GetNonGSter()))) {
            bond.SetNonGSter(0);
            context.SetPatched();
        }
        return context.repair;
    }
    if (bond.BondFlags & kmkBondUnknownFlags) {
        if (Problem(context,
                    new mkErr("Bond %d has unknown flags %ld", number, static_cast<long>(bond.BondFlags)))) {
            // The mask keeps the low 16 bits: 0x12003 would become 0x2003. Atoms keep 17 bits in
            // their own check, so the two masks are not interchangeable.
            bond.BondFlags &= 0xFFFFu;
            context.SetPatched();
        }
        return context.repair;
    }
    if (bond.GetMstSter() > kmkSterUnperceived) {
        if (Problem(context, new mkErr(kmkErrIllegalStereoCode, "Bond", number, bond.GetMstSter()))) {
            bond.SetMstSter(kmkSterUnperceived);
            context.SetPatched();
        }
        return context.repair;
    }
    // Codes 0 to 9 pass. The letter in the message can be requested for a bad code too, since
    // mkGStereoLetter answers '?' for a code its table lacks.
    if (bond.m_gstereo < 0 || bond.m_gstereo > 9) {
        if (Problem(context, new mkErr("Bond %d has illegal graphical stereo code [%d/%c]", number,
                                       bond.m_gstereo, mkGStereoLetter(bond.m_gstereo, false)))) {
            bond.SetGStereo(0);
            context.SetPatched();
        }
        return context.repair;
    }
    // Codes 0, 8 and 9 are legal but lie outside this span, so they are accepted with any bond
    // order.
    const bool drawnStereo = bond.m_gstereo >= 1 && bond.m_gstereo <= 7;
    // Single and dative bonds take each drawn code, a double bond only the "either" code. A double
    // bond with another code from 1 to 7 therefore loses the code but keeps its order.
    const bool orderTakesStereo = bond.m_order == kmkOrderSingle || bond.m_order == kmkOrderDative ||
                                  (bond.m_gstereo == kmkGStereoEither && bond.m_order == kmkOrderDouble);
    if (drawnStereo && !orderTakesStereo) {
        if (Problem(context, new mkErr("Bond %d (order %d) has incompatible graphical stereo code [%d]",
                                       number, bond.m_order, bond.m_gstereo))) {
            bond.SetGStereo(0);
            context.SetPatched();
        }
        return context.repair;
    }
    return true;
}

} // namespace

// Returns the first character of the code's symbol, or '?' when the code is absent or its symbol
// is null or empty. The lower-case request affects only the up, down and hollow-wedge codes.
char mkGStereoLetter(std::int32_t code, bool lowerCase) {
    const auto& symbols = mkGStereoSymbols();
    auto it = symbols.find(code);
    if (it == symbols.end() || !it->second || !it->second[0]) return '?';
    char letter = it->second[0];
    // The cast to unsigned char is required: std::tolower has undefined behaviour for a negative
    // char value other than EOF.
    if (lowerCase && (code == kmkGStereoUp || code == kmkGStereoDown || code == kmkGStereoWedgeHollow))
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return letter;
}

// ---------------------------------------------------------------------------------------------------------
// Atoms

bool mkAtom::ValidateCommon(mkValidationContext& context, int number) {
    // Compares the element number with the real class of the object. The opposite mismatch, a
    // delocalised object with another element number, is handled in mkValidateDelocAtom.
    if (m_type == kmkElemDeloc && !IsDeloc()) {
        if (Problem(
                context,
                new mkErr("(Program Error) Atom %d thought it was a delocalized region -- changed to carbon",
                          number))) {
            m_type = 6;
            context.SetPatched();
        }
        return context.repair;
    }
    // Both limits are legal: -4095 and 4095 pass, 4096 is reset to 0.
    if (m_charge < -4095 || m_charge > 4095) {
        if (Problem(context, new mkErr("Atom %d has illegal charge %d", number, m_charge))) {
            m_charge = 0;
            context.SetPatched();
        }
        return context.repair;
    }
    // The value -1 stands for "no count given" and is legal, which is why the repair falls back to
    // it and not to 0, a count in its own right.
    if (m_labelHCount < -1 || m_labelHCount > 30) {
        if (Problem(context, new mkErr("Atom %d has illegal label-H count %d", number, m_labelHCount))) {
            m_labelHCount = -1;
            context.SetPatched();
        }
        return context.repair;
    }
    if (GetNonGSter() >= 4) {
        if (Problem(context, new mkErr(kmkErrIllegalStereoCode, "Atom[X]", number, GetNonGSter()))) {
            SetNonGSter(0);
            context.SetPatched();
        }
        return context.repair;
    }
    if (AtomFlags & kmkAtomUnknownFlags) {
        if (Problem(context,
                    new mkErr("Atom %d has unknown flags %ld", number, static_cast<long>(AtomFlags)))) {
            AtomFlags &= 0x1FFFFu;
            context.SetPatched();
        }
        return context.repair;
    }
    if (GetMstSter() > kmkSterUnperceived) {
        if (Problem(context, new mkErr(kmkErrIllegalStereoCode, "Atom", number, GetMstSter()))) {
            SetMstSter(kmkSterUnperceived);
            context.SetPatched();
        }
        return context.repair;
    }
    // The override is stored as the valence plus one, so 0 means that none is set. An override of
    // 3 asks for valence 2 and fails against a bond order sum of 3.
    if (context.molecule && number >= 0 && number < context.molecule->GetNA() && m_valenceOverride != 0) {
        const mkVal* valences = context.molecule->GetVal();
        const auto index = static_cast<std::size_t>(number);
        // The sums belong to the valence cache, which may have been built for fewer atoms. The
        // size test skips the comparison for an atom the cache does not cover.
        if (valences && index < valences->m_bondOrderSum.size() &&
            m_valenceOverride - 1 < valences->m_bondOrderSum[index]) {
            // Without repair permission this is only reported; the check passes.
            auto* error =
                new mkErr("Atom %d has nonsensical special-valence setting (less than bond orders): %d",
                          number, m_valenceOverride - 1);
            // The message goes to the report destination and not to context.ErrorDest(), as this
            // case is not meant to fail the atom.
            if (!context.repair) {
                mkDeliverError(kmkErrDest_Report, error);
                return true;
            }
            // The result can be ignored because the branch above has already returned when repair
            // is not permitted.
            Problem(context, error);
            m_valenceOverride = 0;
            context.SetPatched();
            return true;
        }
    }
    return true;
}

// Runs the shared checks, then branches on the object's class and not on its element number,
// because the special validators cast the atom to that class.
bool mkAtom::Validate(mkValidationContext& context, int number) {
    const bool result = ValidateCommon(context, number);
    // Tests the context and not the result, since a repaired problem also returns true. A context
    // that already holds an error on entry stops here too.
    if (context.HasErrors()) return result;
    switch (GetObjectType()) {
    case kmkTypeDelocAtom:
        return mkValidateDelocAtom(context, *this, number);
    case kmkTypeVarAttachAtom:
        return mkValidateVarAttachAtom(context, *this, number);
    case kmkTypeGeom3d:
        return mkValidateGeom3d(context, *this, number);
    case kmkTypeAtom:
        break;
    default:
        return true; // kinds with a check of their own override this one
    }
    // A plain atom has no place for an element list, so the repair swaps in a query atom under the
    // same number.
    if (m_type == kmkElemList) {
        mkMolecule* molecule = context.molecule;
        if (context.repair && molecule && number >= 0) {
            // This atom is destroyed here; only the locals are used afterwards.
            mkQueryAtom* query = molecule->MakeQueryAtom(number);
            // Messages from checking the new query atom are cleared, so that the one delivered
            // below, about the wrong type, is what remains. That message takes its type from the
            // constant because this atom's own field can no longer be read.
            query->Validate(context, number);
            context.ClearErrors();
            context.SetPatched();
        }
        return Problem(context, new mkErr(kmkErrAtomHadType, number, "query", kmkElemList));
    }
    if (m_type == kmkElemGeom) {
        if (context.repair) {
            m_type = 229;
            context.ClearErrors();
            context.SetPatched();
        }
        return Problem(context, new mkErr(kmkErrAtomHadType, number, "unexpected", kmkElemGeom));
    }
    return true;
}

// Looks for at least one query property while tidying the query fields. An atom with neither a
// property nor a repeat count does not need this class and is turned into a plain atom.
bool mkQueryAtom::Validate(mkValidationContext& context, int number) {
    const bool result = ValidateCommon(context, number);
    if (context.HasErrors()) return result;
    bool queryProperties = false;

    if (m_type == kmkElemList) {
        queryProperties = true;
        // A list atom counts as a query atom whatever its list holds; the entries 0, 221 and 222
        // are dropped without a message.
        if ((m_qTypes.IsMember(0) || m_qTypes.IsMember(221) || m_qTypes.IsMember(222)) &&
            SilentRepair(context)) {
            m_qTypes.SetMember(0, false);
            m_qTypes.SetMember(221, false);
            m_qTypes.SetMember(222, false);
        }
    } else if (!m_qTypes.IsEmpty() && SilentRepair(context)) {
        m_qTypes.Clear();
    }
    if (m_qHCountRange.IsDefined() || m_qSubCountRange.IsDefined() || !m_qCharges.IsEmpty())
        queryProperties = true;
    // Order matters: a value above 4 is reset before the next line looks at it, so it no longer
    // counts as a property. Without repair permission it stays and does count.
    if (m_qUnsaturation > 4 && SilentRepair(context)) m_qUnsaturation = 0;
    if (m_qUnsaturation != 0) queryProperties = true;
    if (m_qNumRingBonds.IsDefined()) {
        const mkRange& r = m_qNumRingBonds;
        if ((r.low > r.high || r.low < 0 || r.high > 20) && SilentRepair(context))
            m_qNumRingBonds = mkRange();
        // Tested again because the repair above may have just emptied the range. An inverted range
        // such as 5 to 3 then no longer keeps the atom a query atom.
        if (m_qNumRingBonds.IsDefined()) queryProperties = true;
    }
    // A repeat count alone justifies the query atom, so this branch bypasses the test for missing
    // properties.
    if (m_repeatCount.IsDefined()) {
        mkRange& r = m_repeatCount;
        if ((r.low > r.high || r.low < 0 || r.low > 254) && SilentRepair(context)) {
            r.low = std::max(r.low, 0);
            // An inverted range is mended by raising the upper end: 7 to 3 becomes 7 to 7.
            r.high = std::max(r.high, r.low);
            r.high = std::min(r.high, 254);
        }
        // A link node writes its hydrogens as a carbon group label.
        const std::int32_t elementOnEntry = m_type;
        // Moves the label count into the hydrogen range. A count of 2 with no range defined gives
        // the range 2 to 2, type 6 and the label "(CH2)". A count of 0, or a range already
        // present, leaves range and label alone; the label count itself is reset to -1 in each
        // case.
        if (m_labelHCount != -1 && SilentRepair(context)) {
            if (m_labelHCount != 0 && !m_qHCountRange.IsDefined()) {
                m_qHCountRange = mkRange{m_labelHCount, m_labelHCount};
                m_type = 6;
                m_label = "(C";
                if (m_labelHCount > 1) m_label += "H" + std::to_string(m_labelHCount);
                m_label += ")";
            }
            m_labelHCount = -1;
        }
        // Catches an atom of type 229 that arrived with its hydrogen range already defined, which
        // the block above passes over.
        if (m_qHCountRange.IsDefined() && elementOnEntry == 229 && SilentRepair(context)) m_type = 6;
    } else if (!queryProperties) {
        mkMolecule* molecule = context.molecule;
        if (context.repair && molecule && number >= 0) {
            // Past this call only the parameters may be used; the message below needs nothing but
            // the context and the number.
            mkReplaceQueryAtomByPlainAtom(*molecule, number); // destroys this atom
            context.SetPatched();
        }
        return Problem(context, new mkErr(kmkErrQueryAtomNoProperties, number));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Bonds

bool mkBond::Validate(mkValidationContext& context, int number) {
    // The order is checked before the common part because that part judges the stereo code against
    // it.
    if (m_order < kmkOrderAny || m_order > kmkOrderDeloc) {
        if (Problem(context, new mkErr(kmkErrIllegalBondOrder, number, m_order))) {
            m_order = kmkOrderSingle;
            context.SetPatched();
        }
        return context.repair;
    }
    return ValidateBondCommon(*this, context, number);
}

// Runs the common checks, then matches the order against the flex list, and last asks whether a
// query property is left. Without one the bond is replaced by a plain bond.
bool mkQueryBond::Validate(mkValidationContext& context, int number) {
    const bool result = ValidateBondCommon(*this, context, number);
    if (context.HasErrors()) return result;
    bool queryProperties = false;
    if (m_order == kmkOrderList) {
        // A flex bond with no orders to choose from becomes a single bond. The function returns at
        // once, so whether it still needs to be a query bond is decided in a later run.
        if (m_qOrders.IsEmpty()) {
            if (Problem(context, new mkErr("(Query) bond %d is flex, but its flex list was empty", number))) {
                m_order = kmkOrderSingle;
                context.SetPatched();
            }
            return context.repair;
        }
        queryProperties = true;
    } else if (!m_qOrders.IsEmpty()) {
        if (Problem(context,
                    new mkErr("(Query) bond %d is not flex, but its flex list was defined", number))) {
            m_qOrders.ResetSize(0);
            context.SetPatched();
        }
        return context.repair;
    } else if (m_order > kmkOrderList) {
        // Reported and repaired; the remaining checks still run.
        if (Problem(context, new mkErr("(Query) bond %d has illegal order %d", number, m_order))) {
            m_order = kmkOrderSingle;
            context.SetPatched();
        }
    }
    // Ring and chain are the two topologies that count as a property. Another value is reset
    // silently when allowed, and does not count either way.
    if (m_qBondTopology == kmkTopologyRing || m_qBondTopology == kmkTopologyChain)
        queryProperties = true;
    else if (m_qBondTopology != kmkTopologyNone && SilentRepair(context))
        m_qBondTopology = kmkTopologyNone;
    if (rxnCtrStatus > 3) queryProperties = true;
    if (!queryProperties) {
        mkMolecule* molecule = context.molecule;
        if (context.repair && molecule && number >= 0) {
            // The copy must be complete before ReplaceBond, which ends this object's life. The new
            // bond is handed to the molecule, and perception is invalidated because it was derived
            // with the old bond in place.
            auto* plain = new mkBond();
            plain->CopyFrom(*this);
            molecule->ReplaceBond(number, plain); // destroys this bond
            molecule->InvalidatePerception();
            context.SetPatched();
        }
        return Problem(context, new mkErr(kmkErrQueryBondNoProperties, number));
    }
    // An error can be present here only from the illegal-order branch, as the other failures have
    // returned. The result is then the repair permission.
    return context.HasErrors() ? context.repair : true;
}

// ---------------------------------------------------------------------------------------------------------
// Constraints and the special atom kinds

bool mkValidateConstraint(mkValidationContext& context, mkConstraint& constraint) {
    // Kinds -18 to -9 are valid. There is no sensible replacement for another kind, so the result
    // is false even when repair is allowed.
    if (constraint.m_kind < -18 || constraint.m_kind > -9) {
        Problem(context, new mkErr("Constraint has nonsensical type %d", constraint.m_kind));
        return false;
    }
    // An exempt constraint may keep its bounds in reverse order. Otherwise 5.0 to 2.0 is swapped
    // to 2.0 to 5.0, and the basis atoms are left for the next run.
    if (constraint.m_rangeHigh < constraint.m_rangeLow && !constraint.m_rangeCheckExempt) {
        if (Problem(context, new mkErr("Constraint's range was inverted: %lf - %lf", constraint.m_rangeLow,
                                       constraint.m_rangeHigh))) {
            std::swap(constraint.m_rangeLow, constraint.m_rangeHigh);
            context.SetPatched();
        }
        return context.repair;
    }
    const int required = constraint.NumBasisAtoms();
    // Only as many basis entries as the kind needs are tested; the rest may hold anything.
    for (int k = 0; k < required; ++k) {
        if (!IsAtomNumber(context, constraint.m_basis[k])) {
            Problem(context, new mkErr("Constraint's %d'th atom number [%d] is non-existent", k + 1,
                                       constraint.m_basis[k]));
            return false;
        }
    }
    // Kinds -16 to -18 also use an atom set. Next looks for a member above its argument: with 10
    // atoms it starts after 9, so a hit is an index of 10 or more, and a negative result means
    // there is none.
    if (constraint.m_kind <= -16) {
        const int stray = constraint.m_atoms.Next(AtomCount(context) - 1);
        if (stray >= 0) {
            Problem(context, new mkErr("Constraint references non-existent atom number %d", stray));
            return false;
        }
    }
    const mkAtom* first = AtomAt(context, constraint.m_basis[0]);
    const mkAtom* second = AtomAt(context, constraint.m_basis[1]);
    // Always returns false, with or without repair permission, so each case below can return it
    // directly. A wrong basis atom is never exchanged.
    auto wrongType = [&](const char* expected, int position, const mkAtom* atom) {
        Problem(context, new mkErr("Expected type %s for constraint's %d'th basis atom, but it is %s",
                                   expected, position, mkGeom3d::KindName(atom)));
        return false;
    };
    // Kinds without a case, such as -12 and -15, place no demand on the geometry of their basis
    // atoms.
    switch (constraint.m_kind) {
    case -14:
        if (!IsPlane(first)) return wrongType("plane", 0, first);
        if (!IsPlane(second)) return wrongType("plane", 1, second);
        break;
    case -13:
        if (!IsLine(first)) return wrongType("line", 0, first);
        if (!IsLine(second)) return wrongType("line", 1, second);
        break;
    case -11:
        if (!IsPlane(second)) return wrongType("plane", 1, second);
        break;
    case -10:
        if (!IsLine(second)) return wrongType("line", 1, second);
        break;
    // The test is reversed here: ordinary atoms and other geometries are accepted, and only a line
    // is refused.
    case -9:
        if (IsLine(first)) return wrongType("(non-line)", 0, first);
        if (IsLine(second)) return wrongType("(non-line)", 1, second);
        break;
    default:
        break;
    }
    return true;
}

// The atom must really be an mkDelocAtom, since the cast is unchecked; mkAtom::Validate ensures
// this through the object type.
bool mkValidateDelocAtom(mkValidationContext& context, mkAtom& atom, int number) {
    auto& deloc = static_cast<mkDelocAtom&>(atom);
    if (deloc.m_type != kmkElemDeloc) {
        // Saved before the repair overwrites it, so the message shows the value that was found.
        const std::int32_t element = deloc.m_type;
        if (context.repair) {
            deloc.m_type = kmkElemDeloc;
            context.SetPatched();
        }
        return Problem(context, new mkErr("(Prog Err) Deloc Rep %d had type %d (not %d)", number, element,
                                          kmkElemDeloc));
    }
    if (!context.molecule) return true;
    const int bondCount = context.molecule->GetNB();
    // With 5 bonds the valid members are 0 to 4. One member beyond that empties the whole set and
    // does not merely trim it. The result is true even without repair, so a caller has to look at
    // the context to notice the error.
    if (!deloc.m_bsBonds.IsEmpty() && deloc.m_bsBonds.Last() >= bondCount) {
        if (context.repair) {
            deloc.m_bsBonds.Clear();
            context.SetPatched();
        }
        Problem(context, new mkErr("(Prog Err) Deloc Rep node %d had nonsensical a/b list", number));
        return true;
    }
    // Size is the range the set covers, not its member count. Resizing after the test above loses
    // nothing, because each member already lies below the bond count.
    if (deloc.m_bsBonds.Size() != static_cast<std::uint32_t>(bondCount) && SilentRepair(context))
        deloc.m_bsBonds.Resize(bondCount);
    return true;
}

// Also called by mkValidateGeom3d for the attachment held inside a centroid, with -1 as the number
// because that object has no place in the atom list.
bool mkValidateVarAttachAtom(mkValidationContext& context, mkAtom& atom, int number) {
    auto& attach = static_cast<mkVarAttachAtom&>(atom);
    if (attach.m_type != kmkElemVarAttach) {
        const std::int32_t element = attach.m_type;
        if (context.repair) {
            attach.m_type = kmkElemVarAttach;
            context.SetPatched();
        }
        return Problem(context, new mkErr("(Prog Err) Variable attachment node %d had type %d (not %d)",
                                          number, element, kmkElemVarAttach));
    }
    if (!context.molecule) return true;
    const int atomCount = AtomCount(context);
    const int highest = attach.m_asAtoms.Last();
    if (highest >= atomCount) {
        if (context.repair) {
            // Unlike the bond set of a delocalised atom, this one is trimmed: with 6 atoms, {2, 5,
            // 9} becomes {2, 5}. The message names 9, which was read before the trimming.
            attach.m_asAtoms.RemoveFrom(atomCount);
            context.SetPatched();
        }
        return Problem(context, new mkErr("Variable attachment atom [%d] references non-existent atom %d",
                                          number, highest));
    }
    return true;
}

bool mkValidateGeom3d(mkValidationContext& context, mkAtom& atom, int /*number*/) {
    auto& geometry = static_cast<mkGeom3d&>(atom);
    // The two references see different fields: m_type through mkAtom is the element number, while
    // m_type through mkGeom3d is the geometry kind. Swapping them would compile but test the wrong
    // value.
    if (atom.m_type != kmkElemGeom) {
        const std::int32_t element = atom.m_type;
        if (context.repair) {
            atom.m_type = kmkElemGeom;
            context.SetPatched();
        }
        return Problem(context, new mkErr("Geometry had unexpected atom type %d", element));
    }
    const std::int32_t kind = geometry.m_type;
    if (kind < -8 || kind > -1) {
        Problem(context, new mkErr("Geometry has nonsensical type %d", kind));
        return false;
    }
    if (!context.molecule) return true;
    // Both stored indices are checked only for kinds that need two basis atoms; for the others
    // they may be unset.
    if (mkGeom3d::RequiredBasisAtoms(kind) >= 2) {
        for (std::int32_t basis : {geometry.m_a_0, geometry.m_a_1}) {
            if (!IsAtomNumber(context, basis)) {
                Problem(context, new mkErr("Geometry references non-existent atom number %d", basis));
                return false;
            }
        }
    }
    if (kind == kmkGeomLineFromPoints || kind == kmkGeomPlaneFromPoints) {
        const int stray = geometry.m_asMisc.Next(AtomCount(context) - 1);
        if (stray >= 0) {
            Problem(context, new mkErr("Geometry references non-existent atom number %d", stray));
            return false;
        }
        // Two points fix a line and three a plane. The count comes after the stray test, so it
        // covers existing atoms only.
        if (geometry.m_asMisc.Count() < (kind == kmkGeomLineFromPoints ? 2 : 3)) {
            Problem(context, new mkErr("Geometry must reference atoms"));
            return false;
        }
    }
    // Null when the index is not a valid atom number. The kind tests below accept null and treat
    // it as a mismatch.
    const mkAtom* second = AtomAt(context, geometry.m_a_1);
    const char* expected = nullptr;
    if (kind == kmkGeomPointOnPlane && !IsPlane(second)) expected = "plane";
    if (kind == kmkGeomPlaneFromLine && !IsLine(second)) expected = "line";
    // What the message calls a "normal" is a geometry of the point-on-plane kind; a plane or a
    // line is not enough here.
    if (kind == kmkGeomPointFromNormal && GeometryKind(second) != kmkGeomPointOnPlane) expected = "normal";
    if (expected) {
        Problem(context, new mkErr("Expected type '%s' for geometry's %d'%s basis atom, but it is '%s'",
                                   expected, 1, Ordinal(1), mkGeom3d::KindName(second)));
        return false;
    }
    // A centroid keeps its atoms in an embedded attachment object, which is checked and, when
    // allowed, repaired in place.
    if (kind == kmkGeomCentroid) return mkValidateVarAttachAtom(context, geometry.m_varAttach, -1);
    return true;
}
