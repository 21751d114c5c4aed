/*
 * Writes a LinearGraph as SMILES text and offers the entry point that does so for a whole molecule
 * or reaction. The constructor walks the graph into chains of tokens, holding branches and far
 * ring-closure ends in m_deferred until they are spliced in behind their atoms. Positions are then
 * numbered in text order, and ring numbers and double-bond marks are derived from them. Only
 * Render produces characters, reading atoms and bonds back from the graph, so the graph must
 * outlive the writer. Marking changes bond codes in that graph, which is why it is taken by
 * non-const reference.
 */
#include "formats/linear/LinearNotationWriter.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <stdexcept>

#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNumberTable.h"
#include "formats/mdl/MDLCoreHooks.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"
#include "hvutil/TextUtil.h"

namespace {

// Branches nested deeper than this are refused rather than walked on the stack.
constexpr int kMaxBranchDepth = 10000;

bool In(const std::string& s, std::initializer_list<const char*> set) {
    for (const char* v : set)
        if (s == v) return true;
    return false;
}

void CheckDepth(int depth) {
    // Called while deferred tokens are spliced, which visits every nested branch; the later
    // recursive passes walk the same finished tree and so stay within this depth too.
    // MoleculeToSMILES turns the exception into an error message.
    if (depth > kMaxBranchDepth) throw std::runtime_error("Structure too deeply branched to write as SMILES");
}

void WriteList(const std::list<LinearFrag*>& tokens, std::string& text) {
    for (const LinearFrag* token : tokens)
        token->Write(text);
}

} // namespace

// -------------------------------------------------------------------------------------------------------
// Token texts

void LinearFragFrag::Write(std::string& text) const {
    text += '(';
    WriteList(m_tokens, text);
    text += ')';
}

void LinearFragClosure::Write(std::string& text) const {
    // Two-digit numbers need the percent sign: 12 is written %12, because a plain 12 would read as
    // closures 1 and 2.
    if (m_number <= 9) {
        text += static_cast<char>('0' + m_number);
    } else {
        text += '%';
        text += hv::IntToString(m_number);
    }
}

void LinearFragBond::Write(std::string& text) const {
    // The code is read at output time, so the direction marks that MarkDoubleBondDirections stored
    // in the graph appear here.
    const LinearGraphBond& bond = m_writer->m_graph->m_bonds[static_cast<std::size_t>(m_bond)];
    const std::size_t before = text.size();
    switch (bond.m_code) {
    case kLinearDouble:
    case kLinearWriterDouble:
        text += '=';
        break;
    case kLinearTriple:
        text += '#';
        break;
    case kLinearUp:
        text += '/';
        break;
    case kLinearDown:
        text += '\\';
        break;
    case kLinearUpOrUnknown:
        text += "/?";
        break;
    case kLinearDownOrUnknown:
        text += "\\?";
        break;
    case kLinearSingleOrDouble:
        text += "-,=";
        break;
    case kLinearSingleOrAromatic:
        text += "-,:";
        break;
    case kLinearDoubleOrAromatic:
        text += "=,:";
        break;
    case kLinearAny:
        text += '~';
        break;
    case kLinearAnyRing:
        text += '@';
        // The ring condition is already the whole symbol, so returning here keeps the topology
        // test from adding a second one.
        return;
    // Single and aromatic bonds write no symbol, as the reader infers them from the atoms on
    // either side.
    default:
        break;
    }
    // A topology condition is joined with ";" only when a bond symbol precedes it: a double bond
    // with topology 1 gives "=;@", a single bond just "@".
    const bool wrote = text.size() != before;
    if (bond.m_topology == 1)
        text += wrote ? ";@" : "@";
    else if (bond.m_topology == 2)
        text += wrote ? ";!@" : "!@";
}

