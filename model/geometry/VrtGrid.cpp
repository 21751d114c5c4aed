#include "model/geometry/VrtGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/objects/FixedSizePool.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// The one free list of cell nodes shared by every grid: blocks of 512, 1024, 2048 ... nodes, kept until
// the program ends (never destroyed, so grids that outlive static destruction can still give nodes back).
FixedSizePool<sizeof(VrtGridNode)>& NodePool() {
    static auto* pool = new FixedSizePool<sizeof(VrtGridNode)>(512);
    return *pool;
}

// Truncation toward zero into 32 bits. What cannot be represented (NaN, out of range) becomes INT32_MIN,
// the value the hardware conversion gives, which the neighbour search treats as "no cell".
std::int32_t TruncateToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return kIntMin;
    return static_cast<std::int32_t>(value);
}

// A cell count per axis as a double (it may be far beyond any integer range).
double AxisCount(double extent, double edge) {
    return std::floor(extent / edge + 0.5) + 1.0;
}

bool IsSentinel(std::int32_t v) {
    return v == 2147483646 || v == 2147483647 || v == kIntMin;
}

} // namespace

VrtGrid::VrtGrid()
    : m_min(kLargest, kLargest, kLargest), m_max(-kLargest, -kLargest, -kLargest), m_extent(0.0, 0.0, 0.0) {
    m_neighbours.reserve(27);
}

VrtGrid::~VrtGrid() {
    // Nodes go back to the shared pool; the grid's own Clear is not called (it is virtual).
    VrtGridNode* node = m_allNodes;
    while (node) {
        VrtGridNode* next = node->nextInGrid;
        NodePool().Release(node);
        node = next;
    }
}

void VrtGrid::SetBounds(const Point3D& min, const Point3D& max) {
    m_min = min;
    m_max = max;
    m_extent = max - min;
    m_boundsValid = true;
}

void VrtGrid::CopyGeometry(const VrtGrid& other) {
    m_min = other.m_min;
    m_max = other.m_max;
    m_extent = other.m_extent;
    m_cellEdge = other.m_cellEdge;
    m_nx = other.m_nx;
    m_ny = other.m_ny;
    m_nz = other.m_nz;
    m_cells.resize(other.m_cells.size(), nullptr);
}

void VrtGrid::SetCellSize(double edge) {
    if (FitCellCounts(edge))
        m_cells.assign(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny) *
                           static_cast<std::size_t>(m_nz),
                       nullptr);
}

bool VrtGrid::FitCellCounts(double edge) {
    if (!m_boundsValid) ComputeBounds();
    m_cellEdge = edge;
    m_nx = m_ny = m_nz = 0;
    // A zero, negative or non-finite edge could never be coarsened into range, and neither could empty
    // (negative) or infinite bounds: such a grid gets no cells and so stores nothing.
    const bool extentUsable = std::isfinite(m_extent.x) && std::isfinite(m_extent.y) &&
                              std::isfinite(m_extent.z) && m_extent.x >= 0.0 && m_extent.y >= 0.0 &&
                              m_extent.z >= 0.0;
    if (!(edge > 0.0) || !std::isfinite(edge) || !extentUsable) {
        m_cells.clear();
        return false;
    }
    // Counts are computed in doubles so that a tiny edge cannot overflow them; the edge doubles until
    // the product fits. A finite extent always gets there.
    for (;;) {
        const double nx = AxisCount(m_extent.x, edge);
        const double ny = AxisCount(m_extent.y, edge);
        const double nz = AxisCount(m_extent.z, edge);
        const double cells = nx * ny * nz;
        if (cells <= static_cast<double>(kMaxCells)) {
            m_cellEdge = edge;
            m_nx = static_cast<std::int32_t>(nx);
            m_ny = static_cast<std::int32_t>(ny);
            m_nz = static_cast<std::int32_t>(nz);
            break;
        }
        edge *= 2.0;
        if (!std::isfinite(edge)) { // unreachable for a finite extent; a guard against looping forever
            m_cellEdge = 0.0;
            m_cells.clear();
            return false;
        }
    }
    return true;
}

void VrtGrid::Clear() {
    VrtGridNode* node = m_allNodes;
    while (node) {
        VrtGridNode* next = node->nextInGrid;
        NodePool().Release(node);
        node = next;
    }
    m_allNodes = nullptr;
    m_cells.clear();
    m_neighbours.clear();
    m_cellEdge = 0.0;
    m_nx = m_ny = m_nz = 0;
    m_boundsValid = false;
}

