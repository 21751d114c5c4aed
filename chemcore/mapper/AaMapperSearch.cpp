// The mapper's search: the time levels, the similarity of atom pairs, the greedy growth of mappings along
// bonds (a loop, so that a growth through thousands of atoms needs no deep call chain), and the strategy
// that drives it: fragment-order search with backtracking, the quick pass and the leftover pass.
#include <algorithm>
#include <map>

#include "chemcore/mapper/AaMapperImpl.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/molutil/mkSelections.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"

namespace AaMapper_Impl {

namespace {

// Shared by every mapper of the process: every 500th reading of the time level asks the limit itself.
std::uint32_t g_timeChecks = 0;
constexpr std::uint32_t kCheckEvery = 500;
// Budgets up to this value take the quick pass. The fallback calls RunWithBudget with exactly this
// value, which ends the recursion after one level.
constexpr std::uint32_t kQuickBudgetMs = 800;

// Counts of keys (or elements) as sorted (key, count) pairs, and the size of the overlap of two of them.
using Counts = std::vector<std::pair<std::uint32_t, int>>;

// The map sorts the keys, and Overlap needs that order for its merge. The values 6, 6, 8 become
// (6, 2), (8, 1).
Counts CountsOf(const std::vector<std::uint32_t>& values) {
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t v : values)
        ++counts[v];
    return {counts.begin(), counts.end()};
}

// This is the size of the common part of two multisets, found in one pass over both sorted lists.
// (6, 2), (8, 1) against (6, 1), (7, 1), (8, 3) gives min(2, 1) + min(1, 3) = 2. An empty list
// gives 0.
int Overlap(const Counts& a, const Counts& b) {
    int total = 0;
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (i->first < j->first) {
            ++i;
        } else if (j->first < i->first) {
            ++j;
        } else {
            total += std::min(i->second, j->second);
            ++i;
            ++j;
        }
    }
    return total;
}

// Per atom of a side: the partial keys of its neighbours, and the elements of the non-carbon atoms of its
// second and third shells.
struct Surroundings {
    std::vector<Counts> neighbourKeys;
    std::vector<Counts> shell2;
    std::vector<Counts> shell3;
};

Surroundings SurroundingsOf(mkMolecule& molecule, mkAlf& alf, const std::vector<std::uint32_t>& keys) {
    const int n = molecule.GetNA();
    Surroundings s;
    s.neighbourKeys.resize(static_cast<std::size_t>(n));
    s.shell2.resize(static_cast<std::size_t>(n));
    s.shell3.resize(static_cast<std::size_t>(n));
    auto elements = [&](const mkSet& shell) {
        std::vector<std::uint32_t> values;
        // Carbon, type 6, is left out of the outer shells, so only the other elements there raise
        // the similarity.
        for (int a = shell.Next(-1); a >= 0; a = shell.Next(a))
            if (const mkAtom* atom = molecule.GetAtom(a); atom && atom->m_type != 6)
                values.push_back(static_cast<std::uint32_t>(atom->m_type));
        return CountsOf(values);
    };
    for (int c = 0; c < n; ++c) {
        if (!molecule.GetAtom(c)) continue;
        const mkMemberList first = alf.GetNeighborAtomSet(c);
        std::vector<std::uint32_t> neighbourKeys;
        for (int t = first.Next(-1); t >= 0; t = first.Next(t))
            neighbourKeys.push_back(keys[static_cast<std::size_t>(t)]);
        s.neighbourKeys[static_cast<std::size_t>(c)] = CountsOf(neighbourKeys);
        // The shells grow outward by one bond at a time, and visited atoms are removed so that an
        // atom counts only at its shortest distance. In a chain C0-C1-O2-N3 seen from C0, the
        // first shell is atom 1, the second holds the oxygen and the third the nitrogen.
        mkSet shell = first;
        mkSet visited = shell;
        visited.SetMember(c);
        for (Counts* out : {&s.shell2[static_cast<std::size_t>(c)], &s.shell3[static_cast<std::size_t>(c)]}) {
            mkSet next = alf.GetNeighborAtoms(shell);
            next.RemoveAll(visited);
            visited.UniteWith(next);
            *out = elements(next);
            shell = std::move(next);
        }
    }
    return s;
}

