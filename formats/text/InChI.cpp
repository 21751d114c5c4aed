/*
 * Converts drawing documents to InChI text and back through the InChI library, and derives keys
 * from InChI text. Writing happens in this process: InChIInputBuilder flattens the first page into
 * the library's atom array, expands abbreviations, adds stereo records, settles aromatic bonds and
 * then calls the library. Reading checks the text, lets a forked child run the library, and takes
 * the structure back through a pipe as a serialized document whose bonds are then reconnected.
 * Both conversions load the periodic table at their entry points, as the helpers below use it
 * without a check.
 */
#include "formats/text/InChI.h"

#include <inchi_api.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkDekek.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/DoubleToInt.h"
#include "hvutil/PeriodicTable.h"

namespace {

// This is the length of the neighbour arrays in the library's atom record, so AddBond must test a
// slot number against it before writing.
constexpr int kMaxNeighbours = MAXVAL;
// The library keeps atom numbers in 16 bits and takes fewer than 1024 atoms.
constexpr std::size_t kMaxAtoms = 1023;
// Processor time the bond-order solver may take over the aromatic bonds of one structure.
constexpr std::uint32_t kKekuleLimitMs = 5000;
// The isotope shifts the library reads back unchanged; others come back as some other isotope.
constexpr long kMinIsotopeShift = -128;
constexpr long kMaxIsotopeShift = 126;
// The node's CIP type "u": a stereocentre of unspecified configuration.
constexpr std::int32_t kAtomStereoUnspecified = 6;

// The switch in AddNode has cases that end in this call without a break, so it must go on
// throwing: a version that returned would let them run into the next case.
[[noreturn]] void Refuse(const std::string& message) {
    throw ffTextError(message, -1, std::string());
}

// An atom with more neighbours of a kind than the library's atom record holds.
[[noreturn]] void RefuseCrowdedAtom(const char* element, const char* neighbours) {
    // snprintf cuts a message that would not fit and still ends it with a zero, so the buffer
    // holds whatever the element name is.
    char message[64];
    std::snprintf(message, sizeof message, "Atom '%s' has more than %d %s", element, kMaxNeighbours,
                  neighbours);
    Refuse(message);
}

// The reference mass the library measures isotope shifts from: the element's average mass, rounded.
int LibraryReferenceMass(int element) {
    // Carbon, with an average mass near 12.011, gives 12, and chlorine, near 35.45, gives 35. An
    // element without data gives 0, which makes the shift equal to the whole mass number.
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    if (!table.HasElementData(element)) return 0;
    return static_cast<int>(
        std::lround(table.GetElementByIndex(static_cast<std::uint32_t>(element)).mass.GetValue()));
}

// Takes an element symbol and tests atomic numbers. The ranges include zinc, cadmium and mercury
// at their ends, and the lanthanides and actinides as well; AddBond uses the answer for coordinate
// bonds to carbon.
bool IsTransitionMetal(const std::string& label) {
    const int z = hv::gPeriodicTable->GetAtomicNumber(label);
    return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 71) || (z >= 72 && z <= 80) ||
           (z >= 89 && z <= 103);
}

// Holds the library's input and output for one document. The constructor does the whole
// translation and throws on a refusal, so an object that exists is ready for one Generate call.
// Bonds, stereo records and the library refer to atoms by their index in m_atoms, so atoms are
// only appended and never moved to another index.
class InChIInputBuilder {
public:
    explicit InChIInputBuilder(const PLXDocument& document) {
        std::memset(&m_input, 0, sizeof m_input);
        std::memset(&m_output, 0, sizeof m_output);
        Build(document);
    }
    ~InChIInputBuilder() {
        // The output is given back only after GetINCHI has run; a throw from the solver step
        // before it leaves nothing to free.
        if (m_called) FreeINCHI(&m_output);
    }
    // A copy would hold the same library pointers in m_output, and both destructors would free
    // them.
    InChIInputBuilder(const InChIInputBuilder&) = delete;
    InChIInputBuilder& operator=(const InChIInputBuilder&) = delete;

    // A document without atoms gives an empty string and no error. Otherwise the raw pointers into
    // the two vectors are set here, after Build has finished growing them, since a later push_back
    // could leave them dangling.
    std::string Generate() {
        if (m_atoms.empty()) return {};
        m_input.atom = m_atoms.data();
        // The narrowing cast loses nothing, as AddNode stops at kMaxAtoms.
        m_input.num_atoms = static_cast<AT_NUM>(m_atoms.size());
        if (!m_stereo.empty()) {
            m_input.stereo0D = m_stereo.data();
            m_input.num_stereo0D = static_cast<AT_NUM>(m_stereo.size());
        }
        // This changes bond types in place and never resizes m_atoms, so the pointer taken above
        // stays valid.
        Kekulize();
        m_called = true;
        GetINCHI(&m_input, &m_output);
        // Text wins over messages: a message that comes along with an identifier is dropped, and
        // one without an identifier becomes the error.
        if (m_output.szInChI) return m_output.szInChI;
        if (m_output.szMessage && *m_output.szMessage)
            Refuse(std::string("An error was found while generating InChI string: ") + m_output.szMessage);
        return {};
    }

private:
    // The library takes no aromatic bonds: the core's bond-order solver gives them single and double
    // orders, keeping charges and radicals as drawn and each charge on its own atom (the library reads
    // the charges as given, so a solution that moved one would be another ion). Systems it cannot solve
    // stay aromatic, and the library's refusal of them is passed on.
    void Kekulize() {
        // A bond is stored at both of its atoms. Taking it only where the neighbour has the higher
        // number picks it once, and the two loops below use the same rule.
        std::vector<std::pair<int, int>> aromatic; // atom, slot
        for (std::size_t a = 0; a < m_atoms.size(); ++a)
            for (int k = 0; k < m_atoms[a].num_bonds; ++k)
                if (m_atoms[a].bond_type[k] == INCHI_BOND_TYPE_ALTERN &&
                    m_atoms[a].neighbor[k] > static_cast<AT_NUM>(a))
                    aromatic.push_back({static_cast<int>(a), k});
        if (aromatic.empty()) return;
        const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
        mkMolecule molecule;
        // Atoms are appended in array order, so index a means the same atom in the core molecule
        // and in m_atoms. The bonds added next depend on that.
        for (const inchi_Atom& atom : m_atoms) {
            const std::string name = atom.elname;
            // D and T are names the library knows but no element symbols of their own, so the
            // solver is given hydrogen.
            const bool isotopeSymbol = name == "D" || name == "T";
            mkAtom* core = mkNewAtom(isotopeSymbol ? 1 : table.GetAtomicNumber(name), atom.x, atom.y, atom.z);
            core->m_charge = atom.charge;
            core->m_radical = atom.radical;
            // A count of -1 asks the library to add hydrogens itself. It is not passed on, which
            // leaves the solver without a fixed count for that atom.
            if (atom.num_iso_H[0] >= 0) core->m_labelHCount = atom.num_iso_H[0];
            molecule.AppendAtom(core);
        }
        for (std::size_t a = 0; a < m_atoms.size(); ++a)
            for (int k = 0; k < m_atoms[a].num_bonds; ++k) {
                const int other = m_atoms[a].neighbor[k];
                if (other <= static_cast<int>(a)) continue;
                const int type = m_atoms[a].bond_type[k];
                // Bonds of every type go in, not just the aromatic ones: the solver needs the
                // valence already used at an atom, and the loop after it counts on one core bond
                // for each bond here.
                const int order = type == INCHI_BOND_TYPE_ALTERN ? kmkOrderDeloc : type;
                molecule.AppendBond(mkNewBond(static_cast<int>(a), other, order));
            }
        hvTimeout limit(kKekuleLimitMs, false, hvTimer::kProcessTime);
        mkDekekRequest request(molecule,
                               kmkDekek_Default | kmkDekek_UseIncomingLabelH | kmkDekek_KeepChargesInPlace,
                               &limit, false);
        // A failed solve is no error at this point. m_atoms has not been touched yet, so returning
        // leaves the aromatic types as they were.
        try {
            mkDekekulize(request);
        } catch (const std::exception&) {
            return;
        }
        // The core molecule's bonds stand in the order they were appended: by first atom, then slot.
        int b = 0;
        for (std::size_t a = 0; a < m_atoms.size(); ++a)
            for (int k = 0; k < m_atoms[a].num_bonds; ++k) {
                const int other = m_atoms[a].neighbor[k];
                if (other <= static_cast<int>(a)) continue;
                // The counter must advance for each bond, before the tests that skip some. If bond
                // 0 is single and bond 1 aromatic, counting aromatic bonds alone would give the
                // second one the order of the first.
                const mkBond* bond = molecule.GetBond(b++);
                if (m_atoms[a].bond_type[k] != INCHI_BOND_TYPE_ALTERN || !bond) continue;
                // A bond the solver left delocalized has neither order and keeps its aromatic
                // type.
                if (bond->m_order != kmkOrderSingle && bond->m_order != kmkOrderDouble) continue;
                SetBondType(static_cast<int>(a), k, bond->m_order);
            }
    }

