// The 2D-to-3D converter: turns a core molecule with flat (or no) coordinates into a 3D structure. It makes
// one converter atom per core atom and one converter bond per core bond, perceives rings and delocalised
// bonds, types every atom from the building atom-type table, cuts the structure into ring systems and chains
// ("blocks") and places them; every position is written into the core molecule's atoms, which stay the
// caller's. The converter is a force-field model over its own atoms and bonds and the map between them and
// the core molecule, so that perception, typing and placement all work on it.
//
// A conversion runs under a time limit (ConvertOptions): the long steps call Checkpoint, which throws
// ConversionTimeLimit once the limit is spent; Setup and Convert then fail with a message giving the time
// spent, and the caller writes nothing into its model.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/interfaces/VrtFFModel.h"
#include "forcefield/perception/VrtMKMolCTMap.h"
#include "hvutil/Point3D.h"
#include "hvutil/Timer.h"
#include "model/standins/ModelConvertor.h"

class Atom;
class CqvTblAtomType;
class ConnectionTable;
class ModelGroupHierarchy;
class ModelObjectSet;
class mkStereo;
class mkStereo_sp3;

// How long a conversion may take and the clock it is measured on (seconds, any origin). The default clock
// is the process's monotonic clock source (compat/clock, which tests may drive by hand); tests inject their
// own.
struct ConvertOptions {
    double timeLimitSeconds = 5.0; // 0 or less: no limit
    std::function<double()> clock;
    // A molecule without bonds gets bonds read from its atoms' distances; off when its source lists every
    // bond (an SD record's ions stay apart).
    bool perceiveMissingBonds = true;
};

// Thrown by Checkpoint when the time limit is spent; caught by Setup and Convert (and by the model's import
// command), never beyond.
class ConversionTimeLimit : public std::runtime_error {
public:
    ConversionTimeLimit(const std::string& stage, double elapsedSeconds, double limitSeconds);
    const std::string& GetStage() const { return stage_; }
    double GetElapsed() const { return elapsed_; }

private:
    std::string stage_;
    double elapsed_ = 0.0;
};

// An x-y rectangle; empty when all four values lie within 1e-10 of 0.
struct ConverterRect {
    double minY = 0.0;
    double minX = 0.0;
    double maxY = 0.0;
    double maxX = 0.0;

    bool IsEmpty() const;
    // Becomes the union with `other`; false when the result has no width or no height.
    bool Include(const ConverterRect& other);
};

class Vrt2DStructureConverter : public VrtFFModel, public VrtMKMolCTMap {
public:
    // A bond that leaves a block: atom1 null, atom2 the atom outside, coreBond the core bond, insideAtom the
    // atom inside the owning block, otherBlock the block of atom2.
    class BlockBond : public vrtBond {
    public:
        BlockBond() = default;
        BlockBond(mkBond* core, vrtAtom* inside, vrtAtom* outside, std::int32_t outsideBlock);
        BlockBond(const BlockBond& other) = default;
        BlockBond& operator=(const BlockBond& other) = default;

        VrtAtom* insideAtom = nullptr;
        std::int32_t otherBlock = -1;
    };

    // One ring of the core molecule's primary ring set, its atoms in order along the ring.
    struct ConverterRing {
        std::uint8_t flag = 0; // placement engine's mark
        std::uint8_t aromatic = 0;
        std::int32_t block = -1;
        // Placement-engine and ring-template data; zero at creation.
        std::int32_t templateApplied = 0;
        std::int32_t placementState = 0;
        Point3D centre;
        Point3D normal;
        std::vector<vrtAtom*> atoms;
    };

    enum BlockKind : std::int32_t { kChainBlock = 1, kRingSystemBlock = 2 };

    // One block: a ring system (rings that share atoms) or an acyclic chain.
    struct ConverterBlock {
        std::uint8_t visited = 0;
        std::int32_t kind = 0;
        std::vector<vrtAtom*> atoms;
        std::vector<BlockBond> links;

        void SetAtomsVisited(bool flag);
        void SetLinkAtomsVisited(bool flag);
        void Translate(const Point3D& offset);
        void Rotate(const Point3D& centre, const Point3D& axis, double angle);
    };

