/*
 * Converts between CML text and the exchange document tree, in both directions. Reading goes from
 * the parsed XML in m_document through ToPLXDocument, which numbers all ids first and then builds
 * atoms before bonds, because bonds find their ends through the map of nodes already made.
 * Single-element and white-space-list forms of atoms and bonds both end in the same node and bond
 * builders. Writing happens in the constructor that takes a PLXDocument: it fills m_document, and
 * GetText serialises it. Both directions share m_scale, the points per standard bond length, and
 * turn the y axis (and z in 3D) on the way.
 */
#include "formats/text/CMLDocument.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/DoubleToInt.h"
#include "hvutil/Elements.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"
#include "hvutil/XmlDoc.h"
#include "hvutil/XmlLineEnd.h"
#include "platform/ReadReport.h"

namespace {

// One standard bond length in ångström, both ways.
constexpr double kStandardBond = 1.523;
// The smallest scale (points per standard bond) at which a unit of the exchange coordinates stays below a
// thousandth of an angstrom.
constexpr double kFinestScale = kStandardBond / 65536.0 / 0.001;
constexpr const char* kCMLNamespace = "http://www.xml-cml.org/schema";
// Node marks for a hydrogen drawn as a dot or a dash; WriteMolecule turns them into a real H atom
// with a "W" or "H" bond.
constexpr std::uint16_t kHDot = 0x042E;
constexpr std::uint16_t kHDash = 0x042F;

// Splits at runs of white space, so no piece is empty. A list therefore cannot skip an entry: a
// missing value in the middle shifts the later ones down.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(word);
    return out;
}

// A list shorter than the one that drives the loop yields empty text here, which the builders take
// as "not given".
std::string Piece(const std::vector<std::string>& list, std::size_t i) {
    return i < list.size() ? list[i] : std::string();
}

// An empty text counts as digits, so the caller sorts empty ids out first.
bool IsDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The id text of an element, as the id numbering sees it.
std::string IdText(const CXmlNode& node) {
    // The element's own id attribute wins, then the text of a child whose "builtin" names an id,
    // and last the plural-style attributes of the array form, whose text may be a whole list of
    // ids.
    for (const char* name : {"id", "Id", "ID"})
        if (!node.GetAttribute(name).empty()) return node.GetAttribute(name);
    const std::string& builtin = node.GetAttribute("builtin");
    for (const char* name : {"id", "atomId", "bondId", "ID", "atomID", "bondID", "Id"})
        if (builtin == name) return node.GetText();
    for (const char* name : {"atomId", "atomID", "bondId", "bondID"})
        if (!node.GetAttribute(name).empty()) return node.GetAttribute(name);
    return {};
}

