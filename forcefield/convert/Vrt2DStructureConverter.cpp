/*
 * Turns a core molecule into blocks of atoms and gives them 3D positions. Setup pairs each core
 * atom and bond with a converter object of the same index, types the atoms and divides them into
 * ring-system and chain blocks joined by links. Convert then places the ring blocks, grows the
 * chain blocks, joins them and sets separate fragments side by side. The lookups rest on the index
 * pairing, so the core's slots must not shift between the two calls. A spent time limit is thrown
 * as an exception, which both calls turn into a false return and a failure text.
 */
#include "forcefield/convert/Vrt2DStructureConverter.h"

#include <cmath>
#include <cstdio>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkDekek.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "compat/clock/Clock.h"
#include "forcefield/perception/VrtPerception.h"
#include "forcefield/typing/VrtOldAtomTypeSetter.h"
#include "model/containers/ProcessSwitches.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"

namespace {
// The process's monotonic clock, read through its one replaceable source, so that a test driving time by
// hand drives the conversion's limit too.
double SteadySeconds() {
    return static_cast<double>(compat::clock::SteadyMs()) / 1000.0;
}

// snprintf cuts the text to the buffer and ends it with a null, so a very long stage name costs
// the end of the message.
std::string LimitText(const std::string& stage, double elapsed, double limit) {
    char text[160];
    std::snprintf(text, sizeof text, "the 3D build ran out of time (in %s, after %.2f s of %.2f s)",
                  stage.c_str(), elapsed, limit);
    return text;
}

// The typer's address is the key, so each typer object has its own lists of types and charges, and
// two typers can label the same atom differently.
std::uintptr_t TyperKey(const VrtFFAtomTyper* typer) {
    return reinterpret_cast<std::uintptr_t>(typer);
}

constexpr int kCoreDelocalizedOrder = 6;
constexpr std::uint32_t kKekuleLimitMs = 5000;

// An aromatic input's delocalised bonds are solved first keeping the hydrogen counts its reader gave (the
// [nH] of a SMILES) and each charge on its atom, so that no hydrogen or charge moves to another atom of the
// ring system (benzofuroxan's [n+] stays the N-oxide). The perception solves what this leaves, as before,
// without them.
void SolveKeepingHydrogenCounts(mkMolecule& core) {
    // The search stops at the first delocalised bond, and a molecule without one skips the solver.
    // Bonds are used without a null test because Setup closes up empty slots before it calls this.
    bool delocalized = false;
    for (int j = 0; j < core.GetNB() && !delocalized; ++j)
        delocalized = core.GetBond(j)->m_order == kCoreDelocalizedOrder;
    if (!delocalized) return;
    // This limit counts processor time for the solver alone. It is separate from the conversion's
    // own limit, which is tested only at checkpoints.
    hvTimeout limit(kKekuleLimitMs, false, hvTimer::kProcessTime);
    mkDekekRequest request(core, kmkDekek_Default | kmkDekek_UseIncomingLabelH | kmkDekek_KeepChargesInPlace,
                           &limit, false);
    mkDekekulize(request);
}
} // namespace

ConversionTimeLimit::ConversionTimeLimit(const std::string& stage, double elapsedSeconds, double limitSeconds)
    : std::runtime_error(LimitText(stage, elapsedSeconds, limitSeconds)), stage_(stage),
      elapsed_(elapsedSeconds) {}

// The base bond gets null as its first atom. Code that follows a link must take the near end from
// insideAtom, and otherBlock is an index into blocks, not a pointer, so it holds when that vector
// grows.
Vrt2DStructureConverter::BlockBond::BlockBond(mkBond* core, vrtAtom* inside, vrtAtom* outside,
                                              std::int32_t outsideBlock)
    : vrtBond(nullptr, outside, core), insideAtom(inside), otherBlock(outsideBlock) {}

// A null table falls back to the global one. If that is null too, Setup skips its typing step.
Vrt2DStructureConverter::Vrt2DStructureConverter(CqvTblAtomType* table, ConvertOptions options)
    : timer(0), atomTypeTable(table ? table : gBuildingAtomTypeTable) {
    SetOptions(std::move(options));
    // The stopwatch serves only the quality check; reading the processor clock is a system call, too dear
    // for every molecule of a file read in bulk.
    if (GetProcessSwitches().checkConversionQuality)
        timer = hvTimer(hvTimer::kTickCount | hvTimer::kProcessTime);
}

Vrt2DStructureConverter::~Vrt2DStructureConverter() {
    Clear();
}

// Also restarts the time limit: the start is read from the clock just chosen, so elapsed time runs
// from the latest call here, not from Setup or Convert. The default clock must be filled in before
// that reading.
void Vrt2DStructureConverter::SetOptions(ConvertOptions options) {
    options_ = std::move(options);
    if (!options_.clock) options_.clock = SteadySeconds;
    startSeconds_ = options_.clock();
}

double Vrt2DStructureConverter::ElapsedSeconds() const {
    return options_.clock() - startSeconds_;
}

