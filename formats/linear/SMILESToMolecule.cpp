/*
 * Builds a core molecule or reaction from SMILES text. SMILESToMolecule parses the text, has
 * ToMolecule convert the graph, validates the outcome and turns exceptions into one delivered
 * error. ToMolecule calls FillMolecule once, or once per reactant and product fragment, and each
 * call appends to the same molecule. FillMolecule adds atoms, then bonds, then stereo descriptors,
 * and tidies orders and hydrogen counts last. The order matters: bonds are made through the atom
 * map, and descriptors compare ligands through the bond map.
 */
#include "formats/linear/SMILESToMolecule.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/linear/SMILESParser.h"
#include "formats/mdl/MDLCoreHooks.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

constexpr int kAnyAtom = 220;
// The type of an atom that no element, pseudo element or element list covers; its text is kept as
// the label.
constexpr int kLabelAtom = 229;

// The state of one FillMolecule call.
struct MoleculeBuildMaps {
    mkMolecule& molecule;
    const LinearGraph& graph;
    // Core index by graph index, for atoms and bonds of the whole graph; -1 marks those not added
    // by this call.
    std::vector<int> atomMap;
    std::vector<int> bondMap;
    std::vector<int>* atomToPosition;
    std::vector<int>* positionToAtom;

    int CoreAtomOf(int graphAtom) const { return atomMap[static_cast<std::size_t>(graphAtom)]; }

    void AddAtom(const LinearGraphAtom& a) {
        // The new atom goes to the end, so its index is the current count. Graph and core indexes
        // part when agents are skipped: after 4 reactant atoms and 2 agent atoms, graph atom 6
        // becomes core atom 4.
        const int index = molecule.GetNA();
        atomMap[static_cast<std::size_t>(a.m_index)] = index;
        if (atomToPosition) {
            // Grown step by step and not reassigned, because the entries of earlier fragments have
            // to survive.
            if (atomToPosition->size() <= static_cast<std::size_t>(index))
                atomToPosition->resize(std::size_t(index) + 1, -1);
            (*atomToPosition)[static_cast<std::size_t>(index)] = a.m_textPosition;
        }
        if (positionToAtom && a.m_textPosition >= 0 &&
            static_cast<std::size_t>(a.m_textPosition) < positionToAtom->size())
            (*positionToAtom)[static_cast<std::size_t>(a.m_textPosition)] = index;
        molecule.AppendAtom(mkNewAtom(6, 0.0, 0.0, 0.0));
        mkAtom* atom = molecule.GetAtom(index);
        if (a.m_queryDegree != -1) {
            mkQueryAtom* query = molecule.MakeQueryAtom(index);
            query->m_subCountKind = kmkSubCountExact;
            query->m_qSubCountRange = {a.m_queryDegree, a.m_queryDegree};
            // From here on the fields are written to the query atom.
            atom = query;
        }
        // The order of the tests decides: an element wins, then the symbol A, then a known pseudo
        // element, then the list; what is left becomes a label.
        if (a.m_element != 0) {
            atom->m_type = a.m_element;
        } else if (a.m_symbol == "A") {
            atom->m_type = kAnyAtom;
        } else if (const int pseudo = mkPseudoElements().GetNumber(a.m_symbol);
                   pseudo != 0 && !a.m_symbol.empty()) {
            atom->m_type = pseudo;
        } else if (!a.m_elementList.empty()) {
            mkSet list(kmkElementListSize);
            for (std::uint16_t e : a.m_elementList)
                if (e < kmkElementListSize) list.SetMember(e);
            // The exclusion comes before the range cut, so that a member 0 is removed from its
            // result as well.
            if (a.m_notList) list = mkGetExcludedElements(list);
            list.RestrictToRange(1, kmkElementListSize - 1);
            if (!list.IsEmpty()) {
                mkQueryAtom* query = molecule.MakeQueryAtom(index);
                query->SetElementList(list);
                query->m_type = kmkElemList;
                atom = query;
            }
        } else {
            atom->m_type = kLabelAtom;
            atom->m_label = a.m_symbol;
        }
        atom->m_mass = a.m_isotope;
        atom->m_charge = a.m_charge;
        if (a.m_hCount >= 0) {
            // The same test as in the exchange builder's AddNode: [C@H](F)(Cl)Br has 1 + 3 = 4, so
            // its count says nothing new. Other counts stay until FillMolecule compares them with
            // the valence.
            const bool implied = a.m_element == 6 && a.m_charge == 0 && a.m_isotope == 0 &&
                                 !a.m_stereoLigands.empty() &&
                                 a.m_hCount + static_cast<int>(a.m_bonds.size()) == 4;
            if (!implied) atom->m_labelHCount = a.m_hCount;
        }
    }

