// The driver of the bond-order solver: the request, the cutting into systems, the ordered walk over each
// system with its action list, writing a solution and the trace.
#include "chemcore/perception/mkDekek.h"

#include <algorithm>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/molutil/mkValueNames.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCodeNames.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkRingTransit.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Hydrogen roles.
constexpr int kRoleMust = 1;
constexpr int kRoleCant = 2;
constexpr int kRoleMaybe = 4;

// Role 0 is what m_hRole holds unless kmkDekek_SpecifyHCount is set, because SetupSystem stores
// roles only in that mode.
const char* RoleName(int role) {
    switch (role) {
    case 0:
        return "Irrelev";
    case kRoleMust:
        return "Must";
    case kRoleCant:
        return "Cant";
    case kRoleMaybe:
        return "Maybe";
    default:
        return "?";
    }
}

} // namespace

mkDekekRequest::mkDekekRequest(mkMolecule& mol, std::int32_t requestMode, hvTimeout* limit, bool keep)
    : molecule(&mol), bonds(mol.GetNB()), mode(requestMode), timeLimit(limit), keepPerception(keep ? 1 : 0) {
    bonds.Fill(mol.GetNB());
}

// Returns true before a solver exists when none of the requested bonds has delocalised order. On
// that path solved, failed, timedOut and bonds keep whatever the caller had in them.
bool mkDekekulize(mkDekekRequest& request) {
    mkMolecule& mol = *request.molecule;
    mkPercep* percep = mol.GetPercep();
    std::unique_ptr<mkPercep> own;
    if (!percep) {
        own = std::make_unique<mkPercep>(*mol.GetAdj());
        percep = own.get();
    }
    if (!request.bonds.Intersects(percep->m_bsDelocOrder)) return true;
    // The temporary perception served only the test above. It is released here because the
    // solver's constructor builds its own when the molecule has none.
    own.reset();
    mkDekekSolver solver(request);
    return solver.Solve();
}

// ---------------------------------------------------------------------------------------------------------

mkDekekSolver::mkDekekSolver(mkDekekRequest& request)
    : m_request(&request), m_mode(request.mode), m_mol(request.molecule) {
    m_adj = m_mol->GetAdj();
    m_alf = m_mol->GetAlf();
    m_rings = m_mol->GetRingInfo();
    m_percep = m_mol->GetPercep();
    if (!m_percep) {
        m_ownPercep = std::make_unique<mkPercep>(*m_adj);
        m_percep = m_ownPercep.get();
    }
    m_nAtoms = m_adj->GetNumAtoms();
    m_nBonds = m_adj->GetNumBonds();
    // The mode bit has the opposite sense: antiaromatic rings are disfavoured unless the bit is
    // set.
    m_disfavorAntiaromatic = (m_mode & kmkDekek_DontDisfavorAntiaromatic) == 0;
    m_favorMultiplyBondedHetero = (m_mode & kmkDekek_FavorMultiplyBondedHetero) != 0;
    m_bsCantHandle.ResetSize(m_nBonds);
    m_bondsToSolve = request.bonds.Intersection(m_percep->m_bsDelocOrder);
    m_bondsToSolve.Resize(m_nBonds);

    // Unless the mode asks for their removal, the bonds listed by delocalised pseudo-atoms with
    // neighbours are moved out of m_bondsToSolve. Recording them in m_bsCantHandle also makes them
    // a border that no system grows across in Solve.
    if (!(m_mode & kmkDekek_RemoveMuBondingDelreps)) {
        for (int a = 0; a < m_nAtoms; ++a) {
            const mkAtom* atom = m_mol->GetAtom(a);
            if (!atom || atom->m_type != kmkElemDeloc || !atom->IsDeloc() || m_adj->GetNumNeighbors(a) == 0)
                continue;
            const mkSet& bonds = static_cast<const mkDelocAtom*>(atom)->m_bsBonds;
            m_bsCantHandle.UniteWith(bonds);
            m_bondsToSolve.RemoveAll(bonds);
        }
    }

    // Called for its side effect: the table is built on first use, before the loop below asks for
    // element ranges.
    mkDekekStateTable();
    mkSet work(m_nBonds);
    const mkSet atoms = m_alf->GetBondAtoms(m_bondsToSolve);
    // An atom whose element has no valence states could never be given one, so all its bonds seed
    // the work set of bonds to give up.
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        const int e = m_mol->GetAtom(a)->m_type;
        if (e < 1 || e > 110 || mkDekekStateRange(e).first < 0) work.UniteWith(m_alf->GetAtomBondSet(a));
    }
    // Works as a queue held in a set, lowest bond first. Later additions must still be in
    // m_bondsToSolve, and a bond leaves that set when it is taken, so none is queued twice that
    // way and the loop ends.
    for (int b = work.Next(-1); b >= 0; b = work.Next(-1)) {
        m_bondsToSolve.SetMember(b, false);
        work.SetMember(b, false);
        m_bsCantHandle.SetMember(b);
        if (!m_rings->m_ringBonds.IsMember(b)) continue;
        const int first = m_mol->GetBond(b)->m_iatm1;
        const mkSet ringBonds = m_alf->GetAtomBondSet(first).Intersection(m_rings->m_ringBonds);
        // With exactly two ring bonds at the atom the ring has one continuation, and giving up one
        // bond gives up the other as well. With three, as at a fusion atom, the spread stops here.
        // For ring bonds 4 and 9 and b = 4, other becomes 9.
        if (ringBonds.Count() != 2) continue;
        const int other = ringBonds.Next(-1) == b ? ringBonds.Next(b) : ringBonds.Next(-1);
        if (m_bondsToSolve.IsMember(other)) work.SetMember(other);
    }
}