// Gathers the ids of the whole subtree into a sorted set, so duplicates collapse and the numbering
// does not depend on document order. The depth limit keeps the recursion from exhausting the
// stack.
void CollectIds(const CXmlNode& node, std::set<std::string>& ids, int depth) {
    if (depth > 256) throw ffTextError("CML elements are nested too deeply", -1, std::string());
    const std::string text = IdText(node);
    if (!text.empty()) {
        std::size_t start = 0;
        // Every white-space piece; a list that ends in white space adds an empty text as well.
        for (std::size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
                // For "a1 a2" the pieces end at 2 and 5. With one more space at the end, start
                // equals the size at the last step, and substr at that position is valid and gives
                // the empty text.
                if (i > start || i == text.size()) ids.insert(text.substr(start, i - start));
                start = i + 1;
            }
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        CollectIds(*node.GetChildAt(i), ids, depth + 1);
}

// All-numeric ids keep their numbers and the counter continues above the largest; otherwise (and when an
// id is "0", which would mean no ID) the ids are numbered in byte order.
void AssignCMLIds(std::map<std::string, std::uint32_t>& map, std::uint32_t& counter, const CXmlNode& root) {
    std::set<std::string> ids;
    CollectIds(root, ids, 0);
    bool numeric = true;
    std::uint64_t largest = 0;
    for (const std::string& id : ids) {
        if (id.empty()) continue;
        std::uint64_t value = 0;
        // Nine digits at most keep each value below 2^32, so the casts to 32 bits below lose
        // nothing. One id that fails makes the whole set be renumbered, since mixing kept and
        // assigned numbers could collide.
        if (!IsDigits(id) || id.size() > 9 || !hv::ScanStrict(id, value) || value == 0) {
            numeric = false;
            break;
        }
        largest = std::max(largest, value);
    }
    if (numeric) {
        // Ids "3" and "12" stay 3 and 12 and the counter becomes 12, so the next object without an
        // id gets 13. The empty text maps to 0.
        for (const std::string& id : ids) {
            std::uint64_t value = 0;
            if (!id.empty()) hv::ScanStrict(id, value);
            map[id] = static_cast<std::uint32_t>(value);
        }
        counter = std::max<std::uint32_t>(counter, static_cast<std::uint32_t>(largest));
        return;
    }
    // From a counter of 0, "a1", "a10" and "a2" become 1, 2 and 3: byte order puts "a10" before
    // "a2".
    for (const std::string& id : ids)
        map[id] = ++counter;
}

// A text that was not collected is inserted with the number 0 rather than reported; callers that
// need a node must test the result of NodeOf.
std::uint32_t LookUp(std::map<std::string, std::uint32_t>& ids, const std::string& text) {
    return ids[text];
}

// Adds the bond to the fragment, which then owns it, and connects it before order and display are
// set. Both ends must be non-null nodes; BondEnds sees to that for the callers.
void MakeCMLBond(PLXFragment& fragment, const std::string& order, std::uint32_t id, PLXNode* begin,
                 PLXNode* end, const std::string& convention, const std::string& stereo) {
    auto owned = std::make_unique<PLXBond>(id);
    PLXBond* bond = owned.get();
    fragment.AddChild(std::move(owned));
    bond->Connect(begin, end);
    const bool mdl = convention == "MDL";
    auto aromatic = [bond] {
        bond->order = 128;
        bond->display = 1;
        bond->display2 = 1;
    };
    // Bond orders are bit values: 1 single, 2 double, 4 triple, 128 aromatic. The letters and 2
    // and 3 hold under every convention, but 4 to 8 are MDL query codes: 5 is single or double (1
    // + 2 = 3), 6 single or aromatic (129), 7 double or aromatic (130), 8 any (-1). Anything else,
    // an empty text included, gives a single bond.
    if (order == "D" || order == "d" || order == "2")
        bond->order = 2;
    else if (order == "T" || order == "t" || order == "3")
        bond->order = 4;
    else if (order == "A" || order == "a")
        aromatic();
    else if (order == "4" && mdl)
        aromatic();
    else if (!mdl)
        bond->order = 1;
    else if (order == "5")
        bond->order = 3;
    else if (order == "6")
        bond->order = 129;
    else if (order == "7")
        bond->order = 130;
    else if (order == "8")
        bond->order = -1;
    else
        bond->order = 1;
    // Stereo marks apply to single bonds alone. The digits 1, 4 and 6 count as marks just under
    // the MDL convention; displays 6 and 3 are written back as "W" and "H".
    if (bond->order != 1) return;
    if (stereo == "W" || (stereo == "1" && mdl))
        bond->display = 6;
    else if (stereo == "4" && mdl)
        bond->display = 8;
    else if (stereo == "H" || (stereo == "6" && mdl))
        bond->display = 3;
}

// Longer names that begin with MDL, such as "MDLMol", are cut to "MDL", the one spelling
// MakeCMLBond compares with.
std::string ShortConvention(const std::string& convention) {
    return convention.size() > 3 && convention.compare(0, 3, "MDL") == 0 ? std::string("MDL") : convention;
}

// Finds a node by its id text through the id number; null when no atom has been built under that
// number, so atoms must be read before this is of use.
PLXNode* NodeOf(std::map<std::string, std::uint32_t>& ids, std::map<std::uint32_t, PLXNode*>& nodes,
                const std::string& text) {
    auto it = nodes.find(LookUp(ids, text));
    return it == nodes.end() ? nullptr : it->second;
}

// The "atomParity" of an atom (the sign of the determinant over its four "atomRefs4" neighbours, as CML 2
// writers give tetrahedral centres without wedges) as the node's bond ordering: a positive parity is the
// order in which, seen from the first neighbour, the other three run clockwise.
void ReadAtomParities(const CXmlNode& molecule, std::map<std::string, std::uint32_t>& ids,
                      std::map<std::uint32_t, PLXNode*>& nodes) {
    // Runs after the bonds are made, since it matches each reference against the centre's
    // connected neighbours and takes the bond ids from there.
    const CXmlNode* atoms = molecule.FindChild("atomArray");
    if (!atoms) return;
    std::vector<CXmlNode*> children;
    atoms->FindChildren("atom", children);
    for (const CXmlNode* atom : children) {
        const CXmlNode* parity = atom->FindChild("atomParity");
        if (!parity || atom->GetAttribute("id").empty()) continue;
        PLXNode* centre = NodeOf(ids, nodes, atom->GetAttribute("id"));
        const std::vector<std::string> refs = Split(parity->GetAttribute("atomRefs4"));
        const double sign = hv::ParseDoubleStr(parity->GetText());
        // A zero sign covers both a stated parity of 0 and text that yields no number; the atom
        // then keeps whatever ordering it had.
        if (!centre || refs.size() != 4 || sign == 0) continue;
        PLXIDList ordering;
        for (const std::string& ref : refs) {
            const PLXNode* neighbour = NodeOf(ids, nodes, ref);
            // A reference to the centre itself stands for the neighbour that is not drawn, an
            // implied hydrogen or a lone pair, and is entered as bond id 0.
            if (neighbour == centre) {
                ordering.push_back(0);
                continue;
            }
            // neighbours and bonds run in parallel, so index k gives the bond that leads to that
            // neighbour.
            for (std::size_t k = 0; k < centre->neighbours.size(); ++k)
                if (centre->neighbours[k] == neighbour) ordering.push_back(centre->bonds[k]->GetID());
        }
        // A reference to an atom that is not bonded to the centre adds no entry, which leaves
        // fewer than four and drops the parity instead of storing a partial ordering.
        if (ordering.size() != 4) continue;
        // Exchanging two entries reverses the handedness: references over bonds 5, 6, 7, 8 with a
        // parity of -1 are stored as 5, 6, 8, 7.
        if (sign < 0) std::swap(ordering[2], ordering[3]);
        centre->bondOrdering = ordering;
        centre->geometry = 7;
    }
}

// The nodes of a bond's two atom references; none, with a note, when one names no atom of the document.
std::optional<std::pair<PLXNode*, PLXNode*>> BondEnds(std::map<std::string, std::uint32_t>& ids,
                                                      std::map<std::uint32_t, PLXNode*>& nodes,
                                                      const std::string& begin, const std::string& end,
                                                      std::vector<std::string>& notes) {
    PLXNode* first = NodeOf(ids, nodes, begin);
    PLXNode* second = NodeOf(ids, nodes, end);
    if (first && second) return std::pair{first, second};
    // When both ends are missing, the begin reference is the one named in the note.
    const std::string& missing = first ? end : begin;
    notes.push_back(LeftOutBondText("bond " + begin + "-" + end, "id", missing.empty() ? "\"\"" : missing));
    return std::nullopt;
}

// Reads one bond element. References, order and stereo may each come as an attribute or as a child
// marked with "builtin". A bond with an unknown end is left out with a note, and the rest of the
// molecule is still read.
void ReadCMLBond(PLXFragment& fragment, const CXmlNode& bond, const CXmlNode& molecule,
                 std::map<std::string, std::uint32_t>& ids, std::map<std::uint32_t, PLXNode*>& nodes,
                 std::uint32_t& counter, std::vector<std::string>& notes) {
    const std::string& idText = bond.GetAttribute("id");
    // The number is taken before the ends are checked, so a bond that is left out still uses up a
    // counter value.
    const std::uint32_t id = !idText.empty() ? LookUp(ids, idText) : ++counter;
    std::string beginRef, endRef;
    for (int i = 0; i < bond.GetChildCount(); ++i) {
        const CXmlNode& child = *bond.GetChildAt(i);
        if (child.GetAttribute("builtin") != "atomRef") continue;
        // The first non-empty atomRef child is the begin atom; of the later ones the last is the
        // end atom.
        if (beginRef.empty())
            beginRef = child.GetText();
        else
            endRef = child.GetText();
    }
    // One missing end discards both, and the pair is taken from atomRefs2 ("a1 a2") so that the
    // two ends come from the same source.
    if (beginRef.empty() || endRef.empty()) {
        const std::vector<std::string> refs = Split(GetCMLValue(&bond, "atomRefs2"));
        beginRef = Piece(refs, 0);
        endRef = Piece(refs, 1);
    }
    // The bond's own convention goes before the molecule's. It decides how the digits in order and
    // stereo are understood.
    std::string convention = GetCMLValue(&bond, "convention");
    if (convention.empty()) convention = GetCMLValue(&molecule, "convention");
    convention = ShortConvention(convention);
    const std::string order = GetCMLValue(&bond, "order");
    std::string stereo = GetCMLValue(&bond, "stereo");
    // A child with builtin "bondStereo" may hold its code in conventionValue and name its own
    // convention, which then replaces the one found above, for the order as well.
    if (stereo.empty()) stereo = GetCMLValue(&bond, "bondStereo", 0, &convention);
    // CML 2 writes the wedge as a child element of that name.
    if (stereo.empty())
        if (const CXmlNode* child = bond.FindChild("bondStereo")) stereo = child->GetText();
    if (const auto ends = BondEnds(ids, nodes, beginRef, endRef, notes))
        MakeCMLBond(fragment, order, id, ends->first, ends->second, convention, stereo);
}

// Gives the node a text label as a child object; the label takes the next free id from the
// counter.
void AddText(PLXNode& node, std::uint32_t& counter, const std::string& text) {
    auto label = std::make_unique<PLXText>(++counter);
    label->SetText(PLXString(text));
    node.AddChild(std::move(label));
}

} // namespace