void LinearFragAtom::Write(std::string& text) const {
    const LinearNotationWriter& w = *m_writer;
    const LinearGraph& graph = *w.m_graph;
    const LinearGraphAtom& r = graph.m_atoms[static_cast<std::size_t>(m_atom)];
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;

    // A symbol stored in the graph comes first. An empty one is filled from the callback for
    // elements outside 1 to 112, or from the periodic table; "A" and "X" are expanded to a
    // wildcard and a halogen list.
    std::string s = r.m_symbol;
    if (s.empty() && (r.m_element < 1 || r.m_element > 112) && w.m_symbolOf) {
        s = w.m_symbolOf(r.m_element);
    } else if (s == "A") {
        s = "*";
    } else if (s.empty() && table.HasElementData(r.m_element)) {
        s = table.GetElementByIndex(static_cast<std::uint32_t>(r.m_element)).symbol;
    } else if (s == "X") {
        s = "F,Cl,Br,I";
    }
    // An element list replaces the symbol. Elements 6 and 7 give "#6,#7", or "!#6&!#7" for a
    // negated list, where every exclusion must hold at once.
    if (!r.m_elementList.empty()) {
        s.clear();
        for (std::size_t i = 0; i < r.m_elementList.size(); ++i) {
            if (i) s += r.m_notList ? "&" : ",";
            if (r.m_notList) s += '!';
            s += '#';
            s += hv::IntToString(r.m_elementList[i]);
        }
    }
    bool aromatic = false;
    for (int b : r.m_bonds)
        if (graph.m_bonds[static_cast<std::size_t>(b)].m_code == kLinearAromatic) aromatic = true;

    const int v = r.m_valence;
    const int h = r.m_hCount;
    // Tells whether a reader would get the hydrogens wrong if they were omitted. It has effect
    // only when the graph holds a count, since a negative h is never written.
    bool hRequired = true;
    if (v < 0) {
        hRequired = !((v == -2 && In(s, {"F", "Cl", "Br", "I"})) || (v == -3 && In(s, {"O", "S"})) ||
                      (v == -4 && In(s, {"B", "N", "P"})) || (v == -5 && s == "C"));
    } else if (!(aromatic && h > 0 && s != "C")) {
        bool normal = false;
        if (In(s, {"F", "Cl", "Br", "I"}))
            normal = v == 1 || ((v == 3 || v == 5 || v == 7) && h == 0);
        else if (s == "O")
            normal = v == 2 || (v == 3 && aromatic);
        else if (s == "S")
            normal = v == 2 || ((v == 4 || v == 6) && h == 0) || ((v == 3 || v == 5) && aromatic && h == 0);
        else if (s == "B")
            normal = v == 3 || (v == 4 && aromatic);
        else if (s == "N" || s == "P")
            normal = v == 3 || (v == 5 && h == 0) || ((v == 4 || v == 6) && aromatic && h == 0);
        else if (s == "C")
            normal = v == 4;
        hRequired = !normal;
    }

    std::string stereo;
    if (r.m_stereoKind == 7 && !r.m_stereoLigands.empty() && !(s == "N" && v == 3)) {
        // Handedness depends on the order in which the text shows the ligands, so each ligand is
        // replaced by its position. An implied ligand takes the atom's own position, which puts it
        // after the preceding atom and before all that follows.
        const int self = w.m_atomPos.count(m_atom) ? w.m_atomPos.at(m_atom) : 0;
        std::vector<int> positions;
        for (int ligand : r.m_stereoLigands) {
            if (ligand < 0) {
                positions.push_back(self);
                continue;
            }
            int p = w.m_bondPos.count(ligand) ? w.m_bondPos.at(ligand) : 0;
            // A ring-closure bond has a digit at each of its atoms. Digits follow their atom, so
            // the first position beyond this atom is its own digit; the other atom's digit lies
            // either before this atom or further on.
            if (auto c = w.m_closurePos.find(ligand); c != w.m_closurePos.end() && c->second.size() == 2)
                for (int q : c->second)
                    if (q > self) {
                        p = q;
                        break;
                    }
            positions.push_back(p);
        }
        // The number of exchanges needed to sort the positions gives the parity. Positions 2, 4,
        // 8, 6 need one exchange and give "@"; 2, 4, 6, 8 need none and give "@@".
        int exchanges = 0;
        for (std::size_t i = 0; i < positions.size(); ++i)
            for (std::size_t j = i + 1; j < positions.size(); ++j)
                if (positions[j] < positions[i]) {
                    std::swap(positions[i], positions[j]);
                    ++exchanges;
                }
        stereo = exchanges % 2 ? "@" : "@@";
    }
    std::string ring;
    if (r.m_queryRingBonds == 0)
        ring = ";!R";
    else if (r.m_queryRingBonds == 2)
        ring = ";R1";
    std::string degree;
    if (r.m_queryDegree >= 0) degree = ";D" + hv::IntToString(r.m_queryDegree);

    bool brackets = !In(s, {"B", "C", "N", "O", "P", "S", "F", "Cl", "Br", "I"}) || !stereo.empty() ||
                    !ring.empty() || !degree.empty();
    // Lower case marks an aromatic atom. This must follow the symbol tests above, which compare
    // capitalised symbols; "Se" becomes "se".
    if (aromatic && In(s, {"C", "N", "O", "P", "S", "Se", "As"})) s[0] = static_cast<char>(s[0] - 'A' + 'a');
    std::string isotope, charge, map, hydrogens;
    if (r.m_isotope != 0) {
        isotope = hv::IntToString(r.m_isotope);
        brackets = true;
    }
    if (r.m_charge != 0) {
        charge = r.m_charge > 0 ? "+" : "-";
        const int magnitude = r.m_charge > 0 ? r.m_charge : -r.m_charge;
        if (magnitude > 1) charge += hv::IntToString(magnitude);
        brackets = true;
    }
    if (r.m_mapNumber >= 0) {
        map = ":" + hv::IntToString(r.m_mapNumber);
        brackets = true;
    }
    // Isotope, charge and map are settled first because each forces brackets, and a bracket atom
    // with a known count must state it. A required count forces brackets in turn, even for zero: a
    // carbon of valence 3 without hydrogens becomes [C].
    if (h >= 0 && (hRequired || brackets)) {
        if (h > 0) hydrogens = "H";
        if (h >= 2) hydrogens += hv::IntToString(h);
        brackets = true;
    }
    // The order of the parts is fixed by the bracket-atom syntax: isotope, symbol, handedness,
    // hydrogens, charge, map. Isotope 13 on a carbon with four hydrogens gives [13CH4].
    if (brackets) text += '[';
    text += isotope;
    text += s;
    text += stereo;
    text += hydrogens;
    text += charge;
    text += map;
    text += ring;
    text += degree;
    if (brackets) text += ']';
}

