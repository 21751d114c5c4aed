/*
 * Finds the peptide chains among a molecule's residue atoms and works out how the hydrogen,
 * carbon, nitrogen and oxygen counts shift because of the joinings between residues and the groups
 * at the chain ends. mkProteinAnalyzer does the whole job in its constructor through
 * mkProteinAnalyzer_Imp, and its getters only hand out stored results. Analyze takes one chain at
 * a time: FindChain grows it with ExamineResidue, OrientChain settles the ends and the residue
 * order, and ApplyChainCorrection adds its share to the totals. Neighbour codes, bridges and
 * branch bonds are kept for the whole molecule, so a later chain sees what earlier ones settled.
 */
#include "chemcore/formula/mkProteinAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMolecule.h"

namespace {

// Both limits are included; the range is used only when the caller passes no residue set.
constexpr std::int32_t kFirstResidue = 128;
constexpr std::int32_t kLastResidue = 218;
constexpr std::int32_t kBridgingResidue = 147;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kAngleTolerance = 0.3490658503988659; // 20 degrees

// Slot order of the four-element count arrays. A chain's correction is added to m_totals slot by
// slot, so both must keep this order, and callers of GetFormulaCorrection receive it too.
enum { kH, kC, kN, kO };

// The element through which a residue's side chain may link.
std::int32_t LinkElement(std::int32_t residue) {
    // A result of 0 means no side link is possible; ExamineResidue then starts with canSideLink
    // false and never compares the 0 with an element.
    switch (residue) {
    case 133:
        return 8;
    case 139:
    case 142:
    case 150:
        return 7;
    case 147:
        return 16;
    default:
        return 0;
    }
}

double Normalized(double angle) {
    // fmod keeps the sign of its first argument, so a negative remainder needs a full turn added:
    // -90 degrees becomes 270.
    angle = std::fmod(angle, kTwoPi);
    return angle < 0 ? angle + kTwoPi : angle;
}

// The deviation of an angle in [0, 2 pi) from 0, folded into [0, pi].
double Folded(double angle) {
    // For example, 270 degrees gives min(270, 90) = 90, so a left and a right turn of the same
    // size compare equal.
    return std::min(angle, kTwoPi - angle);
}

} // namespace

class mkProteinAnalyzer_Imp {
public:
    void Analyze(mkMolecule& molecule, const mkSet* set);

    // Borrowed, not owned. The getters do not touch it; they read only the results stored below.
    mkMolecule* m_mol = nullptr;
    std::int32_t m_nAtoms = 0;
    std::int32_t m_nBonds = 0;
    mkSet m_residues;
    std::vector<mkPeptideChain> m_chains;
    // Sum of the corrections of the finished chains, in the order kH, kC, kN, kO.
    std::array<std::int32_t, 4> m_totals{};
    std::vector<std::pair<std::int32_t, std::int32_t>> m_bridgePairs;
    mkSet m_bridgedResidues;
    mkSet m_bridgeBonds;
    // Bonds to a residue beyond the two links a residue may have in its chain. They are never
    // followed, so the residue on the far side ends up in a chain of its own unless another path
    // reaches it.
    mkSet m_branchBonds;
    // One entry per atom, filled on demand by Code(), where 0 means not worked out yet. Bridge
    // flags are changed here during the search, so an entry can differ from what NeighborCode
    // would return.
    std::vector<std::int32_t> m_codes;
    std::uint32_t m_warningFlags = 0;
    std::vector<std::pair<std::int32_t, mkSet>> m_warnings;

private:
    using NextResidues = std::vector<std::pair<std::int32_t, std::int32_t>>; // residue, bond

