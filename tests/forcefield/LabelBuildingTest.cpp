#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/ErrorCodes.h"
#include "tests/forcefield/LabelTablesFixture.h"

namespace {

class LabelBuilding : public LabelTablesFixture {
protected:
    static Atom* Add(ViewableModel& model, const char* symbol, double x) {
        Atom* atom = model.CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(x, 0, 0);
        atom->SetSerialNumber(model.NextSerialNumber());
        return atom;
    }
    // A methyl carbon with its hydrogens, bonded to a carbon that is selected for the label to replace.
    static Atom* MethylHost(ViewableModel& model) {
        Atom* c = Add(model, "C", 0);
        for (int i = 0; i < 3; ++i)
            model.CreateBond(c, Add(model, "H", -1));
        Atom* x = Add(model, "C", 1.5);
        model.CreateBond(c, x);
        x->selectedMark = 1;
        return x;
    }
    // The atom and bond descriptors of the fixture: "element:heavy neighbours:hydrogens" (then ":+1" or
    // ":-1" for a charged atom) and "element-element:order", sorted.
    static std::pair<std::string, std::string> Describe(const ViewableModel& model) {
        std::vector<std::string> atoms, bonds;
        for (const Atom* atom : model.GetAtoms()) {
            int heavy = 0, hydrogens = 0;
            for (int i = 0; i < atom->GetNumBonds(); ++i)
                (atom->GetBond(i)->GetOtherAtom(atom)->GetSymbol() == "H" ? hydrogens : heavy) += 1;
            const int charge = atom->GetCharge();
            atoms.push_back(atom->GetSymbol() + ":" + std::to_string(heavy) + ":" +
                            std::to_string(hydrogens) +
                            (charge ? (charge > 0 ? ":+" : ":") + std::to_string(charge) : ""));
        }
        for (const Bond* bond : model.GetBonds()) {
            std::string a = bond->GetAtom1()->GetSymbol(), b = bond->GetAtom2()->GetSymbol();
            if (b < a) std::swap(a, b);
            const int order = bond->GetBondType() == kBondDouble   ? 2
                              : bond->GetBondType() == kBondTriple ? 3
                                                                   : 1;
            bonds.push_back(a + "-" + b + ":" + std::to_string(order));
        }
        std::sort(atoms.begin(), atoms.end());
        std::sort(bonds.begin(), bonds.end());
        auto join = [](const std::vector<std::string>& parts) {
            std::string out;
            for (const std::string& p : parts)
                out += (out.empty() ? "" : ",") + p;
            return out;
        };
        return {join(atoms), join(bonds)};
    }
};

// Every label of the fixture, built alone or in place of a methyl group's end atom, gives the atoms,
// hydrogens, bonds and (once the typed text's formal charges are applied) charges of RDKit's reading of the
// molecule's SMILES with its hydrogens added.
TEST_F(LabelBuilding, LabelsGiveTheMoleculesRDKitReads) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/molecules/typed_labels.txt");
    ASSERT_TRUE(in) << "typed_labels.txt";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string label, host, smiles, atoms, bonds;
        fields >> label >> host >> smiles >> atoms >> bonds;
        ViewableModel model;
        // The labels carry their hydrogens, but for the host that fills them in.
        model.GetBuildingOptionsRecord().autoRectify = host == "filled" ? 1 : 0;
        Atom* replaced = host != "alone" ? MethylHost(model) : nullptr;
        const std::int32_t before = model.GetNumAtoms();
        ASSERT_EQ(model.ApplyAtomLabel(label, Point3D()), 0) << label << " " << GetStoredError().text;
        model.ApplyFormalCharges();
        const auto [gotAtoms, gotBonds] = Describe(model);
        EXPECT_EQ(gotAtoms, atoms) << label << " (" << smiles << ")";
        EXPECT_EQ(gotBonds, bonds) << label << " (" << smiles << ")";
        // The label's atoms are placed out from the first one: every bond has a length a bond can have.
        for (const Bond* bond : model.GetBonds()) {
            const Point3D d = bond->GetAtom1()->GetXYZ() - bond->GetAtom2()->GetXYZ();
            const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            EXPECT_TRUE(length > 0.85 && length < 2.0)
                << label << ": " << bond->GetAtom1()->GetSymbol() << "-" << bond->GetAtom2()->GetSymbol()
                << " " << length;
        }
        if (replaced && host == "methyl") {
            // The label's first atom takes the replaced atom's serial number and its bond to the methyl
            // carbon.
            EXPECT_EQ(model.GetNumAtoms() - before + 1,
                      static_cast<int>(std::count(atoms.begin(), atoms.end(), ',')) + 1 - 4)
                << label;
            bool serialKept = false;
            for (const Atom* atom : model.GetAtoms())
                if (atom->GetSerialNumber() == 5)
                    for (int i = 0; i < atom->GetNumBonds(); ++i)
                        serialKept = serialKept || atom->GetNeighbour(i)->GetSerialNumber() == 1;
            EXPECT_TRUE(serialKept) << label;
        }
        ++rows;
    }
    EXPECT_GE(rows, 30);
}

TEST_F(LabelBuilding, InvalidLabelsLeaveTheModelAlone) {
    for (const std::string& bad :
         {std::string("Xx"), std::string(""), std::string("   "), std::string("C1025"),
          std::string("(CH2)999999"), std::string(2000, '('), std::string("((((C9)99)99)99)99")}) {
        ViewableModel model;
        MethylHost(model);
        ResetStoredError();
        EXPECT_EQ(model.ApplyAtomLabel(bad, Point3D()), kErrStored) << bad.substr(0, 20);
        EXPECT_EQ(GetStoredError().text, "Invalid Label");
        EXPECT_EQ(model.GetNumAtoms(), 5);
        EXPECT_EQ(model.GetNumBonds(), 4);
    }
}

// A label's geometry is that of its own build: the sides of the dihedrals no rule decides alternate within
// one build, and what the same process built before (here a label of another number of such choices) does
// not change them.
TEST_F(LabelBuilding, ALabelBuildsTheSameWhateverWasBuiltBefore) {
    const auto build = [](const char* label) {
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = 0;
        MethylHost(model);
        EXPECT_EQ(model.ApplyAtomLabel(label, Point3D()), 0) << label << " " << GetStoredError().text;
        std::vector<Point3D> at;
        for (const Atom* atom : model.GetAtoms())
            at.push_back(atom->GetXYZ());
        return at;
    };
    // Each first label makes an odd number of arbitrary choices: built after it, the second's ring turned
    // the other way.
    const std::pair<const char*, const char*> pairs[] = {{"COOH", "Ph"}, {"OMe", "CH2Ph"}, {"Et", "CH2Mes"}};
    for (const auto& [before, label] : pairs) {
        SCOPED_TRACE(std::string(before) + " then " + label);
        const std::vector<Point3D> alone = build(label);
        build(before);
        const std::vector<Point3D> after = build(label);
        ASSERT_EQ(after.size(), alone.size());
        for (std::size_t i = 0; i < alone.size(); ++i)
            EXPECT_LT(after[i].DistanceTo(alone[i]), 1e-9) << "atom " << i + 1;
    }
}

} // namespace