// -------------------------------------------------------------------------------------------------------
// The writer

LinearNotationWriter::LinearNotationWriter(LinearGraph& graph, bool inputOrder, LinearSymbolFn symbolOf)
    : m_graph(&graph), m_inputOrder(inputOrder), m_symbolOf(symbolOf) {
    // The order of these steps is essential. Splicing needs all chains and deferred tokens;
    // positions make sense only once every token is in place; ring numbering compares atom
    // positions, and direction marks need the positions of atoms, bonds and closures.
    BuildTokens();
    SpliceDeferredTokens(m_tokens, 0);
    int counter = 1;
    // Positions start at 1 because the later lookups use 0 for an item that has none.
    NumberPositions(m_tokens, counter);
    NumberRingClosures();
    MarkDoubleBondDirections();
}

void LinearNotationWriter::Render(std::string& text) const {
    text.reserve(text.size() + 2 * m_graph->m_atoms.size());
    WriteList(m_tokens, text);
}

void LinearNotationWriter::Visit(int atom) {
    // Keeps m_frontier holding every unvisited atom that has an unused bond to a visited one,
    // which is what FindStartAtom relies on. Each atom that becomes visited must therefore pass
    // through here.
    m_visitedAtoms.insert(atom);
    for (int b : Atom(atom).m_bonds) {
        const int other = OtherAtom(b, atom);
        if (!m_usedBonds.count(b) && !m_visitedAtoms.count(other)) m_frontier.insert(other);
    }
}

// The lowest unvisited atom with an unwritten bond to a written one continues as a branch through that bond;
// with none, a new fragment starts (the first unvisited atom in input order, else the first with one bond,
// an odd number or an even number). Used bonds always join two visited atoms, so with no branch left every
// unvisited atom lies in an unwritten fragment and its unwritten bonds are all of its bonds: the start
// choices only move forward through the atoms, and the whole pass is linear in the atoms rather than
// rescanning them for every fragment.
bool LinearNotationWriter::FindStartAtom(int& atom, int& bond, int& neighbour) {
    while (!m_frontier.empty()) {
        // m_frontier is ordered, so its first entry is the lowest atom number; branches are thus
        // started in ascending order of the atoms available.
        const int a = *m_frontier.begin();
        if (!m_visitedAtoms.count(a)) {
            for (int b : Atom(a).m_bonds) {
                if (m_usedBonds.count(b)) continue;
                const int other = OtherAtom(b, a);
                if (!m_visitedAtoms.count(other)) continue;
                atom = a;
                bond = b;
                neighbour = other;
                m_usedBonds.insert(b);
                Visit(a);
                return true;
            }
        }
        // Visited since, or its bonds to written atoms are written: it is queued again if it gains one.
        m_frontier.erase(m_frontier.begin());
    }
    const int n = static_cast<int>(m_graph->m_atoms.size());
    auto degree = [&](int a) { return static_cast<int>(Atom(a).m_bonds.size()); };
    // A cursor may move past an atom for good because visited atoms stay visited and an atom's
    // number of bonds does not change during the walk.
    auto advance = [&](int& cursor, auto&& fits) {
        while (cursor < n && (m_visitedAtoms.count(cursor) || !fits(degree(cursor))))
            ++cursor;
        return cursor < n ? cursor : -1;
    };
    const int first = advance(m_nextFirst, [](int) { return true; });
    const int one = advance(m_nextOne, [](int d) { return d == 1; });
    const int odd = advance(m_nextOdd, [](int d) { return d > 1 && d % 2 == 1; });
    // Zero counts as even, so isolated atoms are found here and the three degree classes together
    // cover every atom.
    const int even = advance(m_nextEven, [](int d) { return d % 2 == 0; });
    // Outside input order a fragment preferably starts at an atom with one bond, so the main chain
    // begins at an end. A negative result means that all atoms are visited and the walk is over.
    atom = m_inputOrder && first >= 0 ? first : one >= 0 ? one : odd >= 0 ? odd : even;
    if (atom < 0) return false;
    bond = neighbour = -1;
    Visit(atom);
    return true;
}