    // Types with `table`, or with the building atom-type table when it is null. Starts the timer.
    explicit Vrt2DStructureConverter(CqvTblAtomType* table = nullptr, ConvertOptions options = {});
    virtual ~Vrt2DStructureConverter();
    Vrt2DStructureConverter(const Vrt2DStructureConverter&) = delete;
    Vrt2DStructureConverter& operator=(const Vrt2DStructureConverter&) = delete;

    // VrtFFModel
    int GetNumAtoms() const override { return static_cast<int>(atoms.size()); }
    VrtAtom* GetAtom(int i) const override { return atoms[static_cast<std::size_t>(i)]; }
    VrtAtom* GetAtom(int i) override { return atoms[static_cast<std::size_t>(i)]; }
    int GetNumBonds() const override { return static_cast<int>(bonds.size()); }
    VrtBond* GetBond(int i) const override { return bonds[static_cast<std::size_t>(i)]; }
    VrtBond* GetBond(int i) override { return bonds[static_cast<std::size_t>(i)]; }
    void SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) override;
    VrtFFAtomType* GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) override;
    void SetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, double charge) override;
    double GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom) override;

    // VrtMKMolCTMap
    mkMolecule* GetMolecule() override { return molecule; }
    VrtConnectionTable* GetConnectionTable() override { return this; }
    VrtAtom* GetCTAtom(int n) override;
    mkAtom* GetMolAtom(VrtAtom* atom) override;
    int GetMolAtomIndex(VrtAtom* atom) override;
    VrtBond* GetCTBond(int n) override;
    mkBond* GetMolBond(VrtBond* bond) override;
    int GetMolBondIndex(VrtBond* bond) override;

    // ---- Driver (owned by the converter itself) ----
    // Deletes every atom and bond (the dropped ones too); empties atoms, bonds, rings and blocks.
    void Clear();
    // Atoms, bonds, perception, types, rings and, unless keepGeometry, blocks. True when atoms is not empty.
    // A spent time limit, a failed ring perception or an exception of a lookup make it false with the reason
    // in GetFailure.
    bool Setup(mkMolecule* core, bool keepGeometry);
    // Builds 3D coordinates. False when there is no molecule or no atom, when Setup failed, or when the time
    // limit is spent or a lookup throws (the reason in GetFailure).
    bool Convert(bool addHydrogens, bool keepInputGeometry);
    // A three-connected nitrogen of a delocalised ring that the rules typed as the pyridine nitrogen
    // becomes the pyrrole nitrogen.
    void TypeSubstitutedRingNitrogens();
    // Fills atomStereoOpen and bondStereoOpen from the stereo perception of the structure as given.
    void RecordOpenStereo(const mkStereo* stereo);
    bool BuildRings();
    bool BuildBlocks();
    bool BuildRingBlocks();
    void BuildChainBlocks();
    void LinkBlocks();
    bool BuildChainBlock(int blockIndex);
    void MarkChainTurns(int blockIndex);
    void SplitChainBlock(int blockIndex, std::vector<std::vector<vrtAtom*>>& paths);
    void ArrangeFragments();
    void LinkBondsToAtoms();

    // Throws ConversionTimeLimit when the time limit is spent; `stage` names the step for the message.
    // Called by typing, ring perception, ordering, every ring-closure start and the close-contact check.
    void Checkpoint(const char* stage);
    // Seconds since the converter was made (on the options' clock).
    double ElapsedSeconds() const;
    const ConvertOptions& GetOptions() const { return options_; }
    void SetOptions(ConvertOptions options);
    // Why the last Setup or Convert failed; empty after success.
    const std::string& GetFailure() const { return failure_; }

    // ---- Geometry services (owned by the converter itself) ----
    int PerceiveBonds(double tolerance);
    int MaxBondElectrons(int element, int current);
    void OrderRingAtoms(int ringIndex);
    void ExtendPath(vrtAtom* atom, vrtAtom* previous, std::vector<std::pair<vrtAtom*, vrtAtom*>>& branches,
                    std::vector<vrtAtom*>& path);
    void GetFusionAtoms(int blockIndex, std::vector<vrtAtom*>& out);
    void AlignToInputGeometry();
    // Turns a structure built from input without coordinates (every atom at one point, as line notations
    // give) so that its widest extent runs along x and its flattest along z: a flat molecule faces the
    // viewer.
    void OrientByPrincipalAxes();
    // Which of the rings (each of five to eight atoms, in order along it) close a conjugated cycle of
    // 4n + 2 pi electrons, alone or with a ring fused to it at one bond: an atom gives one by a double or
    // delocalised bond to another atom of the cycle, none when it is a planar centre whose double bond
    // leaves it (a ring carbonyl, a thione) and two when it is a neutral nitrogen, or an oxygen or sulphur
    // of two bonds, without a double bond. Such rings lie flat whether or not the core takes them as
    // aromatic: pyridones, pyranones, uracils, thiadiazolethiones, the dioxopyrimidine of a flavin. The
    // atoms must be the converter's own, whose bond lists hold the bonds that leave the rings.
    static std::vector<char> FlatConjugatedRings(const std::vector<std::vector<vrtAtom*>>& rings);
    // Van der Waals radius of an atom for contact checks: the type table's VDW of its symbol, else 1.8 x the
    // covalent radius, else 1.5.
    double AtomRadius(const vrtAtom* atom);
    // The radius close contacts are judged by, in the quality check and in the turning and relaxation that
    // part crowded atoms: the atom type's VDW, or AtomRadius for an atom without a type. ContactRadii
    // gives every atom's, in the order of `atoms`.
    double ContactRadius(const vrtAtom* atom);
    std::vector<double> ContactRadii();

    // ---- Placement engine (owned by the placement engine's sources) ----
    void AssignGeometryClasses();
    void SetAllVisited(bool flag);
    static void MoveToDistance(const Point3D& origin, double length, Point3D& point);
    static void RotateAboutAxis(const Point3D& centre, const Point3D& point, const Point3D& axis,
                                double angle, Point3D& result);
    double IdealBondLength(const vrtAtom* atom, const vrtAtom* neighbour);
    double BondLength(const vrtBond* bond);
    double CovalentBondLength(const vrtBond* bond);
    bool PlaceNeighbour(vrtAtom* atom, vrtAtom* centre, Point3D& position, bool honourStereo);
    bool PlaceTerminal(vrtAtom* atom, vrtAtom* centre, Point3D& position);
    bool PlaceLinear(vrtAtom* atom, vrtAtom* centre, Point3D& position);
    bool PlaceTrigonal(vrtAtom* atom, vrtAtom* centre, Point3D& position, bool honourStereo);
    bool PlaceTetrahedral(vrtAtom* atom, vrtAtom* centre, Point3D& position, bool honourStereo);
    bool PlaceOctahedral(vrtAtom* atom, vrtAtom* centre, Point3D& position);
    bool GetNeighbourPlane(vrtAtom* atom, vrtAtom* excluded, Point3D& normal, Point3D& centroid);
    bool IsStereoCentre(const vrtAtom* atom);
    int FindCoreBond(const vrtAtom* a, const vrtAtom* b) const;
    bool HasBondStereo(const vrtAtom* a, const vrtAtom* b);
    bool IsCisAcrossBond(const vrtAtom* x, const vrtAtom* a, const vrtAtom* b, const vrtAtom* y);
    // A new tetrahedral stereo model over the centre and up to four ligands (null: none); the caller deletes.
    mkStereo_sp3* MakeCentreStereoModel(const vrtAtom* centre, const vrtAtom* x1, const vrtAtom* x2,
                                        const vrtAtom* x3, const vrtAtom* x4, int descriptor);
    bool CheckCentreStereo(const vrtAtom* centre, const vrtAtom* x1, const vrtAtom* x2, const vrtAtom* x3);
    // Whether three neighbours x of a stereo centre, standing at p around its position c, are arranged as
    // its descriptor asks.
    bool JunctionMeetsStereo(const vrtAtom* centre, const vrtAtom* const x[3], const Point3D& c,
                             const Point3D p[3]);
    // Whether the third of three neighbours at p around c stands on the side of (p0 - c) x (p1 - c) exactly
    // when `wanted` (the side CheckCentreStereo gives for them).
    static bool StandsOnWantedSide(bool wanted, const Point3D& c, const Point3D p[3]);
    bool ApplyRingTemplates();
    void RunRingBlockOptimiser(int blockIndex);
    void AttachBlock(int blockIndex, vrtAtom* atom, vrtAtom* partner);
    // When the link from the block's atom to its placed partner is a double bond: turns the block about it
    // so that the substituents of both ends lie in one plane, cis or trans as the bond's stereo descriptor
    // says (without one, the nearer of the two), and answers true.
    bool FlattenDoubleLink(ConverterBlock& block, vrtAtom* atom, vrtAtom* partner);
    bool PlaceBlocks();
    int AddHydrogens(vrtAtom* atom);
    int AddAllHydrogens();
    // Eases close contacts that turning branches about their bonds left: the atoms relax for a bounded
    // number of steps under springs that hold their bonds, angles, double-bond planes and the shapes of the
    // ring systems (but for those with a large ring, which give way by their torsions, and those that crowd
    // their own atoms), pushed apart where they crowd, by stronger pushes again where pairs are left;
    // walls stop bonds and angles short of the limits below and of what the report accepts.
    // The result is kept only when fewer pairs crowd, no bond changed by more than 0.08 A, no angle by more
    // than 10 degrees (20 when atoms lay on each other) and every stereo centre and double bond kept its
    // configuration, and (but where atoms lay on each other) no bond length or angle the report accepted
    // became one it rejects and every six-ring chair stayed one; answers whether it was kept.
    // `onEachOtherBelow`: the distance (A) under which two unbonded atoms count as lying on each other,
    // which lets the relaxation bend angles further to part them (0.5 A when less is given).
    bool RelaxCrowdedAtoms(double onEachOtherBelow = 0.0);
    // The widest angle, in degrees, a tetrahedral centre of four neighbours in no ring of three or four is
    // opened to by RelaxCrowdedAtoms while closeOpenedCentres_ is set.
    static constexpr double kWidestTetrahedralAngle = 116.0;
    // Turns the branches of every two-bonded oxygen or sulphur (sp3) and every pyramidal nitrogen outside
    // rings to the angle at which the force field's bending at the centre and the van der Waals energy of the
    // atoms about it are lowest (CentreAngles.cpp).
    void SettleChainCentres();
    // The flattest a saturated nitrogen's pyramid is settled or relaxed to, the sum of its three angles
    // (degrees): crowded amines reach 330-339 in MMFF94's minima, while the settling's hard radii, which see
    // the branches as they were placed, and the relaxation's pushes opened them to 340-349.
    static constexpr double kFlattestPyramid = 336.0;
    // The acyl bond of an ester or thioester oxygen outside rings: `oxygen` two-bonded to heavy atoms, `acyl`
    // a trigonal carbon with a double bond to an oxygen or sulphur, which it gives back (null when the pair
    // is no such bond).
    static const vrtAtom* EsterCarbonylOf(const vrtAtom* oxygen, const vrtAtom* acyl);
    // Turns every ester's alkoxy side about its acyl C-O bond into the carbonyl's plane, cis to the C=O (the
    // (Z) ester every ester takes, methyl acetate's O=C-O-C 0 degrees): the rules build that bond as an
    // open chain's, staggered (CentreAngles.cpp).
    void PlaneEsters();
    // The alkyl atom of an aryl ether or sulphide whose bond from `centre` (a two-bonded oxygen or sulphur in
    // no ring) to `aryl` (an aromatic carbon with an ortho carbon that bears a hydrogen) PlaneArylEthers
    // sets; null when the pair is no such bond (an ester's oxygen, a diaryl ether). Branches do not turn
    // about that bond.
    static const vrtAtom* ArylEtherAlkylOf(const vrtAtom* centre, const vrtAtom* aryl);
    // Turns every such ether's alkyl group about its bond to the ring into the ring's plane, cis to the
    // nearer ortho carbon with a hydrogen (anisole's C-O-C-C 0 degrees, MMFF94's minimum), and a sulphide's
    // to 60 degrees from it (thioanisole's 58): turning branches apart off the ortho hydrogen left the ether
    // across the plane, where MMFF94's angle at the oxygen is 6.6 degrees smaller (110.2 against 116.8),
    // and the sulphide stayed in it, 4 degrees wider than twisted. Those whose ortho carbons both bear heavy
    // atoms stay as built (CentreAngles.cpp).
    void PlaneArylEthers();
    // Turns every disulphide's S-S bond in no ring to a C-S-S-C torsion of 90 degrees, the force fields'
    // minimum (MMFF94's dimethyl disulphide 85): the rules build it anti, at 180 degrees, where the set's
    // twofold term is at its highest and the angles at the sulphurs open (CentreAngles.cpp).
    void TwistDisulphides();
    // Throws, with the serial numbers and distance of the first such pair, when two atoms that no bond joins
    // lie closer than kAtomsOnAtoms once the structure is complete (or too densely to be searched): what no
    // turn or relaxation parted is no structure to keep. HasAtomsOnAtoms answers whether it would.
    static constexpr double kAtomsOnAtoms = 0.9;
    void RefuseAtomsOnAtoms();
    bool HasAtomsOnAtoms();
    // Moves apart, whole, two parts no bond joins (the ions of a salt, a solvent) that lie closer than
    // kAtomsOnAtoms: the smaller steps away from the other along the line of the pair until no atom of it
    // is within 2 A of another part, which changes no shape. Answers whether it moved any.
    bool MovePartsApart();
    // Whether every converter atom's index is its place in `atoms`, as the relaxations' arrays assume.
    bool AtomsInIndexOrder() const;
    // When a double or delocalised bond stands out of one plane, or a ring that lies flat (aromatic, of
    // planar centres, or conjugated as FlatConjugatedRings says) has a torsion beyond 5 degrees: pulls the
    // ends and substituents of every such bond onto their plane, and every such ring flat, by a short
    // minimisation under springs that hold bond lengths, bond angles and the distances of atoms three or
    // more bonds apart. Kept only when fewer such bonds stand out of their planes or fewer such rings are
    // bent and neither count grew, no bond changed by more than 0.05 A, no bond or angle left the range the
    // report accepts, no more pairs crowd, no six-ring of tetrahedral atoms lost its chair and every stereo
    // centre and double bond kept its configuration; answers whether it was kept. `firmerHolds` multiplies
    // the weight of the held distances.
    bool FlattenBondPlanes(double firmerHolds = 1.0);
    // When bond angles stand outside the angles the report accepts: the same minimisation with walls that
    // push every angle into its range, kept only when fewer angles are wrong, no more bonds stand out of
    // their planes, no more flat rings are bent and nothing else FlattenBondPlanes guards got worse;
    // answers whether it was kept.
    bool EaseWrongAngles();
    // The minimisation of both: planes flattened, or wrong angles eased.
    bool SettleShape(bool easeAngles, double firmerHolds);

    // ---- Conversion checks (owned by the report's sources) ----
    // Writes the "conversionResults" report into message.
    void CheckConversion();
    // The bond angles at b between a and c, in degrees, that the report accepts: from `low` to `high`.
    static void AcceptedAngleRange(const vrtAtom* a, const vrtAtom* b, const vrtAtom* c, double& low,
                                   double& high);
    // The bonds, as pairs of atom indices (lower first), of the rings of at most seven atoms, which hold
    // their double bonds cis whatever the coordinates.
    std::set<std::pair<int, int>> SmallRingBonds() const;
    // The ends of the core molecule's bond j as converter atoms; false when it has none.
    bool CoreBondEnds(int j, vrtAtom*& a, vrtAtom*& b) const;
    // A double or delocalised bond whose ends and their other neighbours the report wants in one plane.
    struct PlanarBondSet {
        vrtAtom* a = nullptr;
        vrtAtom* b = nullptr;
        std::vector<vrtAtom*> atoms; // a, b, then the other neighbours of a and of b
    };
    // The set of the double or delocalised bond a-b; false for a bond with a tetrahedral or pyramidal end
    // (a sulphone's S=O, a phosphate's P=O), which the report does not measure.
    static bool PlanarBondSetOf(vrtAtom* a, vrtAtom* b, PlanarBondSet& set);
    // The core's double and delocalised bonds the report measures.
    std::vector<PlanarBondSet> PlanarBondSets() const;
    // The residual of the least-squares plane through the set's atoms (the sum of their squared heights
    // over it, A^2), and the largest the report accepts.
    static double PlaneResidual(const PlanarBondSet& set);
    static constexpr double kLargestPlaneResidual = 0.01;
    // Whether the report rejects a bond `length` long whose ideal length is `ideal`, or the angle at b
    // between a and c of `theta` degrees.
    static bool IsWrongBondLength(double ideal, double length);
    static bool IsWrongAngle(const vrtAtom* a, const vrtAtom* b, const vrtAtom* c, double theta);

    mkMolecule* molecule = nullptr;
    std::vector<vrtAtom*> atoms;
    std::vector<vrtBond*> bonds;
    std::vector<Point3D> referencePositions;
    std::vector<ConverterRing> rings;
    std::vector<ConverterBlock> blocks;
    hvTimer timer;
    std::vector<std::string> atomStereoLabels;
    std::vector<std::string> bondStereoLabels;
    // The atoms (bonds) whose descriptor the analysis before conversion ran out of time for: their empty
    // label means "not known", and the check reports them undecided rather than passing over them.
    std::vector<bool> atomStereoUndecided;
    std::vector<bool> bondStereoUndecided;
    // The stereocentres (double bonds) whose configuration the structure to be built leaves open: the 3D
    // build picks one, and the model keeps the mark so that writers do not pass the pick off as given.
    std::vector<bool> atomStereoOpen;
    std::vector<bool> bondStereoOpen;
    std::string message;
    CqvTblAtomType* atomTypeTable = nullptr;
    std::map<std::uintptr_t, std::vector<VrtFFAtomType*>> atomTypesByTyper;
    std::map<std::uintptr_t, std::vector<double>> chargesByTyper;

