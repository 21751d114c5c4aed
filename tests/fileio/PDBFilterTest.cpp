// The PDB filter from the filter list: files read into the model through the XML model document and written
// back through a new file beside the target; its errors name the line (the control names the file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "compat/text/Text.h"
#include "compat/ui/Dialog.h"
#include "compat/ui/HeadlessBackend.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/PDBFilter.h"
#include "fileio/filters/VrxMLFilter.h"
#include "fileio/macromol/ExMacroMol.h"
#include "forcefield/perception/ModelListTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "hvutil/TextUtil.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioChainManager.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/ModelPerception.h"
#include "platform/FileIO.h"
#include "platform/RegistryTool.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/Budget.h"
#include "tests/support/ScratchRegistry.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxGroup.h"

namespace {

// A scratch registry (the filter reads its options from it) that is also the test's scratch folder.
class PDBFilterTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        files_ = dir_ + "/files";
        std::filesystem::create_directory(files_);
        InstallModelPerception(); // the conversion perceives rings, as the control does
        ASSERT_EQ(InitFilterModule(), 0);
        filter = dynamic_cast<PDBFilter*>(FindFilterByExtension(*GetFilterList(), u"pdb", nullptr));
        ASSERT_TRUE(filter) << "the filter list's PDB entry is the PDB filter";
        filter->onlyFirstModel = 0;
    }
    void TearDown() override {
        ShutdownFilterModule();
        ScratchRegistryTest::TearDown();
    }
    ErrCode Open(HVWDocument& document, const std::string& path) {
        return fileiotest::OpenFileWith(*filter, document, path);
    }
    ErrCode Save(HVWDocument& document, const std::string& path) {
        return fileiotest::SaveFileWith(*filter, document, path);
    }
    static std::vector<std::string> Positions(const ViewableModel& model) {
        return fileiotest::SortedPositions(model);
    }
    // "residue label atom name" of every atom, sorted; backbone atoms under their residue.
    static std::vector<std::string> Residues(const ViewableModel& model) {
        std::vector<std::string> out;
        for (const Atom* a : model.GetAtoms()) {
            const ModelGroup* g = a->GetParent();
            if (g && g->GetName() == "Backbone") g = g->GetParent();
            out.push_back((g ? g->GetName() + " " + g->GetLabel() : std::string("-")) + " " + a->nameText);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const auto& box : compat::ui::Headless().messageBoxes)
            texts.push_back(compat::text::Narrow(box.request.text));
        return texts;
    }
    PDBFilter* filter = nullptr;
    std::string files_;
};

TEST_F(PDBFilterTest, ReadsModelsAndSavesThemBack) {
    const std::string sample = fileiotest::DataPath("fileio/pdb/two_models.pdb");
    for (int first : {0, 1}) {
        filter->onlyFirstModel = first;
        HVWDocument document;
        ASSERT_EQ(Open(document, sample), 0) << GetStoredError().text;
        ViewableModel* model = document.GetModelHolder().model;
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetAtoms().size(), first ? 42u : 84u);
        if (first) {
            document.Close();
            continue;
        }
        const std::string path = files_ + "/out.pdb";
        std::ofstream(path) << "old contents";
        ASSERT_EQ(Save(document, path), 0) << GetStoredError().text;
        const std::string saved = fileiotest::ReadFile(path);
        EXPECT_EQ(
            saved.rfind(
                "REMARK   This PDB file is created by HV Veranth.\r\nSEQRES   1 A    4  ARG GLU VAL GLU", 0),
            0u)
            << saved.substr(0, 200);
        EXPECT_NE(saved.find(" VAL A  52A "), std::string::npos) << "the insertion code is written";
        EXPECT_NE(saved.find("MODEL        1\r\n"), std::string::npos);
        EXPECT_NE(saved.find("MODEL        2\r\n"), std::string::npos);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(files_))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 1u) << "no file left beside the target";
        HVWDocument again;
        ASSERT_EQ(Open(again, path), 0) << GetStoredError().text;
        EXPECT_EQ(Positions(*again.GetModelHolder().model), Positions(*model));
        // Template bonds, peptide links and the sulfates' CONECT bonds come back.
        EXPECT_EQ(again.GetModelHolder().model->GetBonds().size(), model->GetBonds().size());
        document.Close();
        again.Close();
    }
}