bool LinearNotationWriter::NextChainAtom(int& current, std::list<LinearFrag*>& tokens) {
    int preferred = -1, plain = -1;
    // Candidates for the next step. Those not chosen keep their bonds unused and stay in the
    // frontier, to be reached later as branches or through a ring closure.
    std::map<int, int> recorded; // neighbour -> bond
    const std::vector<int>& bonds = Atom(current).m_bonds;
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const int b = bonds[k];
        if (m_usedBonds.count(b)) continue;
        const int other = OtherAtom(b, current);
        if (!m_visitedAtoms.count(other)) {
            if (m_inputOrder) {
                if (plain < 0) plain = other;
            } else if (Bond(b).m_code != kLinearSingle) {
                preferred = other;
            } else if (plain < 0) {
                plain = other;
            }
            recorded[other] = b;
            continue;
        }
        // The bond leads back to a visited atom, so it closes a ring. If other unused bonds
        // follow, the closure is enclosed in start and end tokens, which let the splicing step
        // skip it as one group.
        bool more = false;
        for (std::size_t j = k + 1; j < bonds.size(); ++j)
            if (!m_usedBonds.count(bonds[j])) more = true;
        if (more) tokens.push_back(Make<LinearFragClosureStart>());
        tokens.push_back(Make<LinearFragBond>(b, false));
        tokens.push_back(Make<LinearFragClosure>(m_nextClosureId, b, other, current));
        if (more) tokens.push_back(Make<LinearFragClosureEnd>());
        m_usedBonds.insert(b);
        // The other end of the ring bond belongs behind an atom already written, so it is deferred
        // under that atom. Both closures share one id, which ties them together until real numbers
        // are given; the bond token goes only with this end.
        m_deferred.emplace(other, Make<LinearFragClosure>(m_nextClosureId, b, other, current));
        ++m_nextClosureId;
    }
    int next = -1;
    if (m_inputOrder && recorded.size() >= 2) {
        // The map is sorted by neighbour, so its ends are the lowest and highest candidates.
        // Without a shared ring the chain goes on to the highest: from an atom with neighbours 1,
        // 2 and 3 it takes 3, and 1 and 2 become branches in that order.
        const auto low = recorded.begin();
        const auto high = std::prev(recorded.end());
        const auto& rings = Atom(current).m_ringOfBond;
        const auto highRing = rings.find(high->second);
        const auto lowRing = rings.find(low->second);
        if (highRing != rings.end() && lowRing != rings.end() && highRing->second == lowRing->second)
            next = recorded.size() == 2 ? low->first : std::prev(high)->first;
        else
            next = high->first;
    } else {
        next = preferred >= 0 ? preferred : plain;
    }
    // The chain ends here, though closures found during the scan have already been added to it.
    if (next < 0) return false;
    const int bond = recorded[next];
    m_usedBonds.insert(bond);
    Visit(next);
    tokens.push_back(Make<LinearFragBond>(bond, Atom(next).m_element == 1));
    current = next;
    return true;
}

void LinearNotationWriter::BuildTokens() {
    int start, bond, neighbour;
    // Every pass yields one chain. A chain reached through a bond is a branch and waits under its
    // neighbour; a chain without one is a separate fragment and goes straight to m_tokens, after a
    // disconnect token if others precede it.
    while (FindStartAtom(start, bond, neighbour)) {
        std::list<LinearFrag*> chain;
        if (bond >= 0)
            chain.push_back(Make<LinearFragBond>(bond, false));
        else if (!m_tokens.empty())
            m_tokens.push_back(Make<LinearFragDisconnect>());
        chain.push_back(Make<LinearFragAtom>(start));
        int current = start;
        while (NextChainAtom(current, chain))
            chain.push_back(Make<LinearFragAtom>(current));
        if (bond >= 0) {
            LinearFragFrag* branch = Make<LinearFragFrag>();
            // Splicing moves the list nodes, so the tokens change lists without being copied and
            // the local chain is left empty.
            branch->m_tokens.splice(branch->m_tokens.end(), chain);
            m_deferred.emplace(neighbour, branch);
        } else {
            m_tokens.splice(m_tokens.end(), chain);
        }
    }
}