// Looks a value up in both CML styles: first as an attribute of that name, then as a child whose
// "builtin" attribute is the name. occurrence skips that many matching children and has no bearing
// on the attribute. convention, if given, is changed when a conventionValue with its own
// convention is used.
std::string GetCMLValue(const CXmlNode* node, const std::string& name, int occurrence,
                        std::string* convention) {
    if (!node) return {};
    if (const std::string& value = node->GetAttribute(name); !value.empty()) return value;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CXmlNode* child = node->GetChildAt(i);
        if (child->GetAttribute("builtin") != name) continue;
        if (occurrence > 0) {
            --occurrence;
            continue;
        }
        // A matching child with neither text nor conventionValue does not end the search; the next
        // matching one is tried.
        if (!child->GetText().empty()) return child->GetText();
        const std::string value = GetCMLValue(child, "conventionValue");
        if (!value.empty()) {
            const std::string childConvention = GetCMLValue(child, "convention");
            if (convention && !childConvention.empty()) *convention = childConvention;
            return value;
        }
    }
    return {};
}

// Parses the stream and keeps the XML tree. An error text recorded by the parser is not raised
// here but by ToPLXDocument.
std::unique_ptr<CMLDocument> CMLDocument::Load(std::istream& stream) {
    std::unique_ptr<CMLDocument> cml(new CMLDocument());
    cml->m_document = std::make_unique<CXmlDoc>();
    cml->m_document->Load(stream);
    return cml;
}

