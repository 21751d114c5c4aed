#include "forcefield/perception/ModelPerceptionService.h"

#include <algorithm>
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
template <class Step> void WithPerception(ModelObjectSet& set, Step step) {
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

// The ring systems of a set: what is left when chain ends are cut back an atom at a time, split at the
// bonds that lie on no ring (the paths between ring systems), with lone pairs left out as the core molecule
// leaves them out. A system whose bonds are as many as its atoms is one plain ring (a protein's proline,
// phenyl and imidazole rings): the core finds that ring alone there and no junction, so its atoms take the
// result straight away. Every other system goes to the core as a table of its own, atoms and bonds in the
// set's order. No ring crosses a bond that lies on no ring, so each system keeps its rings, and the core
// searches it without the chains and side chains around it (most of a protein) and with sets as wide as
// the system rather than the whole set (a file of many models).
struct RingSystems {
    std::vector<PieceTable> tables;         // the systems for the core
    std::vector<std::vector<Atom*>> cycles; // the plain rings, each atom once
};

RingSystems FindRingSystems(ModelObjectSet& set) {
    const std::vector<Atom*>& atoms = set.GetAtoms();
    const std::vector<Bond*>& bonds = set.GetBonds();
    const std::size_t n = atoms.size();
    RingSystems systems;
    std::vector<std::uint8_t> taken(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (atoms[i] && atoms[i]->GetIndex() != static_cast<std::int32_t>(i)) {
            // A set whose atoms do not know their places is searched whole.
            systems.tables.emplace_back();
            systems.tables.back().atoms = atoms;
            systems.tables.back().bonds = bonds;
            return systems;
        }
        taken[i] = atoms[i] && !IsLonePairSymbol(atoms[i]->GetSymbol());
    }
    auto slotOf = [&](const Atom* atom) -> std::int64_t {
        if (!atom) return -1;
        const std::int64_t index = atom->GetIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= n ||
            atoms[static_cast<std::size_t>(index)] != atom || !taken[static_cast<std::size_t>(index)])
            return -1;
        return index;
    };
    // The bonds between two taken atoms, as neighbour lists (first and next entry per atom); entries 2k and
    // 2k + 1 are the two directions of one bond, bond[k].
    std::vector<std::int32_t> degree(n, 0), first(n, -1), next, other, bondOf;
    next.reserve(bonds.size() * 2);
    other.reserve(bonds.size() * 2);
    bondOf.reserve(bonds.size());
    for (std::size_t b = 0; b < bonds.size(); ++b) {
        const Bond* bond = bonds[b];
        const std::int64_t a1 = bond ? slotOf(bond->GetAtom1()) : -1,
                           a2 = bond ? slotOf(bond->GetAtom2()) : -1;
        if (a1 < 0 || a2 < 0 || a1 == a2) continue;
        bondOf.push_back(static_cast<std::int32_t>(b));
        for (const auto& [from, to] : {std::pair{a1, a2}, std::pair{a2, a1}}) {
            next.push_back(first[static_cast<std::size_t>(from)]);
            other.push_back(static_cast<std::int32_t>(to));
            first[static_cast<std::size_t>(from)] = static_cast<std::int32_t>(other.size() - 1);
            ++degree[static_cast<std::size_t>(from)];
        }
    }
    std::vector<std::uint8_t> kept(n, 0);
    std::vector<std::int32_t> pending;
    pending.reserve(n);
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
    // The bonds on no ring among the kept atoms: an iterative depth-first search, a tree bond whose far side
    // reaches no atom above it by another bond.
    std::vector<std::int32_t> order(n, -1), low(n, 0);
    std::vector<std::uint8_t> onNoRing(bondOf.size(), 0);
    struct Frame {
        std::int32_t atom, via, edge;
    };
    std::vector<Frame> stack;
    std::int32_t visited = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (!kept[root] || order[root] >= 0) continue;
        order[root] = low[root] = visited++;
        stack.push_back({static_cast<std::int32_t>(root), -1, first[root]});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const auto v = static_cast<std::size_t>(frame.atom);
            if (frame.edge >= 0) {
                const std::int32_t e = frame.edge;
                frame.edge = next[static_cast<std::size_t>(e)];
                const auto w = static_cast<std::size_t>(other[static_cast<std::size_t>(e)]);
                if (!kept[w] || (e ^ 1) == frame.via) continue;
                if (order[w] >= 0) {
                    low[v] = std::min(low[v], order[w]);
                } else {
                    order[w] = low[w] = visited++;
                    stack.push_back({static_cast<std::int32_t>(w), e, first[w]});
                }
                continue;
            }
            const std::int32_t via = frame.via;
            stack.pop_back();
            if (via < 0) continue;
            const auto u = static_cast<std::size_t>(other[static_cast<std::size_t>(via ^ 1)]);
            low[u] = std::min(low[u], low[v]);
            if (low[v] > order[u]) onNoRing[static_cast<std::size_t>(via >> 1)] = true;
        }
    }
    // Systems numbered from their lowest atom, over the ring bonds.
    std::vector<std::int32_t> systemOf(n, -1), atomCount, bondCount;
    for (std::size_t start = 0; start < n; ++start) {
        if (!kept[start] || systemOf[start] >= 0) continue;
        const auto system = static_cast<std::int32_t>(atomCount.size());
        atomCount.push_back(0);
        bondCount.push_back(0);
        systemOf[start] = system;
        pending.push_back(static_cast<std::int32_t>(start));
        while (!pending.empty()) {
            const auto i = static_cast<std::size_t>(pending.back());
            pending.pop_back();
            for (std::int32_t e = first[i]; e >= 0; e = next[static_cast<std::size_t>(e)]) {
                const auto j = static_cast<std::size_t>(other[static_cast<std::size_t>(e)]);
                if (!kept[j] || onNoRing[static_cast<std::size_t>(e >> 1)] || systemOf[j] >= 0) continue;
                systemOf[j] = system;
                pending.push_back(static_cast<std::int32_t>(j));
            }
        }
    }
    std::vector<std::int32_t> bondSystem(bondOf.size(), -1);
    for (std::size_t k = 0; k < bondOf.size(); ++k) {
        const auto a1 = static_cast<std::size_t>(other[2 * k + 1]),
                   a2 = static_cast<std::size_t>(other[2 * k]);
        if (!kept[a1] || !kept[a2] || onNoRing[k]) continue;
        bondSystem[k] = systemOf[a1];
        ++bondCount[static_cast<std::size_t>(systemOf[a1])];
    }
    for (std::size_t i = 0; i < n; ++i)
        if (kept[i]) ++atomCount[static_cast<std::size_t>(systemOf[i])];
    // Each system's place in the list of plain rings or of tables.
    std::vector<std::int32_t> place(atomCount.size(), -1);
    std::vector<std::uint8_t> plain(atomCount.size(), 0);
    std::size_t plainCount = 0, tableCount = 0;
    for (std::size_t s = 0; s < atomCount.size(); ++s)
        if (bondCount[s] != 0) ++(bondCount[s] == atomCount[s] ? plainCount : tableCount);
    systems.cycles.reserve(plainCount);
    systems.tables.reserve(tableCount);
    for (std::size_t s = 0; s < atomCount.size(); ++s) {
        plain[s] = bondCount[s] == atomCount[s];
        if (bondCount[s] == 0) continue;
        const auto atomsOfSystem = static_cast<std::size_t>(atomCount[s]);
        if (plain[s]) {
            place[s] = static_cast<std::int32_t>(systems.cycles.size());
            systems.cycles.emplace_back().reserve(atomsOfSystem);
        } else {
            place[s] = static_cast<std::int32_t>(systems.tables.size());
            PieceTable& table = systems.tables.emplace_back();
            table.atoms.reserve(atomsOfSystem);
            table.bonds.reserve(static_cast<std::size_t>(bondCount[s]));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!kept[i]) continue;
        const auto s = static_cast<std::size_t>(systemOf[i]);
        if (place[s] < 0) continue;
        if (plain[s])
            systems.cycles[static_cast<std::size_t>(place[s])].push_back(atoms[i]);
        else
            systems.tables[static_cast<std::size_t>(place[s])].atoms.push_back(atoms[i]);
    }
    for (std::size_t k = 0; k < bondOf.size(); ++k) {
        const std::int32_t s = bondSystem[k];
        if (s >= 0 && !plain[static_cast<std::size_t>(s)])
            systems.tables[static_cast<std::size_t>(place[static_cast<std::size_t>(s)])].bonds.push_back(
                bonds[static_cast<std::size_t>(bondOf[k])]);
    }
    return systems;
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
    for (const Bond* bond : model.GetBonds())
        before.emplace(bond, bond->GetStoredOrder());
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
    RingSystems systems = FindRingSystems(set);
    for (const std::vector<Atom*>& cycle : systems.cycles) {
        const auto size = static_cast<std::int32_t>(cycle.size());
        for (Atom* atom : cycle) {
            atom->SetRingState(1);
            if (atom->GetRingSize() <= 0 || atom->GetRingSize() > size) atom->SetRingSize(size);
        }
    }
    std::vector<PieceTable>& pieces = systems.tables;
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