    // Writes the type at both ends, since the two entries must agree. The far slot is found by
    // neighbour number, which is unambiguous because AddBond refuses a second bond between the
    // same atoms.
    void SetBondType(int a, int slot, int type) {
        inchi_Atom& A = m_atoms[static_cast<std::size_t>(a)];
        A.bond_type[slot] = static_cast<S_CHAR>(type);
        inchi_Atom& B = m_atoms[static_cast<std::size_t>(A.neighbor[slot])];
        for (int k = 0; k < B.num_bonds; ++k)
            if (B.neighbor[k] == a) B.bond_type[k] = static_cast<S_CHAR>(type);
    }

    // Reads the first page and ignores later ones; without a page no atom is made and Generate
    // returns an empty string. The refusals come before any conversion.
    void Build(const PLXDocument& document) {
        const PLXPage* page = nullptr;
        for (auto [it, end] = document.GetChildrenByTag(PLXPage::kTag); it != end; ++it) {
            page = static_cast<const PLXPage*>(it->second);
            break;
        }
        if (!page) return;
        // A child range whose first and second differ holds at least one object, so this asks
        // whether such a group is on the page.
        if (page->GetChildrenByTag(PLXNamedAlternativeGroup::kTag).first !=
            page->GetChildrenByTag(PLXNamedAlternativeGroup::kTag).second)
            Refuse("Alternative groups are not supported by InChI");
        if (page->GetChildrenByTag(PLXBracketedGroup::kTag).first !=
            page->GetChildrenByTag(PLXBracketedGroup::kTag).second)
            Refuse("Bracketed groups are not supported by InChI");
        // Nodes that stand directly on the page are converted first, then the fragments. A null
        // parent tells AddNode and AddBond that they are not inside an abbreviation.
        Convert(*page, nullptr);
        PLXTagIterator fragments(page, kPLXFragmentTag);
        while (PLXObject* fragment = fragments.Next())
            Convert(*fragment, nullptr);
        // Marking waits for the end because it chooses among the centre's bonds, and those must
        // all have been added with their own stereo marks.
        for (int centre : m_openCentres)
            MarkUnknownCentre(centre);
    }

    // A centre of unspecified configuration gets a wavy bond whose narrow end is at the centre: the library
    // then gives it an unknown parity whatever its coordinates show, which the standard identifier leaves
    // out as it does a centre of a structure without coordinates that has no parity. The bond goes to a
    // hydrogen where there is one, else to a neighbour without multiple bonds, so that the mark stays off
    // the ends of double bonds.
    void MarkUnknownCentre(int centre) {
        inchi_Atom& A = m_atoms[static_cast<std::size_t>(centre)];
        // A lower rank is better: 0 for a hydrogen, 1 for a neighbour with single bonds only, 2
        // for the rest. Starting from 3 lets any candidate win, the strict comparison keeps the
        // first of equals, and rank 0 ends the search.
        int chosen = -1, best = 3;
        for (int k = 0; k < A.num_bonds && best > 0; ++k) {
            // A bond that already carries a wedge is passed over, as the mark would overwrite what
            // was drawn.
            if (A.bond_type[k] != INCHI_BOND_TYPE_SINGLE || A.bond_stereo[k] != INCHI_BOND_STEREO_NONE)
                continue;
            const inchi_Atom& B = m_atoms[static_cast<std::size_t>(A.neighbor[k])];
            int rank = 2;
            if (B.num_bonds == 1 && std::strcmp(B.elname, "H") == 0) {
                rank = 0;
            } else if (std::none_of(B.bond_type, B.bond_type + B.num_bonds,
                                    [](S_CHAR type) { return type != INCHI_BOND_TYPE_SINGLE; })) {
                rank = 1;
            }
            if (rank < best) {
                best = rank;
                chosen = k;
            }
        }
        // Without a plain single bond to carry the mark, the centre is left as it is.
        if (chosen < 0) return;
        // The two constants are one mark seen from its two ends: 1EITHER says the narrow end is
        // here, 2EITHER says it is at the other atom. Both entries have to be set to match.
        A.bond_stereo[chosen] = INCHI_BOND_STEREO_SINGLE_1EITHER;
        inchi_Atom& B = m_atoms[static_cast<std::size_t>(A.neighbor[chosen])];
        for (int k = 0; k < B.num_bonds; ++k)
            if (B.neighbor[k] == centre) B.bond_stereo[k] = INCHI_BOND_STEREO_SINGLE_2EITHER;
    }

    const char* ElementName(int atom) const { return m_atoms[static_cast<std::size_t>(atom)].elname; }

