// Label building: the atoms and bonds of a typed label, made in a model. The label is parsed into a branch
// tree; one atom is made per element node and one group of atoms per substructure node, all in the label's
// fragment, and the parts are bonded left to right by their free valences. A label that replaces atoms
// bonds to the atoms the replaced ones were bonded to; its first atom takes the first replaced atom's place.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "compat/text/Text.h"
#include "model/building/LabelBackbone.h"
#include "model/building/LabelBuildingHelpers.h"
#include "model/building/ModelLabelParser.h"
#include "model/building/SubstructureWrapper.h"
#include "model/containers/ConnectionTable.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/SubstructureModel.h"
#include "platform/Alerts.h"

namespace {

constexpr double kCoordinateLimit = 2000.0;

bool IsPlainGroup(const AtomBranch* node) {
    return !node->isSubstructure && node->firstChild;
}

bool IsPlaceholder(const AtomBranch* node) {
    return node->parent != nullptr;
}

// The node whose free valence a bond uses: a placeholder's substructure node, else the node itself.
AtomBranch* Owner(AtomBranch* node) {
    return IsPlaceholder(node) ? node->parent : node;
}

std::int8_t Clamp8(int value) {
    return static_cast<std::int8_t>(std::clamp(value, -128, 127));
}

// The bond order an attachment record's code stands for.
int AttachmentOrder(int code) {
    if (code == 7) return 2;
    if (code == 0 || code == 6 || code == 8 || code == 9) return 1;
    return code;
}

constexpr int kUnusedBondsAlert = 335;
constexpr int kCheckConversionAlert = 337;

// Whether the node is `top` or lies below it.
bool Contains(const AtomBranch* top, const AtomBranch* node) {
    if (top == node) return true;
    for (const AtomBranch* child = top->firstChild; child; child = child->next)
        if (Contains(child, node)) return true;
    return false;
}

// A stretch's free valence: the nodes' free valences (with their atoms' double and triple bonds counted 1
// and 2), and every second delocalised bond met counting 1 more.
struct FreeTally {
    std::int32_t sum = 0;
    std::int32_t delocalised = 0;
    std::int32_t Value() const { return sum + delocalised / 2; }
    FreeTally& operator+=(const FreeTally& other) {
        sum += other.sum;
        delocalised += other.delocalised;
        return *this;
    }
    FreeTally& operator-=(const FreeTally& other) {
        sum -= other.sum;
        delocalised -= other.delocalised;
        return *this;
    }
};

class Builder {
public:
    Builder(ConnectionTable& model, ModelFragment*& fragment) : model_(model), fragment_(fragment) {}

    // Atoms are known by pointer while the build runs: adding an atom may reorder the atom list.
    Atom* AtomOf(const AtomBranch* node) const {
        auto it = atomOf.find(node);
        return it == atomOf.end() ? nullptr : it->second;
    }
    bool IsNewNode(const AtomBranch* node) const { return newAtoms.count(AtomOf(node)) != 0; }
    void Enter(AtomBranch* node, Atom* atom) {
        atomOf[node] = atom;
        nodeOf[atom] = node;
    }
    // The nodes' atom indexes, once the atoms stay where they are.
    void WriteAtomIndexes() {
        for (auto& [node, atom] : atomOf)
            const_cast<AtomBranch*>(node)->atomIndex = atom->GetIndex();
    }

    ErrCode CreateAtoms(AtomBranch* list, const Point3D& position);
    std::int32_t CountFree(AtomBranch* first, AtomBranch* last, bool withBonds);
    ErrCode Connect(AtomBranch* list);
    AtomBranch* FindAttach(AtomBranch* first, AtomBranch* last, bool wantFirst, bool skipSingles,
                           bool singlesFlag);
    std::map<const Atom*, AtomBranch*> nodeOf;
    std::map<const AtomBranch*, Atom*> atomOf;
    std::set<const Atom*> newAtoms;

private:
    void CountFreeIn(AtomBranch* first, AtomBranch* last, bool withBonds, FreeTally& tally);
    AtomBranch* FindBondable(AtomBranch* first, AtomBranch* last, bool wantFirst, bool skipSingles,
                             bool singlesFlag);
    AtomBranch* Borrow(AtomBranch* first, AtomBranch* last, bool wantFirst);
    bool Raise(AtomBranch* first, AtomBranch* last);
    void NewLeaves(AtomBranch* first, AtomBranch* last, bool intoSubstructures,
                   std::vector<AtomBranch*>& out);
    ErrCode AddAtom(AtomBranch* node, const std::string& symbol, const Point3D& at, Atom*& atom);
    ErrCode AddSubstructure(AtomBranch* node, const Point3D& origin);
    Point3D NextPosition(const Point3D& given);

