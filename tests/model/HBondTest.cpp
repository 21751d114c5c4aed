#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/geometry/HBondManager.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

Atom* AddAt(TestTable& model, const char* symbol, const Point3D& p) {
    Atom* atom = model.Add(symbol, model.GetNumAtoms() + 1);
    atom->SetXYZ(p);
    return atom;
}

Point3D Scaled(const Point3D& v, double s) {
    return Point3D(v.x * s, v.y * s, v.z * s);
}

struct Outcome {
    bool accepted;
    std::int32_t grade;
    std::int32_t kind;
};

Outcome Judge(HBondManager& manager, Atom* donor, Atom* hydrogen, Atom* acceptor) {
    manager.ClearHBonds();
    const bool accepted = manager.TestHBond(donor, hydrogen, acceptor);
    EXPECT_EQ(manager.GetHBonds().size(), accepted ? 1u : 0u);
    if (!accepted) return {false, -1, 0};
    const HBondRecord& r = manager.GetHBonds().front();
    EXPECT_EQ(r.hydrogen, hydrogen);
    EXPECT_EQ(r.acceptor, acceptor);
    return {true, r.grade, r.kind};
}

// A judged candidate is accepted (or not) as expected, with the expected grade, by the acceptor geometry.
void ExpectAcceptorGeometry(const Outcome& out, bool accepted, std::int32_t grade) {
    EXPECT_EQ(out.accepted, accepted);
    if (accepted) {
        EXPECT_EQ(out.grade, grade);
        EXPECT_EQ(out.kind, HBondRecord::kAcceptorGeometry);
    }
}

