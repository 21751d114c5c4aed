#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/containers/SimpleModel.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

class ListedHierarchy : public ModelGroupHierarchy {
public:
    ListedHierarchy() : ModelGroupHierarchy(nullptr) { Initialize(); }
    const std::vector<ModelGroup*>& GetResidueGroups(ModelGroup*) override { return residues; }
    std::vector<ModelGroup*> residues;
};

struct SsModel {
    TestModelOf<SimpleModel> model;
    ListedHierarchy tree;
    SsModel() { model.hierarchy = &tree; }
    BioChainManager& Chains() { return *model.GetBioChainManager(); }

    Atom* Add(const char* symbol, const char* name, const Point3D& p, ModelGroup* parent) {
        Atom* atom = model.Add(symbol, model.GetNumAtoms() + 1);
        atom->nameText = name;
        atom->SetXYZ(p.x, p.y, p.z);
        if (parent) parent->AddChild(atom);
        return atom;
    }
    // The residue flags of every chain, in chain order.
    std::vector<std::uint32_t> Flags() {
        std::vector<std::uint32_t> flags;
        for (BioChain* chain : Chains().GetChains())
            for (std::int32_t i = 0; i < chain->GetCount(); ++i)
                flags.push_back(chain->GetResidue(i)->structureFlags);
        return flags;
    }
};

// Position of D from A, B, C, the bond length C-D, the angle B-C-D and the dihedral A-B-C-D (degrees).
Point3D Place(const Point3D& a, const Point3D& b, const Point3D& c, double length, double angle,
              double dihedral) {
    Point3D bc = c - b;
    bc.Normalize();
    Point3D n = Cross(b - a, bc);
    n.Normalize();
    const Point3D m = Cross(n, bc);
    const double x = -length * std::cos(angle * kDegree);
    const double y = length * std::sin(angle * kDegree) * std::cos(dihedral * kDegree);
    const double z = length * std::sin(angle * kDegree) * std::sin(dihedral * kDegree);
    Point3D out = c;
    Point3D t = bc;
    t *= x;
    out += t;
    t = m;
    t *= y;
    out += t;
    t = n;
    t *= z;
    out += t;
    return out;
}

// A backbone of `count` residue groups ("ALA", PDB atom names, peptide bonds) built from standard bond
// lengths and angles with the same phi and psi at every residue.
void BuildBackbone(SsModel& m, ModelFragment* fragment, int count, double phi, double psi) {
    Point3D n(0, 0, 0), ca(1.458, 0, 0);
    Point3D c = Place(Point3D(0, 1, 0), n, ca, 1.525, 111.2, phi);
    Atom* previousC = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* group = new ModelGroup(&m.tree, nullptr, "ALA", std::to_string(i + 1));
        fragment->AddChild(group);
        m.tree.residues.push_back(group);
        const Point3D o = Place(n, ca, c, 1.231, 120.5, psi + 180.0);
        Atom* an = m.Add("N", " N  ", n, group);
        Atom* aca = m.Add("C", " CA ", ca, group);
        Atom* ac = m.Add("C", " C  ", c, group);
        Atom* ao = m.Add("O", " O  ", o, group);
        m.model.CreateBond(an, aca);
        m.model.CreateBond(aca, ac);
        m.model.CreateBond(ac, ao)->SetBondType(kBondDouble);
        if (previousC) m.model.CreateBond(previousC, an);
        previousC = ac;
        const Point3D nextN = Place(n, ca, c, 1.329, 116.2, psi);
        const Point3D nextCA = Place(ca, c, nextN, 1.458, 121.7, 180.0);
        const Point3D nextC = Place(c, nextN, nextCA, 1.525, 111.2, phi);
        n = nextN;
        ca = nextCA;
        c = nextC;
    }
}

constexpr std::uint32_t kMark = BioUnit::kAminoAcidMark;
constexpr std::uint32_t kAlpha = BioUnit::kHelixAlpha;