    ConnectionTable& model_;
    bool placeFirst_ = true;
    ModelFragment*& fragment_;
    // Counts the borrowed and raised valences: after one, the tallies of a connection walk are stale.
    std::uint32_t reshapes_ = 0;

public:
    std::vector<Atom*> made_;
    std::vector<std::vector<Atom*>> fromSubstructures_;
};

Point3D Builder::NextPosition(const Point3D& given) {
    if (placeFirst_) {
        placeFirst_ = false;
        return given;
    }
    const std::int32_t n = model_.GetNumAtoms();
    if (n == 0) return given;
    Point3D p = model_.GetAtom(n - 1)->GetXYZ();
    p.x += 1.0;
    return p;
}

ErrCode Builder::AddAtom(AtomBranch* node, const std::string& symbol, const Point3D& at, Atom*& atom) {
    atom = nullptr;
    ModelGroup* group = fragment_;
    if (std::int32_t err =
            model_.AddBondedAtom(nullptr, node ? node->atomType : nullptr, 0, false, 0, &atom, &group))
        return err;
    if (!atom) return 1;
    if (!fragment_) fragment_ = dynamic_cast<ModelFragment*>(group);
    newAtoms.insert(atom);
    made_.push_back(atom);
    atom->SetSymbol(symbol);
    atom->SetXYZ(at);
    atom->sourceAtom = nullptr;
    atom->secondLink = nullptr;
    atom->spareMark = 1; // built from a template
    return 0;
}

ErrCode Builder::AddSubstructure(AtomBranch* node, const Point3D& given) {
    ISubstructureModel& s = *node->substructure;
    const auto& symbols = s.GetAtomSymbols();
    const auto& positions = s.GetAtomPositions();
    if (symbols.empty() || positions.empty()) return 0;
    for (const Point3D& p : positions)
        if (!(std::fabs(p.x) <= kCoordinateLimit && std::fabs(p.y) <= kCoordinateLimit &&
              std::fabs(p.z) <= kCoordinateLimit))
            return SetErrorText(ErrInvalidData(), "the Cartesian coordinates of an atom are out of range");
    const Point3D offset = NextPosition(given) - positions.front();
    std::vector<Atom*> made;
    fromSubstructures_.emplace_back();
    AtomBranch* placeholder = node->firstChild;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        Atom* atom = nullptr;
        const Point3D p = i < positions.size() ? positions[i] + offset : offset;
        if (ErrCode err = AddAtom(nullptr, symbols[i], p, atom)) return err;
        made.push_back(atom);
        fromSubstructures_.back().push_back(atom);
        if (placeholder) {
            Enter(placeholder, atom);
            placeholder = placeholder->next;
        }
    }
    auto madeAt = [&](std::int16_t k) {
        return k >= 0 && static_cast<std::size_t>(k) < made.size() ? made[static_cast<std::size_t>(k)]
                                                                   : nullptr;
    };
    for (const AtomCharge& q : s.GetAtomCharges())
        if (Atom* atom = madeAt(q.atom)) atom->SetPartialCharge(q.charge);
    for (const SubstructureBond& b : s.GetBonds()) {
        Atom* a1 = madeAt(b.atom1);
        Atom* a2 = madeAt(b.atom2);
        if (!a1 || !a2 || a1 == a2) continue;
        Bond* bond = model_.CreateBond(a1, a2);
        if (!bond) return 1;
        bond->SetStoredOrder(b.order);
        bond->SetBondType(b.orderType);
        if (b.order != 0 && (!a1->IsRealAtom() || !a2->IsRealAtom())) {
            bond->SetStoredOrder(0);
            bond->SetBondType(kBondNotReal);
        }
    }
    model_.m_rectificationDirty = true;

    // The atoms stand for one occurrence of the substructure: they share a link to it, know their place
    // in it, and form a group named after it in the label's fragment.
    auto* wrapper = new SubstructureWrapper(node->substructure);
    wrapper->AddRef();
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i]->secondCode = static_cast<std::int32_t>(i);
        made[i]->SetSubstructure(wrapper);
    }
    wrapper->Release();
    if (ModelGroupHierarchy* hierarchy = model_.GetGroupHierarchy(); hierarchy && fragment_) {
        auto* group = new ModelGroup(hierarchy, nullptr, node->substructureName,
                                     std::to_string(hierarchy->NextGroupNumber()));
        ModelDisplayProperties& display = group->GetDisplayProperties();
        display.color = display.defaultColor = RGBBytes{node->colour[0], node->colour[1], node->colour[2]};
        display.NotifyOwner();
        hierarchy->AddObject(group, fragment_);
        for (Atom* atom : made)
            hierarchy->MoveObject(atom, group);
        for (Atom* atom : made)
            atom->RefileBondParents(); // the unit's bonds go with its atoms
    }
    PerceiveLabelBackbone(model_, static_cast<std::int32_t>(made.size()));
    return 0;
}