protected:
    // Atoms a failed ring perception took out of `atoms`: still owned, deleted by Clear.
    std::vector<vrtAtom*> droppedAtoms_;
    ConvertOptions options_;
    double startSeconds_ = 0.0;
    std::string failure_;
    bool setupFailed_ = false;
    // Set once this converter has placed the atoms: only then may completing hydrogens turn branches apart
    // (coordinates read from a file are kept as they are).
    bool placedHere_ = false;
    // Set once the branches of this placement have been turned apart.
    bool branchesTurned_ = false;
    // Whether the relaxation of crowded atoms keeps tetrahedral centres from opening wide (see
    // SettleCrowding).
    bool closeOpenedCentres_ = false;
    // The steps that part crowded branches after the hydrogens: esters planed, branches turned, chain
    // centres settled, crowded atoms relaxed, planes flattened, wrong angles eased, atoms on atoms parted.
    void SettleCrowding();
    // The bond angles outside the angles the report accepts.
    int WrongAngleCount() const;
};

// The converter the model uses: sets up over a molecule at once, and is the model's convertor (the bridge
// the model's import command drives): Convert2DTo3D runs Convert, PrepareRectification adds all hydrogens,
// TransferToModel writes the result into the model.
class ModelStructureConvertor : public Vrt2DStructureConverter, public ModelConvertor {
public:
    ModelStructureConvertor(mkMolecule* core, bool keepGeometry, ConvertOptions options = {});