void LinearNotationWriter::SpliceDeferredTokens(std::list<LinearFrag*>& tokens, int depth) {
    CheckDepth(depth);
    // Tokens are inserted behind the current one, so this same loop later meets the inserted
    // branches and descends into them. List insertion leaves the iterator valid.
    for (auto it = tokens.begin(); it != tokens.end(); ++it) {
        if (auto* branch = dynamic_cast<LinearFragFrag*>(*it)) {
            SpliceDeferredTokens(branch->m_tokens, depth + 1);
            continue;
        }
        const int atom = (*it)->GetAtomIndex();
        if (atom < 0) continue;
        auto [first, last] = m_deferred.equal_range(atom);
        if (first == last) continue;
        // An atom's ring-closure digits (grouped or not) come before its branches.
        auto at = std::next(it);
        // Moves past the closures that the walk already wrote at this atom, either a start-to-end
        // group or a bond followed by its closure, to find the place for the deferred ones.
        while (at != tokens.end()) {
            if (dynamic_cast<LinearFragClosureStart*>(*at)) {
                while (at != tokens.end() && !dynamic_cast<LinearFragClosureEnd*>(*at))
                    ++at;
                if (at != tokens.end()) ++at;
            } else if (dynamic_cast<LinearFragBond*>(*at) && std::next(at) != tokens.end() &&
                       dynamic_cast<LinearFragClosure*>(*std::next(at))) {
                std::advance(at, 2);
            } else {
                break;
            }
        }
        // Two passes over the same entries put closures before branches, giving C1(...) rather
        // than C(...)1. Entries under one atom keep the order in which they were deferred.
        for (auto d = first; d != last; ++d)
            if (dynamic_cast<LinearFragClosure*>(d->second)) tokens.insert(at, d->second);
        for (auto d = first; d != last; ++d)
            if (!dynamic_cast<LinearFragClosure*>(d->second)) tokens.insert(at, d->second);
        // Erased once placed, so no token can be inserted twice.
        m_deferred.erase(first, last);
    }
}

void LinearNotationWriter::NumberPositions(const std::list<LinearFrag*>& tokens, int& counter) {
    for (LinearFrag* token : tokens) {
        if (auto* branch = dynamic_cast<LinearFragFrag*>(token)) {
            NumberPositions(branch->m_tokens, counter);
        } else if (auto* atom = dynamic_cast<LinearFragAtom*>(token)) {
            // One counter runs through nested branches in text order, so comparing two positions
            // tells which token is written first. Tokens of other kinds get no position.
            m_atomPos[atom->m_atom] = counter++;
        } else if (auto* bond = dynamic_cast<LinearFragBond*>(token)) {
            m_bondPos[bond->m_bond] = counter++;
        } else if (auto* closure = dynamic_cast<LinearFragClosure*>(token)) {
            // A ring-closure bond collects two positions, one for each digit.
            m_closurePos[closure->m_bond].insert(counter++);
        }
    }
}

namespace {
void CollectClosures(const std::list<LinearFrag*>& tokens, std::vector<LinearFragClosure*>& out) {
    for (LinearFrag* token : tokens) {
        if (auto* branch = dynamic_cast<LinearFragFrag*>(token))
            CollectClosures(branch->m_tokens, out);
        else if (auto* closure = dynamic_cast<LinearFragClosure*>(token))
            out.push_back(closure);
    }
}
void CollectBonds(const std::list<LinearFrag*>& tokens, std::vector<LinearFragBond*>& out) {
    for (LinearFrag* token : tokens) {
        if (auto* branch = dynamic_cast<LinearFragFrag*>(token))
            CollectBonds(branch->m_tokens, out);
        else if (auto* bond = dynamic_cast<LinearFragBond*>(token))
            out.push_back(bond);
    }
}
} // namespace

void LinearNotationWriter::NumberRingClosures() {
    std::vector<LinearFragClosure*> closures;
    CollectClosures(m_tokens, closures);
    // Maps the shared closure id to the number shown in the text. The closures arrive in text
    // order, so the first ring opened gets 1, the second 2, and so on.
    std::map<int, int> numberOf;
    std::set<int> freed;
    std::set<std::pair<int, int>> seen;
    for (LinearFragClosure* closure : closures) {
        auto found = numberOf.find(closure->m_number);
        int number;
        if (found == numberOf.end()) {
            number = static_cast<int>(numberOf.size()) + 1;
            // Numbers are not reused up to 99. From the hundredth ring bond on, the lowest number
            // whose ring has closed is taken: if rings 1 and 4 are finished, it gets 1.
            if (number > 99 && !freed.empty()) {
                number = *freed.begin();
                freed.erase(freed.begin());
            }
            numberOf[closure->m_number] = number;
        } else {
            number = found->second;
        }
        closure->m_number = number;
        // Puts the earlier written atom in m_partnerAtom, so both ends of a ring bond give the
        // same pair. The first sighting of the pair is the opening; the second closes the ring and
        // releases its number.
        if (m_atomPos[closure->m_closingAtom] < m_atomPos[closure->m_partnerAtom])
            std::swap(closure->m_partnerAtom, closure->m_closingAtom);
        const std::pair<int, int> pair(closure->m_partnerAtom, closure->m_closingAtom);
        if (seen.insert(pair).second) {
            closure->m_opening = true;
        } else {
            freed.insert(number);
        }
    }
}