    // The order of steps matters. Nodes get atom numbers first, then abbreviations are expanded,
    // which fills m_attachments, and only then can ResolveEnd find the atoms of bonds that end on
    // an abbreviation. Tetrahedral records come last, when the neighbours have their numbers.
    void Convert(const PLXObject& container, const PLXNode* parent) {
        std::vector<const PLXNode*> abbreviations;
        std::vector<const PLXNode*> candidates;
        for (auto [it, end] = container.GetChildrenByTag(kPLXNodeTag); it != end; ++it) {
            const PLXNode& node = *static_cast<const PLXNode*>(it->second);
            AddNode(node, parent, abbreviations, candidates);
        }
        // An abbreviation adds no atom itself; the nodes of its inner fragment do. It is passed as
        // parent so that the attachment points inside are filed under it, and abbreviations may be
        // nested.
        for (const PLXNode* node : abbreviations)
            for (auto [it, end] = node->GetChildrenByTag(kPLXFragmentTag); it != end; ++it)
                Convert(*it->second, node);
        for (auto [it, end] = container.GetChildrenByTag(kPLXBondTag); it != end; ++it)
            AddBond(*static_cast<const PLXBond*>(it->second), parent);
        for (const PLXNode* node : candidates)
            AddTetrahedral(*node);
    }

    // Either appends one atom, files the node for later, records an attachment, or refuses the
    // document. Once an atom is appended its index stays fixed.
    void AddNode(const PLXNode& node, const PLXNode* parent, std::vector<const PLXNode*>& abbreviations,
                 std::vector<const PLXNode*>& candidates) {
        const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
        std::string label = GetNodeLabelText(node);
        const bool isotopeSymbol = label == "D" || label == "T";
        auto knownElement = [&] {
            return node.element > 0 && table.HasElementData(node.element) &&
                   !table.GetElementByIndex(node.element).symbol.empty();
        };
        switch (node.nodeType) {
        case 0:
        case 4:
        case 5:
            // A label of these types can be used only if it carries a fragment that spells it out;
            // without one there is nothing to convert.
            if (node.GetChildrenByTag(kPLXFragmentTag).first == node.GetChildrenByTag(kPLXFragmentTag).second)
                Refuse("Uninterpretable atom labels are not supported by InChI");
            abbreviations.push_back(&node);
            return;
        case 1:
            break;
        case 2:
            Refuse("Element lists are not supported by InChI");
        case 7:
            Refuse("Generic Nicknames are not supported by InChI");
        case 8:
        case 9:
            Refuse("Alternative groups are not supported by InChI");
        case 10:
        case 11:
            Refuse("Multicenter atoms and variable attachment points are not supported by InChI");
        case 12:
            // An attachment point has a meaning only inside an abbreviation. Its first neighbour
            // is the inner atom that an outer bond reaches, and the order of these entries is what
            // ResolveEnd matches against.
            if (!parent) Refuse("Attachment points are not supported by InChI");
            if (!node.neighbours.empty()) m_attachments[parent].push_back(node.neighbours.front());
            return;
        case 13:
            Refuse("Link nodes are not supported by InChI");
        default:
            Refuse("Uninterpretable atom labels are not supported by InChI");
        }
        // D and T keep their label as the atom name, so the isotope is told by the name and
        // isotopic_mass is left at 0 further down. Other nodes take the table's symbol in place of
        // the drawn text.
        if (!isotopeSymbol) {
            if (!knownElement()) Refuse("Uninterpretable atom labels are not supported by InChI");
            label = table.GetElementByIndex(node.element).symbol;
        }
        if (m_atoms.size() >= kMaxAtoms)
            Refuse("Structures of more than 1023 atoms are not supported by InChI");
        // Implicit hydrogens are neighbours too: the library reads past its buffers on a metal with a few
        // dozen of them.
        if (node.numHydrogens != 0xFFFF && node.numHydrogens > kMaxNeighbours)
            RefuseCrowdedAtom(label.c_str(), "hydrogens");
        // The library keeps an isotope as a small shift from its reference mass and wraps larger ones into
        // another isotope.
        if (node.isotope != 0 && !isotopeSymbol) {
            // With a reference of 12, mass 13 is a shift of 1 and passes, while mass 200 is a
            // shift of 188 and is refused.
            const long shift = static_cast<long>(node.isotope) - LibraryReferenceMass(node.element);
            if (shift < kMinIsotopeShift || shift > kMaxIsotopeShift)
                Refuse("Isotope " + std::to_string(node.isotope) + label +
                       " is outside the masses InChI holds");
        }
        inchi_Atom atom;
        std::memset(&atom, 0, sizeof atom);
        // The document keeps the charge in the top byte of 32 bits, so 0x01000000 is +1 and
        // 0xFF000000 is -1. ReadInChIStructure makes the opposite shift.
        atom.charge = static_cast<S_CHAR>(node.charge >> 24);
        atom.radical = static_cast<S_CHAR>(node.radical >= 1 && node.radical <= 3 ? node.radical : 0);
        // The mass number itself: the library takes absolute isotopic masses.
        atom.isotopic_mass = static_cast<AT_NUM>(node.isotope == 0 || isotopeSymbol ? 0 : node.isotope);
        // 0xFFFF means no count was stored; the library reads the -1 as a request to work out the
        // hydrogens itself.
        atom.num_iso_H[0] =
            static_cast<S_CHAR>(node.numHydrogens == 0xFFFF ? -1 : std::min<int>(node.numHydrogens, 127));
        // Positions are fixed point with 65536 steps to the unit, so 98304 is 1.5. A spatial
        // position is preferred to a flat one, and an atom without either takes the place of the
        // abbreviation around it. The vertical axis is turned over, and in the spatial case the
        // depth as well.
        if (node.Has(PLXGraphicObject::kHasPosition3D)) {
            atom.x = node.position3D.x / 65536.0;
            atom.y = -(node.position3D.y / 65536.0);
            atom.z = -(node.position3D.z / 65536.0);
        } else if (node.Has(PLXGraphicObject::kHasPosition)) {
            atom.x = node.position.x / 65536.0;
            atom.y = -(node.position.y / 65536.0);
        } else if (parent && parent->Has(PLXGraphicObject::kHasPosition)) {
            atom.x = parent->position.x / 65536.0;
            atom.y = -(parent->position.y / 65536.0);
        }
        // One character less than the field is copied, and the memset above has already put a zero
        // at its end.
        std::strncpy(atom.elname, label.c_str(), ATOM_EL_LEN - 1);
        // The size before the push is the index the atom is about to get, so these two lines
        // belong in this order.
        m_atomOf[node.GetID()] = static_cast<int>(m_atoms.size());
        m_atoms.push_back(atom);
        // Geometry 7 together with a bond ordering marks a drawn configuration. The node is only
        // noted here, since its neighbours may not have atom numbers yet.
        if (node.geometry == 7 && !node.bondOrdering.empty()) candidates.push_back(&node);
        if (node.atomStereo == kAtomStereoUnspecified) m_openCentres.push_back(m_atomOf[node.GetID()]);
    }

