/*
 * Copies parts of molecules, packs an atom group into a superatom and unpacks superatoms again,
 * while keeping track of how numbers change. Copying is the base: contraction copies the group
 * into an inner molecule, then redirects the joining bonds to the new superatom. Expansion handles
 * one nickname at a time and carries every requested table and set through each step's
 * renumbering. In all tables -1 means that an object has no counterpart. An optional clean-up,
 * installed through a process-wide hook, can run once the expansions are done.
 */
#include "chemcore/molutil/mkSubsetCopy.h"

#include <algorithm>
#include <memory>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

// Out-of-range indices, -1 included, give -1, so an object once lost stays lost through further
// lookups.
std::int32_t Entry(const mkNumberTable& table, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)] : -1;
}

// Whether some ring of the source holding the bond lies wholly in the copied bonds and the delocalised ones.
bool WholeDelocalisedRingCopied(mkMolecule& source, int bond, const mkSet& copied, const mkSet& delocalised) {
    mkRingInfo* rings = source.GetRingInfo();
    if (!rings) return false;
    const mkSet containing = rings->GetRingsContaining(bond, 0);
    for (int r = containing.Next(-1); r >= 0; r = containing.Next(r)) {
        const mkSet& ring = rings->GetRingBonds(r);
        if (copied.IsSupersetOf(ring) && delocalised.IsSupersetOf(ring)) return true;
    }
    return false;
}

} // namespace

// With table {2, -1, 0} and next {5, 3, 4} the result is {4, -1, 5}.
void mkComposeRenumbering(mkNumberTable& table, const mkNumberTable& next) {
    for (std::int32_t& entry : table)
        entry = Entry(next, entry);
}

// Atoms go first because a bond can only be attached once both its ends have destination numbers.
// References held inside the atoms come last, when both tables are complete.
void mkCopyAtomsInto(mkMolecule& destination, mkMolecule& source, const mkSet& atoms, const mkSet* bonds,
                     mkNumberTable* atomTable, mkNumberTable* bondTable, mkNumberTable* newToOldAtoms,
                     mkNumberTable* newToOldBonds, bool move, bool markPartialRings) {
    mkAdj& adj = *source.GetAdj();
    // The perception is read only when it exists already; the copy does not build it.
    const mkSet* delocalised = nullptr;
    if (markPartialRings && source.HasPercep()) delocalised = &source.GetPercep()->m_bsDelocalized;

    mkSet ownBonds(0);
    if (!bonds) {
        adj.GetBondsOfAtoms(ownBonds, atoms);
        bonds = &ownBonds;
    }
    // Local tables stand in for those the caller did not ask for, so the code below can write to
    // all of them without testing for null.
    mkNumberTable localAtoms, localBonds, localNewAtoms, localNewBonds;
    mkNumberTable& atomsOut = atomTable ? *atomTable : localAtoms;
    mkNumberTable& bondsOut = bondTable ? *bondTable : localBonds;
    atomsOut.assign(static_cast<std::size_t>(source.GetNA()), -1);
    bondsOut.assign(static_cast<std::size_t>(source.GetNB()), -1);
    // Indexed by destination numbers: sized to what the destination holds once the copy is done.
    mkNumberTable& oldAtoms = newToOldAtoms ? *newToOldAtoms : localNewAtoms;
    mkNumberTable& oldBonds = newToOldBonds ? *newToOldBonds : localNewBonds;
    // Objects already in the destination get -1, and each append then adds one entry, which keeps
    // index and number in step. With three atoms present, the first copied atom becomes number 3
    // and its source number lands in entry 3.
    oldAtoms.assign(static_cast<std::size_t>(destination.GetNA()), -1);
    oldBonds.assign(static_cast<std::size_t>(destination.GetNB()), -1);

    std::vector<int> copiedAtoms;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        mkAtom* atom = a < source.GetNA() ? source.GetAtom(a) : nullptr;
        if (!atom) continue;
        // A move empties the source slot and hands the same object on; a copy leaves the source
        // atom in place and appends a clone.
        if (move)
            source.PutAtom(a, nullptr);
        else
            atom = atom->Clone();
        const int n = destination.AppendAtom(atom);
        atomsOut[static_cast<std::size_t>(a)] = n;
        oldAtoms.push_back(a);
        copiedAtoms.push_back(n);
    }
    for (int b = bonds->Next(-1); b >= 0; b = bonds->Next(b)) {
        mkBond* bond = b < source.GetNB() ? source.GetBond(b) : nullptr;
        if (!bond) continue;
        const int a1 = Entry(atomsOut, bond->m_iatm1), a2 = Entry(atomsOut, bond->m_iatm2);
        if (a1 < 0 || a2 < 0) continue; // a bond to an atom left behind cannot come along
        if (move)
            source.PutBond(b, nullptr);
        else
            bond = bond->Clone();
        bond->m_iatm1 = a1;
        bond->m_iatm2 = a2;
        const int m = destination.AppendBond(bond);
        bondsOut[static_cast<std::size_t>(b)] = m;
        oldBonds.push_back(b);
        // A bond keeps its order if at least one fully delocalised ring around it came along
        // whole. Copying three bonds of a delocalised six-ring turns all three into delocalised
        // order, while copying all six leaves them as they were.
        if (delocalised && delocalised->IsMember(b) &&
            !WholeDelocalisedRingCopied(source, b, *bonds, *delocalised)) {
            bond->m_order = kmkOrderDeloc;
            // Stereo marks other than the schematic dash and the wavy cut are dropped along with
            // the old order.
            const std::int32_t code = bond->m_gstereo;
            if (code != kmkGStereoNone && code != kmkGStereoSchematicDash && code != kmkGStereoWavyCut)
                bond->SetGStereo(kmkGStereoNone, -1);
        }
    }
    // Only the copied atoms hold source numbers; the destination's own atoms keep theirs.
    for (int n : copiedAtoms) {
        // An atom may refer to one copied after it, so this cannot be done inside the copying
        // loop.
        destination.GetAtom(n)->RenumberAtomRefs(atomsOut);
        destination.GetAtom(n)->RenumberBondRefs(bondsOut);
    }
    destination.InvalidatePerception();
}