    void AddBond(const LinearGraphBond& b) {
        int order = kmkOrderSingle;
        switch (b.m_code) {
        case kLinearDouble:
            order = kmkOrderDouble;
            break;
        case kLinearTriple:
            order = kmkOrderTriple;
            break;
        case kLinearSingleOrDouble:
        case kLinearSingleOrAromatic:
        case kLinearDoubleOrAromatic:
            order = kmkOrderList;
            break;
        case kLinearAromatic:
            order = kmkOrderDeloc;
            break;
        case kLinearAny:
        case kLinearAnyRing:
            order = kmkOrderAny;
            break;
        default:
            break;
        }
        // Holds because both branches below append exactly one bond.
        bondMap[static_cast<std::size_t>(b.m_index)] = molecule.GetNB();
        // Order lists and ring or chain topologies are query bonds: a plain bond cannot hold them, and the
        // molecule becomes a query.
        if (order == kmkOrderList || b.m_code == kLinearAnyRing || b.m_topology != 0) {
            auto* query = new mkQueryBond(CoreAtomOf(b.m_atom1), CoreAtomOf(b.m_atom2), order);
            if (order == kmkOrderList) {
                query->m_qOrders = mkSet(0);
                // Two choices cover the three list codes: single or double gives {single, double},
                // single or aromatic gives {single, deloc}, double or aromatic gives {double,
                // deloc}.
                query->m_qOrders.SetMember(b.m_code == kLinearDoubleOrAromatic ? kmkOrderDouble
                                                                               : kmkOrderSingle);
                query->m_qOrders.SetMember(b.m_code == kLinearSingleOrDouble ? kmkOrderDouble
                                                                             : kmkOrderDeloc);
            }
            if (b.m_code == kLinearAnyRing)
                query->m_qBondTopology = kmkTopologyRing;
            else if (b.m_topology == 1)
                query->m_qBondTopology = kmkTopologyRing;
            else if (b.m_topology == 2)
                query->m_qBondTopology = kmkTopologyChain;
            molecule.AppendBond(query);
            return;
        }
        molecule.AppendBond(mkNewBond(CoreAtomOf(b.m_atom1), CoreAtomOf(b.m_atom2), order));
    }

    int CoreBondOf(int graphBond) const {
        return graphBond < 0 ? -1 : bondMap[static_cast<std::size_t>(graphBond)];
    }

    // The ligand list as a descriptor through the core's tetrahedral model; 0 when there is none. Slots
    // are matched by their ligand bonds, which also holds for a cumulated centre, whose ligands sit at the
    // ends of its chain.
    int TetrahedralDescriptor(const LinearGraphAtom& a) {
        auto hook = LinearGetCoreHooks().tetModelLigands;
        // The model has four slots: a longer list (five or more ligands) gets no descriptor.
        if (!hook || a.m_stereoLigands.size() > 4) return 0;
        // The hook fills in the model's four ligand bonds as they stand for descriptor 2, with -1
        // for an empty slot.
        std::array<int, 4> bonds{};
        if (!hook(molecule, CoreAtomOf(a.m_index), 2, bonds)) return 0;
        // Starts at the value passed to the hook. Exchanging two ligands inverts a tetrahedral
        // centre, so each real exchange flips it between 1 and 2.
        int descriptor = 2;
        auto swap = [&](std::size_t i, std::size_t j) {
            if (i == j) return;
            std::swap(bonds[i], bonds[j]);
            descriptor = descriptor == 1 ? 2 : 1;
        };
        for (std::size_t p = 0; p < a.m_stereoLigands.size(); ++p) {
            const int entry = a.m_stereoLigands[p];
            // An entry for the implicit hydrogen or lone pair matches the model's empty slot.
            const int ligand = entry < 0 ? -1 : CoreBondOf(entry);
            // A ligand bond that was not added maps to -1 and would otherwise be taken for the
            // empty slot.
            if (entry >= 0 && ligand < 0) continue;
            // A cumulated centre may have an empty slot at each end: an empty entry takes the first empty
            // slot not yet matched, and only that one.
            for (std::size_t i = entry < 0 ? p : 0; i < 4; ++i)
                if (bonds[i] == ligand) {
                    swap(i, p);
                    break;
                }
        }
        // This last exchange flips the descriptor once more whatever the loop did. With model
        // slots {10, 11, 12, 13}, the same ligand order in the text gives 1, while {11, 10, 12,
        // 13} needs one exchange in the loop and ends at 2.
        swap(0, 1);
        return descriptor;
    }