// Hydrogen at the origin, acceptor oxygen on +x at distance d with its two hydrogens at angles alpha1 and
// alpha2 from the acceptor-to-hydrogen direction, donor oxygen at angle theta (D-H-A) from the acceptor.
TEST(HBondTest, DistanceAngleAndHydroxylWindows) {
    struct Case {
        const char* name;
        double d, theta, alpha1, alpha2;
        bool accepted;
        std::int32_t grade;
    };
    const std::vector<Case> cases = {
        {"ideal", 2.0, 180, 120, 120, true, 0},
        {"distance 1.6 accepted, weak", 1.6, 180, 120, 120, true, 1},
        {"distance below 1.6", 1.5999, 180, 120, 120, false, 0},
        {"distance 1.75 ideal", 1.75, 180, 120, 120, true, 0},
        {"distance just below 1.75", 1.7499, 180, 120, 120, true, 1},
        {"distance 2.35 weak", 2.35, 180, 120, 120, true, 1},
        {"distance just below 2.35", 2.3499, 180, 120, 120, true, 0},
        {"distance 2.5 accepted, weak", 2.5, 180, 120, 120, true, 1},
        {"distance above 2.5", 2.5001, 180, 120, 120, false, 0},
        {"angle 90 accepted, weak", 2.0, 90, 120, 120, true, 1},
        {"angle below 90", 2.0, 89, 120, 120, false, 0},
        {"angle 139 weak", 2.0, 139, 120, 120, true, 1},
        {"angle 141 ideal", 2.0, 141, 120, 120, true, 0},
        {"weak distance and angle add up", 2.4, 100, 120, 120, true, 2},
        {"first arm narrow: weak", 2.0, 180, 60, 120, true, 1},
        {"first arm too narrow", 2.0, 180, 20, 120, false, 0},
        {"first arm wide: weak", 2.0, 180, 150, 120, true, 1},
        {"second arm narrow: rejected", 2.0, 180, 120, 70, false, 0},
        {"second arm wide: weak", 2.0, 180, 120, 150, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable model;
        const double t = c.theta * kRadiansPerDegree;
        // Exact placements for 90 and 180 keep those angles exact.
        const Point3D donorAt = c.theta == 180  ? Point3D(-0.96, 0, 0)
                                : c.theta == 90 ? Point3D(0, 0.96, 0)
                                                : Point3D(0.96 * std::cos(t), 0.96 * std::sin(t), 0);
        Atom* donor = AddAt(model, "O", donorAt);
        Atom* h = AddAt(model, "H", Point3D(0, 0, 0));
        Atom* acceptor = AddAt(model, "O", Point3D(c.d, 0, 0));
        const double a1 = c.alpha1 * kRadiansPerDegree, a2 = c.alpha2 * kRadiansPerDegree;
        Atom* ha = AddAt(model, "H", Point3D(c.d - 0.96 * std::cos(a1), 0.96 * std::sin(a1), 0));
        Atom* hb = AddAt(model, "H", Point3D(c.d - 0.96 * std::cos(a2), -0.96 * std::sin(a2), 0));
        model.CreateBond(donor, h);
        model.CreateBond(acceptor, ha);
        model.CreateBond(acceptor, hb);
        HBondManager manager(&model);
        const Outcome out = Judge(manager, donor, h, acceptor);
        ExpectAcceptorGeometry(out, c.accepted, c.grade);
    }
}

// Carbonyl oxygen (C=O with a further atom X on C) and sp2 nitrogen acceptors: the hydrogen sits at 2.0
// from the acceptor at in-plane angle phi from the reference axis and elevation psi out of the plane, the
// donor on the same line beyond it.
TEST(HBondTest, CarbonylAndSp2NitrogenGeometry) {
    enum Acceptor { kCarbonyl, kNitrogen };
    struct Case {
        const char* name;
        Acceptor acceptor;
        double phi, psi;
        bool accepted;
        std::int32_t grade;
    };
    const std::vector<Case> cases = {
        {"carbonyl along C=O: weak", kCarbonyl, 0, 0, true, 1},
        {"carbonyl at 30", kCarbonyl, 30, 0, true, 0},
        {"carbonyl at 90", kCarbonyl, 90, 0, true, 0},
        {"carbonyl at 100: weak", kCarbonyl, 100, 0, true, 1},
        {"carbonyl beyond 120", kCarbonyl, 121, 0, false, 0},
        {"carbonyl elevated 50", kCarbonyl, 60, 50, true, 0},
        {"carbonyl elevated 60: weak", kCarbonyl, 60, 60, true, 1},
        {"carbonyl elevated beyond 65", kCarbonyl, 60, 66, false, 0},
        {"nitrogen along the lone pair", kNitrogen, 0, 0, true, 0},
        {"nitrogen at 40: weak", kNitrogen, 40, 0, true, 1},
        {"nitrogen beyond 60", kNitrogen, 61, 0, false, 0},
        {"nitrogen elevated 45: weak", kNitrogen, 0, 45, true, 1},
        {"nitrogen elevated beyond 60", kNitrogen, 0, 61, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable model;
        // The frame at the acceptor: reference axis e, in-plane axis m, normal n.
        Atom* acceptor = nullptr;
        Point3D e, m, n;
        const Point3D a(0, 0, 0);
        if (c.acceptor == kCarbonyl) {
            Atom* carbon = AddAt(model, "C", Point3D(-1.23, 0, 0));
            acceptor = AddAt(model, "O", a);
            Atom* x = AddAt(model, "C", Point3D(-1.83, 1.0, 0));
            model.CreateBond(carbon, acceptor)->SetBondType(kBondDouble);
            model.CreateBond(carbon, x);
            e = Point3D(1, 0, 0); // from C to O
        } else {
            acceptor = AddAt(model, "N", a);
            Atom* c1 = AddAt(model, "C", Point3D(0.7, 1.15, 0));
            Atom* c2 = AddAt(model, "C", Point3D(0.7, -1.15, 0));
            model.CreateBond(acceptor, c1)->SetBondType(kBondDouble);
            model.CreateBond(acceptor, c2);
            e = Point3D(-1, 0, 0); // the lone pair points away from both carbons
        }
        m = Point3D(0, 1, 0);
        n = Point3D(0, 0, 1);
        const double phi = c.phi * kRadiansPerDegree, psi = c.psi * kRadiansPerDegree;
        Point3D dir = Scaled(e, std::cos(psi) * std::cos(phi));
        dir += Scaled(m, std::cos(psi) * std::sin(phi));
        dir += Scaled(n, std::sin(psi));
        Atom* h = AddAt(model, "H", Scaled(dir, 2.0));
        Atom* donor = AddAt(model, "N", Scaled(dir, 2.96));
        model.CreateBond(donor, h);
        HBondManager manager(&model);
        const Outcome out = Judge(manager, donor, h, acceptor);
        ExpectAcceptorGeometry(out, c.accepted, c.grade);
    }

    // A carbonyl-like oxygen whose carbon has no further neighbour: only distance and angle are judged.
    TestTable model;
    Atom* carbon = AddAt(model, "C", Point3D(-1.23, 0, 0));
    Atom* oxygen = AddAt(model, "O", Point3D(0, 0, 0));
    Atom* h = AddAt(model, "H", Point3D(0, 2.0, 0));
    Atom* donor = AddAt(model, "O", Point3D(0, 2.96, 0));
    model.CreateBond(carbon, oxygen);
    model.CreateBond(donor, h);
    HBondManager manager(&model);
    const Outcome out = Judge(manager, donor, h, oxygen);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.kind, HBondRecord::kDistanceAndAngle);
    EXPECT_EQ(out.grade, 0);
}

// The whole search over small scenes: a donor water (O-H pointing along +x, hydrogen at the origin) and
// an acceptor 2.0 further on, in one or two fragments, built donor-first or acceptor-first.
TEST(HBondTest, FindHBondsOverScenes) {
    enum AcceptorKind { kWater, kPyridineN, kAmineN, kSingleBondedN, kNone };
    struct Case {
        const char* name;
        const char* hydrogen; // "H" or "D"
        const char* donor;    // element of the donor atom
        AcceptorKind acceptor;
        bool sameFragment;
        std::size_t allPairs;       // records in mode 0
        std::size_t intermolecular; // records in mode 1
    };
    const std::vector<Case> cases = {
        {"water dimer", "H", "O", kWater, false, 1, 1},
        {"intramolecular", "H", "O", kWater, true, 1, 0},
        {"deuterium donor", "D", "O", kWater, false, 1, 1},
        {"hydrogen on carbon is no donor", "H", "C", kWater, false, 0, 0},
        {"N-H donor", "H", "N", kWater, false, 1, 1},
        {"pyridine-like nitrogen accepts", "H", "O", kPyridineN, false, 1, 1},
        {"amine nitrogen does not", "H", "O", kAmineN, false, 0, 0},
        {"nitrogen without a double bond does not", "H", "O", kSingleBondedN, false, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool acceptorFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (acceptorFirst ? ", acceptor first" : ", donor first"));
            TestTable model;
            std::vector<Atom*> donorSide, acceptorSide;
            auto buildDonor = [&] {
                Atom* d = AddAt(model, c.donor, Point3D(-0.96, 0, 0));
                Atom* h = AddAt(model, c.hydrogen, Point3D(0, 0, 0));
                Atom* h2 = AddAt(model, "H", Point3D(-1.2, 0.93, 0));
                model.CreateBond(d, h);
                model.CreateBond(d, h2);
                donorSide = {d, h, h2};
            };
            auto buildAcceptor = [&] {
                const Point3D a(2.0, 0, 0);
                if (c.acceptor == kWater) {
                    Atom* o = AddAt(model, "O", a);
                    Atom* ha = AddAt(model, "H", Point3D(2.48, 0.83, 0));
                    Atom* hb = AddAt(model, "H", Point3D(2.48, -0.83, 0));
                    model.CreateBond(o, ha);
                    model.CreateBond(o, hb);
                    acceptorSide = {o, ha, hb};
                    return;
                }
                Atom* nitrogen = AddAt(model, "N", a);
                Atom* c1 = AddAt(model, "C", Point3D(2.7, 1.15, 0));
                Atom* c2 = AddAt(model, "C", Point3D(2.7, -1.15, 0));
                Bond* first = model.CreateBond(nitrogen, c1);
                model.CreateBond(nitrogen, c2);
                acceptorSide = {nitrogen, c1, c2};
                if (c.acceptor == kPyridineN) first->SetBondType(kBondDelocalized);
                if (c.acceptor == kAmineN) {
                    Atom* c3 = AddAt(model, "C", Point3D(2.5, 0, 1.0));
                    model.CreateBond(nitrogen, c3);
                    acceptorSide.push_back(c3);
                }
            };
            if (acceptorFirst) {
                buildAcceptor();
                buildDonor();
            } else {
                buildDonor();
                buildAcceptor();
            }
            ModelFragment one(nullptr, "Fragment", "1");
            ModelFragment two(nullptr, "Fragment", "2");
            for (Atom* atom : donorSide)
                one.InsertChild(atom);
            for (Atom* atom : acceptorSide)
                (c.sameFragment ? one : two).InsertChild(atom);

            HBondManager manager(&model);
            manager.FindHBonds(HBondManager::kAllPairs);
            ASSERT_EQ(manager.GetHBonds().size(), c.allPairs);
            if (c.allPairs) {
                EXPECT_EQ(manager.GetHBonds()[0].hydrogen, donorSide[1]);
                EXPECT_EQ(manager.GetHBonds()[0].acceptor, acceptorSide[0]);
            }
            manager.FindHBonds(HBondManager::kIntermolecular);
            EXPECT_EQ(manager.GetHBonds().size(), c.intermolecular);
            // The fragments let go of the atoms before the model deletes them.
            for (Atom* atom : model.GetAtoms()) {
                if (atom->GetParent()) atom->GetParent()->EraseChild(atom);
            }
        }
    }
}