    void FindChain(const mkSet& remaining, mkPeptideChain& chain);
    bool ExamineResidue(mkPeptideChain& chain, int p, bool relaxed, mkSet& partners, NextResidues& next);
    void OrientChain(mkPeptideChain& chain);
    void ApplyChainCorrection(mkPeptideChain& chain);
    void AddBridge(int a, int b);
    void AddWarning(std::uint32_t code, int atom);
    void AddWarning(std::uint32_t code, const mkSet& atoms);
    // Kinds: 0 no atom, 1 nitrogen, 2 hydrogen, 3 oxygen, 4 carbon double-bonded to oxygen, 5
    // anything else. OrientChain and ApplyChainCorrection depend on these numbers.
    int TerminalKind(int atom) const;
    std::int32_t NeighborCode(int atom) const;
    // Classes: 0 in line with the bond from previous to p, 1 at a right angle to it, 2 neither, or
    // no previous residue to measure from.
    int AngleClass(int previous, int p, int neighbor) const;
    bool IsCarbonylCarbon(int atom) const;
    bool IsTerminalAtom(int atom) const;
    bool IsResidue(int atom) const { return m_residues.IsMember(atom); }
    std::int32_t Element(int atom) const { return m_mol->GetAtom(atom)->m_type; }
    std::int32_t& Code(int atom);

    mkAdj* m_adj = nullptr;
};

// ---- the analysis

void mkProteinAnalyzer_Imp::Analyze(mkMolecule& molecule, const mkSet* set) {
    m_mol = &molecule;
    m_nAtoms = molecule.GetNA();
    m_nBonds = molecule.GetNB();
    m_adj = molecule.GetAdj(kmkErrDest_Discard, kmkErrDest_Discard);
    // A caller's set is taken whatever the atom types are; the type range is applied only in the
    // other branch.
    if (set) {
        m_residues = *set;
    } else {
        m_residues.ResetSize(m_nAtoms);
        for (int a = 0; a < m_nAtoms; ++a)
            if (const mkAtom* atom = molecule.GetAtom(a);
                atom && atom->m_type >= kFirstResidue && atom->m_type <= kLastResidue)
                m_residues.SetMember(a);
    }
    // Only residues that are atoms of the molecule take part.
    for (int a = m_residues.Next(-1); a >= 0; a = m_residues.Next(a))
        if (a >= m_nAtoms || !molecule.GetAtom(a)) m_residues.SetMember(a, false);
    // The chain list stays empty and the totals stay zero. The methods below use m_adj without
    // checking it, so this return must come before them.
    if (m_residues.IsEmpty() || !m_adj) return;
    m_codes.assign(static_cast<std::size_t>(m_nAtoms), 0);
    m_bridgedResidues.ResetSize(m_nAtoms);
    m_bridgeBonds.ResetSize(m_nBonds);
    m_branchBonds.ResetSize(m_nBonds);
    // FindChain always puts its seed, a member of remaining, into the chain, so each round removes
    // at least one residue and the loop ends.
    mkSet remaining = m_residues;
    while (!remaining.IsEmpty()) {
        m_chains.emplace_back();
        mkPeptideChain& chain = m_chains.back();
        FindChain(remaining, chain);
        OrientChain(chain);
        ApplyChainCorrection(chain);
        remaining.RemoveAll(chain.residues);
    }
}

// Returns a reference so that callers can change the flags in place. m_codes must have been sized
// by Analyze first.
std::int32_t& mkProteinAnalyzer_Imp::Code(int atom) {
    std::int32_t& code = m_codes[static_cast<std::size_t>(atom)];
    if (code == 0) code = NeighborCode(atom);
    return code;
}