mkDekekSolver::~mkDekekSolver() = default;

// Solves the delocalised systems one after another, writing each solution into the molecule before
// the next is set up. The result is false as soon as one system failed, even if others were
// solved, so solved and failed can both be 1 on return.
bool mkDekekSolver::Solve() {
    mkDekekRequest& request = *m_request;
    mkOutput& out = mkCoreOutput();
    if (request.timeLimit) request.timeLimit->Restart();
    request.solved = 0;
    if (request.trace) {
        out.PutText("Mode = ").PutText(
            mkDekekModeBitsTable().FlagsToNames(static_cast<unsigned>(m_mode)).c_str());
        out.NewLine();
        if (m_mode & kmkDekek_SpecifyHCount) {
            out.PutText("#Impl H required = ").PutInt(request.requiredHydrogens);
            out.NewLine();
        }
        out.PutText("Timeout = ");
        if (request.timeLimit && request.timeLimit->m_limit)
            out.Printf("%d msec", static_cast<int>(request.timeLimit->m_limit));
        else
            out.PutText("<none>");
        out.NewLine();
        if (!m_bsCantHandle.IsEmpty()) m_bsCantHandle.PrintLabelled("m_bsCantHandle", -1);
    }
    request.failed = 0;
    mkSet remaining = m_bondsToSolve;
    // Nothing to solve counts as success, but solved stays 0 and the bond set is emptied, as for a
    // request in which no system was solved.
    if (remaining.IsEmpty()) {
        request.bonds.Clear();
        request.timedOut = 0;
        return true;
    }
    std::unique_ptr<mkMolecule> saved;
    // The border for growing a system: bonds without delocalised order and bonds the constructor
    // gave up. Both sets are fixed before the loop, so systems already rewritten do not change how
    // later ones are cut.
    const mkSet outside = m_percep->m_bsDelocOrder.Complement().UniteWith(m_bsCantHandle);
    while (!remaining.IsEmpty()) {
        const mkSet system = m_alf->GrowBondSphere(remaining.Next(-1), outside, kmkGrowWhole);
        mkErr* errors = nullptr;
        // Search runs only after a successful setup, since a failed one leaves the path and action
        // list of the previous system in place.
        const bool ok = SetupSystem(system, errors) && Search();
        if (ok) {
            if (request.trace) {
                out.Printf("Found solution to current system (score = %d; #passes = %d):\n", m_current.score,
                           m_passCounter);
                TraceActions();
            }
            // The copy is taken once, before the first solution is written, so it holds the
            // molecule as it came in. Without the all-or-nothing mode no copy is needed.
            if ((m_mode & kmkDekek_FailWithOne_FailWithAll) && !saved) saved.reset(m_mol->Clone(0));
            request.solved = 1;
            Apply(*m_mol, m_current);
        } else {
            // The error from the setup is dropped here; the caller learns of it only through the
            // failed flag.
            mkDeleteError(&errors);
            if (request.trace) {
                out.PutText("No solution to system {bds ").PutText(system.Format().c_str());
                out.PutText("} (#passes = ").PutInt(m_passCounter).PutText("):");
                out.NewLine();
            }
            request.failed = 1;
            // In the all-or-nothing mode one failure undoes the systems already written and ends
            // the loop. If no copy exists, nothing was written and solved is still 0. In other
            // modes the remaining systems are still tried.
            if (m_mode & kmkDekek_FailWithOne_FailWithAll) {
                if (saved) {
                    m_mol->Assign(*saved);
                    request.solved = 0;
                }
                break;
            }
        }
        if (request.trace && m_timeState == 0) out.PutText("Timed out\n");
        // Removing the whole system, solved or not, is what makes the loop advance to the next
        // one.
        remaining.RemoveAll(system);
    }
    // Perception is invalidated only after the last system, because m_percep may belong to the
    // molecule and each setup reads it.
    if (!request.solved)
        request.bonds.Clear();
    else if (!request.keepPerception)
        m_mol->InvalidatePerception();
    request.timedOut = m_timeState == 0 ? 1 : 0;
    return !request.failed;
}

