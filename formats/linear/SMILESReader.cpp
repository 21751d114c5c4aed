/*
 * Turns a parsed SMILES graph into a tree of exchange objects: one fragment, or a reaction step
 * that refers to its fragments by id. ToPLXDocument reserves the ids that follow from atom and
 * bond indexes and draws further ones from a running counter, which AddFragment and the builder
 * share by reference. Within a fragment the nodes come before the bonds, since a bond is connected
 * through the node table that AddNode fills.
 */
#include "formats/linear/SMILESReader.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/linear/LinearGraph.h"

namespace {

constexpr std::uint16_t kSubstituentsExactly = 0x0436;

// Builds one fragment; it owns nothing: each object goes to its parent when made.
class SMILESToPLXBuilder {
public:
    // The atom count is that of the whole graph, not of the range, so bond ids stay distinct
    // across the fragments of a reaction. The node table covers just the range; a reversed range
    // gives an empty one.
    SMILESToPLXBuilder(const LinearGraph& graph, PLXFragment& fragment, std::uint32_t& counter, int firstAtom,
                       int endAtom)
        : m_fragment(fragment), m_counter(counter), m_firstAtom(firstAtom),
          m_atomCount(static_cast<std::uint32_t>(graph.m_atoms.size())),
          m_nodes(static_cast<std::size_t>(std::max(endAtom - firstAtom, 0)), nullptr) {}

    // Node ids run from 1 to n and bond ids from n + 2: with 3 atoms and 2 bonds the nodes get 1
    // to 3 and the bonds 5 and 6. Being computed, an id can stand in an ordering before its bond
    // exists.
    std::uint32_t BondID(int bond) const { return m_atomCount + static_cast<std::uint32_t>(bond) + 2; }

    void AddNode(const LinearGraphAtom& atom) {
        auto owned = std::make_unique<PLXNode>(static_cast<std::uint32_t>(atom.m_index) + 1);
        PLXNode* node = owned.get();
        m_fragment.AddChild(std::move(owned));
        m_nodes[static_cast<std::size_t>(atom.m_index - m_firstAtom)] = node;
        // The charge sits in the top byte: +1 becomes 0x01000000 and -1 becomes 0xFF000000. The
        // unsigned cast avoids shifting a negative number.
        node->charge = static_cast<std::int32_t>(static_cast<std::uint32_t>(atom.m_charge) << 24);
        if (!atom.m_elementList.empty()) {
            node->nodeType = 2;
            node->elementList = atom.m_elementList;
        } else if (atom.m_element <= 0) {
            node->nodeType = 0;
        } else {
            // The carbons that the parser labels ("CH4", "C") stay carbon atoms with a visible label.
            node->nodeType = 1;
            node->element = static_cast<std::uint16_t>(atom.m_element);
        }
        if (atom.m_elementList.empty() && !atom.m_symbol.empty()) {
            auto text = std::make_unique<PLXText>(++m_counter);
            text->SetText(PLXString(atom.m_symbol));
            node->AddChild(std::move(text));
        }
        node->isotope = static_cast<std::int16_t>(std::min(atom.m_isotope, 32767));
        if (!atom.m_stereoLigands.empty()) {
            for (int ligand : atom.m_stereoLigands)
                node->bondOrdering.push_back(ligand >= 0 ? BondID(ligand) : 0);
            node->geometry = 7;
        }
        // A count that merely fills a neutral stereo carbon to four is left out: [C@H](F)(Cl)Br
        // has 1 + 3 = 4.
        if (atom.m_hCount >= 0) {
            const bool implied = atom.m_element == 6 && atom.m_charge == 0 && atom.m_isotope == 0 &&
                                 !atom.m_stereoLigands.empty() &&
                                 atom.m_hCount + static_cast<int>(atom.m_bonds.size()) == 4;
            if (!implied) node->numHydrogens = static_cast<std::uint16_t>(std::min(atom.m_hCount, 65534));
        }
        if (atom.m_queryDegree != -1) {
            node->substituentRestriction = kSubstituentsExactly;
            node->substituentValue = static_cast<std::int8_t>(std::min(atom.m_queryDegree, 127));
        }
    }