// Grows one chain outwards from a seed. Residues whose neighbours could not all be explained go
// back into the frontier and are tried again, because caps and links found elsewhere in the chain
// may settle them later.
void mkProteinAnalyzer_Imp::FindChain(const mkSet& remaining, mkPeptideChain& chain) {
    chain.residues.ResetSize(m_nAtoms);
    chain.ends.ResetSize(m_nAtoms);
    chain.sideLinks.ResetSize(m_nAtoms);
    chain.capAtoms.ResetSize(m_nAtoms);
    chain.links.ResetSize(m_nBonds);
    chain.capBonds.ResetSize(m_nBonds);
    chain.sequence.clear();

    int seed = -1;
    // A residue that cannot form a bridge is preferred as the start; a bridging one is used only
    // when nothing else remains.
    for (int r = remaining.Next(-1); r >= 0 && seed < 0; r = remaining.Next(r))
        if (Element(r) != kBridgingResidue) seed = r;
    if (seed < 0) seed = remaining.Next(-1);
    m_codes[static_cast<std::size_t>(seed)] =
        Element(seed) == kBridgingResidue ? kmkPepResidue | kmkPepCanBridge : kmkPepResidue;

    mkSet frontier(m_nAtoms);
    frontier.SetMember(seed);
    bool firstCycle = true;
    // Every cycle either adds residues to the chain or leaves fewer unresolved ones; the bound only guards
    // against a drawing that keeps the two balanced.
    const int cycleLimit = m_nAtoms + 2;
    // The second pass runs only if something is still unresolved, and lets ExamineResidue accept
    // weaker evidence.
    for (int pass = 0; !frontier.IsEmpty() && pass <= 1; ++pass) {
        for (int cycle = 0; cycle < cycleLimit; ++cycle) {
            mkSet remembered(0);
            // The first cycle starts from the seed alone. If only the seed is left unresolved, the
            // frontier looks unchanged although the chain has grown, so the test for no progress
            // must wait for the next cycle.
            const bool remember = !firstCycle;
            if (remember) remembered = frontier;
            firstCycle = false;
            std::vector<int> stack;
            for (int r = frontier.Next(-1); r >= 0; r = frontier.Next(r))
                stack.push_back(r);
            frontier.Clear();
            while (!stack.empty()) {
                const int r = stack.back();
                stack.pop_back();
                chain.residues.SetMember(r);
                mkSet partners(m_nAtoms);
                NextResidues next;
                if (!ExamineResidue(chain, r, pass > 0, partners, next)) frontier.SetMember(r);
                // Sorting makes the walk independent of the order in which neighbours are stored;
                // the highest-numbered residue is popped first.
                std::stable_sort(next.begin(), next.end());
                for (const auto& [residue, bond] : next) {
                    // In a ring 1-2-3-4 seeded at 1, residues 2 and 4 are pushed, 4 leads to 3,
                    // and 3 leads to 2, which is already on top and is not pushed twice. The bond
                    // 3-2 is still recorded, so the ring has all four links.
                    if (stack.empty() || stack.back() != residue) stack.push_back(residue);
                    chain.links.SetMember(bond);
                }
            }
            if (frontier.IsEmpty() || (remember && frontier.IsEqual(remembered))) break;
        }
    }

    // Links are counted after the search, when the set is final. A lone residue has none and
    // counts as an end, while in a ring each residue has two, which leaves no ends and marks the
    // chain cyclic.
    for (int r = chain.residues.Next(-1); r >= 0; r = chain.residues.Next(r)) {
        int links = 0;
        for (int i = 0; i < m_adj->GetNumNeighbors(r); ++i)
            if (chain.links.IsMember(m_adj->GetNeighborBond(r, i))) ++links;
        if (links <= 1) chain.ends.SetMember(r);
    }
    chain.cyclic = chain.ends.IsEmpty();
}