std::unique_ptr<mkMolecule> mkCopyAtomsToNewMolecule(mkMolecule& source, const mkSet& atoms,
                                                     const mkSet* bonds, mkNumberTable* atomTable,
                                                     mkNumberTable* bondTable, mkNumberTable* newToOldAtoms,
                                                     mkNumberTable* newToOldBonds, bool move,
                                                     bool markPartialRings) {
    auto copy = std::make_unique<mkMolecule>();
    mkCopyAtomsInto(*copy, source, atoms, bonds, atomTable, bondTable, newToOldAtoms, newToOldBonds, move,
                    markPartialRings);
    return copy;
}

// Works in three stages: check that every outside neighbour touches the group once, copy the group
// into a superatom, then rewire each joining bond. The check comes before any change, so a refusal
// leaves the molecule intact. The optional table maps the group's atom numbers to those inside the
// superatom.
int mkContractToNickname(mkMolecule& molecule, const mkSet& group, mkNumberTable* atomTable) {
    mkAdj& adj = *molecule.GetAdj();
    for (int e = group.Next(-1); e >= 0; e = group.Next(e)) {
        if (e >= adj.GetNumAtoms()) continue;
        for (int i = 0; i < adj.GetNumNeighbors(e); ++i) {
            const int u = adj.GetNeighbor(e, i);
            if (group.IsMember(u)) continue;
            int inGroup = 0;
            for (int k = 0; k < adj.GetNumNeighbors(u); ++k)
                if (group.IsMember(adj.GetNeighbor(u, k))) ++inGroup;
            // Two bonds from one outside atom would both be moved to the superatom and end up
            // joining the same pair of atoms.
            if (inGroup != 1) {
                mkCoreLog().Infof(
                    "%s",
                    "Group is bonded to external atoms at several points: cannot be contracted to nickname");
                return -1;
            }
        }
    }

    mkNumberTable localTable;
    mkNumberTable& inner = atomTable ? *atomTable : localTable;
    std::unique_ptr<mkMolecule> copy =
        mkCopyAtomsToNewMolecule(molecule, group, nullptr, &inner, nullptr, nullptr, nullptr, false, true);
    // The joining bonds, gathered before the molecule changes.
    struct Joint {
        int groupAtom, outsideAtom, bond;
    };
    std::vector<Joint> joints;
    for (int e = group.Next(-1); e >= 0; e = group.Next(e))
        for (int i = 0; e < adj.GetNumAtoms() && i < adj.GetNumNeighbors(e); ++i)
            if (!group.IsMember(adj.GetNeighbor(e, i)))
                joints.push_back({e, adj.GetNeighbor(e, i), adj.GetNeighborBond(e, i)});

    auto* superatom = new mkSuperatom(*copy, -1, true);
    const int n = molecule.AppendAtom(superatom);
    superatom->m_aExternalAnchorAtom = n;
    // A single atom passes its label on to the superatom, with "*" for an empty one; larger groups
    // always get "*".
    if (group.Count() == 1) {
        mkAtom* only = molecule.GetAtom(group.Next(-1));
        superatom->m_label = only->m_label.empty() ? "*" : only->m_label;
        only->m_label.clear();
    } else {
        superatom->m_label = "*";
    }
    mkMolecule& innerMol = superatom->GetMolecule();
    for (const Joint& joint : joints) {
        const Point3D& outside = molecule.GetAtom(joint.outsideAtom)->GetXYZ();
        // The table was made for the copy, so the superatom's inner molecule has to keep the
        // numbering of the copy it was built from.
        const int i = Entry(inner, joint.groupAtom);
        // Each joint gets its own connection point, placed where the outside atom sits.
        const int p = innerMol.AppendAtom(mkNewAtom(kmkElemConnectionPoint, outside.x, outside.y, outside.z));
        // The inner copy runs the way the joining bond runs, so a wedge keeps its narrow end.
        mkBond* copyOfJoint = molecule.GetBond(joint.bond)->Clone();
        const bool groupFirst = copyOfJoint->m_iatm1 == joint.groupAtom;
        copyOfJoint->m_iatm1 = groupFirst ? i : p;
        copyOfJoint->m_iatm2 = groupFirst ? p : i;
        innerMol.AppendBond(copyOfJoint);
        superatom->AddLink({joint.outsideAtom, p, i});
        // With several joints, the position of the last joint's group atom remains.
        superatom->XYZ() = molecule.GetAtom(joint.groupAtom)->GetXYZ();
        // Must follow the cloning above, which still needs the group atom as a bond end to tell
        // the direction.
        mkMoveBondEnd(molecule, joint.bond, joint.groupAtom, n);
        molecule.GetAtom(joint.outsideAtom)->RenumberAtomRefsByMap(mkNumberMap{{joint.groupAtom, n}});
    }
    molecule.InvalidatePerception();
    return n;
}

