// A connection table as exchange objects: a fragment with a node per atom and a bond per bond, labels,
// R-group definitions, enhanced stereo, 3D geometry and constraint objects, and the "Chiral" symbol.
#include <memory>

#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/MDLToPLXConverter.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"

namespace {
// Fills every run's font, size and colour in Run, and the face of text outside a script, so that
// such a run sets nothing of its own there.
constexpr std::uint16_t kInherited = 0xFFFF;

// start is an index into the label text once its escapes are removed, and a run reaches from there
// to the next run's start.
PLXStyleRun Run(std::size_t start, std::uint16_t face) {
    PLXStyleRun run;
    run.start = static_cast<std::uint16_t>(start);
    run.font = run.size = run.color = kInherited;
    run.face = face;
    return run;
}

// A stable merge sort that stays safe with an ordering that is not transitive (MDLSGroupLess orders
// overlapping groups by size and others by number).
template <class T, class Less> void MergeSort(std::vector<T>& items, Less less) {
    if (items.size() < 2) return;
    std::vector<T> left(items.begin(), items.begin() + std::ptrdiff_t(items.size() / 2));
    std::vector<T> right(items.begin() + std::ptrdiff_t(items.size() / 2), items.end());
    MergeSort(left, less);
    MergeSort(right, less);
    std::size_t l = 0, r = 0, out = 0;
    // The right half wins only when it is strictly less, so equal items keep their order. Each
    // step takes one item from a half that still has some, so the indices stay in range whatever
    // less answers. std::sort gives no such promise for an inconsistent ordering.
    while (l < left.size() && r < right.size())
        items[out++] = less(right[r], left[l]) ? right[r++] : left[l++];
    while (l < left.size())
        items[out++] = left[l++];
    while (r < right.size())
        items[out++] = right[r++];
}

// ConvertAtom passes the atomic number minus the charge to this test and the next, so a neutral
// sodium (11) matches here while Na+ (11 - 1 = 10) matches neither.
bool IsAlkali(int e) {
    return e == 3 || e == 11 || e == 19 || e == 37 || e == 55 || e == 87;
}
bool IsAlkalineEarth(int e) {
    return e == 4 || e == 12 || e == 20 || e == 38 || e == 56 || e == 88;
}
} // namespace

// m_nodes and m_bonds get one null slot per atom and bond, and number n lives in slot n - 1. A
// null slot means nothing has been made for it yet, which ConvertAtom and ConvertBond use to avoid
// making it twice. The collector may be null.
MDLToPLXConverter::MDLToPLXConverter(const MDLConnTab& table, PLXFragment& fragment, PLXPage& page,
                                     std::uint32_t& idCounter, const MDLCoordMapper& mapper,
                                     MDLAtomMapCollector* collector)
    : m_table(table), m_fragment(&fragment), m_page(page), m_counter(idCounter), m_mapper(mapper),
      m_collector(collector), m_nodes(table.m_atoms.size(), nullptr), m_bonds(table.m_bonds.size(), nullptr) {
}

// Takes a 1-based atom number and gives the node that stands for it, its alias target's node if it
// has one. The result is null for a number outside the table and for an atom whose node is not
// made yet, so callers test it.
PLXNode* MDLToPLXConverter::NodeForAtom(std::int32_t number) const {
    // Aliases chain to their target; the walk is bounded so that a cycle cannot hold it.
    for (std::size_t steps = 0; steps <= m_aliases.size(); ++steps) {
        // With aliases 5 to 3 and 3 to 1, atom 5 takes two hits and one miss and ends at 1. A
        // chain without a cycle needs at most one lookup more than there are aliases, which is
        // what the loop allows.
        const auto alias = m_aliases.find(number);
        if (alias == m_aliases.end()) break;
        number = alias->second;
    }
    return InTable(number) ? m_nodes[std::size_t(number) - 1] : nullptr;
}

