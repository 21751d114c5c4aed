// Tautomer analysis: regions from shifts of hydrogens and charges across one atom and along longer paths,
// their merging and counts, the cyclically alternating bonds, the acceptor and donor tests, the dump; and
// the hydrogen selections and counts that read it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/molutil/mkHydrogenSelections.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkTautomer.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/MiniSmiles.h"

namespace {

std::vector<std::string> Descriptions(mkMolecule& mol) {
    std::vector<std::string> out;
    for (const mkTautRegion& region : mol.GetTautomerAnalysis(false)->GetRegions())
        out.push_back(region.Describe());
    return out;
}

std::string DumpOf(mkMolecule& mol) {
    std::stringstream text;
    mkCoreOutput().Attach(text.rdbuf());
    mol.GetTautomerAnalysis(false)->Dump(0);
    mkCoreOutput().Attach(std::cerr.rdbuf());
    return text.str();
}

} // namespace

TEST(mkTautomerTest, Regions) {
    using V = std::vector<std::string>;
    struct Case {
        const char* smiles;
        V regions;
    };
    for (const Case& c : std::vector<Case>{
             {"CC", {}},
             {"C=CC", {}}, // candidates but no acceptor, anion or cation
             {"C=CO", {"[1,1,1/2,2]=[Db,Sb,Mig/Bd,EndPt] Deloc bds = 0,1; Endpts= 0,2"}},
             {"CC(=O)[O-]", {"[1,2,1,-1/3,3]=[Db,Sb,Mig,Chg/Bd,EndPt] Deloc bds = 0-2; Endpts= 0,2,3"}},
             {"NC(N)=[NH2+]", {"[1,2,2,1/3,3]=[Db,Sb,Mig,Chg/Bd,EndPt] Deloc bds = 0-2; Endpts= 0,2,3"}},
             // The 1,5-shift of acetylacetone needs the long-range search.
             {"CC(=O)CC(C)=O", {"[2,4,3/6,5]=[Db,Sb,Mig/Bd,EndPt] Deloc bds = 0-5; Endpts= 0,2,3,5,6"}},
             {"O=C1C=CC=CN1", {"[3,4,1/7,4]=[Db,Sb,Mig/Bd,EndPt] Deloc bds = 0-6; Endpts= 0,2,4,6"}},
         }) {
        mkMolecule mol = minismiles::Molecule(c.smiles);
        EXPECT_EQ(Descriptions(mol), c.regions) << c.smiles;
    }
    // Tautomers and their regions: the same descriptions under either numbering of the mobile hydrogen.
    for (auto [a, b] : std::vector<std::pair<const char*, const char*>>{{"O=C1C=CC=CN1", "OC1=NC=CC=C1"},
                                                                        {"CC1=CNC=N1", "CC1=CN=CN1"},
                                                                        {"O=c1cccc[nH]1", "Oc1ccccn1"}}) {
        mkMolecule ma = minismiles::Molecule(a), mb = minismiles::Molecule(b);
        EXPECT_EQ(Descriptions(ma), Descriptions(mb)) << a << " / " << b;
        EXPECT_EQ(Descriptions(ma).size(), 1u) << a;
    }
}

