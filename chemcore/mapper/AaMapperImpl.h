// The reaction atom mapper's working classes: the two sides of a reaction, mappings between their atoms,
// the greedy growth of mappings along bonds, the comparison of complete mappings and the strategy that
// drives the growth under a time budget. Only the mapper's own sources include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"

class hvTimeout;
class mkAdj;
class mkAlf;
class mkReaction;

namespace AaMapper_Impl {

// Run flags.
inline constexpr int kLooseMapping = 0x10;
inline constexpr int kTightMapping = 0x20;

// Search flags: the quick pass maps fragment after fragment; every product atom tied for the best score
// is tried as a seed.
inline constexpr int kSearchFragmentsInOrder = 0x100;
inline constexpr int kSearchAllSeeds = 0x1000;

using AtomPair = std::pair<int, int>;

// One side of a reaction: copies of its atoms and of the bonds among them, numbered from 0.
class ReactionSide {
public:
    // Side 0: the components with the reactant bit; side 1: those with the product bit; components with
    // both bits stay out of both.
    void Build(mkReaction& reaction, int side);
    int ToReaction(int sideAtom) const;
    // The side number of a reaction atom, -1 when the side does not hold it.
    int ToSide(int reactionAtom) const;

    mkSet m_ringAtoms;
    mkMolecule m_molecule;

private:
    std::vector<int> m_sideToReaction;
    std::vector<int> m_reactionToSide;
};

struct MapEntry {
    int reactant = -1;
    int product = -1;
    int reactantBond = -1; // the bonds through which the pair was reached, -1 for a seed
    int productBond = -1;
    std::uint8_t flag = 0;
};

// A mapping, possibly partial, in the order its pairs were added.
class AtomMapping {
public:
    struct Mark {
        std::size_t count = 0;
        mkSet reactants;
        mkSet products;
    };

    AtomMapping() = default;
    AtomMapping(int reactantAtoms, int productAtoms);

    void AddEntry(const MapEntry& entry);
    void AppendAll(const AtomMapping& other);
    // The entries from `first` to `last` (-1: to the end).
    AtomMapping CopyRange(int first, int last) const;
    // The product atom of the reactant atom's first entry, -1 when it has none.
    int FindProductAtom(int reactant) const;
    mkSet GetNewProductAtoms() const;
    void Clear();
    Mark GetMark() const;
    void RestoreMark(const Mark& mark);
    int Count() const { return static_cast<int>(m_entries.size()); }

    int m_tag = 0;
    int m_startIndex = 0;
    std::vector<MapEntry> m_entries;
    mkSet m_mappedReactants;
    mkSet m_mappedProducts;

private:
    std::vector<int> m_productOf; // by reactant atom, for FindProductAtom
};

struct PairCandidate {
    int reactant, product, reactantBond, productBond;
};

class MapAlgStash {
public:
    virtual std::unique_ptr<MapAlgStash> Clone() const = 0;
    virtual ~MapAlgStash() = default;
};

namespace mkQuillon {
// The candidate list that belonged to the best state when the stash was made.
class MapAlgStash_Qln : public MapAlgStash {
public:
    explicit MapAlgStash_Qln(std::vector<PairCandidate> candidates) : m_candidates(std::move(candidates)) {}
    std::unique_ptr<MapAlgStash> Clone() const override {
        return std::make_unique<MapAlgStash_Qln>(m_candidates);
    }
    std::vector<PairCandidate> m_candidates;
};
} // namespace mkQuillon

class AaMapper;
class MappingEvaluator;

// A mapping with its stash and its evaluator (created on demand).
class SearchState {
public:
    SearchState() = default;
    SearchState(const SearchState& other);
    SearchState& operator=(const SearchState& other);
    ~SearchState();

    MappingEvaluator& GetEvaluator(AaMapper& mapper);
    void Adopt(const AtomMapping& mapping, std::unique_ptr<MappingEvaluator> evaluator);
    void DropEvaluator();

    std::unique_ptr<MapAlgStash> m_stash;
    AtomMapping m_mapping;
    std::unique_ptr<MappingEvaluator> m_evaluator;
};

// The torsions (paths of three bonds) of a side molecule with their dihedral angles.
class TorsionTable {
public:
    struct Torsion {
        int first, middle, last;
        double angle;
    };

    void Build(mkMolecule& molecule);
    // The lowest torsion holding all three bonds, whatever their places; -1 when none.
    int Find(int a, int b, int c) const;

    std::vector<Torsion> m_torsions;
    std::vector<std::vector<int>> m_bondTorsions;    // by bond: the torsions holding it
    std::vector<std::vector<int>> m_centralTorsions; // by bond: the torsions whose middle bond it is
};

// Directions in 64 sectors of pi / 32, each represented by its middle.
class AngleQuantizer {
public:
    static const AngleQuantizer& Instance();
    float Quantize(float y, float x) const;

private:
    AngleQuantizer();
    std::vector<float> m_tangents;
    float m_binWidth;
};

// The changes a complete mapping implies, and its tie-breaks from the drawing.
class MappingEvaluator {
public:
    MappingEvaluator(AaMapper& owner, const AtomMapping& mapping);
    MappingEvaluator(const MappingEvaluator& other) = default;

    void EnsureCounted();
    void Summarize();
    void ComputeTieBreak();

    AtomMapping m_mapping;
    std::vector<int> m_changes;
    int m_changedAtoms = -1;
    int m_changeSum = -1;
    int m_ringChanges = 0;
    std::uint32_t m_tieA = static_cast<std::uint32_t>(-1);
    std::uint32_t m_tieB = static_cast<std::uint32_t>(-1);
    bool m_counted = false;
    bool m_tieComputed = false;
    std::vector<AtomPair> m_bondPairs;

private:
    void CountAtomChanges();
    void CountRingClosures();
    void CountKeyAndOrderChanges();
    void CompareTorsions();
    void CompareBondAngles();