// Returns the top score, the index of the first candidate that has it, and whether another one
// equals it. Scores 3, 5, 5, 4 give 5, index 1 and a tie. An empty list leaves the index at -1, so
// callers that use it must have candidates.
int Highest(const std::vector<PairCandidate>& candidates, const MapSearch& search, int& first, bool& tie) {
    int best = -1;
    first = -1;
    tie = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const int score = search.Similarity(candidates[i].reactant, candidates[i].product);
        if (score > best) {
            best = score;
            first = static_cast<int>(i);
            // A new maximum cancels a tie found among lower scores.
            tie = false;
        } else if (score == best) {
            tie = true;
        }
    }
    return best;
}

} // namespace

// ---- time levels

int AaMapper::GetTimeLevel() {
    // Work may follow each reading, so the stored result pairs are marked stale and the next
    // GetResultPairs builds them again.
    m_finalized = false;
    const double x = static_cast<double>(m_timeout->GetElapsed()) / static_cast<double>(m_budgetMs);
    // The level is the elapsed share of the budget. With 2000 ms it is 0 below 1600, 1 below 2000,
    // 2 below 4000 and 3 from there on. ExtendCandidates stops adding candidates from level 1, and
    // the growth ends at level 2. It is stored so that inner loops can test it without reading the
    // clock.
    m_timeLevel = x < 0.8 ? 0 : (x < 1 ? 1 : (x < 2 ? 2 : 3));
    const std::uint32_t reading = g_timeChecks++;
    if (reading % kCheckEvery == 0 && m_timeLevel < 3 && !m_timeout->Check()) m_timeLevel = 3;
    return m_timeLevel;
}

// ---- the growth

MapSearch::MapSearch(AaMapper& mapper)
    : m_mapper(&mapper), m_current(mapper.NumReactantAtoms(), mapper.NumProductAtoms()),
      m_bestState(&mapper.m_best), m_frontier(mapper.NumReactantAtoms()) {}

void MapSearch::BuildSimilarityMatrix() {
    AaMapper& m = *m_mapper;
    const int nr = m.NumReactantAtoms(), np = m.NumProductAtoms();
    m_columns = static_cast<std::size_t>(np);
    // One row per reactant atom and one column per product atom. Pairs that are not compatible
    // keep 0, and GreedyExtendOne uses this to pass over them. BuildCompatibility must have run
    // before.
    m_similarity.assign(static_cast<std::size_t>(nr) * m_columns, 0);
    const Surroundings r =
        SurroundingsOf(m.m_reactantSide->m_molecule, *m.m_reactantAlf, m.m_reactantPartialKeys);
    const Surroundings p =
        SurroundingsOf(m.m_productSide->m_molecule, *m.m_productAlf, m.m_productPartialKeys);
    for (int c = 0; c < nr; ++c) {
        const mkSet& compatible = m.m_compat[static_cast<std::uint32_t>(c)];
        const auto ci = static_cast<std::size_t>(c);
        for (int g = compatible.Next(-1); g >= 0; g = compatible.Next(g)) {
            const auto gi = static_cast<std::size_t>(g);
            // A compatible pair starts at 2 if both atoms lie in rings or both do not, otherwise
            // at 1. Three common neighbour keys and one common oxygen in the second shell would
            // raise 2 to 6.
            int s =
                m.m_reactantSide->m_ringAtoms.IsMember(c) == m.m_productSide->m_ringAtoms.IsMember(g) ? 2 : 1;
            s += Overlap(r.neighbourKeys[ci], p.neighbourKeys[gi]);
            s += Overlap(r.shell2[ci], p.shell2[gi]);
            s += Overlap(r.shell3[ci], p.shell3[gi]);
            m_similarity[ci * m_columns + gi] = static_cast<std::uint8_t>(s & 0xFF);
        }
    }
}

void MapSearch::QuickSeed() {
    // The matrix depends only on the two sides and the compatibility, so the fallback pass reuses
    // it.
    if (m_similarity.empty() && m_mapper->NumReactantAtoms() > 0) BuildSimilarityMatrix();
    m_current.Clear();
    SearchState& best = *m_bestState;
    // The best state is emptied completely, so what an abandoned search had found does not compete
    // with the new pass. Known pairs, if there are any, are then put back as the starting point.
    best.m_evaluator.reset();
    best.m_stash.reset();
    best.m_mapping.Clear();
    if (!m_mapper->m_knownSidePairs.empty()) {
        SeedBestFromKnownPairs();
        ResetFromBest(nullptr);
    }
}