// The limit works only where this is called, so a long step between two checkpoints can overrun
// it. With a limit of 5 s, 5.0 s passes and 5.2 s throws; a limit of zero or less turns the test
// off.
void Vrt2DStructureConverter::Checkpoint(const char* stage) {
    if (options_.timeLimitSeconds <= 0.0) return;
    const double elapsed = ElapsedSeconds();
    if (elapsed > options_.timeLimitSeconds)
        throw ConversionTimeLimit(stage, elapsed, options_.timeLimitSeconds);
}

// Atoms and bonds are owned here, while rings and blocks only borrow their pointers. An atom must
// stand in one of the two atom lists, not both, or it would be deleted twice; Setup empties atoms
// after copying its pointers to droppedAtoms_ for this reason.
void Vrt2DStructureConverter::Clear() {
    for (vrtAtom* atom : atoms)
        delete atom;
    for (vrtAtom* atom : droppedAtoms_)
        delete atom;
    for (vrtBond* bond : bonds)
        delete bond;
    atoms.clear();
    droppedAtoms_.clear();
    bonds.clear();
    rings.clear();
    blocks.clear();
    atomStereoOpen.clear();
    bondStereoOpen.clear();
}

// Needs a non-null atom with an index of zero or more. The list is stored by atom index, so it
// follows the order of atoms.
void Vrt2DStructureConverter::SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) {
    std::vector<VrtFFAtomType*>& types = atomTypesByTyper[TyperKey(typer)];
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    // Atoms added after the first set (hydrogens) grow the vector.
    if (types.size() < atoms.size()) types.resize(atoms.size(), nullptr);
    // Covers an atom not yet in the list of atoms: with 10 atoms and index 12 the vector grows to
    // 13, and the entries between stay null.
    if (i >= types.size()) types.resize(i + 1, nullptr);
    types[i] = type;
}

// Uses find rather than the index operator, so a query adds no empty list for an unknown typer.
// Null is the answer for an unknown typer, an atom out of range and an atom not yet typed alike.
VrtFFAtomType* Vrt2DStructureConverter::GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) {
    const auto found = atomTypesByTyper.find(TyperKey(typer));
    if (found == atomTypesByTyper.end() || !atom || atom->GetIndex() < 0) return nullptr;
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    return i < found->second.size() ? found->second[i] : nullptr;
}

// Grows its list as SetAtomType does, with 0.0 in the new entries, and has the same needs of the
// atom.
void Vrt2DStructureConverter::SetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, double charge) {
    std::vector<double>& charges = chargesByTyper[TyperKey(typer)];
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    if (charges.size() < atoms.size()) charges.resize(atoms.size(), 0.0);
    if (i >= charges.size()) charges.resize(i + 1, 0.0);
    charges[i] = charge;
}

// A result of 0.0 can mean a neutral atom or one whose charge was not set; callers cannot tell the
// two apart here.
double Vrt2DStructureConverter::GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom) {
    const auto found = chargesByTyper.find(TyperKey(typer));
    if (found == chargesByTyper.end() || !atom || atom->GetIndex() < 0) return 0.0;
    const std::size_t i = static_cast<std::size_t>(atom->GetIndex());
    return i < found->second.size() ? found->second[i] : 0.0;
}

VrtAtom* Vrt2DStructureConverter::GetCTAtom(int n) {
    return n >= 0 && n < GetNumAtoms() ? atoms[static_cast<std::size_t>(n)] : nullptr;
}

// The index is tested against the core's present atom count, so a converter atom numbered past the
// core's last atom gives null.
mkAtom* Vrt2DStructureConverter::GetMolAtom(VrtAtom* atom) {
    if (!molecule || !atom || atom->GetIndex() < 0 || atom->GetIndex() >= molecule->GetNA()) return nullptr;
    return molecule->GetAtom(atom->GetIndex());
}

int Vrt2DStructureConverter::GetMolAtomIndex(VrtAtom* atom) {
    return atom ? atom->GetIndex() : -1;
}

VrtBond* Vrt2DStructureConverter::GetCTBond(int n) {
    return n >= 0 && n < GetNumBonds() ? bonds[static_cast<std::size_t>(n)] : nullptr;
}

mkBond* Vrt2DStructureConverter::GetMolBond(VrtBond* bond) {
    const auto* own = static_cast<vrtBond*>(bond);
    if (!molecule || !own || own->index < 0 || own->index >= molecule->GetNB()) return nullptr;
    return molecule->GetBond(own->index);
}

// Compares addresses and does not read the index stored in the bond, so the cost grows with the
// number of bonds. A bond that is not in the list gives -1.
int Vrt2DStructureConverter::GetMolBondIndex(VrtBond* bond) {
    for (std::size_t j = 0; j < bonds.size(); ++j)
        if (bonds[j] == bond) return static_cast<int>(j);
    return -1;
}