    // Gives -1 for a null node and for nodes that did not become atoms, such as abbreviations and
    // attachment points. Callers use the sign as their test.
    int AtomOfNode(const PLXNode* node) const {
        if (!node) return -1;
        auto it = m_atomOf.find(node->GetID());
        return it == m_atomOf.end() ? -1 : it->second;
    }

    // Finds the atom at one end of a bond. For an abbreviation, the bond's place among the node's
    // bonds selects the attachment at the same place: the second bond goes to the second attached
    // atom. The explicit ordering is used when there is one, else the bond list.
    int ResolveEnd(const PLXBond& bond, const PLXNode* end) const {
        if (!end) return -1;
        if (const int atom = AtomOfNode(end); atom >= 0) return atom;
        auto attached = m_attachments.find(end);
        if (attached == m_attachments.end()) return -1;
        const std::vector<PLXNode*>& list = attached->second;
        std::size_t i = 0;
        bool found = false;
        if (!end->bondOrdering.empty()) {
            for (; i < end->bondOrdering.size() && i < list.size(); ++i)
                if (end->bondOrdering[i] == bond.GetID()) {
                    found = true;
                    break;
                }
        } else {
            for (; i < end->bonds.size() && i < list.size(); ++i)
                if (end->bonds[i] == &bond) {
                    found = true;
                    break;
                }
        }
        // The attached node can itself be an abbreviation, and then the answer is again -1.
        return found ? AtomOfNode(list[i]) : -1;
    }

    void AddBond(const PLXBond& bond, const PLXNode* parent) {
        int a = ResolveEnd(bond, bond.beginNode);
        int b = ResolveEnd(bond, bond.endNode);
        const int n = static_cast<int>(m_atoms.size());
        if (a < 0 || b < 0 || a >= n || b >= n || a == b) {
            // Inside an abbreviation, the bonds that lead to its attachment points have an end
            // without an atom. They are dropped quietly, since the outer bond stands for them; at
            // the top level the same case is an error.
            if (parent) return;
            Refuse("Bond to nonexistent atom");
        }
        int type = BondTypeFromPLXOrder(bond);
        const int display = bond.display;
        // After the swap, a is the narrow end for each wedge, so one set of stereo codes serves
        // both drawing directions.
        if (display == 4 || display == 7 || display == 10 || display == 12) std::swap(a, b);
        // These are the library's codes seen from the narrow end: 1 for up, 6 for down, 3 for a
        // double bond of either geometry. A display that does not suit the bond type, such as a
        // wedge on a double bond, gives 0.
        int s = 0;
        if (display == 5 || display == 6 || display == 7 || display == 9 || display == 10)
            s = type == 1 ? 1 : 0;
        else if (display == 8 || display == 11 || display == 12)
            s = type == 2 ? 3 : 0;
        else if ((display >= 1 && display <= 4) || display == 13 || display == 14)
            s = type == 1 ? 6 : 0;
        inchi_Atom& A = m_atoms[static_cast<std::size_t>(a)];
        inchi_Atom& B = m_atoms[static_cast<std::size_t>(b)];
        // A coordinate bond arrives as type 1 from the table and is rewritten in terms the library
        // has. A sulfur-group donor gets a double bond, a bond from a transition metal to carbon
        // clears the carbon's hydrogens and lowers a positive charge, and other pairs become a
        // single bond with charges +1 and -1.
        if (bond.order == 4096) {
            const std::string la = A.elname, lb = B.elname;
            if (la == "S" || la == "Se" || la == "Te" || la == "Po") {
                type = 2;
            } else if (lb == "C" && IsTransitionMetal(la)) {
                B.num_iso_H[0] = 0;
                if (B.charge > 0) --B.charge;
            } else {
                ++A.charge;
                --B.charge;
            }
        }
        // SetBondType and MarkUnknownCentre find a slot by its neighbour number, so two atoms may
        // share one bond at most.
        for (int k = 0; k < A.num_bonds; ++k)
            if (A.neighbor[k] == b) Refuse("Multiple bonds between two atoms");
        for (int k = 0; k < B.num_bonds; ++k)
            if (B.neighbor[k] == a) Refuse("Multiple bonds between two atoms");
        if (A.num_bonds >= kMaxNeighbours || B.num_bonds >= kMaxNeighbours)
            RefuseCrowdedAtom(A.num_bonds >= kMaxNeighbours ? A.elname : B.elname, "bonds");
        // The query types 5 to 8 stop here, because the library takes nothing beyond single,
        // double, triple and aromatic. An order of 3, for example, maps to type 5 and is refused.
        if (type < 1 || type > 4) Refuse("Unrecognized bond type");
        A.neighbor[A.num_bonds] = static_cast<AT_NUM>(b);
        A.bond_type[A.num_bonds] = static_cast<S_CHAR>(type);
        A.bond_stereo[A.num_bonds] = static_cast<S_CHAR>(s);
        ++A.num_bonds;
        B.neighbor[B.num_bonds] = static_cast<AT_NUM>(a);
        B.bond_type[B.num_bonds] = static_cast<S_CHAR>(type);
        // The far atom stores the same mark with its sign turned, 1 as -1 and 6 as -6, which says
        // that the narrow end is not here. The double bond mark has no direction and stays 3.
        B.bond_stereo[B.num_bonds] = static_cast<S_CHAR>(s == 1 ? -1 : s == 3 ? 3 : s == 6 ? -6 : 0);
        ++B.num_bonds;
        if (!bond.circularOrdering.empty()) AddDoubleBond(bond);
    }

    static const PLXNode* OtherEnd(const PLXBond* bond, const PLXNode* node) {
        return bond->beginNode == node ? bond->endNode : bond->beginNode;
    }

