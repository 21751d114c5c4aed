// A core molecule or reaction as a molfile object: name, chiral flag, atom and bond records (with R-group
// numbers, atom lists, map numbers and atom values), link nodes, "SUP" S-groups of the superatoms written
// as their groups, and the 3D features of geometry objects and constraints.
#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <set>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkVal.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

MDLCoreHooks& MDLGetCoreHooks() {
    static MDLCoreHooks hooks;
    return hooks;
}

void RaiseMkError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mkErr* error = mkErr::FromFormatV(format, arguments);
    va_end(arguments);
    throw mkErr2(error);
}

std::int32_t MDLBondTypeOfCoreBond(const mkBond& bond) {
    std::int32_t order = bond.m_order;
    if (order == kmkOrderList) {
        const mkSet* orders = bond.IsQuery() ? &static_cast<const mkQueryBond&>(bond).m_qOrders : nullptr;
        if (!orders || orders->IsEmpty()) return 8;
        if (orders->Count() == 1) {
            order = orders->Next();
        } else {
            int sum = 0;
            std::string symbols;
            static const char kSymbols[] = "W-=#@>~F";
            for (int o = orders->Next(); o >= 0; o = orders->Next(o)) {
                sum += o == 1 ? 1 : o == 2 ? 2 : o == 6 ? 4 : 1000;
                symbols += o >= 0 && o <= 7 ? kSymbols[o] : '?';
            }
            if (sum == 3) return 5;
            if (sum == 5) return 6;
            if (sum == 6) return 7;
            mkCoreLog().Warnf(
                "A query bond type (%s) has no exact molfile representation -- approximated to any",
                symbols.c_str());
            return 8;
        }
    }
    switch (order) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    case 5:
        return kMDLBondDative;
    case 6:
        return 4;
    default:
        return 8;
    }
}

std::int32_t MDLBondStereoOfCoreBond(const mkBond& bond) {
    const std::int32_t type = MDLBondTypeOfCoreBond(bond);
    if (type == 1) {
        switch (bond.m_gstereo) {
        case kmkGStereoUp:
        case kmkGStereoRectangSolid:
            return 1;
        case kmkGStereoDown:
        case kmkGStereoRectangHash:
            return 6;
        case kmkGStereoEither:
            return 4;
        default:
            return 0;
        }
    }
    if (type == 2) return bond.m_gstereo == kmkGStereoEither ? 3 : 0;
    return 0;
}

std::int32_t MDLRxnCenterOfCore(std::int32_t mark) {
    switch (mark) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return 15;
    case 5:
        return 12;
    case 6:
        return 2;
    default:
        return 0;
    }
}