// ---------------------------------------------------------------------------------------------------------
// System setup

int mkDekekSolver::ChooseNextBond(const mkSet& candidates) const {
    // Order of preference: a bond at an acyl carbon, then a bond with an end in the system that is
    // neither a heteroatom nor completed, then the lowest-numbered candidate. The result is -1
    // only for an empty set, which SetupSystem does not pass.
    const mkSet acyl = candidates.Intersection(m_acylBonds);
    if (!acyl.IsEmpty()) return acyl.Next(-1);
    for (int b = candidates.Next(-1); b >= 0; b = candidates.Next(b)) {
        const mkBond& bond = *m_mol->GetBond(b);
        for (int a : {bond.m_iatm1, bond.m_iatm2})
            if (m_systemAtoms.IsMember(a) && !m_systemHetero.IsMember(a) && !m_completedAtoms.IsMember(a))
                return b;
    }
    return candidates.Next(-1);
}

// Adds bond q to the path, directed away from the atom it shares with the previous bond. The two
// must share an atom, otherwise the direction is meaningless. With previous = 3-4 and q = 4-7,
// from is 4 and to is 7.
void mkDekekSolver::AppendBond(int previous, int q) {
    const mkBond& bq = *m_mol->GetBond(q);
    const mkBond& bp = *m_mol->GetBond(previous);
    const int from = (bq.m_iatm1 == bp.m_iatm1 || bq.m_iatm1 == bp.m_iatm2) ? bq.m_iatm1 : bq.m_iatm2;
    const int to = bq.OtherAtom(from);
    m_pathFrom.push_back(from);
    m_pathBond.push_back(q);
    m_pathTo.push_back(to);
    m_walkedBonds.SetMember(q);
    // The frontier holds atoms that were entered and not left since. An atom that was left earlier
    // comes back when a ring closes on it, which is how it later gets its completeness check.
    m_frontier.SetMember(from, false);
    m_frontier.SetMember(to);
    // An atom is complete once all its bonds within the system have been walked; bonds outside the
    // system do not count.
    for (int a : {from, to})
        if (m_walkedBonds.IsSupersetOf(m_alf->GetAtomBondSet(a).Intersection(m_systemBonds)))
            m_completedAtoms.SetMember(a);
}