ErrCode Builder::CreateAtoms(AtomBranch* list, const Point3D& position) {
    for (AtomBranch* node = list; node; node = node->next) {
        if (node->isSubstructure) {
            if (ErrCode err = AddSubstructure(node, position)) return err;
        } else if (node->firstChild) {
            if (ErrCode err = CreateAtoms(node->firstChild, position)) return err;
        } else if (!node->symbol.empty() || node->atomType) {
            Atom* atom = nullptr;
            if (ErrCode err = AddAtom(node, node->symbol, NextPosition(position), atom)) return err;
            atom->SetPartialCharge(static_cast<std::int8_t>(node->charge & 0xFF));
            Enter(node, atom);
        }
    }
    return 0;
}

void Builder::CountFreeIn(AtomBranch* first, AtomBranch* last, bool withBonds, FreeTally& tally) {
    for (AtomBranch* node = first; node; node = node->next) {
        if (IsPlainGroup(node)) {
            CountFreeIn(node->firstChild, nullptr, withBonds, tally);
        } else {
            tally.sum += node->freeValence;
            if (withBonds && !node->isSubstructure && IsNewNode(node))
                if (Atom* atom = AtomOf(node))
                    for (int i = 0; i < atom->GetNumBonds(); ++i) {
                        const std::int32_t type = atom->GetBond(i)->GetBondType();
                        if (type == kBondDouble)
                            tally.sum += 1;
                        else if (type == kBondTriple)
                            tally.sum += 2;
                        else if (type == kBondDelocalized)
                            ++tally.delocalised;
                    }
        }
        if (node == last) break;
    }
}

std::int32_t Builder::CountFree(AtomBranch* first, AtomBranch* last, bool withBonds) {
    FreeTally tally;
    CountFreeIn(first, last, withBonds, tally);
    return tally.Value();
}

AtomBranch* Builder::FindBondable(AtomBranch* first, AtomBranch* last, bool wantFirst, bool skipSingles,
                                  bool singlesFlag) {
    AtomBranch* found = nullptr;
    for (AtomBranch* node = first; node; node = node->next) {
        AtomBranch* candidate = nullptr;
        if (IsPlainGroup(node)) {
            const std::int32_t free = CountFree(node->firstChild, nullptr, true);
            if (free > 0)
                candidate =
                    FindBondable(node->firstChild, nullptr, wantFirst, skipSingles, free == 1 && singlesFlag);
        } else if (node->isSubstructure) {
            const auto& points = node->substructure->GetAttachmentPoints();
            const std::int32_t k = wantFirst ? node->nextFirstAttachment : node->nextLastAttachment;
            if (node->freeValence > 0 && k >= 0 && k < static_cast<std::int32_t>(points.size())) {
                AtomBranch* placeholder = node->firstChild;
                for (int i = 0; placeholder && i < points[static_cast<std::size_t>(k)].atom; ++i)
                    placeholder = placeholder->next;
                candidate = placeholder;
            }
        } else if (node->freeValence > 0 && !(skipSingles && singlesFlag && node->freeValence == 1)) {
            candidate = node;
        }
        if (candidate) {
            if (wantFirst) return candidate;
            found = candidate;
        }
        if (node == last) break;
    }
    return found;
}

void Builder::NewLeaves(AtomBranch* first, AtomBranch* last, bool intoSubstructures,
                        std::vector<AtomBranch*>& out) {
    for (AtomBranch* node = first; node; node = node->next) {
        if (IsPlainGroup(node))
            NewLeaves(node->firstChild, nullptr, intoSubstructures, out);
        else if (!node->isSubstructure && IsNewNode(node))
            out.push_back(node);
        if (node == last) break;
    }
}

