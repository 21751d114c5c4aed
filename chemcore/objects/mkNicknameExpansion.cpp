/*
 * Replaces a superatom by the atoms of the group it holds, or, when the group is only connection
 * points, by direct bonds between its outer neighbours. ExpandNickname first settles the links
 * while the old numbers hold, then appends the group, redirects the outer bonds to the inner
 * anchors, deletes the superatom and the points, and finally renumbers so the group sits where the
 * superatom was. Nested groups are flattened beforehand through mkExpandNestedNicknames, which
 * calls ExpandNickname in turn; a shared depth count bounds that recursion. The number tables are
 * composed step by step, so the order of appending, deleting, reordering and compacting must stay
 * as it is.
 */
#include "chemcore/objects/mkNicknameExpansion.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/stereo/mkStereo.h"

namespace {

[[noreturn]] void ExpansionError() {
    throw std::runtime_error("Error expanding nickname");
}

// The depth of nested expansions under way.
int g_depth = 0;

// Holds one level of the depth count for a scope, so the level is given back on an early return or
// an exception too. When the constructor throws, the count has not been raised and the destructor
// does not run, which keeps the two balanced.
struct DepthStep {
    DepthStep() {
        if (g_depth >= kmkMaxNicknameDepth) ExpansionError();
        ++g_depth;
    }
    ~DepthStep() { --g_depth; }
    DepthStep(const DepthStep&) = delete;
    DepthStep& operator=(const DepthStep&) = delete;
};

bool IsOccupied(const mkMolecule& molecule, int i) {
    return i >= 0 && i < molecule.GetNA() && molecule.GetAtom(i) != nullptr;
}

// An index outside the table reads as -1, so an entry already marked as deleted stays -1 when it
// is passed through a further table.
std::int32_t Entry(const mkNumberTable& table, std::int32_t i) {
    return (i >= 0 && static_cast<std::size_t>(i) < table.size()) ? table[static_cast<std::size_t>(i)] : -1;
}

// A link with its numbers copied out of the superatom, which is deleted before the last use of
// them. The internal numbers are those from before any stereo reordering of the group.
struct LinkBond {
    int external;
    int internalPoint;
    int internalAnchor;
    int bond;
};

} // namespace

// Finds the bond in either direction, or gives -1. A table that is already cached is used as it
// stands and none is built; otherwise the bonds are scanned.
int mkFindBondBetween(mkMolecule& molecule, int a, int b) {
    if (a < 0 || b < 0) return -1;
    if (mkAdj* adj = molecule.CachedAdj()) {
        if (a < adj->GetNumAtoms() && b < adj->GetNumAtoms()) return adj->FindBond(a, b);
        return -1;
    }
    for (int i = 0; i < molecule.GetNB(); ++i) {
        const mkBond* bond = molecule.GetBond(i);
        if (bond &&
            ((bond->m_iatm1 == a && bond->m_iatm2 == b) || (bond->m_iatm1 == b && bond->m_iatm2 == a)))
            return i;
    }
    return -1;
}

// Changes the stored end in place, so the bond keeps its number, order and other data. A bond that
// does not touch oldAtom is left alone.
void mkMoveBondEnd(mkMolecule& molecule, int b, int oldAtom, int newAtom) {
    mkBond* bond = molecule.GetBond(b);
    if (bond == nullptr) return;
    if (bond->m_iatm1 == oldAtom)
        bond->m_iatm1 = newAtom;
    else if (bond->m_iatm2 == oldAtom)
        bond->m_iatm2 = newAtom;
}