TEST(SecondaryStructureTest, IdealAlphaHelixIsFound) {
    SsModel m;
    BuildBackbone(m, m.tree.CreateFragment("", "", false), 12, -57.0, -47.0);
    m.Chains().BuildBiopolymers();
    ASSERT_EQ(m.Chains().GetChains().size(), 1u);
    // i -> i+4 bonds from residue 0 to 7: consecutive 4-turns cover residues 1 to 10; the 3-10 pattern
    // inside the helix is not marked.
    std::vector<std::uint32_t> expected(12, kMark | kAlpha);
    expected.front() &= ~kAlpha;
    expected.back() &= ~kAlpha;
    const std::vector<std::uint32_t> flags = m.Flags();
    ASSERT_EQ(flags.size(), expected.size());
    for (std::size_t i = 0; i < flags.size(); ++i) {
        EXPECT_EQ(flags[i] & kAlpha, expected[i] & kAlpha) << "residue " << i;
        if (i > 0 && i < 11) {
            EXPECT_EQ(flags[i], kMark | kAlpha) << "residue " << i;
        }
    }
    EXPECT_EQ(m.Chains().GetHelixCount(), 1);
    // The first residue accepts from residue 4 but, having no amide hydrogen, donates to nobody.
    auto* first = static_cast<AminoAcidUnit*>(m.Chains().GetChains()[0]->GetResidue(0));
    auto* fifth = static_cast<AminoAcidUnit*>(m.Chains().GetChains()[0]->GetResidue(4));
    EXPECT_EQ(first->bestAcceptor, nullptr);
    EXPECT_EQ(first->bestDonor, fifth);
    EXPECT_EQ(fifth->bestAcceptor, first);
    EXPECT_LE(fifth->bestAcceptorEnergy, -500);

    std::map<ModelGroup*, char> structure;
    m.Chains().CollectSecondaryStructure(structure);
    EXPECT_EQ(structure.size(), 10u);
}

TEST(SecondaryStructureTest, ExtendedStrandHasNoHelixOrBridge) {
    SsModel m;
    BuildBackbone(m, m.tree.CreateFragment("", "", false), 10, -139.0, 135.0);
    m.Chains().BuildBiopolymers();
    for (std::uint32_t flags : m.Flags())
        EXPECT_EQ(flags, kMark);
    EXPECT_EQ(m.Chains().GetHelixCount(), 0);
}

// Residues without atoms whose partners a test sets by hand; linked as one chain.
struct HandChain {
    std::vector<std::unique_ptr<AminoAcidUnit>> units;
    std::vector<AminoAcidUnit*> list;
    explicit HandChain(int count) {
        for (int i = 0; i < count; ++i) {
            units.push_back(std::make_unique<AminoAcidUnit>(nullptr, nullptr, nullptr, nullptr, 0));
            list.push_back(units.back().get());
            if (i > 0) {
                units[i - 1]->next = units[i].get();
                units[i]->previous = units[i - 1].get();
            }
        }
    }
    // H-bond from donor's N-H to acceptor's C=O, entered on the donor's side only.
    void Bond(int donor, int acceptor) {
        AminoAcidUnit* d = list[donor];
        (d->bestAcceptor ? d->secondAcceptor : d->bestAcceptor) = list[acceptor];
    }
    std::vector<int> Marked(std::uint32_t flag) const {
        std::vector<int> out;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->structureFlags & flag) out.push_back(static_cast<int>(i));
        return out;
    }
};

TEST(SecondaryStructureTest, BridgePatterns) {
    struct Case {
        const char* what;
        int count;
        std::vector<std::pair<int, int>> bonds; // donor, acceptor
        std::vector<int> bridged;
    };
    const std::vector<Case> cases = {
        // Antiparallel: 2 and 9 bond each other.
        {"antiparallel pair", 12, {{2, 9}, {9, 2}}, {2, 9}},
        // Antiparallel around I = 2 and B = 9: I+1 -> B-1 and B+1 -> I-1.
        {"antiparallel wide pair", 12, {{3, 8}, {10, 1}}, {2, 9}},
        // Parallel around I = 1 and A = 8: I+1 -> A and A -> I-1.
        {"parallel via next residue", 12, {{2, 8}, {8, 0}}, {1, 8}},
        // Parallel around I = 4 and B = 9: I -> B-1 and B+1 -> I.
        {"parallel via own residue", 12, {{4, 8}, {10, 4}}, {4, 9}},
        {"two residues get none", 2, {{0, 1}, {1, 0}}, {}},
    };
    for (const Case& c : cases) {
        HandChain chain(c.count);
        for (const auto& [d, a] : c.bonds)
            chain.Bond(d, a);
        BioChainManager manager(nullptr);
        manager.MarkBridges(chain.list);
        EXPECT_EQ(chain.Marked(BioUnit::kBridge), c.bridged) << c.what;
    }
}