    // Turns a bond's circular ordering, a list of up to four substituent bond ids, into one double
    // bond record. It returns without a record whenever an end, an atom or a listed substituent is
    // missing, and the bond itself stays.
    void AddDoubleBond(const PLXBond& bond) {
        const PLXIDList& ordering = bond.circularOrdering;
        auto listed = [&ordering](const PLXBond* b) {
            return std::find(ordering.begin(), ordering.end(), b->GetID()) != ordering.end();
        };
        // Over cumulated atoms to the atoms that carry listed bonds; a closed chain stops where it began,
        // and no walk is longer than the atom count.
        auto walk = [&](const PLXNode* from, const PLXNode* came) {
            const PLXNode* start = from;
            // An atom is passed over when it has exactly two bonds and neither is listed. In
            // C=C=C=C with the ordering on the middle bond, each end moves out by one atom; at an
            // ordinary double bond the walk stops at once, as a substituent bond is listed.
            for (std::size_t steps = 0; steps <= m_atomOf.size() && from->bonds.size() == 2 &&
                                        !listed(from->bonds[0]) && !listed(from->bonds[1]);
                 ++steps) {
                // Of the two bonds, the one that does not lead back to the previous atom is
                // followed, which keeps the walk going outward.
                const PLXBond* next =
                    OtherEnd(from->bonds[0], from) == came ? from->bonds[1] : from->bonds[0];
                const PLXNode* to = OtherEnd(next, from);
                came = from;
                from = to;
                if (!from || from == start) break;
            }
            return std::make_pair(from, came);
        };
        if (!bond.beginNode || !bond.endNode) return;
        auto [a, cameA] = walk(bond.beginNode, bond.endNode);
        auto [b, cameB] = walk(bond.endNode, bond.beginNode);
        const int atomA = AtomOfNode(a), atomB = AtomOfNode(b);
        if (atomA < 0 || atomB < 0) return;
        // Looks for a substituent of one end whose bond is in the ordering and reports both its
        // atom and its position there. The neighbour on the chain is passed over. One substituent
        // per end is enough, as it fixes where the other one lies.
        auto find = [&](const PLXNode* end, const PLXNode* came, int& position) -> int {
            for (const PLXBond* candidate : end->bonds) {
                const PLXNode* far = OtherEnd(candidate, end);
                if (far == came) continue;
                for (std::size_t p = 0; p < ordering.size(); ++p)
                    if (ordering[p] == candidate->GetID()) {
                        const int atom = AtomOfNode(far);
                        if (atom < 0) continue;
                        position = static_cast<int>(p);
                        return atom;
                    }
            }
            return -1;
        };
        int px = -1, py = -1;
        const int x = find(a, cameA, px);
        const int y = find(b, cameB, py);
        // A record needs all four atoms.
        if (x < 0 || y < 0) return;
        inchi_Stereo0D record;
        std::memset(&record, 0, sizeof record);
        // A double bond has no centre atom. The four neighbours are read as a path: substituent,
        // end, end, substituent.
        record.central_atom = NO_ATOM;
        record.type = INCHI_StereoType_DoubleBond;
        record.neighbor[0] = static_cast<AT_NUM>(x);
        record.neighbor[1] = static_cast<AT_NUM>(atomA);
        record.neighbor[2] = static_cast<AT_NUM>(atomB);
        record.neighbor[3] = static_cast<AT_NUM>(y);
        // Entries 0 and 2 (and 1 and 3) of the ordering lie trans: the library's even parity.
        record.parity = static_cast<S_CHAR>((px ^ py) == 2 ? INCHI_PARITY_EVEN : INCHI_PARITY_ODD);
        m_stereo.push_back(record);
    }

    // The neighbours are written in the order of the node's bond ordering, and that order alone
    // carries the configuration. This is why the parity can be the same for each record.
    void AddTetrahedral(const PLXNode& node) {
        const int centre = AtomOfNode(&node);
        if (centre < 0 || node.bondOrdering.size() != 4) return;
        inchi_Stereo0D record;
        std::memset(&record, 0, sizeof record);
        record.central_atom = static_cast<AT_NUM>(centre);
        record.type = INCHI_StereoType_Tetrahedral;
        record.parity = INCHI_PARITY_EVEN;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t id = node.bondOrdering[k];
            int atom = -1;
            // An id of 0 stands for a position without a bond, such as an implicit hydrogen. The
            // library expects the centre's own number there.
            if (id == 0) {
                atom = centre;
            } else {
                for (const PLXBond* bond : node.bonds)
                    if (bond->GetID() == id) atom = AtomOfNode(OtherEnd(bond, &node));
            }
            // A neighbour that did not become an atom leaves the centre without a record.
            if (atom < 0) return;
            record.neighbor[k] = static_cast<AT_NUM>(atom);
        }
        m_stereo.push_back(record);
    }

    inchi_Input m_input;
    inchi_Output m_output;
    // Set just before GetINCHI is called, and read by the destructor.
    bool m_called = false;
    // The index here is the atom number used in m_stereo, m_openCentres and m_atomOf.
    std::vector<inchi_Atom> m_atoms;
    std::vector<inchi_Stereo0D> m_stereo;
    std::vector<int> m_openCentres;
    // From a node's object id to its atom index. Nodes that made no atom have no entry.
    std::map<std::uint32_t, int> m_atomOf;
    // For each abbreviation node, the inner nodes its attachment points lead to, in the order they
    // were met. The pointers belong to the document, which must outlive the builder.
    std::map<const PLXNode*, std::vector<PLXNode*>> m_attachments;
};

// Frees the library's structure on every way out.
struct StructOutput {
    inchi_OutputStruct out;
    // Zeroing first means the destructor sees null pointers if the library filled nothing in.
    StructOutput() { std::memset(&out, 0, sizeof out); }
    ~StructOutput() { FreeStructFromINCHI(&out); }
};

} // namespace

int BondTypeFromPLXOrder(const PLXBond& bond) {
    return MDLBondTypeFromPLXOrder(bond.order);
}

// The switch in ReadInChIStructure undoes this mapping for types 2 to 8, so the two need to change
// together; order 256 shares type 3 with 4 and comes back as 4. Unlisted orders become single,
// which AddBond relies on for order 4096.
int MDLBondTypeFromPLXOrder(std::int32_t order) {
    switch (order) {
    case 2:
        return 2;
    case 3:
        return 5;
    case 4:
    case 256:
        return 3;
    case 128:
        return 4;
    case 129:
        return 6;
    case 130:
        return 7;
    case -1:
        return 8;
    default:
        return 1;
    }
}

// Refusals leave here as ffTextError. An empty string means there was no atom, or that the library
// gave neither text nor message.
std::string PLXDocumentToInChI(const PLXDocument& document) {
    hv::gPeriodicTable->EnsureLoaded();
    InChIInputBuilder builder(document);
    return builder.Generate();
}