void MapSearch::SeedBestFromKnownPairs() {
    SearchState& best = *m_bestState;
    best.m_mapping.AppendAll(m_mapper->m_initialMapping);
    best.m_evaluator.reset();
    // Candidates are collected around each known pair. They are checked against m_current, which
    // QuickSeed has just emptied, so some may name atoms that are themselves known; ResetFromBest
    // filters these out.
    for (const MapEntry& entry : best.m_mapping.m_entries)
        ExtendCandidates(entry.reactant, entry.product);
    // The stash keeps these candidates with the best state, so that each later reset can start
    // next to the known pairs again.
    best.m_stash = std::make_unique<mkQuillon::MapAlgStash_Qln>(m_candidates);
}

void MapSearch::ResetFromBest(const mkSet* fragment) {
    const SearchState& best = *m_bestState;
    m_current = best.m_mapping;
    // Fragments with a mapped atom count as handled from the start, so ExtendFragmentsInOrder does
    // not visit them.
    m_frontier = m_mapper->GetTouchedFragments(m_current);
    m_candidates.clear();
    if (!best.m_stash) return;
    // The cast is unchecked: a stash held by the best state must be of this type.
    m_candidates = static_cast<const mkQuillon::MapAlgStash_Qln&>(*best.m_stash).m_candidates;
    // Candidates made against an emptier mapping may name atoms that are mapped by now: they go as well.
    std::erase_if(m_candidates, [&](const PairCandidate& c) {
        // With a fragment given, only candidates whose reactant lies in it remain, which confines
        // the growth to that fragment. A null fragment keeps candidates of the whole side.
        return m_current.m_mappedReactants.IsMember(c.reactant) ||
               m_current.m_mappedProducts.IsMember(c.product) ||
               (fragment && !fragment->IsMember(c.reactant));
    });
}

// Every unmapped neighbour of the reactant atom is offered every unmapped, compatible neighbour of
// the product atom. Two free neighbours against three, all compatible, add six candidates. Bond
// orders are not compared here, so a bond may change its order.
void MapSearch::ExtendCandidates(int ra, int pa) {
    // From the first warning level on, no candidates are added. A growth under way then uses up
    // those it has and ends by itself.
    if (m_mapper->m_timeLevel > 0) return;
    const mkAdj& radj = *m_mapper->m_reactantAdj;
    const mkAdj& padj = *m_mapper->m_productAdj;
    for (int i = 0; i < radj.GetNumNeighbors(ra); ++i) {
        const int b = radj.GetNeighbor(ra, i);
        if (m_current.m_mappedReactants.IsMember(b)) continue;
        const int rb = radj.GetNeighborBond(ra, i);
        for (int j = 0; j < padj.GetNumNeighbors(pa); ++j) {
            const int d = padj.GetNeighbor(pa, j);
            if (m_current.m_mappedProducts.IsMember(d) || !m_mapper->IsCompatible(b, d)) continue;
            m_candidates.push_back({b, d, rb, padj.GetNeighborBond(pa, j)});
        }
    }
}

void MapSearch::RemoveTaken(int reactant, int product) {
    // Mapping is one to one, so each candidate that shares either atom with the new pair is now
    // impossible.
    std::erase_if(m_candidates,
                  [&](const PairCandidate& c) { return c.reactant == reactant || c.product == product; });
}

void MapSearch::ApplyCandidate(PairCandidate candidate) {
    // Each pair added leads to the best next candidate until none is left or the time is up; every such
    // growth ends in the evaluation.
    for (;;) {
        // The candidate is held by value because RemoveTaken changes the list it came from; a
        // reference into that list would not survive the next line.
        m_current.AddEntry(
            {candidate.reactant, candidate.product, candidate.reactantBond, candidate.productBond, 0});
        RemoveTaken(candidate.reactant, candidate.product);
        ExtendCandidates(candidate.reactant, candidate.product);
        // The test for an empty list must come before Highest, as its index is used unchecked. In
        // a tie the growth takes the first candidate; only ChooseNext tries the others.
        if (m_candidates.empty() || m_mapper->GetTimeLevel() >= 2) break;
        int chosen = -1;
        bool tie = false;
        Highest(m_candidates, *this, chosen, tie);
        candidate = m_candidates[static_cast<std::size_t>(chosen)];
    }
    // The growth works on m_current alone, and what it found is handed over here, also when it was
    // cut short by the clock.
    m_mapper->Evaluate(m_current);
}

