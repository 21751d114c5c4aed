// The building code's typing passes on real molecules (the cdk2 part of the typer's peer sample, 3D with
// hydrogens): the rectification pass gives the types the rule-based typer gives, the candidate-elimination
// pass of a model read from a file nearly all of them, and the models stay consistent.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "forcefield/typing/ModelAtomTyping.h"
#include "model/building/AtomTypeSetter.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/TyperPeers.h"

namespace {

class TypingPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
        InstallModelAtomTyping();
        ResetAtomTypeIndex();
        SetModelDebugOutput([this](std::string_view text) { inconsistencies += std::string(text) + "\n"; });
        for (const moltable::Molecule& table :
             moltable::LoadFile(moltable::DataFile("typer_peers_sample.txt")))
            if (table.source.find("cdk2") != std::string::npos) molecules.push_back(table);
    }
    void TearDown() override {
        SetModelDebugOutput(nullptr);
        ResetAtomTypeIndex();
        SetModelAtomTyping(nullptr);
        SetOldTypeSetterHooks({});
        DestroyParameterSet();
    }
    static std::vector<const AtomTypeEntry*> Types(const ViewableModel& model) {
        std::vector<const AtomTypeEntry*> out;
        for (const Atom* atom : model.GetAtoms())
            out.push_back(atom->GetAtomType());
        return out;
    }

    typerpeers::KeptPerception perception;
    std::vector<moltable::Molecule> molecules;
    std::string inconsistencies;
};

TEST_F(TypingPassesTest, RectificationKeepsAndRestoresTheRuleTypersTypes) {
    ASSERT_GE(molecules.size(), 10u);
    for (const moltable::Molecule& table : molecules) {
        SCOPED_TRACE(table.name);
        auto model = typerpeers::BuildModel(table);
        model->AssignAtomTypes();
        const std::vector<const AtomTypeEntry*> reference = Types(*model);
        for (const AtomTypeEntry* type : reference)
            ASSERT_NE(type, nullptr);
        // Every atom marked: types that still fit are kept, nothing is added or removed.
        for (Atom* atom : model->GetAtoms())
            atom->selectedMark = 1;
        AtomTypeRectifier rectifier(*model);
        std::uint8_t changed = 1;
        const std::int32_t atoms = model->GetNumAtoms();
        ASSERT_EQ(rectifier.RectifyAtomTypes(3, true, false, false, false, changed), 0);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(Types(*model), reference);
        // The heavy atoms' types cleared: the pass types them again as the rule typer does.
        for (Atom* atom : model->GetAtoms())
            if (atom->IsHeavyAtom()) atom->SetAtomType(nullptr);
        ASSERT_EQ(rectifier.RectifyAtomTypes(3, true, false, false, false, changed), 0);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(model->GetNumAtoms(), atoms);
        EXPECT_EQ(Types(*model), reference);
        model->CheckConsistancy("after rectification");
    }
    EXPECT_EQ(inconsistencies, "");
}

TEST_F(TypingPassesTest, AFileModelsAtomsAreTypedByCandidateElimination) {
    std::size_t atoms = 0;
    std::size_t same = 0;
    std::size_t untyped = 0;
    std::string differences;
    for (const moltable::Molecule& table : molecules) {
        auto model = typerpeers::BuildModel(table);
        model->AssignAtomTypes();
        const std::vector<const AtomTypeEntry*> reference = Types(*model);
        for (Atom* atom : model->GetAtoms()) {
            atom->SetAtomType(nullptr);
            atom->workMark = 0;
        }
        AtomTypeSetter setter(*model);
        ASSERT_EQ(setter.Prepare(false), 0);
        ASSERT_EQ(setter.TypeAllAtoms(true, false), 0) << table.name;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const AtomTypeEntry* type = model->GetAtom(static_cast<std::int32_t>(i))->GetAtomType();
            ++atoms;
            if (!type) ++untyped;
            if (type == reference[i]) {
                ++same;
            } else if (differences.size() < 2000) {
                differences += table.name + " atom " + std::to_string(i + 1) + ": " +
                               (type ? type->Name : "none") + " against " + reference[i]->Name + "\n";
            }
        }
        model->CheckConsistancy("after typing");
    }
    std::printf("candidate elimination: %zu of %zu atoms as the rule typer, %zu untyped\n", same, atoms,
                untyped);
    // Candidate elimination sees no bond orders of its own: it differs from the rule typer mostly on the
    // nitrogens of delocalised rings (pyrrole against pyridine) and on amide hydrogens.
    EXPECT_LE(untyped, 1u) << differences;
    EXPECT_GE(same * 100, atoms * 92) << differences; // 381 of 411 now
    EXPECT_EQ(inconsistencies, "");
}

// The sample's hydrogens taken away, open-valence filling gives every heavy atom as many hydrogens again
// (the counts RDKit gives the sample's molecules), each at a bond length from its atom.
TEST_F(TypingPassesTest, FillingOpenValencesGivesBackTheHydrogensOfEveryHeavyAtom) {
    std::size_t heavy = 0;
    for (const moltable::Molecule& table : molecules) {
        SCOPED_TRACE(table.name);
        auto model = typerpeers::BuildModel(table);
        for (std::size_t i = 0; i < table.atoms.Size(); ++i)
            model->GetAtom(static_cast<std::int32_t>(i))
                ->SetXYZ(table.atoms.Real(i, "x"), table.atoms.Real(i, "y"), table.atoms.Real(i, "z"));
        model->AssignAtomTypes();
        std::map<const Atom*, int> hydrogens;
        for (const Atom* atom : model->GetAtoms())
            if (atom->IsHeavyAtom())
                for (int k = 0; k < atom->GetNumBonds(); ++k)
                    hydrogens[atom] += atom->GetNeighbour(k)->IsHydrogen();
        for (std::int32_t i = model->GetNumAtoms() - 1; i >= 0; --i)
            if (model->GetAtom(i)->IsHydrogen()) model->RemoveAtom(model->GetAtom(i));
        const std::int32_t withHydrogens = static_cast<std::int32_t>(table.atoms.Size());
        for (const Atom* atom : model->GetAtoms())
            ASSERT_FALSE(atom->IsHydrogen());
        ASSERT_LT(model->GetNumAtoms(), withHydrogens);
        InternalCoordinateBuilder builder(*model);
        ASSERT_EQ(builder.FillAllOpenValences(true), 0);
        EXPECT_EQ(model->GetNumAtoms(), withHydrogens);
        for (const auto& [atom, count] : hydrogens) {
            int now = 0;
            for (int k = 0; k < atom->GetNumBonds(); ++k) {
                const Atom* other = atom->GetNeighbour(k);
                if (!other->IsHydrogen()) continue;
                ++now;
                EXPECT_GT(AtomDistance(atom, other), 0.8);
                EXPECT_LT(AtomDistance(atom, other), 1.3);
            }
            EXPECT_EQ(now, count) << atom->GetSymbol() << atom->GetSerialNumber() << " "
                                  << atom->GetAtomType()->Name;
            ++heavy;
        }
        model->CheckConsistancy("after filling");
    }
    EXPECT_GT(heavy, 100u);
    EXPECT_EQ(inconsistencies, "");
}

} // namespace
