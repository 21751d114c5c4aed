// A molfile object as a core molecule: atoms with their query features, bonds, geometry objects and
// constraints from 3D features, contracted superatoms, and a reaction for tables that carry the maker's
// reaction tag.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkValidation.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/MDLRxnFile.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"
#include "hvutil/TextUtil.h"

namespace {
// Stands for symbols that match no element; the symbol itself then survives as the atom's label.
constexpr std::int32_t kUnknownElement = 229;

// The two numberings swap 1 and 2 and agree on 3; other values mean no radical.
std::int32_t CoreRadicalOfMDL(std::int32_t radical) {
    return radical == 1 ? 2 : radical == 2 ? 1 : radical == 3 ? 3 : 0;
}

// 12, the sum of 4 and 8, has a core code of its own, 15 and -1 share one, and unlisted values
// become 0.
std::int32_t CoreRxnCenterOfMDL(std::int32_t center) {
    switch (center) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 12:
        return 5;
    case 15:
    case -1:
        return 4;
    default:
        return 0;
    }
}

// Unrecognised symbols warned about in this process.
int& UnrecognizedSymbolWarnings() {
    static int count = 0;
    return count;
}

// The values from 0 up to (not including) `limit` as a set; others name nothing and are left out.
mkSet SetOf(const std::vector<std::int32_t>& values, std::int64_t limit) {
    mkSet set(0);
    for (std::int32_t value : values)
        if (value >= 0 && value < limit) set.SetMember(value);
    return set;
}

// Converts one table, once. Convert appends atoms and bonds in table order, so that table number n
// is core index n - 1 until groups are contracted, and then hands the molecule out. The three
// reaction vectors stay behind for the caller to read.
class MDLToMoleculeConverter {
public:
    explicit MDLToMoleculeConverter(const MDLMolFile& table) : m_table(table) {}

    // The molecule, or null when its connection table is unusable.
    std::unique_ptr<mkMolecule> Convert(mkErrDest errors);
    // The 0-based index of atom number n, or -1 (with a warning) when n is outside 1 to `limit`.
    std::int32_t AtomIndex(std::int32_t n, std::int64_t limit);

    // Reaction role, component and map number of every core atom, kept in step with the atom list.
    std::vector<std::int32_t> m_roles, m_components, m_maps;

private:
    // Warnings are recorded on the source table, which is why its const is cast away.
    void Warn(const std::string& message, std::int32_t line) {
        const_cast<MDLMolFile&>(m_table).ReportWarning(message, line, std::string());
    }
    void ConvertAtom(const MDLAtom& record, std::int32_t number);
    void ConvertBond(const MDLBond& record);
    void Convert3DFeatures();
    void ContractSGroups();
    void CheckContractedGroupLabel(std::int32_t index);
    // Appends the reaction values of the core atom `from` for a new atom (or 0 when there is none).
    void CarryReactionValues(std::int32_t from);

    // Held by reference, so the table must outlive the converter.
    const MDLMolFile& m_table;
    std::unique_ptr<mkMolecule> m_molecule;
    // Core indices of the atoms whose ring bond count is to be taken from the structure.
    // ConvertAtom collects them and Convert fills in the counts once the bonds exist.
    mkSet m_asDrawn{0};
};

// The limit depends on the caller: bonds may name atoms alone, while 3D records may also name
// other 3D records, numbered after the atoms.
std::int32_t MDLToMoleculeConverter::AtomIndex(std::int32_t n, std::int64_t limit) {
    if (n >= 1 && n <= limit) return n - 1;
    Warn("Atom number (" + hv::IntToString(n) + ") is out of range. Reference ignored.", -1);
    return -1;
}

// Must follow each atom appended after the table's own, or the vectors fall out of step with the
// atom list. Role and component are inherited, but the new atom starts without a map number.
void MDLToMoleculeConverter::CarryReactionValues(std::int32_t from) {
    const bool known = from >= 0 && std::size_t(from) < m_roles.size();
    m_roles.push_back(known ? m_roles[std::size_t(from)] : 0);
    m_components.push_back(known ? m_components[std::size_t(from)] : 0);
    m_maps.push_back(0);
}

