// Builders of core reactions for the tests, a way into the members that the checks corrupt on purpose,
// and a direct check of every invariant a reaction keeps.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkValidation.h"
#include "mkMoleculeTestSupport.h"

// Builds reactions from component lists, hands tests the members behind a reaction and checks that
// its tables agree. BuildReaction numbers the atoms through the components in order, fills one
// atom set per component and passes molecule, sets and role bytes to the constructor; BuildScheme
// goes through it with single carbons. The accessors return references into the reaction, so a
// write through them changes one table and leaves those derived from it as they were.
// ExpectInvariants reads the same tables and ends with a validation that may not repair.
struct mkReactionTestAccess {
    static mkSetArray& Frags(mkReaction& r) { return r.m_frags; }
    static mkSetArray& Map(mkReaction& r) { return r.m_amap; }
    static std::vector<std::uint8_t>& Roles(mkReaction& r) { return r.m_involvedAs; }
    static std::vector<std::string>& Names(mkReaction& r) { return r.m_compNames; }
    static auto& CompAtomIndex(mkReaction& r) { return r.m_compAtomIndex; }
    static auto& AtomCompIndex(mkReaction& r) { return r.m_atomCompIndex; }
    static auto& CompMols(mkReaction& r) { return r.m_compMols; }
    static std::vector<mkRxnCenterRecord>& CenterRecords(mkReaction& r) { return r.m_centerRecs; }
};

// One component: its atoms' elements and its bonds, numbered inside the component.
struct TestComponent {
    std::vector<int> elements;
    std::vector<TestBond> bonds;
};

// A reaction of the components in order with the role bytes (atoms at (i, 0, 0) in reaction order).
inline void BuildReaction(mkReaction& r, const std::vector<TestComponent>& components,
                          const std::vector<std::uint8_t>& roles) {
    mkMolecule mol;
    int offset = 0;
    mkSetArray sets(static_cast<int>(components.size()), 0);
    std::vector<std::vector<int>> members;
    for (const TestComponent& c : components) {
        std::vector<int> atoms;
        for (int z : c.elements) {
            // GetNA() is read before the append, so the x coordinate equals the index the atom is
            // about to get.
            atoms.push_back(mol.AppendAtom(mkNewAtom(z, static_cast<double>(mol.GetNA()), 0.0, 0.0)));
        }
        // Bond ends count from 0 inside their component. With three atoms already placed, a bond
        // 0-1 of the third component joins atoms 3 and 4.
        for (const TestBond& b : c.bonds)
            mol.AppendBond(mkNewBond(b.a + offset, b.b + offset, b.order));
        offset += static_cast<int>(c.elements.size());
        members.push_back(atoms);
    }
    // The sets can take their width only now, when the total atom count is known; they were
    // created zero atoms wide.
    sets.Resize(static_cast<int>(components.size()), mol.GetNA());
    for (std::size_t k = 0; k < members.size(); ++k)
        for (int a : members[k])
            sets[static_cast<std::uint32_t>(k)].SetMember(a);
    r.Clear();
    mkReaction built(mol, sets, roles, true);
    r.Swap(built);
}

// Components of single carbon atoms with the role bytes.
inline void BuildScheme(mkReaction& r, const std::vector<std::uint8_t>& roles) {
    std::vector<TestComponent> components(roles.size(), TestComponent{{6}, {}});
    BuildReaction(r, components, roles);
}

inline std::vector<int> RoleList(const mkReaction& r) {
    std::vector<int> roles;
    for (int k = 0; k < r.NComponents(); ++k)
        roles.push_back(r.GetRole(k));
    return roles;
}

// Every invariant of a reaction, checked member by member, then by the reaction's own validation.
inline void ExpectInvariants(mkReaction& r, const std::string& where) {
    SCOPED_TRACE(where);
    const int n = r.NComponents();
    const int na = r.GetNA();
    // A failed ASSERT returns from this helper only, and the calling test carries on. The sizes
    // come first because the later checks index by component.
    ASSERT_EQ(mkReactionTestAccess::Roles(r).size(), static_cast<std::size_t>(n));
    ASSERT_EQ(mkReactionTestAccess::Names(r).size(), static_cast<std::size_t>(n));
    // Only an upper bound holds here: the list of component molecules may be shorter than the
    // component list.
    EXPECT_LE(mkReactionTestAccess::CompMols(r).size(), static_cast<std::size_t>(n));
    EXPECT_LE(n, kmkMaxRxnComponents);
    const mkSetArray& frags = mkReactionTestAccess::Frags(r);
    if (n > 0) {
        EXPECT_EQ(frags.SetSize(), static_cast<std::uint32_t>(na));
    }
    mkSet covered(na);
    std::size_t indexed = 0;
    for (int k = 0; k < n; ++k) {
        const mkSet& atoms = r.GetComponentAtoms(k);
        EXPECT_FALSE(atoms.Intersects(covered)) << "component " << k << " overlaps";
        covered.UniteWith(atoms);
        int local = 0;
        // The local number is the atom's rank in ascending order within its set: for a component
        // {3, 4}, atom 3 is (k, 0) and atom 4 is (k, 1). Both lookups must agree with it.
        for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a), ++local) {
            EXPECT_EQ(r.LookupReactionAtom(k, local), a);
            EXPECT_EQ(r.LookupComponentAtom(a), std::make_pair(k, local));
            ++indexed;
        }
    }
    // Equal sizes rule out leftover index entries, which the lookups above would not reach.
    EXPECT_EQ(mkReactionTestAccess::CompAtomIndex(r).size(), indexed);
    EXPECT_EQ(mkReactionTestAccess::AtomCompIndex(r).size(), indexed);
    for (int a = 0; a < na; ++a)
        EXPECT_TRUE(covered.IsMember(a)) << "atom " << a << " in no component";
    const mkSetArray& map = mkReactionTestAccess::Map(r);
    EXPECT_EQ(map.Count(), static_cast<std::uint32_t>(na));
    EXPECT_EQ(map.SetSize(), static_cast<std::uint32_t>(na));
    for (int a = 0; a < static_cast<int>(map.Count()); ++a) {
        const mkSet& partners = map[static_cast<std::uint32_t>(a)];
        EXPECT_FALSE(partners.IsMember(a)) << "atom " << a << " mapped to itself";
        // The map must be symmetric: a partner b of a has to list a as well.
        for (int b = partners.Next(-1); b >= 0; b = partners.Next(b))
            EXPECT_TRUE(map[static_cast<std::uint32_t>(b)].IsMember(a)) << a << " -> " << b << " one-sided";
    }
    mkErr* errors = nullptr;
    EXPECT_TRUE(r.Validate(0, mkHolderDest(errors), kmkErrDest_Discard)) << (errors ? errors->m_message : "");
    mkDeleteError(&errors);
}
