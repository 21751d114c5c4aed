/*
 * Turns the first page of a PLX document into an mkMolecule, or into an mkReaction when the page's
 * reaction steps form one chain whose components split the atoms. ReadMoleculeFromPLX runs one
 * PLXToMolConverter. ReadStructure names the reaction components, reads fragments into atoms and
 * bonds, adds the geometries, alternative groups and brackets that refer to them, and builds the
 * reaction last. The parts meet in ID maps: a node or bond is entered when it is read, and later
 * steps find it there, so the order of the passes matters. Problems become messages, or exceptions
 * that the entry function turns into one delivered error.
 */
#include "conversions/PLXToMolecule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSetArray.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkValidation.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "exchange/annotation/PLXBracketAttachment.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/annotation/PLXCrossingBond.h"
#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTreeCheck.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/NodeHelpers.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

// The length in the molecule of a bond that has the document's own bond length. NodePosition
// scales by it, so drawings made at different sizes give molecules of the same scale.
constexpr double kAngstromPerBond = 1.523;
// Drawing lengths count 65536 to the point: 30 * 65536 = 1966080 = 0x1E0000. The value holds when
// the document gives no bond length, or gives zero.
constexpr std::int32_t kDefaultBondLength = 0x1E0000; // 30 points
// Nicknames nested inside nicknames: deeper than this is no drawing anyone made.
constexpr int kMaxNicknameDepth = 32;

constexpr std::uint32_t kGeometryTag = 0x801B;
constexpr std::uint32_t kGraphicTag = 0x8007;

// Values of PLXNode::nodeType. ReadNode also handles 3, 5, 6 and 7 as bare numbers: their labels
// are interpreted, and they then become elements, nicknames or uninterpreted atoms.
enum NodeType : std::int32_t {
    kUnspecified = 0,
    kElement = 1,
    kElementList = 2,
    kAnonymousAlternative = 8,
    kNamedAlternative = 9,
    kMultiAttachment = 10,
    kVariableAttachment = 11,
    kExternalConnection = 12,
    kLinkNode = 13,
};

// Atom types beyond the real elements; CheckElement lets only 1 to 111 pass as an element number,
// so these are set by the converter itself or come from a label.
constexpr std::int32_t kElementListAtom = 221, kGenericX = 222, kGenericQ = 223, kGenericM = 224;
constexpr std::int32_t kRGroupAtom = 229, kStarAtom = 234, kGeometryAtom = 240, kConnectionAtom = 243;
constexpr std::int32_t kUninterpreted = 244;
constexpr std::int32_t kTextAtom = 232;

using IdMap = std::map<std::uint32_t, int>;

// Returns -1 for an unknown ID; atom and bond numbers start at 0, so callers must test for below
// zero and not for zero.
int LookupNumber(const IdMap& map, std::uint32_t id) {
    const auto it = map.find(id);
    return it == map.end() ? -1 : it->second;
}

bool HasFragmentChild(const PLXObject& object) {
    auto [it, end] = object.GetChildrenByTag(kPLXFragmentTag);
    return it != end;
}

// The generic nicknames, in the order in which a prefix finds them.
struct GenericName {
    // The atom type that the name gives; "EWG" and "Z" share 238.
    int code;
    const char* name;
};
// The order decides between names with a common start: "AL" fits both "ALKYL" and "ALIPH" and
// gives 235, while "ALI" gives 236.
constexpr GenericName kGenericNames[] = {{235, "ALKYL"}, {236, "ALIPH"}, {237, "ARYL"},
                                         {238, "EWG"},   {238, "Z"},     {239, "EDG"}};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    // toupper is undefined for negative values other than EOF, hence the casts to unsigned char
    // for bytes above 127.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The code of the first name that begins with the text; a text shorter than the minimum finds only a name
// of its own length.
int FindGenericCode(std::string_view text, std::size_t minimum) {
    for (const GenericName& g : kGenericNames) {
        const std::string_view name = g.name;
        // Here the label is the prefix and the table name the longer text, so an abbreviation such
        // as "ARY" finds "ARYL".
        if (!StartsWithNoCase(name, text)) continue;
        // The first fitting name settles the matter. With a minimum of 2, "A" fits "ALKYL" but is
        // too short and gives 0 without a look at the rest, whereas "Z" has the full length of its
        // name and gives 238.
        if (text.size() < minimum && text.size() < name.size()) return 0;
        return g.code;
    }
    return 0;
}

// Accepts "R", "R" followed by a digit or an apostrophe ("R1", "R12", "R'"), and "R_" with exactly
// one letter or digit ("R_a"). The capital R is required, and "Rb" does not pass. After "R1" the
// remaining characters are not looked at.
bool IsRGroupLabel(std::string_view text) {
    if (text == "R") return true;
    if (text.size() >= 2 && text[0] == 'R' &&
        (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '\''))
        return true;
    return text.size() == 3 && text[0] == 'R' && text[1] == '_' &&
           std::isalnum(static_cast<unsigned char>(text[2]));
}

// PLX orders are bits that can be combined: 3 is 1 + 2, and 129, 130 and 131 are 128 with 1, 2 or
// both. Those four combinations become list bonds, whose members AllowedOrders works out. A value
// not named here becomes a single bond.
int PLXToMolBondOrder(std::int32_t order) {
    switch (order) {
    case 2:
        return kmkOrderDouble;
    case 4:
        return kmkOrderTriple;
    case 8:
    case 16:
    case 32:
    case 512:
    case 1024:
    case 2048:
        return kmkOrderFourth;
    case 4096:
        return kmkOrderDative;
    case 128:
    case 256:
        return kmkOrderDeloc;
    case 3:
    case 129:
    case 130:
    case 131:
        return kmkOrderList;
    case -1:
        return kmkOrderAny;
    default:
        return kmkOrderSingle;
    }
}

// The allowed orders of a list bond.
mkSet AllowedOrders(std::int32_t order) {
    mkSet set(kmkOrderList + 1);
    // Traced: 3 gives single and double, 129 single and delocalized, 130 double and delocalized,
    // 131 all three. ReadBond calls this only for those four values.
    if (order == 3 || order == 129 || order == 131) set.SetMember(kmkOrderSingle);
    if (order == 3 || order == 130 || order == 131) set.SetMember(kmkOrderDouble);
    if (order != 3) set.SetMember(kmkOrderDeloc);
    return set;
}

// Translates the drawn style of a single bond into the core's graphical stereo code. Displays 4, 7
// and 10 carry the same codes as 3, 6 and 9 but start at the bond's second atom, so the bond must
// have been made with the PLX begin node first and the end node second. Unlisted displays clear
// the code.
void PLXToMolBondDisplay(mkMolecule& molecule, int k, std::int32_t display) {
    mkBond* bond = molecule.GetBond(k);
    const int fromEnd = bond->m_iatm2;
    switch (display) {
    case 1:
        bond->SetGStereo(7);
        break;
    case 2:
        bond->SetGStereo(4);
        break;
    case 3:
        bond->SetGStereo(2);
        break;
    case 4:
        bond->SetGStereo(2, fromEnd);
        break;
    case 5:
        bond->SetGStereo(5);
        break;
    case 6:
        bond->SetGStereo(1);
        break;
    case 7:
        bond->SetGStereo(1, fromEnd);
        break;
    case 8:
        bond->SetGStereo(3);
        break;
    case 9:
        bond->SetGStereo(6);
        break;
    case 10:
        bond->SetGStereo(6, fromEnd);
        break;
    case 13:
        bond->SetGStereo(8);
        break;
    case 14:
        bond->SetGStereo(9);
        break;
    default:
        bond->SetGStereo(0);
        break;
    }
}

// The codes agree from 1 to 7 except that 4 and 5 change places; a value outside that range
// becomes 0, the same as no participation.
int PLXToMolRxnParticipation(std::int32_t value) {
    switch (value) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
        return 5;
    case 5:
        return 4;
    case 6:
        return 6;
    case 7:
        return 7;
    default:
        return 0;
    }
}

// A node's first neighbour: through the links its fragment made, else by the bonds of its parent.
const PLXNode* FirstNeighbour(const PLXNode& node) {
    if (!node.neighbours.empty()) return node.neighbours.front();
    const PLXObject* parent = node.GetParent();
    if (!parent) return nullptr;
    for (auto [it, end] = parent->GetChildrenByTag(kPLXBondTag); it != end; ++it) {
        const auto* bond = dynamic_cast<const PLXBond*>(it->second);
        if (!bond) continue;
        // 0 stands for no node here: a bond that does not touch the node yields 0 and is passed
        // over.
        const std::uint32_t other = bond->beginNodeID == node.GetID() ? bond->endNodeID
                                    : bond->endNodeID == node.GetID() ? bond->beginNodeID
                                                                      : 0;
        if (other == 0) continue;
        // A bond whose other end is not a node of the same parent does not end the search; the
        // next bond gets its chance.
        if (const auto* n = dynamic_cast<const PLXNode*>(parent->FindChildByID(other))) return n;
    }
    return nullptr;
}

