// Pending pieces of the converter's driver, geometry services and write-back (being filled in).
#include "forcefield/convert/Vrt2DStructureConverter.h"

// The new molecule is stored before Clear is called, so Clear already runs with it in place. The
// second argument is ignored.
bool Vrt2DStructureConverter::Setup(mkMolecule* core, bool) { molecule = core; Clear(); return false; }
bool Vrt2DStructureConverter::Convert(bool, bool) { return false; }
bool Vrt2DStructureConverter::BuildRings() { return true; }
bool Vrt2DStructureConverter::BuildBlocks() { return true; }
bool Vrt2DStructureConverter::BuildRingBlocks() { return false; }
void Vrt2DStructureConverter::BuildChainBlocks() {}
void Vrt2DStructureConverter::LinkBlocks() {}
bool Vrt2DStructureConverter::BuildChainBlock(int) { return false; }
void Vrt2DStructureConverter::MarkChainTurns(int) {}
void Vrt2DStructureConverter::SplitChainBlock(int, std::vector<std::vector<vrtAtom*>>&) {}
void Vrt2DStructureConverter::ArrangeFragments() {}
void Vrt2DStructureConverter::LinkBondsToAtoms() {}
int Vrt2DStructureConverter::PerceiveBonds(double) { return 0; }
// Hands the current count back, whatever the element.
int Vrt2DStructureConverter::MaxBondElectrons(int, int current) { return current; }
void Vrt2DStructureConverter::OrderRingAtoms(int) {}
void Vrt2DStructureConverter::ExtendPath(vrtAtom*, vrtAtom*, std::vector<std::pair<vrtAtom*, vrtAtom*>>&,
                                         std::vector<vrtAtom*>&) {}
// The list is emptied, so nothing from an earlier block is left in it for the caller.
void Vrt2DStructureConverter::GetFusionAtoms(int, std::vector<vrtAtom*>& out) { out.clear(); }
void Vrt2DStructureConverter::AlignToInputGeometry() {}
double Vrt2DStructureConverter::AtomRadius(const vrtAtom*) { return 1.5; }
bool ConverterRect::IsEmpty() const { return true; }
bool ConverterRect::Include(const ConverterRect&) { return false; }

// The base starts with a null molecule and takes over the options by move; the core molecule
// arrives only through Setup in the body. Setup's answer is dropped, so a caller cannot learn it
// from the construction.
ModelStructureConvertor::ModelStructureConvertor(mkMolecule* core, bool keepGeometry, ConvertOptions options)
    : Vrt2DStructureConverter(nullptr, std::move(options)) {
    Setup(core, keepGeometry);
}
// Passes false for both flags and returns the answer of Convert as it is.
bool ModelStructureConvertor::Convert2DTo3D() { return Convert(false, false); }
// Preparation consists of adding the hydrogens, through the same converter that holds the
// molecule.
void ModelStructureConvertor::PrepareRectification() { AddAllHydrogens(); }
void ModelStructureConvertor::TransferToModel(ConnectionTable&, std::int32_t) {}
void ModelStructureConvertor::WriteToModel(ModelObjectSet&, bool) {}

int ChargeElectronShift(const std::string&, int) { return 0; }
bool IsOrganicElement(const std::string&) { return false; }
bool IsElectropositiveElement(const std::string&) { return false; }
bool HasThreeDCoordinates(const mkMolecule*) { return false; }
bool HasNonZeroZ(const mkMolecule*) { return false; }
void GetBoundingRect(const std::vector<vrtAtom*>&, ConverterRect&) {}
// The first rectangle is returned by value, so neither argument is changed.
ConverterRect UnionRect(const ConverterRect& a, const ConverterRect&) { return a; }
// The answer is the length of the list, 0 for an empty one; the atoms keep their positions.
int TranslateAtoms(const std::vector<vrtAtom*>& list, double, double) { return static_cast<int>(list.size()); }
double SignedAngle2D(const Point3D&, const Point3D&, const Point3D&) { return 0.0; }