// Sorts the neighbours of p into bridge partner, chain residues, branches, end caps and side link.
// Residues to visit go into next, and the result is true only when no neighbour is left open. It
// may run several times for the same p, so bonds settled earlier are recognised first.
bool mkProteinAnalyzer_Imp::ExamineResidue(mkPeptideChain& chain, int p, bool relaxed, mkSet& partners,
                                           NextResidues& next) {
    const int n = m_adj->GetNumNeighbors(p);
    if (n == 0) return true;

    int previous = -1;
    int previousBond = -1;
    // The neighbour across the lowest-numbered chain link serves as the direction the chain comes
    // from. A seed has none on its first visit, and angles then say nothing.
    for (int i = 0; i < n; ++i) {
        const int bond = m_adj->GetNeighborBond(p, i);
        if (chain.links.IsMember(bond) && (previousBond < 0 || bond < previousBond)) {
            previousBond = bond;
            previous = m_adj->GetNeighbor(p, i);
        }
    }
    const std::int32_t linkElement = LinkElement(Element(p));
    bool canSideLink = linkElement != 0;

    // Both are indexed like the neighbours of p: open marks those still unexplained, partner those
    // joined by a bridge, which do not count as chain neighbours.
    std::vector<bool> open(static_cast<std::size_t>(n), true);
    std::vector<bool> partner(static_cast<std::size_t>(n), false);
    int residueLinks = 0;
    for (int i = 0; i < n; ++i) {
        const int atom = m_adj->GetNeighbor(p, i);
        const int bond = m_adj->GetNeighborBond(p, i);
        Code(atom);
        if (m_bridgeBonds.IsMember(bond)) {
            partners.SetMember(atom);
            partner[static_cast<std::size_t>(i)] = true;
            canSideLink = false;
            open[static_cast<std::size_t>(i)] = false;
        } else if (m_branchBonds.IsMember(bond) || chain.residues.IsMember(atom)) {
            ++residueLinks;
            open[static_cast<std::size_t>(i)] = false;
        }
    }

    // A bridge to another bridging residue, preferably one that does not continue the line of the chain.
    if (Code(p) & kmkPepCanBridge) {
        int chosen = -1;
        // With two neighbours or fewer p gets no partner here and is marked kmkPepNoBridge below,
        // which also stops other residues from choosing it.
        if (n > 2) {
            int last = -1;
            for (int i = 0; i < n && chosen < 0; ++i) {
                const int atom = m_adj->GetNeighbor(p, i);
                if (!open[static_cast<std::size_t>(i)] || !(Code(atom) & kmkPepCanBridge)) continue;
                last = i;
                if (AngleClass(previous, p, atom) != 0) chosen = i;
            }
            if (chosen < 0 && last >= 0) {
                chosen = last;
                AddWarning(kmkPepBadBridgeAngle, p);
            }
        }
        if (chosen >= 0) {
            const int atom = m_adj->GetNeighbor(p, chosen);
            AddBridge(p, atom);
            partners.SetMember(atom);
            partner[static_cast<std::size_t>(chosen)] = true;
            open[static_cast<std::size_t>(chosen)] = false;
            canSideLink = false;
        } else {
            Code(p) = (Code(p) & ~kmkPepCanBridge) | kmkPepNoBridge;
        }
    }

    for (int i = 0; i < n; ++i) {
        const int atom = m_adj->GetNeighbor(p, i);
        if (!open[static_cast<std::size_t>(i)] || !IsResidue(atom)) continue;
        const int bond = m_adj->GetNeighborBond(p, i);
        // Two residue links are the limit. A residue entered from its predecessor already has one,
        // so the first open residue neighbour continues the chain and the next becomes a branch.
        if (residueLinks >= 2) {
            AddWarning(kmkPepBranch, p);
            m_branchBonds.SetMember(bond);
        } else {
            next.emplace_back(atom, bond);
        }
        open[static_cast<std::size_t>(i)] = false;
        ++residueLinks;
    }

    int chainNeighbors = 0;
    for (int i = 0; i < n; ++i)
        if (!partner[static_cast<std::size_t>(i)] && IsResidue(m_adj->GetNeighbor(p, i))) ++chainNeighbors;
    const bool endResidue = chainNeighbors == 1;

    // These tests read the current state, so filling a cap or using up the side link can leave
    // another neighbour with a single role. That is why the loop below repeats while it makes
    // progress.
    auto couldBeN = [&](int atom) {
        return chain.nCap == -1 && (Code(atom) & (kmkPepEndN | kmkPepEndH)) != 0;
    };
    auto couldBeC = [&](int atom) {
        return chain.cCap == -1 && (Code(atom) & (kmkPepEndO | kmkPepEndCarbonyl)) != 0;
    };
    auto couldBeSide = [&](int atom) { return canSideLink && Element(atom) == linkElement; };
    auto openCount = [&] { return static_cast<int>(std::count(open.begin(), open.end(), true)); };
    auto takeSideLink = [&](int i) {
        chain.sideLinks.SetMember(m_adj->GetNeighbor(p, i));
        canSideLink = false;
        open[static_cast<std::size_t>(i)] = false;
    };

    // Each step that reports progress closes one open neighbour, so the loop ends after a limited
    // number of rounds.
    for (bool progress = true; progress;) {
        progress = false;
        for (int i = 0; i < n; ++i) {
            if (!open[static_cast<std::size_t>(i)]) continue;
            const int atom = m_adj->GetNeighbor(p, i);
            const bool asN = couldBeN(atom), asC = couldBeC(atom), asSide = couldBeSide(atom);
            const int ways = (asN ? 1 : 0) + (asC ? 1 : 0) + (asSide ? 1 : 0);
            if (ways == 1) {
                if (asN)
                    chain.nCap = atom;
                else if (asC)
                    chain.cCap = atom;
                else
                    takeSideLink(i);
                open[static_cast<std::size_t>(i)] = false;
                progress = true;
                continue;
            }
            if (ways == 0 && Code(atom) == kmkPepOther) {
                AddWarning(kmkPepUnknownNeighbor, atom);
                open[static_cast<std::size_t>(i)] = false;
                progress = true;
                continue;
            }
            // Ambiguous: settled only at a chain end in the relaxed pass, or between the last two.
            const int stillOpen = openCount();
            // A nitrogen that could be either the N cap or the side link becomes the cap if the C
            // cap is known and it is not drawn at a right angle, the position taken to suggest a
            // side chain.
            if (relaxed && endResidue && stillOpen == 1 && asN && chain.cCap != -1 &&
                AngleClass(previous, p, atom) != 1) {
                chain.nCap = atom;
                open[static_cast<std::size_t>(i)] = false;
                progress = true;
                continue;
            }
            if (stillOpen != 2) continue;
            int first = -1;
            for (int j = 0; j < i && first < 0; ++j)
                if (open[static_cast<std::size_t>(j)]) first = j;
            if (first < 0) continue; // this is the first of the two
            const int other = m_adj->GetNeighbor(p, first);
            const bool sideX = couldBeSide(other), sideY = asSide;
            // Only one of the two fits the side link, so it takes that role; the other is judged
            // again in the next round.
            if (sideX != sideY) {
                takeSideLink(sideX ? first : i);
                progress = true;
                continue;
            }
            const bool capX = couldBeN(other) || couldBeC(other), capY = asN || asC;
            if (!capX || !capY) continue;
            // From here on either neighbour could be cap or side link. In line with the chain
            // favours the cap and a right angle favours the side link: ax = 0 and ay = 1 give
            // byAngle = 1, so the first is kept as cap.
            const int ax = AngleClass(previous, p, other), ay = AngleClass(previous, p, atom);
            int byAngle = 0; // +1 prefers the first, -1 the second
            if ((ax == 0 && ay != 0) || (ay == 1 && ax != 1))
                byAngle = 1;
            else if ((ay == 0 && ax != 0) || (ax == 1 && ay != 1))
                byAngle = -1;
            const bool tx = IsTerminalAtom(other), ty = IsTerminalAtom(atom);
            const int byTerminal = tx && !ty ? 1 : (ty && !tx ? -1 : 0);
            int preferred = 0;
            // When angle and terminal test disagree, nothing is decided in the strict pass; in the
            // relaxed pass the terminal test wins.
            if (byAngle == byTerminal || byAngle == 0 || byTerminal == 0)
                preferred = byAngle != 0 ? byAngle : byTerminal;
            else if (relaxed)
                preferred = byTerminal;
            if (preferred == 0) continue;
            // Only the side link is assigned here. The neighbour that stays open can now be
            // nothing but a cap and is picked up as such on a later turn.
            takeSideLink(preferred > 0 ? i : first);
            progress = true;
        }
    }
    return openCount() == 0;
}