void MDLToPLXConverter::PlaceAtAtom(PLXGraphicObject& object, const MDLAtom& atom) const {
    const auto p = m_mapper.Map2D(atom.m_x, atom.m_y);
    object.SetPosition(p[0], p[1]);
    // The 3D position is set only where there is depth to record. An atom at z 0 still gets one
    // when the lowest z is, say, -1, while a flat drawing has 2D positions alone.
    if (atom.m_z != 0.0 || m_mapper.MinZ() != 0.0) {
        const auto xyz = m_mapper.Map3D(atom.m_x, atom.m_y, atom.m_z);
        object.SetPosition3D(xyz[0], xyz[1], xyz[2]);
    }
}

// Builds the label's text object and hands it to the node, which then owns it; the returned
// pointer is only borrowed. With escapes on, "CH\s3\n" becomes "CH3" with runs at 0 (inherited), 2
// (face 32) and 3 (face 0). A caret is handled whether or not escapes are on.
PLXText* MDLToPLXConverter::AddLabel(PLXNode& node, const std::string& label, bool escapes) {
    auto text = std::make_unique<PLXText>(NextID());
    PLXString styled(label);
    if (escapes) {
        bool subscript = false, superscript = false;
        for (;;) {
            std::size_t at = std::string::npos;
            // Comparing i + 1 with the size keeps an empty label from wrapping below zero and
            // leaves a lone backslash at the end as plain text.
            for (std::size_t i = 0; i + 1 < styled.text.size(); ++i)
                if (styled.text[i] == '\\' &&
                    (styled.text[i + 1] == 's' || styled.text[i + 1] == 'S' || styled.text[i + 1] == 'n')) {
                    at = i;
                    break;
                }
            if (at == std::string::npos) break;
            const char code = styled.text[at + 1];
            styled.text.erase(at, 2);
            // Text ahead of the first escape needs a run of its own, or the runs would not cover
            // the start of the label. If the escape is at 0, its own run already begins there.
            if (styled.runs.empty() && at != 0) styled.runs.push_back(Run(0, kInherited));
            std::uint16_t face = 0;
            if (code == 's') {
                // The same escape opens and closes: the first \s starts a subscript, the next
                // returns to the inherited face. \S does the same for superscripts.
                face = subscript ? kInherited : 32;
                subscript = !subscript;
            } else if (code == 'S') {
                face = superscript ? kInherited : 64;
                superscript = !superscript;
            } else {
                // \n ends both scripts at once and leaves face 0, not the inherited face that a
                // closing \s or \S gives.
                subscript = superscript = false;
            }
            styled.runs.push_back(Run(at, face));
        }
    }
    // A label that is just "^" keeps it as its text. In a longer one the first caret is a marker
    // and is removed.
    if (styled.text.size() > 1) {
        const std::size_t caret = styled.text.find('^');
        if (caret != std::string::npos) {
            styled.text.erase(caret, 1);
            // Runs past the caret move back by one with their text. A run starting right at the
            // caret stays, since the next character has slid into that place.
            for (PLXStyleRun& run : styled.runs)
                if (run.start > caret) --run.start;
            const std::size_t n = styled.text.size();
            // The caret's place in the shortened text picks the alignment. "HO^" has n = 2 and
            // caret 2, at least 2 * 3 / 4 = 1, so it takes the first branch; "A^BC" has n = 3 and
            // caret 1, below 2 but above 0, so it takes the second; "^OH" has caret 0 and keeps
            // the defaults.
            if (caret >= n * 3 / 4) {
                text->justification = -1;
                node.labelDisplay = 3;
            } else if (caret > n / 4) {
                text->justification = 1;
                node.labelDisplay = 2;
            }
        }
    }
    text->SetText(styled);
    PLXText* raw = text.get();
    node.AddChild(std::move(text));
    return raw;
}

