// Secondary structure of protein chains from backbone hydrogen bonds: an electrostatic energy between
// the N-H of one residue and the C=O of another, two partners kept per direction, helices from two
// consecutive n-turns (n = 4, 3, 5) and strand residues from single bridges.
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/containers/SimpleModel.h"
#include "model/geometry/ResidueGrid.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"

namespace {

// Any squared distance below this (0.5 A) between the four atoms clamps the energy to the minimum.
constexpr double kClashDistanceSquared = 0.25;
// 0.084 * 332 in 0.001 kcal/mol: charges of the C=O and N-H dipoles times the electrostatic factor.
constexpr double kEnergyFactor = 27888.0;
constexpr std::int32_t kMinimumEnergy = -9900;
// Energies above this are no bond.
constexpr std::int32_t kBondThreshold = -500;
constexpr double kResidueCellEdge = 2.5;

bool IsFinite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// An H-bond from the donor's N-H to the acceptor's C=O as seen from either side's partner list.
bool IsBonded(const AminoAcidUnit* acceptor, const AminoAcidUnit* donor) {
    if (!acceptor || !donor) return false;
    return donor->bestAcceptor == acceptor || donor->secondAcceptor == acceptor ||
           acceptor->bestDonor == donor || acceptor->secondDonor == donor;
}

// Offers a partner to a best/second list; equal energies never displace an entry.
void OfferPartner(AminoAcidUnit*& best, std::int32_t& bestEnergy, AminoAcidUnit*& second,
                  std::int32_t& secondEnergy, AminoAcidUnit* partner, std::int32_t energy) {
    if (!best) {
        best = partner;
        bestEnergy = energy;
    } else if (energy < bestEnergy) {
        second = best;
        secondEnergy = bestEnergy;
        best = partner;
        bestEnergy = energy;
    } else if (energy < (second ? secondEnergy : 0)) {
        second = partner;
        secondEnergy = energy;
    }
}

AminoAcidUnit* AsAminoAcid(BioUnit* unit) {
    return dynamic_cast<AminoAcidUnit*>(unit);
}

// The residue two chain links after the unit, or null.
AminoAcidUnit* SecondNext(const BioUnit* unit) {
    if (!unit || !unit->next) return nullptr;
    return AsAminoAcid(unit->next->next);
}

// The group of the model, of a file of several, that the residue was read in; null in a file of one.
const ModelGroup* ModelGroupOf(const AminoAcidUnit* unit) {
    return FindFileModelGroup(unit->residueGroup);
}

// The atoms of the group and of the groups below it.
std::vector<Atom*> AtomsOf(const ModelGroup& group) {
    std::vector<Atom*> atoms;
    std::vector<const ModelGroup*> pending{&group};
    while (!pending.empty()) {
        const ModelGroup* g = pending.back();
        pending.pop_back();
        for (ModelObject* child : g->GetChildSet()) {
            if (Atom* atom = AsAtom(child))
                atoms.push_back(atom);
            else if (const ModelGroup* inner = AsGroup(child))
                pending.push_back(inner);
        }
    }
    return atoms;
}

} // namespace

std::int32_t HydrogenBondEnergy(const AminoAcidUnit* donor, const AminoAcidUnit* acceptor) {
    if (!donor || !acceptor || !donor->n || !acceptor->c || !acceptor->o) return 0;
    const Point3D& n = donor->n->GetXYZ();
    const Point3D& h = donor->amideHydrogen;
    const Point3D& c = acceptor->c->GetXYZ();
    const Point3D& o = acceptor->o->GetXYZ();
    const double ho = h.SquaredDistanceTo(o);
    const double hc = h.SquaredDistanceTo(c);
    const double nc = n.SquaredDistanceTo(c);
    const double no = n.SquaredDistanceTo(o);
    if (ho < kClashDistanceSquared || hc < kClashDistanceSquared || nc < kClashDistanceSquared ||
        no < kClashDistanceSquared)
        return kMinimumEnergy;
    const double e = kEnergyFactor * (1.0 / no + 1.0 / hc - 1.0 / ho - 1.0 / nc);
    // A non-finite position gives no bond rather than an undefined conversion.
    if (!std::isfinite(e)) return 0;
    if (e < kMinimumEnergy) return kMinimumEnergy;
    const auto energy = static_cast<std::int32_t>(e); // truncated toward zero
    return energy > kBondThreshold ? 0 : energy;
}