// A protein with secondary structure gets its chains and the protein display: cartoons, polar hydrogens.
// With atom typing asked for, whether or not the typing succeeds, the protein display still follows; a
// typing that fails (no typer is installed here) is named in a warning.
TEST_F(PDBFilterTest, AProteinGetsChainsAndCartoons) {
    for (int typing : {0, 1}) {
        filter->computeAtomTypes = typing;
        compat::ui::Headless().Reset();
        HVWDocument document;
        ASSERT_EQ(Open(document, fileiotest::SamplePath("5dpv.pdb")), 0) << GetStoredError().text;
        if (typing)
            EXPECT_EQ(Shown(),
                      (std::vector<std::string>{"1 item of the file \"5dpv.pdb\" was read with a change: the "
                                                "atom types could not be assigned; the atoms keep the types "
                                                "the file gives"}));
        else
            EXPECT_TRUE(Shown().empty()) << "CONECT pairs listed from both ends are no loss";
        ViewableModel* model = document.GetModelHolder().model;
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetAtoms().size(), 2214u);
        ASSERT_TRUE(model->GetBioChainManager());
        EXPECT_FALSE(model->GetBioChainManager()->GetChains().empty());
        EXPECT_EQ(model->GetDisplayProperties()->displayMode, 6) << typing;
        EXPECT_EQ(model->GetDisplaySettings().hydrogenAtomDisplay, 1);
        EXPECT_EQ(model->GetDisplaySettings().hydrogenBondDisplay, 1);
        if (!typing) {
            // The saved file has the secondary structure the model holds for its chains.
            ASSERT_EQ(Save(document, files_ + "/5dpv.pdb"), 0);
            const std::string saved = fileiotest::ReadFile(files_ + "/5dpv.pdb");
            EXPECT_NE(saved.find("\r\nHELIX    1   1 "), std::string::npos);
            EXPECT_NE(saved.find("\r\nSHEET    1   A 1 "), std::string::npos);
        }
        document.Close();
    }
    filter->computeAtomTypes = 0;
}

// The exchange tree and the XML model document a read goes through are gone when it returns, and so is the
// memory their pools took: a large protein otherwise kept both resident beside its model.
TEST_F(PDBFilterTest, AReadLeavesNoTreeOrDocumentMemoryBehind) {
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::SamplePath("5dpv.pdb")), 0) << GetStoredError().text;
    ASSERT_EQ(document.GetModelHolder().model->GetAtoms().size(), 2214u);
    const std::vector<std::pair<const char*, std::size_t>> blocks = {
        {"tree atoms", ClassPool<ExAtom>().GetBlockCount()},
        {"tree bonds", ClassPool<ExBond>().GetBlockCount()},
        {"document atoms", ClassPool<VrxAtom>().GetBlockCount()},
        {"document bonds", ClassPool<VrxBond>().GetBlockCount()},
        {"document groups", ClassPool<VrxGroup>().GetBlockCount()},
    };
    for (const auto& [pool, count] : blocks)
        EXPECT_EQ(count, 0u) << pool;
    document.Close();
}

// A file of many small pieces (ions, which stay under main, then waters, which go to the solvent group) reads
// within a processor budget: each new fragment's number was found by walking every fragment, each solvent
// fragment looked for the solvent group among all of main's children, and each piece was matched against
// every later one.
TEST_F(PDBFilterTest, ManyPiecesReadWithinABudget) {
    constexpr int kPieces = 30000;
    std::string text;
    char line[96];
    for (int i = 0; i < 2 * kPieces; ++i) {
        const bool water = i >= kPieces;
        std::snprintf(
            line, sizeof line, "HETATM%5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
            i % 100000 + 1, water ? " O" : "NA", water ? "HOH" : " NA", 'A' + (i / 9999) % 26, i % 9999 + 1,
            3.0 * (i % 40), 3.0 * ((i / 40) % 40), 3.0 * (i / 1600), water ? " O" : "NA");
        text += line;
    }
    text += "END\n";
    const std::string path = files_ + "/pieces.pdb";
    std::ofstream(path) << text;
    testsupport::Budget budget;
    budget.cpuSeconds = 6;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         HVWDocument document;
                                         if (Open(document, path) != 0) return false;
                                         const ViewableModel* model = document.GetModelHolder().model;
                                         const bool all = model && model->GetAtoms().size() >= 2u * kPieces;
                                         document.Close();
                                         return all;
                                     }),
              "ok");
}

