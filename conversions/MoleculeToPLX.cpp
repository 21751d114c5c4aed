/*
 * Converts a molecule or reaction into an exchange document. The constructor works out the
 * transform to page coordinates; Convert then splits the atoms into connected pieces and writes a
 * fragment for each, first nodes, then bonds, then what refers to them by ID, such as attachments
 * and stereo orderings. A Scope ties the atoms and bonds of one molecule to the objects made for
 * them. Superatoms and R-group members are molecules of their own and run through the same steps
 * recursively in a fresh Scope. Geometry objects and constraints come after the atoms they are
 * based on.
 */
#include "conversions/MoleculeToPLX.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>

#include "chemcore/molutil/mkBoxes.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "hvutil/PseudoElementTable.h"

namespace {

constexpr double kAngstromPerBond = 1.523;
constexpr std::int32_t kBondLength = 30 * 65536;
// The page the structure is fitted into, in the molecule's units after scaling (30 to 6120 points across,
// 30 to 7920 down).
constexpr double kBoxRight = 310.692, kBoxBottom = 402.072;

// Node types, displays and other enumerated values of the format.
enum : std::int32_t {
    kUnspecified = 0,
    kElement = 1,
    kElementList = 2,
    kFragmentNode = 5,
    kGenericNickname = 7,
    kAnonymousAlternative = 8,
    kNamedAlternative = 9,
    kMultiAttachment = 10,
    kVariableAttachment = 11,
    kExternalConnection = 12,
    kLinkNode = 13,
};
constexpr std::int32_t kTetrahedral = 7;
constexpr std::uint16_t kFreeSites = 0x0423, kSubstituentsUpTo = 0x0435, kSubstituentsExactly = 0x0436;
constexpr std::int32_t kDashDisplay = 1;
constexpr std::int32_t kPLXDisplayWavy = 8;
// The node's CIP type "u": a stereocentre of unspecified configuration.
constexpr std::int32_t kPLXAtomStereoUnspecified = 6;
constexpr std::uint32_t kSymbolAbsolute = 11;

constexpr std::int32_t kTextAtom = 232, kGenericX = 222, kGenericQ = 223, kGenericM = 224;

// Checks the range before the slot, because an atom number may be out of range and a valid one may
// still hold no atom.
bool Present(const mkMolecule& molecule, int atom) {
    return atom >= 0 && atom < molecule.GetNA() && molecule.GetAtom(atom) != nullptr;
}

// A bond returned from here has two existing end atoms, so callers may dereference them. It may
// still join an atom to itself; Index drops that case.
const mkBond* SoundBond(const mkMolecule& molecule, int k) {
    const mkBond* bond = molecule.GetBond(k);
    if (!bond || !Present(molecule, bond->m_iatm1) || !Present(molecule, bond->m_iatm2)) return nullptr;
    return bond;
}

using Adjacency = std::vector<std::vector<std::pair<int, int>>>;

// Takes the connected piece of `left` that holds its lowest member out of `left`: its atoms in ascending
// order.
std::vector<int> TakeComponent(const Adjacency& adjacency, mkSet& left) {
    // Needs a set that is not empty; the callers test this first.
    std::vector<int> component{left.Next()};
    left.SetMember(component.back(), false);
    // The vector serves as result and work queue at once, and is walked by index because it grows
    // during the loop. An atom leaves `left` as soon as it is found, so a ring does not enter it
    // twice.
    for (std::size_t next = 0; next < component.size(); ++next)
        for (const auto& [b, k] : adjacency[std::size_t(component[next])])
            if (left.IsMember(b)) {
                left.SetMember(b, false);
                component.push_back(b);
            }
    // Nodes are later made in this order, so their IDs rise with the atom numbers.
    std::sort(component.begin(), component.end());
    return component;
}

// The values are bits, so the orders of a query bond can be joined: single or double is 1 | 2 = 3.
// Any order is -1, which has every bit set; an unknown order counts as single.
std::int32_t OrderBits(std::int32_t order) {
    switch (order) {
    case kmkOrderAny:
        return -1;
    case kmkOrderSingle:
        return 1;
    case kmkOrderDouble:
        return 2;
    case kmkOrderTriple:
        return 4;
    case kmkOrderFourth:
        return 8;
    case kmkOrderDative:
        return 4096;
    case kmkOrderDeloc:
        return 128;
    default:
        return 1;
    }
}

// The position in the table is the molecule's code and the entry is the document's: code 1 becomes
// 6 and code 7 becomes 1. A code outside 0 to 9 is drawn plain.
std::int32_t DisplayOf(std::int32_t gstereo) {
    static constexpr std::int32_t kDisplays[] = {0, 6, 3, 8, 2, 5, 9, 1, 13, 14};
    return gstereo >= 0 && gstereo <= 9 ? kDisplays[gstereo] : 0;
}

// The numbers agree except that 4 and 5 are exchanged; a status outside 0 to 7 becomes 0.
std::int32_t ParticipationOf(std::int32_t status) {
    static constexpr std::int32_t kValues[] = {0, 1, 2, 3, 5, 4, 6, 7};
    return status >= 0 && status <= 7 ? kValues[status] : 0;
}

// The current local time as "Dec 16 20:34:00 2026": the standard layout without weekday and line break.
std::string TimeText() {
    // localtime_r fills the caller's own structure, so calls on several threads do not share a
    // buffer. The layout pads a one-digit day with a space.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%b %e %H:%M:%S %Y", &local);
    return text;
}

} // namespace

std::unique_ptr<PLXDocument> MoleculeToPLXDocument(const mkMolecule& molecule, const char* prefix,
                                                   std::vector<std::uint32_t>* atomIDs,
                                                   std::vector<std::uint32_t>* bondIDs, std::uint32_t flags,
                                                   bool raiseErrors) {
    // The constructor already computes the transform and can throw, so it stands inside the block
    // too. After a failure the caller's ID vectors may be partly filled.
    try {
        MolToPLXConverter converter(molecule, prefix, atomIDs, bondIDs, flags);
        converter.Convert();
        return converter.TakeDocument();
    } catch (const std::exception&) {
        if (raiseErrors) throw;
        return nullptr;
    }
}

MolToPLXConverter::MolToPLXConverter(const mkMolecule& molecule, const char* prefix,
                                     std::vector<std::uint32_t>* atomIDs, std::vector<std::uint32_t>* bondIDs,
                                     std::uint32_t flags)
    : molecule_(const_cast<mkMolecule&>(molecule)), prefix_(prefix ? prefix : ""),
      hasPrefix_(prefix != nullptr), flags_(flags), atomIDs_(atomIDs ? atomIDs : &ownAtomIDs_),
      bondIDs_(bondIDs ? bondIDs : &ownBondIDs_) {
    // Vectors passed in lose their old content. Afterwards 0 means that nothing was made for that
    // atom or bond, and the size equals the molecule's count.
    atomIDs_->assign(std::size_t(molecule.GetNA()), 0);
    bondIDs_->assign(std::size_t(molecule.GetNB()), 0);
    SetUpTransform();
}