// Frees one valence of a stretch where no node can take a bond, by lowering a multiple bond between its
// new atoms.
AtomBranch* Builder::Borrow(AtomBranch* first, AtomBranch* last, bool wantFirst) {
    std::vector<AtomBranch*> leaves;
    NewLeaves(first, last, false, leaves);
    Bond* chosen = nullptr;
    AtomBranch* chosenNode = nullptr;
    for (AtomBranch* node : leaves) {
        Atom* atom = AtomOf(node);
        if (!atom) continue;
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Bond* bond = atom->GetBond(i);
            const bool multiple =
                (bond->GetBondType() == kBondDouble || bond->GetBondType() == kBondTriple) &&
                bond->GetStoredOrder() > 0;
            if (!multiple || (wantFirst ? bond->GetAtom1() != atom : bond->GetAtom2() != atom)) continue;
            if (!nodeOf.count(bond->GetOtherAtom(atom))) continue;
            chosen = bond;
            chosenNode = node;
            if (wantFirst) break;
        }
        if (chosen && wantFirst) break;
    }
    if (!chosen) return nullptr;
    ++reshapes_;
    Atom* atom = AtomOf(chosenNode);
    Atom* other = chosen->GetOtherAtom(atom);
    AtomBranch* otherNode = Owner(nodeOf[other]);
    AtomBranch* atomNode = Owner(chosenNode);
    if (chosen->GetBondType() == kBondDouble && !wantFirst) {
        Atom* p = atom->GetSymbol() == "P" ? atom : other->GetSymbol() == "P" ? other : nullptr;
        Atom* o = p == atom ? other : atom;
        if (p && o->GetSymbol() == "O" && p->GetPartialCharge() >= 0 && o->GetPartialCharge() <= 0) {
            chosen->SetOrderAndType(1, false, false);
            p->SetPartialCharge(p->GetPartialCharge() + 1);
            o->SetPartialCharge(o->GetPartialCharge() - 1);
            AtomBranch* pNode = p == atom ? atomNode : otherNode;
            AtomBranch* oNode = p == atom ? otherNode : atomNode;
            pNode->freeValence = Clamp8(pNode->freeValence + 2);
            pNode->valence = Clamp8(pNode->valence + 1);
            oNode->valence = Clamp8(oNode->valence - 1);
            return p == atom ? chosenNode : nodeOf[other];
        }
    }
    chosen->SetOrderAndType(chosen->GetBondType() == kBondTriple ? 2 : 1, false, false);
    atomNode->freeValence = Clamp8(atomNode->freeValence + 1);
    otherNode->freeValence = Clamp8(otherNode->freeValence + 1);
    return chosenNode;
}

AtomBranch* Builder::FindAttach(AtomBranch* first, AtomBranch* last, bool wantFirst, bool skipSingles,
                                bool singlesFlag) {
    if (AtomBranch* node = FindBondable(first, last, wantFirst, skipSingles, singlesFlag)) return node;
    return Borrow(first, last, wantFirst);
}

// Gives the last new atom of the stretch whose element makes more bonds the next higher valence.
bool Builder::Raise(AtomBranch* first, AtomBranch* last) {
    std::vector<AtomBranch*> leaves;
    NewLeaves(first, last, false, leaves);
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
        AtomBranch* node = *it;
        if (node->symbol.empty()) continue;
        const int higher = label::GetValence(node->symbol, node->valence);
        if (higher > node->valence) {
            ++reshapes_;
            node->freeValence = Clamp8(node->freeValence + higher - node->valence);
            node->valence = Clamp8(higher);
            return true;
        }
    }
    return false;
}

void ConsumeValence(AtomBranch* node, int order) {
    AtomBranch* owner = Owner(node);
    owner->freeValence = Clamp8(owner->freeValence < 0 ? owner->freeValence + 1 : owner->freeValence - order);
}

int Offer(AtomBranch* node, bool left) {
    if (!IsPlaceholder(node)) return node->freeValence;
    AtomBranch* s = node->parent;
    const auto& points = s->substructure->GetAttachmentPoints();
    const std::int32_t k = left ? s->nextLastAttachment : s->nextFirstAttachment;
    if (k < 0 || k >= static_cast<std::int32_t>(points.size())) return 1;
    return AttachmentOrder(points[static_cast<std::size_t>(k)].bondOrder);
}

bool IsPhosphorusOxygenPair(const Atom* a, const Atom* b) {
    auto pair = [](const Atom* p, const Atom* o) {
        return p->GetSymbol() == "P" && p->GetPartialCharge() >= 0 && o->GetSymbol() == "O" &&
               o->GetPartialCharge() <= 0;
    };
    return pair(a, b) || pair(b, a);
}