// Makes the node for one atom, and does nothing for an atom that has a node or is aliased to
// another, so it may be called again for the same number.
void MDLToPLXConverter::ConvertAtom(std::int32_t number) {
    if (!InTable(number) || m_nodes[std::size_t(number) - 1] || m_aliases.count(number)) return;
    const MDLAtom& atom = m_table.m_atoms[std::size_t(number) - 1];
    auto owned = std::make_unique<PLXNode>(NextID());
    PLXNode& node = *owned;
    // Atoms that share a map number gather in one list; 0 means unmapped and is not collected.
    if (atom.m_atomMap != 0 && m_collector) (*m_collector)[atom.m_atomMap].push_back(node.GetID());
    m_fragment->AddChild(std::move(owned));
    // The fragment owns the node; this table only borrows it for lookups by atom number.
    m_nodes[std::size_t(number) - 1] = &node;
    PlaceAtAtom(node, atom);

    if (atom.m_rgroup != 0) {
        // An R-group atom is no carbon: with the group's definition it names that alternative group, without
        // one it is a node whose label ("R" and the number) a reader takes as an R-group label.
        const std::int32_t n = atom.m_rgroup;
        node.nodeType = 0;
        // Group n sits at index n - 1, so the definitions must have been converted before the
        // atoms that name them.
        if (n > 0 && m_altGroups.size() >= std::size_t(n)) {
            node.altGroupID = m_altGroups[std::size_t(n) - 1]->GetID();
            node.nodeType = 9;
        }
        node.AddChild(std::make_unique<PLXText>(NextID(), "R" + hv::IntToString(n)));
        return;
    }

    // The charge goes in the top byte, leaving 24 fraction bits: +1 is 0x01000000 and -1 is
    // 0xFF000000. The shift is done unsigned because shifting a negative number left is not
    // portable.
    node.charge = static_cast<std::int32_t>(static_cast<std::uint32_t>(atom.m_charge) << 24);
    node.nodeType = 1;
    std::size_t matched = 0;
    hv::gPeriodicTable->EnsureLoaded();
    // matched receives how much of the symbol the table recognised; the label choice below
    // compares it with the symbol's full length.
    const std::int32_t element = hv::gPeriodicTable->LookupSymbol(atom.m_symbol, &matched, true);
    node.element = static_cast<std::uint16_t>(element);
    node.radical = atom.m_radical;
    node.isotope = static_cast<std::int16_t>(atom.m_isotope);
    node.atomNumber = atom.m_value;
    node.substituentValue = static_cast<std::int8_t>(atom.m_substCount);

    // Hydrogen count from the valence, or for metals from their usual valence.
    const std::int32_t bondCount = static_cast<std::int32_t>(atom.m_bondRefs.size());
    if (atom.m_valence >= 1 && atom.m_valence <= 14) {
        const auto sum = static_cast<std::int32_t>(MDLAtomBondOrderSum(m_table, atom));
        // A valence of 4 with bond orders summing to 3 leaves one hydrogen. A sum above the
        // valence gives 0, where the unsigned field would otherwise wrap.
        node.numHydrogens = static_cast<std::uint16_t>(std::max(0, atom.m_valence - sum));
        node.abnormalValence = true;
    } else if (atom.m_valence == 15) {
        // 15 stands for a valence of zero, so it gives no hydrogens instead of a difference.
        node.numHydrogens = 0;
        node.abnormalValence = true;
    } else if (atom.m_valence == 0) {
        // Taking off the charge finds the neutral element with as many electrons: Ca+ is 20 - 1 =
        // 19, treated as an alkali metal with usual valence 1. Here bonds are counted, not their
        // orders. Elements outside these groups keep the node's default count.
        const std::int32_t e = element - atom.m_charge;
        std::int32_t usual = 0;
        if (IsAlkali(e))
            usual = 1;
        else if (IsAlkalineEarth(e) || e == 50 || e == 82)
            usual = 2;
        else if (e == 31 || e == 49)
            usual = 3;
        if (usual) node.numHydrogens = static_cast<std::uint16_t>(std::max(0, usual - bondCount));
    }

    // The two scales differ: -1 in the table is a count of 0 and -2 a count of 1, while 0 in the
    // table falls to the default and becomes -1, no restriction.
    switch (atom.m_ringBondCount) {
    case 2:
    case 3:
    case 4:
        node.ringBondCount = atom.m_ringBondCount;
        break;
    case -2:
        node.ringBondCount = 1;
        break;
    case -1:
        node.ringBondCount = 0;
        break;
    default:
        node.ringBondCount = -1;
        break;
    }
    node.unsaturatedBonds = atom.m_unsaturated ? 2 : 0;
    node.rxnStereo = atom.m_invRet;
    node.implicitHydrogens = atom.m_h0;
    node.rxnChange = atom.m_exactChange;
    node.linkCountHigh = static_cast<std::uint16_t>(atom.m_linkRepeat);
    // Later steps may replace this type: "Pol" sets 12 and an atom list sets 2, so a list wins
    // over "Pol", and "Pol" over a repeat count.
    if (atom.m_linkRepeat > 1) node.nodeType = 13;

    // A symbol that is not wholly an element name is shown as it stands. For a plain element the
    // alias is used instead, and if that is empty the atom gets no label.
    const std::string label = (matched < atom.m_symbol.size() || element == 0) ? atom.m_symbol : atom.m_alias;
    if (label == "Pol") {
        node.nodeType = 12;
        node.externalConnectionType = 3;
    } else if (!label.empty()) {
        AddLabel(node, label, true);
    }
    if (!atom.m_atomList.empty()) {
        node.nodeType = 2;
        node.listNegated = atom.m_listExclusive;
        for (std::int32_t code : atom.m_atomList) {
            // Codes 1 to 103 are stored as element numbers. Others are stored by name, and a code
            // without a name is dropped from the list.
            if (code >= 1 && code <= 103) {
                node.elementList.push_back(static_cast<std::uint16_t>(code));
            } else {
                std::string symbol = AtomSymbolFromNumber(code);
                if (!symbol.empty()) node.genericList.push_back(std::move(symbol));
            }
        }
        node.labelDisplay = 1;
    }
    for (int pair = 0; pair < 2; ++pair) {
        const std::int32_t neighbour = atom.m_attachOrder[2 * pair];
        if (neighbour > 0)
            if (const PLXNode* other = NodeForAtom(neighbour))
                m_fragment->connectionOrder.push_back(other->GetID());
    }
}