MolToPLXConverter::~MolToPLXConverter() = default;

std::unique_ptr<PLXDocument> MolToPLXConverter::TakeDocument() {
    // The document moves out to the caller, so a second call returns null.
    return std::move(document_);
}

// Lists each sound bond under both of its ends, in bond order. Bonds with a missing end and bonds
// from an atom to itself are left out, so code that walks the adjacency can dereference both atoms
// without a check.
void MolToPLXConverter::Index(Scope& scope, mkMolecule& molecule) {
    scope.molecule = &molecule;
    scope.adjacency.assign(std::size_t(molecule.GetNA()), {});
    for (int k = 0; k < molecule.GetNB(); ++k)
        if (const mkBond* b = SoundBond(molecule, k); b && b->m_iatm1 != b->m_iatm2) {
            scope.adjacency[std::size_t(b->m_iatm1)].emplace_back(b->m_iatm2, k);
            scope.adjacency[std::size_t(b->m_iatm2)].emplace_back(b->m_iatm1, k);
        }
}

void MolToPLXConverter::SetUpTransform() {
    const mkMolecule& m = molecule_;
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    bool any = false, off = false;
    for (int a = 0; a < m.GetNA(); ++a) {
        const mkAtom* atom = m.GetAtom(a);
        if (!atom) continue;
        const Point3D& p = atom->GetXYZ();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        any = true;
        off = off || p.x != 0 || p.y != 0 || p.z != 0;
    }
    // A molecule whose atoms all sit at the origin has no drawing: its nodes get no positions, so that a
    // reader takes its stereo from the orderings.
    placed_ = any && off;
    if (!placed_) return;
    threeD_ = molecule_.Has3DCoordinates();
    originX_ = minX;
    topY_ = maxY;
    // A molecule already at the expected scale keeps its size, and the fit to the page below is
    // not applied to it.
    if (mkCheckAngstromScale(molecule_, nullptr, nullptr) == 1) {
        scale_ = 1;
        return;
    }
    const double length = molecule_.GetAverageBondLength(nullptr);
    // Brings the average bond to 1.523 units: an average of 1.0 gives scale 1.523. An average near
    // zero, as without bonds, keeps scale 1 and avoids the division.
    scale_ = length > 1e-5 ? kAngstromPerBond / length : 1;
    const double width = maxX - minX, height = maxY - minY;
    // The limits only shrink the drawing. One bond length is taken off for the left margin: a
    // width of 400 gives at most (310.692 - 1.523) / 400, about 0.773. The test avoids dividing by
    // zero when the atoms share one x.
    if (width > 1e-10) scale_ = std::min(scale_, (kBoxRight - kAngstromPerBond) / width);
    if (height > 1e-10) scale_ = std::min(scale_, (kBoxBottom - kAngstromPerBond) / height);
}

// Moves the leftmost, topmost corner to one bond length from the page's origin and turns y
// downwards. The leftmost atom gets x = 1.523 units, which is 30 points or 1966080. z is negated
// and scaled but not shifted.
PLXPoint3D MolToPLXConverter::ToDocument(double x, double y, double z) const {
    auto units = [](double c) {
        // Finite values beyond 32 bits are clamped to the nearest limit, while infinities become 0
        // just like NaN.
        const double v = std::trunc(c / kAngstromPerBond * kBondLength);
        if (!std::isfinite(v)) return std::int32_t(0); // a coordinate that is no number goes to the origin
        return std::int32_t(std::clamp(v, double(std::numeric_limits<std::int32_t>::min()),
                                       double(std::numeric_limits<std::int32_t>::max())));
    };
    const double X = (x - originX_) * scale_ + kAngstromPerBond;
    const double Y = (topY_ - y) * scale_ + kAngstromPerBond;
    return {units(X), units(Y), units(-z * scale_)};
}

// Needs an existing atom. Without a drawing the object gets no position at all, and a flat
// molecule gives it a 2D position only.
void MolToPLXConverter::Place(PLXGraphicObject& object, const mkMolecule& molecule, int atom) const {
    if (!placed_) return;
    const Point3D& p = molecule.GetAtom(atom)->GetXYZ();
    const PLXPoint3D d = ToDocument(p.x, p.y, p.z);
    object.SetPosition(d.x, d.y);
    if (!threeD_) return;
    // In the molecule's frame: the drawing's axes (y and z turned) and scale, without the page offset.
    const PLXPoint3D origin = ToDocument(0, 0, 0);
    if (flags_ & kMolToPLXMoleculeFrame)
        object.SetPosition3D(d.x - origin.x, d.y - origin.y, d.z);
    else
        object.SetPosition3D(d.x, d.y, d.z);
}

// Looks for an exact entry and appends one if there is none, so repeated requests share an index.
// It needs the document to exist, so Convert creates that first.
std::uint16_t MolToPLXConverter::ColourIndex(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    PLXColorTable& table = document_->colorTable;
    const int found = table.FindColor(red, green, blue, false);
    if (found >= 0) return std::uint16_t(found);
    table.AddColor({red, green, blue});
    return std::uint16_t(table.size() - 1);
}