void Vrt2DStructureConverter::LinkBondsToAtoms() {
    // Each atom's list takes its bonds in one allocation rather than regrowing bond by bond (atoms found by
    // their place in the list; one elsewhere simply grows).
    std::vector<std::uint32_t> degree(atoms.size(), 0);
    // An atom is counted only if the list holds that same atom at its index; otherwise a stray
    // index would add to another atom's count.
    auto place = [&](const vrtAtom* atom) -> std::uint32_t* {
        const auto at = static_cast<std::size_t>(atom->index);
        return atom->index >= 0 && at < atoms.size() && atoms[at] == atom ? &degree[at] : nullptr;
    };
    for (const vrtBond* bond : bonds)
        for (const vrtAtom* end : {bond->atom1, bond->atom2})
            if (std::uint32_t* count = place(end)) ++*count;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (degree[i] > 0) atoms[i]->bonds.reserve(atoms[i]->bonds.size() + degree[i]);
    for (vrtBond* bond : bonds) {
        bond->atom1->AddBond(bond);
        bond->atom2->AddBond(bond);
    }
}

// Clears the previous structure first, so one converter can serve several molecules in turn. The
// core is borrowed but not left untouched: its slots may be compacted, bonds perceived and
// delocalised bonds solved. Except where the perception step fails, a false return for a molecule
// with atoms comes with a text in failure_, and setupFailed_ then makes Convert refuse to run.
bool Vrt2DStructureConverter::Setup(mkMolecule* core, bool keepGeometry) {
    molecule = core;
    Clear();
    failure_.clear();
    setupFailed_ = false;
    if (!molecule || molecule->GetNA() == 0) return false;
    try {
        // The converter's lists pair with the core's slots one to one: empty slots are closed up first.
        bool holes = false;
        for (int i = 0; i < molecule->GetNA() && !holes; ++i)
            holes = !molecule->GetAtom(i);
        for (int j = 0; j < molecule->GetNB() && !holes; ++j)
            holes = !molecule->GetBond(j);
        // Compacting can renumber atoms and bonds, so indices a caller took from the core before
        // this call may no longer hold.
        if (holes) molecule->Compact();
        // Only a molecule with no bonds at all qualifies; one given bond is enough to take the
        // input's bonding as it stands.
        if (options_.perceiveMissingBonds && molecule->GetNA() >= 2 && molecule->GetNB() == 0)
            PerceiveBonds(0.1);
        // Has to come before the loop below, which copies each bond's order from the core.
        SolveKeepingHydrogenCounts(*molecule);

        atoms.reserve(static_cast<std::size_t>(molecule->GetNA()));
        bonds.reserve(static_cast<std::size_t>(molecule->GetNB()));
        for (int i = 0; i < molecule->GetNA(); ++i)
            atoms.push_back(new vrtAtom(molecule, i));
        for (int j = 0; j < molecule->GetNB(); ++j) {
            mkBond* core = molecule->GetBond(j);
            auto* bond = new vrtBond(atoms[static_cast<std::size_t>(core->m_iatm1)],
                                     atoms[static_cast<std::size_t>(core->m_iatm2)], core, j);
            // Orders 1 to 3 are copied and others become 0. A core order of 6 therefore gives
            // order 0 with delocalized set to 1, and a double bond gives 2 and 0.
            bond->order = core->m_order >= 1 && core->m_order <= 3 ? core->m_order : 0;
            bond->delocalized = core->m_order == 6 ? 1 : 0;
            bonds.push_back(bond);
        }
        LinkBondsToAtoms();

        // Caught apart from the outer handler: a failure in this step returns false without a
        // failure text.
        try {
            VrtPerception(this).Run();
        } catch (const std::exception&) {
            return false;
        }

        Checkpoint("atom typing");
        if (atomTypeTable) {
            VrtOldAtomTypeSetter* typer = atomTypeTable->GetOldTypeSetter();
            const std::vector<const AtomTypeEntry*> types = typer->TypeAtoms(*this, true, false);
            Checkpoint("atom typing");
            std::vector<const AtomTypeEntry*> lonePairTypes;
            atomTypeTable->FindAllBySymbol("Lp", lonePairTypes);
            const AtomTypeEntry* lonePairType = lonePairTypes.empty() ? nullptr : lonePairTypes.front();
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                vrtAtom* atom = atoms[i];
                // Lone pairs take the table's first "Lp" entry, or null if it has none, whatever
                // the typing rules returned for them.
                if (atom->symbol == "Lp") {
                    atom->atomType = lonePairType;
                    continue;
                }
                // The result list runs parallel to atoms. An atom beyond its end gets no type and
                // keeps the rectification type it had.
                atom->atomType = i < types.size() ? types[i] : nullptr;
                if (atom->atomType) atom->rectificationType = atom->atomType->RectificationType;
            }
            TypeSubstitutedRingNitrogens();
        }

        // Failed ring perception stops the setup only when a geometry is to be built. With
        // keepGeometry the setup goes on with an empty ring list, and neither blocks nor open
        // stereo are recorded.
        const bool ringsBuilt = BuildRings();
        AssignGeometryClasses();
        if (!keepGeometry) {
            if (!ringsBuilt) {
                // No conversion can follow; the atoms stay owned until Clear.
                droppedAtoms_.insert(droppedAtoms_.end(), atoms.begin(), atoms.end());
                // With the list empty, Convert ends at its first test and leaves the failure text
                // below in place.
                atoms.clear();
                failure_ = "the rings of the structure could not be perceived";
                setupFailed_ = true;
                return false;
            }
            BuildBlocks();
            RecordOpenStereo(molecule->GetStereo());
        }
        // The descriptors are read here, before Convert moves any atom, with one entry for each
        // core atom and bond.
        if (GetProcessSwitches().checkConversionQuality) {
            cipDescriptorAnalysis descriptors(molecule);
            atomStereoLabels.assign(static_cast<std::size_t>(molecule->GetNA()), std::string());
            bondStereoLabels.assign(static_cast<std::size_t>(molecule->GetNB()), std::string());
            atomStereoUndecided.assign(static_cast<std::size_t>(molecule->GetNA()), false);
            bondStereoUndecided.assign(static_cast<std::size_t>(molecule->GetNB()), false);
            for (int i = 0; i < molecule->GetNA(); ++i) {
                atomStereoLabels[static_cast<std::size_t>(i)] = descriptors.GetAtomDescriptorText(i);
                atomStereoUndecided[static_cast<std::size_t>(i)] = descriptors.IsAtomUndecided(i);
            }
            for (int j = 0; j < molecule->GetNB(); ++j) {
                bondStereoLabels[static_cast<std::size_t>(j)] = descriptors.GetBondDescriptorText(j);
                bondStereoUndecided[static_cast<std::size_t>(j)] = descriptors.IsBondUndecided(j);
            }
        }
    } catch (const std::exception& e) {
        // A spent time limit or a lookup that threw (a missing data file names itself).
        failure_ = e.what();
        setupFailed_ = true;
        return false;
    }
    return !atoms.empty();
}

