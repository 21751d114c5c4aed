#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/geometry/AtomGrid.h"
#include "model/geometry/ResidueGrid.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Atom* AddAt(TestTable& model, const char* symbol, double x, double y, double z) {
    Atom* atom = model.Add(symbol, model.GetNumAtoms() + 1);
    atom->SetXYZ(x, y, z);
    return atom;
}

std::set<Atom*> Found(const VrtGrid::NeighbourList& lists) {
    std::set<Atom*> out;
    for (const VrtGridNode* head : lists)
        VrtObjectGrid<Atom>::ForEachInList(head, [&](Atom* atom) { EXPECT_TRUE(out.insert(atom).second); });
    return out;
}

// Neighbours and Nearest against brute force on a random cloud: the lists hold exactly the atoms whose
// cell is within one step of the query's cell on every axis, which includes every atom within one edge.
TEST(SpatialGridTest, NeighboursMatchBruteForceOnRandomCloud) {
    TestTable model;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> coordinate(-7.0, 11.0);
    for (int i = 0; i < 400; ++i)
        AddAt(model, "C", coordinate(random), coordinate(random), coordinate(random));
    AddAt(model, "Lp", 0.5, 0.5, 0.5); // lone pairs and dummies are never gridded
    AddAt(model, "Du", 0.6, 0.5, 0.5);

    AtomGrid grid(&model);
    grid.SetCellSize(2.5);
    grid.AddAllAtoms();
    ASSERT_GT(grid.GetCellCount(), 1u);

    std::uniform_real_distribution<double> query(-9.0, 13.0); // some queries fall outside the box
    for (int q = 0; q < 300; ++q) {
        const Point3D p(query(random), query(random), query(random));
        std::int32_t i, j, k;
        grid.CellOf(p, i, j, k);
        std::set<Atom*> expected;
        Atom* nearest = nullptr;
        double nearestDistance = kInf;
        for (Atom* atom : model.GetAtoms()) {
            if (!atom->IsRealAtom()) continue;
            std::int32_t ai, aj, ak;
            grid.CellOf(atom->GetXYZ(), ai, aj, ak);
            if (std::abs(ai - i) <= 1 && std::abs(aj - j) <= 1 && std::abs(ak - k) <= 1) {
                expected.insert(atom);
                const double d = atom->GetXYZ().SquaredDistanceTo(p);
                if (d < nearestDistance) {
                    nearestDistance = d;
                    nearest = atom;
                }
            }
            if (atom->GetXYZ().DistanceTo(p) < 2.5) {
                EXPECT_TRUE(expected.count(atom)) << "missed a close atom";
            }
        }
        EXPECT_EQ(Found(grid.NeighboursAt(p)), expected);
        Atom* found = grid.NearestTyped(p);
        if (!nearest) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetXYZ().SquaredDistanceTo(p), nearestDistance);
        }
    }
    grid.Clear();
    EXPECT_EQ(grid.GetCellCount(), 0u);
    EXPECT_FALSE(grid.AreBoundsValid());
    EXPECT_TRUE(grid.NeighboursAt(Point3D(1, 1, 1)).empty());
}