namespace {
std::int32_t MDLRadicalOfCore(std::int32_t radical) {
    return radical == 1 ? 2 : radical == 2 ? 1 : radical == 3 ? 3 : 0;
}

bool HasEmptySlots(const mkMolecule& molecule) {
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (!molecule.GetAtom(i)) return true;
    for (int i = 0; i < molecule.GetNB(); ++i)
        if (!molecule.GetBond(i)) return true;
    return false;
}

int FirstSuperatom(const mkMolecule& molecule) {
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (const mkAtom* atom = molecule.GetAtom(i); atom && atom->IsSuperatom()) return i;
    return -1;
}

// A superatom written as the atoms of its group: the group's atoms (core indices after every expansion)
// and the superatom's label, which become a "SUP" S-group.
struct ExpandedGroup {
    mkSet atoms{0};
    std::string label;
};

// Expands every superatom of the molecule (nested ones within their group) and returns the groups in the
// order they were expanded, their atoms numbered as in the final molecule.
std::vector<ExpandedGroup> ExpandSuperatoms(mkMolecule& molecule) {
    std::vector<ExpandedGroup> groups;
    for (int superatom = FirstSuperatom(molecule); superatom >= 0; superatom = FirstSuperatom(molecule)) {
        ExpandedGroup group;
        group.label = molecule.GetAtom(superatom)->m_label;
        mkNumberTable step;
        mkExpandNicknameRequest request;
        request.superatom = superatom;
        request.atomTable = &step;
        request.atomSet = &group.atoms;
        request.expandNested = true;
        molecule.ExpandNickname(request);
        for (ExpandedGroup& earlier : groups)
            earlier.atoms = mkMapSet(earlier.atoms, step, molecule.GetNA());
        groups.push_back(std::move(group));
    }
    return groups;
}

// The R-group number of an "R" atom named after its group ("R1", "R12"), else 0.
std::int32_t RGroupNumberOfLabel(const mkAtom& atom) {
    const std::string& label = atom.m_label;
    if (atom.m_type != 229 || label.size() < 2 || label.size() > 4 || label[0] != 'R') return 0;
    std::int32_t number = 0;
    for (std::size_t i = 1; i < label.size(); ++i) {
        if (label[i] < '0' || label[i] > '9') return 0;
        number = number * 10 + (label[i] - '0');
    }
    return number;
}

// The unpaired electrons of a core radical code (1 doublet, 2 singlet, 3 triplet).
int RadicalElectrons(std::int32_t radical) {
    return radical == 1 ? 1 : radical == 2 || radical == 3 ? 2 : 0;
}

// The valence column of an atom that holds no implicit hydrogens while a reader, filling the atom up to
// the first usual valence of its element (of the element with its electron count, when charged) not below
// its bonds and radical electrons, would give it some: a lone neutral sodium, a bare carbon, a carbene whose
// two hydrogens are atoms. 15 stands for valence 0; 0 where nothing is to be written. Readers add no
// hydrogens to the d- and f-block metals, and atoms with aromatic or dative bonds are left to the reader.
std::int32_t ValenceWithoutHydrogens(const mkMolecule& molecule, mkVal& valence, int i) {
    const mkAtom& atom = *molecule.GetAtom(i);
    const int z = atom.m_type;
    const bool dfBlock = (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 80) || z >= 89;
    if (z < 1 || dfBlock || atom.IsQuery() || !hv::gPeriodicTable->HasElementData(z)) return 0;
    if (atom.m_labelHCount > 0 || valence.GetImplicitHCount(i) != 0) return 0;
    const mkAdj::AtomEntry& entry = valence.m_adj->GetEntry(i);
    for (int e = 0; e < entry.Count(); ++e) {
        const std::int32_t order = molecule.GetBond(entry.Bonds()[e])->m_order;
        if (order < 1 || order > 3) return 0;
    }
    const int bonds = valence.m_bondOrderSum[std::size_t(i)];
    const int used = bonds + RadicalElectrons(atom.m_radical);
    const std::vector<std::int32_t>& usual =
        hv::hvElement::GetValences(&hv::gPeriodicTable->GetElementByIndex(std::uint32_t(z)), atom.m_charge);
    // Readers give an element that may also stand bare (an alkali metal's 0 and 1) its first valence above 0.
    const auto filled = std::find_if(usual.begin(), usual.end(), [&](std::int32_t v) {
        return v >= used && (v > 0 || usual.size() == 1);
    });
    if (filled == usual.end() || *filled == used) return 0;
    return bonds == 0 ? 15 : bonds;
}

// The elements of a list query as written: a list that allows most elements is written as the elements
// it leaves out, with the exclusion flag; in the order the source gave them where the query still holds
// exactly those, else by element number.
void SetAtomList(const mkQueryAtom& query, MDLAtom& record) {
    mkSet list(query.m_qTypes);
    record.m_listExclusive = mkIsLargeElementList(list);
    const mkSet written = record.m_listExclusive ? mkGetExcludedElements(list) : list;
    const std::set<std::int32_t> given(query.m_qListOrder.begin(), query.m_qListOrder.end());
    const bool asGiven =
        given.size() == query.m_qListOrder.size() && static_cast<int>(given.size()) == written.Count() &&
        std::all_of(given.begin(), given.end(), [&](std::int32_t e) { return written.IsMember(e); });
    if (asGiven) {
        record.m_atomList = query.m_qListOrder;
        return;
    }
    for (int e = written.Next(); e >= 0; e = written.Next(e))
        record.m_atomList.push_back(e);
}
} // namespace

