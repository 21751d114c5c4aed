// Uniform 3D grid of cubic cells over the bounding box of a set of objects, for finding objects near a
// point in near-constant time. VrtGrid keeps the geometry and the cell lists over untyped objects;
// VrtObjectGrid<T> is the typed layer on top (the model grids and the atom grid live in AtomGrid.h).
//
// Typical use: SetCellSize (which computes the bounds), Add objects, query, Clear. Cell nodes come from one
// free list shared by all grids; Clear gives them back.
#pragma once

#include <cstdint>
#include <vector>

#include "hvutil/Point3D.h"

// One entry of a cell list.
struct VrtGridNode {
    VrtGridNode* nextInCell = nullptr;
    VrtGridNode* nextInGrid = nullptr; // chain of every node of the grid, so that Clear frees them all
    void* object = nullptr;
};

class VrtGrid {
public:
    // Largest number of cells a grid may have; SetCellSize coarsens the cells rather than exceed it.
    static constexpr std::int64_t kMaxCells = 0x100000;
    using NeighbourList = std::vector<const VrtGridNode*>;

    VrtGrid();
    VrtGrid(const VrtGrid&) = delete;
    VrtGrid& operator=(const VrtGrid&) = delete;

    // --- virtual operations, in slot order ---
    // Gives every node back to the pool.
    virtual ~VrtGrid();
    // Takes the two corners, computes the extent, marks the bounds valid.
    virtual void SetBounds(const Point3D& min, const Point3D& max);
    // Copies corners, extent, cell edge and cell counts and sizes the cell array to match (for an empty
    // grid: existing entries are kept).
    virtual void CopyGeometry(const VrtGrid& other);
    // Computes the bounds when they are not valid, then sizes the cells. The edge doubles until the grid
    // has at most kMaxCells cells. An edge that is not a positive finite number, or bounds that are empty
    // or not finite, give a grid without cells.
    virtual void SetCellSize(double edge);
    virtual void ComputeBounds() = 0;
    // Frees every node, empties the cells and the neighbour buffer, edge 0, bounds not valid.
    virtual void Clear();
    // The cell coordinates of a point. A coordinate that cannot be represented (NaN, beyond the 32-bit
    // range) comes out as INT32_MIN.
    virtual void CellOf(const Point3D& point, std::int32_t& i, std::int32_t& j, std::int32_t& k) const;
    // Index into the cell array of the cell holding the point; -1 when the point lies outside the grid.
    virtual std::int32_t CellIndexOf(const Point3D& point) const;
    virtual Point3D GetPosition(const void* object) const = 0;
    // Stores the object in the cell of its position; an object outside the grid is not stored.
    virtual void Add(void* object);
    // First node of the cell holding the point; null for an empty cell or a point outside the grid.
    virtual const VrtGridNode* CellList(const Point3D& point) const;
    // The heads of the non-empty lists among the (up to) 27 cells around the point's cell. The buffer is
    // reused: valid until the next query.
    virtual const NeighbourList& Neighbours(const Point3D& point);
    // The object nearest to the point among those Neighbours finds (the first one wins ties); null if none.
    virtual void* Nearest(const Point3D& point);

    // --- fields ---
    const Point3D& GetMin() const { return m_min; }
    const Point3D& GetMax() const { return m_max; }
    const Point3D& GetExtent() const { return m_extent; }
    bool AreBoundsValid() const { return m_boundsValid; }
    double GetCellEdge() const { return m_cellEdge; }
    std::int32_t GetCountX() const { return m_nx; }
    std::int32_t GetCountY() const { return m_ny; }
    std::int32_t GetCountZ() const { return m_nz; }
    std::size_t GetCellCount() const { return m_cells.size(); }

protected:
    // SetCellSize without sizing the cells: the bounds, the edge and the counts; false (and no cells) for a
    // grid that gets none.
    bool FitCellCounts(double edge);

    Point3D m_min;
    Point3D m_max;
    Point3D m_extent;
    bool m_boundsValid = false;
    double m_cellEdge = 0.0;
    std::int32_t m_nx = 0;
    std::int32_t m_ny = 0;
    std::int32_t m_nz = 0;
    std::vector<VrtGridNode*> m_cells;
    VrtGridNode* m_allNodes = nullptr;
    NeighbourList m_neighbours;

private:
    // Cell index of in-range cell coordinates, -1 otherwise.
    std::int32_t IndexOfCell(std::int64_t i, std::int64_t j, std::int64_t k) const;
};

// Typed layer over VrtGrid: no data of its own.
template <class T> class VrtObjectGrid : public VrtGrid {
public:
    // Walks a cell list, calling f(T*) for each object.
    template <class F> static void ForEachInList(const VrtGridNode* node, F&& f) {
        for (; node; node = node->nextInCell)
            f(static_cast<T*>(node->object));
    }
};