// Decides which end is the N end, then lists the residues from there. The caps recorded during the
// search only guided ExamineResidue; they are replaced here for both linear and cyclic chains.
void mkProteinAnalyzer_Imp::OrientChain(mkPeptideChain& chain) {
    int start = chain.residues.Next(-1);
    if (!chain.cyclic) {
        const int r = chain.ends.Next(-1);
        const int s = chain.ends.Next(r) >= 0 ? chain.ends.Next(r) : r;
        const bool single = chain.residues.Count() == 1;
        // Chain residues, bridged residues, side links and atoms on branch bonds must not be
        // mistaken for an end group.
        mkSet excluded = chain.residues;
        excluded.UniteWith(m_bridgedResidues).UniteWith(chain.sideLinks);
        for (int b = m_branchBonds.Next(-1); b >= 0; b = m_branchBonds.Next(b)) {
            const mkBond* bond = m_mol->GetBond(b);
            excluded.SetMember(bond->m_iatm1);
            excluded.SetMember(bond->m_iatm2);
        }
        auto capOf = [&](int end, int skip) {
            mkSet candidates(m_nAtoms);
            m_adj->GetNeighborAtoms(candidates, end);
            candidates.RemoveAll(excluded);
            int cap = candidates.Next(-1);
            for (int k = 0; k < skip && cap >= 0; ++k)
                cap = candidates.Next(cap);
            return cap;
        };
        const int capR = capOf(r, 0);
        // A lone residue is both ends at once, so the second cap is its next candidate rather than
        // the same atom again.
        const int capS = capOf(s, single ? 1 : 0);
        const int kindR = TerminalKind(capR), kindS = TerminalKind(capS);
        auto oneOf = [&](auto test) { return test(kindR) != test(kindS); };
        auto carboxyl = [](int kind) { return kind == 3 || kind == 4; };
        auto hydrogen = [](int kind) { return kind == 2; };
        auto amino = [](int kind) { return kind == 1; };
        // The tests go from strongest to weakest evidence, and each counts only if exactly one end
        // passes it. Kinds 3 and 1 put the N end at the nitrogen; kinds 2 and 1 put it at the
        // hydrogen, leaving the nitrogen as C cap. If none decides, r stays the N end.
        bool nAtR = true;
        if (oneOf(carboxyl)) {
            nAtR = !carboxyl(kindR);
        } else if (oneOf(hydrogen)) {
            nAtR = hydrogen(kindR);
        } else if (oneOf(amino)) {
            nAtR = amino(kindR);
        } else if (carboxyl(kindR) && carboxyl(kindS)) {
            AddWarning(kmkPepBothCarboxyl, chain.residues);
        } else if (amino(kindR) && amino(kindS)) {
            AddWarning(kmkPepBothAmino, chain.residues);
        } else if (!single || m_adj->GetNumNeighbors(r) > 0) {
            AddWarning(kmkPepNoTerminus, chain.residues);
        }
        const int q = nAtR ? r : s;
        chain.nCap = nAtR ? capR : capS;
        chain.cCap = nAtR ? capS : capR;
        chain.nKind = nAtR ? kindR : kindS;
        chain.cKind = nAtR ? kindS : kindR;
        for (auto [end, cap] : {std::pair{q, chain.nCap}, std::pair{q == r ? s : r, chain.cCap}}) {
            if (cap < 0) continue;
            chain.capAtoms.SetMember(cap);
            const int bond = m_adj->FindBond(end, cap);
            if (bond >= 0) chain.capBonds.SetMember(bond);
        }
        start = q;
    } else {
        chain.nCap = chain.cCap = -1;
        chain.nKind = chain.cKind = 0;
    }

    mkSet walked(m_nBonds);
    const int count = chain.residues.Count();
    for (int current = start; current >= 0;) {
        chain.sequence.push_back(current);
        // Stopping at the residue count keeps a ring from listing its first residue again over the
        // closing link.
        if (static_cast<int>(chain.sequence.size()) >= count) break;
        int step = -1, to = -1;
        for (int i = 0; i < m_adj->GetNumNeighbors(current); ++i) {
            const int bond = m_adj->GetNeighborBond(current, i);
            if (chain.links.IsMember(bond) && !walked.IsMember(bond) && (step < 0 || bond < step)) {
                step = bond;
                to = m_adj->GetNeighbor(current, i);
            }
        }
        if (step < 0) break;
        walked.SetMember(step);
        current = to;
    }
}