CMLDocument::~CMLDocument() = default;

// Turns ångströms into the 16.16 fixed-point units of the exchange format: at 30 points a bond,
// "1.523" gives about 30 * 65536 = 1,966,080. It also records the largest distance seen in
// m_farthest, which ToPLXDocument uses to decide on a second pass.
std::int32_t CMLDocument::ParseCoordinate(const std::string& text) const {
    const double angstrom = hv::ParseDoubleStr(text);
    // An infinite value is kept out of the maximum, as it would push the scale of the whole
    // drawing down to its floor.
    if (std::isfinite(angstrom)) m_farthest = std::max(m_farthest, std::fabs(angstrom));
    const double value = angstrom * m_scale * 65536.0 / kStandardBond;
    // Held inside the range whose negation (y and z are turned) stays in range too.
    if (!(value > -2147483647.0 && value < 2147483647.0))
        return value > 0 ? INT32_MAX : value < 0 ? -INT32_MAX : 0;
    return static_cast<std::int32_t>(value);
}

// The inverse of ParseCoordinate: at a scale of 30, 1,966,080 gives 1.523 again.
std::string CMLDocument::FormatCoordinate(std::int32_t value) const {
    return hv::DoubleToString(value / m_scale / 65536.0 * kStandardBond);
}

namespace {
// The turned axis of a coordinate, the most negative value held at the most positive one.
std::int32_t Turned(std::int32_t value) {
    // Plain negation of INT32_MIN overflows, which is undefined for a signed integer.
    return value == INT32_MIN ? INT32_MAX : -value;
}
} // namespace

// Builds a document with a single page, which the caller owns. It returns null when no XML is held
// and throws ffTextError for a parse error or a missing root.
PLXDocument* CMLDocument::ToPLXDocument(std::vector<std::string>* notes) const {
    if (!m_document) return nullptr;
    if (!m_document->GetErrorText().empty()) throw ffTextError(m_document->GetErrorText(), -1, std::string());
    if (!m_document->GetRoot()) throw ffTextError("The CML text holds no root element.", -1, std::string());
    // MakeNode looks element symbols up in this table, so it has to be loaded before any molecule
    // is read.
    hv::gPeriodicTable->EnsureLoaded();
    auto document = std::make_unique<PLXDocument>(0);
    auto page = std::make_unique<PLXPage>(0);
    PLXPage* raw = page.get();
    document->AddChild(std::move(page));
    std::uint32_t counter = 0;
    std::vector<std::string> leftOut;
    m_farthest = 0.0;
    // Remembers how many notes the caller already had, so that a second pass can drop the notes of
    // the first without touching those.
    const std::size_t noted = notes ? notes->size() : 0;
    ReadMolecules(*raw, counter, notes ? *notes : leftOut);
    // At 30 points a bond the exchange coordinates reach about 1,660 A from the origin: a wider drawing (a
    // chain of a few thousand atoms) is read again at the scale that holds it, which the document gives as
    // its bond length, rather than piling every atom beyond onto the edge. The scale stays fine enough for
    // a thousandth of an angstrom; coordinates farther still are held at the edge as before.
    const double largest = 0.99 * 2147483647.0 * kStandardBond / 65536.0;
    if (m_farthest * m_scale > largest) {
        // For a farthest atom at 3,000 Å the scale becomes about 49,400 / 3,000 = 16.5 points a
        // bond. The lower bound takes over at a little over two million ångströms.
        const auto bondLength =
            static_cast<std::int32_t>(std::max(largest / m_farthest, kFinestScale) * 65536.0);
        // The scale is derived again from the truncated integer, so coordinates are computed with
        // exactly the bond length the document states.
        m_scale = bondLength / 65536.0;
        // The second pass starts from nothing: new document and page, counter back at 0, notes of
        // the first pass removed. Otherwise ids would go on from the first pass and notes would
        // appear twice.
        document = std::make_unique<PLXDocument>(0);
        document->bondLength = bondLength;
        page = std::make_unique<PLXPage>(0);
        raw = page.get();
        document->AddChild(std::move(page));
        counter = 0;
        leftOut.clear();
        if (notes) notes->resize(noted);
        ReadMolecules(*raw, counter, notes ? *notes : leftOut);
    }
    return document.release();
}

// Accepts a molecule as the root, or a cml element as the root, its child or its grandchild; with
// none of these the page stays empty. ids and nodes are shared by all molecules of the document,
// so a reference can reach an atom of an earlier molecule.
void CMLDocument::ReadMolecules(PLXPage& page, std::uint32_t& counter,
                                std::vector<std::string>& notes) const {
    const CXmlNode* root = m_document->GetRoot();
    IdMap ids;
    NodeMap nodes;
    if (root->GetName() == "molecule") {
        // All ids are numbered before anything is built, so the counter is already above them when
        // objects without an id draw from it.
        AssignCMLIds(ids, counter, *root);
        page.AddChild(ReadMolecule(*root, ids, nodes, counter, notes));
        return;
    }
    const CXmlNode* cml = root->GetName() == "cml" ? root : root->FindChild("cml");
    for (int i = 0; !cml && i < root->GetChildCount(); ++i)
        cml = root->GetChildAt(i)->FindChild("cml");
    if (!cml) return;
    AssignCMLIds(ids, counter, *cml);
    // Just the direct molecule children are read; a molecule nested inside another is not visited.
    for (int i = 0; i < cml->GetChildCount(); ++i) {
        const CXmlNode* child = cml->GetChildAt(i);
        if (child->GetName() == "molecule") page.AddChild(ReadMolecule(*child, ids, nodes, counter, notes));
    }
}