void VrtGrid::CellOf(const Point3D& point, std::int32_t& i, std::int32_t& j, std::int32_t& k) const {
    if (m_cellEdge != 0.0) {
        i = TruncateToInt32((point.x - m_min.x) / m_cellEdge + 0.5);
        j = TruncateToInt32((point.y - m_min.y) / m_cellEdge + 0.5);
        k = TruncateToInt32((point.z - m_min.z) / m_cellEdge + 0.5);
    } else {
        i = TruncateToInt32(point.x);
        j = TruncateToInt32(point.y);
        k = TruncateToInt32(point.z);
    }
}

std::int32_t VrtGrid::IndexOfCell(std::int64_t i, std::int64_t j, std::int64_t k) const {
    if (i < 0 || j < 0 || k < 0 || i >= m_nx || j >= m_ny || k >= m_nz) return -1;
    const std::int64_t index = (i * m_ny + j) * m_nz + k;
    if (index >= static_cast<std::int64_t>(m_cells.size())) return -1;
    return static_cast<std::int32_t>(index);
}

std::int32_t VrtGrid::CellIndexOf(const Point3D& point) const {
    std::int32_t i = 0, j = 0, k = 0;
    CellOf(point, i, j, k);
    return IndexOfCell(i, j, k);
}

void VrtGrid::Add(void* object) {
    const std::int32_t index = CellIndexOf(GetPosition(object));
    if (index < 0) return; // outside the grid: not stored
    auto* node = static_cast<VrtGridNode*>(NodePool().Allocate());
    node->object = object;
    VrtGridNode*& head = m_cells[static_cast<std::size_t>(index)];
    node->nextInCell = head;
    head = node;
    node->nextInGrid = m_allNodes;
    m_allNodes = node;
}

const VrtGridNode* VrtGrid::CellList(const Point3D& point) const {
    const std::int32_t index = CellIndexOf(point);
    return index < 0 ? nullptr : m_cells[static_cast<std::size_t>(index)];
}

const VrtGrid::NeighbourList& VrtGrid::Neighbours(const Point3D& point) {
    m_neighbours.clear();
    std::int32_t i = 0, j = 0, k = 0;
    CellOf(point, i, j, k);
    if (IsSentinel(i) || IsSentinel(j) || IsSentinel(k)) return m_neighbours;
    // The 3x3x3 block clipped to the grid once, rather than each cell checked: the cells and their order are
    // those of IndexOfCell over the whole block.
    const std::int64_t cells = static_cast<std::int64_t>(m_cells.size());
    const std::int64_t aLow = std::max<std::int64_t>(std::int64_t{i} - 1, 0);
    const std::int64_t aHigh = std::min<std::int64_t>(std::int64_t{i} + 1, std::int64_t{m_nx} - 1);
    const std::int64_t bLow = std::max<std::int64_t>(std::int64_t{j} - 1, 0);
    const std::int64_t bHigh = std::min<std::int64_t>(std::int64_t{j} + 1, std::int64_t{m_ny} - 1);
    const std::int64_t cLow = std::max<std::int64_t>(std::int64_t{k} - 1, 0);
    const std::int64_t cHigh = std::min<std::int64_t>(std::int64_t{k} + 1, std::int64_t{m_nz} - 1);
    // With a cell for every index of the grid's counts, no index of the block lies past the cells; else each
    // is checked.
    const bool allCells = cells >= std::int64_t{m_nx} * m_ny * m_nz;
    for (std::int64_t a = aLow; a <= aHigh; ++a) {
        for (std::int64_t b = bLow; b <= bHigh; ++b) {
            const std::int64_t row = (a * m_ny + b) * m_nz;
            if (allCells) {
                VrtGridNode* const* const first = m_cells.data() + row;
                for (std::int64_t c = cLow; c <= cHigh; ++c)
                    if (const VrtGridNode* head = first[c]) m_neighbours.push_back(head);
                continue;
            }
            for (std::int64_t c = cLow; c <= cHigh; ++c) {
                const std::int64_t index = row + c;
                if (index >= cells) continue;
                if (const VrtGridNode* head = m_cells[static_cast<std::size_t>(index)])
                    m_neighbours.push_back(head);
            }
        }
    }
    return m_neighbours;
}

void* VrtGrid::Nearest(const Point3D& point) {
    void* best = nullptr;
    double bestDistance = 0.0;
    for (const VrtGridNode* head : Neighbours(point)) {
        for (const VrtGridNode* node = head; node; node = node->nextInCell) {
            const double d = GetPosition(node->object).SquaredDistanceTo(point);
            if (!best || d < bestDistance) {
                best = node->object;
                bestDistance = d;
            }
        }
    }
    return best;
}