// The structure of an InChI text, read by the library in this process.
static PLXDocument* ReadInChIStructure(const std::string& text, std::string& message) {
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    // The library's input field is a pointer to non-const characters, so it gets a writable copy
    // with its own terminating zero.
    std::vector<char> inchi(text.begin(), text.end());
    inchi.push_back('\0');
    char options[] = "Inchi2Struct";
    inchi_InputINCHI input;
    input.szInChI = inchi.data();
    input.szOptions = options;
    StructOutput result;
    const int code = GetStructFromINCHI(&input, &result.out);
    // Codes 0 and 1 are success and success with a warning; other codes give no structure.
    if (code != 0 && code != 1) {
        std::string detail = result.out.szMessage ? result.out.szMessage : "";
        // If the message is nothing but blanks, the search gives npos and the whole text is
        // erased, so no dangling colon is added.
        detail.erase(0, detail.find_first_not_of(' '));
        message = "the InChI library makes no structure of this text (code " + std::to_string(code) + ")" +
                  (detail.empty() ? std::string() : ": " + detail);
        return nullptr;
    }
    const inchi_OutputStruct& out = result.out;
    const int n = out.num_atoms;
    if (n < 0 || (n > 0 && !out.atom)) {
        message = "the InChI library gives no atoms for this text";
        return nullptr;
    }

    auto document = std::make_unique<PLXDocument>(0);
    auto ownedPage = std::make_unique<PLXPage>(0);
    PLXPage* page = ownedPage.get();
    document->AddChild(std::move(ownedPage));
    // Atoms take the ids 1 to n, and the counter starts at n so that added hydrogens and bonds
    // follow on. With 3 atoms the first of them gets id 4. Ids must be unique, because the bonds
    // are later matched to nodes by id.
    std::uint32_t counter = static_cast<std::uint32_t>(n);
    std::vector<PLXNode*> nodes(static_cast<std::size_t>(n), nullptr);
    // The page takes ownership before the two ends are connected; the raw pointer stays good
    // because moving a unique_ptr does not move the object.
    auto addBond = [&](PLXNode* from, PLXNode* to) {
        auto bond = std::make_unique<PLXBond>(++counter);
        PLXBond* raw = bond.get();
        page->AddChild(std::move(bond));
        raw->Connect(from, to);
        return raw;
    };
    for (int i = 0; i < n; ++i) {
        const inchi_Atom& atom = out.atom[i];
        auto node = std::make_unique<PLXNode>(static_cast<std::uint32_t>(i) + 1);
        nodes[static_cast<std::size_t>(i)] = node.get();
        page->AddChild(std::move(node));
        PLXNode& nd = *nodes[static_cast<std::size_t>(i)];
        // All three coordinates at zero is taken as no position, which is the usual case for a
        // structure that comes from an identifier alone.
        if (atom.x != 0 || atom.y != 0 || atom.z != 0)
            nd.SetPosition3D(hv::DoubleToIntX86(atom.x * 65536), hv::DoubleToIntX86(atom.y * 65536),
                             hv::DoubleToIntX86(atom.z * 65536));
        // The shift is made on an unsigned value, since shifting a negative number left is
        // undefined before C++20. A charge of -1 becomes 0xFF000000.
        nd.charge = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::int32_t>(atom.charge)) << 24);
        nd.radical = atom.radical >= 1 && atom.radical <= 3 ? atom.radical : 0;
        // One byte longer than the library's field, so the name ends in a zero even when the field
        // is full.
        char name[ATOM_EL_LEN + 1] = {0};
        std::memcpy(name, atom.elname, ATOM_EL_LEN);
        nd.element = static_cast<std::uint16_t>(table.GetAtomicNumber(name));
        nd.nodeType = 1;
        // Shifted masses are measured from the library's reference, absolute ones stand as they are.
        if (atom.isotopic_mass >= ISOTOPIC_SHIFT_FLAG + kMinIsotopeShift)
            nd.isotope = static_cast<std::int16_t>(atom.isotopic_mass - ISOTOPIC_SHIFT_FLAG +
                                                   LibraryReferenceMass(nd.element));
        else if (atom.isotopic_mass > 0)
            nd.isotope = static_cast<std::int16_t>(atom.isotopic_mass);
        // A negative count is stored as 0, so the node gets a definite number of hydrogens and not
        // the 0xFFFF that AddNode reads as unset.
        nd.numHydrogens = static_cast<std::uint16_t>(std::max<int>(atom.num_iso_H[0], 0));
    }
    for (int i = 0; i < n; ++i) {
        const inchi_Atom& atom = out.atom[i];
        // Slots 1 to 3 count the hydrogens of mass 1, 2 and 3. A node keeps a plain hydrogen count
        // without isotopes, so each of these becomes a node of its own with a bond to the atom.
        for (int k = 1; k <= 3; ++k)
            for (int h = 0; h < atom.num_iso_H[k]; ++h) {
                auto hydrogen = std::make_unique<PLXNode>(++counter);
                hydrogen->element = 1;
                hydrogen->isotope = static_cast<std::int16_t>(k);
                PLXNode* raw = hydrogen.get();
                page->AddChild(std::move(hydrogen));
                addBond(nodes[static_cast<std::size_t>(i)], raw);
            }
        for (int j = 0; j < atom.num_bonds && j < MAXVAL; ++j) {
            const int other = atom.neighbor[j];
            // A bond is listed at both atoms and is made only when the atom with the higher number
            // comes up, so it exists once.
            if (other < 0 || other >= i) continue;
            PLXNode* self = nodes[static_cast<std::size_t>(i)];
            PLXNode* far = nodes[static_cast<std::size_t>(other)];
            // A negative mark says that the narrow end is at the neighbour, which then becomes the
            // beginning of the bond.
            PLXBond* bond = atom.bond_stereo[j] < 0 ? addBond(far, self) : addBond(self, far);
            switch (atom.bond_type[j]) {
            case 2:
                bond->order = 2;
                break;
            case 3:
                bond->order = 4;
                break;
            case 4:
                bond->order = 128;
                break;
            case 5:
                bond->order = 3;
                break;
            case 6:
                bond->order = 129;
                break;
            case 7:
                bond->order = 130;
                break;
            case 8:
                bond->order = -1;
                break;
            default:
                bond->order = 1;
            }
        }
    }
    // The library writes -1 where a record has no atom; that and other numbers outside the array
    // give null, which the branches below test for.
    auto nodeAt = [&](int i) -> PLXNode* {
        return i >= 0 && i < n ? nodes[static_cast<std::size_t>(i)] : nullptr;
    };
    auto farOf = [](const PLXBond* b, const PLXNode* from) {
        return b->beginNode == from ? b->endNode : b->beginNode;
    };
    for (int r = 0; r < out.num_stereo0D && out.stereo0D; ++r) {
        const inchi_Stereo0D& record = out.stereo0D[r];
        // The low three bits are kept, and the parity constants are compared with those.
        const int parity = record.parity & 7;
        if (record.type == INCHI_StereoType_Tetrahedral) {
            PLXNode* centre = nodeAt(record.central_atom);
            if (!centre) continue;
            PLXIDList ordering;
            for (int k = 0; k < 4; ++k) {
                // The centre listed as its own neighbour stands for an implicit hydrogen or a lone
                // pair and becomes a 0, just as AddTetrahedral reads it.
                if (record.neighbor[k] == record.central_atom) {
                    ordering.push_back(0);
                    continue;
                }
                PLXNode* neighbour = nodeAt(record.neighbor[k]);
                for (const PLXBond* bond : centre->bonds)
                    if (bond->beginNode == neighbour || bond->endNode == neighbour)
                        ordering.push_back(bond->GetID());
            }
            // The document stores an order and no parity. Exchanging two entries turns an odd
            // record into the even one with the same meaning, which is the form AddTetrahedral
            // writes.
            if (parity == INCHI_PARITY_ODD && ordering.size() >= 4) std::swap(ordering[2], ordering[3]);
            // Geometry 7 is set only along with a complete ordering, since the writer takes the
            // two together as a stereocentre.
            if (ordering.size() == 4) {
                centre->bondOrdering = ordering;
                centre->geometry = 7;
            } else {
                centre->bondOrdering.clear();
            }
        } else if (record.type == INCHI_StereoType_DoubleBond) {
            PLXNode* a = nodeAt(record.neighbor[1]);
            PLXNode* b = nodeAt(record.neighbor[2]);
            PLXNode* x = nodeAt(record.neighbor[0]);
            PLXNode* y = nodeAt(record.neighbor[3]);
            if (!a || !b) continue;
            auto joining = [&](PLXNode* p, PLXNode* q) -> PLXBond* {
                PLXBond* found = nullptr;
                for (PLXBond* bond : p->bonds)
                    if (farOf(bond, p) == q) found = bond;
                return found;
            };
            // Cumulenes: both ends walk along double bonds towards each other, no further than the atoms.
            PLXBond* bond = joining(a, b);
            PLXNode *endA = a, *endB = b, *leftA = nullptr, *leftB = nullptr;
            std::size_t posA = 0, posB = 0;
            // When the two ends are not bonded directly, both move inward one double bond per
            // round until their atoms are joined. For a=p=q=b one round reaches p and q, and the
            // bond between them receives the ordering.
            for (int steps = 0; !bond && steps <= n; ++steps) {
                auto step = [&](PLXNode*& end, PLXNode*& left, std::size_t& pos) {
                    for (; pos < end->bonds.size(); ++pos) {
                        PLXBond* c = end->bonds[pos];
                        PLXNode* far = farOf(c, end);
                        if (c->order == 2 && far != left) {
                            left = end;
                            end = far;
                            ++pos;
                            return true;
                        }
                    }
                    return false;
                };
                const bool movedA = step(endA, leftA, posA);
                const bool movedB = step(endB, leftB, posB);
                if (!movedA || !movedB) break;
                bond = joining(endA, endB);
            }
            if (!bond) continue;
            PLXIDList ordering;
            bool swapA = false, swapB = false, firstA = true, firstB = true;
            // Entries 0 and 1 belong to a, and entries 2 and 3 to b, with 0 filling a missing
            // substituent. The exchange after the padding brings the bond to x into entry 0.
            for (const PLXBond* c : a->bonds) {
                const PLXNode* far = farOf(c, a);
                if (far == b || c == bond) continue;
                if (firstA) swapA = far != x;
                firstA = false;
                ordering.push_back(c->GetID());
            }
            ordering.resize(2, 0);
            if (swapA) std::swap(ordering[0], ordering[1]);
            for (const PLXBond* c : b->bonds) {
                const PLXNode* far = farOf(c, b);
                if (far == a || c == bond) continue;
                // Here the test is the opposite of the one for a: y is exchanged away when it
                // comes first, so it ends up in entry 3, which is cis to entry 0.
                if (firstB) swapB = far == y;
                firstB = false;
                ordering.push_back(c->GetID());
                if (ordering.size() == 4) break;
            }
            ordering.resize(4, 0);
            if (swapB) std::swap(ordering[2], ordering[3]);
            // Even parity means x and y are trans, so y moves to entry 2. AddDoubleBond then reads
            // 0 ^ 2 = 2 and gives even again.
            if (parity == INCHI_PARITY_EVEN) std::swap(ordering[2], ordering[3]);
            bond->circularOrdering = ordering;
        } else if (record.type == INCHI_StereoType_Allene) {
            PLXNode* centre = nodeAt(record.central_atom);
            // An allene centre has its two double bonds and nothing else; another bond count means
            // the record does not fit the structure, and it is ignored.
            if (!centre || centre->bonds.size() != 2) continue;
            const PLXNode* x = nodeAt(record.neighbor[0]);
            const PLXNode* y = nodeAt(record.neighbor[3]);
            PLXIDList ordering;
            std::vector<const PLXNode*> far;
            for (PLXNode* terminal : centre->neighbours)
                for (const PLXBond* c : terminal->bonds) {
                    const PLXNode* f = farOf(c, terminal);
                    if (f == centre) continue;
                    ordering.push_back(c->GetID());
                    far.push_back(f);
                }
            // Both terminal atoms have to bring two bonds, because the exchanges below take
            // entries 0 and 1 as the first terminal's and 2 and 3 as the second's.
            if (ordering.size() != 4) continue;
            if (far[0] == x) std::swap(ordering[0], ordering[1]);
            if (far[2] == y) std::swap(ordering[2], ordering[3]);
            if (parity == INCHI_PARITY_EVEN) std::swap(ordering[2], ordering[3]);
            centre->bondOrdering = ordering;
            centre->geometry = 7;
        }
    }
    // Ownership passes to the caller. Nothing in the document points into the library's result,
    // which is freed on return.
    return document.release();
}

