/*
 * Wraps a core molecule's atoms and bonds for the converter: positions are read from and written
 * straight to the core atom, while type, block, ring state and bond list are kept on the wrapper.
 * The counting and search methods walk that bond list and judge each bond by its far end. Bond
 * lengths start from the type pair's table length and are corrected by core order code, block and
 * ring state. Types, blocks and ring states must therefore be set before a length is asked for;
 * without types the table length comes back unchanged.
 */
#include "forcefield/convert/ConverterAtom.h"

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/ParameterSet.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(vrtAtom)
VERANTH_DEFINE_POOLED_ALLOCATOR(vrtBond)

namespace {
// The element number the core gives lone pairs (with the label "Lp").
constexpr std::int32_t kLonePairElement = 229;
constexpr int kCoreDelocalizedCode = 6;

// A lone pair needs both the element number and the label; either one alone falls through to the
// table lookup. Negative numbers become 0 first, since the unsigned cast would turn -1 into
// 4294967295. An atom named "?" still counts as real, because only "Lp" and "Du" are excluded
// there.
std::string SymbolOf(const mkAtom& core) {
    if (core.m_type == kLonePairElement && core.m_label == "Lp") return "Lp";
    if (!hv::gPeriodicTable) return "?";
    return hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(core.m_type < 0 ? 0 : core.m_type));
}
} // namespace

// Members are initialised in their declared order, and coreAtom is declared first, so the charge
// and symbol can be read through it. Moving it below them in the class would break this.
vrtAtom::vrtAtom(mkMolecule* molecule, int atomIndex)
    : coreAtom(molecule->GetAtom(atomIndex)), formalCharge(coreAtom->m_charge), symbol(SymbolOf(*coreAtom)),
      serialNumber(atomIndex + 1), index(atomIndex), partialCharge(static_cast<double>(coreAtom->m_charge)) {}

VrtBond* vrtAtom::GetBondAt(std::size_t i) const {
    return bonds[i];
}
VrtBond* vrtAtom::GetBond(std::size_t i) const {
    return bonds[i];
}

void vrtAtom::SetXYZ(double x, double y, double z) {
    coreAtom->XYZ() = Point3D(x, y, z);
}
void vrtAtom::SetXYZ(const Point3D& position) {
    coreAtom->XYZ() = position;
}

const Point3D& vrtAtom::GetXYZ() const {
    positionCache = coreAtom->GetXYZ();
    return positionCache;
}

std::int32_t vrtAtom::GetGeometryIndex() const {
    return atomType ? atomType->Geometry : 0;
}
bool vrtAtom::HasPolyhedralGeometry() const {
    return atomType && atomType->IsPolyhedralGeometry();
}
bool vrtAtom::HasSimpleGeometry() const {
    return atomType && atomType->IsSimpleGeometry();
}
bool vrtAtom::HasPlanarGeometry() const {
    return atomType && atomType->IsPlanarGeometry();
}
double vrtAtom::GetIdealBondAngle() const {
    return atomType ? atomType->GetIdealBondAngle() : 0.0;
}

int vrtAtom::CountRealBonds() const {
    int count = 0;
    for (const vrtBond* bond : bonds)
        if (bond->JoinsRealAtoms()) ++count;
    return count;
}

vrtBond* vrtAtom::GetFirstRealBond() const {
    for (vrtBond* bond : bonds)
        if (bond->JoinsRealAtoms()) return bond;
    return nullptr;
}

// The count of exactly one guarantees that GetFirstRealBond finds a bond here. Types are compared
// by address, so both pointers must come from the same table.
bool vrtAtom::IsFiller() const {
    if (!atomType || CountRealBonds() != 1) return false;
    const vrtAtom* neighbour = GetFirstRealBond()->Other(this);
    return neighbour && neighbour->rectificationType == atomType;
}

int vrtAtom::CountLonePairs() const {
    int count = 0;
    for (const vrtBond* bond : bonds) {
        const vrtAtom* other = bond->Other(this);
        if (other && other->symbol == "Lp") ++count;
    }
    return count;
}

// Reads the core order codes, not the delocalized flag. A ring carbon with two bonds of code 6
// gets 1 + 1 = 2, the same as one with a written double and a single bond.
int vrtAtom::GetPiBondWeight() const {
    int weight = 0;
    for (const vrtBond* bond : bonds) {
        switch (bond->CoreOrder()) {
        case 2:
            weight += 2;
            break;
        case 3:
            weight += 4;
            break;
        case 6:
            weight += 1;
            break;
        default:
            break;
        }
    }
    return weight;
}

vrtBond* vrtAtom::FindBondTo(const VrtAtom* neighbour) const {
    for (vrtBond* bond : bonds)
        if (bond->Other(this) == neighbour) return bond;
    return nullptr;
}

