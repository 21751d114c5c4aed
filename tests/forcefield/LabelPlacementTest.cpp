#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "compat/ui/HeadlessBackend.h"
#include "model/building/BuildingOperations.h"
#include "model/building/LabelBuildingHelpers.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "platform/ErrorCodes.h"
#include "tests/forcefield/LabelTablesFixture.h"

namespace {

class LabelPlacement : public LabelTablesFixture {
protected:
    void SetUp() override {
        LabelTablesFixture::SetUp();
        compat::ui::Headless().Reset();
    }
    static Atom* Add(ViewableModel& model, const char* symbol, double x, double y = 0) {
        Atom* atom = model.CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(x, y, 0);
        atom->SetSerialNumber(model.NextSerialNumber());
        return atom;
    }
    static int Neighbours(const Atom* atom, const char* symbol) {
        int n = 0;
        for (int i = 0; i < atom->GetNumBonds(); ++i)
            n += atom->GetNeighbour(i)->GetSymbol() == symbol;
        return n;
    }
    // The smallest distance between two atoms that are not bonded and share no neighbour.
    static double ClosestContact(const ViewableModel& model) {
        double closest = 1e9;
        for (const Atom* a : model.GetAtoms())
            for (const Atom* b : model.GetAtoms()) {
                if (a >= b || FindBondBetween(a, b)) continue;
                bool geminal = false;
                for (int i = 0; i < a->GetNumBonds(); ++i)
                    geminal = geminal || FindBondBetween(a->GetNeighbour(i), b);
                if (!geminal) closest = std::min(closest, a->GetXYZ().DistanceTo(b->GetXYZ()));
            }
        return closest;
    }
    // Bonds of bond lengths, tetrahedral centres near 109.5, trigonal planar ones flat, nothing on top of
    // anything.
    static void ExpectStandardGeometry(const ViewableModel& model) {
        for (const Bond* bond : model.GetBonds()) {
            const double length = AtomDistance(bond->GetAtom1(), bond->GetAtom2());
            EXPECT_GT(length, 0.9);
            EXPECT_LT(length, 1.9);
        }
        for (const Atom* centre : model.GetAtoms()) {
            const int n = centre->GetNumBonds();
            const int geometry = centre->GetTypeGeometry();
            if (n == 4 && geometry == kGeometryTetrahedral) {
                for (int i = 0; i < 4; ++i)
                    for (int k = i + 1; k < 4; ++k)
                        EXPECT_NEAR(
                            AtomAngleDegrees(centre->GetNeighbour(i), centre, centre->GetNeighbour(k)),
                            109.47, 5.0)
                            << centre->GetSymbol() << centre->GetSerialNumber();
            } else if (n == 3 && geometry == kGeometryTrigonalPlanar) {
                double sum = 0;
                for (int i = 0; i < 3; ++i)
                    sum +=
                        AtomAngleDegrees(centre->GetNeighbour(i), centre, centre->GetNeighbour((i + 1) % 3));
                EXPECT_NEAR(sum, 360.0, 1.0) << centre->GetSymbol() << centre->GetSerialNumber();
            }
        }
        EXPECT_GT(ClosestContact(model), 1.6);
    }
};

// Labels typed alone, and groups typed on the end carbon of an ethane, are placed with the standard
// geometry of their atom types.
TEST_F(LabelPlacement, LabelsGetStandardGeometry) {
    for (const char* label :
         {"CH3CH2OH", "CH3(CH2)3CH3", "CH2CH2", "CF3", "COOH", "NO2", "Ph", "tBu", "SO3H", "OAc"}) {
        SCOPED_TRACE(label);
        ViewableModel alone;
        ASSERT_EQ(alone.ApplyAtomLabel(label, Point3D(1, 2, 3)), 0) << GetStoredError().text;
        ASSERT_GT(alone.GetNumAtoms(), 1);
        ExpectStandardGeometry(alone);
    }
    for (const char* label : {"CH2OH", "(CH2)3CH3", "CHCH2", "CF3", "COOH", "NO2", "Ph", "tBu", "OAc", "N"}) {
        SCOPED_TRACE(label);
        ViewableModel host;
        ASSERT_EQ(host.ApplyAtomLabel("CH3CH3", Point3D()), 0);
        Atom* end = nullptr;
        for (Atom* atom : host.GetAtoms())
            if (atom->GetSymbol() == "C") end = atom;
        host.ClearSelectionMarks();
        end->selectedMark = 1;
        ASSERT_EQ(host.ApplyAtomLabel(label, NoInsertionPoint()), 0) << GetStoredError().text;
        ExpectStandardGeometry(host);
    }
}

// A label that is one substructure keeps its atoms together in the label's fragment, which takes the
// substructure's name; each atom knows the substructure occurrence and its place in it.
TEST_F(LabelPlacement, ASubstructureLabelIsOneUnitInItsOwnFragment) {
    ViewableModel model;
    ASSERT_EQ(model.ApplyAtomLabel("Ph", Point3D()), 0) << GetStoredError().text;
    ASSERT_EQ(model.GetNumAtoms(), 12);
    const ModelFragment* fragment = model.GetAtom(0)->GetFragment();
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->GetName(), "Ph");
    std::vector<int> places;
    for (const Atom* atom : model.GetAtoms()) {
        EXPECT_EQ(atom->GetFragment(), fragment);
        if (!HasLabelLink(atom)) continue; // the open valence is filled with a hydrogen of no unit
        EXPECT_TRUE(SameLabelUnit(atom, model.GetAtom(0)));
        places.push_back(atom->secondCode);
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A label typed on the middle atom of a chain bonds its first atom to the first neighbour and its last atom
// to the other; a neighbour the label has no valence for is reported (alert 335), and a replacing label
// that falls apart asks whether to go on (alert 337; cancelling answers 'Cncl').
TEST_F(LabelPlacement, LabelsTypedIntoAChainBondToBothNeighbours) {
    auto propane = [](ViewableModel& model) {
        ASSERT_EQ(model.ApplyAtomLabel("CH3CH2CH3", Point3D()), 0);
        model.ClearSelectionMarks();
        for (Atom* atom : model.GetAtoms())
            if (atom->GetSymbol() == "C" && atom->CountHeavyNeighbours() == 2) atom->selectedMark = 1;
    };
    auto shown = [](int id) {
        const auto& dialogs = compat::ui::Headless().dialogs;
        return std::count_if(dialogs.begin(), dialogs.end(),
                             [id](const auto& d) { return d.templateId == id; });
    };
    {
        ViewableModel model;
        propane(model);
        ASSERT_EQ(model.ApplyAtomLabel("OCH2O", NoInsertionPoint()), 0) << GetStoredError().text;
        int carbonsOnOxygen = 0;
        for (const Atom* atom : model.GetAtoms())
            if (atom->GetSymbol() == "O") carbonsOnOxygen += Neighbours(atom, "C");
        EXPECT_EQ(carbonsOnOxygen, 4); // each O between an end carbon and the new CH2
        EXPECT_EQ(shown(335) + shown(337), 0);
    }
    {
        ViewableModel model;
        propane(model);
        ASSERT_EQ(model.ApplyAtomLabel("F", NoInsertionPoint()), 0);
        EXPECT_EQ(shown(335), 1);
    }
    {
        ViewableModel model;
        propane(model);
        compat::ui::Headless().answers.push_back({2});
        EXPECT_EQ(model.ApplyAtomLabel("(CH3)2(CH3)2", NoInsertionPoint()), kErrCodeCancelled);
        EXPECT_EQ(shown(337), 1);
    }
}

// A label typed into an aromatic ring closes it with two delocalised bonds.
TEST_F(LabelPlacement, ALabelTypedIntoAnAromaticRingKeepsItAromatic) {
    ViewableModel model;
    ASSERT_EQ(model.ApplyAtomLabel("Ph", Point3D()), 0);
    model.ClearSelectionMarks();
    for (Bond* bond : model.GetBonds()) // as a drawing read with aromatic bonds has it
        if (bond->GetAtom1()->GetSymbol() == "C" && bond->GetAtom2()->GetSymbol() == "C" && bond->ringFlag)
            bond->SetBondType(kBondDelocalized);
    Atom* para = nullptr;
    for (Atom* atom : model.GetAtoms())
        if (atom->GetSymbol() == "C" && Neighbours(atom, "H") == 1) para = atom;
    ASSERT_NE(para, nullptr);
    int delocalised = 0;
    for (int i = 0; i < para->GetNumBonds(); ++i)
        delocalised += para->GetBond(i)->GetBondType() == kBondDelocalized;
    ASSERT_EQ(delocalised, 2) << "the substructure's ring is aromatic";
    para->selectedMark = 1;
    ASSERT_EQ(model.ApplyAtomLabel("N", NoInsertionPoint()), 0) << GetStoredError().text;
    const Atom* n = nullptr;
    for (const Atom* atom : model.GetAtoms())
        if (atom->GetSymbol() == "N") n = atom;
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(Neighbours(n, "C"), 2);
    for (int i = 0; i < n->GetNumBonds(); ++i)
        if (n->GetNeighbour(i)->GetSymbol() == "C") EXPECT_EQ(n->GetBond(i)->GetBondType(), kBondDelocalized);
}

} // namespace
