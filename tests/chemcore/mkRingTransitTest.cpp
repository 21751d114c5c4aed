// Walking round a ring: topological and geometric orders, the cursor, reversing and restarting, angles,
// the dump, and a failed move that keeps the cursor.
#include "chemcore/perception/mkRingTransit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkRingInfo.h"
#include "mkMoleculeTestSupport.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// A regular hexagon with its atom 0 at the bottom; the atoms go counterclockwise 0, 1, ... 5, but the
// bonds are given so that the lower neighbour of 0 (atom 1) lies to its right.
void BuildHexagon(mkMolecule& mol) {
    BuildMolecule(mol, {6, 6, 6, 6, 6, 6},
                  {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}});
    // Atom 0 is at -90 degrees and each later atom 60 degrees further, so atom 1 is at -30 and
    // atom 5 at 210.
    for (int i = 0; i < 6; ++i) {
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 3;
        mol.SetAtomXYZ(i, Point3D(std::cos(angle), std::sin(angle), 0.0));
    }
}

TEST(mkRingTransit, GeometricOrderAndAnglesOfAHexagon) {
    mkMolecule mol;
    BuildHexagon(mol);
    mkRingTransit_WithAngles ccw(&mol, 0, mkRingTransit::kCounterclockwise);
    EXPECT_EQ(ccw.GetOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The angle turns counterclockwise from the direction of the previous atom to that of the
    // next. At atom 0 these are 150 and 30 degrees, giving 30 - 150 + 360 = 240, the outer angle;
    // half of it past 150 is the bisector, 270.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(ccw.GetAngle(i), 240 * kDegree, 1e-9) << i;
    EXPECT_TRUE(ccw.IsConvex());
    EXPECT_NEAR(ccw.GetBisector(0), 270 * kDegree, 1e-9); // straight down, out of the ring
    EXPECT_NEAR(ccw.GetPrevDirection(), 150 * kDegree, 1e-9);
    // Each bond joins the atom of its position to the next one.
    for (int i = 0; i < 6; ++i) {
        const mkBond* bond = mol.GetBond(ccw.GetBonds()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bond->OtherAtom(ccw.GetOrder()[static_cast<std::size_t>(i)]),
                  ccw.GetOrder()[static_cast<std::size_t>((i + 1) % 6)]);
    }

    mkRingTransit_WithAngles cw(&mol, 0, mkRingTransit::kClockwise);
    EXPECT_EQ(cw.GetOrder(), (std::vector<int>{0, 5, 4, 3, 2, 1}));
    // Walked the other way, previous and next swap: from 30 to 150 degrees is 120, the inner
    // angle. The same hexagon therefore does not count as convex on a clockwise walk.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(cw.GetAngle(i), 120 * kDegree, 1e-9) << i;
    EXPECT_FALSE(cw.IsConvex());
}

TEST(mkRingTransit, LowestNumberStartsAmongEqualLowestAtoms) {
    mkMolecule square;
    BuildMolecule(square, {6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}});
    const Point3D corners[] = {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        square.SetAtomXYZ(i, corners[i]);
    mkRingTransit walk(&square, 0, mkRingTransit::kAtoms, mkRingTransit::kCounterclockwise);
    // Atoms 1 and 2 both have y = 0; the tie goes to the lower number, not to the leftmost corner.
    EXPECT_EQ(walk.GetOrder().front(), 1);
    EXPECT_EQ(walk.GetOrder()[1], 0); // up first: counterclockwise from the bottom right corner
}

TEST(mkRingTransit, TopologicalOrderFollowsTheLowerNeighbour) {
    // A five-ring 3-9-12-4-7 among isolated atoms.
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
                  {{3, 9, 1}, {9, 12, 1}, {12, 4, 1}, {4, 7, 1}, {7, 3, 1}});
    mkRingTransit atoms(&mol, 0, mkRingTransit::kAtoms, mkRingTransit::kTopological);
    // The walk starts at the lowest atom number, 3, and takes the lower of its neighbours 7 and 9
    // first; after that the ring leaves no choice. At the start, the previous atom wraps round to
    // the last one, 9.
    EXPECT_EQ(atoms.GetOrder(), (std::vector<int>{3, 7, 4, 12, 9}));
    EXPECT_EQ(atoms.GetPrevious(), 9);
    EXPECT_EQ(atoms.GetNext(), 7);

    mkRingTransit bonds(&mol, 0, mkRingTransit::kBonds, mkRingTransit::kTopological);
    ASSERT_EQ(bonds.GetSize(), 5);
    const mkBond* closing = mol.GetBond(bonds.GetOrder().back());
    EXPECT_EQ(closing->OtherAtom(9), 3); // the last atom back to the first
}

