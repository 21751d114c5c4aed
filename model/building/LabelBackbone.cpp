/*
 * Scans the newest atoms for nitrogens that start a peptide backbone, then names the side chain of
 * each and regroups its N, CA and C. One set of heavy atoms is shared by the whole scan: atoms
 * leave it once they are matched or named, so no later walk can name them again. The match relies
 * on list order as well as on bonds, so the atoms of a residue must be stored with N, CA and C in
 * a row and the carbonyl O after them.
 */
#include "model/building/LabelBackbone.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/containers/ConnectionTable.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"

namespace {

constexpr int kMaxNamingDepth = 8;
// Indexed by depth, so it needs at least kMaxNamingDepth letters.
constexpr const char* kPositionLetters = "ABGDEZHX";

bool IsHydrogenLike(const std::string& symbol) {
    return symbol == "H" || symbol == "D" || symbol == "Du";
}

// One level of the walk from the CA: the atoms leave the set and are named; their neighbours still in
// the set are the next level.
void NameResidueAtoms(const std::vector<Atom*>& atoms, std::set<Atom*>& set, int depth, int offset) {
    if (depth >= kMaxNamingDepth || atoms.empty()) return;
    // The whole level leaves the set before neighbours are gathered, so a bond within the level
    // cannot bring one of its atoms back.
    for (Atom* atom : atoms)
        set.erase(atom);
    std::vector<Atom*> next;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        Atom* atom = atoms[i];
        const std::string& symbol = atom->GetSymbol();
        // One-letter symbols are padded to two columns, so carbon gives " CB" while a two-letter
        // element starts in the first column.
        std::string name = symbol.size() == 1 || IsHydrogenLike(symbol) ? " " : "";
        name += symbol;
        name += kPositionLetters[depth];
        if (atoms.size() > 1) name += std::to_string(offset + static_cast<int>(i) + 1);
        atom->nameText = name;
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            Atom* neighbour = atom->GetNeighbour(b);
            if (neighbour && set.count(neighbour) &&
                std::find(next.begin(), next.end(), neighbour) == next.end())
                next.push_back(neighbour);
        }
    }
    // After a level of three atoms, numbering starts at 2 on all deeper levels: a following pair
    // of carbons at depth 5 becomes " CZ2" and " CZ3". A level with a single atom still gets no
    // number.
    NameResidueAtoms(next, set, depth + 1, atoms.size() == 3 || offset == 1 ? 1 : 0);
}

void PutIntoBackboneGroup(ConnectionTable& model, Atom* n, Atom* ca, Atom* c) {
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    ModelGroup* parent = n->GetParent();
    if (!hierarchy || !parent) return;
    ModelGroup* backbone = parent;
    // Only the N's own parent is checked, so a second run under the same parent gets a separate
    // Backbone group.
    if (parent->GetName() != "Backbone") {
        backbone = new ModelGroup(hierarchy, parent, "Backbone", "");
        backbone->SetPassThrough(true);
        parent->AddChild(backbone);
    }
    for (Atom* atom : {n, ca, c})
        if (atom->GetParent() != backbone) hierarchy->MoveObject(atom, backbone);
}

} // namespace

bool FindBackboneFrom(const ConnectionTable& model, std::int32_t at, std::int32_t end,
                      const std::set<Atom*>& set, Atom*& ca, Atom*& c, Atom*& o) {
    ca = c = o = nullptr;
    end = std::min(end, model.GetNumAtoms());
    if (at < 0 || at + 2 >= end) return false;
    Atom* n = model.GetAtom(at);
    Atom* first = model.GetAtom(at + 1);
    Atom* second = model.GetAtom(at + 2);
    if (first->GetSymbol() != "C" || second->GetSymbol() != "C" || !set.count(first) || !set.count(second))
        return false;
    Atom* oxygen = nullptr;
    // The search stops at the first O even if it is the wrong one: N, CA, C, CB, OG, O fails
    // because OG is not bonded to C.
    for (std::int32_t i = at + 3; i < end && !oxygen; ++i)
        if (model.GetAtom(i)->GetSymbol() == "O") oxygen = model.GetAtom(i);
    if (!oxygen || !set.count(oxygen)) return false;
    const Bond* carbonyl = FindBondBetween(second, oxygen);
    const Bond* chain = FindBondBetween(first, second);
    if (!carbonyl || carbonyl->GetBondType() != kBondDouble || !FindBondBetween(n, first) || !chain ||
        chain->GetBondType() != kBondSingle)
        return false;
    ca = first;
    c = second;
    o = oxygen;
    return true;
}

bool PerceiveLabelBackbone(ConnectionTable& model, std::int32_t count) {
    const std::int32_t end = model.GetNumAtoms();
    // Four is the least a run can have: N, CA, C and O. The upper check keeps the start index from
    // going negative.
    if (count < 4 || count > end) return false;
    const std::int32_t start = end - count;
    std::set<Atom*> set;
    for (std::int32_t i = start; i < end; ++i) {
        Atom* atom = model.GetAtom(i);
        if (atom->GetSymbol() != "H" && !atom->IsLonePair()) set.insert(atom);
    }
    bool found = false;
    for (std::int32_t i = start; i < end; ++i) {
        Atom* n = model.GetAtom(i);
        // An N that already has a name, such as one reached by an earlier side chain walk, does
        // not start a backbone.
        if (n->GetSymbol() != "N" || !set.count(n) || !n->nameText.empty()) continue;
        Atom *ca, *c, *o;
        if (!FindBackboneFrom(model, i, end, set, ca, c, o)) continue;
        // These must go before the walk, or it would pass from the CA through N or C into the
        // neighbouring residues.
        for (Atom* atom : {n, c, o})
            set.erase(atom);
        NameResidueAtoms({ca}, set, 0, 0);
        PutIntoBackboneGroup(model, n, ca, c);
        found = true;
    }
    return found;
}