void MolToPLXConverter::Convert() {
    document_ = std::make_unique<PLXDocument>(NextID());
    PLXDocument& document = *document_;
    document.creationProgram = PLXString((hasPrefix_ ? prefix_ + " / " : std::string()) + "HV PLX driver " +
                                         "3.0" + " / " + TimeText());
    if (!molecule_.m_name.empty()) document.name = PLXString(molecule_.m_name);
    document.bondLength = kBondLength;
    document.windowPosition = PLXPoint2D{};
    document.windowSize = PLXPoint2D{};
    // The six colours are entered before any object is made. The later requests for red, blue,
    // yellow and magenta then find these entries, and the table does not grow with the number of
    // objects.
    red_ = ColourIndex(65535, 0, 0);
    ColourIndex(0, 0, 65535);
    ColourIndex(65535, 65535, 0);
    ColourIndex(0, 65535, 0);
    ColourIndex(0, 65535, 65535);
    ColourIndex(65535, 0, 65535);
    if (placed_) {
        // The edges start reversed, so the first atom sets all four. placed_ guarantees that there
        // is such an atom.
        PLXRect box{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
        for (int a = 0; a < molecule_.GetNA(); ++a)
            if (const mkAtom* atom = molecule_.GetAtom(a)) {
                const PLXPoint3D d = ToDocument(atom->GetXYZ().x, atom->GetXYZ().y, 0);
                box.top = std::min(box.top, d.y);
                box.left = std::min(box.left, d.x);
                box.bottom = std::max(box.bottom, d.y);
                box.right = std::max(box.right, d.x);
            }
        document.boundingBox = box;
    }
    auto page = std::make_unique<PLXPage>(NextID());
    // The plain pointer is taken before ownership passes to the document. AlternativeGroupNode
    // uses it later to put groups on the page from deep inside a fragment.
    page_ = page.get();
    document.AddChild(std::move(page));

    if (molecule_.IsReaction()) {
        ConvertReaction(*page_);
        return;
    }
    Scope scope;
    Index(scope, molecule_);
    scope.atomIDs = atomIDs_;
    scope.bondIDs = bondIDs_;
    mkSet all(molecule_.GetNA());
    for (int a = 0; a < molecule_.GetNA(); ++a)
        if (molecule_.GetAtom(a)) all.SetMember(a);
    // Comes before ConvertGeometry, which looks up the IDs given out here.
    ConvertAtoms(scope, all, *page_, false);
    ConvertGeometry(scope, *page_);
}

// Writes each component's structure and notes one ID per component, then links these IDs by
// reaction steps. componentIDs[k] has to belong to component k, because the ranges index it by
// component number.
void MolToPLXConverter::ConvertReaction(PLXObject& page) {
    auto& reaction = static_cast<mkReaction&>(molecule_);
    Scope scope;
    Index(scope, molecule_);
    scope.atomIDs = atomIDs_;
    scope.bondIDs = bondIDs_;
    std::vector<std::uint32_t> componentIDs;
    for (int k = 0; k < reaction.NComponents(); ++k) {
        mkSet atoms = reaction.GetComponentAtoms(k);
        atoms.RestrictToRange(0, std::max(0, molecule_.GetNA() - 1), false);
        for (int a = atoms.Next(); a >= 0; a = atoms.Next(a))
            if (!molecule_.GetAtom(a)) atoms.SetMember(a, false);
        // Fragments of the component: its connected pieces.
        mkSet left = atoms;
        // Counting the pieces empties the copy `left`; `atoms` stays whole for the conversion.
        int fragments = 0;
        for (; !left.IsEmpty(); ++fragments)
            TakeComponent(scope.adjacency, left);
        if (fragments < 2) {
            // Predicts the ID of the next object. It holds because ConvertAtoms takes its first ID
            // for the outermost object of a single piece: the fragment, or the group around a free
            // text. Taking another ID in between would make the reaction step point at the wrong
            // object.
            componentIDs.push_back(counter_ + 1);
            ConvertAtoms(scope, atoms, page, true);
        } else {
            // Several pieces need a group, so that the component can still be named by one ID.
            auto group = std::make_unique<PLXGroup>(NextID());
            componentIDs.push_back(group->GetID());
            PLXGroup& into = *group;
            page.AddChild(std::move(group));
            ConvertAtoms(scope, atoms, into, true);
        }
    }
    ConvertGeometry(scope, page);

    auto scheme = std::make_unique<PLXReactionScheme>(NextID());
    PLXReactionScheme& steps = *scheme;
    page.AddChild(std::move(scheme));
    reaction.BuildComponentRanges();
    if (int(componentIDs.size()) == reaction.NComponents()) {
        // Neighbouring ranges form a step: three ranges give two steps, and the middle one is the
        // product side of the first and the reactant side of the second.
        for (int r = 0; r + 1 < reaction.NumRanges(); ++r) {
            auto step = std::make_unique<PLXReactionStep>(NextID());
            bool fits = true;
            auto range = [&](int index, PLXIDList& list) {
                const auto [first, last] = reaction.GetRange(index);
                for (int k = first; k <= last; ++k) {
                    // A component number without a recorded ID ends the building of steps. The
                    // step in hand has not been added to the scheme yet, so it is dropped, while
                    // the earlier ones stay.
                    if (k < 0 || k >= int(componentIDs.size())) {
                        fits = false;
                        return;
                    }
                    list.push_back(componentIDs[std::size_t(k)]);
                }
            };
            range(r, step->reactants);
            range(r + 1, step->products);
            if (!fits) break;
            const mkSet from = reaction.GetRangeAtoms(r), to = reaction.GetRangeAtoms(r + 1);
            for (int a = from.Next(); a >= 0; a = from.Next(a)) {
                if (!Present(molecule_, a)) continue;
                // An atom is mapped only when exactly one of its partners lies in the product
                // range; none or several leave it out.
                mkSet partners = reaction.GetMappedAtoms(a);
                partners.IntersectWith(to);
                if (partners.Count() != 1) continue;
                const int b = partners.Next();
                if (!Present(molecule_, b)) continue;
                const std::uint32_t ia = (*atomIDs_)[std::size_t(a)], ib = (*atomIDs_)[std::size_t(b)];
                if (ia != 0 && ib != 0) step->atomMap.push_back({std::int32_t(ia), std::int32_t(ib)});
            }
            steps.AddChild(std::move(step));
        }
    }
    // The two ends of the range are equal when the scheme has no step; an empty scheme is taken
    // off the page again.
    if (steps.GetChildrenByTag(PLXReactionStep::kTag).first ==
        steps.GetChildrenByTag(PLXReactionStep::kTag).second)
        page.RemoveChild(&steps, true);
}

// Sorts the atoms into free texts, written at once, and the rest, which is cut into connected
// pieces. Numbers without an atom are passed over.
void MolToPLXConverter::ConvertAtoms(Scope& scope, const mkSet& atoms, PLXObject& container,
                                     bool reactionComponent) {
    mkMolecule& m = *scope.molecule;
    mkSet left(m.GetNA());
    for (int a = atoms.Next(); a >= 0; a = atoms.Next(a)) {
        if (!Present(m, a)) continue;
        const mkAtom& atom = *m.GetAtom(a);
        if (atom.m_type == kTextAtom && scope.adjacency[std::size_t(a)].empty()) {
            // A free text label.
            PLXObject* into = &container;
            // The group gives the component the single object whose ID ConvertReaction has already
            // noted.
            if (reactionComponent) {
                auto group = std::make_unique<PLXGroup>(NextID());
                into = group.get();
                container.AddChild(std::move(group));
            }
            auto text = std::make_unique<PLXText>(NextID(), atom.m_label);
            Place(*text, m, a);
            // The text is entered under its atom number, so attachments and geometry can refer to
            // it. It is not entered in scope.nodes, which holds nodes only.
            scope.ids[a] = text->GetID();
            if (a < int(scope.atomIDs->size())) (*scope.atomIDs)[std::size_t(a)] = text->GetID();
            into->AddChild(std::move(text));
            continue;
        }
        left.SetMember(a);
    }
    while (!left.IsEmpty())
        ConvertComponent(scope, TakeComponent(scope.adjacency, left), container);
}

// The order of the steps matters: bonds connect finished nodes, the special nodes and the stereo
// orderings need the bonds' IDs, and stereo tests the node types set before it.
void MolToPLXConverter::ConvertComponent(Scope& scope, const std::vector<int>& component,
                                         PLXObject& container) {
    auto owned = std::make_unique<PLXFragment>(NextID());
    PLXFragment& fragment = *owned;
    container.AddChild(std::move(owned));
    for (int a : component)
        ConvertNode(scope, a, fragment);
    // The component's bonds in bond order.
    std::vector<int> bonds;
    // The adjacency names a bond under both ends; taking it from the lower-numbered end lists it
    // once.
    for (int a : component)
        for (const auto& [b, k] : scope.adjacency[std::size_t(a)])
            if (b > a) bonds.push_back(k);
    // Sorting gives the bonds their IDs in the molecule's bond order and puts equal numbers side
    // by side for the removal below.
    std::sort(bonds.begin(), bonds.end());
    bonds.erase(std::unique(bonds.begin(), bonds.end()), bonds.end());
    ConvertBonds(scope, bonds, fragment);
    FinishSpecialNodes(scope, component);
    ConvertStereo(scope, component, bonds);
    AddChiralMark(scope, component, fragment);
    // A piece made up of geometry atoms alone produces no nodes here, so its fragment is taken out
    // again. The ID it used is not given out a second time.
    if (fragment.children.empty()) container.RemoveChild(&fragment, true);
}

void MolToPLXConverter::AddLabel(PLXNode& node, const std::string& label, bool styled) {
    auto text = std::make_unique<PLXText>(NextID());
    PLXString string(label);
    // A letter and a digit (an R number): the digit is written as a superscript.
    if (styled && label.size() == 2 && std::isdigit(static_cast<unsigned char>(label[1])) &&
        !std::isdigit(static_cast<unsigned char>(label[0]))) {
        // For "R1" the first run covers the letter from offset 0 and the second the digit from
        // offset 1. "R12" has three characters and stays without runs.
        string.runs.push_back({0, 65535, 0, 0, 3});
        string.runs.push_back({1, 65535, 64, 0, 3});
    }
    text->SetText(string);
    node.AddChild(std::move(text));
}

// Returns null for a geometry atom, which ConvertGeometry writes later. Any other atom is entered
// in the scope before its details are filled in, so the lookups work for early returns too.
PLXNode* MolToPLXConverter::ConvertNode(Scope& scope, int a, PLXObject& fragment) {
    mkMolecule& m = *scope.molecule;
    mkAtom& atom = *m.GetAtom(a);
    if (atom.m_type == kmkElemGeom) return nullptr;
    auto owned = std::make_unique<PLXNode>(NextID());
    PLXNode& node = *owned;
    fragment.AddChild(std::move(owned));
    scope.ids[a] = node.GetID();
    scope.nodes[a] = &node;
    if (a < int(scope.atomIDs->size())) (*scope.atomIDs)[std::size_t(a)] = node.GetID();
    Place(node, m, a);
    // Inside a superatom or R-group member, the atom that links outwards stands for the connection
    // itself. It gets this type and a position, but no element data.
    if (scope.inner && scope.linkAtoms.IsMember(a)) {
        node.nodeType = kExternalConnection;
        return &node;
    }
    node.nodeType = kElement;
    ElementNode(scope, a, node);
    // 0xFFFF is also what a hydrogen count of -1 becomes in 16 bits, so a nickname with 0 is
    // written as one without a count.
    if (!node.genericNickname.empty() && node.numHydrogens == 0) node.numHydrogens = 0xFFFF;
    return &node;
}

void MolToPLXConverter::ElementNode(Scope& scope, int a, PLXNode& node) {
    mkMolecule& m = *scope.molecule;
    mkAtom& atom = *m.GetAtom(a);
    // The charge is stored in the top byte, so -1 becomes 0xFF000000; the shift is done unsigned
    // because the number may be negative. A charge beyond 30 either way is not written.
    if (atom.m_charge >= -30 && atom.m_charge <= 30)
        node.charge = std::int32_t(std::uint32_t(atom.m_charge) << 24);
    // The codes 1 and 2 are exchanged between the two numberings, 3 stays the same, and any other
    // value means no radical.
    node.radical = atom.m_radical == 1 ? 2 : atom.m_radical == 2 ? 1 : atom.m_radical == 3 ? 3 : 0;
    // m_mass packs two numbers: the low 16 bits are the isotope and the high 16 bits the
    // abundance. 0x0002000D gives isotope 13 and abundance 2.
    node.isotope = std::int16_t(atom.m_mass & 0xFFFF);
    node.isotopicAbundance = std::int32_t((std::uint32_t(atom.m_mass) >> 16) & 0xFFFF);
    node.numHydrogens = std::uint16_t(atom.m_labelHCount);
    // Without a label of its own the atom shows its index, which counts from 0.
    node.atomNumber = !atom.m_label2.empty() ? atom.m_label2 : std::to_string(a);
    node.Set(PLXGraphicObject::kHasShowAtomNumber);
    node.Set(PLXGraphicObject::kHasShowAtomStereo);
    const int rxnStereo = atom.GetRxnStereo();
    node.rxnStereo = rxnStereo == 0 ? 0 : rxnStereo == 1 ? 1 : 2;
    if (atom.AtomFlags & kmkAtomColored) {
        node.color = red_;
        node.Set(PLXGraphicObject::kHasColor);
    }
    const int element = atom.m_type;
    if (element >= 1 && element <= 111 && !atom.AsLinkNode()) {
        // An explicit valence override is enough. Otherwise the valence data is fetched and asked,
        // which is why `val` may still be null when the hydrogen count below needs it.
        bool abnormal = atom.m_valenceOverride != 0;
        mkVal* val = nullptr;
        if (!abnormal) {
            val = m.GetVal();
            abnormal = val && val->m_badValence.IsMember(a);
        }
        if (abnormal) {
            node.abnormalValence = true;
            // A reader takes an abnormal valence without a hydrogen count as one of none: the count the
            // valence gives is written, so that no hydrogen is lost.
            if (atom.m_labelHCount < 0 && (val || (val = m.GetVal())) && a < val->m_nAtoms)
                node.numHydrogens = std::uint16_t(std::max(0, val->GetImplicitHCount(a)));
        }
    }

    const std::vector<std::pair<int, int>>& neighbours = scope.adjacency[std::size_t(a)];
    // Has to come before the tests on the element number: a superatom's content is written as
    // children of the node, and nothing further down applies to it.
    if (auto* nickname = dynamic_cast<mkSuperatom*>(&atom)) {
        node.nodeType = kFragmentNode;
        mkSet links(0);
        // Collects the inner atoms that bonds from outside attach to; ConvertInner turns them into
        // external connections.
        for (const mkSuperatomLink& link : nickname->Links())
            links.SetMember(link.aInternalConnectingAtom);
        ConvertInner(nickname->GetMolecule(), links, node);
        if (!atom.m_label.empty()) AddLabel(node, atom.m_label, false);
        return;
    }
    if (dynamic_cast<mkVarAttachAtom*>(&atom) || dynamic_cast<mkDelocAtom*>(&atom)) return; // after the nodes
    // Runs before the type is chosen below, because it may make the atom a link node, and
    // `generic` must not overwrite that type.
    if (atom.IsQuery()) QueryAtom(scope, a, node);
    const bool link = node.nodeType == kLinkNode;
    auto generic = [&](const std::string& name) {
        if (!link) node.nodeType = kGenericNickname;
        node.genericNickname = name;
    };

    if (element >= 1 && element <= 111) {
        node.element = std::uint16_t(element);
        // A neutral, unlabelled-isotope carbon gets a visible label when it has no neighbours or
        // just two double bonds, where a bare vertex would be hard to see. A lone carbon with four
        // implicit hydrogens becomes "CH4", and an allene centre with none becomes "C".
        if (element == 6 && atom.m_charge == 0 && atom.m_radical == 0 && (atom.m_mass & 0xFFFF) == 0) {
            bool doubles = neighbours.size() == 2;
            for (const auto& [b, k] : neighbours)
                doubles = doubles && m.GetBond(k)->m_order == kmkOrderDouble;
            if (neighbours.empty() || doubles) {
                std::string label = "C";
                mkVal* val = m.GetVal();
                // The valence data may be null or cover fewer atoms, in which case the label has
                // no hydrogens.
                const int h = val && a < val->m_nAtoms ? val->GetImplicitHCount(a) : 0;
                if (h >= 1) label += "H";
                if (h > 1) label += std::to_string(h);
                AddLabel(node, label, false);
            }
        }
        return;
    }
    const std::string& label = atom.m_label;
    switch (element) {
    case 220:
    case kGenericX:
    case kGenericQ:
    case kGenericM: {
        const std::string symbol = mkPseudoElements().GetSymbol(std::uint32_t(element));
        generic(symbol);
        if (flags_ & kMolToPLXLabelPseudoElements) AddLabel(node, symbol, false);
        return;
    }
    case kmkElemList: {
        node.nodeType = kElementList;
        const auto* query = dynamic_cast<const mkQueryAtom*>(&atom);
        mkSet set = query ? query->m_qTypes : mkSet(0);
        // A list that counts as large is written as its complement: the elements left out are
        // stored and the negated flag says so.
        if (mkIsLargeElementList(set)) {
            set = mkGetExcludedElements(set);
            node.listNegated = true;
        }
        // Numbers outside 1 to 218 are skipped.
        for (int e = set.Next(); e >= 0; e = set.Next(e))
            if (e >= 1 && e <= 218) node.elementList.push_back(std::uint16_t(e));
        return;
    }
    case kmkElemSuperatom:
    case kmkElemDeloc:
    case kmkElemVarAttach:
        return;
    case 229:
    case kmkElemConnectionPoint:
        // The label is added first, so the node shows it whether or not an alternative group is
        // found for it next.
        AddLabel(node, label, true);
        if (AlternativeGroupNode(scope, a, node, label)) return;
        if (element == kmkElemConnectionPoint)
            node.nodeType = kUnspecified;
        else
            generic(label.empty() ? "R" : label);
        return;
    case kTextAtom:
        AddLabel(node, label, false);
        return;
    case 234:
        node.nodeType = kExternalConnection;
        node.externalConnectionType = 2;
        return;
    case 235:
        generic("Alkyl");
        return;
    case 236:
        generic("Aliph");
        return;
    case 237:
        generic("Aryl");
        return;
    case 238:
        generic("EWG");
        return;
    case 239:
        generic("EDG");
        return;
    case 245:
        generic("Cust");
        return;
    case 241:
    case 242:
        if (!link) node.nodeType = kGenericNickname;
        return;
    case 244:
        // Needs exactly three characters, so label[1] exists: "[x]" gives type 1, "[*]" 2, "[@]" 3
        // and "[~]" 4. Another character in the brackets gives 0, and any other label becomes a
        // text.
        if (label.size() == 3 && label[0] == '[' && label[2] == ']') {
            node.nodeType = kExternalConnection;
            const char c = label[1];
            node.externalConnectionType = c == 'x' ? 1 : c == '*' ? 2 : c == '@' ? 3 : c == '~' ? 4 : 0;
        } else {
            node.nodeType = kUnspecified;
            AddLabel(node, label, false);
        }
        return;
    default:
        generic(label);
        return;
    }
}

// Returns false when the molecule has no R-group table or the table lacks the label, and the
// caller then picks a simpler node type. On success it has set the node's type and written the
// members.
bool MolToPLXConverter::AlternativeGroupNode(Scope& scope, int a, PLXNode& node, const std::string& label) {
    mkRGroupTable* table = scope.molecule->CachedRGroupTable();
    const int index = table ? table->FindRGroup(label) : -1;
    if (index < 0) return false;
    const mkRGroup& group = table->GetRGroup(index);
    auto members = [&](PLXObject& container) {
        for (int v = 0; v < group.GetNumValues(); ++v) {
            const mkSuperatom& member = group.GetValue(v);
            mkSet links(0);
            for (int l = 0; l < member.NumLinks(); ++l)
                links.SetMember(member.GetLink(l).aInternalConnectingAtom);
            ConvertInner(const_cast<mkMolecule&>(member.GetMolecule()), links, container);
        }
    };
    // The test for an empty label protects front(). A bracketed label keeps its members inside the
    // node itself, so no group name or ID is needed.
    if (!label.empty() && label.front() == '[') {
        node.nodeType = kAnonymousAlternative;
        members(node);
        return true;
    }
    auto owned = std::make_unique<PLXNamedAlternativeGroup>(NextID());
    PLXNamedAlternativeGroup& named = *owned;
    // The group goes on the page and not into the fragment; the node refers to it by altGroupID
    // alone.
    page_->AddChild(std::move(owned));
    // The group gets as many connections as the node has neighbours here.
    named.valence = std::uint16_t(scope.adjacency[std::size_t(a)].size());
    // The group's name, which a reader takes from its one text.
    named.AddChild(std::make_unique<PLXText>(NextID(), label));
    members(named);
    node.nodeType = kNamedAlternative;
    node.altGroupID = named.GetID();
    return true;
}

// Converts a contained molecule with the outer one's transform and ID counter. The ID vectors are
// local, so the caller's entries for the outer atoms with the same numbers are not overwritten;
// they outlive the scope's use of them, which ends with this call.
void MolToPLXConverter::ConvertInner(mkMolecule& inner, const mkSet& links, PLXObject& container) {
    Scope scope;
    std::vector<std::uint32_t> atomIDs(std::size_t(inner.GetNA()), 0), bondIDs(std::size_t(inner.GetNB()), 0);
    Index(scope, inner);
    scope.atomIDs = &atomIDs;
    scope.bondIDs = &bondIDs;
    scope.linkAtoms = links;
    // Besides the link atoms, this flag keeps the chiral mark and the constraints out of contained
    // molecules.
    scope.inner = true;
    mkSet all(inner.GetNA());
    for (int a = 0; a < inner.GetNA(); ++a)
        if (inner.GetAtom(a)) all.SetMember(a);
    ConvertAtoms(scope, all, container, false);
    ConvertGeometry(scope, container);
}

void MolToPLXConverter::QueryAtom(Scope& scope, int a, PLXNode& node) {
    mkMolecule& m = *scope.molecule;
    const auto* query = dynamic_cast<const mkQueryAtom*>(m.GetAtom(a));
    if (!query) return;
    if (query->m_qNumRingBonds.IsDefined()) node.ringBondCount = query->m_qNumRingBonds.low;
    // 1 is passed on as it is, any other defined value is written as 2, and 0 leaves the node's
    // default.
    if (query->m_qUnsaturation == 1)
        node.unsaturatedBonds = 1;
    else if (query->m_qUnsaturation != 0)
        node.unsaturatedBonds = 2;
    if (query->m_qHCountRange == mkRange{0, 0}) node.implicitHydrogens = true;
    if (query->m_qSubCountRange.IsDefined()) {
        // s counts the neighbours apart from type 229, and h the hydrogens among them.
        int s = 0, h = 0;
        for (const auto& [b, k] : scope.adjacency[std::size_t(a)]) {
            const int e = m.GetAtom(b)->m_type;
            if (e == 229) continue;
            ++s;
            if (e == 1) ++h;
        }
        const mkRange& range = query->m_qSubCountRange;
        int mode = query->m_subCountKind;
        // Without a stored kind the range decides: a lower bound equal to the present non-hydrogen
        // neighbours means free sites, equal bounds mean an exact number, and the rest means an
        // upper limit.
        if (mode == 0) mode = range.low == s - h ? 2 : range.low == range.high ? 1 : 3;
        if (mode == 1) {
            node.substituentRestriction = kSubstituentsExactly;
            node.substituentValue = std::int8_t(range.low);
        } else if (mode == 2) {
            node.substituentRestriction = kFreeSites;
            // With two carbons and one hydrogen attached and a range of 2 to 4, s is 3 and h is 1.
            // The lower bound equals s - h = 2, and the value is 1 + 4 - 3 = 2 further
            // substituents.
            node.substituentValue = std::int8_t(h + range.high - s);
        } else if (mode == 3) {
            node.substituentRestriction = kSubstituentsUpTo;
            node.substituentValue = std::int8_t(range.high);
        }
    }
    if (query->m_repeatCount.IsDefined()) {
        node.nodeType = kLinkNode;
        node.linkCountLow = std::uint16_t(query->m_repeatCount.low);
        node.linkCountHigh = std::uint16_t(query->m_repeatCount.high);
        // Replaces the hydrogen count that ElementNode took from the label, with 0 when the query
        // gives none.
        node.numHydrogens = std::uint16_t(query->m_qHCountRange.IsDefined() ? query->m_qHCountRange.low : 0);
    }
}

void MolToPLXConverter::ConvertBonds(Scope& scope, const std::vector<int>& bonds, PLXObject& fragment) {
    mkMolecule& m = *scope.molecule;
    for (int k : bonds) {
        const mkBond* bond = m.GetBond(k);
        auto owned = std::make_unique<PLXBond>(NextID());
        const auto begin = scope.nodes.find(bond->m_iatm1), end = scope.nodes.find(bond->m_iatm2);
        // An end without a node, such as a geometry atom, cannot be connected, so the bond is left
        // out. Its ID has been taken by then, which leaves a gap in the numbering.
        if (begin == scope.nodes.end() || end == scope.nodes.end() || begin->second == end->second) continue;
        PLXBond& out = *owned;
        fragment.AddChild(std::move(owned));
        out.Connect(begin->second, end->second);
        // The stereo and ordering steps find the bond's ID through this entry; a skipped bond has
        // none and counts as absent there.
        scope.bonds[k] = &out;
        if (k < int(scope.bondIDs->size())) (*scope.bondIDs)[std::size_t(k)] = out.GetID();
        if (bond->BondFlags & kmkBondColored) {
            out.color = red_;
            out.Set(PLXGraphicObject::kHasColor);
        }
        out.order = OrderBits(bond->m_order);
        // The delocalised bond gets a dashed second line, while its first line follows the stereo
        // code below.
        if (bond->m_order == kmkOrderDeloc) out.display2 = kDashDisplay;
        const auto* query = bond->IsQuery() ? static_cast<const mkQueryBond*>(bond) : nullptr;
        // The bits of the listed orders are joined, so a list of double and triple gives 2 | 4 =
        // 6. A list with no usable order falls back to single.
        if (bond->m_order == kmkOrderList && query) {
            out.order = 0;
            for (int o = query->m_qOrders.Next(); o >= 0; o = query->m_qOrders.Next(o))
                if (o >= kmkOrderSingle && o <= kmkOrderDeloc) out.order |= OrderBits(o);
            if (out.order == 0) out.order = 1;
        }
        out.display = DisplayOf(bond->m_gstereo);
        if (query && query->m_qBondTopology != 0) out.topology = query->m_qBondTopology == 1 ? 1 : 2;
        out.rxnParticipation = ParticipationOf(bond->rxnCtrStatus);
    }
}

// Fills in the references of the special nodes. It runs after the whole component has its nodes
// and bonds, since an attachment may have a higher atom number than the node that names it. An
// atom without an ID yet is left out.
void MolToPLXConverter::FinishSpecialNodes(Scope& scope, const std::vector<int>& component) {
    mkMolecule& m = *scope.molecule;
    auto idOf = [&](int a) {
        const auto it = scope.ids.find(a);
        return it == scope.ids.end() ? 0u : it->second;
    };
    for (int a : component) {
        const auto found = scope.nodes.find(a);
        if (found == scope.nodes.end()) continue;
        PLXNode& node = *found->second;
        mkAtom* atom = m.GetAtom(a);
        if (auto* var = dynamic_cast<mkVarAttachAtom*>(atom)) {
            node.nodeType = kVariableAttachment;
            for (int b = var->m_asAtoms.Next(); b >= 0; b = var->m_asAtoms.Next(b))
                if (const std::uint32_t id = idOf(b)) node.attachments.push_back(id);
        } else if (auto* deloc = dynamic_cast<mkDelocAtom*>(atom)) {
            node.nodeType = kMultiAttachment;
            // The bond ends are gathered in a set, so an atom shared by two bonds is listed once:
            // a ring of five bonds gives five attachments and not ten.
            mkSet atoms(m.GetNA());
            for (int k = deloc->m_bsBonds.Next(); k >= 0; k = deloc->m_bsBonds.Next(k))
                if (k < m.GetNB())
                    if (const mkBond* b = SoundBond(m, k)) {
                        atoms.SetMember(b->m_iatm1);
                        atoms.SetMember(b->m_iatm2);
                    }
            for (int b = atoms.Next(); b >= 0; b = atoms.Next(b))
                if (const std::uint32_t id = idOf(b)) node.attachments.push_back(id);
        } else if (auto* nickname = dynamic_cast<mkSuperatom*>(atom)) {
            // The outer bonds in the order of the inner connection points, which a reader pairs them with.
            const mkMolecule& inner = nickname->GetMolecule();
            PLXIDList ordering;
            // The outer loop over inner atom numbers provides the order, whatever order the links
            // are stored in. A link contributes only when its outer bond was written.
            for (int p = 0; p < inner.GetNA(); ++p)
                for (const mkSuperatomLink& link : nickname->Links()) {
                    if (link.aInternalConnectingAtom != p) continue;
                    for (const auto& [b, k] : scope.adjacency[std::size_t(a)])
                        if (b == link.aExternalConnectingAtom) {
                            if (const auto bond = scope.bonds.find(k); bond != scope.bonds.end())
                                ordering.push_back(bond->second->GetID());
                            break;
                        }
                }
            if (!ordering.empty()) node.bondOrdering = ordering;
        }
    }
}

// Turns perceived parities into lists of bond IDs, from which a reader can restore the
// configuration without coordinates. It depends on ConvertBonds having filled scope.bonds.
void MolToPLXConverter::ConvertStereo(Scope& scope, const std::vector<int>& component,
                                      const std::vector<int>& bonds) {
    mkMolecule& m = *scope.molecule;
    const mkStereo* stereo = m.GetStereo();
    if (!stereo) return;
    auto bondID = [&](int k) {
        const auto it = scope.bonds.find(k);
        return it == scope.bonds.end() ? 0u : it->second->GetID();
    };
    // A centre is read back as parity 1 for its model's ligand bonds with the first two exchanged.
    for (int a : component) {
        const auto node = scope.nodes.find(a);
        // Limits this to plain element nodes. A superatom's bondOrdering, set just before by
        // FinishSpecialNodes, is therefore left alone.
        if (node == scope.nodes.end() || node->second->nodeType != kElement) continue;
        const int descriptor = stereo->GetAtomDescriptor(a);
        // A centre whose stored code leaves it open says so, whatever the coordinates show.
        if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2 &&
            m.GetAtom(a)->GetNonGSter() == kmkSterUnspecified)
            node->second->atomStereo = kPLXAtomStereoUnspecified;
        if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2) continue;
        // The ordering has four places: a centre of more bonds is left without one.
        if (scope.adjacency[std::size_t(a)].size() > 4) continue;
        std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&m, a, 2));
        if (!model) continue;
        PLXIDList ordering;
        int known = 0;
        // A place whose bond was not written gets 0 and keeps its position in the list, because
        // the position carries the parity.
        for (int i = 0; i < 4; ++i) {
            ordering.push_back(bondID(model->ligandBonds[i]));
            if (ordering.back() != 0) ++known;
        }
        // At least three of the four places must be known bonds; with three, the open place is
        // determined by the others.
        if (known <= 2) continue;
        // Exchanging two ligands inverts a tetrahedral parity, so one fixed reading rule serves
        // both configurations.
        if (descriptor == kmkStereoP2) std::swap(ordering[0], ordering[1]);
        node->second->bondOrdering = ordering;
        node->second->geometry = kTetrahedral;
    }
    // A double bond is read back as parity 2 for its ligands in the model's order (first end, then second).
    for (int k : bonds) {
        const auto made = scope.bonds.find(k);
        if (made == scope.bonds.end()) continue;
        PLXBond* plxBond = made->second;
        const mkBond& b = *m.GetBond(k);
        const int descriptor = stereo->GetBondDescriptor(k);
        // A double bond whose stored code leaves it open is drawn as either configuration.
        if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2 && b.GetNonGSter() == kmkSterUnspecified &&
            b.m_order == kmkOrderDouble && plxBond->display == 0)
            plxBond->display = kPLXDisplayWavy;
        if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2) continue;
        auto model = std::make_unique<mkStereo_sp2>(&m, k, descriptor);
        // The model may name the two ends in the other order. Turning it around makes its first
        // two ligands belong to the bond's first atom, which the loop below relies on; a model
        // that still does not match is skipped.
        if (model->endAtoms[0] == b.m_iatm2 && model->endAtoms[1] == b.m_iatm1) model->SwapLigands(0, 2);
        if (model->endAtoms[0] != b.m_iatm1 || model->endAtoms[1] != b.m_iatm2) continue;
        // Exchanging the two ligands at one end inverts the parity of a double bond, which brings
        // both cases to parity 2.
        if (model->parity != kmkStereoP2) model->SwapLigands(0, 1);
        PLXIDList ordering(4, 0);
        // Each end needs at least one known ligand bond before the ordering is used; with one end
        // open it would say nothing about the configuration.
        bool firstEnd = false, secondEnd = false;
        for (int i = 0; i < 4; ++i) {
            const int ligand = model->ligands[i];
            if (ligand < 0) continue;
            const int end = i < 2 ? b.m_iatm1 : b.m_iatm2;
            for (const auto& [other, l] : scope.adjacency[std::size_t(end)]) {
                const auto ligandBond = scope.bonds.find(l);
                // The double bond itself is in the adjacency of both ends and must not be taken
                // for a ligand. A ligand without a written bond leaves 0 in its place.
                if (l == k || other != ligand || ligandBond == scope.bonds.end()) continue;
                ordering[std::size_t(i)] = ligandBond->second->GetID();
                (i < 2 ? firstEnd : secondEnd) = true;
                break;
            }
        }
        if (firstEnd && secondEnd) plxBond->circularOrdering = ordering;
    }
}