void mkProteinAnalyzer_Imp::ApplyChainCorrection(mkPeptideChain& chain) {
    // Each joining of two residues loses one water; a ring of n residues has n joinings.
    const int n = chain.residues.Count();
    // Three residues in a line have 2 joinings, giving O -2 and H -4; the same three in a ring
    // have 3, giving O -3 and H -6.
    const int joinings = chain.cyclic ? n : n - 1;
    std::array<std::int32_t, 4>& c = chain.correction;
    c = {};
    c[kO] -= joinings;
    c[kH] -= 2 * joinings;
    if (!chain.cyclic) {
        // A drawn cap takes the place of part of the end residue: NH2 for a nitrogen cap, one H
        // for any other. With no cap nothing is removed.
        if (chain.nKind == 1) {
            c[kN] -= 1;
            c[kH] -= 2;
        } else if (chain.nKind >= 2) {
            c[kH] -= 1;
        }
        // The C end gives up OH for kinds 1 and 3, COOH for kind 4 and one H for kinds 2 and 5. A
        // line of three with nKind 2 and cKind 3 ends at H -6 and O -3.
        switch (chain.cKind) {
        case 1:
        case 3:
            c[kH] -= 1;
            c[kO] -= 1;
            break;
        case 4:
            c[kH] -= 1;
            c[kC] -= 1;
            c[kO] -= 2;
            break;
        case 2:
        case 5:
            c[kH] -= 1;
            break;
        default:
            break;
        }
    }
    for (int k = 0; k < 4; ++k)
        m_totals[static_cast<std::size_t>(k)] += c[static_cast<std::size_t>(k)];
}