// Settles element and label first, since they decide which class of atom is created. The atom is
// then appended and the remaining fields are copied onto it, with query features turning it into a
// query atom on demand.
void MDLToMoleculeConverter::ConvertAtom(const MDLAtom& record, std::int32_t number) {
    const hvPseudoElementTable& pseudo = mkPseudoElements();
    std::string label;
    // The label the molfile reader gives deuterium and tritium written as H with a mass difference says
    // no more than the isotope; it does not become a label.
    const bool isotopeLabel =
        record.m_symbol == "H" && ((record.m_isotope == 2 && record.m_alias == "\\S2\\nH") ||
                                   (record.m_isotope == 3 && record.m_alias == "\\S3\\nH"));
    // An alias equal to the symbol adds nothing and is dropped. An R-group number replaces
    // whatever alias there was.
    if (record.m_alias != record.m_symbol && !isotopeLabel) label = record.m_alias;
    if (record.m_rgroup != 0) label = "R" + hv::IntToString(record.m_rgroup);

    const std::string& symbol = record.m_symbol;
    // Zero here means that the symbol is no pseudo element, which sends it to the periodic table
    // below.
    std::int32_t element = symbol == "C" ? 6 : pseudo.GetNumber(symbol);
    if (symbol == "*" || symbol == "Pol") element = 234;
    // These pseudo elements have no type of their own here; they become the unknown element and
    // get their symbol back as a label further down.
    switch (element) {
    case 221:
    case 227:
    case 228:
    case 230:
    case 233:
    case 240:
    case 243:
        element = kUnknownElement;
        break;
    default:
        break;
    }
    // An atom list is a list query whatever its symbol says; an R-group atom ("R#") is an "R" atom named
    // after its group (label "R1"), or a plain "R" atom when the table gives no group.
    if (!record.m_atomList.empty()) element = kmkElemList;
    if (symbol == "R#") element = kUnknownElement;
    if (element == 0) {
        std::size_t matched = 0;
        element = hv::gPeriodicTable->LookupSymbol(symbol, &matched, true);
        // The lookup may match just the start of the symbol. The element is then kept and the
        // whole symbol becomes the label, so no text is lost.
        if (element != 0 && matched != symbol.size()) label = symbol;
        if (element == 0) {
            // A few common spellings still give a real element, with the spelling as label; "H+"
            // also gets a charge of 1 below.
            if (symbol == "H2" || symbol == "h2" || symbol == "H+" || symbol == "h+") {
                element = 1;
            } else if (symbol == "CH3") {
                element = 6;
            } else {
                element = kUnknownElement;
                // At most ten such warnings are given over all conversions in the process, which
                // keeps a large file of odd symbols from flooding the output.
                if (UnrecognizedSymbolWarnings() < 10) {
                    ++UnrecognizedSymbolWarnings();
                    Warn("Atom " + hv::IntToString(number) + " is an unrecognized element or superatom:  \"" +
                             symbol + "\"\n\tChanged to \"R\".",
                         number + 4);
                }
            }
            label = symbol;
        }
    }
    // Lists are described by their element set and "R#" by its group number, so neither takes its
    // symbol as a label.
    if (element == kUnknownElement && record.m_atomList.empty() && label.empty() && symbol != "R#")
        label = symbol;

    mkAtom* atom;
    // The first kind that applies wins: an atom list, then variable attachment, then a delocalised
    // centre, and last an ordinary atom.
    if (!record.m_atomList.empty())
        atom = new mkQueryAtom(element);
    else if (!record.m_varAttach.empty())
        atom = new mkVarAttachAtom(SetOf(record.m_varAttach, std::int64_t(m_table.m_atoms.size())),
                                   record.m_x, record.m_y);
    else if (!record.m_delocAtoms.empty())
        atom = new mkDelocAtom(SetOf(record.m_delocAtoms, std::int64_t(m_table.m_bonds.size())),
                               record.m_charge, record.m_x, record.m_y);
    else
        atom = mkNewAtom(element, record.m_x, record.m_y, record.m_z);
    // Set for all kinds, since two of the constructors above are not given the element.
    atom->m_type = element;
    if (symbol == "H+" || symbol == "h+") atom->m_charge = 1;
    const int index = m_molecule->AppendAtom(atom);
    // A plain atom cannot turn into a query atom in place, so MakeQueryAtom may exchange the
    // object. From here the atom is fetched by index again; the pointer from its creation may be
    // stale after the first query feature.
    auto query = [&]() { return m_molecule->MakeQueryAtom(index); };

    m_molecule->GetAtom(index)->m_xyz = Point3D(record.m_x, record.m_y, record.m_z);
    // A charge of 0 is not copied, so the charge given to "H+" above stays unless the record
    // states another.
    if (record.m_charge != 0) m_molecule->GetAtom(index)->m_charge = record.m_charge;
    if (record.m_radical != 0) m_molecule->GetAtom(index)->m_radical = CoreRadicalOfMDL(record.m_radical);
    if (record.m_isotope != 0) m_molecule->GetAtom(index)->m_mass = record.m_isotope;
    m_molecule->GetAtom(index)->m_mapNumber = record.m_atomMap;
    m_molecule->GetAtom(index)->m_label2 = record.m_value;
    // -1 says "no hydrogens", which the core holds as a label count of 0.
    if (record.m_hCount != 0)
        m_molecule->GetAtom(index)->m_labelHCount = record.m_hCount == -1 ? 0 : record.m_hCount;
    // The override is the valence plus one, which leaves 0 to mean that none is stated. 15 is the
    // file's way to write valence 0 and becomes 1; a valence of 4 becomes 5.
    if (record.m_valence == 15)
        m_molecule->GetAtom(index)->m_valenceOverride = 1;
    else if (record.m_valence != 0)
        m_molecule->GetAtom(index)->m_valenceOverride = record.m_valence + 1;
    // The count is an upper bound: 3 gives the range 0 to 3.
    if (record.m_substCount != 0) {
        mkQueryAtom* q = query();
        q->m_subCountKind = kmkSubCountUpTo;
        q->m_qSubCountRange = {0, record.m_substCount};
    }
    // -2 asks for the count as drawn, which cannot be known yet because the bonds are converted
    // after all atoms. -1 means exactly none and 1 to 4 are exact counts; other values set no
    // condition.
    if (record.m_ringBondCount == -2) {
        query();
        m_asDrawn.SetMember(index);
    } else if (record.m_ringBondCount == -1 || (record.m_ringBondCount >= 1 && record.m_ringBondCount <= 4)) {
        const std::int32_t count = record.m_ringBondCount == -1 ? 0 : record.m_ringBondCount;
        query()->m_qNumRingBonds = {count, count};
    }
    if (record.m_unsaturated) query()->m_qUnsaturation = 3;
    if (record.m_invRet != 0) {
        mkAtom* a = m_molecule->GetAtom(index);
        // The old bits are cleared first so that the two settings cannot both be present.
        a->AtomFlags = (a->AtomFlags & ~kmkAtomRxnStereoMask) | (record.m_invRet == 1 ? 0x4000u : 0x8000u);
    }
    if (record.m_h0) query()->m_qHCountRange = {0, 0};
    if (record.m_linkRepeat > 1) query()->m_repeatCount = {record.m_linkRepeat, record.m_linkRepeat};
    // Set members cannot be negative, so charges are shifted by the offset: -1 is stored as the
    // offset minus 1. Charges outside plus or minus the offset are left out.
    if (!record.m_chargeList.empty()) {
        // A charge-list query: the allowed charges as a charge set, the atom's charge the list marker.
        mkSet charges(0);
        for (std::int32_t charge : record.m_chargeList)
            if (charge >= -kMDLChargeListOffset && charge <= kMDLChargeListOffset)
                charges.SetMember(charge + kMDLChargeListOffset);
        mkQueryAtom* q = query();
        q->SetChargeList(charges);
        q->m_charge = kmkQueryChargeMarker;
    }
    // Comes after the charge list and so overrides its marker when both are given.
    if (record.m_anyCharge) query()->m_charge = 4095;
    // -1 means not stated, so a stated 0 does clear the bits.
    if (record.m_atomStereoExt != -1) {
        mkAtom* a = m_molecule->GetAtom(index);
        a->AtomFlags =
            (a->AtomFlags & ~kmkAtomNonGSterMask) |
            ((std::uint32_t(record.m_atomStereoExt) << kmkAtomNonGSterShift) & kmkAtomNonGSterMask);
    }
    // A range counts only when both ends are given, -1 meaning unset. These three tests run after
    // the single values above and replace the ranges those set for hydrogens, substituents and
    // repeats.
    if (record.m_hCountRange[0] != -1 && record.m_hCountRange[1] != -1)
        query()->m_qHCountRange = {record.m_hCountRange[0], record.m_hCountRange[1]};
    if (record.m_substCountRange[0] != -1 && record.m_substCountRange[1] != -1)
        query()->m_qSubCountRange = {record.m_substCountRange[0], record.m_substCountRange[1]};
    if (record.m_linkRange[0] != -1 && record.m_linkRange[1] != -1)
        query()->m_repeatCount = {record.m_linkRange[0], record.m_linkRange[1]};
    // An excluding list is turned into the set of elements it allows, so the set has one meaning
    // for both kinds. The elements as written are kept beside it, in their order.
    if (!record.m_atomList.empty()) {
        mkSet elements(kmkElementListSize);
        for (std::int32_t e : record.m_atomList)
            if (e >= 0 && e < kmkElementListSize) elements.SetMember(e);
        mkQueryAtom* q = query();
        q->SetElementList(record.m_listExclusive ? mkGetExcludedElements(elements) : elements);
        q->m_qListOrder = record.m_atomList;
        q->m_type = kmkElemList;
    }
    if (!label.empty()) m_molecule->GetAtom(index)->m_label = StripLabelFormatting(label);
}