// Makes one bond between the nodes of its two atoms, so the atoms must be converted first. A bond
// already made, or with an end that has no node, is skipped.
void MDLToPLXConverter::ConvertBond(std::int32_t number) {
    if (number < 1 || std::size_t(number) > m_bonds.size() || m_bonds[std::size_t(number) - 1]) return;
    const MDLBond& bond = m_table.m_bonds[std::size_t(number) - 1];
    // A bond that touches an aliased atom is normally dropped. Those in m_keptCrossingBonds are
    // kept, and NodeForAtom moves their ends to the alias targets.
    if (!m_keptCrossingBonds.count(number)) {
        if (m_aliases.count(bond.m_atom1) || m_aliases.count(bond.m_atom2)) return;
    } else {
        const PLXNode* first = NodeForAtom(bond.m_atom1);
        const PLXNode* second = NodeForAtom(bond.m_atom2);
        // Two kept bonds can end up between the same pair of nodes once aliases are followed; only
        // the first is made.
        if (first && second)
            for (const PLXNode* neighbour : first->neighbours)
                if (neighbour == second) return;
    }
    PLXNode* begin = NodeForAtom(bond.m_atom1);
    PLXNode* end = NodeForAtom(bond.m_atom2);
    if (!begin || !end) return;
    auto owned = std::make_unique<PLXBond>(NextID());
    PLXBond& out = *owned;
    m_fragment->AddChild(std::move(owned));
    m_bonds[std::size_t(number) - 1] = &out;
    out.Connect(begin, end);
    // The orders are bits that add up: single 1, double 2, triple 4, aromatic 128. Type 5, single
    // or double, is 1 + 2 = 3; types 6 and 7 add 128 to single and double; -1 has every bit set
    // and so means any bond.
    switch (bond.m_type) {
    case 2:
        out.order = 2;
        break;
    case 3:
        out.order = 4;
        break;
    case 4:
        out.order = 128;
        out.display = out.display2 = 1;
        break;
    case 5:
        out.order = 3;
        break;
    case 6:
        out.order = 129;
        break;
    case 7:
        out.order = 130;
        break;
    case 8:
        out.order = -1;
        break;
    case kMDLBondDative:
        out.order = 4096;
        break;
    // Type 1 and any type not listed become a single bond.
    default:
        out.order = 1;
        break;
    }
    // Stereo marks count only on single bonds and, for value 3, on double bonds. Other types keep
    // the display they already have, such as the 1 set for aromatic bonds.
    if (bond.m_type == 1)
        out.display = bond.m_stereo == 1 ? 6 : bond.m_stereo == 4 ? 8 : bond.m_stereo == 6 ? 3 : 0;
    else if (bond.m_type == 2 && bond.m_stereo == 3)
        out.display = 8;
    out.topology = bond.m_topology == 1 || bond.m_topology == 2 ? bond.m_topology : 0;
    // 5, 9 and 13 are 4, 8 and 12 with the reaction centre bit 1 added, and each shares the result
    // of its partner.
    switch (bond.m_rxnCenter) {
    case 1:
        out.rxnParticipation = 1;
        break;
    case 2:
        out.rxnParticipation = 6;
        break;
    case 4:
    case 5:
        out.rxnParticipation = 2;
        break;
    case 8:
    case 9:
        out.rxnParticipation = 3;
        break;
    case 12:
    case 13:
        out.rxnParticipation = 4;
        break;
    case 15:
    case -1:
        out.rxnParticipation = 5;
        break;
    default:
        out.rxnParticipation = 0;
        break;
    }
}