    int DoubleBondDescriptor(const LinearGraphBond& b) {
        auto hook = LinearGetCoreHooks().normalizeDoubleBond;
        if (!hook || b.m_ligands.size() != 4) return 0;
        // For a cumulated chain these are the atoms at the chain's ends, not those of the middle
        // bond.
        const int a1 = CoreAtomOf(b.End1());
        const int a2 = CoreAtomOf(b.End2());
        std::array<int, 4> ligands{};
        for (std::size_t i = 0; i < 4; ++i) {
            const int coreBond = CoreBondOf(b.m_ligands[i]);
            if (coreBond < 0) {
                ligands[i] = -1;
                continue;
            }
            const mkBond* bond = molecule.GetBond(coreBond);
            // Picks the atom of the ligand bond that is not an end of the double bond. With ends 1
            // and 2, a bond stored as 0-1 or as 1-0 yields atom 0 either way.
            ligands[i] = bond->m_iatm1 != a1 && bond->m_iatm1 != a2 ? bond->m_iatm1 : bond->m_iatm2;
        }
        return hook(molecule, CoreBondOf(b.m_index), ligands, 2);
    }
};

} // namespace

void SMILESParser::FillMolecule(mkMolecule& molecule, std::vector<int>* atomToPosition,
                                std::vector<int>* positionToAtom, bool radicals, int firstAtom, int endAtom,
                                int firstBond, int endBond) const {
    // The maps span the whole graph even when the range is one fragment, since graph indexes are
    // used unshifted.
    MoleculeBuildMaps maps{molecule,
                           *this,
                           std::vector<int>(m_atoms.size(), -1),
                           std::vector<int>(m_bonds.size(), -1),
                           atomToPosition,
                           positionToAtom};
    for (int a = firstAtom; a < endAtom; ++a)
        maps.AddAtom(m_atoms[static_cast<std::size_t>(a)]);
    for (int b = firstBond; b < endBond; ++b)
        maps.AddBond(m_bonds[static_cast<std::size_t>(b)]);

    // Runs after all bonds of the range are in, because the ligands are matched by their core
    // bonds.
    for (int a = firstAtom; a < endAtom; ++a) {
        const LinearGraphAtom& atom = m_atoms[static_cast<std::size_t>(a)];
        if (atom.m_stereoLigands.empty()) continue;
        if (const int descriptor = maps.TetrahedralDescriptor(atom))
            molecule.GetAtom(maps.CoreAtomOf(a))->SetNonGSter(descriptor);
    }
    // A double bond in a ring of fewer than 8 atoms takes no configuration from its marks (only cis fits
    // there, as the writer assumes when it leaves them out): kept, it would make writings of one molecule
    // that do and do not mark such a bond read as different molecules.
    mkSet delocalized(molecule.GetNB()), aromaticRingBonds(molecule.GetNB()),
        smallRingBonds(molecule.GetNB());
    // Perception is put off until a first double bond yields a descriptor and is then done once
    // for the call. Without the hook the delocalized set stays empty and the ring size alone
    // decides.
    bool perceived = false;
    for (int b = firstBond; b < endBond; ++b) {
        const LinearGraphBond& bond = m_bonds[static_cast<std::size_t>(b)];
        if (bond.m_ligands.empty()) continue;
        const int descriptor = maps.DoubleBondDescriptor(bond);
        if (descriptor == 0) continue;
        if (!perceived) {
            if (auto hook = LinearGetCoreHooks().delocalizedBonds)
                hook(molecule, delocalized, aromaticRingBonds);
            std::vector<LinearRing> rings;
            LinearRingBonds(molecule, &rings);
            for (const LinearRing& ring : rings)
                if (ring.atoms.Count() < 8) smallRingBonds.UniteWith(ring.bonds);
            perceived = true;
        }
        const int core = maps.CoreBondOf(b);
        if (!delocalized.IsMember(core) && !smallRingBonds.IsMember(core))
            molecule.GetBond(core)->SetNonGSter(descriptor);
    }

    // Tidying: aromatic bonds outside rings become single bonds; hydrogen counts that only restate the
    // default are dropped, and with the radical option atoms short of hydrogens become radicals.
    // An aromatic atom short of a hydrogen is left to the Kekule structure, which a radical there would
    // leave without its double bond ([c]1ccccc1 would saturate the ring).
    const mkSet ringBonds = LinearRingBonds(molecule);
    std::vector<bool> aromatic(static_cast<std::size_t>(molecule.GetNA()), false);
    // This loop and the next cover the whole molecule, including fragments of earlier calls. The
    // demotion comes before the marking, so a bond that has just become single marks no atom as
    // aromatic.
    for (int b = 0; b < molecule.GetNB(); ++b) {
        mkBond* bond = molecule.GetBond(b);
        if (bond->m_order == kmkOrderDeloc && !ringBonds.IsMember(b)) bond->m_order = kmkOrderSingle;
        if (bond->m_order == kmkOrderDeloc)
            for (int end : {bond->m_iatm1, bond->m_iatm2})
                if (end >= 0 && end < molecule.GetNA()) aromatic[static_cast<std::size_t>(end)] = true;
    }
    // Orders may have changed above, so the bond order sums have to be computed anew. Without
    // valence data the hydrogen counts stay as they are.
    molecule.InvalidatePerception();
    mkVal* val = molecule.GetVal();
    if (!val) return;
    // Collected first and applied after the loop, so that all decisions rest on the same valence
    // data.
    std::vector<std::pair<int, int>> changes; // atom, new radical (0 keeps) or -1 drops the count
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const mkAtom* atom = molecule.GetAtom(i);
        if (atom->m_labelHCount < 0 || atom->m_charge < -1 || atom->m_charge > 1) continue;
        if (atom->m_type != 1 && atom->m_type != 6 && atom->m_type != 7 && atom->m_type != 8) continue;
        const int s = val->m_bondOrderSum[static_cast<std::size_t>(i)] + atom->m_labelHCount;
        // A charged atom is looked up as the neutral element with as many electrons: the nitrogen
        // of [NH4+] as 7 - 1 = 6, carbon, and the oxygen of [OH-] as 8 + 1 = 9, fluorine.
        const int v =
            hv::gPeriodicTable->GetValence(static_cast<std::uint32_t>(atom->m_type - atom->m_charge), s);
        const int d = std::abs(s - v);
        // With valence 4 for carbon, a lone [CH3] has s = 3 and d = 1 and gets radical 1, and
        // [CH2] has d = 2 and gets 3. A larger gap changes nothing. [CH4] has d = 0, so its count
        // is dropped and it equals a plain C.
        if (d != 0) {
            if (radicals && (d == 1 || d == 2) && !aromatic[static_cast<std::size_t>(i)])
                changes.push_back({i, d == 1 ? 1 : 3});
        } else if ((atom->m_type == 6 || atom->m_type == 1) && atom->m_charge == 0 && atom->m_mass == 0) {
            changes.push_back({i, -1});
        }
    }
    for (const auto& [i, change] : changes) {
        mkAtom* atom = molecule.GetAtom(i);
        if (change < 0)
            atom->m_labelHCount = -1;
        else
            atom->m_radical = change;
    }
    if (!changes.empty()) molecule.InvalidatePerception();
}