// Bonds the parts of a sibling list left to right: at each split point the last node of the part before
// that can take a bond is joined to the first of the part after. The free valences of the parts before and
// after a split are kept as running tallies of the list's nodes, each node counted again when a bond
// changes it, so that the walk costs as much as the list is long.
ErrCode Builder::Connect(AtomBranch* list) {
    for (AtomBranch* node = list; node; node = node->next)
        if (IsPlainGroup(node))
            if (ErrCode err = Connect(node->firstChild)) return err;
    std::vector<AtomBranch*> tops;
    for (AtomBranch* node = list; node; node = node->next)
        tops.push_back(node);
    const std::size_t n = tops.size();
    std::vector<FreeTally> bonded(n), plain(n);
    FreeTally bondedBefore, plainBefore, plainTotal; // before: the nodes up to the split point
    std::size_t at = 0;                              // the split point
    auto measure = [&](std::size_t k) {
        FreeTally b, p;
        CountFreeIn(tops[k], tops[k], true, b);
        CountFreeIn(tops[k], tops[k], false, p);
        if (k <= at) {
            bondedBefore -= bonded[k];
            bondedBefore += b;
            plainBefore -= plain[k];
            plainBefore += p;
        }
        plainTotal -= plain[k];
        plainTotal += p;
        bonded[k] = b;
        plain[k] = p;
    };
    auto measureAll = [&] {
        bondedBefore = plainBefore = plainTotal = FreeTally{};
        for (std::size_t k = 0; k < n; ++k) {
            bonded[k] = plain[k] = FreeTally{};
            CountFreeIn(tops[k], tops[k], true, bonded[k]);
            CountFreeIn(tops[k], tops[k], false, plain[k]);
            plainTotal += plain[k];
            if (k <= at) {
                bondedBefore += bonded[k];
                plainBefore += plain[k];
            }
        }
    };
    auto advance = [&] {
        ++at;
        if (at < n) {
            bondedBefore += bonded[at];
            plainBefore += plain[at];
        }
    };
    measureAll();
    // A split point is tried again only after it made a bond or raised a valence; this bounds the walk.
    int retries = 8 * static_cast<int>(n) + 16;
    while (at + 1 < n) {
        const std::uint32_t reshapes = reshapes_;
        const std::int32_t freeBefore = bondedBefore.Value();
        // The last node of the part before that takes a bond, and the top node that holds it.
        AtomBranch* left = nullptr;
        std::size_t leftTop = at;
        for (std::size_t k = at + 1; k-- > 0 && !left;)
            if ((left = FindBondable(tops[k], tops[k], false, false, false))) leftTop = k;
        if (!left) {
            left = Borrow(list, tops[at], false);
            for (std::size_t k = 0; left && k <= at; ++k)
                if (Contains(tops[k], left)) leftTop = k;
        }
        if (reshapes != reshapes_) measureAll();
        if (!left) {
            advance();
            continue;
        }
        const bool onlyOne = freeBefore == 1 && Owner(left)->freeValence == 1;
        int positiveAfter = 0;
        if (onlyOne)
            for (std::size_t k = at + 1; k < n && positiveAfter < 2; ++k)
                if (bonded[k].Value() > 0) ++positiveAfter;
        const bool skipSingles = !(onlyOne && positiveAfter <= 1);
        AtomBranch* right = nullptr;
        std::size_t rightTop = n;
        for (std::size_t k = at + 1; k < n && !right; ++k) {
            const std::uint32_t before = reshapes_;
            AtomBranch* candidate = FindAttach(tops[k], tops[k], true, skipSingles, onlyOne);
            if (before != reshapes_) measureAll();
            if (!candidate) continue;
            if (!IsPlaceholder(candidate) && skipSingles && freeBefore == 1 && candidate->freeValence == 1 &&
                bonded[k].Value() == 1)
                continue;
            right = candidate;
            rightTop = k;
        }
        if (!right) {
            if (onlyOne && at != 0 && retries-- > 0 && Raise(list, tops[at])) {
                measureAll();
                continue;
            }
            advance();
            continue;
        }
        Atom* a = AtomOf(left);
        Atom* b = AtomOf(right);
        if (!a || !b || a == b || (!IsNewNode(left) && !IsNewNode(right))) {
            advance();
            continue;
        }
        int holdBack = 0;
        if (!IsPlaceholder(left) && !IsPlaceholder(right) && skipSingles &&
            right->freeValence == freeBefore) {
            if (right->freeValence == 1) {
                bool laterFree = false; // the nodes after the right one's top node have free valence
                FreeTally later;
                for (std::size_t k = rightTop + 1; k < n && !laterFree; ++k) {
                    later += bonded[k];
                    laterFree = later.Value() > 0;
                }
                if (bonded[rightTop].Value() == 1 && laterFree) {
                    advance();
                    continue;
                }
            } else if (right->freeValence > 1 && !IsPhosphorusOxygenPair(a, b)) {
                holdBack = 1;
            }
        }
        Bond* bond = FindBondBetween(a, b);
        int extra = 0;
        if (bond) {
            extra = std::max(0, static_cast<int>(bond->GetStoredOrder()));
        } else if (!(bond = model_.CreateBond(a, b))) {
            return 1;
        }
        const int order = std::max(1, std::min(Offer(left, true), Offer(right, false)) - holdBack + extra);
        ConsumeValence(left, order);
        ConsumeValence(right, order);
        if (IsPlaceholder(left)) --left->parent->nextLastAttachment;
        if (IsPlaceholder(right)) ++right->parent->nextFirstAttachment;
        bond->SetOrderAndType(std::min(order, 4), false, false);
        measure(leftTop);
        measure(rightTop);
        const FreeTally plainAfter = [&] {
            FreeTally t = plainTotal;
            t -= plainBefore;
            return t;
        }();
        bool stay = false;
        if (skipSingles && plainBefore.Value() == 2 && plainAfter.Value() == 2 && at + 2 < n) {
            FreeTally rest = plainAfter;
            rest -= plain[at + 1];
            stay = rest.Value() == 1;
        }
        if (!(stay && retries-- > 0)) advance();
    }
    return 0;
}

