// Grids bound to a model: VeranthModelGrid<T> grids objects of a model and remembers the largest object
// radius met while computing the bounds; AtomGrid grids the model's real atoms (lone pairs and dummies
// left out) by their positions.
#pragma once

#include "model/geometry/VrtGrid.h"

class Atom;
class ModelObjectSet;

template <class T> class VeranthModelGrid : public VrtObjectGrid<T> {
public:
    explicit VeranthModelGrid(const ModelObjectSet* model) : m_model(model) {}

    // --- virtual operations, in slot order after VrtGrid's ---
    virtual void AddTyped(T* object) { this->Add(object); }
    virtual const VrtGridNode* CellListAt(const Point3D& point) const { return this->CellList(point); }
    virtual const VrtGrid::NeighbourList& NeighboursAt(const Point3D& point) {
        return this->Neighbours(point);
    }
    virtual T* NearestTyped(const Point3D& point) { return static_cast<T*>(this->Nearest(point)); }
    // Computes the bounds first when they are not valid.
    virtual double GetMaxRadius() {
        if (!this->m_boundsValid) this->ComputeBounds();
        return m_maxRadius;
    }

    const ModelObjectSet* GetModel() const { return m_model; }

protected:
    const ModelObjectSet* m_model;
    double m_maxRadius = 0.0;
};

class AtomGrid : public VeranthModelGrid<Atom> {
public:
    explicit AtomGrid(const ModelObjectSet* model) : VeranthModelGrid<Atom>(model) {}

    // The bounding box of the model's real atoms and their largest radius.
    void ComputeBounds() override;
    Point3D GetPosition(const void* object) const override;
    // Adds every real atom of the model.
    virtual void AddAllAtoms();
};

// Sets the grid's bounds to the bounding box of the model's real atoms (atoms with a NaN coordinate are
// left out) and returns their largest radius. Shared by the atom and residue grids.
double SetBoundsFromAtoms(const ModelObjectSet* model, VrtGrid& grid);
// The same over a list of atoms.
double SetBoundsFromAtoms(const std::vector<Atom*>& atoms, VrtGrid& grid);
// The same bounds without the radii (their look-up is most of the work).
void SetBoundsOfAtoms(const std::vector<Atom*>& atoms, VrtGrid& grid);