namespace {

// Texts longer than this are refused before the library sees them: the library handles fewer than 1024
// atoms, whose InChI stays far below it, and its layer parsing slows badly on megabyte layers.
constexpr std::size_t kMaxInChIText = 64 * 1024;

// A refusal of the text itself, before any library call; empty when the text may be read.
std::string CheckInChIText(const std::string& text) {
    if (text.size() > kMaxInChIText)
        return "InChI text of " + std::to_string(text.size()) + " bytes is longer than the " +
               std::to_string(kMaxInChIText) + " bytes read";
    // Isotope layers: "/i" up to the next layer, atom numbers each with a signed mass shift or an
    // isotopic hydrogen count.
    for (std::size_t at = text.find("/i"); at != std::string::npos; at = text.find("/i", at + 2)) {
        // The last layer has no slash after it; the search then gives npos, and the minimum brings
        // that back to the end of the text.
        const std::size_t layerEnd = std::min(text.find('/', at + 2), text.size());
        for (std::size_t k = at + 2; k < layerEnd; ++k) {
            if (text[k] != '+' && text[k] != '-') continue;
            std::size_t digits = k + 1;
            long shift = 0;
            // Saturating: any number of digits stays a long.
            while (digits < layerEnd && text[digits] >= '0' && text[digits] <= '9')
                shift = std::min(shift * 10 + (text[digits++] - '0'), 100000L);
            // A sign without digits is no mass shift and is passed over.
            if (digits == k + 1) continue;
            if (text[k] == '-') shift = -shift;
            // "/i1+1" has shift 1 and passes; "/i1+200" is above 126 and is refused with "+200"
            // quoted in the reason.
            if (shift < kMinIsotopeShift || shift > kMaxIsotopeShift)
                return "InChI isotope shift " + text.substr(k, digits - k) + " is outside the range read (" +
                       std::to_string(kMinIsotopeShift) + " to +" + std::to_string(kMaxIsotopeShift) + ")";
            // The loop's own increment then lands on the first character after the number.
            k = digits - 1;
        }
    }
    return {};
}

// A pipe may take fewer bytes than offered, so writing goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
// spinning.
bool WriteAll(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs the work in a child process and gives back what it wrote. The library can overrun its heap or run
// for minutes on malformed text, so it never runs in this process: the child's answer is one status byte,
// 'K' with the result or 'E' with a reason, and a child that crashes, fails or passes the deadline (then it
// is killed) gives a reason of its own. The child is reaped on every way out.
bool RunLibraryInChild(const std::function<bool(std::string& out)>& work, std::string& result,
                       std::string& reason) {
    // Entry 0 is the reading end and entry 1 the writing end. From the fork on, each process
    // closes the end it does not use.
    int channel[2];
    if (pipe(channel) != 0) {
        reason = std::string("InChI reading could not start: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        reason = std::string("InChI reading could not start: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        // What the library or a sanitizer prints as the child fails is expected: the reason goes back.
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDERR_FILENO);
        std::string out;
        bool ok = false;
        // No exception may leave the child's branch: it would unwind into the copied caller, and
        // two processes would carry on with the parent's work.
        try {
            ok = work(out);
        } catch (const std::exception& e) {
            out = e.what();
        } catch (...) {
            out = "InChI reading failed";
        }
        const char status = ok ? 'K' : 'E';
        const bool written = WriteAll(channel[1], &status, 1) && WriteAll(channel[1], out.data(), out.size());
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent, which would otherwise print their contents twice. Status 3 tells the parent that
        // the answer is incomplete.
        _exit(written ? 0 : 3);
    }
    // While the parent holds a writing end itself, read would never report the end of the data and
    // each call would wait until the deadline.
    close(channel[1]);
    std::string bytes;
    char buffer[65536];
    bool timedOut = false, broken = false;
    // The limit is read once, so the wait and the message after a timeout name the same number.
    const int limit = InChIReadingDeadlineMs();
    // The steady clock is not moved by changes to the system time, so the deadline stays where it
    // was set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{channel[0], POLLIN, 0};
        // A wait lasts a second at most and the time left is worked out afresh each round. The cap
        // also keeps the value within an int for a long limit.
        const int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            broken = true;
            break;
        }
        if (ready <= 0) continue;
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means the child has closed its end. A read error leaves the loop the same
        // way, and the checks on the exit status and first byte below then judge what arrived.
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // Closing before the wait matters after a read error: a child still writing fails on the
    // closed pipe and ends, where it could otherwise block on a full one while the parent waits
    // for it.
    close(channel[0]);
    // Past the deadline the child is killed; otherwise it closed its end of the pipe as it exited.
    if (timedOut || broken) kill(child, SIGKILL);
    int status = 0;
    // The body is empty on purpose; the call is repeated only when a signal interrupts it.
    // Collecting the status is also what removes the child from the process table.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // This comes before the signal test, because a child killed at the deadline also ends by a
    // signal and would be reported as a library failure.
    if (timedOut) {
        reason = "InChI reading took longer than " + std::to_string(limit) + " ms and was stopped";
        return false;
    }
    if (broken) {
        reason = "InChI reading failed while waiting for its result";
        return false;
    }
    if (WIFSIGNALED(status)) {
        reason = "the InChI library failed on this text (signal " + std::to_string(WTERMSIG(status)) + ")";
        return false;
    }
    // A leading 'K' is not enough, since the child sends it before the data and may fail halfway.
    // Only exit status 0 says that everything was written.
    if (bytes.empty() || (bytes[0] != 'K' && bytes[0] != 'E') || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        reason = "the InChI library failed on this text";
        return false;
    }
    if (bytes[0] == 'E') {
        reason = bytes.size() > 1 ? bytes.substr(1) : "the InChI library failed on this text";
        return false;
    }
    result = bytes.substr(1);
    return true;
}

void SetReason(std::string* out, const std::string& reason) {
    if (out) *out = reason;
}

} // namespace