// The answer is true even when nothing was collected, so callers must look at the list. Blocks are
// compared by number, so two atoms still at -1 pass as one block.
bool vrtAtom::CollectBonds(std::vector<vrtBond*>& out, int mode, bool sameBlockOnly) const {
    out.clear();
    for (vrtBond* bond : bonds) {
        const vrtAtom* other = bond->Other(this);
        if (!other) continue;
        if (mode == 1 && !other->visited) continue;
        if (mode != 0 && mode != 1 && other->visited) continue;
        if (sameBlockOnly && other->block != block) continue;
        out.push_back(bond);
    }
    return true;
}

// The count covers the whole bond list, the excluded atom included: with three bonds and one
// neighbour excluded, two atoms are listed and 3 is returned.
int vrtAtom::GetNeighbours(std::vector<vrtAtom*>& out, const VrtAtom* excluded) const {
    out.clear();
    for (const vrtBond* bond : bonds) {
        vrtAtom* other = bond->Other(this);
        if (other != excluded) out.push_back(other);
    }
    return static_cast<int>(bonds.size());
}

// Marks are set but not cleared, so marks made before a change of blocks stay.
void vrtAtom::MarkInBlockBonds() {
    for (vrtBond* bond : bonds) {
        const vrtAtom* other = bond->Other(this);
        if (other && other->block == block) bond->inBlock = 1;
    }
}

// The order is copied once here, whereas CoreOrder reads the core bond anew at each call; a later
// change to the core bond shows only there.
vrtBond::vrtBond(vrtAtom* first, vrtAtom* second, mkBond* core, std::int32_t position)
    : atom1(first), atom2(second), coreBond(core), index(position), order(core ? core->m_order : 0) {}

int vrtBond::CoreOrder() const {
    return coreBond ? coreBond->m_order : 0;
}

double vrtBond::ConjugatedSingleLength(double tableLength) const {
    constexpr double kConjugatedSingle = 1.47;
    const auto trigonalCarbon = [](const vrtAtom* atom) {
        return atom && atom->symbol == "C" && atom->HasPlanarGeometry();
    };
    // The planar test fails for an atom without a type, so past this line both types can be read
    // without a null check.
    if (!IsTrueSingle() || !trigonalCarbon(atom1) || !trigonalCarbon(atom2)) return tableLength;
    // Two aromatic carbons of one block: a written single bond of the ring's Kekule form, not a bond
    // between two rings. A bond inside a ring system keeps the table's length, the one the ring-block
    // optimiser closes the rings with (strained fused systems fold onto themselves at other lengths).
    const auto aromatic = [](const vrtAtom* atom) { return atom->atomType->Delocalized > 0; };
    if (aromatic(atom1) && aromatic(atom2) && atom1->block == atom2->block) return tableLength;
    if (atom1->block == atom2->block && atom1->ringState > 0 && atom2->ringState > 0) return tableLength;
    // The constant is a lower bound: 1.34 or an unknown 0 becomes 1.47, while 1.50 stays.
    return tableLength > kConjugatedSingle ? tableLength : kConjugatedSingle;
}

double vrtBond::NaturalLength(double tableLength) const {
    const auto trigonalCarbon = [](const vrtAtom* atom) {
        return atom && atom->symbol == "C" && atom->HasPlanarGeometry();
    };
    // With nothing to scale from, the conjugated rule can still supply 1.47 for an unknown length.
    if (tableLength == 0.0 || !atom1 || !atom2 || !atom1->atomType || !atom2->atomType || !gConjBondsTable)
        return ConjugatedSingleLength(tableLength);
    const int code = CoreOrder();
    const bool oneBlock = atom1->block == atom2->block;
    const bool aromatic =
        code == kCoreDelocalizedCode || delocalized ||
        (code == 1 && atom1->atomType->Delocalized > 0 && atom2->atomType->Delocalized > 0 && oneBlock);
    // A conjugated single bond between trigonal carbons of a chain, or between two blocks, has its own
    // length; inside a ring system it is the ring's single bond at pi order 1, as the ring closes it.
    if (IsTrueSingle() && trigonalCarbon(atom1) && trigonalCarbon(atom2) &&
        (aromatic || !oneBlock || atom1->ringState <= 0 || atom2->ringState <= 0))
        return ConjugatedSingleLength(tableLength);
    const ConjBondsRecord* pi =
        gConjBondsTable->FindParameters(atom1->atomType->TypeNumber, atom2->atomType->TypeNumber);
    if (!pi) return tableLength;
    // The written code is tested before the aromatic flag, so a bond of code 2 takes order 2 even
    // inside an aromatic ring.
    const double order = code == 2 ? 2.0 : code == 3 ? 3.0 : aromatic ? 1.5 : 1.0;
    return LengthAtBondOrder(tableLength, pi->DLength, order, code == 3);
}

bool vrtBond::JoinsRealAtoms() const {
    return atom1 && atom2 && atom1->IsRealAtom() && atom2->IsRealAtom();
}

// Looser than JoinsRealAtoms: a missing end or a lone pair passes, and only "Du" fails.
bool vrtBond::HasNoDummyEnd() const {
    return !(atom1 && atom1->IsDummy()) && !(atom2 && atom2->IsDummy());
}
