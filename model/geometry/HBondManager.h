// Finds the hydrogen bonds of a model on demand and keeps them as records for display: hydrogens on N or
// O donors against O acceptors and sp2 nitrogens, judged by distance, the donor-hydrogen-acceptor angle
// and the geometry at the acceptor. Two atom grids (hydrogens, acceptors) keep the search linear.
#pragma once

#include <cstdint>
#include <vector>

#include "model/geometry/AtomGrid.h"

class Atom;
class ModelObjectSet;

struct HBondRecord {
    enum Kind : std::int32_t {
        kDistanceAndAngle = 2, // only the distance and the D-H-A angle were judged
        kAcceptorGeometry = 4, // the geometry at the acceptor was judged too
    };
    Atom* hydrogen = nullptr;
    Atom* acceptor = nullptr;
    // 0 inside every ideal window; each window missed adds 1.
    std::int32_t grade = 0;
    std::int32_t kind = kDistanceAndAngle;
};

class HBondManager {
public:
    // Search modes of FindHBonds.
    static constexpr std::int32_t kAllPairs = 0;
    static constexpr std::int32_t kIntermolecular = 1;
    // Cell edge of the search grids.
    static constexpr double kCellEdge = 2.5;

    // The model whose atoms are searched (the viewable model that owns the manager).
    explicit HBondManager(ModelObjectSet* model);
    HBondManager(const HBondManager&) = delete;
    HBondManager& operator=(const HBondManager&) = delete;

    // --- virtual operations, in slot order ---
    virtual ~HBondManager();
    // Rebuilds the record list from the current positions. Mode 1: pairs in different fragments only;
    // any other mode: all pairs. Atoms of different models of a file of several are never paired.
    virtual void FindHBonds(std::int32_t mode);
    // The records of the last search; they point at the model's atoms and are invalid once atoms go.
    virtual const std::vector<HBondRecord>& GetHBonds() const { return m_records; }
    // Judges one donor-hydrogen-acceptor triple and appends a record when it is accepted; true then.
    virtual bool TestHBond(Atom* donor, Atom* hydrogen, Atom* acceptor);

    // Empties the record list (after atoms were removed, before the next search).
    void ClearHBonds() { m_records.clear(); }
    ModelObjectSet* GetModel() const { return m_model; }

private:
    // The search among the atoms of one model, through the two grids sized for them.
    void SearchHBonds(const std::vector<Atom*>& atoms, bool intermolecular);
    ModelObjectSet* m_model;
    AtomGrid m_hydrogenGrid;
    AtomGrid m_acceptorGrid;
    std::vector<HBondRecord> m_records;
};