// Builds one fragment in a fixed order: atoms, bonds, parities, then a last pass over the nodes
// that depends on the finished connections. The returned fragment is handed to the caller to own.
PLXFragment* CMLDocument::ReadMolecule(const CXmlNode& molecule, IdMap& ids, NodeMap& nodes,
                                       std::uint32_t& counter, std::vector<std::string>& notes) const {
    const std::string& idText = molecule.GetAttribute("id");
    auto fragment = std::make_unique<PLXFragment>(!idText.empty() ? LookUp(ids, idText) : ++counter);
    if (const CXmlNode* atoms = molecule.FindChild("atomArray")) {
        std::vector<CXmlNode*> children;
        if (atoms->FindChildren("atom", children) > 0) {
            for (const CXmlNode* atom : children)
                fragment->AddChild(ReadAtom(*atom, ids, nodes, counter));
        } else {
            std::vector<std::string> idList;
            // The array form: each property is one list for all atoms, and entry i of each list
            // belongs to atom i. The first spelling of the id name that yields a non-empty list is
            // used.
            for (const char* name : {"id", "Id", "ID", "atomId", "atomID"}) {
                idList = Split(GetCMLValue(atoms, name));
                if (!idList.empty()) break;
            }
            const auto elements = Split(GetCMLValue(atoms, "elementType"));
            const auto hydrogens = Split(GetCMLValue(atoms, "hydrogenCount"));
            const auto charges = Split(GetCMLValue(atoms, "formalCharge"));
            std::string isotopeText = GetCMLValue(atoms, "isotope");
            if (isotopeText.empty()) isotopeText = GetCMLValue(atoms, "isotopeNumber");
            const auto isotopes = Split(isotopeText);
            const auto x2 = Split(GetCMLValue(atoms, "x2")), y2 = Split(GetCMLValue(atoms, "y2"));
            const auto x3 = Split(GetCMLValue(atoms, "x3")), y3 = Split(GetCMLValue(atoms, "y3")),
                       z3 = Split(GetCMLValue(atoms, "z3"));
            // The element list sets the number of atoms; surplus entries in the other lists are
            // ignored and missing ones read as not given.
            for (std::size_t i = 0; i < elements.size() && !elements[i].empty(); ++i) {
                const std::string id = Piece(idList, i);
                const std::uint32_t number = !id.empty() ? LookUp(ids, id) : ++counter;
                fragment->AddChild(MakeNode(number, Piece(x2, i), Piece(y2, i), Piece(x3, i), Piece(y3, i),
                                            Piece(z3, i), elements[i], Piece(charges, i), Piece(hydrogens, i),
                                            Piece(isotopes, i), nodes, counter));
            }
        }
    }
    // Needs the nodes registered by the atoms above, since a bond to an unregistered atom is left
    // out.
    if (const CXmlNode* bonds = molecule.FindChild("bondArray")) {
        std::vector<CXmlNode*> children;
        if (bonds->FindChildren("bond", children) > 0) {
            for (const CXmlNode* bond : children)
                ReadCMLBond(*fragment, *bond, molecule, ids, nodes, counter, notes);
        } else {
            std::vector<std::string> idList, begins, ends;
            for (const char* name : {"id", "Id", "ID", "bondId", "bondID"}) {
                idList = Split(GetCMLValue(bonds, name));
                if (!idList.empty()) break;
            }
            // The two ends come as two lists, under several names tried in turn. In this form
            // atomRefs2 is the list of all end atoms, whereas on a single bond element it is the
            // pair of that bond.
            begins = Split(GetCMLValue(bonds, "atomRef", 0));
            if (begins.empty()) begins = Split(GetCMLValue(bonds, "atomRefs", 0));
            if (begins.empty()) begins = Split(GetCMLValue(bonds, "atomRef1"));
            if (begins.empty()) begins = Split(GetCMLValue(bonds, "atomRefs1"));
            ends = Split(GetCMLValue(bonds, "atomRef", 1));
            if (ends.empty()) ends = Split(GetCMLValue(bonds, "atomRefs", 1));
            if (ends.empty()) ends = Split(GetCMLValue(bonds, "atomRef2"));
            if (ends.empty()) ends = Split(GetCMLValue(bonds, "atomRefs2"));
            const auto orders = Split(GetCMLValue(bonds, "order"));
            const auto stereos = Split(GetCMLValue(bonds, "stereo"));
            const std::string convention = ShortConvention(GetCMLValue(&molecule, "convention"));
            for (std::size_t i = 0; i < begins.size() && !begins[i].empty(); ++i) {
                const std::string id = Piece(idList, i);
                const std::uint32_t number = !id.empty() ? LookUp(ids, id) : ++counter;
                if (const auto bondEnds = BondEnds(ids, nodes, begins[i], Piece(ends, i), notes))
                    MakeCMLBond(*fragment, Piece(orders, i), number, bondEnds->first, bondEnds->second,
                                convention, Piece(stereos, i));
            }
        }
    }
    ReadAtomParities(molecule, ids, nodes);
    for (auto [it, end] = fragment->GetChildrenByTag(kPLXNodeTag); it != end; ++it) {
        PLXNode& node = *static_cast<PLXNode*>(it->second);
        const bool plainCarbon = node.element == 6 && node.charge == 0 && node.isotope == 0;
        // Two kinds of plain carbon get a visible label: one without bonds ("CH4") and one between
        // two double bonds ("C"), as in the middle of an allene. This needs all bonds to be in
        // place.
        if (node.bonds.empty() && node.nodeType == 1 && plainCarbon) {
            AddText(node, counter, "CH4");
        } else if (node.bonds.size() == 2 && node.bonds[0]->order == 2 && node.bonds[1]->order == 2 &&
                   plainCarbon) {
            AddText(node, counter, "C");
        }
        // CML counts all hydrogens, while the node counts those not drawn as atoms. A
        // hydrogenCount of 3 with one H neighbour leaves 2; the count stops at 0, and 0xFFFF means
        // that none was given.
        if (node.numHydrogens != 0xFFFF)
            for (const PLXNode* neighbour : node.neighbours)
                if (neighbour->element == 1 && node.numHydrogens > 0) --node.numHydrogens;
    }
    return fragment.release();
}

