// Temporary stand-ins for the placement engine and the conversion checks, so that the converter links while
// those are built; the placement engine's and the report's own sources replace this file.
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/params/AtomTypeEntry.h"

// Carries out the converter's bookkeeping, while the geometric searches give fixed answers. Flag
// setting, translation and the reset of placement state act on the atoms themselves; the methods
// that would place a neighbour return false and leave the caller's point as it was. Block, link
// and whole-structure marking all write the same visited field of an atom, so the latest call
// decides its value.
void Vrt2DStructureConverter::ConverterBlock::SetAtomsVisited(bool flag) {
    for (vrtAtom* atom : atoms) atom->visited = flag ? 1 : 0;
}
// A link may have no second atom; such a link is skipped.
void Vrt2DStructureConverter::ConverterBlock::SetLinkAtomsVisited(bool flag) {
    for (BlockBond& link : links)
        if (link.atom2) link.atom2->visited = flag ? 1 : 0;
}
void Vrt2DStructureConverter::ConverterBlock::Translate(const Point3D& offset) {
    for (vrtAtom* atom : atoms) {
        // The three sums are worked out before SetXYZ runs, so p may refer to the atom's own
        // position.
        const Point3D& p = atom->GetXYZ();
        atom->SetXYZ(p.x + offset.x, p.y + offset.y, p.z + offset.z);
    }
}
void Vrt2DStructureConverter::ConverterBlock::Rotate(const Point3D&, const Point3D&, double) {}

void Vrt2DStructureConverter::AssignGeometryClasses() {
    for (vrtAtom* atom : atoms) {
        atom->placed = 0;
        // An atom without a type keeps the typeNumber it had, though its placed flag is still
        // cleared.
        if (atom->atomType) atom->typeNumber = atom->atomType->TypeNumber;
    }
}
void Vrt2DStructureConverter::SetAllVisited(bool flag) {
    for (vrtAtom* atom : atoms) atom->visited = flag ? 1 : 0;
}
void Vrt2DStructureConverter::MoveToDistance(const Point3D&, double, Point3D&) {}
void Vrt2DStructureConverter::RotateAboutAxis(const Point3D&, const Point3D& point, const Point3D&, double,
                                              Point3D& result) {
    // The point comes back unturned whatever the angle, so result is set even here, unlike in
    // MoveToDistance.
    result = point;
}
// SettleShape takes an ideal of 0.0 as no range to test, so there only the change in length limits
// a bond: 1.50 to 1.54 passes, 1.50 to 1.56 does not.
double Vrt2DStructureConverter::IdealBondLength(const vrtAtom*, const vrtAtom*) { return 0.0; }
double Vrt2DStructureConverter::BondLength(const vrtBond*) { return 0.0; }
double Vrt2DStructureConverter::CovalentBondLength(const vrtBond*) { return 0.0; }
bool Vrt2DStructureConverter::PlaceNeighbour(vrtAtom*, vrtAtom*, Point3D&, bool) { return false; }
bool Vrt2DStructureConverter::PlaceTerminal(vrtAtom*, vrtAtom*, Point3D&) { return false; }
bool Vrt2DStructureConverter::PlaceLinear(vrtAtom*, vrtAtom*, Point3D&) { return false; }
bool Vrt2DStructureConverter::PlaceTrigonal(vrtAtom*, vrtAtom*, Point3D&, bool) { return false; }
bool Vrt2DStructureConverter::PlaceTetrahedral(vrtAtom*, vrtAtom*, Point3D&, bool) { return false; }
bool Vrt2DStructureConverter::PlaceOctahedral(vrtAtom*, vrtAtom*, Point3D&) { return false; }
bool Vrt2DStructureConverter::GetNeighbourPlane(vrtAtom*, vrtAtom*, Point3D&, Point3D&) { return false; }
// With false for every atom, Configuration records handedness only at centres of four or more
// neighbours whose unit triple product exceeds 0.2 in size.
bool Vrt2DStructureConverter::IsStereoCentre(const vrtAtom*) { return false; }
int Vrt2DStructureConverter::FindCoreBond(const vrtAtom*, const vrtAtom*) const { return -1; }
bool Vrt2DStructureConverter::HasBondStereo(const vrtAtom*, const vrtAtom*) { return false; }
bool Vrt2DStructureConverter::IsCisAcrossBond(const vrtAtom*, const vrtAtom*, const vrtAtom*, const vrtAtom*) {
    return false;
}
mkStereo_sp3* Vrt2DStructureConverter::MakeCentreStereoModel(const vrtAtom*, const vrtAtom*, const vrtAtom*,
                                                             const vrtAtom*, const vrtAtom*, int) {
    return nullptr;
}
bool Vrt2DStructureConverter::CheckCentreStereo(const vrtAtom*, const vrtAtom*, const vrtAtom*, const vrtAtom*) {
    return true;
}
// Marks the atoms of ring-system blocks without moving them; other atoms keep their flags, and the
// result is true even with no blocks.
bool Vrt2DStructureConverter::ApplyRingTemplates() {
    for (ConverterBlock& block : blocks)
        if (block.kind == kRingSystemBlock) block.SetAtomsVisited(true);
    return true;
}
void Vrt2DStructureConverter::RunRingBlockOptimiser(int) {}
void Vrt2DStructureConverter::AttachBlock(int, vrtAtom*, vrtAtom*) {}
// Zero or one block gives false, two or more give true; no block is moved.
bool Vrt2DStructureConverter::PlaceBlocks() { return blocks.size() >= 2; }
int Vrt2DStructureConverter::AddHydrogens(vrtAtom*) { return 0; }
int Vrt2DStructureConverter::AddAllHydrogens() { return 0; }

void Vrt2DStructureConverter::CheckConversion() { message = "<conversionResults/>"; }