// The bonds that touch a node: its links, else the bonds of its parent that name it.
std::vector<const PLXBond*> NodeBonds(const PLXNode& node) {
    // The order of the result matters: when a nickname has no bond ordering, EndAtom pairs the
    // i-th bond returned here with the nickname's i-th connection point.
    std::vector<const PLXBond*> bonds(node.bonds.begin(), node.bonds.end());
    if (!bonds.empty()) return bonds;
    if (const PLXObject* parent = node.GetParent())
        for (auto [it, end] = parent->GetChildrenByTag(kPLXBondTag); it != end; ++it)
            if (const auto* bond = dynamic_cast<const PLXBond*>(it->second))
                if (bond->beginNodeID == node.GetID() || bond->endNodeID == node.GetID())
                    bonds.push_back(bond);
    return bonds;
}

// Holds the state of one conversion. Convert is meant to run once per object, followed by
// TakeMolecule, because the ID maps are not emptied at the start of Convert.
class PLXToMolConverter {
public:
    // Unless the keep option is given, the reject option is switched on, so strict reading is the
    // default. A caller that passes both gets rejection as well, since the given options are then
    // used unchanged.
    PLXToMolConverter(const PLXDocument& document, std::uint32_t options)
        : document_(document),
          options_(options & kPLXToMolKeepOptions ? options : options | kPLXToMolRejectUntranslatable),
          colourFlags_((options & kPLXToMolColourFlags) != 0) {}

    void Convert(IdMap* outerNodes, IdMap* outerBonds, std::vector<std::string>* messages) {
        if (messages) messages_ = messages;
        molecule_ = std::make_unique<mkMolecule>();
        // The caller's maps are emptied before any reading and filled only at the end, so they
        // stay empty when an exception cuts the conversion short.
        if (outerNodes) outerNodes->clear();
        if (outerBonds) outerBonds->clear();
        // Zero is refused because NodePosition divides by this length.
        if (document_.bondLength && *document_.bondLength != 0) bondLength_ = *document_.bondLength;
        // Only the first page is read; further pages are ignored.
        auto [pages, pagesEnd] = document_.GetChildrenByTag(kPLXPageTag);
        if (pages != pagesEnd) ReadStructure(*pages->second);
        // A page without atoms ends with a null molecule and empty maps, not with an error;
        // ReadMoleculeFromPLX then hands out an empty molecule.
        if (!molecule_ || molecule_->GetNA() == 0) Clear();
        if (outerNodes) *outerNodes = outerNodeAtoms_;
        if (outerBonds) *outerBonds = outerBondNumbers_;
    }

    // Gives ownership to the caller and leaves the converter without a molecule. The result is
    // null after an empty page.
    std::unique_ptr<mkMolecule> TakeMolecule() { return std::move(molecule_); }

private:
    // Where ReadFragment files what it reads. The members are references so that the same code can
    // fill the converter's own maps for the page, or local ones for an alternative group member,
    // whose atoms are numbered in a molecule of their own.
    struct FragmentMaps {
        IdMap& nodes;
        IdMap& bonds;
        // For each expanded nickname, the inner nodes next to its connection points, in the order
        // in which the points were read. EndAtom depends on that order.
        std::map<const PLXNode*, std::vector<const PLXNode*>>& attachmentLinks;
        mkSet& connectionPoints;
    };

    // What a fragment's later phases work on.
    struct FragmentWork {
        std::vector<const PLXNode*> nicknames;
        std::vector<std::pair<int, const PLXNode*>> varAttach, multiAttach, substituents;
        std::vector<std::pair<int, std::vector<std::uint32_t>>> tetOrderings, dbOrderings;
        std::vector<int> abnormalValence;
    };

    void Clear() {
        molecule_.reset();
        nodeAtoms_.clear();
        bondNumbers_.clear();
        outerNodeAtoms_.clear();
        outerBondNumbers_.clear();
        componentAtoms_.clear();
    }

    // The reaction steps of the page: those of each scheme, then those right on the page; each object
    // they name gets an (empty) set of component atoms.
    std::vector<const PLXReactionStep*> GatherSteps(const PLXObject& page) {
        std::vector<const PLXReactionStep*> steps;
        auto take = [&](const PLXObject& parent) {
            for (auto [it, end] = parent.GetChildrenByTag(PLXReactionStep::kTag); it != end; ++it)
                if (const auto* step = dynamic_cast<const PLXReactionStep*>(it->second))
                    steps.push_back(step);
        };
        for (auto [it, end] = page.GetChildrenByTag(PLXReactionScheme::kTag); it != end; ++it)
            take(*it->second);
        take(page);
        // Must run before the fragments are read: NoteOwners adds an atom only to component sets
        // that exist already. emplace leaves an existing set alone, so an object that is the
        // product of one step and the reactant of the next has a single set.
        for (const PLXReactionStep* step : steps)
            for (const PLXIDList* list :
                 {&step->reactants, &step->products, &step->objectsAboveArrow, &step->objectsBelowArrow})
                for (std::uint32_t id : *list)
                    componentAtoms_.emplace(id, mkSet(0));
        return steps;
    }

    // The steps as one chain, each step's products the next one's reactants; empty when they make none.
    std::vector<const PLXReactionStep*> ChainSteps(std::vector<const PLXReactionStep*> remaining) {
        std::vector<const PLXReactionStep*> chain;
        bool placed = true;
        while (!remaining.empty()) {
            if (!placed) {
                ReportUntranslatable("More than a single reaction in the document");
                return {};
            }
            placed = false;
            for (auto it = remaining.begin(); it != remaining.end() && !placed; ++it) {
                const PLXReactionStep* step = *it;
                // A step that names no objects says nothing about the order and is dropped, so
                // that it cannot block the chain.
                if (step->reactants.empty() && step->products.empty() && step->objectsAboveArrow.empty() &&
                    step->objectsBelowArrow.empty()) {
                    remaining.erase(it);
                    placed = true;
                    break;
                }
                if (chain.empty()) {
                    chain.push_back(step);
                    placed = true;
                } else {
                    // A step goes before the one that consumes its products or after the one that
                    // makes its reactants. From B to C, A to B and C to D, the chain starts with B
                    // to C, gets A to B in front and C to D at the end. The lists must be equal,
                    // including the order of their IDs.
                    for (auto at = chain.begin(); at != chain.end(); ++at) {
                        if (step->products == (*at)->reactants) {
                            // insert invalidates the iterator, so the search has to stop at once.
                            chain.insert(at, step);
                            placed = true;
                            break;
                        }
                        if (step->reactants == (*at)->products) {
                            chain.insert(at + 1, step);
                            placed = true;
                            break;
                        }
                    }
                }
                if (placed) {
                    remaining.erase(it);
                    break;
                }
            }
        }
        // Insertion looks at one neighbour only, so a branch shows up here. With A to B and B to C
        // placed, B to D lands between them, and its product D is not the reactant B of the step
        // that follows.
        for (std::size_t k = 0; k + 1 < chain.size(); ++k)
            if (chain[k]->products != chain[k + 1]->reactants) {
                ReportUntranslatable("Non-linear reaction scheme");
                return {};
            }
        return chain;
    }

    // Texts inside reaction components (a reagent written above the arrow) become text atoms of their
    // components; texts elsewhere are left out.
    void ReadComponentTexts(const PLXObject& page) {
        PLXTagIterator it(&page, kPLXTextTag);
        while (const PLXObject* object = it.Next()) {
            const auto* text = dynamic_cast<const PLXText*>(object);
            if (!text) continue;
            bool inside = false;
            // The text itself or an object around it may be the one that the step names, so the
            // whole line of parents is searched.
            for (const PLXObject* at = text; at && !inside; at = at->GetParent())
                inside = componentAtoms_.count(at->GetID()) != 0;
            if (!inside) continue;
            const Point3D p = NodePosition(*text);
            // Text atoms lie in the plane of the drawing, whatever depth the text may have.
            // NoteOwners below then files the atom in its component's set, without which the
            // coverage test in BuildReaction would not count it.
            const int n = molecule_->AppendAtom(mkNewAtom(kTextAtom, p.x, p.y, 0.0));
            molecule_->GetAtom(n)->m_label = text->text.text;
            nodeAtoms_[text->GetID()] = n;
            NoteOwners(text, n);
            molecule_->InvalidatePerception();
        }
    }