// Marks the atoms and double bonds whose configuration the build may choose. Both lists are sized
// to the core and start false, so without a stereo result nothing counts as open.
void Vrt2DStructureConverter::RecordOpenStereo(const mkStereo* stereo) {
    atomStereoOpen.assign(static_cast<std::size_t>(molecule->GetNA()), false);
    bondStereoOpen.assign(static_cast<std::size_t>(molecule->GetNB()), false);
    if (!stereo) return;
    // Besides the centres the perception finds open, saturated atoms of three heavy neighbours or more that
    // it finds no centre at all: the ring positions of a 1,4-disubstituted cyclohexane are told apart only
    // by how the two relate, and the build gives them cis or trans.
    std::vector<int> heavy(static_cast<std::size_t>(molecule->GetNA()), 0);
    std::vector<bool> unsaturated(static_cast<std::size_t>(molecule->GetNA()), false);
    for (int j = 0; j < molecule->GetNB(); ++j) {
        const mkBond* bond = molecule->GetBond(j);
        if (!bond) continue;
        // Each bond is taken once from either end, so a bond between atoms 1 and 2 counts atom 2
        // for atom 1 and atom 1 for atom 2.
        for (const auto& [end, other] :
             {std::pair{bond->m_iatm1, bond->m_iatm2}, std::pair{bond->m_iatm2, bond->m_iatm1}}) {
            if (end < 0 || end >= molecule->GetNA() || other < 0 || other >= molecule->GetNA()) continue;
            // Any order but single counts, delocalised bonds included. This stands before the
            // hydrogen test so that it does not depend on what the neighbour is.
            if (bond->m_order != kmkOrderSingle) unsaturated[static_cast<std::size_t>(end)] = true;
            if (molecule->GetAtom(other) && !molecule->GetAtom(other)->IsPlainHydrogen())
                ++heavy[static_cast<std::size_t>(end)];
        }
    }
    // A configuration the input gives stays given: the CHF carbon of a 2-fluoroadamantane is no centre of
    // its own, but the labels of the bridgeheads beside it rest on which side its fluorine lies.
    mkGraphicalStereo* graphical = nullptr;
    // If this throws, the pointer stays null and no atom counts as given by the drawing.
    try {
        graphical = molecule->GetGraphicalStereo();
    } catch (const std::exception&) {
    }
    for (int i = 0; i < molecule->GetNA(); ++i) {
        const int descriptor = stereo->GetAtomDescriptor(i);
        const std::size_t at = static_cast<std::size_t>(i);
        const int drawn = graphical ? graphical->GetAtomValue(i) : kmkStereoIncapable;
        const bool given = drawn == kmkStereoP1 || drawn == kmkStereoP2;
        // In 1,4-dimethylcyclohexane C1 has two ring carbons and a methyl, so heavy is 3 and it is
        // open, while a ring CH2 has 2 and is not. A drawn configuration on C1 closes it again,
        // but an atom the perception calls unspecified is open whatever is drawn.
        atomStereoOpen[at] =
            descriptor == kmkStereoUnspecified ||
            (descriptor == kmkStereoIncapable && !given && !unsaturated[at] && heavy[at] >= 3);
    }
    // Likewise chain double bonds it finds no stereo bond whose ends both carry more than the bond (two heavy
    // neighbours, or a nitrogen): the NH of an imine, whose hydrogen is implicit until the build gives it a
    // side, and the bond from a ring that such an imine makes unsymmetric (a quinone imine's methylidene).
    const mkRingInfo* ringInfo = molecule->GetRingInfo();
    // One of the two heavy neighbours is the double bond's other end, so 2 means one real
    // substituent. In CH3-CH=NH the carbon has 2 and the nitrogen passes by its element, so the
    // bond is open; the CH2 end of propene has 1, so that bond is not.
    auto carriesMore = [&](int end) {
        const mkAtom* atom = end >= 0 && end < molecule->GetNA() ? molecule->GetAtom(end) : nullptr;
        return atom && (heavy[static_cast<std::size_t>(end)] >= 2 || atom->m_type == 7);
    };
    for (int j = 0; j < molecule->GetNB(); ++j) {
        const int descriptor = stereo->GetBondDescriptor(j);
        const mkBond* bond = molecule->GetBond(j);
        // Ring double bonds are left out because the ring fixes their sides. Without ring
        // information the bond is treated as a chain bond.
        bondStereoOpen[static_cast<std::size_t>(j)] =
            descriptor == kmkStereoUnspecified ||
            (descriptor == kmkStereoIncapable && bond && bond->m_order == kmkOrderDouble &&
             !(ringInfo && ringInfo->m_ringBonds.IsMember(j)) && carriesMore(bond->m_iatm1) &&
             carriesMore(bond->m_iatm2));
    }
}

