// The mapper's run: versions and steps, the two sides of a reaction, atom keys and compatibility, the
// known partial map, and the extraction and writing of the result.
#include <algorithm>
#include <cmath>

#include "chemcore/mapper/AaMapperImpl.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/mapper/mkAaMapper.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "hvutil/PeriodicTable.h"

namespace AaMapper_Impl {

// ---- sides

void ReactionSide::Build(mkReaction& reaction, int side) {
    // The side is rebuilt from nothing, and its atoms get numbers of their own. From here on a
    // side number and a reaction number must not be mixed; ToSide and ToReaction convert between
    // them.
    m_molecule.Clear();
    const std::uint8_t bit = side == 0 ? kRxnReactant : kRxnProduct;
    mkSet components(reaction.NComponents());
    for (int k = 0; k < reaction.NComponents(); ++k) {
        const std::uint8_t role = reaction.GetRole(k);
        // A component must have the wanted role and not both: one that is reactant and product at
        // once goes to neither side, so its atoms take no part in this mapping.
        if ((role & bit) && !((role & kRxnReactant) && (role & kRxnProduct))) components.SetMember(k);
    }
    const mkSet atoms = reaction.GetComponentsAtoms(components);
    mkNumberTable table;
    m_molecule.mkMolecule::AddFragment(reaction, 0, &table, nullptr, &atoms, 0, -1);
    // The table is indexed by reaction atom and holds the side atom, or a negative value for an
    // atom that was not copied. The loop below inverts it: if reaction atom 7 became side atom 1,
    // table[7] is 1 and m_sideToReaction[1] becomes 7.
    m_reactionToSide.assign(table.begin(), table.end());
    m_sideToReaction.assign(static_cast<std::size_t>(m_molecule.GetNA()), -1);
    for (std::size_t a = 0; a < table.size(); ++a)
        if (table[a] >= 0) m_sideToReaction[static_cast<std::size_t>(table[a])] = static_cast<int>(a);
    m_ringAtoms.ResetSize(m_molecule.GetNA());
    if (m_molecule.GetNA() == 0) return;
    // Ring membership is taken from the reaction and carried over by atom number. Without ring
    // information the set stays empty, so the similarity later treats the atoms of this side as
    // lying outside rings.
    const mkRingInfo* rings = reaction.GetRingInfo();
    for (int s = 0; rings && s < m_molecule.GetNA(); ++s)
        if (rings->m_ringAtoms.IsMember(m_sideToReaction[static_cast<std::size_t>(s)]))
            m_ringAtoms.SetMember(s);
}

// A number outside the table, -1 included, gives -1, so the result of a failed lookup can be
// passed in without a test before it.
int ReactionSide::ToReaction(int sideAtom) const {
    return sideAtom >= 0 && static_cast<std::size_t>(sideAtom) < m_sideToReaction.size()
               ? m_sideToReaction[static_cast<std::size_t>(sideAtom)]
               : -1;
}

int ReactionSide::ToSide(int reactionAtom) const {
    return reactionAtom >= 0 && static_cast<std::size_t>(reactionAtom) < m_reactionToSide.size()
               ? m_reactionToSide[static_cast<std::size_t>(reactionAtom)]
               : -1;
}

// ---- mappings

AtomMapping::AtomMapping(int reactantAtoms, int productAtoms)
    : m_mappedReactants(reactantAtoms), m_mappedProducts(productAtoms),
      m_productOf(static_cast<std::size_t>(reactantAtoms), -1) {}

// The entry list, the two sets and m_productOf describe the same pairs and must change together;
// adding to m_entries directly would leave the lookups behind.
void AtomMapping::AddEntry(const MapEntry& entry) {
    m_entries.push_back(entry);
    m_mappedReactants.SetMember(entry.reactant);
    m_mappedProducts.SetMember(entry.product);
    if (entry.reactant >= 0) {
        if (static_cast<std::size_t>(entry.reactant) >= m_productOf.size())
            m_productOf.resize(static_cast<std::size_t>(entry.reactant) + 1, -1);
        int& product = m_productOf[static_cast<std::size_t>(entry.reactant)];
        // The first partner of a reactant stays. A later entry with the same reactant is still
        // appended to the list, but FindProductAtom goes on returning the first product.
        if (product < 0) product = entry.product;
    }
}

void AtomMapping::AppendAll(const AtomMapping& other) {
    for (const MapEntry& entry : other.m_entries)
        AddEntry(entry);
}

// Both ends are inclusive, and a negative last means up to the final entry. With five entries,
// CopyRange(2, -1) copies entries 2, 3 and 4. A first beyond the end gives an empty mapping of the
// same atom ranges.
AtomMapping AtomMapping::CopyRange(int first, int last) const {
    AtomMapping copy(static_cast<int>(m_mappedReactants.Size()), static_cast<int>(m_mappedProducts.Size()));
    const int end = last < 0 ? Count() - 1 : std::min(last, Count() - 1);
    for (int i = std::max(first, 0); i <= end; ++i)
        copy.AddEntry(m_entries[static_cast<std::size_t>(i)]);
    return copy;
}

int AtomMapping::FindProductAtom(int reactant) const {
    return reactant >= 0 && static_cast<std::size_t>(reactant) < m_productOf.size()
               ? m_productOf[static_cast<std::size_t>(reactant)]
               : -1;
}

// New means added at or after m_startIndex, which the search sets to the entry count before it
// grows a fragment.
mkSet AtomMapping::GetNewProductAtoms() const {
    mkSet products(static_cast<int>(m_mappedProducts.Size()));
    for (int i = std::max(m_startIndex, 0); i < Count(); ++i)
        products.SetMember(m_entries[static_cast<std::size_t>(i)].product);
    return products;
}

// Only the pairs go. The sets and m_productOf keep their sizes, so the mapping can be filled again
// for the same molecules, and m_startIndex and m_tag are left as they are.
void AtomMapping::Clear() {
    m_entries.clear();
    m_mappedReactants.Clear();
    m_mappedProducts.Clear();
    std::fill(m_productOf.begin(), m_productOf.end(), -1);
}

// A mark holds the entry count and copies of both sets, not the entries. It relies on entries only
// being appended afterwards, so that cutting the list back to the count brings the old state back.
AtomMapping::Mark AtomMapping::GetMark() const {
    return {m_entries.size(), m_mappedReactants, m_mappedProducts};
}

void AtomMapping::RestoreMark(const Mark& mark) {
    for (std::size_t i = mark.count; i < m_entries.size(); ++i) {
        const MapEntry& entry = m_entries[i];
        // Only reactants that were unmapped at the mark lose their partner. One that was mapped
        // already keeps the product of its earlier entry, even if a dropped entry named it again.
        if (entry.reactant >= 0 && static_cast<std::size_t>(entry.reactant) < m_productOf.size() &&
            !mark.reactants.IsMember(entry.reactant))
            m_productOf[static_cast<std::size_t>(entry.reactant)] = -1;
    }
    if (mark.count < m_entries.size()) m_entries.resize(mark.count);
    m_mappedReactants = mark.reactants;
    m_mappedProducts = mark.products;
}

// ---- states

SearchState::SearchState(const SearchState& other) : m_mapping(other.m_mapping) {
    // The stash and the evaluator are owned by one state each, so a copy clones them. The fragment
    // search depends on this: it keeps many saved states and overwrites the best one freely.
    if (other.m_stash) m_stash = other.m_stash->Clone();
    if (other.m_evaluator) m_evaluator = std::make_unique<MappingEvaluator>(*other.m_evaluator);
}

SearchState& SearchState::operator=(const SearchState& other) {
    if (this == &other) return *this;
    m_mapping = other.m_mapping;
    m_evaluator = other.m_evaluator ? std::make_unique<MappingEvaluator>(*other.m_evaluator) : nullptr;
    m_stash = other.m_stash ? other.m_stash->Clone() : nullptr;
    return *this;
}

SearchState::~SearchState() = default;

MappingEvaluator& SearchState::GetEvaluator(AaMapper& mapper) {
    // The evaluator is made on first use and then kept. Code that changes m_mapping directly must
    // call DropEvaluator, or this would return an evaluator made for the earlier mapping.
    if (!m_evaluator) m_evaluator = std::make_unique<MappingEvaluator>(mapper, m_mapping);
    return *m_evaluator;
}

void SearchState::Adopt(const AtomMapping& mapping, std::unique_ptr<MappingEvaluator> evaluator) {
    // The mapping and its evaluator are replaced together, so the state does not pair a new
    // mapping with an old evaluator.
    m_mapping = mapping;
    m_evaluator = std::move(evaluator);
}

void SearchState::DropEvaluator() {
    m_evaluator.reset();
}

// ---- keys

void ComputeAtomKeys(mkMolecule& molecule, std::vector<std::uint32_t>& full,
                     std::vector<std::uint32_t>& partial) {
    const int n = molecule.GetNA();
    full.assign(static_cast<std::size_t>(n), 0);
    partial.assign(static_cast<std::size_t>(n), 0);
    for (int a = 0; a < n; ++a) {
        const mkAtom* atom = molecule.GetAtom(a);
        if (!atom) continue;
        const std::int32_t e = atom->m_type;
        const std::int32_t mass = atom->m_mass & 0xFFFF;
        std::int32_t shift = 0;
        // The shift is the rounded distance of a set mass from the table mass, so an atom without
        // an explicit mass gets 0. Mass 13 on carbon, with a table mass near 12, gives 1. Types
        // outside 1 to 111 are not looked up and keep 0.
        if (mass != 0 && e >= 1 && e <= 111)
            shift = static_cast<std::int32_t>(
                std::lround(mass - hv::gPeriodicTable->GetMass(static_cast<std::uint32_t>(e)).GetValue()));
        // Charge takes five bits from bit 18, radical two bits from 16, mass shift eight bits from
        // 8, and the type the lowest eight. Masking keeps negative values inside their field: type
        // 8 with charge -1 gives 31 << 18 | 8, which is 0x7C0008.
        const std::uint32_t key = (static_cast<std::uint32_t>(atom->m_charge) & 31u) << 18 |
                                  (static_cast<std::uint32_t>(atom->m_radical) & 3u) << 16 |
                                  (static_cast<std::uint32_t>(shift) & 255u) << 8 |
                                  (static_cast<std::uint32_t>(e) & 255u);
        full[static_cast<std::size_t>(a)] = key;
        // The partial key drops charge and radical and keeps mass shift and type, so 0x7C0008
        // becomes 0x0008 and matches the neutral atom.
        partial[static_cast<std::size_t>(a)] = key & 0xFFFF;
    }
}

// ---- the mapper

AaMapper::AaMapper(mkReaction& reaction, ReactionSide& reactants, ReactionSide& products,
                   std::uint16_t version)
    : m_reaction(&reaction), m_reactantSide(&reactants), m_productSide(&products),
      m_version(version ? version : 64) {
    mkMolecule& r = reactants.m_molecule;
    mkMolecule& p = products.m_molecule;
    // The adjacency tables must be in place before the known map is read below, because
    // BuildInitialMapping looks up bonds in them.
    m_reactantAdj = r.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    m_productAdj = p.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    m_reactantAlf = r.GetAlf();
    m_productAlf = p.GetAlf();
    m_initialMapping = AtomMapping(r.GetNA(), p.GetNA());
    for (int f = 0; f < m_reactantAlf->GetNumFragments(); ++f) {
        mkSet fragment = m_reactantAlf->GetFragmentAtoms(f);
        // Each fragment set is widened to the full reactant atom count, so that it can be combined
        // with the mapped sets and the frontier, which have that size.
        fragment.Resize(r.GetNA());
        m_fragments.push_back(std::move(fragment));
    }
    auto codes = [](mkMolecule& molecule, std::vector<int>& out) {
        out.assign(static_cast<std::size_t>(molecule.GetNB()), 0);
        const mkSet* delocalised = nullptr;
        // A bond that perception marks as delocalised gets one common code in place of its stored
        // order, so alternating single and double bonds of such a system compare equal. Without
        // perception data the plain order is used.
        if (mkPercep* percep = molecule.GetPercep()) delocalised = &percep->m_bsDelocalized;
        for (int b = 0; b < molecule.GetNB(); ++b)
            if (const mkBond* bond = molecule.GetBond(b))
                out[static_cast<std::size_t>(b)] =
                    delocalised && delocalised->IsMember(b) ? kmkOrderDeloc : bond->m_order;
    };
    codes(r, m_reactantBondCodes);
    codes(p, m_productBondCodes);
    ComputeAtomKeys(r, m_reactantFullKeys, m_reactantPartialKeys);
    ComputeAtomKeys(p, m_productFullKeys, m_productPartialKeys);
    m_best.m_mapping = AtomMapping(r.GetNA(), p.GetNA());
    if (reaction.HasAtomMap()) {
        // The order matters: reading the map fills m_knownSidePairs, from which the initial
        // mapping is then built.
        ReadKnownPartialMap();
        BuildInitialMapping();
    }
}

AaMapper::~AaMapper() {
    // The search goes first because it holds pointers to this mapper and to m_best. The timeout is
    // deleted only if Run created it; one passed in belongs to the caller.
    m_search.reset();
    if (m_ownsTimeout) delete m_timeout;
}

void AaMapper::BuildCompatibility() {
    const int nr = NumReactantAtoms(), np = NumProductAtoms();
    m_compat.Resize(nr, np, true);
    const mkMolecule& r = m_reactantSide->m_molecule;
    const mkMolecule& p = m_productSide->m_molecule;
    for (int i = 0; i < nr; ++i) {
        const mkAtom* ri = r.GetAtom(i);
        if (!ri) continue;
        for (int j = 0; j < np; ++j) {
            const mkAtom* pj = p.GetAtom(j);
            // Compatible atoms agree in type, mass shift and label. Charge and radical are left
            // out through the partial keys, so an atom may change them in the reaction and still
            // be mapped.
            if (pj &&
                m_reactantPartialKeys[static_cast<std::size_t>(i)] ==
                    m_productPartialKeys[static_cast<std::size_t>(j)] &&
                ri->m_label == pj->m_label)
                m_compat[static_cast<std::uint32_t>(i)].SetMember(j);
        }
    }
}

void AaMapper::ReadKnownPartialMap() {
    m_knownPairs.clear();
    m_knownSidePairs.clear();
    mkReaction& rxn = *m_reaction;
    const mkSet reactantAtoms = rxn.GetComponentsAtoms(rxn.GetLeadingComponents());
    const mkSet productAtoms = rxn.GetComponentsAtoms(rxn.GetTrailingComponents());
    for (int a = 0; a < rxn.GetNA(); ++a) {
        const int o = rxn.GetMappedAtom(a);
        // A pair is taken from its lower-numbered atom, so a link recorded at both ends is not
        // collected twice.
        if (o < 0 || o < a) continue;
        int first = a, second = o;
        // The pair is turned so that the reactant comes first when only the second atom is a
        // reactant. Pairs with no reactant atom, or whose second atom is not a product, are
        // dropped without a message.
        if (!reactantAtoms.IsMember(a) && reactantAtoms.IsMember(o)) std::swap(first, second);
        if (!reactantAtoms.IsMember(first)) continue;
        if (productAtoms.IsMember(second)) m_knownPairs.emplace_back(first, second);
    }
    ValidateKnownPartialMap(m_knownPairs, kmkErrDest_Report);
    for (const auto& [r, p] : m_knownPairs) {
        const int rs = m_reactantSide->ToSide(r), ps = m_productSide->ToSide(p);
        // A pair of atoms the sides do not hold cannot be mapped.
        if (rs >= 0 && ps >= 0) m_knownSidePairs.emplace_back(rs, ps);
    }
}

bool AaMapper::ValidateKnownPartialMap(std::vector<AtomPair>& pairs, mkErrDest errors) {
    const int n = m_reaction->GetNA();
    mkSet seenReactants(n), seenProducts(n);
    const char* firstError = nullptr;
    std::vector<AtomPair> sound;
    for (const auto& [r, p] : pairs) {
        // An atom may occur in one pair only, and the earlier pair wins: of (3, 9) and (3, 10) the
        // second is left out. A pair that fails does not mark its atoms as seen, so a later sound
        // pair can still use them.
        const char* error = nullptr;
        if (seenReactants.IsMember(r) || seenProducts.IsMember(p)) {
            error = "KPM contains redundant entries";
        } else if (r < 0 || p < 0 || r >= n || p >= n) {
            error = "KPM contains nonsensical atom numbers";
        } else {
            const int rc = m_reaction->FindComponent(r), pc = m_reaction->FindComponent(p);
            if (rc < 0 || pc < 0 || !m_reaction->IsReactantComponent(rc) ||
                !m_reaction->IsProductComponent(pc))
                error = "KPM contains nonsensical reactant/product pair";
        }
        if (error) {
            if (!firstError) firstError = error;
            continue;
        }
        seenReactants.SetMember(r);
        seenProducts.SetMember(p);
        sound.emplace_back(r, p);
    }
    // The pairs that failed are reported once and left out.
    pairs.swap(sound);
    // The list has been replaced by its sound pairs before the error is delivered, so
    // ReadKnownPartialMap can ignore the result and go on. Only the first error text is passed on,
    // whatever the number of failures.
    if (firstError) return mkDeliverErrorText(errors, firstError);
    return true;
}

void AaMapper::BuildInitialMapping() {
    m_initialMapping.Clear();
    for (std::size_t i = 0; i < m_knownSidePairs.size(); ++i) {
        const auto [r, p] = m_knownSidePairs[i];
        MapEntry entry{r, p, -1, -1, 0};
        // An entry records the bond that joins it to an earlier pair, if that bond exists on both
        // sides. For pairs (0, 4) and (1, 5) with bonds 0-1 and 4-5, the second entry gets these
        // two bonds; the first keeps -1.
        for (std::size_t j = 0; j < i; ++j) {
            const auto [rj, pj] = m_knownSidePairs[j];
            const int rb = m_reactantAdj->FindBond(r, rj);
            const int pb = m_productAdj->FindBond(p, pj);
            if (rb >= 0 && pb >= 0) {
                entry.reactantBond = rb;
                entry.productBond = pb;
                break;
            }
        }
        m_initialMapping.AddEntry(entry);
    }
}

void AaMapper::Finalize() {
    m_resultPairs.clear();
    // The search works in side numbers, while callers want reaction numbers, so each pair is
    // translated here and the list is then ordered by reactant atom.
    for (const MapEntry& entry : m_best.m_mapping.m_entries)
        m_resultPairs.emplace_back(m_reactantSide->ToReaction(entry.reactant),
                                   m_productSide->ToReaction(entry.product));
    std::stable_sort(m_resultPairs.begin(), m_resultPairs.end(),
                     [](const AtomPair& a, const AtomPair& b) { return a.first < b.first; });
    m_finalized = true;
}

const std::vector<AtomPair>& AaMapper::GetResultPairs() {
    // Reading the time level or starting a budgeted run clears m_finalized, so the pairs are
    // rebuilt here when the search has moved on since the last call.
    if (!m_finalized) Finalize();
    return m_resultPairs;
}

void AaMapper::WriteToReaction(mkReaction& reaction) {
    // Each pair becomes the only partners of its two atoms.
    for (const auto& [r, p] : GetResultPairs()) {
        reaction.SetMapPartner(r, p);
        reaction.SetMapPartner(p, r);
    }
    reaction.ClearStepRecords();
}

int AaMapper::GetProductBondImage(const AtomMapping& mapping, int reactantBond) const {
    const mkBond* bond = m_reactantSide->m_molecule.GetBond(reactantBond);
    // The result is -1 for a missing bond, for an end that is not mapped, and for two product
    // atoms with no bond between them, so a caller cannot tell these cases apart by the value.
    if (!bond || bond->m_iatm1 < 0 || bond->m_iatm2 < 0) return -1;
    const int p1 = mapping.FindProductAtom(bond->m_iatm1), p2 = mapping.FindProductAtom(bond->m_iatm2);
    if (p1 < 0 || p2 < 0) return -1;
    return m_productAdj->FindBond(p1, p2);
}

mkSet AaMapper::GetTouchedFragments(const AtomMapping& mapping) const {
    mkSet touched(NumReactantAtoms());
    for (const mkSet& fragment : m_fragments)
        if (fragment.Intersects(mapping.m_mappedReactants)) touched.UniteWith(fragment);
    return touched;
}

// ---- a run

MappingRun::MappingRun(mkReaction& reaction, std::uint16_t version) {
    // Both sides must be built before the mapper, whose constructor reads their molecules and
    // keeps pointers to them. The destructor releases the mapper first for the same reason.
    m_reactantSide.Build(reaction, 0);
    m_productSide.Build(reaction, 1);
    m_mapper = std::make_unique<AaMapper>(reaction, m_reactantSide, m_productSide, version ? version : 64);
}

MappingRun::~MappingRun() {
    m_mapper.reset();
}

} // namespace AaMapper_Impl