    // The molecule as a reaction of the chained steps' components; null when the components do not split
    // the molecule's atoms.
    std::unique_ptr<mkMolecule> BuildReaction(const std::vector<const PLXReactionStep*>& steps) {
        mkMolecule& molecule = *molecule_;
        const int atoms = molecule.GetNA();
        mkSet seen(atoms);
        // Brings the sets to the final atom count, which is known only now, and demands that no
        // atom lies in two components.
        for (auto& [id, set] : componentAtoms_) {
            set.Resize(atoms);
            if (set.Intersects(seen)) return nullptr;
            seen.UniteWith(set);
        }
        // One atom outside all components, such as a loose molecule beside the scheme, means that
        // no reaction is made and the plain molecule stays.
        if (!seen.IsFull()) return nullptr;
        const std::vector<const PLXReactionStep*> chain = ChainSteps(steps);
        if (chain.empty()) return nullptr;
        std::vector<mkSet> components;
        std::vector<std::uint8_t> roles;
        mkSet all(atoms);
        bool first = true;
        // Adds a component with its role; an ID without a set fails the whole reaction. The first
        // component of a group gets the bare role and each later one the role plus 4. Reactants A
        // and B with product C give the roles 1, 5 and 2.
        auto add = [&](std::uint32_t id, std::uint8_t role) {
            const auto it = componentAtoms_.find(id);
            if (it == componentAtoms_.end()) return false;
            components.push_back(it->second);
            roles.push_back(std::uint8_t(first ? role : role + 4));
            first = false;
            all.UniteWith(it->second);
            return true;
        };
        // Objects above and below the arrow count with the reactants of their step. Products are
        // added for the last step alone, because those of an earlier step are the next one's
        // reactants and would otherwise appear twice.
        for (std::size_t k = 0; k < chain.size(); ++k) {
            first = true;
            const std::uint8_t reactant = k == 0 ? 1 : 3;
            for (const PLXIDList* list :
                 {&chain[k]->reactants, &chain[k]->objectsAboveArrow, &chain[k]->objectsBelowArrow})
                for (std::uint32_t id : *list)
                    if (!add(id, reactant)) return nullptr;
        }
        first = true;
        for (std::uint32_t id : chain.back()->products)
            if (!add(id, 2)) return nullptr;
        // Checked again for the chain, because the earlier test covered the components of all
        // steps, whether or not they were added here.
        if (!all.IsFull() || components.empty()) return nullptr;
        mkSetArray sets(int(components.size()), atoms);
        for (std::size_t k = 0; k < components.size(); ++k)
            sets[std::uint32_t(k)] = components[k];
        auto reaction = std::make_unique<mkReaction>(molecule, sets, roles, false);
        for (const PLXReactionStep* step : steps)
            for (const PLXAtomMapPair& pair : step->atomMap) {
                // The map pairs hold node IDs, which have to go through nodeAtoms_. Pairs with an
                // unknown node, or with both ends on one atom, are skipped without a message.
                const int a = LookupNumber(nodeAtoms_, std::uint32_t(pair.first));
                const int b = LookupNumber(nodeAtoms_, std::uint32_t(pair.second));
                if (a >= 0 && b >= 0 && a < reaction->GetNA() && b < reaction->GetNA() && a != b)
                    reaction->MapAtoms(a, b);
            }
        return reaction;
    }

    // The order is fixed by what each part looks up: components before atoms, atoms before
    // geometries, R atoms before the named groups, and bonds before the brackets that they cross.
    // The reaction comes last because it needs the final set of atoms.
    void ReadStructure(const PLXObject& page) {
        const std::vector<const PLXReactionStep*> steps = GatherSteps(page);
        std::map<const PLXNode*, std::vector<const PLXNode*>> attachmentLinks;
        mkSet connectionPoints(0);
        FragmentMaps maps{nodeAtoms_, bondNumbers_, attachmentLinks, connectionPoints};
        PLXTagIterator fragments(&page, kPLXFragmentTag);
        while (const PLXObject* fragment = fragments.Next())
            ReadFragment(*fragment, *molecule_, maps, nullptr, 0);
        ReadGeometries(page);
        ReadNamedAlternativeGroups(page);
        ReadBracketedGroups(page);
        PLXTagIterator graphics(&page, kGraphicTag);
        // A graphic of type 7 with symbol type 11 anywhere on the page sets the chiral flag for
        // the whole molecule.
        while (const PLXObject* object = graphics.Next())
            if (const auto* graphic = dynamic_cast<const PLXGraphic*>(object))
                if (graphic->graphicType == 7 && graphic->symbolType == 11)
                    molecule_->MolFlags |= kmkMolChiral;
        if (!componentAtoms_.empty()) ReadComponentTexts(page);
        if (!steps.empty())
            if (std::unique_ptr<mkMolecule> reaction = BuildReaction(steps)) molecule_ = std::move(reaction);
        unplaced_.Resize(molecule_->GetNA());
        const std::string& name = document_.name.text;
        // rfind with position 0 tests only the start of the name, so this is a prefix test. A
        // document name with either prefix is not taken over as the molecule's name.
        if (!name.empty() && name.rfind("Untitled Document", 0) != 0 && name.rfind("Selvique - ", 0) != 0)
            molecule_->m_name = name;
    }

    // Severity 0 only records the text, 1 throws under the reject option, and anything else throws
    // regardless. The text is recorded before the throw, so the caller's message list holds it
    // even when the reading fails.
    void ReportProblem(const std::string& text, int severity) {
        messages_->push_back(text);
        if (severity != 0 && (severity != 1 || (options_ & kPLXToMolRejectUntranslatable)))
            throw std::runtime_error(text);
    }

    // Features the core cannot hold: with nobody to ask, option 4 rejects the structure.
    void ReportUntranslatable(const std::string& feature) {
        const std::string message =
            "Plexane structure contains features which cannot be translated (" + feature + ")";
        // Severity 2 makes this call throw after recording the message, so the line below runs
        // only when the structure is kept and the message is not listed twice.
        if (options_ & kPLXToMolRejectUntranslatable) ReportProblem(message, 2);
        messages_->push_back(message);
    }

    // An illegal number is no reason to stop: the node becomes carbon (6) and a message names it.
    // ReadNode calls this for each node, including those whose type is replaced later.
    int CheckElement(int element, std::uint32_t id) {
        if (element >= 1 && element <= 111) return element;
        messages_->push_back("PLX node " + std::to_string(id) + " has illegal element number " +
                             std::to_string(element));
        return 6;
    }

    Point3D NodePosition(const PLXGraphicObject& object) const {
        // Traced with the default bond length: a node at 30 points right and 30 points down has
        // the raw position (1966080, 1966080) and lands at (1.523, -1.523, 0).
        const double k = kAngstromPerBond / static_cast<double>(bondLength_);
        // A 3D position wins over a flat one. Negating y and z together is a half turn about the x
        // axis, so the handedness of a 3D structure is kept.
        if (object.Has(PLXGraphicObject::kHasPosition3D))
            return Point3D(k * object.position3D.x, -k * object.position3D.y, -k * object.position3D.z);
        if (object.Has(PLXGraphicObject::kHasPosition))
            return Point3D(k * object.position.x, -k * object.position.y, 0.0);
        // An object without a position goes to the origin. ReadNode records such atoms in
        // unplaced_, so that their coordinates are not taken as drawn.
        return Point3D(0, 0, 0);
    }

    // Files the atom under the outermost graphic object that stands for it.
    bool NoteOwners(const PLXObject* object, int n, int depth = 0) {
        if (!object || depth > kPLXMaxDepth) return false;
        // Component sets are filled at each level on the way up, groups and fragments included,
        // because a reaction step may name any of these objects.
        if (const auto component = componentAtoms_.find(object->GetID()); component != componentAtoms_.end())
            component->second.SetMember(n);
        // The parents are asked first and the object takes the atom only if none of them did,
        // which makes the outermost one the owner. An atom inside a nickname is thus filed under
        // the nickname's node.
        const bool result = NoteOwners(object->GetParent(), n, depth + 1);
        if (result || !dynamic_cast<const PLXGraphicObject*>(object) || object->tag == kPLXGroupTag ||
            object->tag == kPLXFragmentTag)
            return result;
        // emplace keeps the first entry, so an object that stands for several atoms is mapped to
        // the first one read.
        outerNodeAtoms_.emplace(object->GetID(), n);
        return true;
    }

    // Reads nodes, then the insides of nicknames, then bonds. The nicknames have to come before
    // the bonds, because an outer bond to a nickname ends at one of its inner atoms. `enclosing`
    // is the nickname being expanded, or null at the top and for alternative group members.
    void ReadFragment(const PLXObject& fragment, mkMolecule& molecule, FragmentMaps& maps,
                      const PLXNode* enclosing, int depth) {
        // Severity 2 throws under all options, which bounds the recursion. The outermost fragment
        // has depth 0.
        if (depth > kMaxNicknameDepth) ReportProblem("Nicknames are nested too deeply", 2);
        FragmentWork work;
        for (auto [it, end] = fragment.GetChildrenByTag(kPLXNodeTag); it != end; ++it)
            if (const auto* node = dynamic_cast<const PLXNode*>(it->second))
                ReadNode(*node, molecule, maps, enclosing, work);
        for (const PLXNode* nickname : work.nicknames)
            for (auto [it, end] = nickname->GetChildrenByTag(kPLXFragmentTag); it != end; ++it)
                ReadFragment(*it->second, molecule, maps, nickname, depth + 1);
        molecule.InvalidatePerception();
        // Delayed until the nodes and nicknames are read, since the attachment list may name a
        // node that comes after this one.
        for (auto& [n, node] : work.varAttach)
            if (auto* atom = dynamic_cast<mkVarAttachAtom*>(molecule.GetAtom(n)))
                atom->m_asAtoms = AttachmentAtoms(*node, maps);
        molecule.InvalidatePerception();
        for (auto [it, end] = fragment.GetChildrenByTag(kPLXBondTag); it != end; ++it)
            if (const auto* bond = dynamic_cast<const PLXBond*>(it->second))
                ReadBond(*bond, fragment, molecule, maps, work);
        molecule.InvalidatePerception();
        Complete(molecule, maps, work);
    }