void Vrt2DStructureConverter::TypeSubstitutedRingNitrogens() {
    // The table's pyrrole nitrogen asks for its hydrogen, so the rules type the nitrogen of an N-aryl
    // pyrazole, an N-methylpyrrole or a ring-fusion nitrogen (imidazothiazoles, indolizines) as the
    // two-connected pyridine nitrogen, whose bent geometry puts its third neighbour out of the ring's plane.
    // A nitrogen with three neighbours in a delocalised ring is the pyrrole's: planar.
    // Hydrogens still implicit count as neighbours (the [nH] of a line notation).
    const AtomTypeEntry* pyrrole = atomTypeTable->FindByName("N Pyrrole");
    if (!pyrrole) return;
    mkVal* valence = nullptr;
    // If this throws, valence stays null and implicit hydrogens count as zero, so only nitrogens
    // with three explicit neighbours can be retyped.
    try {
        valence = molecule->GetVal();
    } catch (const std::exception&) {
    }
    for (vrtAtom* atom : atoms) {
        if (!atom->atomType || atom->symbol != "N" || atom->atomType->Geometry != kGeometryBent) continue;
        int delocalised = 0;
        for (const vrtBond* bond : atom->bonds)
            delocalised += bond->delocalized ? 1 : 0;
        // The implicit count sits above the low four bits, so a stored 0x10 gives 1. The nitrogen
        // of an [nH] then has 2 bonds + 1 = 3 and is retyped, N-methylpyrrole reaches 3 + 0, and a
        // pyridine nitrogen with 2 + 0 stays bent.
        const int implicit = valence ? valence->m_hCounts[static_cast<std::size_t>(atom->index)] >> 4 : 0;
        if (atom->CountRealBonds() + implicit != 3 || delocalised < 2) continue;
        atom->atomType = pyrrole;
        atom->rectificationType = pyrrole->RectificationType;
    }
}

// A core without ring information is a success with no rings. False means that perception threw,
// and the list is then emptied so that no partial set of rings is used. Rings left without atoms
// are dropped, so an index into rings need not match the core's ring number.
bool Vrt2DStructureConverter::BuildRings() {
    rings.clear();
    try {
        Checkpoint("ring perception");
        mkPercep* percep = molecule->GetPercep();
        mkRingInfo* info = molecule->GetRingInfo();
        if (!info) return true;
        const mkSet ringSet = info->GetRingSet(kmkRingsPerceived);
        for (int r = ringSet.Next(-1); r >= 0 && r < info->GetRingCount(); r = ringSet.Next(r)) {
            const mkSet& members = info->GetRingAtoms(r);
            ConverterRing ring;
            // Starts true and is cleared by the first member that is not delocalised, so one
            // saturated atom makes the whole ring non-aromatic.
            bool aromatic = percep != nullptr;
            for (int k = members.Next(-1); k >= 0; k = members.Next(k)) {
                if (k >= GetNumAtoms()) continue;
                ring.atoms.push_back(atoms[static_cast<std::size_t>(k)]);
                if (!percep || !percep->m_asDelocalized.IsMember(k)) aromatic = false;
            }
            ring.aromatic = aromatic && !ring.atoms.empty() ? 1 : 0;
            if (ring.atoms.empty()) continue;
            rings.push_back(std::move(ring));
            // The members come out in the set's order, which need not run round the ring. The ring
            // must be in the list already, as it is passed by index.
            OrderRingAtoms(static_cast<int>(rings.size()) - 1);
        }
    } catch (const ConversionTimeLimit&) {
        // A spent time limit is passed on so that Setup can report its text; the handler below
        // turns everything else into a plain false.
        rings.clear();
        throw;
    } catch (...) {
        rings.clear();
        return false;
    }
    return true;
}