// Adds the absolute-configuration symbol to a fragment when the molecule is flagged chiral and the
// piece holds at least one centre of known parity, so pieces without such a centre stay unmarked.
void MolToPLXConverter::AddChiralMark(Scope& scope, const std::vector<int>& component, PLXObject& fragment) {
    mkMolecule& m = *scope.molecule;
    if (scope.inner || !(m.MolFlags & kmkMolChiral) || scope.atomIDs->empty()) return;
    const mkStereo* stereo = m.GetStereo();
    bool centre = false;
    double maxX = -std::numeric_limits<double>::max(), maxY = maxX, minY = std::numeric_limits<double>::max();
    for (int a : component) {
        const int d = stereo ? stereo->GetAtomDescriptor(a) : kmkStereoUnperceived;
        centre = centre || d == kmkStereoP1 || d == kmkStereoP2;
        const Point3D& p = m.GetAtom(a)->GetXYZ();
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        minY = std::min(minY, p.y);
    }
    if (!centre) return;
    auto graphic = std::make_unique<PLXGraphic>(NextID());
    graphic->graphicType = PLXGraphic::kSymbol;
    graphic->symbolType = kSymbolAbsolute;
    // The corner of greatest x and greatest y (the document's y grows downwards).
    const PLXPoint3D corner = ToDocument(maxX, minY, 0);
    // The arguments run top, left, bottom, right; equal corners make a box of no size that marks a
    // point.
    graphic->SetBoundingBox(corner.y, corner.x, corner.y, corner.x);
    fragment.AddChild(std::move(graphic));
}