    mkSet AttachmentAtoms(const PLXNode& node, const FragmentMaps& maps) const {
        mkSet atoms(0);
        for (std::uint32_t id : node.attachments)
            atoms.SetMember(LookupNumber(maps.nodes, id));
        return atoms;
    }

    // Makes one atom of a node, or none if the node is an expanded nickname or a connection point
    // inside one. The label may first decide the element and type, then the type selects the
    // treatment. An early return leaves the node out of maps.nodes, which is how EndAtom
    // recognises that it must look inside.
    void ReadNode(const PLXNode& node, mkMolecule& molecule, FragmentMaps& maps, const PLXNode* enclosing,
                  FragmentWork& work) {
        std::string label = GetNodeLabelText(node);
        bool labelled = false;
        // Starts as carbon at the origin; type, label and position are set below once they are
        // known.
        int n = molecule.AppendAtom(mkNewAtom(6, 0, 0, 0));
        // Fetched anew at each use, because ReplaceAtom puts another object at the same number and
        // a kept pointer would go stale.
        auto atom = [&]() { return molecule.GetAtom(n); };
        if (colourFlags_ && node.Has(PLXGraphicObject::kHasColor)) atom()->AtomFlags |= kmkAtomColored;
        int element = CheckElement(node.element, node.GetID());
        std::int32_t type = node.nodeType;
        const bool hasFragment = HasFragmentChild(node);

        const bool interpret = type == 0 || type == 3 || type == 5 || type == 6 || type == 7 || type == 13;
        // A link node without a generic nickname keeps the element number from the file; the other
        // types listed are decided by their labels.
        if (interpret && !(type == kLinkNode && node.genericNickname.empty())) {
            // The generic nickname replaces the visible label, except when that label already
            // names an R group.
            if ((type == 7 || type == kLinkNode) && !node.genericNickname.empty() && !IsRGroupLabel(label))
                label = node.genericNickname;
            // A node with a fragment inside is described by that fragment, so its label is not
            // interpreted. Unless it is a link node, it reaches the default case below and is
            // expanded.
            if (!hasFragment) {
                if (label.empty()) label = "R";
                const int generic = FindGenericCode(label, 2);
                if (generic != 0) {
                    element = generic;
                    labelled = true;
                    // Becoming an element sends the node to ElementProperties and not to the
                    // default case. A link node keeps its type, since its repeat counts still have
                    // to be stored.
                    if (type != kLinkNode) type = kElement;
                } else {
                    // Zero means that the table does not know the label. "R1" is taken as an R
                    // group whatever the table says, because that test comes first.
                    element = label == "*" ? kStarAtom : mkPseudoElements().GetNumber(label);
                    if (IsRGroupLabel(label)) {
                        element = kRGroupAtom;
                        labelled = true;
                        if (type != kLinkNode) type = kElement;
                    } else if (element != 0) {
                        if (type != kLinkNode) type = kElement;
                    } else {
                        // The type is left as it was, so the default case below marks the atom as
                        // uninterpreted. A link node keeps this R type.
                        element = kRGroupAtom;
                    }
                }
            }
        }
        if (element == kElementListAtom) molecule.MakeQueryAtom(n);
        atom()->m_type = element;
        atom()->m_label2 = node.atomNumber;

        bool placedSpecially = false;
        switch (type) {
        case kElement:
            ElementProperties(node, molecule, n, work);
            break;
        case kElementList:
            // The call stands on the left of || so that it runs even if the atom is labelled
            // already.
            labelled = ElementList(node, molecule, n) || labelled;
            break;
        case kAnonymousAlternative:
        case kNamedAlternative:
            atom()->m_type = kRGroupAtom;
            labelled = true;
            AlternativeGroupNode(node, molecule, n, type, label);
            break;
        case kMultiAttachment: {
            auto* deloc = new mkDelocAtom();
            deloc->m_type = atom()->m_type;
            molecule.ReplaceAtom(n, deloc);
            // The bonds of the attachment do not exist yet; Complete fills them in.
            work.multiAttach.emplace_back(n, &node);
            break;
        }
        case kVariableAttachment: {
            auto* var = new mkVarAttachAtom();
            var->m_type = atom()->m_type;
            molecule.ReplaceAtom(n, var);
            work.varAttach.emplace_back(n, &node);
            break;
        }
        // A connection point inside a nickname is only a marker. Its neighbour is remembered as
        // the place where an outer bond attaches, and the marker's own atom is removed.
        case kExternalConnection:
            if (enclosing && !StandsForItself(node)) {
                if (const PLXNode* inner = FirstNeighbour(node))
                    maps.attachmentLinks[enclosing].push_back(inner);
                // The atom was appended last, so removing it does not change the number of an
                // earlier atom that a map or work list holds.
                molecule.DeleteAtom(n);
                molecule.Compact();
                return;
            }
            // Outside an expansion the point stays as an atom. FragmentToAlternative turns the
            // collected points into links, and ReadNamedAlternativeGroups compares their count
            // with the group's valence.
            maps.connectionPoints.SetMember(n);
            atom()->m_type = kConnectionAtom;
            labelled = true;
            // A connection point without coordinates is not counted as unplaced.
            placedSpecially = true;
            if (label.empty()) {
                static const char marks[] = {'x', '*', '@', '~'};
                // Types 1 to 4 select the mark: 2 gives "[*]". Other types leave the label empty.
                if (node.externalConnectionType >= 1 && node.externalConnectionType <= 4)
                    label = std::string("[") + marks[node.externalConnectionType - 1] + "]";
            }
            break;
        case kLinkNode:
            molecule.MakeQueryAtom(n)->m_repeatCount = {static_cast<std::int16_t>(node.linkCountLow),
                                                        static_cast<std::int16_t>(node.linkCountHigh)};
            break;
        default:
            if (hasFragment) {
                // Expanded by ReadFragment after all nodes of this fragment are read. The nickname
                // keeps no atom of its own.
                work.nicknames.push_back(&node);
                molecule.DeleteAtom(n);
                molecule.Compact();
                return;
            }
            atom()->m_type = kUninterpreted;
            // Severity 0, so an unknown label never stops the reading; the atom keeps the text as
            // its label.
            if (!label.empty())
                ReportProblem("Uninterpreted atom/node: \"" + label + "\"", 0);
            else
                label = "?";
            labelled = true;
            ElementProperties(node, molecule, n, work);
            break;
        }
        // Complete derives stereo from bond orderings only near atoms without coordinates, and
        // this set tells it which ones they are.
        if (!node.Has(PLXGraphicObject::kHasPosition3D) && !node.Has(PLXGraphicObject::kHasPosition) &&
            !placedSpecially)
            unplaced_.SetMember(n);
        atom()->XYZ() = NodePosition(node);
        if (labelled) atom()->m_label = label;
        // Kept for Complete, because the ordering names bonds, which are read after the nodes.
        if (!node.bondOrdering.empty() && type == kElement && node.geometry == 7)
            work.tetOrderings.emplace_back(n, node.bondOrdering);
        maps.nodes[node.GetID()] = n;
        NoteOwners(&node, n);
    }

    // The R atom of an alternative group: an anonymous group (its members are the node's fragments) named by
    // its label in brackets, a named one by its label or a fresh name (its members come with the page's
    // named alternative groups).
    void AlternativeGroupNode(const PLXNode& node, mkMolecule& molecule, int n, std::int32_t type,
                              std::string& label) {
        mkRGroupTable* table = molecule.GetRGroupTable();
        if (type == kNamedAlternative) {
            // ReadNamedAlternativeGroups finds the R atom by the ID of its group, so the node must
            // have been read first.
            altGroupAtoms_[node.altGroupID] = n;
            if (label.empty()) label = table->MakeUniqueName();
            table->AddRGroup(label);
            return;
        }
        // "Hal" becomes "[Hal]", a label that already has its brackets stays as it is, and an
        // empty one becomes "[]".
        if (label.empty() || label.front() != '[') label.insert(label.begin(), '[');
        if (label.back() != ']') label.push_back(']');
        // Nodes with the same bracketed label share one group: the members come from the first
        // such node, and the fragments of later ones are not read.
        if (table->FindRGroup(label) >= 0) return;
        const int group = table->AddRGroup(label);
        for (auto [it, end] = node.GetChildrenByTag(kPLXFragmentTag); it != end; ++it)
            if (std::unique_ptr<mkSuperatom> member = FragmentToAlternative(*it->second, n))
                molecule.GetRGroupTable()->GetRGroup(group).AddValue(*member, 0, -1, false);
    }