// The order matters: ring systems claim their atoms first, chains take the atoms still without a
// block, and links can be drawn only when each atom has its block number.
bool Vrt2DStructureConverter::BuildBlocks() {
    BuildRingBlocks();
    BuildChainBlocks();
    LinkBlocks();
    return true;
}

namespace {
bool Holds(const std::vector<vrtAtom*>& list, const vrtAtom* atom) {
    for (const vrtAtom* member : list)
        if (member == atom) return true;
    return false;
}
} // namespace

// Joins rings that share at least one atom, so fused, bridged and spiro rings become one block.
// Naphthalene starts with 6 atoms; its second ring shares 2, which become junctions, and adds 4,
// giving a block of 10. The two rings of biphenyl share no atom and give two blocks. False only
// means that there are no rings.
bool Vrt2DStructureConverter::BuildRingBlocks() {
    blocks.clear();
    std::size_t remaining = rings.size();
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].block >= 0) continue;
        ConverterBlock block;
        block.kind = kRingSystemBlock;
        block.atoms = rings[i].atoms;
        const auto blockIndex = static_cast<std::int32_t>(blocks.size());
        rings[i].block = blockIndex;
        --remaining;
        // The list grows while it is scanned, so atoms added by one ring are searched for further
        // rings: in anthracene a scan that starts at an outer ring reaches the far one through the
        // middle one. The atom is copied out as a pointer because push_back may move the list.
        for (std::size_t p = 0; p < block.atoms.size() && remaining > 0; ++p) {
            vrtAtom* atom = block.atoms[p];
            // Rings before i have their block already, so the search starts after it.
            for (std::size_t f = i + 1; f < rings.size(); ++f) {
                if (rings[f].block >= 0 || !Holds(rings[f].atoms, atom)) continue;
                for (vrtAtom* member : rings[f].atoms) {
                    if (Holds(block.atoms, member))
                        member->ringJunction = 1;
                    else
                        block.atoms.push_back(member);
                }
                rings[f].block = blockIndex;
                --remaining;
            }
        }
        if (!block.atoms.empty()) blocks.push_back(std::move(block));
    }
    // Atoms get their numbers only when the grouping is done. Those outside all rings keep a
    // negative block, by which BuildChainBlocks finds them.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (vrtAtom* atom : blocks[b].atoms) {
            atom->block = static_cast<std::int32_t>(b);
            atom->MarkInBlockBonds();
        }
    }
    return !blocks.empty();
}

// Spreads over bonds from each atom that has no block yet. An atom is numbered when it is queued,
// so it enters the list once, and ring atoms stop the spread because they are numbered already. In
// p-xylene the ring keeps the two methyls apart, which gives two chain blocks; a lone atom is a
// block of its own.
void Vrt2DStructureConverter::BuildChainBlocks() {
    for (vrtAtom* start : atoms) {
        if (start->block >= 0) continue;
        ConverterBlock block;
        block.kind = kChainBlock;
        const auto blockIndex = static_cast<std::int32_t>(blocks.size());
        start->block = blockIndex;
        block.atoms.push_back(start);
        for (std::size_t q = 0; q < block.atoms.size(); ++q) {
            for (const vrtBond* bond : block.atoms[q]->bonds) {
                vrtAtom* other = bond->Other(block.atoms[q]);
                if (!other || other->block >= 0) continue;
                other->block = blockIndex;
                block.atoms.push_back(other);
            }
        }
        blocks.push_back(std::move(block));
    }
}

// A bond between two blocks gives two links, one in each block and seen from its own side:
// toluene's ring links to the methyl and the methyl links back. The lists are cleared first so
// that a second call does not double them.
void Vrt2DStructureConverter::LinkBlocks() {
    for (ConverterBlock& block : blocks)
        block.links.clear();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (vrtAtom* atom : blocks[b].atoms) {
            for (vrtBond* bond : atom->bonds) {
                vrtAtom* other = bond->Other(atom);
                if (!other || other->block == static_cast<std::int32_t>(b)) continue;
                blocks[b].links.emplace_back(bond->coreBond, atom, other, other->block);
            }
        }
    }
}

