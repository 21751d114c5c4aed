// The exchange-format and sketch filters: both exchange forms read through either filter; writing without
// the exchange conversions fails naming them and leaves the model as it was, with them it writes a fragment
// per connected piece; the XML readers load no external entity.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "chemcore/objects/mkMolecule.h"
#include "conversions/ModelToPLX.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/PlainPLXMolecule.h"
#include "fileio/filters/CMLFilter.h"
#include "fileio/filters/ISISFilter.h"
#include "fileio/filters/PLFilter.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "platform/FileIO.h"
#include "tests/support/PlainMoleculeImport.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Methanol with its hydrogens, as a molfile.
const char kMethanol[] = "methanol\n  test\n\n  6  5  0  0  0  0  0  0  0  0999 V2000\n"
                         "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                         "    1.4000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                         "   -0.4000    1.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                         "   -0.4000   -0.5000    0.9000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                         "   -0.4000   -0.5000   -0.9000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                         "    1.7000    0.9000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                         "  1  2  1  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\n  2  6  1  0\nM  END\n";

class StringSink : public PLXDataSink {
public:
    void Write(const void* bytes, std::size_t n) override { text.append(static_cast<const char*>(bytes), n); }
    std::string text;
};

class ExchangeFilters : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        InstallFormatCoreHooks();
        SetPLXMoleculeReader(&PlainPLXToMolecule);
        std::istringstream in(kMethanol);
        const MDLMolFile file(in, false, '\n');
        molecule.reset(MolFileToMolecule(&file, kmkErrDest_Throw));
        document_ = MoleculeToPLXDocument(*molecule);
    }
    void TearDown() override {
        SetPLXMoleculeReader(nullptr);
        ScratchFolderTest::TearDown();
    }
    // The document in the XML dialect after the declaration and the given document-type line.
    std::string XMLText(const std::string& doctype) const {
        std::ostringstream out;
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" << doctype;
        document_->XMLWrite(out);
        return out.str();
    }
    // The atoms a filter reads from the bytes into a new model; -1 when the read fails.
    int AtomsRead(HVWFilter& filter, const std::string& bytes) {
        HVWDocument document;
        if (NewPartModelForView(&document) != 0) return -2;
        HVWMemIO io;
        io.BeginRead(bytes);
        const ErrCode err = filter.ReadModel(*document.GetModelHolder().model, *io.GetStorage(), nullptr);
        const int atoms = err ? -1 : document.GetModelHolder().model->GetNumAtoms();
        document.Close();
        return atoms;
    }

    plainimport::Scope import;
    std::unique_ptr<mkMolecule> molecule;
    std::unique_ptr<PLXDocument> document_;
};

TEST_F(ExchangeFilters, BothFormsReadThroughEitherFilter) {
    StringSink binary;
    WritePLXDocument(document_.get(), binary);
    ASSERT_EQ(binary.text.rfind("VjPL", 0), 0u);
    const std::string xml = XMLText("<!DOCTYPE PLXML SYSTEM \"plxml.dtd\" >\n");
    PLXFilter plx;
    PLXMLFilter plxml;
    for (HVWFilter* filter : {static_cast<HVWFilter*>(&plx), static_cast<HVWFilter*>(&plxml)}) {
        EXPECT_EQ(AtomsRead(*filter, binary.text), 6) << filter->GetClassName();
        EXPECT_EQ(AtomsRead(*filter, xml), 6) << filter->GetClassName();
    }
    // With only its own format the filter reads the exchange document and nothing else.
    plx.detectFormat = 0;
    EXPECT_EQ(AtomsRead(plx, binary.text), 6);
    EXPECT_EQ(AtomsRead(plx, kMethanol), -1);
    // Sketches reach the structure import's sketch readers; without them installed, a clear error.
    ISISTGFFilter tgf;
    tgf.detectFormat = 0;
    EXPECT_EQ(AtomsRead(tgf, "$Vers 2\n"), -1);
    EXPECT_NE(GetStoredError().text.find("sketches is not part of this build"), std::string::npos)
        << GetStoredError().text;
}