void BioChainManager::RecordHydrogenBond(AminoAcidUnit* donor, AminoAcidUnit* acceptor) {
    const std::int32_t energy = HydrogenBondEnergy(donor, acceptor);
    if (energy == 0) return;
    OfferPartner(donor->bestAcceptor, donor->bestAcceptorEnergy, donor->secondAcceptor,
                 donor->secondAcceptorEnergy, acceptor, energy);
    OfferPartner(acceptor->bestDonor, acceptor->bestDonorEnergy, acceptor->secondDonor,
                 acceptor->secondDonorEnergy, donor, energy);
}

namespace {

// The partners of the residues among themselves, through two empty grids: each residue meets those before it.
void SearchHydrogenBonds(BioChainManager& chains, const std::vector<AminoAcidUnit*>& residues,
                         ResidueGrid& gridH, ResidueGrid& gridO) {
    for (AminoAcidUnit* r : residues) {
        std::array<const BioUnit*, 6> excluded{};
        std::size_t count = 0;
        for (const BioUnit* near : {r->previous, r->next}) {
            if (!near) continue;
            excluded[count++] = near;
            if (near->previous) excluded[count++] = near->previous;
            if (near->next) excluded[count++] = near->next;
        }
        auto isExcluded = [&](const BioUnit* unit) {
            for (std::size_t i = 0; i < count; ++i)
                if (excluded[i] == unit) return true;
            return false;
        };

        auto* previous = AsAminoAcid(r->previous);
        if (previous && r->n && previous->o && previous->c) {
            Point3D co = previous->c->GetXYZ() - previous->o->GetXYZ();
            const double length = co.Length();
            if (length > 1e-10) co *= 1.0 / length;
            r->amideHydrogen = r->n->GetXYZ() + co;
            if (IsFinite(r->amideHydrogen)) {
                for (const VrtGridNode* head : gridO.NeighboursAt(r->amideHydrogen))
                    ResidueGrid::ForEachInList(head, [&](AminoAcidUnit* a) {
                        if (!isExcluded(a)) chains.RecordHydrogenBond(r, a);
                    });
            }
        }
        if (r->o && IsFinite(r->o->GetXYZ())) {
            for (const VrtGridNode* head : gridH.NeighboursAt(r->o->GetXYZ()))
                ResidueGrid::ForEachInList(head, [&](AminoAcidUnit* d) {
                    if (!isExcluded(d)) chains.RecordHydrogenBond(d, r);
                });
        }
        // Only a residue with a previous one has an amide hydrogen and can donate.
        if (previous && r->n && previous->o && previous->c) gridH.AddTyped(r);
        if (r->o) gridO.AddTyped(r);
    }
}

// The partners of the residues of one model among themselves, over the box of the atoms of `model` (a
// model of a file of several), or of all the model's atoms when it is null.
void SearchModelHydrogenBonds(BioChainManager& chains, const std::vector<AminoAcidUnit*>& residues,
                              const ModelGroup* model) {
    std::vector<AminoAcidUnit*> present;
    for (AminoAcidUnit* r : residues)
        if (r) present.push_back(r);
    if (present.empty()) return;
    ResidueGrid gridH(chains.GetModel(), true);
    ResidueGrid gridO(chains.GetModel(), false);
    if (model) SetBoundsOfAtoms(AtomsOf(*model), gridH);
    // The cells of the atoms' box, so that the pairs tried are those of that grid; hydrogens just past its
    // upper corner are kept in one more layer of cells.
    gridH.SetCellSizeWithHydrogenMargin(kResidueCellEdge);
    gridO.CopyGeometry(gridH);
    SearchHydrogenBonds(chains, present, gridH, gridO);
    gridH.Clear();
    gridO.Clear();
}

} // namespace