// The ring marks of a read protein (its side-chain rings, found without its chains) are those of the ring
// pass over every atom and bond of the model.
TEST_F(PDBFilterTest, AProteinsRingMarksAreThoseOfTheWholeModel) {
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::SamplePath("5dpv.pdb")), 0) << GetStoredError().text;
    ViewableModel& model = *document.GetModelHolder().model;
    std::vector<std::pair<int, int>> read;
    int inRings = 0;
    for (Atom* atom : model.GetAtoms()) {
        read.emplace_back(atom->GetRingState(), atom->GetRingSize());
        inRings += atom->GetRingState() != 0;
        atom->SetRingState(0);
        atom->SetRingSize(0);
    }
    ModelListTable whole(model);
    GetModelPerceptionBridge().PerceiveTable(whole, false);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const Atom* atom = model.GetAtoms()[i];
        EXPECT_EQ(read[i], std::make_pair(atom->GetRingState(), atom->GetRingSize()))
            << "atom " << atom->nameText << " " << i;
    }
    EXPECT_GT(inRings, 100);
    document.Close();
}

// A protein read from PDB, saved in the XML model format and read again is the same model (atoms, bonds,
// residues with their numbers, chains); xmllint takes the file as well-formed XML.
TEST_F(PDBFilterTest, AProteinThroughTheXMLModelFormat) {
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::SamplePath("5dpv.pdb")), 0) << GetStoredError().text;
    VrxMLFilter xml;
    std::string text;
    ASSERT_EQ(WriteDocumentToString(document, xml, text), 0) << GetStoredError().text;
    const std::string path = files_ + "/5dpv.vrxml";
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0);
    HVWDocument again;
    ASSERT_EQ(NewPartModelForView(&again), 0);
    HVWMemIO io;
    io.BeginRead(text);
    ASSERT_EQ(xml.ReadModel(*again.GetModelHolder().model, *io.GetStorage(), nullptr), 0)
        << GetStoredError().text;
    ViewableModel& first = *document.GetModelHolder().model;
    ViewableModel& second = *again.GetModelHolder().model;
    EXPECT_EQ(Positions(second), Positions(first));
    EXPECT_EQ(second.GetBonds().size(), first.GetBonds().size());
    EXPECT_EQ(Residues(second), Residues(first));
    ASSERT_TRUE(second.GetBioChainManager());
    // The chains are perceived from the residue groups on demand, as drawing does.
    second.GetBioChainManager()->BuildBiopolymers();
    EXPECT_EQ(second.GetBioChainManager()->GetChains().size(),
              first.GetBioChainManager()->GetChains().size());
    document.Close();
    again.Close();
}

// A CONECT bond whose atom is missing is left out and named with its line once the file is read.
TEST_F(PDBFilterTest, BondsLeftOutAreNamed) {
    const std::string path = files_ + "/conect.pdb";
    std::ofstream(path, std::ios::binary)
        << "HETATM    1  C1  LIG     1       0.000   0.000   0.000                       C\n"
           "HETATM    2  O1  LIG     1       1.200   0.000   0.000                       O\n"
           "CONECT    1    2\nCONECT    2    1\nCONECT    1   99\nEND\n";
    compat::ui::Headless().Reset();
    HVWDocument document;
    ASSERT_EQ(Open(document, path), 0) << GetStoredError().text;
    EXPECT_EQ(document.GetModelHolder().model->GetBonds().size(), 1u);
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "1 item of the file \"conect.pdb\" was read with a change: line 5: the "
                           "CONECT bond 1-99 is left out: no atom has serial 99"}));
    document.Close();
}

// A coordinate beyond the format's eight columns refuses the save with the atom named; a full disk and a
// folder in the target's place fail; the target is left as it was.
TEST_F(PDBFilterTest, SavesThatCannotBeWrittenFailAndLeaveTheTarget) {
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::DataPath("fileio/pdb/two_models.pdb")), 0);
    fileiotest::ExpectFailedSavesLeaveTheTarget(*filter, document, files_, "out.pdb");
    ViewableModel* model = document.GetModelHolder().model;
    Atom* atom = model->GetAtom(0);
    atom->SetXYZ(Point3D(-1000.0, 0, 0));
    const std::string path = files_ + "/far.pdb";
    std::ofstream(path) << "old contents";
    EXPECT_EQ(Save(document, path), kErrStored);
    EXPECT_NE(GetStoredError().text.find("this model can not be saved in this format because the atom \"" +
                                         hv::Trim(atom->nameText) + "\""),
              std::string::npos)
        << GetStoredError().text;
    EXPECT_NE(
        GetStoredError().text.find(" lies at -1000.000, which the 8 columns of a PDB coordinate cannot hold"),
        std::string::npos)
        << GetStoredError().text;
    EXPECT_EQ(fileiotest::ReadFile(path), "old contents");
    document.Close();
}