// Prepares the data Search works on: external bond sums, hydrogen roles, a bond path through the
// system and the action list made from it. On an illegal external bond it returns false after the
// system sets have been replaced but before the path is rebuilt.
bool mkDekekSolver::SetupSystem(const mkSet& bonds, mkErr*& errors) {
    const mkPercep& p = *m_percep;
    m_systemBonds = bonds;
    m_systemAtoms = m_alf->GetBondAtoms(bonds);
    m_systemHetero = m_systemAtoms.Intersection(p.m_asHetero);
    // The net charge a solution has to reproduce, counted in atoms: two positive and one negative
    // atom give 1.
    m_requiredCharge = m_systemAtoms.CountCommon(p.m_asPositive) - m_systemAtoms.CountCommon(p.m_asNegative);
    m_requiredRadicals = m_systemAtoms.CountCommon(p.m_asSinglet);
    // These arrays are indexed by molecule atom number and not by position in the system, so
    // entries of atoms outside the system stay 0.
    m_systemDegree.assign(static_cast<std::size_t>(m_nAtoms), 0);
    m_extSBO.assign(static_cast<std::size_t>(m_nAtoms), 0);
    m_hRole.assign(static_cast<std::size_t>(m_nAtoms), 0);
    m_acylCarbons.ResetSize(m_nAtoms);
    m_acylBonds.ResetSize(m_nBonds);

    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        const mkAtom& atom = *m_mol->GetAtom(a);
        const auto ia = static_cast<std::size_t>(a);
        int role;
        if (m_mode & kmkDekek_UseIncomingLabelH) {
            // A label of -1 leaves the hydrogen open. Zero on carbon is treated the same way,
            // while zero on another element forbids a hydrogen. Other labels demand one.
            const int label = atom.m_labelHCount;
            role = label == -1 || (atom.m_type == 6 && label == 0) ? kRoleMaybe
                   : label == 0                                    ? kRoleCant
                                                                   : kRoleMust;
        } else {
            // Without labels the neighbour count decides: an atom with three or more neighbours
            // has no room for a hydrogen.
            role = m_adj->GetNumNeighbors(a) < 3 ? kRoleMaybe : kRoleCant;
        }
        const mkAdj::AtomEntry& entry = m_adj->GetEntry(a);
        int external = 0;
        for (int k = 0; k < entry.Count(); ++k) {
            const int b = entry.Bonds()[k];
            if (m_systemBonds.IsMember(b)) {
                ++m_systemDegree[ia];
                continue;
            }
            const int order = m_mol->GetBond(b)->m_order;
            if (order < 1 || order > 4) {
                mkDeliverError(mkHolderDest(errors),
                               new mkErr("System has illegal external bond type (bond %d has type \"%s\")", b,
                                         BondOrderName(order, false).c_str()));
                return false;
            }
            external += order;
        }
        // A bond outside the system takes the place of the hydrogen, so it overrides even a label
        // that demands one. If a hydrogen is required and there is no such bond, it counts as one
        // external single bond. A carbon with an exocyclic double bond gets external = 2 and Cant;
        // one with a required hydrogen gets external = 1.
        if (external > 0)
            role = kRoleCant;
        else if (role == kRoleMust)
            external = 1;
        m_extSBO[ia] = external;
        if (m_mode & kmkDekek_SpecifyHCount) m_hRole[ia] = role;
    }

    // Collects carbons with a bond of higher order outside the system. Their bonds within the
    // system are walked first, because the double bond outside already restricts the states such a
    // carbon can take.
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        if (m_mol->GetAtom(a)->m_type != 6) continue;
        const mkMemberList atomBonds = m_alf->GetAtomBondSet(a);
        if (!atomBonds.Difference(m_systemBonds).Intersects(p.m_bsNonSingle)) continue;
        m_acylCarbons.SetMember(a);
        m_acylBonds.UniteWith(atomBonds.Intersection(m_systemBonds));
    }

    m_completedAtoms.ResetSize(m_nAtoms);
    m_walkedBonds.ResetSize(m_nBonds);
    m_frontier.ResetSize(m_nAtoms);
    m_pathFrom.clear();
    m_pathBond.clear();
    m_pathTo.clear();
    const int systemBondCount = m_systemBonds.Count();
    m_pathFrom.reserve(static_cast<std::size_t>(systemBondCount));

    // e. Start atom.
    int s = -1;
    // First choice of start: a multiply bonded atom that also has a bond outside the system.
    for (int a = m_systemAtoms.Next(-1); a >= 0 && s < 0; a = m_systemAtoms.Next(a))
        if (p.m_asMultiplyBonded.IsMember(a) && !m_alf->GetAtomBondSet(a).Difference(m_systemBonds).IsEmpty())
            s = a;
    // Second choice: a non-heteroatom next to a heteroatom of the system. If that fails too, the
    // lowest heteroatom is taken, or the lowest atom of a system without any.
    for (int a = m_systemAtoms.Next(-1); a >= 0 && s < 0; a = m_systemAtoms.Next(a))
        if (!m_systemHetero.IsMember(a) && m_alf->GetNeighborAtomSet(a).Intersects(m_systemHetero)) s = a;
    if (s < 0) s = m_systemHetero.IsEmpty() ? m_systemAtoms.Next(-1) : m_systemHetero.Next(-1);

    // f. First path entry.
    mkSet firstBonds = m_alf->GetAtomBondSet(s).Intersection(m_systemBonds);
    // Acyl bonds at the start atom take precedence over its other bonds here as well.
    if (firstBonds.Intersects(m_acylBonds)) firstBonds.IntersectWith(m_acylBonds);
    // The first step goes to the lowest-numbered neighbour, but a carbon wins over other elements.
    // With nitrogen 2 and carbons 5 and 7 as neighbours, t is 5.
    int t = -1, carbonT = -1;
    for (int b = firstBonds.Next(-1); b >= 0; b = firstBonds.Next(b)) {
        const int n = m_mol->GetBond(b)->OtherAtom(s);
        if (t < 0 || n < t) t = n;
        if (m_mol->GetAtom(n)->m_type == 6 && (carbonT < 0 || n < carbonT)) carbonT = n;
    }
    if (carbonT >= 0) t = carbonT;
    const int firstBond = m_adj->FindBond(s, t);
    m_pathFrom.push_back(s);
    m_pathBond.push_back(firstBond);
    m_pathTo.push_back(t);
    m_walkedBonds.SetMember(firstBond);
    m_frontier.SetMember(t);
    for (int a : {s, t})
        if (m_walkedBonds.IsSupersetOf(m_alf->GetAtomBondSet(a).Intersection(m_systemBonds)))
            m_completedAtoms.SetMember(a);

    // g. The walk.
    mkSet U = m_systemBonds;
    U.SetMember(firstBond, false);
    mkSet ringsSeen(m_rings->GetRingCount());
    std::size_t i = 0;
    // The path doubles as a breadth-first queue: i stays on a bond until it has no unwalked
    // neighbours, then moves on. U holds the unwalked bonds, and each bond appended must leave it
    // at once or it would be walked twice.
    while (!U.IsEmpty() && i < m_pathBond.size()) {
        mkSet C = m_alf->GetBondNeighborSet(m_pathBond[i]).Intersection(U);
        if (C.IsEmpty()) {
            ++i;
            continue;
        }
        // The second bond continues from t if it can, so that the walk moves away from the start
        // atom. Reducing C to one bond bypasses the preferences of ChooseNextBond.
        if (m_pathBond.size() == 1) {
            const mkSet atT = C.Intersection(m_alf->GetAtomBondSet(t));
            if (!atT.IsEmpty()) C = mkSet::FromMember(atT.Next(-1));
        }
        const int q = ChooseNextBond(C);
        AppendBond(m_pathBond[i], q);
        U.SetMember(q, false);
        // Once a bond enters a basis ring, the rest of that ring is walked straight away, so ring
        // closures are checked early in the search.
        const mkSet holding = m_rings->GetRingsContaining(q, kmkRingsBasis);
        for (int r = holding.Next(-1); r >= 0; r = holding.Next(r)) {
            if (ringsSeen.IsMember(r)) continue;
            // Marking the ring before the test loses nothing: a ring partly outside the system
            // stays so, and one without unwalked bonds never regains them.
            ringsSeen.SetMember(r);
            const mkSet& ringBonds = m_rings->GetRingBonds(r);
            if (!m_systemBonds.IsSupersetOf(ringBonds) || !ringBonds.Intersects(U)) continue;
            mkRingTransit transit(m_mol, r, mkRingTransit::kBonds, mkRingTransit::kTopological);
            transit.MoveTo(q);
            // Turns the transit so that it moves from q into the unwalked part. Each bond it
            // passes is then already walked or appended on the spot, which gives AppendBond a
            // walked neighbour as previous. In a ring 0 to 5 with 0 walked and q = 1, it appends
            // 2, 3, 4, 5 and skips 0 and 1.
            if (U.IsMember(transit.GetPrevious())) transit.Reverse();
            for (int k = 0; k < transit.GetSize(); ++k) {
                transit.Advance();
                const int b = transit.GetCurrent();
                if (!U.IsMember(b)) continue;
                AppendBond(transit.GetPrevious(), b);
                U.SetMember(b, false);
            }
        }
    }
    m_pathLength = static_cast<int>(m_pathBond.size());

    // j. Path positions, check-terminal marks, terminal atoms.
    m_pathPosition.assign(static_cast<std::size_t>(m_nAtoms), -1);
    for (int j = 0; j < m_pathLength; ++j) {
        int& pos = m_pathPosition[static_cast<std::size_t>(m_pathFrom[static_cast<std::size_t>(j)])];
        if (pos < 0) pos = j;
    }
    m_checkTerminal.assign(static_cast<std::size_t>(m_pathLength), false);
    // Going backwards marks the last entry that arrives at each frontier atom. Taking the atom out
    // of the frontier keeps earlier arrivals unmarked, so its check comes after all its bonds have
    // been walked.
    for (int j = m_pathLength - 1; j >= 0; --j) {
        const int to = m_pathTo[static_cast<std::size_t>(j)];
        if (!m_frontier.IsMember(to)) continue;
        m_checkTerminal[static_cast<std::size_t>(j)] = true;
        m_frontier.SetMember(to, false);
    }
    m_terminalAtoms.ResetSize(m_nAtoms);
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a))
        if (m_systemDegree[static_cast<std::size_t>(a)] == 1) m_terminalAtoms.SetMember(a);

    // k. Ring clusters.
    mkSet K = m_rings->GetRingsTouchingBonds(m_systemBonds, kmkRingsBasis).IntersectWith(p.m_rsConjugated);
    if (K.Count() < m_rings->m_basisRings.Count()) {
        // Extends the rings to conjugated neighbours until nothing is added. K grows while it is
        // being iterated: higher-numbered additions are met in the same round, lower-numbered ones
        // need another, hence the outer loop.
        for (bool grown = true; grown;) {
            grown = false;
            for (int r = K.Next(-1); r >= 0; r = K.Next(r)) {
                mkSet more =
                    m_rings->GetNeighborRings(r, kmkRingsBasis, true, true).IntersectWith(p.m_rsConjugated);
                more.RemoveAll(K);
                if (more.IsEmpty()) continue;
                K.UniteWith(more);
                grown = true;
            }
        }
    }
    m_rings->GroupRings(K, m_ringClusters, 1);
    // The ring terms are made on first use by the scoring, so those of the previous system must be
    // discarded here.
    m_ringTerms.clear();
    m_ringTermsMade = false;

    // l. Actions.
    m_actions.clear();
    const int start = m_pathFrom[0];
    // Turns the path into actions: an atom's state is chosen just before it is first left, then
    // the bond is assigned. For a chain of atoms 0-1-2 starting at 0, the kinds are 0, 1, 4, 0, 1,
    // 5, 3, 7.
    for (int j = 0; j < m_pathLength; ++j) {
        const auto ij = static_cast<std::size_t>(j);
        const int from = m_pathFrom[ij];
        if (m_pathPosition[static_cast<std::size_t>(from)] == j) m_actions.push_back({0, from, -1});
        m_actions.push_back({1, m_pathBond[ij], from});
        if (j == 0 && m_terminalAtoms.IsMember(start)) m_actions.push_back({4, start, -1});
        if (!m_checkTerminal[ij]) continue;
        const int a = m_pathTo[ij];
        const bool terminal = m_terminalAtoms.IsMember(a);
        // An atom that was left before already has its state, so a closed ring needs only a check.
        // One that was never left gets its state here, after its bonds, followed by the check.
        if (!terminal && m_pathPosition[static_cast<std::size_t>(a)] >= 0) {
            m_actions.push_back({2, a, -1});
        } else {
            m_actions.push_back({terminal ? 5 : 6, a, -1});
            m_actions.push_back({3, a, -1});
        }
    }
    m_actions.push_back({7, -1, -1});
    // Atoms outside the system get an index past the last action. Each system atom has one
    // choosing action, of kind 0, 5 or 6, so m_chooseOrder lists it once.
    m_chooseAction.assign(static_cast<std::size_t>(m_nAtoms), static_cast<int>(m_actions.size()));
    m_chooseOrder.clear();
    for (std::size_t k = 0; k < m_actions.size(); ++k)
        if (m_actions[k].kind == 0 || m_actions[k].kind == 5 || m_actions[k].kind == 6) {
            m_chooseAction[static_cast<std::size_t>(m_actions[k].first)] = static_cast<int>(k);
            m_chooseOrder.push_back(m_actions[k].first);
        }

    // m. Trace.
    if (m_request->trace) {
        mkOutput& out = mkCoreOutput();
        out.Printf("There are %d ring blocks:\n", static_cast<int>(m_ringClusters.Count()));
        for (std::uint32_t c = 0; c < m_ringClusters.Count(); ++c) {
            out.Printf("Ring block#%d: ", static_cast<int>(c));
            m_ringClusters[c].Print();
        }
        const bool roles = (m_mode & kmkDekek_SpecifyHCount) != 0;
        out.PutText("  PATH\nPath Index  Atom# Bond# ATerm# CheckTerm Ext_SBO H-role");
        if (roles) out.PutText(" HRole");
        out.NewLine();
        for (int j = 0; j < m_pathLength; ++j) {
            const auto ij = static_cast<std::size_t>(j);
            out.Printf("%6d %9d %5d %5d%8c%9d", j, m_pathFrom[ij], m_pathBond[ij], m_pathTo[ij],
                       m_checkTerminal[ij] ? 'T' : 'F', m_extSBO[static_cast<std::size_t>(m_pathFrom[ij])]);
            if (roles)
                out.PutText("   ").PutText(RoleName(m_hRole[static_cast<std::size_t>(m_pathFrom[ij])]));
            out.NewLine();
        }
        TraceActions();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------

void mkDekekSolver::Apply(mkMolecule& molecule, const Solution& solution) const {
    // Reads m_systemAtoms and m_systemBonds, so a solution must be written before the next system
    // is set up. Charge and radical are overwritten on each system atom, which clears those the
    // solution does not list.
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        mkAtom* atom = molecule.GetAtom(a);
        atom->m_radical = solution.radicalAtoms.IsMember(a) ? 1 : 0;
        atom->m_charge = solution.negativeAtoms.IsMember(a) ? -1 : solution.positiveAtoms.IsMember(a) ? 1 : 0;
        // Earlier hydrogen labels may not fit the new bond orders, so they are reset to -1, the
        // value SetupSystem reads as open, unless the labels were an input.
        if (!(m_mode & kmkDekek_UseIncomingLabelH)) atom->m_labelHCount = -1;
    }
    // A system bond that is not listed as double becomes single, even if the solution has it in
    // neither set.
    for (int b = m_systemBonds.Next(-1); b >= 0; b = m_systemBonds.Next(b))
        molecule.GetBond(b)->m_order = solution.doubleBonds.IsMember(b) ? 2 : 1;
}