void mkProteinAnalyzer_Imp::AddBridge(int a, int b) {
    const int bond = m_adj->FindBond(a, b);
    // Does nothing if the atoms are not bonded or the bridge is already recorded, so a pair is
    // listed once.
    if (bond < 0 || m_bridgeBonds.IsMember(bond)) return;
    m_bridgedResidues.SetMember(a);
    m_bridgedResidues.SetMember(b);
    m_bridgeBonds.SetMember(bond);
    m_bridgePairs.emplace_back(a, b);
    for (int atom : {a, b})
        Code(atom) = (Code(atom) | kmkPepBridged) & ~kmkPepCanBridge;
}

void mkProteinAnalyzer_Imp::AddWarning(std::uint32_t code, int atom) {
    mkSet atoms(m_nAtoms);
    atoms.SetMember(atom);
    AddWarning(code, atoms);
}

void mkProteinAnalyzer_Imp::AddWarning(std::uint32_t code, const mkSet& atoms) {
    // The flags merge repeated warnings of one kind, while the list keeps an entry with its atoms
    // for each call.
    m_warningFlags |= code;
    m_warnings.emplace_back(static_cast<std::int32_t>(code), atoms);
}

// ---- classification

int mkProteinAnalyzer_Imp::TerminalKind(int atom) const {
    if (atom < 0) return 0;
    switch (Element(atom)) {
    case 1:
        return 2;
    case 7:
        return 1;
    case 8:
        return 3;
    default:
        return IsCarbonylCarbon(atom) ? 4 : 5;
    }
}