int LinearNotationWriter::SmallestRingThroughBond(int bond) const {
    // The shortest path between the bond's atoms that avoids the bond, plus one: the atoms of the ring.
    const LinearGraphBond& through = Bond(bond);
    std::vector<int> distance(m_graph->m_atoms.size(), -1);
    // Breadth-first search reaches each atom by a shortest path first, so the first arrival at the
    // far atom is decisive. In cyclohexene the detour is 5 bonds long, giving a ring of 6.
    std::deque<int> queue{through.m_atom1};
    distance[static_cast<std::size_t>(through.m_atom1)] = 0;
    while (!queue.empty()) {
        const int a = queue.front();
        queue.pop_front();
        for (int b : Atom(a).m_bonds) {
            if (b == bond) continue;
            const int other = OtherAtom(b, a);
            if (distance[static_cast<std::size_t>(other)] >= 0) continue;
            distance[static_cast<std::size_t>(other)] = distance[static_cast<std::size_t>(a)] + 1;
            if (other == through.m_atom2) return distance[static_cast<std::size_t>(other)] + 1;
            queue.push_back(other);
        }
    }
    // No other path exists, so the bond is in no ring; the huge value passes the caller's test for
    // rings above seven atoms.
    return INT_MAX;
}

void LinearNotationWriter::MarkDoubleBondDirections() {
    // Bonds are handled in text order, so marks set for an earlier double bond are already in the
    // graph when the next one of a conjugated chain is reached.
    std::vector<LinearFragBond*> tokens;
    CollectBonds(m_tokens, tokens);
    // Single bonds take marks first; an aromatic ring bond takes one only where the end has no single
    // bond (the exocyclic double bond of an aromatic ring), and stays aromatic for the readers.
    auto plainCarry = [this](int b) {
        const int code = Bond(b).m_code;
        return code == kLinearSingle || code == kLinearUp || code == kLinearDown;
    };
    auto canCarry = [this, plainCarry](int b) { return plainCarry(b) || Bond(b).m_code == kLinearAromatic; };
    auto unmarked = [](int code) { return code == kLinearSingle || code == kLinearAromatic; };
    auto pos = [](const std::map<int, int>& map, int key) {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    };
    for (const LinearFragBond* token : tokens) {
        const int d = token->m_bond;
        LinearGraphBond& bond = m_graph->m_bonds[static_cast<std::size_t>(d)];
        // Only double bonds that were given their four ligand slots are marked, and those in rings
        // of up to seven atoms are left without marks.
        if (bond.m_code != kLinearDouble || bond.m_ligands.size() < 4 || SmallestRingThroughBond(d) <= 7)
            continue;
        // The marks go beside the configuration's ends: the bond's atoms, or a cumulated chain's ends.
        int u = bond.End1(), v = bond.End2();
        // From here on u is the end written first and v the end written later.
        if (pos(m_atomPos, v) < pos(m_atomPos, u)) std::swap(u, v);
        const bool cumulated = bond.m_end1 >= 0;
        auto ligand = [&](int b) { return b != d && !(cumulated && Bond(b).m_code == kLinearDouble); };
        // Slots 0 and 1 take the ligand bonds of u and slots 2 and 3 those of v; padding with -1
        // keeps v's bonds in place when u has just one.
        std::vector<int> e;
        for (int b : Atom(u).m_bonds)
            if (ligand(b)) e.push_back(b);
        while (e.size() < 2)
            e.push_back(-1);
        for (int b : Atom(v).m_bonds)
            if (ligand(b)) e.push_back(b);
        while (e.size() < 4)
            e.push_back(-1);
        // The first choice is the ligand bond written earliest at u and the one written latest at
        // v, so that the marks tend to surround the double bond.
        int a = e[0];
        if (e[1] >= 0 && pos(m_bondPos, e[1]) < pos(m_bondPos, e[0])) a = e[1];
        int b = e[2];
        if (e[3] >= 0 && pos(m_bondPos, e[3]) > pos(m_bondPos, e[2])) b = e[3];
        // A mark needs a bond that can carry "/" or "\": take the other ligand bond of that end when the
        // first choice cannot.
        auto better = [&](int c, int other) {
            return c >= 0 && !plainCarry(c) && other >= 0 && plainCarry(other);
        };
        if (better(a, a == e[0] ? e[1] : e[0]) || (a >= 0 && !canCarry(a))) a = a == e[0] ? e[1] : e[0];
        if (better(b, b == e[2] ? e[3] : e[2]) || (b >= 0 && !canCarry(b))) b = b == e[2] ? e[3] : e[2];
        // A ligand bond already marked for a neighbouring double bond serves this one too: a second mark
        // at the same atom, set for this bond alone, could contradict it.
        auto marked = [&](int c) {
            return c >= 0 && (Bond(c).m_code == kLinearUp || Bond(c).m_code == kLinearDown);
        };
        if (!marked(a) && marked(a == e[0] ? e[1] : e[0])) a = a == e[0] ? e[1] : e[0];
        if (!marked(b) && marked(b == e[2] ? e[3] : e[2])) b = b == e[2] ? e[3] : e[2];
        if (a < 0 || b < 0 || !canCarry(a) || !canCarry(b)) continue;
        const std::vector<int>& l = bond.m_ligands;
        // True when the chosen bonds lie on opposite sides, as ligand slots 0 and 2 do, or 1 and
        // 3. The last two cases cover u and v having been exchanged against the stored order.
        // Opposite sides take equal marks when the text reads ligand, u, v, ligand, as in F/C=C/F.
        bool t = (a == l[0] && b == l[2]) || (a == l[1] && b == l[3]) || (a == l[2] && b == l[0]) ||
                 (a != l[0] && a != l[1] && a != l[2] && b == l[1]);
        const int x = OtherAtom(a, u);
        const int y = OtherAtom(b, v);
        const int pu = pos(m_atomPos, u), px = pos(m_atomPos, x), pa = pos(m_bondPos, a);
        const int pv = pos(m_atomPos, v), py = pos(m_atomPos, y), pb = pos(m_bondPos, b);
        // A mark's meaning turns round when its bond is written in the other direction. In F/C=C/F
        // nothing changes. With the first ligand as a branch, u, its bond and the ligand have
        // positions 1, 2 and 3, so the first test flips t and the result is C(/F)=C\F, the same
        // geometry. The further conditions treat ring-closure bonds, which can be written at
        // either atom.
        if ((pu < px && pa > pu && pa < px) || (px < pu && pa > pu)) t = !t;
        if ((pv < py && pb > py) || (py < pv && pb > py && pb < pv)) t = !t;
        // These are references into the graph, so assigning to them is what changes the written
        // text.
        int& ca = m_graph->m_bonds[static_cast<std::size_t>(a)].m_code;
        int& cb = m_graph->m_bonds[static_cast<std::size_t>(b)].m_code;
        auto flip = [](int c) { return c == kLinearUp ? kLinearDown : kLinearUp; };
        // The mark an unmarked chain bond must take when its far atom ends another configured double bond
        // and already carries a mark for it: the two marks at that atom place its ligands on opposite sides
        // (one written before the atom and one after it carry the same symbol, two after it different ones).
        // 0 when nothing is forced.
        auto forced = [&](int c, int end) {
            const int z = OtherAtom(c, end);
            if (z < 0 || m_closurePos.count(c)) return 0;
            bool configured = false;
            for (int x : Atom(z).m_bonds)
                if (x != c && Bond(x).m_code == kLinearDouble && !Bond(x).m_ligands.empty())
                    configured = true;
            if (!configured) return 0;
            const int pz = pos(m_atomPos, z);
            for (int m : Atom(z).m_bonds) {
                if (m == c || !marked(m) || m_closurePos.count(m)) continue;
                const bool cAfter = pos(m_bondPos, c) > pz, mAfter = pos(m_bondPos, m) > pz;
                return cAfter != mAfter ? Bond(m).m_code : flip(Bond(m).m_code);
            }
            return 0;
        };
        // A mark that is already there is kept and the other is derived from it; if both are set,
        // neither is touched. With two free bonds a forced value is sought on u's side first, then
        // on v's, and failing both the first bond is simply set to "/".
        if (unmarked(ca) && (cb == kLinearUp || cb == kLinearDown))
            ca = t ? cb : flip(cb);
        else if (unmarked(cb) && (ca == kLinearUp || ca == kLinearDown))
            cb = t ? ca : flip(ca);
        else if (unmarked(ca) && unmarked(cb)) {
            if (const int fa = forced(a, u)) {
                ca = fa;
                cb = t ? ca : flip(ca);
            } else if (const int fb = forced(b, v)) {
                cb = fb;
                ca = t ? cb : flip(cb);
            } else {
                ca = kLinearUp;
                cb = t ? kLinearUp : kLinearDown;
            }
        }
    }
}