    // ModelConvertor
    bool Convert2DTo3D() override;
    std::string GetMoleculeName() const override { return message; }
    std::string GetFailureReason() const override { return failure_; }
    void PrepareRectification() override;
    void TransferToModel(ConnectionTable& model, std::int32_t addMode) override;

    // Creates model atoms and bonds for the converter's atoms and bonds; with placeBesideModel the new
    // structure goes to the right of what the model's view shows.
    void WriteToModel(ModelObjectSet& model, bool placeBesideModel);

    // A superatom of the molecule, expanded into the atoms of its group before the set-up: its label and
    // the group's atoms (core numbers). The model keeps each as a group of that name.
    struct ExpandedSuperatom {
        std::string label;
        std::vector<int> atoms;
    };
    const std::vector<ExpandedSuperatom>& GetExpandedSuperatoms() const { return superatoms_; }

private:
    // Each expanded superatom's atoms (those of one fragment) move into a group under their fragment,
    // named by its label.
    void GroupExpandedSuperatoms(ModelGroupHierarchy& hierarchy, const std::vector<Atom*>& created);

    std::vector<ExpandedSuperatom> superatoms_;
};

// ---- Free geometry services ----
int ChargeElectronShift(const std::string& symbol, int doubledCharge);
bool IsOrganicElement(const std::string& symbol);
bool IsElectropositiveElement(const std::string& symbol);
// Whether the molecule has genuine 3D coordinates (not all on one line or in one plane).
bool HasThreeDCoordinates(const mkMolecule* core);
bool HasNonZeroZ(const mkMolecule* core);
void GetBoundingRect(const std::vector<vrtAtom*>& list, ConverterRect& rect);
ConverterRect UnionRect(const ConverterRect& a, const ConverterRect& b);
int TranslateAtoms(const std::vector<vrtAtom*>& list, double dx, double dy);
// The x-y angle at `centre` from `a` to `b`, in (-pi, pi].
double SignedAngle2D(const Point3D& a, const Point3D& centre, const Point3D& b);