// Needs a Setup made with keepGeometry false, as only that fills the blocks. On an exception it
// returns false with the text in failure_, and atoms already placed keep their new positions.
bool Vrt2DStructureConverter::Convert(bool addHydrogens, bool keepInputGeometry) {
    if (!molecule || atoms.empty()) {
        if (failure_.empty() && molecule && molecule->GetNA() > 0)
            failure_ = "the structure has no atoms to convert";
        return false;
    }
    if (setupFailed_) return false;
    const bool checking = GetProcessSwitches().checkConversionQuality;
    try {
        if (checking) timer = hvTimer(hvTimer::kTickCount | hvTimer::kProcessTime);
        if (keepInputGeometry) {
            // Saved before any block is built, because the placement overwrites the input
            // positions.
            referencePositions.assign(atoms.size(), Point3D(0.0, 0.0, 0.0));
            for (std::size_t i = 0; i < atoms.size(); ++i)
                referencePositions[i] = atoms[i]->GetXYZ();
        }
        // True when every atom lies within 1e-6 of the first one (the limit is on the squared
        // length), and so for a single atom too. It must be measured before the placement moves
        // anything.
        bool withoutCoordinates = true;
        for (const vrtAtom* atom : atoms)
            if ((atom->GetXYZ() - atoms.front()->GetXYZ()).SquaredLength() > 1e-12)
                withoutCoordinates = false;
        SetAllVisited(false);
        placedHere_ = true;
        branchesTurned_ = false;
        ApplyRingTemplates();
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].kind == kChainBlock) BuildChainBlock(static_cast<int>(b));
        // Needs the ring and chain blocks built, since it works on whole blocks.
        PlaceBlocks();
        if (keepInputGeometry)
            AlignToInputGeometry();
        else if (withoutCoordinates)
            OrientByPrincipalAxes();
        // Runs after the turning or alignment of the structure, since the gaps it leaves are
        // measured along the final x axis.
        ArrangeFragments();
        for (int j = 0; j < molecule->GetNB(); ++j)
            if (mkBond* bond = molecule->GetBond(j)) bond->SetGStereo(0, -1);
        if (addHydrogens) AddAllHydrogens();
        if (checking) {
            // The check is made with hydrogens present, so they are added even when the caller
            // asked for none.
            if (!addHydrogens) AddAllHydrogens();
            CheckConversion();
        }
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
    failure_.clear();
    return true;
}

// Grows the block breadth first from its first atom, which keeps its position, and places each
// further atom from the neighbour it was reached from. The queue order is therefore the order of
// placement, and an atom's predecessor has been placed before it.
bool Vrt2DStructureConverter::BuildChainBlock(int blockIndex) {
    ConverterBlock& block = blocks[static_cast<std::size_t>(blockIndex)];
    if (block.kind != kChainBlock || block.atoms.empty()) return false;
    // Reads the turns from the input coordinates, so it has to run before the loop overwrites
    // them.
    MarkChainTurns(blockIndex);
    block.SetLinkAtomsVisited(false);
    std::vector<vrtAtom*> queue{block.atoms.front()};
    block.atoms.front()->visited = 1;
    std::vector<vrtBond*> open;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        vrtAtom* atom = queue[q];
        atom->CollectBonds(open, 2, true);
        // At a trigonal centre the first atom placed stands trans to the chain it was reached from: of a
        // terminal atom (a carbonyl's oxygen) and the chain going on, the chain goes first, so that a chain
        // of carbonyl centres runs on in a zigzag. The oxygen first put every backbone nitrogen of a peptide
        // cis to the one before, and a chain of more than five residues came round onto itself.
        if (atom->geometryClass == kGeometryClassTrigonal && open.size() == 2) {
            const auto terminal = [atom](const vrtBond* bond) {
                return bond->Other(atom)->GetNumBonds() == 1;
            };
            // An amide carbon reached from its chain may have open bonds to O and N in that order.
            // The oxygen has one bond and a nitrogen further along the chain has more, so they are
            // swapped. If both are terminal, or neither is, the order stays.
            if (terminal(open[0]) && !terminal(open[1])) std::swap(open[0], open[1]);
        }
        for (vrtBond* bond : open) {
            vrtAtom* neighbour = bond->Other(atom);
            if (neighbour->visited) continue; // reached twice from this atom
            Point3D position = neighbour->GetXYZ();
            // If no position is found the neighbour keeps its old one, but it is still marked and
            // queued so that the atoms beyond it are reached.
            if (PlaceNeighbour(neighbour, atom, position, true)) neighbour->SetXYZ(position);
            neighbour->visited = 1;
            queue.push_back(neighbour);
        }
    }
    block.SetLinkAtomsVisited(true);
    return true;
}

namespace {
// The x-y angle is defined only when both arms have an x-y extent (0D input puts every atom at one point).
bool HasAngle2D(const Point3D& a, const Point3D& centre, const Point3D& b) {
    return (a.x != centre.x || a.y != centre.y) && (b.x != centre.x || b.y != centre.y);
}
} // namespace