TEST(mkRingTransit, ReverseAndStartAtKeepEveryPositionConsistent) {
    mkMolecule mol;
    BuildHexagon(mol);
    mkRingTransit_WithAngles walk(&mol, 0, mkRingTransit::kCounterclockwise);
    walk.Advance();
    walk.Advance();
    const std::vector<int> order = walk.GetOrder(), bonds = walk.GetBonds();
    const std::vector<double> directions = walk.GetDirections();
    walk.Reverse();
    // The cursor stays on its atom, not on its position: atom 2 moves from position 2 to position
    // 3.
    EXPECT_EQ(walk.GetCurrent(), 2);
    EXPECT_EQ(walk.GetOrientation(), mkRingTransit::kClockwise);
    EXPECT_EQ(walk.GetOrder(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    for (int i = 0; i < 6; ++i) {
        // Reversing the bond list alone would not do. Bonds 0-1, 1-2, ... 5-0 turned round begin
        // with 5-0, but the reversed atoms 5, 4, ... need 4-5 first, so the closing bond has to go
        // to the end.
        const mkBond* bond = mol.GetBond(walk.GetBonds()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bond->OtherAtom(walk.GetOrder()[static_cast<std::size_t>(i)]),
                  walk.GetOrder()[static_cast<std::size_t>((i + 1) % 6)]);
    }
    walk.Reverse();
    EXPECT_EQ(walk.GetOrder(), order);
    EXPECT_EQ(walk.GetBonds(), bonds);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(walk.GetDirections()[i], directions[i], 1e-12);
    EXPECT_EQ(walk.GetCurrent(), 2);
    EXPECT_EQ(walk.GetOrientation(), mkRingTransit::kCounterclockwise);

    // StartAt rotates the atoms and their bonds together, keeps the direction of the walk and puts
    // the cursor at position 0.
    walk.StartAt(4);
    EXPECT_EQ(walk.GetOrder(), (std::vector<int>{4, 5, 0, 1, 2, 3}));
    EXPECT_EQ(walk.GetCursorPosition(), 0);
    EXPECT_EQ(walk.GetCurrent(), 4);
    EXPECT_EQ(mol.GetBond(walk.GetBonds()[0])->OtherAtom(4), 5);
    EXPECT_NEAR(walk.GetAngle(0), 240 * kDegree, 1e-9);
}

TEST(mkRingTransit, FailedMoveKeepsTheCursor) {
    mkMolecule mol;
    BuildHexagon(mol);
    mkRingTransit walk(&mol, 0, mkRingTransit::kAtoms, mkRingTransit::kCounterclockwise);
    walk.Advance();
    // Atom 17 is not in the ring. Both moves have to throw the same message and leave the cursor
    // on atom 1, so neither may change the walk before the lookup has succeeded.
    for (auto move : {&mkRingTransit::MoveTo, &mkRingTransit::StartAt}) {
        try {
            (walk.*move)(17);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "mkRT/MT/Bad ring");
        }
        EXPECT_EQ(walk.GetCursorPosition(), 1);
        EXPECT_EQ(walk.GetCurrent(), 1);
        EXPECT_EQ(walk.GetNext(), 2);
    }
    // Unlike the moves, GetPosition does not throw for an atom outside the ring but returns 0,
    // which is also the position of the starting atom.
    EXPECT_EQ(walk.GetPosition(17), 0);
    EXPECT_EQ(walk.GetPosition(3), 3);
}

TEST(mkRingTransit, DumpListsEveryPositionAndPutsTheCursorBack) {
    mkMolecule mol;
    BuildHexagon(mol);
    std::stringbuf text;
    mkCoreOutput().Attach(&text);
    mkRingTransit walk(&mol, 0, mkRingTransit::kAtoms, mkRingTransit::kCounterclockwise);
    walk.Advance();
    walk.Dump();
    mkRingTransit_WithAngles angles(&mol, 0, mkRingTransit::kCounterclockwise);
    angles.Dump();
    // The shared output has to be pointed away from the local buffer before that buffer is
    // destroyed.
    mkCoreOutput().Attach(std::cerr.rdbuf());
    EXPECT_EQ(walk.GetCurrent(), 1);
    const std::string out = text.str();
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "Index   Prev  Cur  Next\n   0      5     0    1\n");
    // The row for atom 0 shows bond 5 (5-0) behind and bond 0 (0-1) ahead, with their directions
    // of 150 and 30 in degrees.
    EXPECT_NE(out.find("Index    PrevAt  CurAt  NextAt   PrevBd  NextBd    PrevAng  NextAng\n"
                       "   0        5       0      1       5        0        150       30\n"),
              std::string::npos)
        << out;
}

} // namespace