    // A member: the fragment read into a molecule of its own, each connection point with one neighbour
    // linked to it.
    std::unique_ptr<mkSuperatom> FragmentToAlternative(const PLXObject& fragment, int rAtom) {
        mkMolecule member;
        IdMap nodes, bonds;
        std::map<const PLXNode*, std::vector<const PLXNode*>> links;
        mkSet points(0);
        FragmentMaps maps{nodes, bonds, links, points};
        ReadFragment(fragment, member, maps, nullptr, 0);
        if (member.GetNA() == 0) return nullptr;
        auto superatom = std::make_unique<mkSuperatom>(member, rAtom, true);
        mkMolecule& inner = superatom->GetMolecule();
        for (int p = points.Next(); p >= 0; p = points.Next(p)) {
            if (p >= inner.GetNA()) continue;
            const mkSet neighbours = inner.GetNeighborAtoms(p);
            // A point with no neighbour or with several has no single atom to link to and is
            // passed over.
            if (neighbours.Count() != 1) continue;
            inner.GetAtom(p)->m_type = kConnectionAtom;
            // The outer end is -1, while the named groups put the neighbour of the R atom there.
            superatom->AddLink({-1, p, neighbours.Next()});
        }
        return superatom;
    }

    void ReadNamedAlternativeGroups(const PLXObject& page) {
        PLXTagIterator it(&page, PLXNamedAlternativeGroup::kTag);
        while (const PLXObject* object = it.Next()) {
            const auto* group = dynamic_cast<const PLXNamedAlternativeGroup*>(object);
            if (!group) continue;
            std::string name;
            auto [texts, textsEnd] = group->GetChildrenByTag(kPLXTextTag);
            // The name is taken only when the group has exactly one text; otherwise it stays
            // empty.
            if (texts != textsEnd && std::next(texts) == textsEnd)
                if (const auto* text = dynamic_cast<const PLXText*>(texts->second)) name = text->text.text;
            mkRGroupTable* table = molecule_->GetRGroupTable();
            const int index = table->AddRGroup(name);
            const auto r = altGroupAtoms_.find(group->GetID());
            // A group that no node refers to has no R atom to hang on. This throws under all
            // options and fails the whole reading.
            if (r == altGroupAtoms_.end()) throw std::runtime_error("Unspecified named alternative group");
            const mkSet neighbours = molecule_->GetNeighborAtoms(r->second);
            // Only the first neighbour of the R atom is used, and it becomes the outer end of each
            // link of the members.
            const int neighbour = neighbours.Next();
            for (auto [f, fEnd] = group->GetChildrenByTag(kPLXFragmentTag); f != fEnd; ++f) {
                mkMolecule member;
                IdMap nodes, bonds;
                std::map<const PLXNode*, std::vector<const PLXNode*>> links;
                mkSet points(0);
                FragmentMaps maps{nodes, bonds, links, points};
                ReadFragment(*f->second, member, maps, nullptr, 0);
                // A member must offer as many connection points as the group's valence says;
                // others are left out without a message.
                if (member.GetNA() == 0 || group->valence != points.Count()) continue;
                const mkSet connections = member.GetAtomsOfElement(kConnectionAtom, false);
                if (connections.IsEmpty()) continue;
                mkSuperatom superatom(member, r->second, true);
                for (int p = connections.Next(); p >= 0; p = connections.Next(p))
                    superatom.AddLink({neighbour, p, superatom.GetMolecule().GetNeighborAtoms(p).Next()});
                molecule_->GetRGroupTable()->GetRGroup(index).AddValue(superatom, 0, -1, false);
            }
        }
    }

    // One crossing of a bracket: the bond and its atoms inside and outside the bracket.
    struct Crossing {
        int bond, inner, outer;
    };

    // The two brackets of a group with their crossings (the one with more first), or the failure's text.
    std::string AnalyseBrackets(const PLXObject& group, std::vector<std::vector<Crossing>>& brackets) const {
        auto [it, end] = group.GetChildrenByTag(PLXBracketAttachment::kTag);
        if (std::distance(it, end) > 2) return "More than two enclosing brackets";
        int crossingCount = 0;
        for (; it != end; ++it) {
            std::vector<Crossing> crossings;
            for (auto [c, cEnd] = it->second->GetChildrenByTag(PLXCrossingBond::kTag); c != cEnd; ++c) {
                const auto* crossing = dynamic_cast<const PLXCrossingBond*>(c->second);
                if (!crossing) return "Missing crossing bond";
                const int bond = LookupNumber(bondNumbers_, crossing->bondID);
                if (bond < 0 || bond >= molecule_->GetNB()) return "Crossing bond doesn't exist";
                const int inner = LookupNumber(nodeAtoms_, crossing->innerAtomID);
                if (inner < 0) return "Crossing bond's inner atom doesn't exist";
                const mkBond& b = *molecule_->GetBond(bond);
                // The two atom numbers of a bond add up to a constant, so taking one away leaves
                // the other: for a bond between 4 and 7 with inner atom 7, the outer one is 11 - 7
                // = 4.
                const int outer = b.m_iatm1 + b.m_iatm2 - inner;
                // The range test alone is not enough: for the same bond, a wrong inner atom 5
                // would give 6, which may well exist. The inner atom must be an end of the bond.
                if (outer < 0 || outer >= molecule_->GetNA() || (inner != b.m_iatm1 && inner != b.m_iatm2))
                    return "Crossing bond's outer atom doesn't exist";
                crossings.push_back({bond, inner, outer});
            }
            if (!crossings.empty()) {
                // A bracket without crossings is allowed, but two brackets that both have some
                // must have equally many, as the crossings are paired by position.
                if (crossingCount == 0)
                    crossingCount = int(crossings.size());
                else if (int(crossings.size()) != crossingCount)
                    return "Each bracket must have same number of bonds crossing it";
            }
            brackets.push_back(std::move(crossings));
        }
        if (brackets.size() == 2 && brackets[0].size() < brackets[1].size())
            std::swap(brackets[0], brackets[1]);
        if (brackets.size() != 2) return "There must be two brackets";
        return {};
    }

    // A bracketed group expanded into explicit copies of its unit; `atoms` receives what the group and
    // the groups nested in it cover and add.
    void ReadBracketedGroup(const PLXBracketedGroup& group, mkSet& atoms, int depth) {
        atoms.Clear();
        if (depth > kMaxNicknameDepth) ReportProblem("Brackets are nested too deeply", 2);
        // Nested groups are expanded first, so that the copies of the outer unit contain the inner
        // groups in full.
        for (auto [it, end] = group.GetChildrenByTag(PLXBracketedGroup::kTag); it != end; ++it)
            if (const auto* nested = dynamic_cast<const PLXBracketedGroup*>(it->second)) {
                mkSet inner(0);
                ReadBracketedGroup(*nested, inner, depth + 1);
                atoms.UniteWith(inner);
            }
        const double rounded = std::round(group.repeatCount);
        // Limited before the conversion, as a double beyond the range of int has no defined int
        // value. 2.4 gives 2, a negative count gives 0, and 0 and 1 both leave the unit as drawn
        // once.
        int repeat = rounded > 1e6 ? 1000000 : rounded < 0 ? 0 : int(rounded);
        if (repeat > 99) {
            ReportUntranslatable("Bracket repeat count (" + std::to_string(repeat) +
                                 ") is too great.  (Max is 99)");
            repeat = 99; // when the structure is kept anyway
        }
        std::vector<std::vector<Crossing>> brackets;
        const std::string failure = AnalyseBrackets(group, brackets);
        if (!failure.empty()) return ReportUntranslatable(failure);
        const std::uint16_t usage = group.bracketUsage;
        // Other usages are refused only under the reject option; with the keep option they are
        // expanded like the accepted ones.
        if (usage != 0 && usage != 3 && usage != 16 && (options_ & kPLXToMolRejectUntranslatable))
            return ReportUntranslatable("Unhandled bracket type");
        // AnalyseBrackets puts the bracket with more crossings first, so an empty first one means
        // that no bond crosses either bracket.
        if (brackets[0].empty()) return ReportUntranslatable("Unhandled bracket type");

        mkMolecule& molecule = *molecule_;
        // The unit is what the nested groups cover and added, plus the objects this group names.
        mkSet unit = atoms;
        for (std::uint32_t id : group.bracketedObjectIDs)
            unit.SetMember(LookupNumber(nodeAtoms_, id));
        atoms = unit;
        // Each copy is taken from this snapshot, so atoms and changed bonds from earlier copies
        // cannot slip into later ones.
        const mkMolecule original(molecule);
        auto replace = [](mkBond& bond, int from, int to) {
            if (bond.m_iatm1 == from)
                bond.m_iatm1 = to;
            else if (bond.m_iatm2 == from)
                bond.m_iatm2 = to;
        };
        // The drawn unit is the first of the repeats: a count of 3 makes two copies.
        for (int copy = 1; copy < repeat; ++copy) {
            mkNumberTable table;
            molecule.AddFragment(const_cast<mkMolecule&>(original), 0, &table, nullptr, &unit, 0);
            // The table gives the new number of an original atom; -1 stands for an atom that was
            // not copied.
            auto copyOf = [&](int a) {
                return a >= 0 && std::size_t(a) < table.size() ? table[std::size_t(a)] : -1;
            };
            for (int a = unit.Next(); a >= 0; a = unit.Next(a))
                atoms.SetMember(copyOf(a));
            if (brackets[1].empty()) { // a multiple group: every copy hangs on the same outer atoms
                for (const Crossing& c : brackets[0]) {
                    mkBond* clone = molecule.GetBond(c.bond)->Clone();
                    replace(*clone, c.inner, copyOf(c.inner));
                    molecule.AppendBond(clone);
                }
            } else { // a repeating unit: the copies threaded head to tail towards the second bracket's
                     // outside
                for (std::size_t j = 0; j < brackets[1].size() && j < brackets[0].size(); ++j) {
                    const Crossing& second = brackets[1][j];
                    // Cloned before b1 is changed, as the clone needs the old inner end.
                    mkBond* clone = molecule.GetBond(second.bond)->Clone();
                    mkBond& b1 = *molecule.GetBond(second.bond);
                    // After the first copy the inner end of this bond is an atom of the previous
                    // copy and no longer second.inner, so it is read from the bond itself.
                    const int notOuter = b1.m_iatm1 == second.outer ? b1.m_iatm2 : b1.m_iatm1;
                    replace(b1, notOuter, copyOf(second.inner));
                    replace(*clone, second.outer, copyOf(brackets[0][j].inner));
                    molecule.AppendBond(clone);
                }
            }
            molecule.InvalidatePerception();
        }
    }