mkMolecule* SMILESParser::ToMolecule(std::vector<int>* atomToPosition, std::vector<int>* positionToAtom,
                                     bool radicals) const {
    // Comes before any conversion, because each fragment is filled with its own bond range and
    // cannot hold a bond into another.
    CheckFragmentBonds();
    auto molecule = std::make_unique<mkMolecule>();
    if (!HasReactionParts()) {
        FillMolecule(*molecule, atomToPosition, positionToAtom, radicals, 0, static_cast<int>(m_atoms.size()),
                     0, static_cast<int>(m_bonds.size()));
        return molecule.release();
    }
    // Reactants and products become the components of one reaction; agents have no role in a core
    // reaction and are left out.
    const int reactantsEnd = m_firstAgentAtom >= 0 ? m_firstAgentAtom : m_firstProductAtom;
    // Components and roles run in parallel, one entry per kept fragment. For CC.O>[Na+]>CCO the
    // roles are 1, 5 and 2, and the atom sets are {0, 1}, {2} and {3, 4, 5}.
    std::vector<mkSet> components;
    std::vector<std::uint8_t> roles;
    // The text's atom map numbers go with the atoms into the reaction (0: unmapped).
    std::vector<std::int32_t> maps;
    bool droppedAgents = false, reactantSeen = false, productSeen = false;
    for (int f = 0; f < FragmentCount(); ++f) {
        const std::size_t i = static_cast<std::size_t>(f);
        const int first = m_fragmentAtomStarts[i];
        const bool reactant = first < reactantsEnd;
        const bool agent = !reactant && m_firstProductAtom >= 0 && first < m_firstProductAtom;
        if (agent) {
            droppedAgents = true;
            continue;
        }
        // FillMolecule appends, so the atoms from this count up to the new one are the fragment's
        // component.
        const int before = molecule->GetNA();
        FillMolecule(*molecule, atomToPosition, positionToAtom, radicals, first, m_fragmentAtomStarts[i + 1],
                     m_fragmentBondStarts[i], m_fragmentBondStarts[i + 1]);
        mkSet atoms(0);
        for (int a = before; a < molecule->GetNA(); ++a)
            atoms.SetMember(a);
        // Same order as FillMolecule adds the atoms, which keeps the entries in step with the core
        // indexes.
        for (int a = first; a < m_fragmentAtomStarts[i + 1]; ++a)
            maps.push_back(std::max(m_atoms[static_cast<std::size_t>(a)].m_mapNumber, 0));
        std::uint8_t role = reactant ? 1 : 2;
        bool& seen = reactant ? reactantSeen : productSeen;
        // Bit 4 marks a further component on a side that already has one, so later reactants get 5
        // and later products 6.
        if (seen) role |= 4;
        seen = true;
        components.push_back(std::move(atoms));
        roles.push_back(role);
    }
    if (droppedAgents) mkCoreLog().Warnf("The agents of the reaction text were left out.");
    const MDLCoreHooks& hooks = MDLGetCoreHooks();
    if (!hooks.buildReaction) {
        mkCoreLog().Warnf("Reaction read as a plain molecule.");
        return molecule.release();
    }
    // Each set was made while the molecule was still growing; all are brought to the final atom
    // count for the builder.
    for (mkSet& set : components)
        set.Resize(molecule->GetNA());
    maps.resize(std::size_t(molecule->GetNA()), 0);
    mkMolecule* reaction = hooks.buildReaction(molecule.get(), components, roles, maps);
    mkMolecule* built = molecule.release();
    return reaction ? reaction : built;
}