TEST(SecondaryStructureTest, HelixPatterns) {
    struct Case {
        const char* what;
        int n;
        std::vector<int> turns; // residues S with a bond from S+n's N-H to S's C=O
        std::vector<int> helix;
        std::int32_t helixCount;
    };
    const std::vector<Case> cases = {
        {"single turn is no helix", 4, {2}, {}, 0},
        {"two consecutive 4-turns", 4, {2, 3}, {3, 4, 5, 6}, 1},
        {"gap splits helices", 4, {0, 1, 3, 4}, {1, 2, 3, 4, 5, 6, 7}, 1},
        {"two apart", 3, {0, 1, 6, 7}, {1, 2, 3, 7, 8, 9}, 2},
    };
    for (const Case& c : cases) {
        HandChain chain(14);
        for (int s : c.turns)
            chain.Bond(s + c.n, s);
        BioChainManager manager(nullptr);
        manager.MarkHelices(chain.list, c.n, BioUnit::kHelixAlpha);
        EXPECT_EQ(chain.Marked(BioUnit::kHelixAlpha), c.helix) << c.what;
        EXPECT_EQ(manager.GetHelixCount(), c.helixCount) << c.what;
    }
}

TEST(SecondaryStructureTest, EarlierHelixBreaksLaterPattern) {
    // Residues already in an alpha helix restart the 3-turn window, so 3-turns inside it mark nothing.
    HandChain chain(12);
    for (int s = 0; s < 8; ++s)
        chain.Bond(s + 3, s);
    for (int i = 2; i <= 9; ++i)
        chain.list[i]->structureFlags |= BioUnit::kHelixAlpha;
    BioChainManager manager(nullptr);
    manager.MarkHelices(chain.list, 3, BioUnit::kHelix310);
    EXPECT_EQ(chain.Marked(BioUnit::kHelix310), std::vector<int>{});
}

TEST(SecondaryStructureTest, HydrogenBondEnergy) {
    SsModel m;
    auto unit = [&](Point3D n, Point3D h, Point3D c, Point3D o) {
        auto u = std::make_unique<AminoAcidUnit>(nullptr, m.Add("O", "", o, nullptr),
                                                 m.Add("C", "", c, nullptr), m.Add("N", "", n, nullptr), 0);
        u->amideHydrogen = h;
        return u;
    };
    struct Case {
        const char* what;
        Point3D acceptorO;
        std::int32_t energy;
    };
    // Donor N at the origin, H 1 A along x; the acceptor's C 1.23 A beyond its O along x.
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"N and O 0.4 A apart", Point3D(0.0, 0.4, 0.0), -9900},
        {"far apart", Point3D(10.0, 0.0, 0.0), 0},
        // 27888 * (1/9 + 1/3.23^2 - 1/2^2 - 1/4.23^2): reciprocals of the squared distances.
        {"linear 2 A H-bond", Point3D(3.0, 0.0, 0.0), -2758},
        {"non-finite position", Point3D(nan, 0.0, 0.0), 0},
    };
    for (const Case& c : cases) {
        auto donor = unit(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(-5, 5, 5), Point3D(-5, 5, 6));
        Point3D carbon = c.acceptorO;
        carbon.x += 1.23;
        auto acceptor = unit(Point3D(20, 20, 20), Point3D(21, 20, 20), carbon, c.acceptorO);
        EXPECT_EQ(HydrogenBondEnergy(donor.get(), acceptor.get()), c.energy) << c.what;
    }
}