// The four options come from the filter's registry section (a value of another type is passed over) and
// travel to and from the open dialog's panel; saving offers no panel.
TEST_F(PDBFilterTest, OptionsLoadFromTheFilterSectionAndThePanel) {
    {
        RegistryTool store(false, {}, {});
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\Protein Data Bank", false));
        store.WriteDWord(u"Only First Model", 1);
        store.WriteDWord(u"Recitity", 1);
        store.WriteString(u"Auto Bond Proximate", u"1");
    }
    PDBFilter configured;
    EXPECT_EQ(configured.onlyFirstModel, 1);
    EXPECT_EQ(configured.rectify, 1);
    EXPECT_EQ(configured.autoBondProximate, 0) << "a text value is not a flag";
    EXPECT_EQ(configured.computeAtomTypes, 0);
    EXPECT_EQ(configured.GetOptionsDialogId(true), 754);
    EXPECT_EQ(configured.GetOptionsDialogId(false), 0);
    compat::ui::Dialog panel(754, 0);
    for (int id : {1167, 1168, 1169, 1170}) {
        panel.controls.push_back({});
        panel.controls.back().id = id;
    }
    FilterOptionExchange toPanel{panel, false};
    configured.ExchangeOptions(toPanel, true);
    EXPECT_FALSE(panel.FindControl(1167)->checked);
    EXPECT_TRUE(panel.FindControl(1169)->checked);
    EXPECT_TRUE(panel.FindControl(1170)->checked);
    panel.FindControl(1167)->checked = true;
    panel.FindControl(1170)->checked = false;
    FilterOptionExchange fromPanel{panel, true};
    configured.ExchangeOptions(fromPanel, true);
    EXPECT_EQ(configured.autoBondProximate, 1);
    EXPECT_EQ(configured.onlyFirstModel, 0);
}

TEST_F(PDBFilterTest, ErrorsNameTheLineAndLeaveTheDocumentAlone) {
    struct Case {
        std::string text; // empty: no file at all
        std::string message;
    };
    const std::string atom =
        "ATOM      1  CA  ALA A   1       0.000   0.000   0.000                       C\n";
    // The reason, then the file, the line and its text (cut after 120 characters) where the reader knows
    // them.
    const Case cases[] = {
        {"", "Cannot open the file (the file \"bad.pdb\")"},
        {atom + "REMARK " + std::string(250, 'x') + "\n" + atom,
         "Read failed (the file \"bad.pdb\"; Line Number 2; \"REMARK " + std::string(113, 'x') + "...\")"},
        {"REMARK nothing here\n", "no atoms or header records were found (the file \"bad.pdb\")"},
        {std::string(300, 'x'), "Cannot recognize line return. (the file \"bad.pdb\")"},
    };
    for (const Case& c : cases) {
        const std::string path = files_ + "/bad.pdb";
        std::filesystem::remove(path);
        if (!c.text.empty()) std::ofstream(path, std::ios::binary) << c.text;
        HVWDocument document;
        EXPECT_EQ(Open(document, path), kErrStored) << "the stored reason is what the control shows";
        EXPECT_EQ(GetStoredError().code, 9987);
        EXPECT_EQ(GetStoredError().text, c.message);
        EXPECT_FALSE(document.GetModelHolder().model) << "no model is made for a file that does not read";
        fileiotest::ExpectFailedOpenLeavesTheModel(*filter, fileiotest::DataPath("fileio/pdb/two_models.pdb"),
                                                   path);
    }
    // Saving into a folder that does not exist fails and makes nothing; a document without a model gives 1.
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::DataPath("fileio/pdb/two_models.pdb")), 0);
    EXPECT_NE(Save(document, files_ + "/none/out.pdb"), 0);
    EXPECT_FALSE(std::filesystem::exists(files_ + "/none"));
    HVWDocument empty;
    EXPECT_EQ(Save(empty, files_ + "/empty.pdb"), 1);
    document.Close();
}

} // namespace