std::string WriteLinearNotation(LinearGraph& graph, bool inputOrder, LinearSymbolFn symbolOf) {
    // The table must be loaded before Render, as the atom tokens look up their symbols in it.
    hv::gPeriodicTable->EnsureLoaded();
    std::string text;
    LinearNotationWriter writer(graph, inputOrder, symbolOf);
    writer.Render(text);
    return text;
}

namespace {
// Set while MoleculeToSMILES is running; a call made from inside another one returns an empty
// string at once.
bool gWritingSMILES = false;

std::string PseudoSymbol(int element) {
    return mkPseudoElements().GetSymbol(static_cast<std::uint32_t>(element));
}

// A reaction whose every atom belongs to a component of one side is written as its reactants, ">>" and its
// products, each component on its own and in component order, with the atom map as map numbers; false for
// anything else, which is written as its components joined by ".".
bool WriteReaction(mkMolecule& molecule, int options, std::string& text) {
    auto hook = MDLGetCoreHooks().reactionAtoms;
    std::vector<std::int32_t> componentOf, maps;
    std::vector<std::uint8_t> roles;
    // Each early return leaves text unassigned, so the caller can go on to the plain form.
    if (!molecule.IsReaction() || !hook || !hook(molecule, componentOf, roles, maps)) return false;
    const int atoms = molecule.GetNA();
    if (componentOf.size() != std::size_t(atoms) || maps.size() != std::size_t(atoms)) return false;
    // The two low bits of a role give the side: 1 for reactants, 2 for products. A single
    // component with 0 or 3 there sends the whole reaction to the plain form.
    for (std::uint8_t role : roles)
        if ((role & 3) != 1 && (role & 3) != 2) return false;
    std::vector<mkSet> members(roles.size(), mkSet(atoms));
    for (int a = 0; a < atoms; ++a) {
        const std::int32_t k = componentOf[std::size_t(a)];
        if (k < 0 || std::size_t(k) >= roles.size()) return false;
        members[std::size_t(k)].SetMember(a);
    }
    std::string sides[2];
    for (std::size_t k = 0; k < roles.size(); ++k) {
        if (members[k].IsEmpty()) continue;
        mkMolecule part;
        mkNumberTable table;
        part.AddFragment(molecule, 0, &table, nullptr, &members[k], 0);
        std::vector<std::int32_t> partMaps(std::size_t(part.GetNA()), 0);
        // The table gives each atom's index in the extracted part, negative if it is not there.
        // Map numbers must be moved to those indices because FromMolecule looks them up by the
        // part's own numbering.
        for (std::size_t a = 0; a < table.size() && a < maps.size(); ++a)
            if (table[a] >= 0 && table[a] < part.GetNA()) partMaps[std::size_t(table[a])] = maps[a];
        LinearGraph graph;
        graph.FromMolecule(&part, !(options & kSMILESKekule), !(options & kSMILESNoAtomStereo),
                           !(options & kSMILESNoBondStereo), (options & kSMILESKeepSmallRingStereo) != 0,
                           &partMaps, (options & kSMILESFoldHydrogens) != 0);
        // Each component has its own graph and writer, so ring numbers start again at 1.
        // Components of one side are joined with ".", as in CC.O>>CCO, and an empty side leaves
        // nothing next to the arrow.
        std::string& side = sides[(roles[k] & 3) == 1 ? 0 : 1];
        if (!side.empty()) side += '.';
        side += WriteLinearNotation(graph, (options & kSMILESInputOrder) != 0, PseudoSymbol);
    }
    text = sides[0] + ">>" + sides[1];
    return true;
}
} // namespace