// Reads one atom element, from attributes or builtin children, and passes the texts on to
// MakeNode.
PLXNode* CMLDocument::ReadAtom(const CXmlNode& atom, IdMap& ids, NodeMap& nodes,
                               std::uint32_t& counter) const {
    const std::string& idText = atom.GetAttribute("id");
    const std::uint32_t id = !idText.empty() ? LookUp(ids, idText) : ++counter;
    std::string x2 = GetCMLValue(&atom, "x2"), y2 = GetCMLValue(&atom, "y2");
    // If either coordinate is missing both are taken from the combined xy2 value, so x and y never
    // come from different sources; xyz3 below works the same way.
    if (x2.empty() || y2.empty()) {
        const auto xy = Split(GetCMLValue(&atom, "xy2"));
        x2 = Piece(xy, 0);
        y2 = Piece(xy, 1);
    }
    std::string x3 = GetCMLValue(&atom, "x3"), y3 = GetCMLValue(&atom, "y3"), z3 = GetCMLValue(&atom, "z3");
    if (x3.empty() || y3.empty() || z3.empty()) {
        const auto xyz = Split(GetCMLValue(&atom, "xyz3"));
        x3 = Piece(xyz, 0);
        y3 = Piece(xyz, 1);
        z3 = Piece(xyz, 2);
    }
    std::string isotope = GetCMLValue(&atom, "isotope");
    if (isotope.empty()) isotope = GetCMLValue(&atom, "isotopeNumber");
    return MakeNode(id, x2, y2, x3, y3, z3, GetCMLValue(&atom, "elementType"),
                    GetCMLValue(&atom, "formalCharge"), GetCMLValue(&atom, "hydrogenCount"), isotope, nodes,
                    counter);
}

// Builds a node from texts, where an empty text means "not given", and registers it in nodes for
// the bonds to find. The caller takes ownership; the map keeps a plain pointer. A second atom with
// the same number replaces the first in the map.
PLXNode* CMLDocument::MakeNode(std::uint32_t id, const std::string& x2, const std::string& y2,
                               const std::string& x3, const std::string& y3, const std::string& z3,
                               const std::string& element, const std::string& charge,
                               const std::string& hydrogens, const std::string& isotope, NodeMap& nodes,
                               std::uint32_t& counter) const {
    auto node = std::make_unique<PLXNode>(id);
    // A position is set when all its parts are present. y is turned because page coordinates run
    // downwards; in 3D z is turned along with it, since flipping one axis alone would mirror the
    // molecule and invert its stereochemistry.
    if (!x2.empty() && !y2.empty()) node->SetPosition(ParseCoordinate(x2), -ParseCoordinate(y2));
    if (!x3.empty() && !y3.empty() && !z3.empty())
        node->SetPosition3D(ParseCoordinate(x3), -ParseCoordinate(y3), -ParseCoordinate(z3));
    if (element == "R") {
        node->nodeType = 7;
        node->genericNickname = "R";
    } else {
        std::size_t length = 0;
        const int number = hv::gPeriodicTable->LookupSymbol(element, &length, true);
        // The symbol must cover the whole text. A text that matches in part or not at all is kept
        // as a label on the node rather than lost.
        if (number != 0 && length == element.size()) {
            node->nodeType = 1;
            node->element = static_cast<std::uint16_t>(number);
        } else {
            AddText(*node, counter, element);
        }
    }
    // The charge sits in the top 8 bits: 2 becomes 33,554,432 and -1 becomes 0xFF000000. The shift
    // is done unsigned because shifting a negative value left was undefined before C++20;
    // WriteMolecule shifts right by 24 to get the number back.
    if (!charge.empty())
        node->charge = static_cast<std::int32_t>(static_cast<std::uint32_t>(hv::ParseIntStr(charge)) << 24);
    if (!hydrogens.empty()) node->numHydrogens = static_cast<std::uint16_t>(hv::ParseIntStr(hydrogens));
    // The isotope may be a fractional mass, so half is added before the conversion to an integer:
    // 13.00335 becomes 13.50335.
    if (!isotope.empty())
        node->isotope = static_cast<std::int16_t>(hv::DoubleToIntX86(hv::ParseDoubleStr(isotope) + 0.5));
    nodes[id] = node.get();
    return node.release();
}