std::string mkDekekSolver::StateText(int state, bool withElement) const {
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    // Also covers -1, the value of an atom without a chosen state.
    if (state < 0 || static_cast<std::size_t>(state) >= table.size()) return "<undefined>";
    const mkDekekState& s = table[static_cast<std::size_t>(state)];
    std::string text = "[";
    if (withElement) text += hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(s.element));
    text += BondOrderSymbol(s.first, false);
    text += BondOrderSymbol(s.second, false);
    text += std::to_string(s.external);
    // The element form puts the marks in parentheses and goes on to the electron count, while the
    // short form ends right after them. A negative state without radical ends in "(-)/" and the
    // count in the first, and in "-]" in the second.
    if (s.radical || s.charge) {
        if (withElement) text += "(";
        if (s.radical) text += "*";
        if (s.charge > 0) text += "+";
        if (s.charge < 0) text += "-";
        if (!withElement) return text + "]";
        text += ")";
    }
    if (withElement) text += "/" + std::to_string(s.electrons);
    return text + "]";
}

void mkDekekSolver::TraceActions() const {
    mkOutput& out = mkCoreOutput();
    out.PutText("Index  Action\n");
    // Lists the actions up to the one the current solution has reached. With actionIndex -1, last
    // is -1 and the loop's second condition still prints action 0 alone.
    const int last = std::min(m_current.actionIndex, static_cast<int>(m_actions.size()) - 1);
    for (int k = 0; k <= last || (k == 0 && last < 0 && !m_actions.empty()); ++k) {
        if (k >= static_cast<int>(m_actions.size())) break;
        const Action& a = m_actions[static_cast<std::size_t>(k)];
        out.Printf("%3d:  ", k);
        auto atomText = [&](int atom) {
            out.Printf("Atom %2d", atom);
            if (atom >= 0 && static_cast<std::size_t>(atom) < m_current.state.size())
                out.Printf("'s ESVD = %2d ", m_current.state[static_cast<std::size_t>(atom)])
                    .PutText(StateText(m_current.state[static_cast<std::size_t>(atom)], true).c_str());
        };
        switch (a.kind) {
        case 0:
            atomText(a.first);
            break;
        case 1: {
            out.Printf("Bond %2d", a.first);
            // An order of -1 means the bond has not been decided yet.
            const int order = m_current.doubleBonds.IsMember(a.first)   ? 2
                              : m_current.singleBonds.IsMember(a.first) ? 1
                                                                        : -1;
            out.Printf("'s order = %d", order);
            break;
        }
        case 2:
            out.Printf("Verify cyclic atom %d complete", a.first);
            break;
        case 3:
            out.Printf("Verify acyclic atom %d complete", a.first);
            break;
        case 4:
            out.Printf("Verify starting acyclic terminal atom %d complete", a.first);
            break;
        case 5:
            out.PutText("Unencountered terminal ");
            atomText(a.first);
            break;
        case 6:
            out.PutText("Unassigned but brushed ");
            atomText(a.first);
            break;
        default:
            out.PutText("Complete");
            break;
        }
        out.NewLine();
    }
}