// Records where the drawn chain bends twice to the same side, as a cis arrangement does. A path
// A-B-C-D has the turns ABC and BCD: with equal signs D is marked, with opposite signs the chain
// is a zigzag and nothing is marked. Fewer than four atoms give at most one turn, with nothing to
// compare.
void Vrt2DStructureConverter::MarkChainTurns(int blockIndex) {
    std::vector<std::vector<vrtAtom*>> paths;
    SplitChainBlock(blockIndex, paths);
    for (const std::vector<vrtAtom*>& path : paths) {
        if (path.size() < 4) continue;
        // Gives the turn at path[j - 1], seen from the atoms on either side of it; j must be 2 or
        // more.
        auto turn = [&](std::size_t j, bool previous, bool& defined) {
            const Point3D a = path[j - 2]->GetXYZ();
            const Point3D c = path[j - 1]->GetXYZ();
            const Point3D b = path[j]->GetXYZ();
            defined = HasAngle2D(a, c, b);
            // An undefined angle counts as a zigzag: the opposite turn of the one before.
            return defined ? SignedAngle2D(a, c, b) > 0.0 : !previous;
        };
        bool defined = false;
        bool previous = turn(2, false, defined);
        for (std::size_t j = 3; j < path.size(); ++j) {
            const bool sign = turn(j, previous, defined);
            // Only a measured angle may mark an atom, so input with all atoms at one point yields
            // no marks.
            if (defined && sign == previous) path[j]->sameTurn = 1;
            previous = sign;
        }
    }
}

// Cuts a branched chain into unbranched paths, starting from the first atom with a single bond in
// the block. A block without such an atom, for example a lone atom, yields no path and so no turn
// marks.
void Vrt2DStructureConverter::SplitChainBlock(int blockIndex, std::vector<std::vector<vrtAtom*>>& paths) {
    const ConverterBlock& block = blocks[static_cast<std::size_t>(blockIndex)];
    vrtAtom* start = nullptr;
    std::vector<vrtBond*> inBlock;
    for (vrtAtom* atom : block.atoms) {
        atom->CollectBonds(inBlock, 0, true);
        if (inBlock.size() == 1) {
            start = atom;
            break;
        }
    }
    if (!start) return;
    std::vector<std::pair<vrtAtom*, vrtAtom*>> queue{{nullptr, start}};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        // Taken by value: ExtendPath receives the queue and may add branches to it, which could
        // move the entries and leave a reference dangling.
        auto [previous, atom] = queue[q];
        std::vector<vrtAtom*> path;
        // A branch path begins with the atom before it, so that the turn at the branch point is
        // measured too.
        if (previous) path.push_back(previous);
        path.push_back(atom);
        ExtendPath(atom, previous, queue, path);
        if (!path.empty()) paths.push_back(std::move(path));
    }
}

// Collects blocks joined by links into fragments, then sets the fragments in a row along x. The
// first one stays where it is, and a single fragment is not moved. The blocks' own visited flags
// are reset first, as they decide which blocks have been collected.
void Vrt2DStructureConverter::ArrangeFragments() {
    for (ConverterBlock& block : blocks)
        block.visited = 0;
    std::vector<std::vector<vrtAtom*>> fragments;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].visited) continue;
        std::vector<vrtAtom*> fragment;
        std::vector<std::size_t> queue{b};
        blocks[b].visited = 1;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const ConverterBlock& block = blocks[queue[q]];
            fragment.insert(fragment.end(), block.atoms.begin(), block.atoms.end());
            for (const BlockBond& link : block.links) {
                if (link.otherBlock < 0 || static_cast<std::size_t>(link.otherBlock) >= blocks.size())
                    continue;
                ConverterBlock& other = blocks[static_cast<std::size_t>(link.otherBlock)];
                if (other.visited) continue;
                other.visited = 1;
                queue.push_back(static_cast<std::size_t>(link.otherBlock));
            }
        }
        fragments.push_back(std::move(fragment));
    }
    if (fragments.size() < 2) return;
    ConverterRect placed;
    GetBoundingRect(fragments[0], placed);
    for (std::size_t k = 1; k < fragments.size(); ++k) {
        ConverterRect rect;
        GetBoundingRect(fragments[k], rect);
        // With placed ending at x = 4.0 and the next fragment starting at -2.0, dx is 7.5 and the
        // fragment starts at 5.5, a gap of 1.5. The y shift brings the centres level: ranges 0 to
        // 2 and 3 to 5 have centres 1 and 4, so dy is -3.
        const double dx = placed.maxX - rect.minX + 1.5;
        const double dy = (placed.minY + placed.maxY) / 2.0 - (rect.minY + rect.maxY) / 2.0;
        TranslateAtoms(fragments[k], dx, dy);
        // The rectangle is shifted along with its atoms instead of being measured again. The union
        // then becomes the reference, so a third fragment lands to the right of both earlier ones.
        rect.minX += dx;
        rect.maxX += dx;
        rect.minY += dy;
        rect.maxY += dy;
        placed = UnionRect(placed, rect);
    }
}