// Needs all atoms in place, because the end numbers are checked against the atoms already in the
// molecule.
void MDLToMoleculeConverter::ConvertBond(const MDLBond& record) {
    // A type outside the known range is read as a single bond.
    const std::int32_t type = record.m_type >= 1 && record.m_type <= kMDLBondDative ? record.m_type : 1;
    // Types 5 to 7 allow two orders and become a list, filled in below; of the rest, 8 accepts any
    // order.
    const std::int32_t order = type <= 3                ? type
                               : type == 4              ? kmkOrderDeloc
                               : type <= 7              ? kmkOrderList
                               : type == kMDLBondDative ? kmkOrderDative
                                                        : kmkOrderAny;
    const std::int64_t atoms = m_molecule->GetNA();
    const std::int32_t a1 = AtomIndex(record.m_atom1, atoms), a2 = AtomIndex(record.m_atom2, atoms);
    mkBond* bond;
    // A plain bond has no room for a topology or a set of orders, so either of them calls for a
    // query bond even when the order is ordinary.
    if ((type >= 5 && type <= 8) || record.m_topology != 0 || !record.m_orderList.empty()) {
        auto* q = new mkQueryBond(a1, a2, order);
        if (order == kmkOrderList) {
            q->m_qOrders = mkSet(0);
            // Type 5 gives single or double, 6 single or delocalised, and 7 double or delocalised.
            q->m_qOrders.SetMember(type == 7 ? kmkOrderDouble : kmkOrderSingle);
            q->m_qOrders.SetMember(type == 5 ? kmkOrderDouble : kmkOrderDeloc);
        }
        q->m_qBondTopology = record.m_topology;
        // A list given in the record replaces the pair derived from the type.
        if (!record.m_orderList.empty()) q->m_qOrders = SetOf(record.m_orderList, kmkOrderList + 1);
        bond = q;
    } else {
        bond = mkNewBond(a1, a2, order);
    }
    bond->rxnCtrStatus = CoreRxnCenterOfMDL(record.m_rxnCenter);
    std::int32_t graphical = 0, descriptor = 0;
    // The same field is read by bond type: 1, 4 and 6 count on single bonds and 3 on double bonds,
    // and other combinations give no mark. An "either" single bond also clears the stereo setting
    // of its first atom.
    if (type == 1) {
        if (record.m_stereo == 1) {
            graphical = kmkGStereoUp;
        } else if (record.m_stereo == 6) {
            graphical = kmkGStereoDown;
        } else if (record.m_stereo == 4) {
            graphical = kmkGStereoEither;
            if (a1 >= 0) m_molecule->GetAtom(a1)->AtomFlags &= ~kmkAtomNonGSterMask;
        }
    } else if (type == 2 && record.m_stereo == 3) {
        graphical = kmkGStereoEither;
        descriptor = 3;
    }
    // The extended values win over those derived from the mark, even when they are 0, because -1
    // is what marks them unset.
    if (record.m_stereoExt != -1) graphical = record.m_stereoExt;
    if (record.m_bondStereoExt != -1) descriptor = record.m_bondStereoExt;
    bond->SetNonGSter(descriptor);
    bond->SetGStereo(graphical, -1);
    m_molecule->AppendBond(bond);
}