void mkMolecule::ExpandNickname(mkExpandNicknameRequest& request) {
    const int s = request.superatom;
    if (!IsOccupied(*this, s)) ExpansionError();
    // An atom that is no superatom only has its type set; the request's tables and sets are left
    // as they came.
    if (!GetAtom(s)->IsSuperatom()) {
        GetAtom(s)->m_type = 6;
        return;
    }
    DepthStep depth;
    auto* sa = static_cast<mkSuperatom*>(GetAtom(s));
    mkMolecule& inner = sa->GetMolecule();

    const bool pointsOnly = sa->IsConnectionPointsOnly();
    sa->IsInternallyValid(kmkErrDest_Throw);
    // A superatom whose binding does not match this molecule is rooted again at s, because the
    // links read below must name its present neighbours.
    if (!sa->CheckBinding(*this, true, kmkErrDest_Report, nullptr)) sa->RootAt(*this, s);
    GetAdj();

    const int n = GetNA();
    mkNumberTable localAtoms, localBonds, localInner;
    mkNumberTable& atomTable = request.atomTable ? *request.atomTable : localAtoms;
    mkNumberTable& bondTable = request.bondTable ? *request.bondTable : localBonds;
    mkNumberTable& innerTable = request.innerTable ? *request.innerTable : localInner;
    mkSet localAtomSet(n), localBondSet(GetNB());
    mkSet& atomSet = request.atomSet ? *request.atomSet : localAtomSet;
    mkSet& bondSet = request.bondSet ? *request.bondSet : localBondSet;
    atomSet.Clear();
    atomTable.clear();
    std::vector<std::pair<int, int>> oldEnds;
    const int nbBefore = GetNB();
    // The ends are recorded before anything is renumbered; the bond table is rebuilt from them at
    // the end.
    if (request.bondTable) {
        bondTable.clear();
        oldEnds.assign(static_cast<std::size_t>(nbBefore), {-1, -1});
        for (int b = 0; b < nbBefore; ++b)
            if (const mkBond* bond = GetBond(b))
                oldEnds[static_cast<std::size_t>(b)] = {bond->m_iatm1, bond->m_iatm2};
    }

    if (request.expandNested) {
        mkNumberTable nestedTable;
        atomSet.UniteWith(mkExpandNestedNicknames(inner, request.nestedOption, &nestedTable));
        // The group was renumbered: the links follow it.
        sa->RenumberInnerRefs(nestedTable);
    }

    sa->FitToOuterMolecule(*this);

    mkAdj* adj = GetAdj();
    std::vector<LinkBond> links;
    mkSet before(inner.GetNA()), after(inner.GetNA());
    bool stereoConcern = false;
    for (int i = 0; i < sa->NumLinks(); ++i) {
        const mkSuperatomLink& link = sa->GetLink(i);
        const int bond = IsOccupied(*this, link.aExternalConnectingAtom) &&
                                 link.aExternalConnectingAtom < adj->GetNumAtoms()
                             ? adj->FindBond(s, link.aExternalConnectingAtom)
                             : -1;
        // Each link needs a real bond from the superatom to its outer atom. The check comes before
        // this molecule's atoms or bonds are deleted or appended.
        if (bond < 0) ExpansionError();
        links.push_back(
            {link.aExternalConnectingAtom, link.aInternalConnectingAtom, link.aInternalAnchorAtom, bond});
        // Sorts the points by whether their outer atom is numbered below or above the superatom.
        // With s = 3 and outer atoms 1 and 5, the point for 1 goes to before and the one for 5 to
        // after.
        if (link.aInternalConnectingAtom >= 0)
            (link.aExternalConnectingAtom < s ? before : after).SetMember(link.aInternalConnectingAtom);
        if (!pointsOnly && !stereoConcern) {
            // A stereo centre at the anchor, or a stereo double bond at it, must keep its parity.
            const int anchor = link.aInternalAnchorAtom;
            const mkStereo& stereo = *inner.GetStereo();
            if (stereo.m_atoms.m_bsDefined.IsMember(anchor)) stereoConcern = true;
            for (int b = 0; b < inner.GetNB() && !stereoConcern; ++b) {
                const mkBond* ib = inner.GetBond(b);
                if (ib && (ib->m_iatm1 == anchor || ib->m_iatm2 == anchor) &&
                    stereo.m_bonds.m_bsDefined.IsMember(b))
                    stereoConcern = true;
            }
        }
    }

    // No inner atom remains here, so the neighbours are bonded to each other pairwise: links a, b,
    // c give a-b, a-c and b-c, each with the order of the earlier link's bond.
    if (pointsOnly) {
        atomSet.Clear();
        bondSet.Clear();
        // All descriptors are read before the first bond is added or deleted, since those changes
        // alter the surroundings they describe.
        std::vector<int> descriptors;
        for (const LinkBond& link : links)
            descriptors.push_back(GetStereo()->GetAtomDescriptor(link.external));
        for (std::size_t i = 0; i < links.size(); ++i) {
            const int d = descriptors[i];
            if (d == kmkSterP1 || d == kmkSterP2) GetAtom(links[i].external)->SetNonGSter(d);
            // Two links naming one outer atom share its bond: the second finds it gone.
            const mkBond* linkBond = GetBond(links[i].bond);
            const int order = linkBond ? linkBond->m_order : kmkOrderSingle;
            for (std::size_t k = i + 1; k < links.size(); ++k)
                bondSet.SetMember(AppendBond(mkNewBond(links[i].external, links[k].external, order)));
            DeleteBond(links[i].bond);
        }
        DeleteAtom(s);
        Compact(&atomTable, &bondTable);
        innerTable.assign(1, -1);
        // The new bonds were recorded under their numbers from before Compact and must follow it.
        // The tables are then cut to the original counts, which drops the entries of bonds
        // appended here.
        bondSet = mkMapSet(bondSet, bondTable);
        atomTable.resize(static_cast<std::size_t>(n), -1);
        bondTable.resize(static_cast<std::size_t>(nbBefore), -1);
        return;
    }

    // Put the connection points in the order of the outer atoms that will replace them, so that the
    // ligand order around each internal anchor keeps its parity.
    mkNumberTable order;
    if (stereoConcern) {
        order.resize(static_cast<std::size_t>(inner.GetNA()));
        mkFillSequential(order);
        for (int m = before.Next(-1); m >= 0; m = before.Next(m))
            mkMoveInOrderTable(order, order[static_cast<std::size_t>(m)], true);
        for (int m = after.Next(-1); m >= 0; m = after.Next(m))
            mkMoveInOrderTable(order, order[static_cast<std::size_t>(m)], false);
        inner.Reorder(order, nullptr, true);
        sa->RenumberInnerRefs(order);
    }

    AddFragment(inner, 0, &innerTable, nullptr, nullptr, 0, s);
    // The fragment table is indexed by the reordered inner numbers; permuting it by order makes it
    // answer to the earlier numbers that the links still hold.
    if (stereoConcern) mkPermuteTable(innerTable, order, -1);

    mkSet points(GetNA());
    // Bonds and references are turned from the superatom to the anchor while s still exists, so
    // that deleting it below does not concern the link bonds.
    for (const LinkBond& link : links) {
        const int anchor = Entry(innerTable, link.internalAnchor);
        mkMoveBondEnd(*this, link.bond, s, anchor);
        GetAtom(link.external)->RenumberAtomRefsByMap(mkNumberMap{{s, anchor}});
        const int point = Entry(innerTable, link.internalPoint);
        if (point >= 0) points.SetMember(point);
    }
    DeleteAtom(s);
    // The superatom is gone, and inner belonged to it; neither may be used from here on.
    sa = nullptr;
    DeleteAtomsAndBonds(points, mkSet(0), true, false, nullptr, nullptr);
    mkSet groupAtoms = mkTableValueSet(innerTable);
    groupAtoms.RemoveAll(points);
    // Remaining references to the superatom now name the whole group, without the deleted
    // connection points.
    ReplaceAtomRef(s, groupAtoms);

    // Move the group into the superatom's place.
    const int total = GetNA();
    const int groupSize = total - n;
    // The slot s stays, the appended atoms follow it directly, and the old atoms behind s make
    // room. With n = 5, s = 2 and three appended atoms, 5, 6, 7 go to 3, 4, 5 and old atoms 3, 4
    // go to 6, 7.
    mkNumberTable move(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
        std::int32_t to = i;
        if (i >= n)
            to = s + 1 + (i - n);
        else if (i > s)
            to = i + groupSize;
        move[static_cast<std::size_t>(i)] = to;
    }
    Reorder(move, nullptr, false);
    Compact(&atomTable, nullptr);
    // Compact's table starts from the reordered numbers; permuting it by move makes it start from
    // the numbers before Reorder, which innerTable still holds. In the example above, if appended
    // atom 7 was a connection point, slots 2 and 5 close up and old atom 4 goes by way of 7 to 5.
    mkPermuteTable(atomTable, move, -1);
    for (std::int32_t& entry : innerTable)
        entry = Entry(atomTable, entry);

    atomSet = mkTableValueSet(innerTable);
    atomSet.Resize(GetNA());
    bondSet.ResetSize(GetNB());
    for (int b = 0; b < GetNB(); ++b) {
        const mkBond* bond = GetBond(b);
        if (bond && (atomSet.IsMember(bond->m_iatm1) || atomSet.IsMember(bond->m_iatm2)))
            bondSet.SetMember(b);
    }

    if (request.bondTable) {
        bondTable.assign(static_cast<std::size_t>(nbBefore), -1);
        // A bond is found again by its two ends. The superatom's entry is -1, so its bonds are
        // passed over here and filled in from the links below.
        for (int b = 0; b < nbBefore; ++b) {
            const auto [a1, a2] = oldEnds[static_cast<std::size_t>(b)];
            const int n1 = Entry(atomTable, a1), n2 = Entry(atomTable, a2);
            if (n1 >= 0 && n2 >= 0) bondTable[static_cast<std::size_t>(b)] = mkFindBondBetween(*this, n1, n2);
        }
        for (const LinkBond& link : links) {
            const int joined = mkFindBondBetween(*this, Entry(atomTable, link.external),
                                                 Entry(innerTable, link.internalAnchor));
            bondTable[static_cast<std::size_t>(link.bond)] = joined;
            if (joined >= 0) bondSet.SetMember(joined, false);
        }
    }
    // Cuts off the entries of the appended atoms, leaving one for each atom the caller knew, with
    // -1 for the superatom.
    atomTable.resize(static_cast<std::size_t>(n), -1);
}