void MapSearch::ChooseNext(bool mayBranch) {
    // With no time left, the mapping is evaluated as it stands and not extended, so the pairs
    // collected so far still count.
    if (m_mapper->GetTimeLevel() >= 2) {
        m_mapper->Evaluate(m_current);
        return;
    }
    int chosen = -1;
    bool tie = false;
    const int highest = Highest(m_candidates, *this, chosen, tie);
    if (!tie || !mayBranch) {
        // The candidate list must not be empty here. GreedyExtendOne, which calls this method,
        // tests for that.
        ApplyCandidate(m_candidates[static_cast<std::size_t>(chosen)]);
        return;
    }
    const std::vector<PairCandidate> saved = m_candidates;
    const AtomMapping::Mark mark = m_current.GetMark();
    // Each candidate with the top score is grown in full from the same starting point. The loop
    // can begin at the first of them, because those before it score lower. It ends early once the
    // time level passes 1.
    for (std::size_t k = static_cast<std::size_t>(chosen); k < saved.size() && m_mapper->m_timeLevel <= 1;
         ++k) {
        if (Similarity(saved[k].reactant, saved[k].product) != highest) continue;
        ApplyCandidate(saved[k]);
        if (k + 1 < saved.size()) {
            // The growth has consumed the candidates and lengthened the mapping, so both are put
            // back before another one is tried.
            m_candidates = saved;
            m_current.RestoreMark(mark);
        }
    }
}

void MapSearch::GreedyExtendOne(const mkSet& fragment) {
    // Entries from this index on belong to this growth; GetNewProductAtoms reads them from here.
    m_current.m_startIndex = m_current.Count();
    // The fragment joins the frontier even if nothing in it can be mapped. ExtendFragmentsInOrder
    // needs this to move on to the next one and to end.
    m_frontier.UniteWith(fragment);
    if (!m_candidates.empty()) {
        ChooseNext(true);
        return;
    }
    const std::vector<PairCandidate> saved = m_candidates;
    const AtomMapping::Mark mark = m_current.GetMark();
    // With no candidate next to a mapped atom, each unmapped atom of the fragment serves in turn
    // as a seed. The list of free products is made once and holds for all seeds, since the mapping
    // is restored after each.
    mkSet seeds = fragment.Difference(m_current.m_mappedReactants);
    std::vector<int> products;
    for (int p = 0; p < m_mapper->NumProductAtoms(); ++p)
        if (!m_current.m_mappedProducts.IsMember(p)) products.push_back(p);
    auto restore = [&] {
        m_candidates = saved;
        m_current.RestoreMark(mark);
    };
    // Every seed reads the clock: once the budget is spent no further seed is tried, as no further
    // candidate is taken in the growth.
    for (int c = seeds.Next(-1); c >= 0; c = seeds.Next(c)) {
        if (m_mapper->GetTimeLevel() >= 2) break;
        // Starting from 0 with a strict comparison leaves out incompatible pairs, whose similarity
        // is 0. A seed with no possible partner keeps chosen at -1 and is skipped.
        int best = 0, chosen = -1;
        for (int p : products) {
            const int score = Similarity(c, p);
            if (score > best) {
                best = score;
                chosen = p;
            }
        }
        if (chosen < 0) continue;
        m_candidates.clear();
        // A seed is not reached over a bond, so both of its bond numbers are -1.
        ApplyCandidate({c, chosen, -1, -1});
        if (m_searchFlags & kSearchAllSeeds) {
            for (int p : products) {
                // The products are in ascending order and chosen is the first with the best score,
                // so equal ones can only come after it. Each is grown from the restored state.
                if (p <= chosen || Similarity(c, p) != best) continue;
                restore();
                if (m_mapper->GetTimeLevel() >= 2) break;
                m_candidates.clear();
                ApplyCandidate({c, p, -1, -1});
            }
        }
        restore();
    }
}