// Opens leading plain groups: their children take their place at the head of the list.
void OpenLeadingGroups(AtomBranch*& head) {
    while (head && IsPlainGroup(head)) {
        AtomBranch* group = head;
        AtomBranch* last = group->firstChild;
        while (last->next)
            last = last->next;
        last->next = group->next;
        head = group->firstChild;
        group->firstChild = nullptr;
        group->next = nullptr;
        delete group;
    }
}

// The weight of a bond of a neighbour to a replaced atom.
int NeighbourBondWeight(const Bond* bond, int& delocalised) {
    switch (bond->GetBondType()) {
    case kBondDouble:
        return 2;
    case kBondTriple:
        return 3;
    case kBondDelocalized:
        return 1 + ((++delocalised % 2) == 0 ? 1 : 0);
    default:
        return bond->IsRealBond() ? 1 : 0;
    }
}

// Whether every new atom is reached from the first over bonds between new atoms.
bool AreNewAtomsConnected(const std::set<const Atom*>& newAtoms, const std::vector<Atom*>& made) {
    if (made.empty()) return true;
    std::set<const Atom*> reached{made.front()};
    std::deque<const Atom*> queue{made.front()};
    while (!queue.empty()) {
        const Atom* atom = queue.front();
        queue.pop_front();
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            const Atom* other = atom->GetNeighbour(i);
            if (other && newAtoms.count(other) && reached.insert(other).second) queue.push_back(other);
        }
    }
    return reached.size() == newAtoms.size();
}

// Turns the label's atoms about the anchor so that they lie away from the atoms the label bonds to.
// They come down in the substructure's own frame, or in a line along x, wherever that points: over the
// neighbours, the placement then read a neighbour as lying inside the label (a phenyl closed its ring
// onto the carbon it hangs from, a carboxyl folded back onto it).
void TurnAwayFromNeighbours(const std::vector<Atom*>& made, const Atom* anchor,
                            const std::vector<Atom*>& neighbours) {
    const Point3D centre = anchor->GetXYZ();
    Point3D toNeighbours(0, 0, 0), outward(0, 0, 0);
    for (const Atom* neighbour : neighbours) {
        Point3D to = neighbour->GetXYZ() - centre;
        if (to.Normalize() > 1e-6) toNeighbours += to;
    }
    // A substructure's first atom has its open valence along -x of the stored frame, which the label's
    // atoms keep (they were only moved); another anchor's lies opposite its bonds into the label (the mean
    // of the label's atoms where those bonds cancel).
    const std::set<const Atom*> inLabel(made.begin(), made.end());
    const bool stored = HasLabelLink(anchor) && anchor->secondCode == 0;
    if (stored) outward = Point3D(1, 0, 0);
    for (int i = 0; i < anchor->GetNumBonds() && !stored; ++i) {
        const Atom* other = anchor->GetNeighbour(i);
        if (!other || !inLabel.count(other)) continue;
        Point3D to = other->GetXYZ() - centre;
        if (to.Normalize() > 1e-6) outward += to;
    }
    if (outward.Length() < 1e-3) {
        outward = Point3D(0, 0, 0);
        for (const Atom* atom : made)
            outward += atom->GetXYZ() - centre;
    }
    if (toNeighbours.Normalize() < 0.3 || outward.Normalize() < 1e-6) return;
    // The rotation that takes `outward` onto the side opposite the neighbours (Rodrigues' formula).
    const Point3D target(-toNeighbours.x, -toNeighbours.y, -toNeighbours.z);
    Point3D axis;
    outward.Cross(target, axis);
    const double cosine = std::clamp(outward.Dot(target), -1.0, 1.0);
    if (axis.Normalize() < 1e-9) {
        if (cosine > 0) return;
        // Pointing straight at the neighbours: half a turn about any perpendicular axis.
        outward.Cross(std::fabs(outward.x) < 0.9 ? Point3D(1, 0, 0) : Point3D(0, 1, 0), axis);
        axis.Normalize();
    }
    const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
    for (Atom* atom : made) {
        const Point3D v = atom->GetXYZ() - centre;
        Point3D k;
        axis.Cross(v, k);
        const double along = axis.Dot(v) * (1.0 - cosine);
        atom->SetXYZ(Point3D(centre.x + v.x * cosine + k.x * sine + axis.x * along,
                             centre.y + v.y * cosine + k.y * sine + axis.y * along,
                             centre.z + v.z * cosine + k.z * sine + axis.z * along));
    }
}