// The order matters: ConvertAtom and ConvertBond skip by the aliases and nodes they find, so
// groups that affect these come first. Data groups wait until the atoms and bonds exist.
void MDLToPLXConverter::ConvertStructure(const std::vector<const MDLSGroup*>& groups) {
    for (const MDLSGroup* group : groups)
        if (group->m_type != kSGroupDAT) ConvertSGroup(*group);
    for (std::size_t i = 1; i <= m_table.m_atoms.size(); ++i)
        ConvertAtom(static_cast<std::int32_t>(i));
    for (std::size_t i = 1; i <= m_table.m_bonds.size(); ++i)
        ConvertBond(static_cast<std::int32_t>(i));
    for (const MDLSGroup* group : groups)
        if (group->m_type == kSGroupDAT) ConvertSGroup(*group);
}

// Adds one alternative group to the page, with a fragment for each member. The group's number is
// the count of groups so far plus one, so definitions must arrive in order, R1 first.
void MDLToPLXConverter::ConvertRGroupDefinition(const std::vector<MDLConnTab>& members) {
    auto owned = std::make_unique<PLXNamedAlternativeGroup>(NextID());
    PLXNamedAlternativeGroup& group = *owned;
    m_page.AddChild(std::move(owned));
    group.AddChild(
        std::make_unique<PLXText>(NextID(), "R" + hv::IntToString(std::int32_t(m_altGroups.size() + 1))));
    for (const MDLConnTab& member : members) {
        auto ownedFragment = std::make_unique<PLXFragment>(NextID());
        PLXFragment& fragment = *ownedFragment;
        group.AddChild(std::move(ownedFragment));
        const MDLCoordMapper mapper(member.m_atoms, member.m_bondLength / 1.523, 1, -1, -1, true);
        // Each member has its own atom numbering and so needs its own converter, with separate
        // node and alias tables. The null collector keeps its atom map numbers out of the caller's
        // lists.
        MDLToPLXConverter converter(member, fragment, m_page, m_counter, mapper, nullptr);
        std::vector<const MDLSGroup*> groups;
        for (const MDLSGroup& sgroup : member.m_sgroups)
            groups.push_back(&sgroup);
        converter.ConvertStructure(groups);

        std::int32_t attach[2] = {0, 0};
        for (std::size_t i = 0; i < member.m_atoms.size(); ++i) {
            const std::int32_t point = member.m_atoms[i].m_attachPoint;
            // Point 3 means both attachments on one atom: if atom 2 has it, attach is {2, 2}, the
            // valence is 2 and two point nodes are bonded to that atom.
            if (point == 1 || point == 3) attach[0] = std::int32_t(i + 1);
            if (point == 2 || point == 3) attach[1] = std::int32_t(i + 1);
        }
        // The group's valence is its first member's number of attachment points; a reader keeps only the
        // members that have that many.
        if (group.valence == 0) group.valence = std::uint16_t((attach[0] != 0) + (attach[1] != 0));
        for (std::int32_t atom : attach) {
            if (atom == 0) continue;
            // Each attachment point becomes an extra node of type 12 bonded to its atom. It
            // belongs to the fragment only and has no entry in the member converter's tables.
            auto point = std::make_unique<PLXNode>(NextID());
            point->nodeType = 12;
            PLXNode* pointNode = point.get();
            fragment.AddChild(std::move(point));
            auto bond = std::make_unique<PLXBond>(NextID());
            bond->Connect(pointNode, converter.NodeForAtom(atom));
            fragment.AddChild(std::move(bond));
        }
    }
    // Appended last, since the label above takes its number from the size before this group is
    // counted.
    m_altGroups.push_back(&group);
}

