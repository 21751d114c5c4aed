// The module's start-up of the services below the control: it gives the chemistry core every seam, each
// answered by the library above the core that owns it, the core road reads, and a seam lost afterwards is
// named.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/formula/mkVdwFallback.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "control/module/ModuleServices.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "formats/sketch/PLXToSketch.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "tests/support/KekuleSamples.h"
#include "tests/support/MiniSmiles.h"
#include "tests/support/ScopedCoreSeams.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

std::string ReadThroughCore(std::string_view text, std::u16string_view mime) {
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return "no model";
    ConnectionTable& model = *document.GetModelHolder().model;
    HVWMemIO io;
    io.BeginRead(std::string(text));
    ResetStoredError();
    const ErrCode err = ReadModelThroughCoreAs(model, *io.GetStorage(), mime);
    int heavy = 0;
    for (int i = 0; i < model.GetNumAtoms(); ++i)
        heavy += model.GetAtom(i)->GetSymbol() != "H";
    std::string said =
        err ? GetStoredError().text : "read into the model: " + std::to_string(heavy) + " heavy atoms";
    document.Close();
    return said;
}

TEST(ModuleServices, TheStartUpGivesTheCoreEverySeam) {
    ScopedCoreSeams none;
    InstallModuleServices();
    mkMolecule benzene;
    kekulesample::DrawKekuleBenzene(benzene);
    cipDescriptorAnalysis analysis(&benzene);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(analysis.GetBondDescriptorText(b), "") << "an aromatic ring bond is never E/Z; bond " << b;
    EXPECT_EQ(ReadThroughCore("CCO", u"chemical/x-daylight-smiles"), "read into the model: 3 heavy atoms");

    // The dump's SMILES from the linear notations' writer.
    mkMolecule acid = minismiles::Molecule("CC(=O)O");
    acid.GetStereo();
    EXPECT_EQ(DumpFormulaLine(acid), "{MF= C2H4O2 }{smiles= CC(=O)O }");
    // The van der Waals fallback from the force-field tables: the first atom-type row of the symbol decides
    // (a row without a value sends it to the element's covalent radius), then the element table, then 1.5.
    ScopedParameterTables tables;
    AtomTypeEntry chlorine = TestAtomType("Cl", "Cl", 1), oxygen = TestAtomType("O", "O", 1),
                  later = TestAtomType("O2", "O", 1);
    chlorine.VDW = 1.75;
    oxygen.VDW = -1;
    later.VDW = 1.52;
    tables.InstallBuildingTypes({chlorine, oxygen, later});
    tables.InstallElements({{"O", "0.73", "#FF0D0D", "8"}, {"Cl", "0.99", "#1FF01F", "17"}});
    EXPECT_EQ(GetFallbackVdwRadius("Cl"), 1.75);
    EXPECT_NEAR(GetFallbackVdwRadius("O"), 0.73 * 1.8, 1e-12);
    EXPECT_EQ(GetFallbackVdwRadius("CL"), 1.5);
    EXPECT_EQ(GetFallbackVdwRadius("Xx"), 1.5);

    // A seam lost after the start-up is an error that names it, never a neutral answer.
    mkGetCoreSeams().moleculeToSmiles = nullptr;
    ExpectMissingSeam("moleculeToSmiles", [&] { DumpFormulaLine(acid); });
}

// The start-up installs the legacy drawing reader behind the structure import: a drawing opened there
// becomes a document and then a core molecule: two carbons and the node labelled "OH", of unspecified type.
TEST(ModuleServices, TheStructureImportReadsLegacyDrawings) {
    InstallModuleServices();
    std::ifstream file(std::string(VERANTH_TEST_DATA) + "/conversions/krv/v_recent.krv", std::ios::binary);
    ASSERT_TRUE(file);
    PLXDocumentHolder holder;
    std::string error;
    ASSERT_EQ(ImportStructure(file, "chemical/x-plexane", {}, holder, 0, &error), "chemical/x-plexane")
        << error;
    // As the core road does: the page's loose nodes and bonds become one fragment.
    ASSERT_TRUE(MoveLooseObjectsIntoFragment(*holder.Get()));
    const std::unique_ptr<mkMolecule> molecule = CoreMoleculeFromPLX(*holder.Get());
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->GetNA(), 3);
    EXPECT_EQ(molecule->GetAtom(1)->m_type, 6);
    EXPECT_EQ(molecule->GetAtom(2)->m_type, 6);
    EXPECT_EQ(molecule->GetNB(), 2);
    SetLegacyDrawingImportReader(nullptr);
}

// The start-up installs the sketch readers behind the structure import and the writer behind the sketch
// filters: a sketch of a document opens again as the same structure in both forms.
TEST(ModuleServices, TheStructureImportReadsSketchesInBothForms) {
    InstallModuleServices();
    std::ifstream file(std::string(VERANTH_TEST_DATA) + "/sketch/ethanol.tgf", std::ios::binary);
    ASSERT_TRUE(file);
    PLXDocumentHolder holder;
    std::string error;
    ASSERT_EQ(ImportStructure(file, "chemical/x-mdl-tgf", {}, holder, 0, &error), "chemical/x-mdl-tgf")
        << error;
    const std::unique_ptr<mkMolecule> molecule = CoreMoleculeFromPLX(*holder.Get());
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->GetNA(), 3);
    EXPECT_EQ(molecule->GetAtom(2)->m_type, 8);
    std::istringstream binary(WriteSketchOfDocument(*holder.Get(), 1));
    PLXDocumentHolder again;
    ASSERT_EQ(ImportStructure(binary, "chemical/x-mdl-isis", {}, again, 0, &error), "chemical/x-mdl-isis")
        << error;
    const std::unique_ptr<mkMolecule> reread = CoreMoleculeFromPLX(*again.Get());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetNA(), 3);
    EXPECT_EQ(reread->GetNB(), 2);
    SetSketchTextImportReader(nullptr);
    SetSketchBinaryImportReader(nullptr);
}

} // namespace