void MapSearch::GreedyExtend(const mkSet& fragment, bool continueWithOthers) {
    // An empty fragment leaves everything as it is, and nothing is evaluated.
    if (fragment.IsEmpty()) return;
    const mkSet saved = m_frontier;
    GreedyExtendOne(fragment);
    if (continueWithOthers) ExtendFragmentsInOrder();
    // The frontier is put back, so a call for one fragment does not hide it from later calls.
    m_frontier = saved;
}

void MapSearch::ExtendFragmentsInOrder() {
    // The fragments one after another, each from the state its predecessor left; the frontier grows by
    // each and returns to its first value at the end.
    const mkSet saved = m_frontier;
    const mkAlf& alf = *m_mapper->m_reactantAlf;
    for (;;) {
        int lowest = -1;
        // The next fragment is the one that holds the lowest atom outside the frontier. Atoms that
        // belong to no fragment are passed over.
        for (int a = 0; a < m_mapper->NumReactantAtoms() && lowest < 0; ++a)
            if (!m_frontier.IsMember(a) && alf.FindFragment(a) >= 0) lowest = a;
        if (lowest < 0) break;
        mkSet fragment = alf.GetFragmentOfAtom(lowest).Difference(m_frontier);
        fragment.Resize(m_mapper->NumReactantAtoms());
        GreedyExtendOne(fragment);
    }
    m_frontier = saved;
}

// ---- the strategy

void AaMapper::Run(hvTimeout* timeout, int flags) {
    // Loose mapping is the default; it is set unless the caller asks for a tight one.
    m_flags = flags | ((flags & kTightMapping) ? 0 : kLooseMapping);
    if (NumReactantAtoms() > 0 && NumProductAtoms() > 0) {
        // The timeout of an earlier run is deleted while m_ownsTimeout still describes it; the
        // flag is overwritten a few lines below.
        if (m_ownsTimeout) delete m_timeout;
        m_timeout = nullptr;
        m_budgetMs = 2000;
        m_ownsTimeout = timeout == nullptr;
        m_timeout = timeout ? timeout : new hvTimeout(2000, false, hvTimer::kProcessTime);
        // The order is fixed: the similarity matrix is filled from the compatible pairs, so these
        // must exist before the search starts.
        BuildCompatibility();
        m_search = std::make_unique<MapSearch>(*this);
        m_search->RunWithBudget(m_budgetMs, false);
        GetTimeLevel();
    }
    // This also runs when one side has no atoms and the search was skipped, so the result list is
    // current in every case.
    Finalize();
}

bool MapSearch::RunWithBudget(std::uint32_t budget, bool restart) {
    AaMapper& m = *m_mapper;
    m.m_finalized = false;
    // The limit and the budget are put back however the call ends.
    struct Restore {
        hvTimeout* limit;
        hvTimeout saved;
        std::uint32_t& budget;
        std::uint32_t savedBudget;
        ~Restore() {
            *limit = saved;
            budget = savedBudget;
        }
    } restore{m.m_timeout, *m.m_timeout, m.m_budgetMs, m.m_budgetMs};
    // The fallback gets a fresh clock with its own budget. Without the restart, the time used by
    // the given-up search would stop it at once.
    if (restart) {
        m.m_timeout->Restart();
        m.m_timeout->m_limit = budget;
        m.m_budgetMs = budget;
        m.m_timeLevel = 0;
        // The fallback starts from nothing, so it must map every fragment: one the given-up search had
        // touched would otherwise be left out and stay unmapped.
        m_frontier.Clear();
    }
    if (budget <= kQuickBudgetMs) {
        m_searchFlags = 0x1112;
        QuickSeed();
        ExtendFragmentsInOrder();
        return true;
    }
    m_searchFlags = 0x1012;
    QuickSeed();
    FragmentOrderSearch fragments(m, *this);
    // A false result means that the time ran short. The quick pass then discards the unfinished
    // mapping and starts again from the known pairs alone.
    if (fragments.Run()) {
        m.MapLeftovers();
        return true;
    }
    return RunWithBudget(kQuickBudgetMs, true);
}

FragmentOrderSearch::FragmentOrderSearch(AaMapper& mapper, MapSearch& search)
    : m_fragmentOrder(mapper.m_fragments.size(), 0), m_fragmentMappings(mapper.m_fragments.size()),
      m_placed(static_cast<int>(mapper.m_fragments.size())), m_mapper(&mapper), m_search(&search) {}