std::string MoleculeToSMILES(mkMolecule* molecule, int options, mkErrDest errors) {
    if (gWritingSMILES) return {};
    gWritingSMILES = true;
    // Clears the flag on every way out, including exceptions. It is declared after the test above,
    // so a refused nested call does not clear the flag of the outer one.
    struct Clear {
        ~Clear() { gWritingSMILES = false; }
    } clear;
    try {
        if (std::string text; molecule && WriteReaction(*molecule, options, text)) return text;
        LinearGraph graph;
        // Most option bits switch something off: with options 0, aromatic bonds and both kinds of
        // stereo are written, small-ring stereo is dropped and hydrogens are not folded. A null
        // molecule gives an empty graph and so an empty string.
        graph.FromMolecule(molecule, !(options & kSMILESKekule), !(options & kSMILESNoAtomStereo),
                           !(options & kSMILESNoBondStereo), (options & kSMILESKeepSmallRingStereo) != 0,
                           nullptr, (options & kSMILESFoldHydrogens) != 0);
        return WriteLinearNotation(graph, (options & kSMILESInputOrder) != 0, PseudoSymbol);
    } catch (const std::exception& e) {
        // Failures are delivered through errors and the result is then empty, so no exception
        // derived from the writing itself reaches the caller.
        mkDeliverError(errors, mkErr::FromText(e.what()));
    } catch (...) {
        mkDeliverError(errors, mkErr::FromText("Unknown smiles error"));
    }
    return {};
}