// Marks the nodes of the atoms in each stereo collection. Both numbered prefixes are 13 characters
// long, so "MDLV30/STERAC2" gives type 4, group 2; the absolute collection must match in full and
// has group 0. An atom in several collections keeps the last one's marks.
void MDLToPLXConverter::ConvertEnhancedStereo() {
    for (const MDLCollection& collection : m_table.m_collections) {
        const std::string& name = collection.m_name;
        std::int32_t type = 0, group = 0;
        if (name == "MDLV30/STEABS") {
            type = 2;
        } else if (name.compare(0, 13, "MDLV30/STERAC") == 0) {
            type = 4;
            group = hv::ParseInt(name.c_str() + 13);
        } else if (name.compare(0, 13, "MDLV30/STEREL") == 0) {
            type = 3;
            group = hv::ParseInt(name.c_str() + 13);
        } else {
            continue; // other collections say nothing about stereo
        }
        for (std::int32_t atom : collection.m_atomSet)
            if (PLXNode* node = NodeForAtom(atom)) {
                node->enhancedStereoType = type;
                node->enhancedStereoGroupNum = static_cast<std::int16_t>(group);
            }
    }
}

// Works in two passes because a feature may be built on another that comes later in the list:
// every object must have its ID before any basis is resolved.
void MDLToPLXConverter::Convert3DFeatures() {
    for (const MDL3DFeature& feature : m_table.m_features3D) {
        if (feature.m_type >= -8 && feature.m_type <= -1) {
            auto geometry = std::make_unique<PLXGeometry>(NextID());
            m_objects3D.emplace_back(geometry.get(), &feature);
            m_page.AddChild(std::move(geometry));
        } else if (feature.m_type >= -16 && feature.m_type <= -9) {
            auto constraint = std::make_unique<PLXConstraint>(NextID());
            m_objects3D.emplace_back(constraint.get(), &feature);
            m_page.AddChild(std::move(constraint));
        }
    }
    for (const auto& [object, feature] : m_objects3D) {
        PLXIDList basis;
        for (std::int32_t reference : feature->m_basis)
            if (const std::uint32_t id = ObjectIDFor3DReference(reference)) basis.push_back(id);
        if (auto* constraint = dynamic_cast<PLXConstraint*>(object)) {
            const std::int32_t type = feature->m_type;
            constraint->basisObjects = basis;
            // Types -9 to -11 give 1, -12 to -15 give 2, and -16 gives 3.
            constraint->constraintType = type >= -11 ? 1 : type >= -15 ? 2 : 3;
            constraint->constraintMin = feature->m_value1;
            constraint->constraintMax = feature->m_value2;
            if (type == -16) constraint->ignoreUnconnectedAtoms = feature->m_unconnectedOk;
        } else if (auto* geometry = dynamic_cast<PLXGeometry*>(object)) {
            geometry->basisObjects = basis;
            // Geometry types run from -1 to -8 and are stored as 1 to 8.
            geometry->geometricFeature = static_cast<std::uint32_t>(-feature->m_type);
            geometry->relationValue = feature->m_value1;
        }
    }
}