// Writes the first page of the document into a new XML tree. Without a page m_document stays null
// and GetText gives an empty text.
CMLDocument::CMLDocument(const PLXDocument& document) {
    hv::gPeriodicTable->EnsureLoaded();
    const PLXPage* page = nullptr;
    for (auto [it, end] = document.GetChildrenByTag(PLXPage::kTag); it != end; ++it) {
        page = static_cast<const PLXPage*>(it->second);
        break;
    }
    if (!page) return;
    // The document's own bond length sets the scale, so a standard bond comes out at 1.523 Å
    // whatever size it was drawn at. A zero or negative length falls back to 30 points, as a
    // division by it would spoil every coordinate.
    if (document.bondLength) m_scale = *document.bondLength / 65536.0;
    if (!(m_scale > 0)) m_scale = 30.0;
    m_document = std::make_unique<CXmlDoc>();
    m_document->AddProcessingInstruction("xml", "version=\"1.0\"");
    std::vector<const PLXFragment*> fragments;
    PLXTagIterator all(page, kPLXFragmentTag);
    while (PLXObject* f = all.Next())
        fragments.push_back(static_cast<const PLXFragment*>(f));
    // Fragments inside named alternative groups follow those found on the page itself.
    PLXTagIterator groups(page, PLXNamedAlternativeGroup::kTag);
    while (PLXObject* g = groups.Next()) {
        PLXTagIterator inner(g, kPLXFragmentTag);
        while (PLXObject* f = inner.Next())
            fragments.push_back(static_cast<const PLXFragment*>(f));
    }
    if (fragments.empty()) return;
    // A single fragment becomes the root molecule, several are wrapped in a cml element;
    // ReadMolecules accepts both shapes.
    if (fragments.size() == 1) {
        CXmlNode* root = m_document->CreateRoot("molecule");
        root->SetAttribute("xmlns", kCMLNamespace);
        WriteMolecule(*root, *fragments.front());
        return;
    }
    CXmlNode* root = m_document->CreateRoot("cml");
    root->SetAttribute("xmlns", kCMLNamespace);
    for (const PLXFragment* fragment : fragments)
        WriteMolecule(*root->AddChild("molecule"), *fragment);
}