std::int32_t mkProteinAnalyzer_Imp::NeighborCode(int atom) const {
    // Residues are tested before the element switch, since their types would otherwise end up as
    // kmkPepOther.
    if (IsResidue(atom))
        return Element(atom) == kBridgingResidue ? kmkPepResidue | kmkPepCanBridge : kmkPepResidue;
    switch (TerminalKind(atom)) {
    case 1:
        return kmkPepEndN;
    case 2:
        return kmkPepEndH;
    case 3:
        return kmkPepEndO;
    case 4:
        return kmkPepEndCarbonyl;
    default:
        return kmkPepOther;
    }
}

bool mkProteinAnalyzer_Imp::IsCarbonylCarbon(int atom) const {
    if (Element(atom) != 6) return false;
    for (int i = 0; i < m_adj->GetNumNeighbors(atom); ++i) {
        const mkBond* bond = m_mol->GetBond(m_adj->GetNeighborBond(atom, i));
        if (bond->m_order == kmkOrderDouble && Element(m_adj->GetNeighbor(atom, i)) == 8) return true;
    }
    return false;
}

bool mkProteinAnalyzer_Imp::IsTerminalAtom(int atom) const {
    // Plain hydrogens are ignored, so a nitrogen drawn with its hydrogens still counts as terminal
    // when its only other neighbour is the residue.
    int heavy = 0;
    for (int i = 0; i < m_adj->GetNumNeighbors(atom); ++i)
        if (!m_mol->GetAtom(m_adj->GetNeighbor(atom, i))->IsPlainHydrogen()) ++heavy;
    return heavy == 1;
}

int mkProteinAnalyzer_Imp::AngleClass(int previous, int p, int neighbor) const {
    if (previous < 0) return 2;
    // The change of direction at p. A turn of 10 degrees is class 0, 45 is class 2, and 270 is
    // class 1 because 270 - 90 = 180 lies within 20 degrees of a half turn. Folding back onto the
    // previous bond also counts as class 0.
    const double d =
        Normalized(DirectionAngle2D(*m_mol, p, neighbor) - DirectionAngle2D(*m_mol, previous, p));
    const double straight = Folded(d);
    const double turn = Folded(Normalized(d - std::numbers::pi / 2));
    if (straight < kAngleTolerance || straight > std::numbers::pi - kAngleTolerance) return 0;
    if (turn < kAngleTolerance || turn > std::numbers::pi - kAngleTolerance) return 1;
    return 2;
}

// ---- the analyser

mkProteinAnalyzer::mkProteinAnalyzer(mkMolecule& molecule, const mkSet* residues)
    : m_imp(std::make_unique<mkProteinAnalyzer_Imp>()) {
    // A chain enters the list before it is filled, so after a failure the last one may be
    // incomplete and absent from the totals.
    try {
        m_imp->Analyze(molecule, residues);
    } catch (const std::exception&) {
        // What was found before the failure stays.
    }
}

// The results are copied in full, while the molecule and adjacency pointers inside still refer to
// the same objects as in the source.
mkProteinAnalyzer::mkProteinAnalyzer(const mkProteinAnalyzer& other)
    : mkObject(), m_imp(std::make_unique<mkProteinAnalyzer_Imp>(*other.m_imp)) {}

// Defined here because unique_ptr needs the complete mkProteinAnalyzer_Imp to delete it.
mkProteinAnalyzer::~mkProteinAnalyzer() = default;

// The reference points into this analyser and must not outlive it, as with the other getters that
// return references.
const std::array<std::int32_t, 4>& mkProteinAnalyzer::GetFormulaCorrection() const {
    return m_imp->m_totals;
}

const std::vector<mkPeptideChain>& mkProteinAnalyzer::GetChains() const {
    return m_imp->m_chains;
}

std::uint32_t mkProteinAnalyzer::GetWarningFlags() const {
    return m_imp->m_warningFlags;
}

const std::vector<std::pair<std::int32_t, std::int32_t>>& mkProteinAnalyzer::GetBridges() const {
    return m_imp->m_bridgePairs;
}
