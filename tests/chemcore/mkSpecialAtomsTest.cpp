/*
 * Exercises atoms that carry sets of atom or bond numbers: cloning, kind names, renumbering,
 * replacement, text output and adding a delocalised system to a molecule. Sets are built with
 * Members and read back through List, which yields ascending numbers, so expected vectors are
 * written sorted. The renumbering cases apply several steps to one object, so each expectation
 * starts from the result of the step before. Text output goes through the shared core output,
 * which has to be redirected before Dump is called.
 */
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkVarAttachAtom.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

mkSet Members(std::initializer_list<int> members, int size = 16) {
    mkSet set(size);
    for (int m : members)
        set.SetMember(m);
    return set;
}

std::vector<int> List(const mkSet& set) {
    std::vector<int> out;
    // Next(-1) gives the first member and a negative result ends the walk, so an empty set yields
    // an empty vector.
    for (int m = set.Next(-1); m >= 0; m = set.Next(m))
        out.push_back(m);
    return out;
}

// Redirects the shared core output into a buffer for the lifetime of the object. Although buffer
// is declared last, it is constructed before the constructor body runs and destroyed after the
// destructor body, so the output never points at a dead stream buffer.
struct CapturedCoreOutput {
    CapturedCoreOutput() { mkCoreOutput().Attach(buffer.rdbuf()); }
    ~CapturedCoreOutput() { mkCoreOutput().Attach(std::cerr.rdbuf()); }
    std::string Text() { return buffer.str(); }
    std::stringstream buffer;
};

TEST(mkSpecialAtomKinds, ConstructionAndClonesKeepTheKindAndMembers) {
    mkDelocAtom deloc(Members({1, 3}), -2, 4.0, 5.0);
    deloc.m_internalSingleBonds = 2;
    deloc.m_doubleBonds = 1;
    deloc.m_externalSingleBondOrder = 3;
    deloc.m_label = "d";
    // Clone hands back a pointer that the caller owns, so it goes straight into a unique_ptr. The
    // ASSERT on the object type stops the test before the static_cast could be applied to a wrong
    // kind.
    std::unique_ptr<mkAtom> dc(deloc.Clone());
    ASSERT_EQ(dc->GetObjectType(), kmkTypeDelocAtom);
    auto* d = static_cast<mkDelocAtom*>(dc.get());
    EXPECT_EQ(d->m_type, kmkElemDeloc);
    EXPECT_EQ(d->m_charge, -2);
    EXPECT_EQ(d->GetXYZ().x, 4.0);
    // The constructor takes only x and y, so z has to be zero.
    EXPECT_EQ(d->GetXYZ().z, 0.0);
    EXPECT_EQ(List(d->m_bsBonds), (std::vector<int>{1, 3}));
    EXPECT_EQ(d->m_internalSingleBonds, 2);
    EXPECT_EQ(d->m_doubleBonds, 1);
    EXPECT_EQ(d->m_externalSingleBondOrder, 3);
    EXPECT_EQ(d->m_label, "d");
    EXPECT_TRUE(d->IsDeloc() && d->IsDummy() && !d->IsQuery() && !d->IsSuperatom());

    mkVarAttachAtom var(Members({2, 7}), 1.0, 2.0);
    std::unique_ptr<mkAtom> vc(var.Clone());
    ASSERT_EQ(vc->GetObjectType(), kmkTypeVarAttachAtom);
    EXPECT_EQ(vc->m_type, kmkElemVarAttach);
    EXPECT_TRUE(vc->IsDummy() && !vc->IsDeloc());
    EXPECT_EQ(List(static_cast<mkVarAttachAtom*>(vc.get())->m_asAtoms), (std::vector<int>{2, 7}));

    mkGeom3d geom(kmkGeomCentroid);
    geom.m_a_0 = 1;
    geom.m_a_1 = 2;
    geom.m_val = 1.25;
    geom.m_asMisc = Members({4});
    // A geometry object embeds a variable attachment with its own atom set, so a clone has to copy
    // two separate sets as well as the basis atoms and the value.
    geom.m_varAttach.m_asAtoms = Members({5, 6});
    std::unique_ptr<mkAtom> gc(geom.Clone());
    ASSERT_EQ(gc->GetObjectType(), kmkTypeGeom3d);
    auto* g = static_cast<mkGeom3d*>(gc.get());
    // Two fields share the name m_type: the one in mkAtom holds the element code, while the one in
    // mkGeom3d hides it and holds the geometry kind. Reading the element therefore needs the
    // qualified name.
    EXPECT_EQ(g->mkAtom::m_type, kmkElemGeom);
    EXPECT_EQ(g->m_type, kmkGeomCentroid);
    EXPECT_EQ(g->m_a_0, 1);
    EXPECT_EQ(g->m_a_1, 2);
    EXPECT_EQ(g->m_val, 1.25);
    EXPECT_EQ(List(g->m_asMisc), (std::vector<int>{4}));
    EXPECT_EQ(List(g->m_varAttach.m_asAtoms), (std::vector<int>{5, 6}));
    EXPECT_FALSE(g->IsDummy());

    mkGeom3d fresh(kmkGeomLineFromPoints);
    // Zero is a valid atom number, so an unset basis atom is -1.
    EXPECT_EQ(fresh.m_a_0, -1);
    EXPECT_EQ(fresh.m_a_1, -1);
    EXPECT_EQ(fresh.m_val, 0.0);
}

