// The module's start-up of the services below the control: a process that installed nothing gets the
// core's analyses right, the structure-text importer is there, and a hook lost afterwards is named.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/mkCoreInstall.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "control/module/ModuleServices.h"
#include "control/module/StructureTextImport.h"
#include "fileio/FilterReadWrite.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "tests/support/ScopedCoreHooks.h"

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
    for (int i = 0; i < model.GetNumAtoms(); ++i) heavy += model.GetAtom(i)->GetSymbol() != "H";
    std::string said = err ? GetStoredError().text : "read into the model: " + std::to_string(heavy) + " heavy atoms";
    document.Close();
    return said;
}

TEST(ModuleServices, AProcessThatInstalledNothingGetsTheCoreThroughTheStartUp) {
    ScopedCoreHooks restore;
    ScopedCoreHooks::ClearAll();
    SetStructureTextImporter(nullptr);
    EXPECT_NE(ReadThroughCore("CCO", u"chemical/x-daylight-smiles").find("structure-text importer"), std::string::npos)
        << "without the start-up the read names what is missing";

    InstallModuleServices();
    EXPECT_TRUE(mkCoreInstalled());
    EXPECT_TRUE(mkHooksRequired());
    mkMolecule benzene;
    DrawKekuleBenzene(benzene);
    cipDescriptorAnalysis analysis(&benzene);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(analysis.GetBondDescriptorText(b), "") << "an aromatic ring bond is never E/Z; bond " << b;
    EXPECT_EQ(ReadThroughCore("CCO", u"chemical/x-daylight-smiles"), "read into the model: 3 heavy atoms");

    // A hook lost after the start-up is an error that names it, never a neutral answer.
    mkGetPerceptionHooks().buildPercep = nullptr;
    mkMolecule other;
    DrawKekuleBenzene(other);
    try {
        other.GetPercep();
        ADD_FAILURE() << "no error for the missing perception";
    } catch (const mkErr2& e) {
        EXPECT_NE(e.GetError()->m_message.find("delocalisation perception"), std::string::npos);
    }
    SetStructureTextImporter(&ImportStructureText);
}

// What each format gives through the importer: the readers' own failures with their lines, and for a read
// that worked the structure in the model (InChI and CML still lack their step into the model).
TEST(ModuleServices, TheImporterReachesEachLandedReader) {
    InstallModuleServices();
    const std::string molfile = "ethanol\n  hand-written\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                                "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                "    2.2500    1.2990    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                "  1  2  1  0\n  2  3  1  0\nM  END\n";
    struct Case {
        std::string text;
        std::u16string mime;
        const char* message;
    };
    const Case cases[] = {
        {molfile, u"chemical/x-mdl-molfile", "read into the model: 3 heavy atoms"},
        {molfile, u"", "read into the model: 3 heavy atoms"},
        {molfile + "$$$$\n", u"chemical/x-mdl-sdfile", "read into the model: 3 heavy atoms"},
        {molfile.substr(0, molfile.find("    1.5000")), u"chemical/x-mdl-molfile",
         "the molfile reader stopped at line 6: "},
        {"c1ccccc1 benzene\n", u"chemical/x-smiles", "read into the model: 6 heavy atoms"},
        {"C1CC", u"chemical/x-smiles", "the SMILES reader stopped"},
        {"InChI=1S/CH4/h1H4", u"chemical/x-inchi", "the InChI text was read into an exchange document, but moving"},
        {"<molecule><atomArray><atom id=\"a1\" elementType=\"C\"/></atomArray></molecule>", u"chemical/x-cml",
         "the CML text was read into an exchange document"},
        {"<molecule", u"chemical/x-cml", "the CML reader stopped"},
        {"anything", u"chemical/x-pdb", "the data is of no kind the structure reader knows"},
    };
    for (const Case& c : cases) {
        const std::string said = ReadThroughCore(c.text, c.mime);
        EXPECT_NE(said.find(c.message), std::string::npos) << c.message << "\n  got: " << said;
    }
}

} // namespace