TEST(SecondaryStructureTest, PartnerListsKeepTwoBestAndIgnoreTies) {
    SsModel m;
    BioChainManager& manager = m.Chains();
    // Donor at the origin; acceptors at O distances giving known energies.
    auto make = [&](double ox) {
        auto u = std::make_unique<AminoAcidUnit>(nullptr, m.Add("O", "", Point3D(ox, 0, 0), nullptr),
                                                 m.Add("C", "", Point3D(ox + 1.23, 0, 0), nullptr),
                                                 m.Add("N", "", Point3D(ox + 30, 30, 30), nullptr), 0);
        u->amideHydrogen = Point3D(ox + 30, 31, 30);
        return u;
    };
    auto donor = make(-50);
    donor->n->SetXYZ(0, 0, 0);
    donor->amideHydrogen = Point3D(1, 0, 0);
    auto near = make(2.9), mid = make(3.0), tie = make(3.0), weak = make(3.2);
    for (AminoAcidUnit* a : {mid.get(), near.get(), tie.get(), weak.get()})
        manager.RecordHydrogenBond(donor.get(), a);
    EXPECT_EQ(donor->bestAcceptor, near.get());
    EXPECT_EQ(donor->secondAcceptor, mid.get()); // the tie did not displace it, the weaker one came too late
    EXPECT_LT(donor->bestAcceptorEnergy, donor->secondAcceptorEnergy);
    EXPECT_EQ(tie->bestDonor, donor.get());
    EXPECT_EQ(tie->bestDonorEnergy, donor->secondAcceptorEnergy);
}

// Residues placed by hand along x for the partner search: P gives R its amide hydrogen 1 A from R's N along
// P's C=O direction (+x); A, not linked to either, accepts.
struct SearchModel {
    SsModel m;
    std::vector<std::unique_ptr<AminoAcidUnit>> units;
    AminoAcidUnit* Unit(Atom* o, Atom* c, Atom* n) {
        units.push_back(std::make_unique<AminoAcidUnit>(nullptr, o, c, n, 0));
        return units.back().get();
    }
    Atom* At(const char* symbol, double x, double y = 0) {
        return m.Add(symbol, "", Point3D(x, y, 0), nullptr);
    }
};

TEST(SecondaryStructureTest, PartnerSearchUsesTheCellsOfTheAtomsBox) {
    // The box starts at P's O (x = 0). R's hydrogen at x = 5.0 lies in cell 2 and A's O at x = 7.9 in cell 3:
    // neighbours, so the bond (-907) is found; cells counted from 1 A before the box would part them.
    SearchModel s;
    AminoAcidUnit* p = s.Unit(s.At("O", 0.0), s.At("C", 1.23), nullptr);
    AminoAcidUnit* a = s.Unit(s.At("O", 7.9), s.At("C", 9.13), nullptr);
    AminoAcidUnit* r = s.Unit(nullptr, nullptr, s.At("N", 4.0));
    r->previous = p;
    p->next = r;
    s.m.Chains().ComputeHydrogenBonds({p, a, r});
    EXPECT_EQ((r->amideHydrogen - Point3D(5.0, 0, 0)).Length(), 0.0);
    EXPECT_EQ(r->bestAcceptor, a);
    EXPECT_EQ(r->bestAcceptorEnergy, -907);
    EXPECT_EQ(a->bestDonor, r);
}

TEST(SecondaryStructureTest, HydrogenPastTheAtomsBoxStillBonds) {
    // R's hydrogen lies 0.3 A past the box's upper x, beyond its last cell; A, read after R, finds it there.
    SearchModel s;
    AminoAcidUnit* p = s.Unit(s.At("O", -2.95, 5.0), s.At("C", -1.72, 5.0), nullptr);
    AminoAcidUnit* r = s.Unit(nullptr, nullptr, s.At("N", 0.0));
    AminoAcidUnit* a = s.Unit(s.At("O", 0.7, 1.8), s.At("C", 0.7, 3.03), nullptr);
    r->previous = p;
    p->next = r;
    s.m.Chains().ComputeHydrogenBonds({p, r, a});
    EXPECT_NEAR((r->amideHydrogen - Point3D(1.0, 0, 0)).Length(), 0.0, 1e-12);
    EXPECT_EQ(a->bestDonor, r);
    EXPECT_EQ(r->bestAcceptor, a);
    EXPECT_LE(r->bestAcceptorEnergy, -500);
}

} // namespace