// Works in three passes: it makes an object or constraint per record with references still in
// table numbering, rewrites the references to core indices, and then places the objects whose
// position follows from a set of atoms. A record can name a later one, so rewriting has to wait
// until all are made.
void MDLToMoleculeConverter::Convert3DFeatures() {
    const std::int32_t atoms = m_molecule->GetNA();
    // Covers the records not yet read as well, so that a forward reference is not rejected.
    const std::int64_t limit = std::int64_t(atoms) + std::int64_t(m_table.m_features3D.size());
    // Atoms map to themselves; one entry per 3D record is appended below.
    std::vector<std::int32_t> numbering(static_cast<std::size_t>(atoms));
    for (std::int32_t i = 0; i < atoms; ++i)
        numbering[std::size_t(i)] = i;
    std::vector<std::int32_t> geometryAtoms;
    std::vector<std::size_t> constraints;

    for (const MDL3DFeature& feature : m_table.m_features3D) {
        std::vector<std::int32_t> basis;
        for (std::int32_t n : feature.m_basis)
            if (const std::int32_t index = AtomIndex(n, limit); index >= 0) basis.push_back(index);
        auto at = [&](std::size_t i) { return i < basis.size() ? basis[i] : -1; };
        const std::int32_t type = feature.m_type;
        std::int32_t made = -1;
        // Where the basis is stored depends on the type: -1 to -3, -6 and -8 use two references,
        // -7 the attachment set, and -4 and -5 the general set.
        if (type <= -1 && type >= -8 && !basis.empty()) {
            auto* object = new mkGeom3d(type);
            if (type >= -3 || type == -6 || type == -8) {
                object->m_a_0 = at(0);
                object->m_a_1 = at(1);
                if (type >= -3) object->m_val = feature.m_value1;
            } else if (type == -7) {
                object->m_varAttach.m_asAtoms = SetOf(basis, limit);
            } else {
                object->m_asMisc = SetOf(basis, limit);
            }
            object->m_label = feature.m_name;
            made = m_molecule->AppendAtom(object);
            geometryAtoms.push_back(made);
            // The object takes role and component from its first basis atom. If that reference
            // names another 3D object, the values of atom 0 are used.
            CarryReactionValues(at(0) >= 0 && at(0) < atoms ? at(0) : 0);
        } else if ((type == -9 || type == -12 || type == -15 || type == -16) && !basis.empty()) {
            mkConstraint constraint(type);
            // Type -16 keeps its first basis entry apart and puts the rest into a set. The others
            // take a fixed number of entries, 2, 3 or 4, and missing ones are -1.
            if (type == -16) {
                constraint.m_basis[0] = at(0);
                constraint.m_atoms = SetOf(std::vector<std::int32_t>(basis.begin() + 1, basis.end()), limit);
                constraint.m_kind16Option = feature.m_unconnectedOk;
            } else {
                const int count = type == -9 ? 2 : type == -12 ? 3 : 4;
                for (int k = 0; k < count; ++k)
                    constraint.m_basis[k] = at(std::size_t(k));
            }
            // The bounds travel as written (the writer puts the core's bounds out unchanged).
            constraint.m_rangeLow = feature.m_value1;
            constraint.m_rangeHigh = feature.m_value2;
            constraint.m_text = feature.m_name;
            // The position is kept rather than a pointer, since the vector can move its elements
            // as it grows.
            constraints.push_back(m_molecule->m_constraints.size());
            m_molecule->m_constraints.push_back(constraint);
        }
        // Runs for constraints and skipped records too, to keep the numbering aligned. With 10
        // atoms, a constraint and then a centroid, places 10 and 11 hold -1 and 10, so basis
        // number 12 leads to core atom 10.
        numbering.push_back(made);
    }

    // A basis number m + n (m the atoms of the table) names the object made from the n-th 3D record.
    auto map = [&](std::int32_t index) {
        return index >= 0 && std::size_t(index) < numbering.size() ? numbering[std::size_t(index)] : -1;
    };
    // Members whose record made no atom drop out of the set.
    auto mapSet = [&](mkSet& set) {
        mkSet mapped(0);
        for (int m = set.Next(); m >= 0; m = set.Next(m))
            if (map(m) >= 0) mapped.SetMember(map(m));
        set = mapped;
    };
    // The cast holds because geometryAtoms lists just the indices of objects created as mkGeom3d
    // above.
    for (std::int32_t index : geometryAtoms) {
        auto* object = static_cast<mkGeom3d*>(m_molecule->GetAtom(index));
        object->m_a_0 = map(object->m_a_0);
        object->m_a_1 = map(object->m_a_1);
        mapSet(object->m_asMisc);
        mapSet(object->m_varAttach.m_asAtoms);
    }
    for (std::size_t c : constraints) {
        mkConstraint& constraint = m_molecule->m_constraints[c];
        for (std::int32_t& b : constraint.m_basis)
            b = map(b);
        mapSet(constraint.m_atoms);
    }
    // Positions: the centre of the box (lines, planes) or the mean (centroids) of the basis atoms.
    for (std::int32_t index : geometryAtoms) {
        auto* object = static_cast<mkGeom3d*>(m_molecule->GetAtom(index));
        const mkSet& members = object->m_type == -7 ? object->m_varAttach.m_asAtoms : object->m_asMisc;
        if (members.IsEmpty() || (object->m_type != -7 && object->m_type != -4 && object->m_type != -5))
            continue;
        // The two centres differ when the atoms are unevenly spread: for x values 0, 0 and 3 the
        // box centre is 1.5 and the mean is 1.
        Point3D low(1e300, 1e300, 1e300), high(-1e300, -1e300, -1e300), sum(0, 0, 0);
        int count = 0;
        for (int m = members.Next(); m >= 0; m = members.Next(m)) {
            if (m >= m_molecule->GetNA()) continue;
            const Point3D& p = m_molecule->GetAtom(m)->m_xyz;
            low = Point3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Point3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            sum = Point3D(sum.x + p.x, sum.y + p.y, sum.z + p.z);
            ++count;
        }
        if (count == 0) continue;
        object->m_xyz = object->m_type == -7
                            ? Point3D(sum.x / count, sum.y / count, sum.z / count)
                            : Point3D((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    }
}

// Tests whether a contracted group's label, read as an element or residue, fits the mass of its
// contents. If it fits, the group becomes that plain type; if not, the label is kept but quoted.
// Labels outside the accepted numbers, or groups without a computed formula, are left as they are.
void MDLToMoleculeConverter::CheckContractedGroupLabel(std::int32_t index) {
    const MDLCoreHooks& hooks = MDLGetCoreHooks();
    mkAtom* atom = m_molecule->GetAtom(index);
    const std::int32_t e = mkPseudoElements().GetNumber(atom->m_label);
    if (e < 1 || e > 219 || e == 59 || !hooks.superatomFormula) return;
    double mass = 0.0;
    std::string formula;
    if (!hooks.superatomFormula(*m_molecule, index, mass, formula)) return;
    const double d = mass - hv::gPeriodicTable->GetMass(std::uint32_t(e)).GetValue();
    const bool residue = e >= 128 && e <= 218;
    // A residue may also differ by one of three fixed offsets, within 1 of each. Contents 13.5
    // lighter than the residue match, as -13.5 + 13.9 is 0.4.
    const bool match =
        std::fabs(d) <= 1.0 ||
        (residue && (std::fabs(d + 13.9) <= 1.0 || std::fabs(d + 29.9) <= 1.0 || std::fabs(d + 15.9) <= 1.0));
    if (match) {
        mkAtom* plain = mkNewAtom(e, 0, 0, 0);
        plain->CopyFrom(*atom);
        // Type and label are set after CopyFrom, which would otherwise bring back the old ones.
        plain->m_type = e;
        plain->m_label.clear();
        m_molecule->ReplaceAtom(index, plain);
        return;
    }
    mkErr warning(".w.Contracted group's label [%s] does not match true contents [%s]", atom->m_label.c_str(),
                  formula.c_str());
    warning.Report(16, 0);
    // The quotes set the label apart from the names looked up above: Ph becomes "Ph" with its
    // quotes.
    atom->m_label = "\"" + atom->m_label + "\"";
}

// Contracts the unexpanded superatom groups in two stages: new superatoms are added while the old
// atoms stay, and the replaced atoms are deleted together at the end. Table numbers therefore
// remain valid as indices throughout the loop.
void MDLToMoleculeConverter::ContractSGroups() {
    const MDLCoreHooks& hooks = MDLGetCoreHooks();
    std::vector<const MDLSGroup*> groups;
    for (const MDLSGroup& group : m_table.m_sgroups)
        groups.push_back(&group);
    // Sorted from small to large and walked backwards, so the largest group goes first and, among
    // equals, the one listed last. A group nested in one already contracted then finds its atoms
    // consumed and is skipped.
    std::stable_sort(groups.begin(), groups.end(), [](const MDLSGroup* a, const MDLSGroup* b) {
        return a->m_atoms.size() < b->m_atoms.size();
    });
    mkSet consumed(0), removed(0);
    const std::int64_t atoms = std::int64_t(m_table.m_atoms.size());
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const MDLSGroup& group = **it;
        if (group.m_type != kSGroupSUP || group.m_expanded || group.m_atoms.empty()) continue;
        // One atom needs no contraction, so the group name simply becomes its label. An unknown
        // atom labelled "CH3" becomes carbon, and an unknown atom without neighbours gets a type
        // of its own.
        if (group.m_atoms.size() == 1) {
            const std::int32_t index = AtomIndex(group.m_atoms.front(), atoms);
            if (index < 0) continue;
            mkAtom* atom = m_molecule->GetAtom(index);
            if (atom->m_type == kUnknownElement && atom->m_label == "CH3") {
                atom->m_type = 6;
                atom->m_label.clear();
            } else if (!group.m_subscript.empty()) {
                mkAdj* adjacency = m_molecule->GetAdj(kmkErrDest_Discard);
                if (atom->m_type == kUnknownElement && adjacency && adjacency->GetNumNeighbors(index) == 0)
                    atom->m_type = 232;
                atom->m_label = group.m_subscript;
            }
            continue;
        }
        mkSet members(0);
        // Atoms already taken by a larger group are left out, so no atom goes into two superatoms.
        for (std::int32_t number : group.m_atoms)
            if (const std::int32_t index = AtomIndex(number, atoms); index >= 0 && !consumed.IsMember(index))
                members.SetMember(index);
        if (members.IsEmpty() || !hooks.contractToSuperatom) continue;
        const std::int32_t superatom = hooks.contractToSuperatom(*m_molecule, members);
        if (superatom < 0) continue;
        // Done before the consistency test, because the superatom is in the atom list even if it
        // is rejected below.
        CarryReactionValues(members.Next());
        // Without a checking hook the contraction is accepted.
        if (!hooks.superatomIsConsistent || hooks.superatomIsConsistent(*m_molecule, superatom)) {
            consumed.UniteWith(members);
            if (!group.m_subscript.empty()) {
                m_molecule->GetAtom(superatom)->m_label = group.m_subscript;
                CheckContractedGroupLabel(superatom);
            }
        } else {
            // Just the new superatom is dropped; its members were not marked as consumed and stay
            // as ordinary atoms.
            removed.SetMember(superatom);
            mkCoreLog().Warnf("Ignoring defective S-Group");
        }
    }
    if (consumed.IsEmpty() && removed.IsEmpty()) return;
    mkNumberTable table;
    m_molecule->DeleteAtomsAndBonds(consumed.Union(removed), mkSet(0), true, true, &table, nullptr);
    std::vector<std::int32_t> roles, components, maps;
    // The table gives the new index for each old one, negative for deleted atoms. If entry 5 is 3,
    // the reaction values at place 5 move to place 3.
    for (std::size_t old = 0; old < table.size() && old < m_roles.size(); ++old) {
        const std::int32_t now = table[old];
        if (now < 0) continue;
        if (std::size_t(now) >= roles.size()) {
            roles.resize(std::size_t(now) + 1);
            components.resize(std::size_t(now) + 1);
            maps.resize(std::size_t(now) + 1);
        }
        roles[std::size_t(now)] = m_roles[old];
        components[std::size_t(now)] = m_components[old];
        maps[std::size_t(now)] = m_maps[old];
    }
    m_roles = std::move(roles);
    m_components = std::move(components);
    m_maps = std::move(maps);
}

// The order of steps matters: bonds refer to atoms by number, 3D records refer to atoms and to
// each other, and contraction comes after both because it renumbers. Null means that the size
// check or the connection check failed.
std::unique_ptr<mkMolecule> MDLToMoleculeConverter::Convert(mkErrDest errors) {
    if (!mkCheckStructureSize(m_table.m_atoms.size(), m_table.m_bonds.size(), errors)) return nullptr;
    hv::gPeriodicTable->EnsureLoaded();
    m_molecule = std::make_unique<mkMolecule>();
    m_roles.reserve(m_roles.size() + m_table.m_atoms.size());
    m_components.reserve(m_components.size() + m_table.m_atoms.size());
    m_maps.reserve(m_maps.size() + m_table.m_atoms.size());
    for (std::size_t i = 0; i < m_table.m_atoms.size(); ++i) {
        const MDLAtom& record = m_table.m_atoms[i];
        ConvertAtom(record, static_cast<std::int32_t>(i + 1));
        m_roles.push_back(record.m_rxnRole);
        m_components.push_back(record.m_rxnComponent);
        m_maps.push_back(record.m_atomMap);
    }
    for (const MDLBond& record : m_table.m_bonds)
        ConvertBond(record);
    Convert3DFeatures();
    ContractSGroups();

    // Waits until here because the counts depend on the bonds. Without the hook the count is 0.
    if (!m_asDrawn.IsEmpty()) {
        const MDLCoreHooks& hooks = MDLGetCoreHooks();
        for (int a = m_asDrawn.Next(); a >= 0; a = m_asDrawn.Next(a)) {
            if (a >= m_molecule->GetNA() || !m_molecule->GetAtom(a)->IsQuery()) continue;
            const std::int32_t count = hooks.ringBondCount ? hooks.ringBondCount(*m_molecule, a) : 0;
            static_cast<mkQueryAtom*>(m_molecule->GetAtom(a))->m_qNumRingBonds = {count, count};
        }
    }
    if (!m_molecule->CheckConnectionTable(2, errors)) return nullptr;
    // The valences are perceived only when some atom states its valence, which may not fall below the
    // atom's bond orders.
    mkVal* valences = nullptr;
    for (int a = 0; a < m_molecule->GetNA(); ++a) {
        mkAtom* atom = m_molecule->GetAtom(a);
        if (atom->m_valenceOverride == 0) continue;
        if (!valences) valences = m_molecule->GetVal();
        if (std::size_t(a) >= valences->m_bondOrderSum.size()) continue;
        const std::int32_t bondValence = valences->m_bondOrderSum[std::size_t(a)];
        // The override holds the valence plus one: a stated valence of 3 is stored as 4, and with
        // bond orders adding up to 4 it is raised to 5.
        if (atom->m_valenceOverride - 1 < bondValence) atom->m_valenceOverride = bondValence + 1;
    }
    if (m_table.m_chiral)
        m_molecule->MolFlags |= kmkMolChiral;
    else
        m_molecule->MolFlags &= ~kmkMolChiral;
    // Leaves the converter without a molecule, while its reaction vectors remain readable.
    return std::move(m_molecule);
}

// The reaction of a table carrying the maker's reaction tag, or the molecule back when no reaction can
// be built (no reaction builder: a warning to the table).
mkMolecule* BuildReactionFromComponents(std::unique_ptr<mkMolecule> molecule,
                                        const MDLToMoleculeConverter& converter, const MDLMolFile& table) {
    const MDLCoreHooks& hooks = MDLGetCoreHooks();
    const int atoms = molecule->GetNA();
    // A table whose atoms carry no component numbers (a V3000 table has no place for them) has no
    // reaction to build.
    const bool numbered = std::any_of(converter.m_components.begin(), converter.m_components.begin() + atoms,
                                      [](std::int32_t c) { return c != 0; });
    if (!hooks.buildReaction || !numbered) {
        const_cast<MDLMolFile&>(table).ReportWarning("Reaction read as a plain molecule.", -1, std::string());
        return molecule.release();
    }
    // Component numbers must run from 1 without gaps. The numbers 1, 2 and 4 give k = 3, so an
    // atom numbered 4 raises the error below, as does an atom numbered 0 among numbered ones.
    std::set<std::int32_t> distinct(converter.m_components.begin(), converter.m_components.begin() + atoms);
    const std::int32_t k = static_cast<std::int32_t>(distinct.size());
    if (k < 1 && atoms > 0) RaiseMkError("Rxn has no components");
    std::vector<mkSet> components(std::size_t(std::max(k, 0)), mkSet(0));
    // 255 marks a role not yet seen. Atoms overwrite one another here, so the last atom of a
    // component decides its role.
    std::vector<std::uint8_t> roles(components.size(), 255);
    for (int a = 0; a < atoms; ++a) {
        const std::int32_t c = converter.m_components[std::size_t(a)];
        if (c < 1 || c > k) RaiseMkError("Component #'ing error");
        components[std::size_t(c) - 1].SetMember(a);
        roles[std::size_t(c) - 1] = static_cast<std::uint8_t>(converter.m_roles[std::size_t(a)] & 0xFF);
    }
    // Adds the plus mark, 4, to components that follow another on their side: roles 1, 1, 2, 2
    // become 1, 5, 2, 6. The first product gets none because the component before it has the
    // reactant bit.
    for (std::size_t c = 1; c < roles.size(); ++c)
        if (roles[c] == 1 || (roles[c] == 2 && !(roles[c - 1] & 1))) roles[c] |= 4;
    for (std::uint8_t& role : roles)
        if (role == 255) role = 1;
    std::vector<std::int32_t> maps(converter.m_maps.begin(), converter.m_maps.begin() + atoms);
    mkMolecule* reaction = hooks.buildReaction(molecule.get(), components, roles, maps);
    // On success the reaction has taken the molecule over (it may be the same object).
    mkMolecule* built = molecule.release();
    return reaction ? reaction : built;
}

// The molecule of a table; `maps` (when given) receives the map number of every core atom. A table with
// the maker's reaction tag becomes a reaction unless `maps` is given.
mkMolecule* ConvertTable(const MDLMolFile* table, mkErrDest errors, std::vector<std::int32_t>* maps) {
    if (!table) return nullptr;
    MDLToMoleculeConverter converter(*table);
    std::unique_ptr<mkMolecule> molecule = converter.Convert(errors);
    if (!molecule) return nullptr;
    molecule->m_name = table->m_name;
    // With maps requested the table is one component of a reaction file, whose caller builds the
    // reaction itself.
    if (table->m_comment == "HVK_RXN" && !maps) {
        molecule->GetVal(); // the reaction builder takes the molecule with its valences perceived
        return BuildReactionFromComponents(std::move(molecule), converter, *table);
    }
    // Drops what was perceived during conversion, so that validation does not work from outdated
    // results.
    molecule->InvalidatePerception();
    mkErr* problems = nullptr;
    // Repairs are kept, but the problems found are collected and thrown away rather than passed to
    // the caller's errors.
    molecule->Validate(kmkValidateRepair, mkHolderDest(problems), kmkErrDest_Discard);
    mkDeleteError(&problems);
    if (maps) {
        maps->assign(converter.m_maps.begin(), converter.m_maps.end());
        // Makes the list as long as the atom list, so the caller can index it by atom.
        maps->resize(std::size_t(molecule->GetNA()), 0);
    }
    return molecule.release();
}
} // namespace