TEST_F(ExchangeFilters, WritingNamesTheMissingConversionsAndRestoresHydrogens) {
    HVWDocument doc;
    ASSERT_EQ(NewPartModelForView(&doc), 0);
    ViewableModel& model = *doc.GetModelHolder().model;
    ASSERT_TRUE(model.ImportMkMolecule(molecule.get(), 0, 0, false));
    // One hydrogen shown explicitly, the others as their parent: each keeps its own after the save.
    Atom* shown = model.GetAtom(2);
    shown->GetDisplayProperties().visibility = ModelDisplayProperties::kShown;
    PLXFilter plx;
    ISISSKCFilter skc;
    for (HVWFilter* filter : {static_cast<HVWFilter*>(&plx), static_cast<HVWFilter*>(&skc)}) {
        SCOPED_TRACE(filter->GetClassName());
        std::string bytes;
        EXPECT_NE(WriteDocumentToString(doc, *filter, bytes), 0);
        EXPECT_NE(
            GetStoredError().text.find("through the exchange conversions, which are not part of this build"),
            std::string::npos)
            << GetStoredError().text;
        EXPECT_EQ(shown->GetDisplayProperties().visibility, ModelDisplayProperties::kShown);
        EXPECT_EQ(model.GetAtom(3)->GetDisplayProperties().visibility, ModelDisplayProperties::kAsParent);
    }
    EXPECT_TRUE(plx.HidesVisibleHydrogens());
    EXPECT_FALSE(skc.HidesVisibleHydrogens());
    doc.Close();
}

// With the exchange conversions installed a save writes the model's visible structure: one fragment per
// connected piece, no hydrogen while the preference leaves them out (and every hydrogen shown as before
// afterwards), the XML form behind its declaration and document-type lines.
TEST_F(ExchangeFilters, SavedDocumentsHoldAFragmentPerPieceAndNoHiddenHydrogens) {
    SetRecordPLXDocumentBuilder(&PLXDocumentFromModel);
    HVWDocument doc;
    ASSERT_EQ(NewPartModelForView(&doc), 0);
    ViewableModel& model = *doc.GetModelHolder().model;
    ASSERT_TRUE(model.ImportMkMolecule(molecule.get(), 0, 0, false));
    std::unique_ptr<mkMolecule> water(SMILESToMolecule("O.[Na+]", 0, nullptr, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(model.ImportMkMolecule(water.get(), 2, 0, false));
    Atom* shown = model.GetAtom(2);
    shown->GetDisplayProperties().visibility = ModelDisplayProperties::kShown;
    PLXMLFilter plxml;
    std::string xml;
    ASSERT_EQ(WriteDocumentToString(doc, plxml, xml), 0) << GetStoredError().text;
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<!DOCTYPE PLXML SYSTEM \"", 0), 0u)
        << xml.substr(0, 200);
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<fragment"), 3u) << xml;
    EXPECT_EQ(count(" xyz=\""), 4u) << "C and O of methanol, the water's O, the sodium ion: " << xml;
    EXPECT_EQ(count("Element=\"1\""), 0u) << xml;
    EXPECT_EQ(shown->GetDisplayProperties().visibility, ModelDisplayProperties::kShown);
    EXPECT_EQ(model.GetAtom(3)->GetDisplayProperties().visibility, ModelDisplayProperties::kAsParent);
    // The binary form of the same model reads back with the pieces apart.
    PLXFilter plx;
    std::string binary;
    ASSERT_EQ(WriteDocumentToString(doc, plx, binary), 0) << GetStoredError().text;
    ASSERT_EQ(binary.rfind("VjPL0100", 0), 0u);
    EXPECT_EQ(AtomsRead(plx, binary), 4);
    SetRecordPLXDocumentBuilder(nullptr);
    doc.Close();
}

// A document that declares an external entity gets nothing from the file it names.
TEST_F(ExchangeFilters, XMLReadersLoadNoExternalEntity) {
    const std::string secret = dir_.string() + "/secret.xml";
    std::ofstream(secret) << "<atom id=\"a9\" elementType=\"U\" x3=\"9\" y3=\"9\" z3=\"9\"/>";
    const std::string cml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE molecule [<!ENTITY ext SYSTEM \"file://" + secret +
        "\">]>\n<molecule><atomArray><atom id=\"a1\" elementType=\"C\" x3=\"0\" y3=\"0\" z3=\"0\"/>"
        "&ext;</atomArray></molecule>";
    CMLFilter filter;
    EXPECT_LE(AtomsRead(filter, cml), 1) << "at most the carbon, never the entity's uranium";
    std::string plxml = XMLText("<!DOCTYPE PLXML [<!ENTITY ext SYSTEM \"file://" + secret + "\">]>\n");
    plxml.insert(plxml.rfind("</PLXML>"), "&ext;");
    PLXMLFilter plx;
    EXPECT_LE(AtomsRead(plx, plxml), 6);
}

} // namespace