TEST(mkSpecialAtomKinds, KindNamesAndBasisCounts) {
    struct Case {
        std::int32_t kind;
        const char* name;
        int basis;
    };
    // The name alone does not decide the basis count: -8 and -7 are both "point" but need 2 and 0
    // basis atoms, and -6 and -5 are both "plane" with 2 and 0.
    const Case cases[] = {{-8, "point", 2}, {-7, "point", 0}, {-6, "plane", 2}, {-5, "plane", 0},
                          {-4, "line", 0},  {-3, "point", 2}, {-2, "point", 2}, {-1, "point", 2}};
    for (const Case& c : cases) {
        mkGeom3d geom(c.kind);
        EXPECT_STREQ(mkGeom3d::KindName(&geom), c.name) << c.kind;
        EXPECT_EQ(mkGeom3d::RequiredBasisAtoms(c.kind), c.basis) << c.kind;
    }
    mkAtom plain(6);
    // KindName accepts any atom pointer; an ordinary atom and null both fall back to "point".
    EXPECT_STREQ(mkGeom3d::KindName(&plain), "point");
    EXPECT_STREQ(mkGeom3d::KindName(nullptr), "point");
}

TEST(mkSpecialAtomRefs, VariableAttachmentFollowsMapsTablesAndReplacement) {
    mkVarAttachAtom var(Members({1, 2, 5}));
    // A map that lacks atom 5 keeps it; -1 values keep the member too.
    var.RenumberAtomRefsByMap({{1, 10}, {2, -1}});
    EXPECT_EQ(List(var.m_asAtoms), (std::vector<int>{2, 5, 10}));
    // A table that maps an atom to -1 drops it.
    mkNumberTable table(11, -1);
    table[2] = 0;
    table[10] = 3;
    var.RenumberAtomRefs(table);
    EXPECT_EQ(List(var.m_asAtoms), (std::vector<int>{0, 3}));
    // One member can be replaced by a whole set: 3 leaves, 7 and 8 enter, and 0 is untouched.
    var.ReplaceAtomRef(3, Members({7, 8}));
    EXPECT_EQ(List(var.m_asAtoms), (std::vector<int>{0, 7, 8}));
    var.ReplaceAtomRef(4, Members({9})); // not a member: nothing changes
    EXPECT_EQ(List(var.m_asAtoms), (std::vector<int>{0, 7, 8}));
}

TEST(mkSpecialAtomRefs, GeometryObjectRenumbersBasisPointsAndAttachmentList) {
    mkGeom3d line(kmkGeomLineFromPoints);
    line.m_a_0 = 3;
    line.m_asMisc = Members({1, 2, 4});
    // A map that lacks one of the points drops it (unlike the variable attachment).
    line.RenumberAtomRefsByMap({{1, 11}, {4, 14}, {3, 13}});
    EXPECT_EQ(List(line.m_asMisc), (std::vector<int>{11, 14}));
    // Basis atoms go through the same map as the points, 3 to 13, while an unset -1 stays unset.
    EXPECT_EQ(line.m_a_0, 13);
    EXPECT_EQ(line.m_a_1, -1);

    mkGeom3d centroid(kmkGeomCentroid);
    centroid.m_a_0 = 0;
    centroid.m_a_1 = 2;
    centroid.m_asMisc = Members({0, 2});
    centroid.m_varAttach.m_asAtoms = Members({0, 1, 2});
    mkNumberTable table{5, -1, 6};
    // The table sends 0 to 5 and 2 to 6 and drops 1, so the basis atoms, the point set and the
    // attachment list all end up with 5 and 6.
    centroid.RenumberAtomRefs(table);
    EXPECT_EQ(centroid.m_a_0, 5);
    EXPECT_EQ(centroid.m_a_1, 6);
    EXPECT_EQ(List(centroid.m_asMisc), (std::vector<int>{5, 6}));
    EXPECT_EQ(List(centroid.m_varAttach.m_asAtoms), (std::vector<int>{5, 6}));

    // Replacement touches the point set and the attachment list of kind -7, never the basis atoms.
    centroid.ReplaceAtomRef(5, Members({8, 9}));
    EXPECT_EQ(centroid.m_a_0, 5);
    // 5 is replaced by 8 and 9 in both sets. The basis atom still names 5, so after a replacement
    // it may refer to an atom that the point set no longer holds.
    EXPECT_EQ(List(centroid.m_asMisc), (std::vector<int>{6, 8, 9}));
    EXPECT_EQ(List(centroid.m_varAttach.m_asAtoms), (std::vector<int>{6, 8, 9}));

    // Only kind -7 passes renumbering on to its attachment list.
    mkGeom3d point(kmkGeomPoint1);
    point.m_varAttach.m_asAtoms = Members({1});
    point.RenumberAtomRefs(mkNumberTable{0, 4});
    EXPECT_EQ(List(point.m_varAttach.m_asAtoms), (std::vector<int>{1}));
}