MDLMolFile MDLMolFile::FromMolecule(const mkMolecule& source) {
    // The element symbols come from the periodic table, which may not have been needed before.
    hv::gPeriodicTable->EnsureLoaded();
    // Empty slots (removed objects not yet compacted away) are closed on a copy.
    std::unique_ptr<mkMolecule> compacted;
    if (HasEmptySlots(source)) {
        compacted.reset(source.Clone(0));
        compacted->Compact();
    }
    // A superatom is written as the atoms of its group, expanded on a copy, with a "SUP" S-group that
    // keeps its label: written as one atom, the group would be lost. A group that cannot be expanded is
    // written as one atom.
    std::vector<ExpandedGroup> superatoms;
    if (!source.IsReaction() && FirstSuperatom(compacted ? *compacted : source) >= 0) {
        std::unique_ptr<mkMolecule> expanded(source.Clone(0));
        try {
            expanded->Compact();
            superatoms = ExpandSuperatoms(*expanded);
            compacted = std::move(expanded);
        } catch (const std::exception&) {
            superatoms.clear();
        }
    }
    // The perception caches are filled on request; the molecule's contents are not changed.
    mkMolecule& molecule = const_cast<mkMolecule&>(compacted ? *compacted : source);
    const MDLCoreHooks& hooks = MDLGetCoreHooks();

    MDLMolFile file(true);
    std::vector<std::int32_t> componentOfAtom, mapNumbers;
    std::vector<std::uint8_t> roles;
    const bool reaction = molecule.IsReaction() && hooks.reactionAtoms &&
                          hooks.reactionAtoms(molecule, componentOfAtom, roles, mapNumbers);
    if (reaction) {
        file.m_comment = "HVK_RXN";
        // The counts say the table is a reaction's, so that its atoms' roles and components are written.
        file.m_componentCount = static_cast<std::int32_t>(roles.size());
        for (std::uint8_t role : roles) {
            const int side = role & 3;
            (side == 1   ? file.m_reactantCount
             : side == 2 ? file.m_productCount
                         : file.m_intermediateCount) += side == 0 ? 0 : 1;
        }
    }
    file.m_name = molecule.m_name;
    file.m_chiral = (molecule.MolFlags & kmkMolChiral) != 0;

    const int atoms = molecule.GetNA();
    const mkSet geometry = molecule.GetAtomsOfElement(kmkElemGeom, false);
    const int geometryCount = geometry.Count();
    if (geometryCount > 0 && (!geometry.IsMember(atoms - 1) || !geometry.IsMember(atoms - geometryCount)))
        RaiseMkError("Can't write this mol file");

    // The valence cache; a connection table the core cannot evaluate leaves every valence column as set.
    mkVal* valence = nullptr;
    try {
        valence = molecule.GetVal();
    } catch (const std::exception&) {
        valence = nullptr;
    }

    const hvPseudoElementTable& symbols = mkPseudoElements();
    std::vector<std::int32_t> atomNumber(std::size_t(atoms), 0);
    for (int i = 0; i < atoms; ++i) {
        const mkAtom& atom = *molecule.GetAtom(i);
        if (atom.m_type == kmkElemGeom) continue;
        MDLAtom record;
        record.m_number = static_cast<std::int32_t>(file.m_atoms.size()) + 1;
        atomNumber[std::size_t(i)] = record.m_number;
        record.m_x = atom.m_xyz.x;
        record.m_y = atom.m_xyz.y;
        record.m_z = atom.m_xyz.z;
        if (atom.m_xyz.z != 0.0) file.m_has3D = true;
        // Text annotations are written "R" and cutoff atoms "*" (the pseudo-element symbol "[*]" is no
        // molfile symbol); an "R" atom named after an R-group is the group's "R#" atom.
        record.m_symbol = atom.m_type == 232   ? std::string("R")
                          : atom.m_type == 234 ? std::string("*")
                                               : symbols.GetSymbol(std::uint32_t(atom.m_type));
        record.m_rgroup = RGroupNumberOfLabel(atom);
        if (record.m_rgroup != 0) record.m_symbol = "R#";
        record.m_isotope = atom.m_mass & 0xFFFF;
        record.m_charge = atom.m_charge >= kmkQueryChargeMarker ? 0 : atom.m_charge;
        record.m_radical = MDLRadicalOfCore(atom.m_radical);
        record.m_parity = hooks.atomParity ? hooks.atomParity(molecule, i) : 0;
        if (atom.IsQuery()) {
            const auto& query = static_cast<const mkQueryAtom&>(atom);
            if (query.m_qHCountRange.IsDefined())
                record.m_hCount = query.m_qHCountRange.low == 0 ? -1 : query.m_qHCountRange.low;
            if (record.m_hCount == 0 && atom.m_labelHCount >= 0)
                record.m_hCount = atom.m_labelHCount == 0 ? -1 : atom.m_labelHCount;
            record.m_h0 = query.m_qHCountRange.low == 0 && query.m_qHCountRange.high == 0;
            if (atom.m_type == kmkElemList) SetAtomList(query, record);
        }
        record.m_valence = atom.m_valenceOverride == 1  ? 15
                           : atom.m_valenceOverride > 1 ? atom.m_valenceOverride - 1
                                                        : 0;
        if (record.m_valence == 0 && valence)
            record.m_valence = ValenceWithoutHydrogens(molecule, *valence, i);
        record.m_rxnRole = 0;
        record.m_atomMap = atom.m_mapNumber;
        if (reaction && std::size_t(i) < componentOfAtom.size()) {
            const std::int32_t component = componentOfAtom[std::size_t(i)];
            record.m_rxnRole =
                component >= 0 && std::size_t(component) < roles.size() ? roles[std::size_t(component)] : 0;
            record.m_rxnComponent = component + 1;
            record.m_atomMap = std::size_t(i) < mapNumbers.size() ? mapNumbers[std::size_t(i)] : 0;
        }
        if (record.m_rgroup == 0) record.m_alias = atom.m_label;
        record.m_value = atom.m_label2;
        file.m_atoms.push_back(std::move(record));
    }
    file.m_atomCount = static_cast<std::int32_t>(file.m_atoms.size());

    for (int i = 0; i < atoms; ++i) {
        const mkQueryAtom* link = molecule.GetAtom(i)->AsLinkNode();
        if (!link || atomNumber[std::size_t(i)] == 0) continue;
        MDLAtom& record = file.m_atoms[std::size_t(atomNumber[std::size_t(i)]) - 1];
        record.m_linkRepeat = link->m_repeatCount.high;
        mkAdj* adjacency = molecule.GetAdj(kmkErrDest_Discard);
        const int neighbours = adjacency ? adjacency->GetNumNeighbors(i) : 0;
        record.m_linkNeighbor1 = neighbours > 0 ? atomNumber[std::size_t(adjacency->GetNeighbor(i, 0))] : -1;
        record.m_linkNeighbor2 = neighbours > 1 ? atomNumber[std::size_t(adjacency->GetNeighbor(i, 1))] : -1;
    }

    for (int b = 0; b < molecule.GetNB(); ++b) {
        const mkBond& bond = *molecule.GetBond(b);
        MDLBond record;
        record.m_number = b + 1;
        auto number = [&](std::int32_t atom) {
            return atom >= 0 && atom < atoms ? atomNumber[std::size_t(atom)] : 0;
        };
        record.m_atom1 = number(bond.m_iatm1);
        record.m_atom2 = number(bond.m_iatm2);
        record.m_type = MDLBondTypeOfCoreBond(bond);
        record.m_stereo = MDLBondStereoOfCoreBond(bond);
        record.m_topology = bond.IsQuery() ? static_cast<const mkQueryBond&>(bond).m_qBondTopology : 0;
        record.m_rxnCenter = MDLRxnCenterOfCore(bond.rxnCtrStatus);
        file.m_bonds.push_back(std::move(record));
    }
    file.m_bondCount = static_cast<std::int32_t>(file.m_bonds.size());

    // The expanded superatoms: their atoms and the bonds that cross the group's border.
    for (const ExpandedGroup& expanded : superatoms) {
        if (expanded.atoms.IsEmpty() || expanded.label.empty()) continue;
        MDLSGroup group(static_cast<std::int32_t>(file.m_sgroups.size()) + 1, "SUP");
        group.m_subscript = expanded.label;
        group.m_class.clear();
        for (int a = expanded.atoms.Next(); a >= 0; a = expanded.atoms.Next(a))
            if (a < atoms && atomNumber[std::size_t(a)] != 0)
                group.m_atoms.push_back(atomNumber[std::size_t(a)]);
        for (int b = 0; b < molecule.GetNB(); ++b) {
            const mkBond& bond = *molecule.GetBond(b);
            if (expanded.atoms.IsMember(bond.m_iatm1) != expanded.atoms.IsMember(bond.m_iatm2))
                group.m_bonds.push_back(b + 1);
        }
        if (!group.m_atoms.empty()) file.m_sgroups.push_back(std::move(group));
    }

    // Geometry objects become the first 3D features; a reference to one is the atom count plus its
    // position among the features.
    std::map<std::int32_t, std::size_t> featureOfAtom;
    for (int i = geometry.Next(); i >= 0; i = geometry.Next(i)) {
        MDL3DFeature feature;
        feature.m_type = static_cast<const mkGeom3d*>(molecule.GetAtom(i))->m_type;
        featureOfAtom[i] = file.m_features3D.size();
        file.m_features3D.push_back(std::move(feature));
    }
    for (int i = 0; i < atoms; ++i) {
        if (atomNumber[std::size_t(i)] != 0)
            file.m_featureIndex[i] = atomNumber[std::size_t(i)];
        else if (featureOfAtom.count(i))
            file.m_featureIndex[i] = file.m_atomCount + static_cast<std::int32_t>(featureOfAtom[i]) + 1;
    }
    auto reference = [&](std::int32_t atom) {
        const auto found = file.m_featureIndex.find(atom);
        return found == file.m_featureIndex.end() ? 0 : found->second;
    };
    auto geometryKind = [&](std::int32_t atom) {
        if (atom < 0 || atom >= atoms || molecule.GetAtom(atom)->m_type != kmkElemGeom) return 0;
        return static_cast<const mkGeom3d*>(molecule.GetAtom(atom))->m_type;
    };
    auto members = [&](const mkSet& set, std::vector<std::int32_t>& out) {
        for (int m = set.Next(); m >= 0; m = set.Next(m))
            out.push_back(reference(m));
    };
    for (const auto& [atom, position] : featureOfAtom) {
        const auto& object = *static_cast<const mkGeom3d*>(molecule.GetAtom(atom));
        MDL3DFeature& feature = file.m_features3D[position];
        std::vector<std::int32_t>& basis = feature.m_basis;
        const int kind = object.m_type;
        const int firstKind = geometryKind(object.m_a_0);
        if (kind >= -3 && kind <= -1) {
            basis = {reference(object.m_a_0), reference(object.m_a_1)};
            feature.m_value1 = object.m_val;
            if (kind == -3 && firstKind == -8) std::swap(basis[0], basis[1]);
        } else if (kind == -4 || kind == -5) {
            members(object.m_asMisc, basis);
        } else if (kind == -6 || kind == -8) {
            basis = {reference(object.m_a_0), reference(object.m_a_1)};
            if ((kind == -6 && (firstKind == -4 || firstKind == -8)) || (kind == -8 && firstKind == -5))
                std::swap(basis[0], basis[1]);
        } else if (kind == -7) {
            members(object.m_varAttach.m_asAtoms, basis);
        }
    }
    for (const mkConstraint& constraint : molecule.m_constraints) {
        MDL3DFeature feature;
        feature.m_type = constraint.m_kind;
        feature.m_value1 = constraint.m_rangeLow;
        feature.m_value2 = constraint.m_rangeHigh;
        std::vector<std::int32_t>& basis = feature.m_basis;
        auto first = [&](int n) {
            for (int k = 0; k < n; ++k)
                basis.push_back(reference(constraint.m_basis[k]));
        };
        switch (constraint.m_kind) {
        case -16:
            first(1);
            members(constraint.m_atoms, basis);
            feature.m_unconnectedOk = constraint.m_kind16Option;
            break;
        case -15:
            first(4);
            break;
        case -12:
            first(3);
            break;
        case -14:
        case -13:
        case -11:
        case -10:
        case -9:
            first(2);
            break;
        default:
            break;
        }
        const int firstKind = geometryKind(constraint.m_basis[0]);
        if (basis.size() >= 2 && ((constraint.m_kind == -10 && (firstKind == -4 || firstKind == -8)) ||
                                  (constraint.m_kind == -11 && firstKind == -5)))
            std::swap(basis[0], basis[1]);
        file.m_features3D.push_back(std::move(feature));
    }
    return file;
}
