#include "forcefield/perception/ModelPerceptionService.h"

#include <map>
#include <vector>

#include "chemcore/mapper/hvTimeout.h"
#include "forcefield/perception/ModelListTable.h"
#include "forcefield/perception/VrtMKMolConverter.h"
#include "forcefield/perception/VrtPerception.h"
#include "forcefield/typing/VrtAppModelWrapper.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

// As long as the core's ring search may take for one molecule (processor time).
constexpr std::uint32_t kPieceByPieceMilliseconds = 5000;

// Runs the step on a perception over the set's core molecule: through the model adapter when the set is a
// viewable model, else over its plain lists.
template <class Step>
void WithPerception(ModelObjectSet& set, Step step) {
    if (auto* model = dynamic_cast<ViewableModel*>(&set)) {
        VrtAppModelWrapper wrapper(*model);
        VrtMKMolConverter converter(&wrapper);
        VrtPerception perception(&converter);
        step(perception);
    } else {
        ModelListTable table(set);
        VrtMKMolConverter converter(&table);
        VrtPerception perception(&converter);
        step(perception);
    }
}

// Atoms and bonds of a set as a connection table of their own.
class PieceTable final : public VrtConnectionTable {
public:
    int GetNumAtoms() const override { return static_cast<int>(atoms.size()); }
    VrtAtom* GetAtom(int i) const override { return atoms[static_cast<std::size_t>(i)]; }
    VrtAtom* GetAtom(int i) override { return atoms[static_cast<std::size_t>(i)]; }
    int GetNumBonds() const override { return static_cast<int>(bonds.size()); }
    VrtBond* GetBond(int i) const override { return bonds[static_cast<std::size_t>(i)]; }
    VrtBond* GetBond(int i) override { return bonds[static_cast<std::size_t>(i)]; }

    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
};

