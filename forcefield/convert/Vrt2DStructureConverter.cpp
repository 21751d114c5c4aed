#include "forcefield/convert/Vrt2DStructureConverter.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/params/AtomTypeEntry.h"
#include "forcefield/params/ParameterSet.h"

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string LimitText(const std::string& stage, double elapsed, double limit) {
    char text[160];
    std::snprintf(text, sizeof text, "the conversion ran out of time in %s after %.2f s (limit %.2f s)",
                  stage.c_str(), elapsed, limit);
    return text;
}

std::uintptr_t TyperKey(const VrtFFAtomTyper* typer) { return reinterpret_cast<std::uintptr_t>(typer); }
}  // namespace

ConversionTimeLimit::ConversionTimeLimit(const std::string& stage, double elapsedSeconds, double limitSeconds)
    : std::runtime_error(LimitText(stage, elapsedSeconds, limitSeconds)), stage_(stage), elapsed_(elapsedSeconds) {}

Vrt2DStructureConverter::BlockBond::BlockBond(mkBond* core, vrtAtom* inside, vrtAtom* outside,
                                              std::int32_t outsideBlock)
    : vrtBond(nullptr, outside, core), insideAtom(inside), otherBlock(outsideBlock) {}

Vrt2DStructureConverter::Vrt2DStructureConverter(CqvTblAtomType* table, ConvertOptions options)
    : timer(hvTimer::kTickCount | hvTimer::kProcessTime),
      atomTypeTable(table ? table : gBuildingAtomTypeTable) {
    SetOptions(std::move(options));
    timer.Start();
}

Vrt2DStructureConverter::~Vrt2DStructureConverter() { Clear(); }

void Vrt2DStructureConverter::SetOptions(ConvertOptions options) {
    options_ = std::move(options);
    if (!options_.clock) options_.clock = SteadySeconds;
    startSeconds_ = options_.clock();
}

double Vrt2DStructureConverter::ElapsedSeconds() const { return options_.clock() - startSeconds_; }

void Vrt2DStructureConverter::Checkpoint(const char* stage) {
    if (options_.timeLimitSeconds <= 0.0) return;
    const double elapsed = ElapsedSeconds();
    if (elapsed > options_.timeLimitSeconds) throw ConversionTimeLimit(stage, elapsed, options_.timeLimitSeconds);
}

void Vrt2DStructureConverter::Clear() {
    for (vrtAtom* atom : atoms) delete atom;
    for (vrtAtom* atom : droppedAtoms_) delete atom;
    for (vrtBond* bond : bonds) delete bond;
    atoms.clear();
    droppedAtoms_.clear();
    bonds.clear();
    rings.clear();
    blocks.clear();
}

void Vrt2DStructureConverter::SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) {
    std::vector<VrtFFAtomType*>& types = atomTypesByTyper[TyperKey(typer)];
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    // Atoms added after the first set (hydrogens) grow the vector.
    if (types.size() < atoms.size()) types.resize(atoms.size(), nullptr);
    if (i >= types.size()) types.resize(i + 1, nullptr);
    types[i] = type;
}

VrtFFAtomType* Vrt2DStructureConverter::GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) {
    const auto found = atomTypesByTyper.find(TyperKey(typer));
    if (found == atomTypesByTyper.end() || !atom || atom->GetIndex() < 0) return nullptr;
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    return i < found->second.size() ? found->second[i] : nullptr;
}

void Vrt2DStructureConverter::SetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, double charge) {
    std::vector<double>& charges = chargesByTyper[TyperKey(typer)];
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    if (charges.size() < atoms.size()) charges.resize(atoms.size(), 0.0);
    if (i >= charges.size()) charges.resize(i + 1, 0.0);
    charges[i] = charge;
}

double Vrt2DStructureConverter::GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom) {
    const auto found = chargesByTyper.find(TyperKey(typer));
    if (found == chargesByTyper.end() || !atom || atom->GetIndex() < 0) return 0.0;
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    return i < found->second.size() ? found->second[i] : 0.0;
}

VrtAtom* Vrt2DStructureConverter::GetCTAtom(int n) {
    return n >= 0 && n < GetNumAtoms() ? atoms[static_cast<std::size_t>(n)] : nullptr;
}

mkAtom* Vrt2DStructureConverter::GetMolAtom(VrtAtom* atom) {
    if (!molecule || !atom || atom->GetIndex() < 0 || atom->GetIndex() >= molecule->GetNA()) return nullptr;
    return molecule->GetAtom(atom->GetIndex());
}

int Vrt2DStructureConverter::GetMolAtomIndex(VrtAtom* atom) { return atom ? atom->GetIndex() : -1; }

VrtBond* Vrt2DStructureConverter::GetCTBond(int n) {
    return n >= 0 && n < GetNumBonds() ? bonds[static_cast<std::size_t>(n)] : nullptr;
}

mkBond* Vrt2DStructureConverter::GetMolBond(VrtBond* bond) {
    const auto* own = static_cast<vrtBond*>(bond);
    if (!molecule || !own || own->index < 0 || own->index >= molecule->GetNB()) return nullptr;
    return molecule->GetBond(own->index);
}

int Vrt2DStructureConverter::GetMolBondIndex(VrtBond* bond) {
    for (std::size_t j = 0; j < bonds.size(); ++j)
        if (bonds[j] == bond) return static_cast<int>(j);
    return -1;
}