// References number the atoms first and the 3D objects after them: with 10 atoms, 12 is the second
// object, at index 1. Zero, a negative number or one past the last object throws, which ends the
// conversion.
std::uint32_t MDLToPLXConverter::ObjectIDFor3DReference(std::int32_t reference) const {
    const std::int64_t atoms = std::int64_t(m_table.m_atoms.size());
    if (reference >= 1 && reference <= atoms) {
        const PLXNode* node = NodeForAtom(reference);
        return node ? node->GetID() : 0;
    }
    if (reference > atoms && reference - atoms <= std::int64_t(m_objects3D.size()))
        return m_objects3D[std::size_t(reference - atoms - 1)].first->GetID();
    throw ffTextError("3D feature out of range.", -1, std::string());
}

// Must follow ConvertStructure, when the bonds to be ordered have been made.
void MDLToPLXConverter::FinishNodes() {
    for (PLXNode* node : m_nodes)
        SetBondOrdering(node);
}

void MDLToPLXConverter::AddChiralGraphic() {
    auto graphic = std::make_unique<PLXGraphic>(NextID());
    graphic->graphicType = PLXGraphic::kSymbol;
    graphic->symbolType = 11;
    graphic->frameType = 1;
    graphic->AddChild(std::make_unique<PLXText>(NextID(), "Chiral"));
    const auto corner = m_mapper.Map2D(m_mapper.MaxX(), m_mapper.MaxY());
    // The box has no size: both corners are the same point, given with y before x.
    graphic->SetBoundingBox(corner[1], corner[0], corner[1], corner[0]);
    m_fragment->AddChild(std::move(graphic));
}

// Adds this table to the page as one fragment. The counter is raised before each use, so its value
// on return is the last ID given out and can be passed on to a further call.
void MDLConnTab::ToPLXFragment(PLXPage& page, std::uint32_t& idCounter,
                               MDLAtomMapCollector* collector) const {
    auto owned = std::make_unique<PLXFragment>(++idCounter);
    PLXFragment& fragment = *owned;
    page.AddChild(std::move(owned));
    const MDLCoordMapper mapper(m_atoms, m_bondLength / 1.523, 1, -1, -1, m_placeAtOrigin);
    MDLToPLXConverter converter(*this, fragment, page, idCounter, mapper, collector);
    // Runs first so that R-group atoms find their definitions when ConvertAtom reaches them.
    VisitRGroups(converter);
    std::vector<const MDLSGroup*> groups;
    for (const MDLSGroup& group : m_sgroups)
        groups.push_back(&group);
    // Sorts pointers, so the table's own group list stays as it is.
    MergeSort(groups, [](const MDLSGroup* a, const MDLSGroup* b) { return MDLSGroupLess(*a, *b); });
    converter.ConvertStructure(groups);
    converter.ConvertEnhancedStereo();
    converter.Convert3DFeatures();
    converter.FinishNodes();
    if (m_chiral) converter.AddChiralGraphic();
}

// Goes through the definitions in order, which gives entry 0 the label R1. An entry without
// members still makes a group, so the numbers after it do not shift.
void MDLMolFile::VisitRGroups(MDLToPLXConverter& converter) const {
    for (const std::vector<MDLConnTab>& members : m_rgroups)
        converter.ConvertRGroupDefinition(members);
}

// The document owns the page; the pointer passed back is valid only while the document lives. Both
// have ID 0, which the counted objects never take as they start at 1.
std::unique_ptr<PLXDocument> MDLNewDocument(PLXPage*& page) {
    auto document = std::make_unique<PLXDocument>(0);
    auto ownedPage = std::make_unique<PLXPage>(0);
    page = ownedPage.get();
    document->AddChild(std::move(ownedPage));
    return document;
}

PLXDocument* MDLMolFile::ToPLXDocument() const {
    PLXPage* page = nullptr;
    std::unique_ptr<PLXDocument> document = MDLNewDocument(page);
    std::uint32_t counter = 0;
    ToPLXFragment(*page, counter, nullptr);
    // The caller takes ownership here. Until then the unique_ptr holds the document, so an
    // exception during the conversion frees it.
    return document.release();
}