    void ReadBracketedGroups(const PLXObject& page) {
        PLXTagIterator it(&page, PLXBracketedGroup::kTag);
        while (const PLXObject* object = it.Next())
            if (const auto* group = dynamic_cast<const PLXBracketedGroup*>(object)) {
                mkSet atoms(0);
                ReadBracketedGroup(*group, atoms, 0);
            }
    }

    // Whether a connection point inside a nickname is its own end: one bond that stands for no outer bond.
    static bool StandsForItself(const PLXNode& node) {
        const std::vector<const PLXBond*> bonds = NodeBonds(node);
        // PLXOuterBondID gives the bond's own ID when no outer bond lies behind it. ReadNode then
        // keeps the connection point as an atom even inside a nickname.
        return bonds.size() == 1 && PLXOuterBondID(*bonds.front()) == bonds.front()->GetID();
    }

    void ElementProperties(const PLXNode& node, mkMolecule& molecule, int n, FragmentWork& work) {
        mkAtom* atom = molecule.GetAtom(n);
        // The whole charge sits above the lower 24 bits: 0x02000000 gives 2.
        atom->m_charge = node.charge >> 24;
        atom->m_labelHCount = static_cast<std::int16_t>(node.numHydrogens);
        // Codes 1 and 2 change places between the two formats, 3 stays, and other values mean no
        // radical.
        atom->m_radical = node.radical == 1 ? 2 : node.radical == 2 ? 1 : node.radical == 3 ? 3 : 0;
        // Two values share one field, the abundance code in the upper 16 bits and the isotope in
        // the lower: code 1 with isotope 13 gives 65536 + 13 = 65549.
        atom->m_mass = static_cast<std::int32_t>(static_cast<std::uint32_t>(node.isotopicAbundance) << 16) |
                       static_cast<std::int32_t>(node.isotope);
        // Postponed to Complete, which settles the hydrogen count after the molecule is validated.
        if (node.abnormalValence) work.abnormalValence.push_back(n);
        if (node.unsaturatedBonds != 0)
            molecule.MakeQueryAtom(n)->m_qUnsaturation = node.unsaturatedBonds == 2   ? 3
                                                         : node.unsaturatedBonds == 1 ? 1
                                                                                      : 0;
        if (node.rxnStereo != 0) {
            // MakeQueryAtom above may have put another object in the atom's place, so the pointer
            // is fetched again before it is used.
            atom = molecule.GetAtom(n);
            atom->AtomFlags =
                (atom->AtomFlags & ~kmkAtomRxnStereoMask) | (node.rxnStereo == 1 ? 0x4000u : 0x8000u);
        }
        if (node.implicitHydrogens) molecule.MakeQueryAtom(n)->m_qHCountRange = {0, 0};
        // -1 means that no restriction is given. Another value becomes both ends of the range, an
        // exact count.
        if (node.ringBondCount != -1)
            molecule.MakeQueryAtom(n)->m_qNumRingBonds = {node.ringBondCount, node.ringBondCount};
        // The limits depend on the neighbours, which are known only after the bonds are read.
        if (node.substituentRestriction != 0) work.substituents.emplace_back(n, &node);
    }

    // The query of an element list; false when the list is empty and the plain atom stays.
    bool ElementList(const PLXNode& node, mkMolecule& molecule, int n) {
        mkSet set(219);
        for (std::uint16_t e : node.elementList)
            set.SetMember(e);
        for (const std::string& text : node.genericList) {
            if (text == "X")
                set.SetMember(kGenericX);
            else if (text == "M")
                set.SetMember(kGenericM);
            else if (text == "Q")
                set.SetMember(kGenericQ);
            else
                messages_->push_back("Unsupported generic nickname in element list: " + text);
        }
        if (node.listNegated) set = mkGetExcludedElements(set);
        if (set.IsEmpty() || set.Next() < 1 || set.Last() > 218) {
            messages_->push_back("Bad anonymous element list: " + set.Format(mkSetFormat()));
            set.RestrictToRange(1, 218, true);
        }
        if (set.IsEmpty()) return false;
        mkQueryAtom* query = molecule.MakeQueryAtom(n);
        query->SetElementList(set);
        query->m_type = kElementListAtom;
        return true;
    }

    // The atom of an end node; an expanded nickname's end is the inner atom its connection point serves.
    int EndAtom(std::uint32_t id, const PLXNode* end, const PLXBond& bond, const FragmentMaps& maps) const {
        // Nodes that have an atom are done here. An expanded nickname has no entry and goes on to
        // its attachment links.
        const int a = LookupNumber(maps.nodes, id);
        if (a != -1 || !end) return a;
        const auto links = maps.attachmentLinks.find(end);
        if (links == maps.attachmentLinks.end()) return -1;
        const std::vector<const PLXBond*> bonds = NodeBonds(*end);
        for (std::size_t i = 0; i < links->second.size(); ++i) {
            // The i-th link serves the i-th bond, counted by the nickname's bond ordering if it
            // has one, else by NodeBonds. With the ordering 12, 15, bond 15 ends at the second
            // inner node.
            const bool serves = !end->bondOrdering.empty()
                                    ? i < end->bondOrdering.size() && end->bondOrdering[i] == bond.GetID()
                                    : i < bonds.size() && bonds[i] == &bond;
            if (!serves) continue;
            const int inner = LookupNumber(maps.nodes, links->second[i]->GetID());
            if (inner != -1) return inner;
        }
        return -1;
    }