mkMolecule* MolFileToMolecule(const MDLMolFile* table, mkErrDest errors) {
    return ConvertTable(table, errors, nullptr);
}

// Merges all components into one molecule, reactants before products, while noting which atoms
// belong to which component, and then has the hook build the reaction. One component that fails to
// convert makes the whole result null. The caller owns the molecule returned.
mkMolecule* RxnFileToMolecule(const MDLRxnFile& reaction, mkErrDest errors) {
    auto whole = std::make_unique<mkMolecule>();
    std::vector<mkSet> components;
    std::vector<std::uint8_t> roles;
    std::vector<std::int32_t> maps;
    // Role 1 is a reactant and 2 a product. The test below masks out the plus mark, so a third
    // component still matches its side: three reactants and one product give 1, 5, 5, 2.
    auto add = [&](const MDLMolFile& table, std::uint8_t role) {
        std::vector<std::int32_t> tableMaps;
        std::unique_ptr<mkMolecule> part(ConvertTable(&table, errors, &tableMaps));
        if (!part) return false;
        mkNumberTable atoms;
        whole->AddFragment(*part, kmkFragmentMove, &atoms, nullptr, nullptr, 0);
        mkSet members(0);
        // The merged molecule has grown, so the list grows with it before the new atoms' numbers
        // are written at their merged indices.
        maps.resize(std::size_t(whole->GetNA()), 0);
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            if (atoms[a] < 0) continue;
            members.SetMember(atoms[a]);
            maps[std::size_t(atoms[a])] = a < tableMaps.size() ? tableMaps[a] : 0;
        }
        // A further component of its side is joined to the one before by a plus.
        if (!roles.empty() && (roles.back() & 3) == role) role |= 4;
        components.push_back(std::move(members));
        roles.push_back(role);
        return true;
    };
    for (const MDLMolFile& table : reaction.m_reactants)
        if (!add(table, 1)) return nullptr;
    for (const MDLMolFile& table : reaction.m_products)
        if (!add(table, 2)) return nullptr;
    const MDLCoreHooks& hooks = MDLGetCoreHooks();
    // Without a builder the caller still gets the merged molecule, as plain structures.
    if (!hooks.buildReaction || components.empty()) return whole.release();
    // The sets were made while the molecule was still growing; this brings them all to its final
    // atom count before the builder sees them.
    for (mkSet& set : components)
        set.Resize(whole->GetNA());
    mkMolecule* built = hooks.buildReaction(whole.get(), components, roles, maps);
    // On success the reaction has taken the molecule over (it may be the same object).
    mkMolecule* molecule = whole.release();
    return built ? built : molecule;
}