// Two models of a file lie over one another: a water dimer in model 1 and the same dimer in model 2 give one
// bond in each model, none from a model's donor to the other's acceptor (which lies as close).
TEST(HBondTest, ModelsOfAFileAreSearchedApart) {
    TestTable model;
    ModelGroup first(nullptr, nullptr, "SubModel", "1", nullptr);
    ModelGroup second(nullptr, nullptr, "SubModel", "2", nullptr);
    std::vector<std::unique_ptr<ModelFragment>> fragments;
    for (ModelGroup* sub : {&first, &second}) {
        // Donor water, then acceptor water 2 A along x (as in the dimer above); each water a fragment of its
        // model, the second model's 0.01 A along.
        const double d = sub == &first ? 0.0 : 0.01;
        const Point3D waters[2][3] = {{{-0.96 + d, 0, 0}, {d, 0, 0}, {-1.2 + d, 0.93, 0}},
                                      {{2.0 + d, 0, 0}, {2.48 + d, 0.83, 0}, {2.48 + d, -0.83, 0}}};
        for (const auto& water : waters) {
            Atom* o = AddAt(model, "O", water[0]);
            Atom* h = AddAt(model, "H", water[1]);
            Atom* h2 = AddAt(model, "H", water[2]);
            model.CreateBond(o, h);
            model.CreateBond(o, h2);
            fragments.push_back(
                std::make_unique<ModelFragment>(nullptr, "Fragment", std::to_string(fragments.size() + 1)));
            for (Atom* atom : {o, h, h2})
                fragments.back()->InsertChild(atom);
            sub->InsertChild(fragments.back().get());
        }
    }
    HBondManager manager(&model);
    for (std::int32_t mode : {HBondManager::kAllPairs, HBondManager::kIntermolecular}) {
        SCOPED_TRACE(mode);
        manager.FindHBonds(mode);
        ASSERT_EQ(manager.GetHBonds().size(), 2u);
        for (const HBondRecord& r : manager.GetHBonds())
            EXPECT_EQ(FindFileModelGroup(r.hydrogen->GetParent()),
                      FindFileModelGroup(r.acceptor->GetParent()));
    }
    for (Atom* atom : model.GetAtoms())
        atom->GetParent()->EraseChild(atom);
    for (const auto& fragment : fragments)
        fragment->GetParent()->EraseChild(fragment.get());
}

} // namespace