// Works in two passes, first creating the objects and then filling in their bases, so a geometry
// can be based on one with a higher atom number. Constraints follow, as they may refer to either
// atoms or geometries.
void MolToPLXConverter::ConvertGeometry(Scope& scope, PLXObject& container) {
    mkMolecule& m = *scope.molecule;
    std::vector<std::pair<int, PLXGeometry*>> made;
    for (int a = 0; a < m.GetNA(); ++a) {
        const auto* geometry = dynamic_cast<const mkGeom3d*>(m.GetAtom(a));
        if (!geometry) continue;
        auto owned = std::make_unique<PLXGeometry>(NextID());
        Place(*owned, m, a);
        scope.ids[a] = owned->GetID();
        if (a < int(scope.atomIDs->size())) (*scope.atomIDs)[std::size_t(a)] = owned->GetID();
        // The plain pointer is noted before the container takes ownership, and is used again in
        // the second pass.
        made.emplace_back(a, owned.get());
        container.AddChild(std::move(owned));
    }
    auto idOf = [&](int a) {
        const auto it = scope.ids.find(a);
        return it == scope.ids.end() ? 0u : it->second;
    };
    // Adds the IDs in ascending atom order and passes over atoms for which nothing was written.
    auto basisOf = [&](const mkSet& set, PLXIDList& list) {
        for (int b = set.Next(); b >= 0; b = set.Next(b))
            if (const std::uint32_t id = idOf(b)) list.push_back(id);
    };
    for (auto& [a, object] : made) {
        // The plain cast relies on the first pass, which entered only atoms that passed the
        // dynamic_cast.
        const auto& geometry = static_cast<const mkGeom3d&>(*m.GetAtom(a));
        const std::int32_t kind = geometry.m_type;
        object->relationValue = geometry.m_val;
        // The kinds -1 to -7 become the features 1 to 7 by a change of sign; anything else is
        // written as 8.
        object->geometricFeature = kind >= -7 && kind <= -1 ? std::uint32_t(-kind) : 8u;
        // Where the basis is kept depends on the kind: in a set of points, in the centroid's
        // attached atoms, or in up to two single references.
        if (kind == kmkGeomLineFromPoints || kind == kmkGeomPlaneFromPoints)
            basisOf(geometry.m_asMisc, object->basisObjects);
        else if (kind == kmkGeomCentroid)
            basisOf(geometry.m_varAttach.m_asAtoms, object->basisObjects);
        else
            for (int b : {geometry.m_a_0, geometry.m_a_1})
                if (const std::uint32_t id = idOf(b)) object->basisObjects.push_back(id);
        const bool yellow = kind == -4 || kind == -5 || kind == -6;
        object->color = yellow ? ColourIndex(65535, 65535, 0) : ColourIndex(65535, 0, 65535);
        object->Set(PLXGraphicObject::kHasColor);
    }
    if (scope.inner) return;
    for (const mkConstraint& c : m.m_constraints) {
        int basis = 0;
        std::uint32_t type = 0;
        double factor = 1;
        // Chooses how many entries of m_basis are read and which constraint type is written. A
        // kind not listed here is passed over before an ID is taken for it.
        switch (c.m_kind) {
        case -16:
            basis = 1;
            type = 3;
            break;
        case -15:
            basis = 4;
            type = 2;
            break;
        case -14:
        case -13:
            basis = 2;
            type = 2;
            break;
        case -12:
            basis = 3;
            type = 2;
            break;
        case -11:
        case -10:
        case -9:
            basis = 2;
            type = 1;
            break;
        default:
            continue;
        }
        // Type 2 is an angle, held in radians and written in degrees: the factor is 180 / pi, so a
        // bound of pi / 2 becomes 90. The other types keep their numbers.
        if (type == 2) factor = 57.29577951308232;
        auto constraint = std::make_unique<PLXConstraint>(NextID());
        constraint->constraintType = type;
        constraint->constraintMin = c.m_rangeLow * factor;
        constraint->constraintMax = c.m_rangeHigh * factor;
        for (int i = 0; i < basis; ++i)
            if (const std::uint32_t id = idOf(c.m_basis[i])) constraint->basisObjects.push_back(id);
        // This kind adds a whole set of atoms after its one basis entry, so the basis object comes
        // first in the list.
        if (c.m_kind == -16) {
            basisOf(c.m_atoms, constraint->basisObjects);
            constraint->ignoreUnconnectedAtoms = c.m_kind16Option;
        }
        constraint->color = type == 3   ? red_
                            : type == 2 ? ColourIndex(65535, 0, 65535)
                                        : ColourIndex(0, 0, 65535);
        constraint->Set(PLXGraphicObject::kHasColor);
        container.AddChild(std::move(constraint));
    }
}