    // Bonds without two different, resolvable ends are dropped without a message, so a bond in the
    // drawing need not have a number in the maps.
    void ReadBond(const PLXBond& bond, const PLXObject& fragment, mkMolecule& molecule, FragmentMaps& maps,
                  FragmentWork& work) {
        if (bond.beginNodeID == bond.endNodeID || bond.beginNodeID == 0 || bond.endNodeID == 0) return;
        // The linked node is used when there is one; otherwise the ID is looked up among the
        // children of the fragment.
        auto endNode = [&](const PLXNode* linked, std::uint32_t id) {
            return linked ? linked : dynamic_cast<const PLXNode*>(fragment.FindChildByID(id));
        };
        const int a1 = EndAtom(bond.beginNodeID, endNode(bond.beginNode, bond.beginNodeID), bond, maps);
        const int a2 = EndAtom(bond.endNodeID, endNode(bond.endNode, bond.endNodeID), bond, maps);
        if (a1 < 0 || a2 < 0 || a1 >= molecule.GetNA() || a2 >= molecule.GetNA()) return;
        const int k = molecule.AppendBond(mkNewBond(a1, a2, kmkOrderSingle));
        if (colourFlags_ && bond.Has(PLXGraphicObject::kHasColor))
            molecule.GetBond(k)->BondFlags |= kmkBondColored;
        const int order = PLXToMolBondOrder(bond.order);
        molecule.GetBond(k)->m_order = order;
        // The bond may be replaced by a query bond here, so the code below fetches it by number
        // and keeps no pointer.
        if (order == kmkOrderList) molecule.MakeQueryBond(k)->m_qOrders = AllowedOrders(bond.order);
        // The drawn style counts for single bonds; for double bonds only display 8 is carried
        // over, and for other orders the style is ignored.
        if (order == kmkOrderSingle) {
            PLXToMolBondDisplay(molecule, k, bond.display);
        } else if (order == kmkOrderDouble) {
            if (bond.display == 8) molecule.GetBond(k)->SetGStereo(3);
            // The ordering names neighbouring bonds, some of which may still be unread, so
            // Complete evaluates it.
            if (!bond.circularOrdering.empty()) work.dbOrderings.emplace_back(k, bond.circularOrdering);
        }
        molecule.GetBond(k)->rxnCtrStatus = PLXToMolRxnParticipation(bond.rxnParticipation);
        if (bond.topology == 1 || bond.topology == 2)
            molecule.MakeQueryBond(k)->m_qBondTopology = bond.topology;
        // emplace keeps the first bond for an outer ID, while maps.bonds is keyed by the bond's
        // own ID and takes the latest.
        outerBondNumbers_.emplace(PLXOuterBondID(bond), k);
        maps.bonds[bond.GetID()] = k;
    }

    // True when the atoms and all their neighbours have coordinates. Complete then leaves the
    // stereo to the drawing and ignores the bond ordering.
    bool PlacedWithNeighbours(mkMolecule& molecule, const std::vector<int>& atoms) const {
        for (int a : atoms) {
            if (unplaced_.IsMember(a)) return false;
            const mkSet neighbours = molecule.GetNeighborAtoms(a);
            for (int b = neighbours.Next(); b >= 0; b = neighbours.Next(b))
                if (unplaced_.IsMember(b)) return false;
        }
        return true;
    }

    // The configuration of a double bond from its circular ordering (ligands by bond), in the core's own
    // orientation of the bond.
    int DoubleBondDescriptor(mkMolecule& molecule, int k, const std::vector<std::uint32_t>& ordering,
                             const FragmentMaps& maps) {
        const mkBond& b = *molecule.GetBond(k);
        auto model = std::make_unique<mkStereo_sp2>(&molecule, k, 2);
        // The model may list the ends the other way round from the bond. They are swapped to
        // agree, and if they still differ the result is 0, no configuration.
        if (model->endAtoms[0] == b.m_iatm2 && model->endAtoms[1] == b.m_iatm1) model->SwapLigands(0, 2);
        if (model->endAtoms[0] != b.m_iatm1 || model->endAtoms[1] != b.m_iatm2) return 0;
        for (std::size_t i = 0; i < 4; ++i) {
            int ligand = -1;
            // A 0 or a missing entry in the ordering is an open position, which becomes ligand -1,
            // as does a bond that was not read.
            const int bond =
                i < ordering.size() && ordering[i] != 0 ? LookupNumber(maps.bonds, ordering[i]) : -1;
            if (bond >= 0 && bond < molecule.GetNB()) {
                const mkBond& l = *molecule.GetBond(bond);
                // The ligand is the far atom of the neighbouring bond: for the double bond 4=5 and
                // a neighbouring bond from 5 to 9, it is 9.
                ligand = l.m_iatm1 == b.m_iatm1 || l.m_iatm1 == b.m_iatm2 ? l.m_iatm2 : l.m_iatm1;
            }
            model->ligands[i] = ligand;
        }
        model->NormalizeLigands();
        // Read only after the ligands are normalized, so that it refers to the core's order of
        // them and not to the order in the file.
        return model->parity;
    }