    AaMapper* m_owner;
};

class MapSearch;

// The mapper of one reaction (or one step of it).
class AaMapper {
public:
    AaMapper(mkReaction& reaction, ReactionSide& reactants, ReactionSide& products, std::uint16_t version);
    ~AaMapper();
    AaMapper(const AaMapper&) = delete;
    AaMapper& operator=(const AaMapper&) = delete;

    void Run(hvTimeout* timeout, int flags);
    const std::vector<AtomPair>& GetResultPairs();
    void WriteToReaction(mkReaction& reaction);
    int GetProductBondImage(const AtomMapping& mapping, int reactantBond) const;
    mkSet GetTouchedFragments(const AtomMapping& mapping) const;
    int GetTimeLevel();
    void Evaluate(const AtomMapping& mapping);
    const TorsionTable& GetReactantTorsions();
    const TorsionTable& GetProductTorsions();
    void MapLeftovers();

    int NumReactantAtoms() const { return m_reactantSide->m_molecule.GetNA(); }
    int NumProductAtoms() const { return m_productSide->m_molecule.GetNA(); }
    bool IsCompatible(int reactant, int product) const {
        return m_compat[static_cast<std::uint32_t>(reactant)].IsMember(product);
    }

    mkReaction* m_reaction;
    ReactionSide* m_reactantSide;
    ReactionSide* m_productSide;
    std::uint16_t m_version;
    mkAdj* m_reactantAdj;
    mkAdj* m_productAdj;
    mkAlf* m_reactantAlf;
    mkAlf* m_productAlf;
    std::vector<AtomPair> m_knownPairs;
    std::vector<AtomPair> m_knownSidePairs;
    AtomMapping m_initialMapping;
    std::vector<mkSet> m_fragments;
    std::vector<int> m_reactantBondCodes;
    std::vector<int> m_productBondCodes;
    std::vector<std::uint32_t> m_reactantFullKeys;
    std::vector<std::uint32_t> m_productFullKeys;
    std::vector<std::uint32_t> m_reactantPartialKeys;
    std::vector<std::uint32_t> m_productPartialKeys;
    std::unique_ptr<TorsionTable> m_reactantTorsions;
    std::unique_ptr<TorsionTable> m_productTorsions;
    SearchState m_best;
    int m_timeLevel = 0;
    bool m_finalized = false;
    std::vector<AtomPair> m_resultPairs;
    hvTimeout* m_timeout = nullptr;
    bool m_ownsTimeout = false;
    std::uint32_t m_budgetMs = 2000;
    int m_flags = 0;
    std::unique_ptr<MapSearch> m_search;
    mkSetArray m_compat;

private:
    void ReadKnownPartialMap();
    bool ValidateKnownPartialMap(std::vector<AtomPair>& pairs, mkErrDest errors);
    void BuildInitialMapping();
    void BuildCompatibility();
    void Finalize();
};

// The growth of mappings along bonds, pair by pair, best similarity first.
class MapSearch {
public:
    explicit MapSearch(AaMapper& mapper);

    void QuickSeed();
    void SeedBestFromKnownPairs();
    void ResetFromBest(const mkSet* fragment);
    void BuildSimilarityMatrix();
    void ExtendCandidates(int reactant, int product);
    void ApplyCandidate(PairCandidate candidate);
    void ChooseNext(bool mayBranch);
    void GreedyExtend(const mkSet& fragment, bool continueWithOthers);
    void ExtendFragmentsInOrder();
    bool RunWithBudget(std::uint32_t budgetMs, bool restart);

    std::uint8_t Similarity(int reactant, int product) const {
        return m_similarity[static_cast<std::size_t>(reactant) * m_columns +
                            static_cast<std::size_t>(product)];
    }

    AaMapper* m_mapper;
    std::vector<PairCandidate> m_candidates;
    std::vector<std::uint8_t> m_similarity;
    std::size_t m_columns = 0;
    int m_searchFlags = 0x1002;
    AtomMapping m_current;
    SearchState* m_bestState;
    mkSet m_frontier;

private:
    void GreedyExtendOne(const mkSet& fragment);
    void RemoveTaken(int reactant, int product);
};

// The fragment-order strategy: trial mappings per reactant fragment, placed best first with backtracking.
class FragmentOrderSearch {
public:
    FragmentOrderSearch(AaMapper& mapper, MapSearch& search);
    bool Run();

    std::vector<int> m_fragmentOrder;
    std::vector<AtomMapping> m_fragmentMappings;
    mkSet m_placed;

private:
    int ApplyFragment(int position, bool first);
    int CountUnmapped() const;

    AaMapper* m_mapper;
    MapSearch* m_search;
};

// One mapping of one reaction or step: its two sides and its mapper.
class MappingRun {
public:
    MappingRun(mkReaction& reaction, std::uint16_t version);
    ~MappingRun();

    ReactionSide m_reactantSide;
    ReactionSide m_productSide;
    std::unique_ptr<AaMapper> m_mapper;
};

// Per atom: full key = (charge & 31) << 18 | (radical & 3) << 16 | (isotope shift & 255) << 8 |
// (element & 255); partial key = the low 16 bits.
void ComputeAtomKeys(mkMolecule& molecule, std::vector<std::uint32_t>& full,
                     std::vector<std::uint32_t>& partial);

} // namespace AaMapper_Impl