mkCleanupHook& mkGetCleanupHook() {
    static mkCleanupHook hook = nullptr;
    return hook;
}

void mkRequestCleanup(mkMolecule& molecule, const mkSet& atoms, void* callerData) {
    const mkCleanupHook hook = mkGetCleanupHook();
    if (!hook) return;
    double value = 0.0;
    const mkSet bonds = molecule.GetAlf()->GetAtomBonds(atoms);
    // The pointer owns the returned molecule; after the swap it holds the old contents, which are
    // deleted on return.
    std::unique_ptr<mkMolecule> result(hook(molecule, 3, atoms, bonds, &value, callerData));
    if (result) molecule.Swap(*result);
}

// Each pass searches again from atom 0, because an expansion may renumber everything. Pass the
// expansion list and the atom table both empty, or both carried over from an earlier call, since
// the original numbers are looked up in that table.
bool mkExpandAllNicknames(mkMolecule& molecule, mkNumberTable* atomTable, mkNumberTable* bondTable,
                          mkSet* newAtoms, mkSet* newBonds, std::vector<mkNicknameExpansion>* expansions,
                          bool cleanup, void* callerData) {
    // The atoms to clean up afterwards, in the final numbering; only collected when a clean-up exists.
    const bool collect = cleanup && mkGetCleanupHook();
    mkSet collected;
    mkNumberTable localAtomTable;
    if (expansions && !atomTable) atomTable = &localAtomTable;
    mkSet localNewAtoms;
    if (newBonds && !newAtoms) newAtoms = &localNewAtoms;
    bool expanded = false;
    for (;;) {
        int nickname = -1;
        for (int i = 0; i < molecule.GetNA() && nickname < 0; ++i)
            if (molecule.GetAtom(i) && molecule.GetAtom(i)->m_type == kmkElemSuperatom) nickname = i;
        if (nickname < 0) break;
        if (!molecule.GetAtom(nickname)->IsSuperatom()) {
            // An element-228 atom that is no superatom becomes carbon; nothing is renumbered.
            mkExpandNicknameRequest request;
            request.superatom = nickname;
            molecule.ExpandNickname(request);
            continue;
        }
        mkNicknameExpansion entry;
        entry.m_nicknameAtom = nickname;
        // After an earlier expansion the current number is no longer the original one, so it is
        // traced back through the table: with {0, -1, 1, 2} a nickname now at 2 was atom 3. One
        // that did not exist at the start gets -1.
        if (expansions && !expansions->empty()) {
            const auto found = std::find(atomTable->begin(), atomTable->end(), nickname);
            entry.m_nicknameAtom =
                found == atomTable->end() ? -1 : static_cast<int>(found - atomTable->begin());
        }
        mkNumberTable stepAtoms, stepBonds;
        mkSet stepNewAtoms, stepNewBonds;
        mkExpandNicknameRequest request;
        request.superatom = nickname;
        request.atomTable = &stepAtoms;
        request.bondTable = &stepBonds;
        request.atomSet = &stepNewAtoms;
        request.bondSet = &stepNewBonds;
        request.expandNested = true;
        molecule.ExpandNickname(request);

        if (expansions) {
            // Sets from earlier steps are still in the old numbering and must be mapped before
            // this step's entry, already in the new one, is added.
            for (mkNicknameExpansion& earlier : *expansions) {
                earlier.m_expandedAtoms = mkMapSet(earlier.m_expandedAtoms, stepAtoms, molecule.GetNA());
                earlier.m_expandedBonds = mkMapSet(earlier.m_expandedBonds, stepBonds, molecule.GetNB());
            }
            entry.m_expandedAtoms = stepNewAtoms;
            entry.m_expandedBonds = stepNewBonds;
            expansions->push_back(std::move(entry));
        }
        if (newAtoms) {
            *newAtoms = mkMapSet(*newAtoms, stepAtoms, molecule.GetNA());
            // United only after the mapping; these numbers are already new and would be wrongly
            // mapped a second time.
            newAtoms->UniteWith(stepNewAtoms);
        }
        if (collect) {
            collected = mkMapSet(collected, stepAtoms, molecule.GetNA());
            collected.UniteWith(stepNewAtoms);
        }
        if (newBonds) {
            *newBonds = mkMapSet(*newBonds, stepBonds, molecule.GetNB());
            newBonds->UniteWith(stepNewBonds);
        }
        if (atomTable) {
            // An empty table stands for "nothing renumbered yet". Composing would leave it empty,
            // so the first step's table is taken as it is.
            if (atomTable->empty())
                *atomTable = stepAtoms;
            else
                mkComposeRenumbering(*atomTable, stepAtoms);
        }
        if (bondTable) {
            if (bondTable->empty())
                *bondTable = stepBonds;
            else
                mkComposeRenumbering(*bondTable, stepBonds);
        }
        expanded = true;
    }
    // Waits for the last expansion so that the numbers are final. The tables and sets are not
    // adjusted afterwards, so they stay valid only if the clean-up keeps the numbering.
    if (collect && !collected.IsEmpty()) mkRequestCleanup(molecule, collected, callerData);
    return expanded;
}