TEST(mkTautomerTest, CyclicallyAlternatingAndTautomericBonds) {
    // Benzene has no region but its bonds alternate: all of them are tautomeric.
    mkMolecule benzene = minismiles::Molecule("C1=CC=CC=C1C");
    mkTautomerAnalysis& a = *benzene.GetTautomerAnalysis(false);
    EXPECT_TRUE(a.GetRegions().empty());
    for (int b = 0; b < 6; ++b)
        EXPECT_TRUE(a.IsTautomericBond(b)) << b;
    EXPECT_FALSE(a.IsTautomericBond(6));
    EXPECT_TRUE(a.GetCyclicallyAlternating().IsEqual(benzene.GetPercep()->GetDelocalizedBondSet(true, true)));

    // The pyridone ring lies in the region: its even ring alternates inside it.
    mkMolecule pyridone = minismiles::Molecule("O=C1C=CC=CN1");
    mkTautomerAnalysis& p = *pyridone.GetTautomerAnalysis(false);
    EXPECT_EQ(SetMembers(p.GetCyclicallyAlternating()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    mkSet bonds;
    EXPECT_EQ(SetMembers(p.GetTautomericBonds(bonds)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(SetMembers(p.GetEndPointBonds(bonds)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // A second perceive changes nothing; the molecule keeps one analysis.
    p.Perceive();
    EXPECT_EQ(pyridone.GetTautomerAnalysis(false), &p);
    EXPECT_EQ(p.GetRegions().size(), 1u);
}

TEST(mkTautomerTest, AcceptorAndDonorEnds) {
    // Enol: the hydroxyl oxygen gives its hydrogen across the carbon; the double bond accepts it.
    mkMolecule enol = minismiles::Molecule("C=CO");
    mkTautomerAnalysis analysis(enol);
    mkTaut_Imp& imp = analysis.Imp();
    analysis.Perceive();
    EXPECT_TRUE(imp.IsAcceptorBond(0, 0, 0));
    EXPECT_TRUE(imp.IsDonorEnd(1, 1, 2, 0));

    mkMolecule amine = minismiles::Molecule("C=CN.CC");
    mkTautomerAnalysis plain(amine);
    plain.Perceive();
    // A plain single bond outside regions and special bonds accepts nothing; the bond in a region does.
    EXPECT_FALSE(plain.Imp().IsAcceptorBond(2, 4, 0));
    EXPECT_TRUE(plain.Imp().IsAcceptorBond(1, 2, 0));

    // A dative bond never leads away from a donor end.
    mkMolecule dative = minismiles::Molecule("C=CN");
    dative.GetBond(1)->m_order = kmkOrderDative;
    mkTautomerAnalysis d(dative);
    d.Perceive();
    EXPECT_FALSE(d.Imp().IsDonorEnd(1, 1, 2, 0));
    EXPECT_TRUE(d.GetRegions().empty());

    // An end charged with the shift's sign and without implicit hydrogens fails both tests.
    mkMolecule charged = minismiles::Molecule("C=C[N+](C)(C)C");
    mkTautomerAnalysis q(charged);
    q.Perceive();
    EXPECT_FALSE(q.Imp().IsDonorEnd(1, 1, 2, 1));
    EXPECT_FALSE(q.Imp().IsAcceptorBond(1, 2, 1));
}

TEST(mkTautomerTest, Dump) {
    mkMolecule none = minismiles::Molecule("CC");
    EXPECT_EQ(DumpOf(none), "m_bsCyclicallyAlternating: empty\nThere are 0 tautomeric regions:\n");
    // Two regions of equal text come in index order; lines are indented three more.
    mkMolecule two = minismiles::Molecule("C=CO.C=CO");
    EXPECT_EQ(DumpOf(two), "m_bsCyclicallyAlternating: empty\nThere are 2 tautomeric regions:\n"
                           "   [1,1,1/2,2]=[Db,Sb,Mig/Bd,EndPt] Deloc bds = 0,1; Endpts= 0,2\n"
                           "   [1,1,1/2,2]=[Db,Sb,Mig/Bd,EndPt] Deloc bds = 2,3; Endpts= 3,5\n");
    mkTautRegion region;
    region.m_nDb = 1;
    region.m_nSb = 2;
    region.m_nMig = 1;
    region.m_nChg = -1;
    region.m_bsBonds = SetOf({0, 1, 2});
    region.m_asEndPoints = SetOf({3, 5});
    EXPECT_EQ(region.Describe(), "[1,2,1,-1/3,2]=[Db,Sb,Mig,Chg/Bd,EndPt] Deloc bds = 0-2; Endpts= 3,5");
}

TEST(mkTautomerTest, HydrogenSelections) {
    struct Case {
        const char* smiles;
        std::uint32_t options;
        std::vector<int> selected;
    };
    for (const Case& c : std::vector<Case>{
             {"CCO", 0x3B, {}},
             {"[H][H]", 0x3, {}},
             {"[H]OC", 0x3B, {0}},
             {"[2H]OC", 0x3B, {}},
             {"[2H]OC", 0x1B, {0}},
             {"[H-].C", 0x3B, {}},
             {"[H]C([H])[H]", 0x1, {0, 2, 3}},
         }) {
        mkMolecule mol = minismiles::Molecule(c.smiles);
        EXPECT_EQ(SetMembers(mkSelectSuppressibleHydrogens(mol, c.options)), c.selected) << c.smiles;
    }
    EXPECT_EQ(mkSuppressibleHydrogenOptions(0, true) & 0x3B, 0x3Bu);
    EXPECT_EQ(mkSuppressibleHydrogenOptions(0x2 | 0x8, true) & 0x3B, 0x3u);
}

TEST(mkTautomerTest, HydrogenCounts) {
    std::vector<std::int32_t> implicit, total;
    // Acetate: option 0x40 gives the anion's oxygen the hydrogen of the acid.
    mkMolecule acetate = minismiles::Molecule("CC(=O)[O-]");
    mkGetHydrogenCounts(acetate, implicit, total, 0);
    EXPECT_EQ(implicit, (std::vector<std::int32_t>{3, 0, 0, 0}));
    mkGetHydrogenCounts(acetate, implicit, total, 0x40);
    EXPECT_EQ(implicit, (std::vector<std::int32_t>{3, 0, 0, 1}));
    mkMolecule borate = minismiles::Molecule("[BH4-]");
    mkGetHydrogenCounts(borate, implicit, total, 0x40);
    EXPECT_EQ(implicit[0], borate.GetVal()->GetImplicitHCount(0));

    // Tautomer-neutral counts: the hydrogen-bearing end point gives its mobile hydrogen up; one bearing
    // only an explicit hydrogen ends at -1 implicit and 0 in all.
    mkMolecule enol = minismiles::Molecule("C=CO");
    const mkSet bearing = mkGetHydrogenCounts(enol, implicit, total, 0x8);
    EXPECT_EQ(total, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(SetMembers(bearing), (std::vector<int>{0, 1}));
    mkMolecule explicitH = minismiles::Molecule("C=CO[H]");
    mkGetHydrogenCounts(explicitH, implicit, total, 0x8);
    EXPECT_EQ(implicit[2], -1);
    EXPECT_EQ(total[2], 0);

    // An atom whose count comes from its label ends at 0.
    mkMolecule query = minismiles::Molecule("CC");
    query.GetAtom(0)->m_charge = 4095;
    mkGetHydrogenCounts(query, implicit, total, 0);
    EXPECT_EQ(total[0], 0);
    EXPECT_GT(total[1], 0);
}