// Writes the atoms first and the bonds after them. A fragment without nodes leaves the molecule
// element empty.
void CMLDocument::WriteMolecule(CXmlNode& molecule, const PLXFragment& fragment) const {
    auto [first, last] = fragment.GetChildrenByTag(kPLXNodeTag);
    if (first == last) return;
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    CXmlNode* atoms = molecule.AddChild("atomArray");
    // Created at first need, either by a hydrogen dot or dash in the atom loop or by the first
    // real bond, so a molecule without bonds gets no empty bondArray.
    CXmlNode* bonds = nullptr;
    for (auto it = first; it != last; ++it) {
        const PLXNode& node = *static_cast<const PLXNode*>(it->second);
        // The letter is needed because an XML id may not begin with a digit. Bonds use "b" and
        // added hydrogens "H", which keeps the three apart when their numbers are equal.
        const std::string id = "a" + hv::UIntToString(node.GetID());
        if (node.nodeType == 3 || node.nodeType > 13) continue;
        CXmlNode* atom = atoms->AddChild("atom");
        atom->SetAttribute("id", id);
        if (node.nodeType == 1)
            atom->SetAttribute("elementType", table.HasElementData(node.element)
                                                  ? table.GetElementByIndex(node.element).symbol
                                                  : "R");
        else if (node.nodeType == 10 || node.nodeType == 11)
            atom->SetAttribute("elementType", "Du");
        else
            atom->SetAttribute("elementType", "R");
        if (node.nodeType == 12) {
            atom = atoms->AddChild("atom");
            atom->SetAttribute("elementType", "Du");
        }
        const bool explicitH = GetNodeLabelText(node).empty() &&
                               (node.hydrogenDotOrDash == kHDot || node.hydrogenDotOrDash == kHDash) &&
                               !node.neighbours.empty();
        if (node.charge != 0) atom->SetAttribute("formalCharge", hv::IntToString(node.charge >> 24));
        if (node.isotope != 0) atom->SetAttribute("isotope", hv::IntToString(node.isotope));
        if (node.numHydrogens != 0xFFFF) {
            // Adds the hydrogens drawn as atoms back to the count, the reverse of the subtraction
            // in ReadMolecule.
            int count = node.numHydrogens;
            for (const PLXNode* neighbour : node.neighbours)
                if (neighbour->element == 1) ++count;
            if (explicitH && count >= 1) --count;
            atom->SetAttribute("hydrogenCount", hv::IntToString(count));
        }
        if (node.Has(PLXGraphicObject::kHasPosition3D)) {
            atom->SetAttribute("x3", FormatCoordinate(node.position3D.x));
            atom->SetAttribute("y3", FormatCoordinate(Turned(node.position3D.y)));
            atom->SetAttribute("z3", FormatCoordinate(Turned(node.position3D.z)));
        }
        if (node.Has(PLXGraphicObject::kHasPosition)) {
            atom->SetAttribute("x2", FormatCoordinate(node.position.x));
            atom->SetAttribute("y2", FormatCoordinate(Turned(node.position.y)));
        }
        // The hydrogen of an H-dot or H-dash goes in the widest gap between the neighbours; a node without
        // neighbours has no gap and gets none.
        if (explicitH) {
            // The angle and distance are in page coordinates, so the new point is computed there
            // and y is turned on writing. The 3D x and y serve as the origin when there is no 2D
            // position.
            std::int32_t distance = 0;
            const double theta = WidestGapDirection(node, &distance);
            double x0 = 0, y0 = 0;
            if (node.Has(PLXGraphicObject::kHasPosition))
                x0 = node.position.x, y0 = node.position.y;
            else if (node.Has(PLXGraphicObject::kHasPosition3D))
                x0 = node.position3D.x, y0 = node.position3D.y;
            CXmlNode* h = atoms->AddChild("atom");
            const std::string hid = "H" + hv::UIntToString(node.GetID());
            h->SetAttribute("id", hid);
            h->SetAttribute("elementType", "H");
            h->SetAttribute("x2", FormatCoordinate(hv::DoubleToIntX86(x0 + distance * std::cos(theta))));
            h->SetAttribute("y2", FormatCoordinate(hv::DoubleToIntX86(-(y0 + distance * std::sin(theta)))));
            if (!bonds) bonds = molecule.AddChild("bondArray");
            CXmlNode* bond = bonds->AddChild("bond");
            // This bond carries no order, which the reader takes as single, and names the real
            // atom first, so the mark starts there.
            bond->SetAttribute("atomRefs2", id + " " + hid);
            bond->SetAttribute("bondStereo", node.hydrogenDotOrDash == kHDot ? "W" : "H");
        }
    }
    auto [bondFirst, bondLast] = fragment.GetChildrenByTag(kPLXBondTag);
    if (bondFirst != bondLast && !bonds) bonds = molecule.AddChild("bondArray");
    for (auto it = bondFirst; it != bondLast; ++it) {
        const PLXBond& bond = *static_cast<const PLXBond*>(it->second);
        // A bond that lacks the id of one of its ends cannot be expressed as a pair of references.
        if (bond.beginNodeID == 0 || bond.endNodeID == 0) continue;
        // Bonds of order 4096 that end at a metal or at boron (element 5) are left out; the others
        // of that order are written as double below.
        if (bond.order == 4096 && bond.endNode &&
            (IsMetalElement(bond.endNode->element) || bond.endNode->element == 5))
            continue;
        CXmlNode* element = bonds->AddChild("bond");
        element->SetAttribute("id", "b" + hv::UIntToString(bond.GetID()));
        // Orders without a match below are written as single, including the combined MDL query
        // orders that MakeCMLBond can produce.
        std::string order = "1";
        if (bond.order == 2 || bond.order == 4096)
            order = "2";
        else if (bond.order == 4 || bond.order == 256)
            order = "3";
        else if (bond.order == 128)
            order = "A";
        element->SetAttribute("order", order);
        std::uint32_t begin = bond.beginNodeID, end = bond.endNodeID;
        if (order == "1") {
            // CML has no mark for a bond whose stereo starts at its end atom, so for displays 4, 7
            // and 10 the ends are exchanged: display 7 from node 3 to node 8 is written as "W"
            // with the references "a8 a3".
            const int d = bond.display;
            if (d == 1 || d == 2 || d == 3) {
                element->SetAttribute("bondStereo", "H");
            } else if (d == 4) {
                element->SetAttribute("bondStereo", "H");
                std::swap(begin, end);
            } else if (d == 5 || d == 6 || d == 9) {
                element->SetAttribute("bondStereo", "W");
            } else if (d == 7 || d == 10) {
                element->SetAttribute("bondStereo", "W");
                std::swap(begin, end);
            }
        }
        // Written after the display is handled, as begin and end may have been exchanged there.
        element->SetAttribute("atomRefs2", "a" + hv::UIntToString(begin) + " a" + hv::UIntToString(end));
        // The wedge also as the child element that CML 2 readers look for.
        if (const std::string& stereo = element->GetAttribute("bondStereo"); !stereo.empty())
            element->AddChildWithText("bondStereo", stereo);
    }
}

// Gives the tree as XML text; empty when there is no tree at all, which is the case after
// constructing from a document without a page.
std::string CMLDocument::GetText() const {
    if (!m_document) return {};
    std::ostringstream out;
    // A document without molecules is the declaration alone.
    if (!m_document->GetRoot()) return "<?xml version=\"1.0\"?>" + GetXmlLineEnd();
    m_document->Write(out);
    return out.str();
}