void BioChainManager::ComputeHydrogenBonds(const std::vector<AminoAcidUnit*>& residues) {
    SearchModelHydrogenBonds(*this, residues, nullptr);
}

void BioChainManager::MarkHelices(const std::vector<AminoAcidUnit*>& residues, std::int32_t n,
                                  std::uint32_t flags) {
    if (residues.empty() || n <= 0) return;
    constexpr std::uint32_t kHelixFlags = BioUnit::kHelix310 | BioUnit::kHelixAlpha;
    std::size_t start = 0;
    std::int32_t j = 0;
    bool previousTurn = false;
    for (std::size_t q = 0; q < residues.size(); ++q) {
        AminoAcidUnit* current = residues[q];
        AminoAcidUnit* s = residues[start];
        if (j == n) {
            // An n-turn at S: Q's N-H bonds to S's C=O.
            if (!IsBonded(s, current)) {
                previousTurn = false;
            } else if (previousTurn) {
                if ((s->structureFlags & kHelixFlags) == 0) ++m_helixCount;
                for (BioUnit* unit = s; unit && unit != current; unit = unit->next)
                    unit->structureFlags |= flags;
            } else {
                previousTurn = true;
            }
        }
        if (current->structureFlags & kHelixFlags) {
            start = q;
            j = 1;
            previousTurn = false;
        } else if (j == n) {
            ++start;
        } else {
            ++j;
        }
    }
}

void BioChainManager::MarkBridges(const std::vector<AminoAcidUnit*>& residues) {
    if (residues.size() < 3) return;
    auto mark = [](BioUnit* a, BioUnit* b) {
        a->structureFlags |= BioUnit::kBridge;
        b->structureFlags |= BioUnit::kBridge;
    };
    for (std::size_t index = 1; index + 1 < residues.size(); ++index) {
        AminoAcidUnit* before = residues[index - 1];
        AminoAcidUnit* i = residues[index];
        AminoAcidUnit* after = residues[index + 1];
        // Partners of the following residue's N-H.
        for (AminoAcidUnit* a : {after->bestAcceptor, after->secondAcceptor}) {
            if (!a) break;
            if (IsBonded(before, a)) {
                mark(i, a); // parallel
            } else if (AminoAcidUnit* c = SecondNext(a); c && IsBonded(before, c)) {
                mark(i, a->next); // antiparallel
            }
        }
        // Partners of the residue's own N-H.
        for (AminoAcidUnit* a : {i->bestAcceptor, i->secondAcceptor}) {
            if (!a) break;
            if (IsBonded(i, a)) {
                mark(i, a); // antiparallel
            } else if (AminoAcidUnit* c = SecondNext(a); c && IsBonded(i, c)) {
                mark(i, a->next); // parallel
            }
        }
    }
}

void BioChainManager::AssignSecondaryStructure(const std::vector<AminoAcidUnit*>& residues) {
    // The models of a file of several lie over one another: each model's residues are searched for partners
    // and marked among themselves only, so that each model gets what it gets alone and costs what it costs
    // alone.
    std::vector<std::pair<const ModelGroup*, std::vector<AminoAcidUnit*>>> models;
    std::unordered_map<const ModelGroup*, std::size_t> modelIndex;
    for (AminoAcidUnit* r : residues) {
        if (!r) continue;
        const ModelGroup* group = ModelGroupOf(r);
        const auto [at, added] = modelIndex.emplace(group, models.size());
        if (added) models.emplace_back(group, std::vector<AminoAcidUnit*>());
        models[at->second].second.push_back(r);
    }
    for (const auto& [group, model] : models) {
        // One model searches over the box of all atoms, as a file of one model does.
        SearchModelHydrogenBonds(*this, model, models.size() > 1 ? group : nullptr);
        MarkHelices(model, 4, BioUnit::kHelixAlpha);
        MarkBridges(model);
        MarkHelices(model, 3, BioUnit::kHelix310);
        MarkHelices(model, 5, BioUnit::kHelix310 | BioUnit::kHelixAlpha);
    }
}