// Expands superatoms until none is left and returns the atoms that came out of them, in the final
// numbering. The search restarts at atom 0 after each expansion because the numbers have changed.
mkSet mkExpandNestedNicknames(mkMolecule& molecule, std::int32_t nestedOption, mkNumberTable* atomTable) {
    mkNumberTable localTable;
    mkNumberTable& total = atomTable ? *atomTable : localTable;
    total.resize(static_cast<std::size_t>(molecule.GetNA()));
    mkFillSequential(total);
    mkSet reported(molecule.GetNA());
    for (;;) {
        int superatom = -1;
        for (int i = 0; i < molecule.GetNA() && superatom < 0; ++i)
            if (molecule.GetAtom(i) && molecule.GetAtom(i)->IsSuperatom()) superatom = i;
        if (superatom < 0) break;
        mkNumberTable step;
        mkSet atoms;
        mkExpandNicknameRequest request;
        request.superatom = superatom;
        request.atomTable = &step;
        request.atomSet = &atoms;
        request.nestedOption = nestedOption;
        request.expandNested = true;
        molecule.ExpandNickname(request);
        // Earlier results are carried into the new numbering first; the atoms of this step are
        // already in it and can then be added.
        reported = mkMapSet(reported, step, molecule.GetNA());
        reported.UniteWith(atoms);
        // Chains the steps into one table: if the first takes atom 4 to 6 and the second takes 6
        // to 9, the entry for 4 ends as 9.
        for (std::int32_t& entry : total)
            entry = Entry(step, entry);
    }
    return reported;
}