    // The tetrahedral configuration that the ordering of the centre's bonds gives, 0 when it names a bond
    // that is not there or the centre has more than four ligands.
    int TetrahedralDescriptor(mkMolecule& molecule, int n, const std::vector<std::uint32_t>& ordering,
                              const FragmentMaps& maps) {
        if (ordering.size() > 4) return 0;
        std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&molecule, n, 2));
        if (!model) return 0;
        std::array<int, 4> bonds{};
        for (std::size_t i = 0; i < 4; ++i)
            bonds[i] = model->ligandBonds[i];
        // Starts at 2, the configuration the model was created with. Each swap of two bonds turns
        // 2 into 1 or back, so an even number of swaps keeps it and an odd number reverses it.
        int descriptor = 2;
        auto swap = [&](std::size_t i, std::size_t j) {
            if (i == j) return;
            std::swap(bonds[i], bonds[j]);
            descriptor = descriptor == 1 ? 2 : 1;
        };
        for (std::size_t p = 0; p < ordering.size(); ++p) {
            const int ligand = ordering[p] == 0 ? -1 : LookupNumber(maps.bonds, ordering[p]);
            if (ordering[p] != 0 && ligand < 0) return 0;
            // A 0 entry looks for an empty position (-1) from its own place onwards, so positions
            // already settled are not disturbed.
            for (std::size_t i = ordering[p] == 0 ? p : 0; i < 4; ++i)
                if (bonds[i] == ligand) {
                    swap(i, p);
                    break;
                }
        }
        // One fixed swap follows in each case: an ordering equal to the model's own gives 1, and
        // one that differs by a single exchange gives 2.
        swap(0, 1);
        return descriptor;
    }

    // Finishes a fragment once its atoms and bonds are known. Double bonds come first and need no
    // validation; tetrahedral centres, substituent counts and abnormal valences follow on the
    // validated molecule.
    void Complete(mkMolecule& molecule, const FragmentMaps& maps, FragmentWork& work) {
        for (auto& [n, node] : work.multiAttach)
            if (auto* deloc = dynamic_cast<mkDelocAtom*>(molecule.GetAtom(n)))
                deloc->m_bsBonds = molecule.GetBondsOfAtoms(AttachmentAtoms(*node, maps));
        molecule.InvalidatePerception();

        bool changed = false;
        mkSet delocalized(0);
        bool perceived = false;
        for (auto& [k, ordering] : work.dbOrderings) {
            const mkBond& b = *molecule.GetBond(k);
            if (PlacedWithNeighbours(molecule, {b.m_iatm1, b.m_iatm2})) continue;
            // Code 3, which ReadBond sets for display 8, was drawn on purpose and is not
            // overridden by the ordering.
            if (b.m_gstereo == 3) continue;
            const int descriptor = DoubleBondDescriptor(molecule, k, ordering, maps);
            if (descriptor == 0) continue;
            // Perception is requested only when a descriptor was found, and once per fragment. The
            // copied set stays valid while the bonds are changed.
            if (!perceived) {
                if (mkPercep* percep = molecule.GetPercep()) delocalized = percep->m_bsDelocalized;
                perceived = true;
            }
            // A delocalized bond gets no configuration even if the ordering would give one.
            if (!delocalized.IsMember(k)) {
                molecule.GetBond(k)->SetNonGSter(descriptor);
                changed = true;
            }
        }
        if (changed) molecule.InvalidatePerception();

        // The steps below work on a validated molecule; a fragment that leaves them nothing to do skips the
        // validation of the whole molecule, which would otherwise run once per fragment (the reading's
        // closing validation repairs what it would have repaired).
        if (work.tetOrderings.empty() && work.substituents.empty() && work.abnormalValence.empty()) {
            molecule.InvalidatePerception();
            return;
        }
        if (!molecule.Validate(0x88, kmkErrDest_Discard, kmkErrDest_Discard)) return;

        changed = false;
        for (auto& [n, ordering] : work.tetOrderings) {
            // A centre whose stereo the drawing defines keeps it.
            if (const mkGraphicalStereo* graphical = molecule.GetGraphicalStereo())
                if (graphical->GetDefinedAtoms().IsMember(n)) continue;
            // With coordinates all around, the drawing decides, so the ordering is used only where
            // a position is missing.
            if (PlacedWithNeighbours(molecule, {n})) continue;
            if (const int descriptor = TetrahedralDescriptor(molecule, n, ordering, maps)) {
                molecule.GetAtom(n)->SetNonGSter(descriptor);
                changed = true;
            }
        }
        if (changed) molecule.InvalidatePerception();

        for (auto& [n, node] : work.substituents) {
            mkQueryAtom* query = molecule.MakeQueryAtom(n);
            const int count = node->substituentValue;
            const mkSet neighbours = molecule.GetNeighborAtoms(n);
            // Counts the neighbours that are neither R groups nor hydrogen (type 1), as the lower
            // limit of the query.
            int s = 0;
            for (int b = neighbours.Next(); b >= 0; b = neighbours.Next(b)) {
                const int e = molecule.GetAtom(b)->m_type;
                if (e != kRGroupAtom && e != 1) ++s;
            }
            // For two such neighbours and a value of 3: 0x0423 gives the range 2 to 5, 0x0435
            // gives 2 to 3, and any other code gives exactly 3.
            switch (node->substituentRestriction) {
            case 0x0423:
                query->m_subCountKind = kmkSubCountFreeSites;
                query->m_qSubCountRange = {s, s + count};
                break;
            case 0x0435:
                query->m_subCountKind = kmkSubCountUpTo;
                query->m_qSubCountRange = {s, count};
                break;
            default:
                query->m_subCountKind = kmkSubCountExact;
                query->m_qSubCountRange = {count, count};
                break;
            }
        }
        if (!work.abnormalValence.empty()) {
            molecule.InvalidatePerception();
            // Only an unset hydrogen count (-1) becomes 0; a count given by the file stays.
            for (int n : work.abnormalValence)
                if (molecule.GetAtom(n)->m_labelHCount == -1) molecule.GetAtom(n)->m_labelHCount = 0;
        }
        molecule.InvalidatePerception();
    }

    // Geometry objects become geometry atoms in passes, since one may rest on another of higher ID. A pass
    // that converts nothing leaves only geometries that wait on each other: the references are circular.
    void ReadGeometries(const PLXObject& page) {
        std::map<std::uint32_t, const PLXGeometry*> pending;
        PLXTagIterator it(&page, kGeometryTag);
        while (const PLXObject* object = it.Next())
            if (const auto* geometry = dynamic_cast<const PLXGeometry*>(object))
                pending.emplace(geometry->GetID(), geometry);
        mkMolecule& molecule = *molecule_;
        // Returns -1 for an ID that has no atom yet, which may mean a geometry still waiting or an
        // object that is not there; the pass below tells the two apart.
        auto atomOf = [&](std::uint32_t id) {
            const int a = LookupNumber(nodeAtoms_, id);
            return a >= 0 && a < molecule.GetNA() ? a : -1;
        };
        // Must not return, because the loop below would otherwise go round forever when nothing
        // can be converted.
        auto illegal = [&]() {
            auto* error = new mkErr("%s", "Illegal atom number in 3D geometry object");
            mkCoreLog().LogError(error);
            mkThrowError(error);
        };
        while (!pending.empty()) {
            bool converted = false;
            // The pass runs over a copy because entries are erased from pending on the way. The
            // tests look at pending itself, so a geometry converted earlier in the pass already
            // counts.
            const auto pass = pending;
            for (const auto& [id, geometry] : pass) {
                const std::uint32_t feature = geometry->geometricFeature;
                // Features 4, 5 and 7 rest on a set of objects of any size; the others need two,
                // of which the first two are used.
                const bool setKind = feature == 4 || feature == 5 || feature == 7;
                if (setKind) {
                    // A set waits for the geometries among its members (not for itself).
                    const PLXIDList& basis = geometry->basisObjects;
                    const std::uint32_t self = id;
                    if (std::any_of(basis.begin(), basis.end(),
                                    [&](std::uint32_t b) { return b != self && pending.count(b); }))
                        continue;
                } else {
                    const PLXIDList& basis = geometry->basisObjects;
                    const bool given = basis.size() >= 2 && atomOf(basis[0]) >= 0 && atomOf(basis[1]) >= 0;
                    if (!given) {
                        // If geometry 20 rests on geometry 25, it waits in the first pass, 25 is
                        // converted, and 20 follows in the second. A reference to something
                        // neither read nor pending is an error at once.
                        const bool waits =
                            basis.size() >= 2 && (pending.count(basis[0]) || pending.count(basis[1]));
                        if (!waits) illegal();
                        continue;
                    }
                }
                pending.erase(id);
                converted = true;
                // An unknown feature is taken off the list but makes no atom, so a two-object
                // geometry that rests on it ends in the error above.
                if (feature < 1 || feature > 8) continue;
                ConvertGeometry(*geometry, molecule, atomOf);
            }
            if (!converted) illegal();
        }
    }

    template <class AtomOf>
    void ConvertGeometry(const PLXGeometry& geometry, mkMolecule& molecule, AtomOf atomOf) {
        // The core's kinds are the negated feature numbers, -1 to -8.
        const std::int32_t kind = -static_cast<std::int32_t>(geometry.geometricFeature);
        auto* atom = new mkGeom3d(kind);
        // The qualified name sets the type that the molecule sees; mkGeom3d has an m_type of its
        // own, which kindOf reads as the kind.
        atom->mkAtom::m_type = kGeometryAtom;
        const PLXIDList& basis = geometry.basisObjects;
        auto kindOf = [&](int a) {
            const auto* g = a >= 0 ? dynamic_cast<const mkGeom3d*>(molecule.GetAtom(a)) : nullptr;
            return g ? g->m_type : 0;
        };
        if (kind == -4 || kind == -5 || kind == -7) {
            mkSet set(0);
            for (std::uint32_t id : basis)
                set.SetMember(atomOf(id));
            if (kind == -7)
                atom->m_varAttach.m_asAtoms = set;
            else
                atom->m_asMisc = set;
        } else {
            // ReadGeometries has checked that both objects exist and have atoms, so neither number
            // is -1 here.
            int first = atomOf(basis[0]), second = atomOf(basis[1]);
            const int k = kindOf(first);
            // For these pairs the order of the two matters: a first object of the kind named goes
            // to second place. Ordinary atoms have kind 0 and never cause a swap.
            if ((kind == -3 && k == -8) || (kind == -6 && k == -4) || (kind == -8 && (k == -5 || k == -6)))
                std::swap(first, second);
            atom->m_a_0 = first;
            atom->m_a_1 = second;
        }
        atom->m_val = geometry.relationValue;
        atom->XYZ() = NodePosition(geometry);
        const int n = molecule.AppendAtom(atom);
        molecule.InvalidatePerception();
        // Makes the new atom visible to atomOf, so that geometries resting on it can be converted.
        nodeAtoms_[geometry.GetID()] = n;
        NoteOwners(&geometry, n);
    }

    // Held by reference, so the document must outlive the converter.
    const PLXDocument& document_;
    std::uint32_t options_;
    bool colourFlags_;
    std::int32_t bondLength_ = kDefaultBondLength;
    std::vector<std::string> ownMessages_;
    // Points at the converter's own list until the caller gives one, so messages can be added
    // without a null test.
    std::vector<std::string>* messages_ = &ownMessages_;
    std::unique_ptr<mkMolecule> molecule_;
    // The first two hold what was read, by own ID, and are used for lookups during the conversion;
    // the outer two are what the caller receives.
    IdMap nodeAtoms_, bondNumbers_, outerNodeAtoms_, outerBondNumbers_;
    std::map<std::uint32_t, int> altGroupAtoms_;
    // Its keys are the objects that the reaction steps name. It is empty on a page without steps,
    // and texts are then not read.
    std::map<std::uint32_t, mkSet> componentAtoms_;
    mkSet unplaced_{0};
};

} // namespace

// The caller owns the returned molecule. A document without atoms gives an empty molecule, not
// null; null means that an error was delivered. Exceptions from the conversion are caught here and
// reach the caller only in the way that `errors` selects.
mkMolecule* ReadMoleculeFromPLX(const PLXDocument& document, std::map<std::uint32_t, int>* outerNodeAtoms,
                                std::map<std::uint32_t, int>* outerBondNumbers, std::uint32_t options,
                                std::vector<std::string>* messages, mkErrDest errors) {
    mkErr* cause = nullptr;
    try {
        // Node labels are looked up as element symbols.
        hv::gPeriodicTable->EnsureLoaded();
        PLXToMolConverter converter(document, options);
        converter.Convert(outerNodeAtoms, outerBondNumbers, messages);
        std::unique_ptr<mkMolecule> molecule = converter.TakeMolecule();
        if (!molecule) return new mkMolecule();
        // Runs while the unique_ptr still owns the molecule, so that a throw frees it and is
        // handled by the clauses below.
        molecule->Validate(kmkValidateRepair, kmkErrDest_Throw, kmkErrDest_Report);
        return molecule.release();
    } catch (const std::exception& e) {
        cause = new mkErr("%s", e.what());
    } catch (...) {
        cause = new mkErr("%s", "Unknown PLX reading error");
    }
    cause->SetPrincipal();
    // The caught cause is attached to a general error, so the receiver gets both the summary and
    // the reason.
    mkErr* error = cause->AppendTo(new mkErr("%s", "Incomprehensible PLX"));
    mkDeliverError(errors, error);
    return nullptr;
}

// The strict form: features that cannot be translated are refused, errors are thrown, and no
// messages or ID maps are returned.
std::unique_ptr<mkMolecule> CoreMoleculeFromPLX(const PLXDocument& document) {
    return std::unique_ptr<mkMolecule>(ReadMoleculeFromPLX(
        document, nullptr, nullptr, kPLXToMolRejectUntranslatable, nullptr, kmkErrDest_Throw));
}