TEST(mkSpecialAtomRefs, DelocalisedSystemMapsItsBondsAndKeepsTheSetSize) {
    mkDelocAtom deloc(Members({0, 2, 3}, 40), 0);
    // Bond 0 becomes 1, bond 2 is dropped and bond 3 becomes 0. The rebuilt set keeps its size of
    // 40 and does not shrink to the four entries of the table.
    deloc.RenumberBondRefs(mkNumberTable{1, 2, -1, 0});
    EXPECT_EQ(List(deloc.m_bsBonds), (std::vector<int>{0, 1}));
    EXPECT_EQ(deloc.m_bsBonds.Size(), 40u);
    // Atom renumbering leaves the bonds alone.
    deloc.RenumberAtomRefs(mkNumberTable{-1, -1});
    EXPECT_EQ(List(deloc.m_bsBonds), (std::vector<int>{0, 1}));
}

TEST(mkSpecialAtomDump, DelocalisedSystemLineOmitsAZeroExternalOrder) {
    struct Case {
        std::int32_t externalOrder;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Deloc bds = 1-3; Chg = -1; Intern #sb= 2, #db= 1\n"},
        {4, "Deloc bds = 1-3; Chg = -1; Intern #sb= 2, #db= 1; Extern sbo= 4\n"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop and before Dump, so each case starts with an empty buffer.
        CapturedCoreOutput out;
        mkDelocAtom deloc(Members({1, 2, 3}), -1);
        deloc.m_internalSingleBonds = 2;
        deloc.m_doubleBonds = 1;
        deloc.m_externalSingleBondOrder = c.externalOrder;
        deloc.Dump();
        EXPECT_EQ(out.Text(), c.expected);
    }
}

TEST(mkDelocSystem, AddDelocSystemChecksTheBondList) {
    mkMolecule mol;
    for (int i = 0; i < 3; ++i)
        mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
    mol.AppendBond(mkNewBond(0, 1, 1));
    mol.AppendBond(mkNewBond(1, 2, 1));
    struct Case {
        std::vector<int> bonds;
        int expected; // -1: refused
    };
    // The molecule has bonds 0 and 1 and atoms 0 to 2, so the accepted system becomes atom 3. An
    // empty list is refused, and so is a list containing bond 2, even though bond 1 in it is
    // valid.
    const Case cases[] = {{{0, 1}, 3}, {{}, -1}, {{1, 2}, -1}};
    // Builds the adjacency beforehand, so that the check after a successful add can tell whether
    // the cached copy survived.
    mol.GetAdj();
    for (const Case& c : cases) {
        // The set is larger than the bond count, so it can hold the invalid bond 2 and leave the
        // range check to AddDelocSystem.
        mkSet bonds(8);
        for (int b : c.bonds)
            bonds.SetMember(b);
        mkErr* errors = nullptr;
        const int na = mol.GetNA();
        const int atom = mol.AddDelocSystem(bonds, -1, mkHolderDest(errors));
        if (c.expected < 0) {
            EXPECT_EQ(atom, -1);
            EXPECT_EQ(mol.GetNA(), na);
            ASSERT_NE(errors, nullptr);
            EXPECT_EQ(errors->m_message, "Bond list is out of range");
            // The error belongs to the caller once it has been reported, so it is released here
            // after its message is read.
            mkDeleteError(&errors);
        } else {
            ASSERT_EQ(atom, c.expected);
            ASSERT_EQ(mol.GetAtom(atom)->GetObjectType(), kmkTypeDelocAtom);
            const auto* deloc = static_cast<const mkDelocAtom*>(mol.GetAtom(atom));
            EXPECT_EQ(List(deloc->m_bsBonds), c.bonds);
            EXPECT_EQ(deloc->m_charge, -1);
            EXPECT_EQ(errors, nullptr);
            EXPECT_NE(mol.CachedAdj(), nullptr); // the caller invalidates when it is done
        }
    }
}

} // namespace