using namespace AaMapper_Impl;

void mkRunAaMapper(mkReaction& reaction, hvTimeout* limit, std::uint16_t requested) {
    // A version asked for by the caller takes precedence; with 0 the one stored in the reaction is
    // used. The chosen version is written back to the reaction.
    const std::uint16_t version =
        mkQuantizeRxnCenterVersion(requested, requested != 0 ? 0 : reaction.m_rxnCenterVersion);
    reaction.m_rxnCenterVersion = version;
    reaction.MolFlags |= kmkMolAutoAaMap;
    const int stages = reaction.NumRanges();
    // Two ranges make a single step, which is mapped in place. Versions below 45 also map a longer
    // reaction in one go, from the components that have exactly one role.
    if (stages == 2 || version < 45) {
        MappingRun run(reaction, version);
        run.m_mapper->Run(limit, 0);
        run.m_mapper->WriteToReaction(reaction);
    } else {
        for (int step = 0; step + 1 < stages; ++step) {
            mkReaction part;
            mkNumberTable toPart;
            // ExtractStep numbers the atoms of the step anew. The inverse table built here leads
            // from a step atom back to the reaction, because the result pairs come in step
            // numbers.
            reaction.ExtractStep(step, part, &toPart);
            std::vector<int> toReaction(static_cast<std::size_t>(part.GetNA()), -1);
            for (std::size_t a = 0; a < toPart.size(); ++a)
                if (toPart[a] >= 0 && toPart[a] < part.GetNA())
                    toReaction[static_cast<std::size_t>(toPart[a])] = static_cast<int>(a);
            MappingRun run(part, version);
            // A limit passed in is shared by the steps; with null each Run makes its own.
            run.m_mapper->Run(limit, 0);
            // An intermediate atom keeps its partners in both steps.
            for (const auto& [a, b] : run.m_mapper->GetResultPairs())
                if (a >= 0 && b >= 0)
                    reaction.LinkAtoms(toReaction[static_cast<std::size_t>(a)],
                                       toReaction[static_cast<std::size_t>(b)]);
        }
    }
    reaction.ClearStepRecords();
}