bool FragmentOrderSearch::Run() {
    AaMapper& m = *m_mapper;
    SearchState& best = m.m_best;
    const int n = static_cast<int>(m.m_fragments.size());
    // a[i] is the best state after the first i places of the order, so a[0] holds just the known
    // pairs. b keeps a copy of these states while a reordering is tried.
    std::vector<SearchState> a(static_cast<std::size_t>(n) + 1), b(static_cast<std::size_t>(n) + 1);
    a[0] = b[0] = best;
    std::vector<int> scores(static_cast<std::size_t>(n), 0);
    const int base = a[0].m_mapping.Count();
    for (int i = 0; i < n; ++i) {
        const mkSet& fragment = m.m_fragments[static_cast<std::size_t>(i)];
        // First each fragment is mapped on its own, as if it had all products to itself. Going
        // back to a[0] after each one keeps the trials independent, so two of them may claim the
        // same product atoms.
        m_search->ResetFromBest(&fragment);
        m_search->GreedyExtend(fragment, false);
        // The score counts all mapped atoms of the fragment, known ones included, while the stored
        // trial leaves the known pairs out because they are already in every state.
        scores[static_cast<std::size_t>(i)] = fragment.CountCommon(best.m_mapping.m_mappedReactants);
        m_fragmentMappings[static_cast<std::size_t>(i)] = best.m_mapping.CopyRange(base, -1);
        best = a[0];
        // This phase must finish within 80 percent of the budget, or the caller turns to the quick
        // pass.
        if (m.GetTimeLevel() >= 1) return false;
    }
    for (int l = 0; l < n; ++l)
        m_fragmentOrder[static_cast<std::size_t>(l)] = l;
    // The order becomes descending by score, so the fragments that map the most atoms choose their
    // products first. Scores 3, 8, 5 give the order 1, 2, 0.
    for (int l = 0; l < n; ++l)
        for (int j = 0; j < l; ++j)
            if (scores[static_cast<std::size_t>(m_fragmentOrder[static_cast<std::size_t>(j)])] <
                scores[static_cast<std::size_t>(m_fragmentOrder[static_cast<std::size_t>(l)])])
                std::swap(m_fragmentOrder[static_cast<std::size_t>(j)],
                          m_fragmentOrder[static_cast<std::size_t>(l)]);

    bool backtrack = true;
    auto placeUpTo = [&](int last) {
        m_placed.Clear();
        for (int p = 0; p <= last; ++p)
            m_placed.SetMember(p);
    };
    for (int k = 0; k < n; ++k) {
        if (m.GetTimeLevel() >= 2) return false;
        // In the last fifth of the budget the remaining fragments are still placed, but no
        // reordering is tried.
        if (m.m_timeLevel >= 1) backtrack = false;
        const int f = m_fragmentOrder[static_cast<std::size_t>(k)];
        const int h = ApplyFragment(k, k == 0);
        const int c = m_fragmentMappings[static_cast<std::size_t>(f)].Count();
        // A fragment that gets less than 80 percent of what it mapped alone has lost products to
        // earlier ones. With 10 pairs alone, 7 now lead to a reordering and 8 do not.
        if (backtrack && 0.8 * c > h) {
            const SearchState kept = best;
            const int unmapped = CountUnmapped();
            for (int i = 1; i <= k; ++i)
                b[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
            bool moved = false;
            // The fragment is tried at earlier places, nearest first. A failed try at place i has
            // overwritten only a[i + 1] and later states, so the next try, which starts from a[i -
            // 1], still finds its state intact.
            for (int i = k - 1; i >= 0 && !moved; --i) {
                best = a[static_cast<std::size_t>(i)];
                placeUpTo(i - 1);
                // The move is worthwhile only if the fragment reaches its 80 percent at the new
                // place.
                if (0.8 * c > ApplyFragment(k, i == 0)) continue;
                a[static_cast<std::size_t>(i) + 1] = best;
                bool held = true;
                // The fragments it jumped over are placed again behind it. The move is given up as
                // soon as the number of unmapped atoms is no longer below that of the old order.
                // State j + 2 is used since one more fragment now stands in front.
                for (int j = i; j < k && held; ++j) {
                    ApplyFragment(j, false);
                    if (CountUnmapped() >= unmapped)
                        held = false;
                    else
                        a[static_cast<std::size_t>(j) + 2] = best;
                }
                if (!held) continue;
                // The order is changed only after the whole move has held, since ApplyFragment
                // reads it by position during the try.
                m_fragmentOrder.erase(m_fragmentOrder.begin() + k);
                m_fragmentOrder.insert(m_fragmentOrder.begin() + i, f);
                moved = true;
            }
            if (!moved) {
                // No place was better, so the best state, the placed set and the saved states
                // return to what they were before the tries.
                best = kept;
                placeUpTo(k);
                for (int i = 1; i <= k; ++i)
                    a[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)];
            }
        }
        a[static_cast<std::size_t>(k) + 1] = best;
    }
    return true;
}