ErrCode ShowLabelAlert(int alert, const std::string& label, std::int16_t* item) {
    SetAlertParamTexts(compat::text::Widen(label));
    return ShowCautionAlert(alert, true, item);
}

} // namespace

ErrCode ModelLabelParser::BuildFromLabel(const std::vector<Atom*>& replaced, std::string text,
                                         Point3D& position) {
    ConnectionTable& model = model_;
    if (ErrCode err = label::PrepareLabelText(text)) return err;
    AtomBranch* head = nullptr;
    std::int64_t count = 0;
    if (ErrCode err = label::ParseLabel(text, head, count)) return err;
    struct Release {
        AtomBranch*& head;
        ~Release() { FreeBranchList(head); }
    } release{head};
    OpenLeadingGroups(head);

    const std::int32_t firstNewIndex = model.GetNumAtoms();
    Builder builder(model, labelFragment_);
    if (ErrCode err = builder.CreateAtoms(head, position)) return err;

    // A label that is one substructure: its fragment takes the substructure's name and colour.
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    if (hierarchy && labelFragment_ && labelFragment_->GetChildSet().size() == 1) {
        auto* group = dynamic_cast<ModelGroup*>(*labelFragment_->GetChildSet().begin());
        if (group && group->CanHaveChildren()) {
            labelFragment_->SetName(group->GetName());
            labelFragment_->SetLabel("");
            labelFragment_->GetDisplayProperties() = group->GetDisplayProperties();
            labelFragment_->GetDisplayProperties().SetOwner(labelFragment_);
            const std::vector<ModelObject*> children(group->GetChildSet().begin(),
                                                     group->GetChildSet().end());
            for (ModelObject* child : children)
                hierarchy->MoveObject(child, labelFragment_);
            hierarchy->DiscardGroup(group);
        }
    }
    model.ClearAtomOrder();
    for (const Atom* atom : builder.newAtoms)
        const_cast<Atom*>(atom)->SetRingState(0);

    // The atoms bonded to the replaced ones, in output order.
    model.ClearAtomMarks();
    for (Atom* atom : replaced)
        atom->workMark = 1;
    std::vector<Atom*> neighbours;
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        for (int i = 0; i < (*it)->GetNumBonds(); ++i) {
            Atom* other = (*it)->GetBond(i)->GetOtherAtom(*it);
            if (other && !other->workMark &&
                std::find(neighbours.begin(), neighbours.end(), other) == neighbours.end())
                neighbours.push_back(other);
        }
    std::stable_sort(neighbours.begin(), neighbours.end(),
                     [](const Atom* a, const Atom* b) { return CompareAtomsForOutput(a, b) < 0; });

    // Placement: the first new atom that takes a bond goes to the position.
    AtomBranch* anchorNode = nullptr;
    for (AtomBranch* top = head; top && !anchorNode; top = top->next) {
        AtomBranch* found = builder.FindAttach(top, top, true, false, false);
        if (!found) continue;
        if (!IsPlaceholder(found) && top->next && builder.CountFree(top->next, nullptr, true) > 0 &&
            neighbours.size() == 1 && found->freeValence == 1 && builder.CountFree(top, top, true) == 1)
            continue;
        anchorNode = found;
    }
    Atom* anchor = anchorNode ? builder.AtomOf(anchorNode) : nullptr;
    if (!anchor && !builder.made_.empty()) anchor = builder.made_.front();
    if (anchor) {
        const Point3D offset = position - anchor->GetXYZ();
        position = offset;
        if (offset.x != 0.0 || offset.y != 0.0 || offset.z != 0.0)
            for (Atom* atom : builder.made_)
                atom->SetXYZ(atom->GetXYZ() + offset);
        TurnAwayFromNeighbours(builder.made_, anchor, neighbours);
        if (!replaced.empty()) {
            anchor->SetSerialNumber(replaced.front()->GetSerialNumber());
            anchor->sourceAtom = replaced.front();
            replaced.front()->secondLink = anchor;
        } else {
            anchor->SetSerialNumber(firstNewIndex + 1);
        }
    }

    // Neighbour nodes: each neighbour stands in the list with the bonds it gave the replaced atoms.
    const std::set<const Atom*> replacedSet(replaced.begin(), replaced.end());
    std::vector<AtomBranch*> neighbourNodes;
    std::vector<Atom*> aromaticNeighbours;
    int delocalised = 0;
    const Atom* lastAromatic = nullptr;
    for (Atom* neighbour : neighbours)
        for (int i = 0; i < neighbour->GetNumBonds(); ++i)
            if (replacedSet.count(neighbour->GetNeighbour(i)) &&
                neighbour->GetBond(i)->GetBondType() == kBondDelocalized)
                lastAromatic = neighbour;
    for (Atom* neighbour : neighbours) {
        int sum = 0;
        bool aromatic = false;
        for (int i = neighbour->GetNumBonds() - 1; i >= 0; --i) {
            Bond* bond = neighbour->GetBond(i);
            if (!replacedSet.count(bond->GetOtherAtom(neighbour))) continue;
            aromatic = aromatic || bond->GetBondType() == kBondDelocalized;
            sum += NeighbourBondWeight(bond, delocalised);
            model.RemoveBond(bond);
        }
        if (neighbour == lastAromatic && delocalised % 2 == 1) sum += 1;
        if (aromatic) aromaticNeighbours.push_back(neighbour);
        auto* node = new AtomBranch;
        node->atomIndex = neighbour->GetIndex();
        node->valence = node->freeValence = Clamp8(sum == 0 ? 1 : sum);
        node->atomType = neighbour->GetAtomType();
        builder.Enter(node, neighbour);
        neighbourNodes.push_back(node);
    }
    if (!neighbourNodes.empty()) {
        AtomBranch* rest = head;
        AtomBranch** tail = &head;
        for (AtomBranch* node : neighbourNodes) {
            *tail = node;
            tail = &node->next;
        }
        *tail = rest;
        if (neighbourNodes.size() >= 2) { // the last neighbour bonds to the label's end
            AtomBranch* last = neighbourNodes.back();
            AtomBranch** link = &head;
            while (*link != last)
                link = &(*link)->next;
            *link = last->next;
            last->next = nullptr;
            AtomBranch** end = &head;
            while (*end)
                end = &(*end)->next;
            *end = last;
        }
    }

    // Connection passes, repeated while they change the free valence.
    std::int32_t total = builder.CountFree(head, nullptr, false);
    for (int pass = 0; pass < 64; ++pass) {
        if (ErrCode err = builder.Connect(head)) return err;
        const std::int32_t now = builder.CountFree(head, nullptr, false);
        if (now < 1 || now == total) break;
        total = now;
    }
    builder.WriteAtomIndexes();

    // An aromatic ring the label was typed into: the two bonds that close it share the double bond.
    if (!aromaticNeighbours.empty()) {
        auto ringBonds = [&](const Atom* neighbour, std::vector<Bond*>& out) {
            for (int i = 0; i < neighbour->GetNumBonds(); ++i) {
                Bond* bond = neighbour->GetBond(i);
                const std::int32_t order = bond->GetStoredOrder();
                if (bond->IsRealBond() && builder.newAtoms.count(bond->GetOtherAtom(neighbour)) &&
                    (order == 1 || order == 2))
                    out.push_back(bond);
            }
        };
        std::vector<Bond*> first;
        ringBonds(aromaticNeighbours[0], first);
        Bond* a = first.size() > 0 ? first[0] : nullptr;
        Bond* b = first.size() > 1 ? first[1] : nullptr;
        if (aromaticNeighbours.size() > 1) {
            std::vector<Bond*> second;
            ringBonds(aromaticNeighbours[1], second);
            b = second.empty() ? nullptr : second[0];
        }
        if (a && b && a != b && a->GetStoredOrder() + b->GetStoredOrder() == 3) {
            a->SetOrderAndType(4, false, false);
            b->SetOrderAndType(4, false, false);
        }
    }

    // Checks: a neighbour the label did not bond to, a label that fell apart.
    for (const Atom* neighbour : neighbours) {
        bool used = false;
        for (int i = 0; i < neighbour->GetNumBonds() && !used; ++i)
            used = builder.newAtoms.count(neighbour->GetNeighbour(i)) != 0;
        if (!used) {
            if (ErrCode err = ShowLabelAlert(kUnusedBondsAlert, text, nullptr)) return err;
            break;
        }
    }
    if (!replaced.empty() && !AreNewAtomsConnected(builder.newAtoms, builder.made_)) {
        std::int16_t item = 1;
        if (ErrCode err = ShowLabelAlert(kCheckConversionAlert, text, &item)) return err;
        if (item == 2) return kErrCodeCancelled;
    }
    return 0;
}