// Cell geometry for ordinary, degenerate and hostile inputs: never more than 2^20 cells, never a loop
// without end, and a grid that cannot be laid out has no cells and stores nothing.
TEST(SpatialGridTest, CellGeometryTable) {
    struct Case {
        const char* name;
        std::vector<Point3D> atoms;
        double edge;
        std::int32_t n; // expected cells per axis (all axes alike here), 0 = no cells
        double expectedEdge;
    };
    const std::vector<Case> cases = {
        {"all at one point", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 2.5, 1, 2.5},
        {"cube of 100 with edge 0.5 coarsens once", {{0, 0, 0}, {100, 100, 100}}, 0.5, 101, 1.0},
        {"cube of 10 with edge 2.5", {{-5, -5, -5}, {5, 5, 5}}, 2.5, 5, 2.5},
        {"edge larger than the box", {{0, 0, 0}, {3, 3, 3}}, 1e300, 1, 1e300},
        {"tiny edge coarsens until it fits", {{0, 0, 0}, {1, 1, 1}}, 1e-300, 0, 0},
        {"huge coordinates", {{-1e300, -1e300, -1e300}, {1e300, 1e300, 1e300}}, 2.5, 0, 0},
        {"zero edge", {{0, 0, 0}, {3, 3, 3}}, 0.0, 0, 0},
        {"negative edge", {{0, 0, 0}, {3, 3, 3}}, -1.0, 0, 0},
        {"NaN edge", {{0, 0, 0}, {3, 3, 3}}, kNaN, 0, 0},
        {"infinite edge", {{0, 0, 0}, {3, 3, 3}}, kInf, 0, 0},
        {"no atoms", {}, 2.5, 0, 0},
        {"extent beyond the double range", {{-1.7e308, 0, 0}, {1.7e308, 0, 0}}, 2.5, 0, 0},
        {"infinite coordinate", {{0, 0, 0}, {kInf, 0, 0}}, 2.5, 0, 0},
        {"only NaN coordinates", {{kNaN, 0, 0}, {0, kNaN, 0}}, 2.5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable model;
        for (const Point3D& p : c.atoms)
            AddAt(model, "O", p.x, p.y, p.z);
        AtomGrid grid(&model);
        grid.SetCellSize(c.edge);
        EXPECT_LE(static_cast<std::int64_t>(grid.GetCellCount()), VrtGrid::kMaxCells);
        EXPECT_EQ(static_cast<std::int64_t>(grid.GetCellCount()),
                  std::int64_t{grid.GetCountX()} * grid.GetCountY() * grid.GetCountZ());
        // The residue grid: the same cells and one more layer past the upper corner on each axis; none
        // where the plain grid has none.
        ResidueGrid residues(&model, true);
        residues.SetCellSizeWithHydrogenMargin(c.edge);
        if (grid.GetCellCount() == 0) {
            EXPECT_EQ(residues.GetCellCount(), 0u);
        } else {
            EXPECT_EQ(residues.GetCellEdge(), grid.GetCellEdge());
            EXPECT_EQ(residues.GetCountX(), grid.GetCountX() + 1);
            EXPECT_EQ(residues.GetCountY(), grid.GetCountY() + 1);
            EXPECT_EQ(residues.GetCountZ(), grid.GetCountZ() + 1);
            EXPECT_EQ(static_cast<std::int64_t>(residues.GetCellCount()),
                      std::int64_t{residues.GetCountX()} * residues.GetCountY() * residues.GetCountZ());
            EXPECT_EQ(residues.GetMin().y, grid.GetMin().y);
            EXPECT_EQ(residues.GetMax().x, grid.GetMax().x + grid.GetCellEdge());
            EXPECT_EQ(residues.GetExtent().z, grid.GetExtent().z + grid.GetCellEdge());
        }
        grid.AddAllAtoms();
        if (c.n > 0) {
            EXPECT_EQ(grid.GetCountX(), c.n);
            EXPECT_EQ(grid.GetCountY(), c.n);
            EXPECT_EQ(grid.GetCountZ(), c.n);
            EXPECT_EQ(grid.GetCellEdge(), c.expectedEdge);
            // Every atom is stored and found from its own position.
            for (Atom* atom : model.GetAtoms())
                EXPECT_TRUE(Found(grid.NeighboursAt(atom->GetXYZ())).count(atom));
        } else if (std::string(c.name) == "tiny edge coarsens until it fits" ||
                   std::string(c.name) == "huge coordinates") {
            EXPECT_GT(grid.GetCellCount(), 100000u);
            for (Atom* atom : model.GetAtoms())
                EXPECT_TRUE(Found(grid.NeighboursAt(atom->GetXYZ())).count(atom));
        } else {
            EXPECT_EQ(grid.GetCellCount(), 0u);
            for (Atom* atom : model.GetAtoms()) {
                EXPECT_EQ(grid.CellListAt(atom->GetXYZ()), nullptr);
                EXPECT_TRUE(grid.NeighboursAt(atom->GetXYZ()).empty());
            }
        }
        EXPECT_EQ(grid.NearestTyped(Point3D(kNaN, 0, 0)), nullptr);
    }
}

TEST(SpatialGridTest, PointsAtAndBeyondTheEdgesOfTheGrid) {
    TestTable model;
    Atom* low = AddAt(model, "N", 0, 0, 0);
    AddAt(model, "N", 10, 10, 10);
    AtomGrid grid(&model);
    grid.SetCellSize(2.0); // 6 cells per axis
    ASSERT_EQ(grid.GetCountX(), 6);
    grid.AddAllAtoms();

    // Just below the minimum corner by less than half an edge: still cell 0.
    EXPECT_EQ(grid.CellIndexOf(Point3D(-0.99, -0.99, -0.99)), 0);
    EXPECT_EQ(grid.CellListAt(Point3D(-0.99, 0, 0))->object, low);
    // A point outside on one axis only must not alias into another row of cells.
    EXPECT_EQ(grid.CellIndexOf(Point3D(2.0, -3.5, 0)), -1);
    EXPECT_EQ(grid.CellIndexOf(Point3D(13.0, 0, 0)), -1);
    EXPECT_EQ(grid.CellListAt(Point3D(2.0, -3.5, 0)), nullptr);
    // Near but outside: the existing neighbouring cells are still searched.
    EXPECT_EQ(Found(grid.NeighboursAt(Point3D(-2.5, 0, 0))), std::set<Atom*>{low});
    // Unrepresentable cell coordinates give nothing.
    for (const Point3D& p :
         {Point3D(kNaN, 0, 0), Point3D(0, kInf, 0), Point3D(0, 0, -1e30), Point3D(1e12, 1e12, 1e12)}) {
        EXPECT_EQ(grid.CellIndexOf(p), -1);
        EXPECT_TRUE(grid.NeighboursAt(p).empty());
        EXPECT_EQ(grid.NearestTyped(p), nullptr);
    }
    // An atom moved outside and added again is dropped, not stored in some other cell.
    Atom* outside = AddAt(model, "N", 5, -3, 5);
    grid.AddTyped(outside);
    EXPECT_EQ(Found(grid.NeighboursAt(Point3D(5, -3, 5))).count(outside), 0u);
}

TEST(SpatialGridTest, NearestTiesClearAndCopyGeometry) {
    TestTable model;
    Atom* a = AddAt(model, "O", 1, 0, 0);
    Atom* b = AddAt(model, "O", -1, 0, 0);
    AddAt(model, "O", 9, 9, 9);
    AtomGrid grid(&model);
    grid.SetCellSize(20.0); // one cell: the walk order is the cell's list order (last added first)
    grid.AddTyped(a);
    grid.AddTyped(b);
    EXPECT_EQ(grid.NearestTyped(Point3D(0, 0, 0)), b);
    EXPECT_EQ(grid.NearestTyped(Point3D(0.1, 0, 0)), a);
    EXPECT_DOUBLE_EQ(grid.GetMaxRadius(), a->GetTypeRadius());

    // Clear, move the atoms, SetCellSize: the bounds are those of the new positions.
    grid.Clear();
    for (Atom* atom : model.GetAtoms())
        atom->SetXYZ(atom->GetXYZ().x + 100, 0, 0);
    grid.SetCellSize(2.5);
    EXPECT_DOUBLE_EQ(grid.GetMin().x, 99.0);
    EXPECT_DOUBLE_EQ(grid.GetMax().x, 109.0);

    AtomGrid copy(&model);
    copy.CopyGeometry(grid);
    EXPECT_EQ(copy.GetCellCount(), grid.GetCellCount());
    EXPECT_EQ(copy.GetCellEdge(), 2.5);
    copy.AddAllAtoms();
    EXPECT_EQ(copy.NearestTyped(Point3D(100.2, 0, 0)), a);
}

} // namespace