// The parts of a set where rings can lie, one table per connected piece, each in the set's order: what is
// left when chain ends are cut back an atom at a time (ring atoms and the paths between ring systems), with
// the bonds among them. Lone pairs are left out, as the core molecule leaves them out. Cutting an end takes
// one atom and one bond, so each piece keeps its ring count, and the ring search cuts the same ends itself
// and searches each piece on its own: it finds the same rings and marks the same junctions as on the whole
// set, without building the chains and side chains into a core molecule (most of a protein), and with sets
// as wide as one piece rather than the whole set (a file of many models).
std::vector<PieceTable> RingPieces(ModelObjectSet& set) {
    const std::vector<Atom*>& atoms = set.GetAtoms();
    const std::vector<Bond*>& bonds = set.GetBonds();
    const std::size_t n = atoms.size();
    std::vector<PieceTable> pieces;
    std::vector<bool> taken(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (atoms[i] && atoms[i]->GetIndex() != static_cast<std::int32_t>(i)) {
            // A set whose atoms do not know their places is searched whole.
            pieces.emplace_back();
            pieces.back().atoms = atoms;
            pieces.back().bonds = bonds;
            return pieces;
        }
        taken[i] = atoms[i] && atoms[i]->GetSymbol() != "Lp";
    }
    auto slotOf = [&](const Atom* atom) -> std::int64_t {
        if (!atom) return -1;
        const std::int64_t index = atom->GetIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= n || atoms[static_cast<std::size_t>(index)] != atom ||
            !taken[static_cast<std::size_t>(index)])
            return -1;
        return index;
    };
    // The bonds between two taken atoms, as neighbour lists (first and next entry per atom).
    std::vector<std::int32_t> degree(n, 0), first(n, -1), next, other;
    std::vector<std::int32_t> ends(bonds.size() * 2, -1);
    next.reserve(bonds.size() * 2);
    other.reserve(bonds.size() * 2);
    for (std::size_t b = 0; b < bonds.size(); ++b) {
        const Bond* bond = bonds[b];
        const std::int64_t a1 = bond ? slotOf(bond->GetAtom1()) : -1, a2 = bond ? slotOf(bond->GetAtom2()) : -1;
        if (a1 < 0 || a2 < 0 || a1 == a2) continue;
        ends[2 * b] = static_cast<std::int32_t>(a1);
        ends[2 * b + 1] = static_cast<std::int32_t>(a2);
        for (const auto& [from, to] : {std::pair{a1, a2}, std::pair{a2, a1}}) {
            next.push_back(first[static_cast<std::size_t>(from)]);
            other.push_back(static_cast<std::int32_t>(to));
            first[static_cast<std::size_t>(from)] = static_cast<std::int32_t>(other.size() - 1);
            ++degree[static_cast<std::size_t>(from)];
        }
    }
    std::vector<bool> kept(n, false);
    std::vector<std::int32_t> pending;
    for (std::size_t i = 0; i < n; ++i) {
        if (!taken[i]) continue;
        kept[i] = true;
        if (degree[i] <= 1) pending.push_back(static_cast<std::int32_t>(i));
    }
    while (!pending.empty()) {
        const auto i = static_cast<std::size_t>(pending.back());
        pending.pop_back();
        if (!kept[i]) continue;
        kept[i] = false;
        for (std::int32_t e = first[i]; e >= 0; e = next[static_cast<std::size_t>(e)]) {
            const auto j = static_cast<std::size_t>(other[static_cast<std::size_t>(e)]);
            if (kept[j] && --degree[j] == 1) pending.push_back(static_cast<std::int32_t>(j));
        }
    }
    // Pieces numbered from their lowest atom.
    std::vector<std::int32_t> pieceOf(n, -1);
    for (std::size_t start = 0; start < n; ++start) {
        if (!kept[start] || pieceOf[start] >= 0) continue;
        const auto piece = static_cast<std::int32_t>(pieces.size());
        pieces.emplace_back();
        pieceOf[start] = piece;
        pending.push_back(static_cast<std::int32_t>(start));
        while (!pending.empty()) {
            const auto i = static_cast<std::size_t>(pending.back());
            pending.pop_back();
            for (std::int32_t e = first[i]; e >= 0; e = next[static_cast<std::size_t>(e)]) {
                const auto j = static_cast<std::size_t>(other[static_cast<std::size_t>(e)]);
                if (!kept[j] || pieceOf[j] >= 0) continue;
                pieceOf[j] = piece;
                pending.push_back(static_cast<std::int32_t>(j));
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (kept[i]) pieces[static_cast<std::size_t>(pieceOf[i])].atoms.push_back(atoms[i]);
    for (std::size_t b = 0; b < bonds.size(); ++b) {
        const std::int32_t a1 = ends[2 * b], a2 = ends[2 * b + 1];
        if (a1 >= 0 && kept[static_cast<std::size_t>(a1)] && kept[static_cast<std::size_t>(a2)])
            pieces[static_cast<std::size_t>(pieceOf[static_cast<std::size_t>(a1)])].bonds.push_back(bonds[b]);
    }
    return pieces;
}

// Bonds to lone pairs and dummies lose their order; a zero-order bond between real atoms becomes single.
void PrepareNonRealBonds(ConnectionTable& model) {
    for (std::int32_t i = model.GetNumBonds(); i-- > 0;) {
        Bond* bond = model.GetBond(i);
        if (bond->HasNonRealAtom()) {
            if (bond->GetOrder() != 0) {
                bond->SetStoredOrder(0);
                bond->SetBondType(bond->HasLonePairAtom() ? kBondNotReal : kBondZeroOrder);
            }
        } else if (bond->GetBondType() == kBondZeroOrder) {
            bond->SetStoredOrder(1);
            bond->SetBondType(kBondSingle);
        }
    }
}

} // namespace

Atom* CorePerceptionBridge::Perceive(ConnectionTable& model, bool* changed) {
    std::map<const Bond*, std::int32_t> before;
    for (const Bond* bond : model.GetBonds()) before.emplace(bond, bond->GetStoredOrder());
    if (changed) *changed = false;
    if (!model.m_perceptionNeeded) return nullptr;

    model.m_perceptionNeeded = false;
    PerceiveRingAtoms(model);
    PrepareNonRealBonds(model);
    model.AssignBondOrders(false);
    KekulizeDelocalizedBonds(&model);
    model.ApplyFormalCharges();
    WithPerception(model, [](VrtPerception& perception) { perception.Perceive(); });

    if (changed)
        for (std::int32_t i = model.GetNumBonds(); i-- > 0 && !*changed;) {
            const Bond* bond = model.GetBond(i);
            const auto found = before.find(bond);
            if (found != before.end() && found->second != 0 && found->second != bond->GetStoredOrder())
                *changed = true;
        }
    return nullptr;
}

void CorePerceptionBridge::ApplyPerception(ModelObjectSet& set) {
    std::vector<PieceTable> pieces = RingPieces(set);
    // Each search has a time limit of its own. Once the pieces have taken as long as one limit, the rest go
    // into one search, so that many dense pieces take a few limits in all rather than one each.
    hvTimeout pieceByPiece(kPieceByPieceMilliseconds);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        PieceTable& piece = pieces[k];
        if (pieceByPiece.IsExpired())
            for (std::size_t rest = k + 1; rest < pieces.size(); ++rest) {
                piece.atoms.insert(piece.atoms.end(), pieces[rest].atoms.begin(), pieces[rest].atoms.end());
                piece.bonds.insert(piece.bonds.end(), pieces[rest].bonds.begin(), pieces[rest].bonds.end());
                pieces[rest] = PieceTable();
            }
        if (piece.bonds.empty()) continue;
        VrtMKMolConverter converter(&piece);
        VrtPerception(&converter).ApplyRingResults();
    }
}

void CorePerceptionBridge::PerceiveForTyping(ModelObjectSet& set) {
    WithPerception(set, [](VrtPerception& perception) { perception.Run(); });
}

void CorePerceptionBridge::PerceiveTable(VrtConnectionTable& table, bool perceive) {
    VrtMKMolConverter converter(&table);
    VrtPerception perception(&converter);
    if (perceive)
        perception.Run();
    else
        perception.ApplyRingResults();
}

void InstallCorePerceptionBridge() {
    static CorePerceptionBridge bridge;
    SetModelPerceptionBridge(&bridge);
}