    void AddBond(const LinearGraphBond& bond) {
        auto owned = std::make_unique<PLXBond>(BondID(bond.m_index));
        PLXBond* plx = owned.get();
        m_fragment.AddChild(std::move(owned));
        plx->Connect(m_nodes[static_cast<std::size_t>(bond.m_atom1 - m_firstAtom)],
                     m_nodes[static_cast<std::size_t>(bond.m_atom2 - m_firstAtom)]);
        // The orders combine as bits: 1 single, 2 double, 4 triple, 128 aromatic. Single or double
        // is thus 3, single or aromatic 129, and -1 has all bits set.
        switch (bond.m_code) {
        case kLinearDouble:
            plx->order = 2;
            break;
        case kLinearTriple:
            plx->order = 4;
            break;
        case kLinearSingleOrDouble:
            plx->order = 3;
            break;
        case kLinearSingleOrAromatic:
            plx->order = 129;
            break;
        case kLinearDoubleOrAromatic:
            plx->order = 130;
            break;
        case kLinearAromatic:
            plx->order = 128;
            plx->display = 1;
            plx->display2 = 1;
            break;
        case kLinearAny:
        case kLinearAnyRing:
            plx->order = -1;
            break;
        default:
            plx->order = 1;
        }
        // The ordering names ligands at the bond's own atoms: a cumulated chain's middle bond, whose
        // ligands stand at the chain's ends, has none here.
        if (bond.m_end1 < 0)
            for (int ligand : bond.m_ligands)
                plx->circularOrdering.push_back(ligand >= 0 ? BondID(ligand) : 0);
        plx->topology = bond.m_topology;
    }

private:
    PLXFragment& m_fragment;
    std::uint32_t& m_counter;
    int m_firstAtom;
    std::uint32_t m_atomCount;
    std::vector<PLXNode*> m_nodes;
};

} // namespace

void SMILESReader::AddFragment(const LinearGraph& graph, PLXPage& page, std::uint32_t& idCounter,
                               int firstAtom, int endAtom, int firstBond, int endBond) {
    auto owned = std::make_unique<PLXFragment>(++idCounter);
    PLXFragment* fragment = owned.get();
    page.AddChild(std::move(owned));
    SMILESToPLXBuilder builder(graph, *fragment, idCounter, firstAtom, endAtom);
    for (int a = firstAtom; a < endAtom; ++a)
        builder.AddNode(graph.m_atoms[static_cast<std::size_t>(a)]);
    for (int b = firstBond; b < endBond; ++b)
        builder.AddBond(graph.m_bonds[static_cast<std::size_t>(b)]);
}

PLXDocument* SMILESReader::ToPLXDocument(const LinearGraph& graph) {
    // Must come first: a bond between two fragments would index one fragment's node table with an
    // atom of the other.
    graph.CheckFragmentBonds();
    const int n = static_cast<int>(graph.m_atoms.size());
    const int m = static_cast<int>(graph.m_bonds.size());
    auto document = std::make_unique<PLXDocument>(0);
    auto ownedPage = std::make_unique<PLXPage>(0);
    PLXPage* page = ownedPage.get();
    document->AddChild(std::move(ownedPage));
    // The highest bond id is n + m + 1, and the counter is raised before use: with 3 atoms and 2
    // bonds it starts at 7 and the first fragment gets 8.
    std::uint32_t counter = static_cast<std::uint32_t>(n + m + 2);

    std::map<int, std::vector<int>> mapped;
    for (const LinearGraphAtom& atom : graph.m_atoms)
        if (atom.m_mapNumber >= 0) mapped[atom.m_mapNumber].push_back(atom.m_index);

    if (!graph.HasReactionParts()) {
        AddFragment(graph, *page, counter, 0, n, 0, m);
        return document.release();
    }
    auto ownedStep = std::make_unique<PLXReactionStep>(++counter);
    PLXReactionStep* step = ownedStep.get();
    const int fragments = graph.FragmentCount();
    const int reactantsEnd = graph.m_firstAgentAtom >= 0 ? graph.m_firstAgentAtom : graph.m_firstProductAtom;
    auto addFragment = [&](int f, PLXIDList& role) {
        // AddFragment begins by raising the counter, so this is the id the fragment is about to
        // get; the push has to precede the call.
        role.push_back(counter + 1);
        const std::size_t i = static_cast<std::size_t>(f);
        AddFragment(graph, *page, counter, graph.m_fragmentAtomStarts[i], graph.m_fragmentAtomStarts[i + 1],
                    graph.m_fragmentBondStarts[i], graph.m_fragmentBondStarts[i + 1]);
    };
    auto firstAtomOf = [&](int f) { return graph.m_fragmentAtomStarts[static_cast<std::size_t>(f)]; };
    // One index walks through the three roles. With fragment starts 0, 4 and 6, first agent atom 4
    // and first product atom 6, the fragments become reactant, agent and product in turn.
    int f = 0;
    for (; f < fragments && firstAtomOf(f) < reactantsEnd; ++f)
        addFragment(f, step->reactants);
    for (; f < fragments && (graph.m_firstProductAtom < 0 || firstAtomOf(f) < graph.m_firstProductAtom); ++f)
        addFragment(f, step->objectsAboveArrow);
    for (; f < fragments; ++f)
        addFragment(f, step->products);
    // A map number makes a pair when exactly two atoms carry it; other counts are passed over.
    // Indexes become node ids by adding 1, so atoms 0 and 4 give {1, 5}.
    for (const auto& [number, atoms] : mapped)
        if (atoms.size() == 2) step->atomMap.push_back({atoms[0] + 1, atoms[1] + 1});
    page->AddChild(std::move(ownedStep));
    return document.release();
}