// Closes bonds left open at either end with an any-atom: =CC- becomes [*]=CC-[*]. Empty text
// becomes [*], which also makes the look at the last character valid.
void PadOpenBondEnds(std::string& text) {
    auto open = [](char c) { return c == '-' || c == '=' || c == '#'; };
    if (text.empty() || open(text.front())) text.insert(0, "[*]");
    if (open(text.back())) text += "[*]";
}

mkMolecule* SMILESToMolecule(const std::string& input, int options, std::vector<int>* atomToPosition,
                             std::vector<int>* positionToAtom, mkErrDest errors) {
    std::string text = input;
    if (options & kSMILESPadOpenBonds) PadOpenBondEnds(text);
    // Sized after the padding, so offsets refer to the padded text: an atom [*] put in front moves
    // the input's characters by 3.
    if (positionToAtom) positionToAtom->assign(text.size(), -1);
    if (atomToPosition) atomToPosition->clear();
    std::unique_ptr<mkMolecule> result;
    mkErr* error = nullptr;
    try {
        SMILESParser parser(text);
        // Checked on the graph, before a core molecule is built from it.
        if (mkErr* tooLarge = mkStructureSizeError(parser.m_atoms.size(), parser.m_bonds.size()))
            mkThrowError(tooLarge);
        std::unique_ptr<mkMolecule> molecule(
            parser.ToMolecule(atomToPosition, positionToAtom, (options & kSMILESRadicals) != 0));
        molecule->InvalidatePerception();
        if (molecule->Validate(0, mkHolderDest(error), kmkErrDest_Discard)) {
            // The hook sees validated molecules only. A null answer keeps the molecule, another
            // one takes its place.
            if ((options & kSMILESStructureHook) && mkStructureHook) {
                double value = 0.0;
                if (mkMolecule* replaced =
                        mkStructureHook(molecule.get(), 3, nullptr, nullptr, &value, nullptr))
                    molecule.reset(replaced);
            }
            result = std::move(molecule);
        }
    } catch (const ffSMILESError& e) {
        // An error that validation left behind is freed before it is replaced. The parser's
        // exception derives from std::exception, so its handler has to stand before the general
        // one.
        mkDeleteError(&error);
        error = mkErr::FromText(std::string("Sorry, an error occurred while parsing SMILES string: ") +
                                e.what() + ".");
    } catch (const mkErr2& e) {
        mkDeleteError(&error);
        error = mkErr::FromText(e.what());
    } catch (const std::exception& e) {
        mkDeleteError(&error);
        error = mkErr::FromText(e.what());
    }
    // A held error outweighs a finished molecule. If validation fails without leaving one, the
    // result is still empty and null is returned with nothing delivered.
    if (error) {
        result.reset();
        mkDeliverError(errors, error);
        return nullptr;
    }
    return result.release();
}