// Returns the number of pairs gained. A stored trial that shares no atom with the present mapping
// is simply appended; otherwise the fragment is grown again among the atoms still free. In first
// place only the known pairs are mapped, and the trial was made on top of them, so the overlap
// does not matter.
int FragmentOrderSearch::ApplyFragment(int position, bool first) {
    AaMapper& m = *m_mapper;
    SearchState& best = m.m_best;
    const int f = m_fragmentOrder[static_cast<std::size_t>(position)];
    const int e = best.m_mapping.Count();
    m_placed.SetMember(position);
    const AtomMapping& trial = m_fragmentMappings[static_cast<std::size_t>(f)];
    const bool overlaps = trial.m_mappedReactants.Intersects(best.m_mapping.m_mappedReactants) ||
                          trial.m_mappedProducts.Intersects(best.m_mapping.m_mappedProducts);
    if (!first && overlaps) {
        const mkSet& fragment = m.m_fragments[static_cast<std::size_t>(f)];
        m_search->ResetFromBest(&fragment);
        m_search->GreedyExtend(fragment, false);
        return best.m_mapping.Count() - e;
    }
    best.m_mapping.m_tag = f;
    best.m_mapping.m_startIndex = e;
    best.m_mapping.AppendAll(trial);
    // The mapping was changed without its evaluator, which therefore has to be made anew on next
    // use.
    best.DropEvaluator();
    return best.m_mapping.Count() - e;
}

int FragmentOrderSearch::CountUnmapped() const {
    int atoms = 0;
    // Positions are turned into fragments through the current order, and the atoms of the placed
    // fragments are set against the pairs found so far.
    for (int p = m_placed.Next(-1); p >= 0; p = m_placed.Next(p))
        atoms += m_mapper->m_fragments[static_cast<std::size_t>(m_fragmentOrder[static_cast<std::size_t>(p)])]
                     .Count();
    return atoms - m_mapper->m_best.m_mapping.Count();
}

void AaMapper::MapLeftovers() {
    if (m_version < 64) return;
    auto unmappedReactants = [&] {
        mkSet atoms(NumReactantAtoms());
        atoms.Fill(NumReactantAtoms());
        atoms.RemoveAll(m_best.m_mapping.m_mappedReactants);
        return atoms;
    };
    const bool productsLeft = m_best.m_mapping.m_mappedProducts.Count() < NumProductAtoms();
    mkSet previous = unmappedReactants();
    // Leftover work needs free atoms on both sides.
    if (previous.IsEmpty() || !productsLeft) return;
    for (;;) {
        std::vector<mkSet> pieces;
        // The unmapped atoms are split into connected pieces, so that each is grown as a small
        // fragment of its own.
        mkSplitIntoConnectedSets(m_reactantSide->m_molecule, pieces, &previous, false);
        // Smallest first; pieces of one size keep the order of their lowest atoms.
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const mkSet& x, const mkSet& y) { return x.Count() < y.Count(); });
        for (const mkSet& piece : pieces) {
            // Each piece grows from the best mapping so far, so that it neither loses the pieces mapped
            // before it nor takes their product atoms.
            m_search->ResetFromBest(nullptr);
            // Without candidates the growth takes the seed path, which starts inside the piece and
            // not at the border of what is already mapped.
            m_search->m_candidates.clear();
            m_search->GreedyExtend(piece, false);
        }
        const mkSet now = unmappedReactants();
        // Another round follows only if the last one mapped something. The count falls each time,
        // so the loop ends.
        if (now.Count() >= previous.Count()) break;
        previous = now;
        if (previous.IsEmpty()) break;
    }
}

} // namespace AaMapper_Impl