// Returns a reference, so a caller can set the limit as well as read it. The value is in
// milliseconds, 20 seconds at first, and a change takes effect from the next reading.
int& InChIReadingDeadlineMs() {
    static int deadline = 20000;
    return deadline;
}

// The key is a hash of the text's layers, linear in the text: the size cap bounds it, and it runs here.
std::string InChIKeyFromInChI(const std::string& inchi, std::string* reason) {
    // Only the length is tested here. CheckInChIText looks at the length first, so calling it for
    // a text this long gives exactly the message about size.
    if (inchi.size() > kMaxInChIText) {
        SetReason(reason, CheckInChIText(inchi));
        return {};
    }
    // A key has 27 characters and each extra hash 64, so the buffers leave room for the
    // terminating zero. The two zeros in the call ask for no extra hashes, but the buffers are
    // passed all the same.
    char key[32] = {0}, extra1[72] = {0}, extra2[72] = {0};
    if (const int code = GetINCHIKeyFromINCHI(inchi.c_str(), 0, 0, key, extra1, extra2);
        code != INCHIKEY_OK) {
        SetReason(reason, "the InChI library gives no key for this text (code " + std::to_string(code) + ")");
        return {};
    }
    return key;
}

// Returns null on failure, with the cause in reason if the caller gave one. On success the caller
// owns the document.
PLXDocument* InChIToPLXDocument(const std::string& text, std::string* reason) {
    hv::gPeriodicTable->EnsureLoaded();
    // The check comes before the fork, so a refused text costs no process.
    if (const std::string refusal = CheckInChIText(text); !refusal.empty()) {
        SetReason(reason, refusal);
        return nullptr;
    }
    std::string bytes, why;
    // The work runs in the child's copy of memory, so a document built there is of no use to the
    // parent. It crosses as bytes: written to a sink in the child, sent through the pipe and read
    // again below.
    const bool ok = RunLibraryInChild(
        [&text](std::string& out) {
            std::string message;
            std::unique_ptr<PLXDocument> document(ReadInChIStructure(text, message));
            if (!document) {
                out = message;
                return false;
            }
            PLXStringDataSink sink;
            WritePLXDocument(document.get(), sink);
            out = std::move(sink.data);
            return true;
        },
        bytes, why);
    if (!ok) {
        SetReason(reason, why);
        return nullptr;
    }
    PLXMemoryDataSource source(bytes);
    std::unique_ptr<PLXDocument> document = ReadPLXDocument(source, false);
    if (!document) {
        SetReason(reason, "the structure read from the InChI text could not be passed back");
        return nullptr;
    }
    // The binary form keeps a bond's atoms by their ids; the structure stands on the page, not in a fragment
    // that would join them on reading.
    auto [pages, pagesEnd] = document->GetChildrenByTag(kPLXPageTag);
    for (auto p = pages; p != pagesEnd; ++p) {
        auto [begin, end] = p->second->GetChildrenByTag(kPLXBondTag);
        for (auto it = begin; it != end; ++it) {
            // The casts turn an object of an unexpected class into null. A null bond makes both
            // ends null, so the single test below covers a wrong bond and an end that is not
            // found.
            auto* bond = dynamic_cast<PLXBond*>(it->second);
            auto* from = bond ? dynamic_cast<PLXNode*>(p->second->FindChildByID(bond->beginNodeID)) : nullptr;
            auto* to = bond ? dynamic_cast<PLXNode*>(p->second->FindChildByID(bond->endNodeID)) : nullptr;
            if (!from || !to) {
                SetReason(reason, "the structure read from the InChI text could not be passed back");
                return nullptr;
            }
            // Restores the links between bonds and nodes that the child made with the same call;
            // until then a bond knows its ends only by id.
            bond->Connect(from, to);
        }
    }
    return document.release();
}
