// The molfile, SMILES and InChI filters in the control's filter list: their registration, reading through
// the chemistry core with and without trying every format, and writing the atoms the model shows.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/docview/ControlDocument.h"
#include "control/docview/DocumentAccess.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/CoreRoadFilter.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"

namespace {

using namespace controltest;

// Three heavy atoms, two bonds and no hydrogens. A successful read therefore shows whether
// hydrogens were added: C2H6O comes to 9 atoms, not 3.
const std::string kEthanol = "ethanol\n  hand-written\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                             "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "    2.2500    1.2990    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "  1  2  1  0\n  2  3  1  0\nM  END\n";
// The formula C8H10N4O2 adds up to the 24 atoms the tests expect. Comparing the whole string
// checks the connections as well as the count.
constexpr char kCaffeineInChI[] = "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3";

class CoreRoadFilters : public EmbeddedDocumentFixture {
protected:
    // Returns the filter that sits in the document's list, not a copy, so a setting changed
    // through the reference outlasts the call.
    HVWFilter& Filter(std::u16string_view mime) {
        HVWFilter* filter = FindFilterByMimeType(DocumentFilters(), mime);
        EXPECT_NE(filter, nullptr);
        return *filter;
    }
    // A failed write is reported here, with the MIME type, and the caller still gets whatever text
    // there is.
    std::string Write(std::u16string_view mime) {
        std::string text;
        EXPECT_TRUE(DocumentAccess(document).WriteData(mime, text, false)) << compat::text::Narrow(mime);
        return text;
    }
    // Reads the bytes through the filter's OpenStream into a cleared model.
    ErrCode Open(HVWFilter& filter, const std::string& bytes) {
        // Clearing first means that atoms counted afterwards can only come from this read.
        // ReadData, used elsewhere in these tests, is called without clearing, which is how the
        // tests see that a failed read keeps the old model.
        document->ClearModel();
        HVWMemIO io;
        io.BeginRead(bytes);
        return filter.OpenStream(*document, *io.GetStorage());
    }
};

TEST_F(CoreRoadFilters, EachFilterRegistersItsNamesAndTypes) {
    struct Case {
        std::u16string mime;
        const char* className;
        std::u16string name, extension, secondMime;
        bool reads;
    };
    // The first MIME type is the key for the lookup and secondMime is what index 1 must return.
    // The two molfile filters share the extension MOL, so only their MIME types tell them apart.
    const Case cases[] = {
        {u"chemical/x-mdl-molfile", "MDLFilter(1)", u"MDL MolFile", u"MOL", u"chemical/mdl-molfile", true},
        {u"chemical/x-mdl-molfile-v3000", "MDLFilter(2)", u"MDL MolFile 3000", u"MOL",
         u"chemical/mdl-molfile-v3000", true},
        {u"chemical/x-daylight-smiles", "SMILESFilter", u"SMILES", u"SMI", u"chemical/daylight-smiles", true},
        {u"chemical/x-inchi", "InChIFilter", u"InChI", u"InChI", u"chemical/inchi", true},
    };
    const HVWFilterList& list = DocumentFilters();
    // Starts below the first index, so a filter at position 0 also passes the order check.
    int previous = -1;
    for (const Case& c : cases) {
        HVWFilter& f = Filter(c.mime);
        EXPECT_STREQ(f.GetClassName(), c.className);
        EXPECT_EQ(f.GetName(), c.name);
        EXPECT_TRUE(f.HasExtension(c.extension));
        EXPECT_EQ(f.GetMimeType(1), c.secondMime);
        EXPECT_EQ(f.CanRead(), c.reads);
        EXPECT_TRUE(f.CanWrite());
        EXPECT_EQ(f.GetMacType(0), MakeFourCC("TEXT"));
        // Finds the filter by address. Positions need only increase, so other filters may stand
        // between these four.
        const int at = static_cast<int>(std::find(list.begin(), list.end(), &f) - list.begin());
        EXPECT_GT(at, previous) << "the list's order: molfiles, then SMILES, then InChI";
        previous = at;
    }
    // Looks up by a MIME type that the table above does not have, so a filter is also found by its
    // further names.
    EXPECT_EQ(Filter(u"chemical/x-smiles").GetMimeTypeCount(), 4);
}

TEST_F(CoreRoadFilters, TryAllFormatsDecidesWhatAFilterReads) {
    HVWFilter& molfile = Filter(u"chemical/x-mdl-molfile");
    HVWFilter& smiles = Filter(u"chemical/x-daylight-smiles");
    struct Case {
        HVWFilter* filter;
        const std::string* text;
        bool tryAll;
        std::size_t atoms; // hydrogens included (the conversion adds them); 0: the read fails
    };
    const std::string caffeine = "CN1C=NC2=C1C(=O)N(C(=O)N2C)C";
    // Each filter meets its own format and the other's, with and without trying all. Only the two
    // mismatches without it fail. The SMILES names 14 heavy atoms, and the 10 added hydrogens make
    // 24.
    const Case cases[] = {
        {&molfile, &kEthanol, true, 9},  {&molfile, &kEthanol, false, 9},
        {&molfile, &caffeine, true, 24}, {&molfile, &caffeine, false, 0}, // a SMILES saved as MOL
        {&smiles, &caffeine, true, 24},  {&smiles, &caffeine, false, 24},
        {&smiles, &kEthanol, true, 9},   {&smiles, &kEthanol, false, 0}, // a molfile saved as SMI
    };
    for (const Case& c : cases) {
        // The filter belongs to the shared list, so its setting is put back straight after the
        // read, before any check, and later cases and tests find it unchanged.
        const std::uint8_t saved = c.filter->detectFormat;
        c.filter->detectFormat = c.tryAll ? 1 : 0;
        const ErrCode err = Open(*c.filter, *c.text);
        c.filter->detectFormat = saved;
        SCOPED_TRACE(std::string(c.filter->GetClassName()) + (c.tryAll ? " trying all, " : " alone, ") +
                     c.text->substr(0, 8));
        if (c.atoms == 0) {
            EXPECT_NE(err, 0);
            EXPECT_EQ(Atoms(), 0u) << "nothing of a failed read is left";
        } else {
            EXPECT_EQ(err, 0) << GetStoredError().text;
            EXPECT_EQ(Atoms(), c.atoms);
        }
    }
    // InChI keeps the configuration the model's 3D coordinates give, also at a centre that bears a hydrogen.
    const std::pair<std::string, std::string> stereo[] = {{"C[C@H](Br)C(O)=O", "/t2-/m0/s1"},
                                                          {"C[C@@H](Br)C(O)=O", "/t2-/m1/s1"},
                                                          {"N[C@@H](C)C(=O)O", "/t2-/m0/s1"}};
    // The first two rows are mirror images, so /m0 turns into /m1. The third lists its neighbours
    // in another order, so @@ gives /m0 there: the mark alone does not decide the layer.
    for (const auto& [text, layers] : stereo) {
        ASSERT_TRUE(DocumentAccess(document).ReadData(text, u"chemical/x-daylight-smiles", false)) << text;
        const std::string inchi = Write(u"chemical/x-inchi");
        // Compares only the tail, since these layers end the string: for "/t2-/m0/s1" that is the
        // last 10 characters.
        EXPECT_EQ(inchi.substr(inchi.size() - layers.size()), layers) << text << ": " << inchi;
    }
    // Data that does not read leaves the model that was there.
    ASSERT_TRUE(DocumentAccess(document).ReadData(CaffeineTable(), kTextMime, false));
    // The first 120 bytes end inside the first atom line, although the counts line promises three
    // atoms, so the parser runs out of data.
    ErrCode error = 0;
    EXPECT_FALSE(
        DocumentAccess(document).ReadData(kEthanol.substr(0, 120), u"chemical/x-mdl-molfile", false, &error));
    // The parser's own message, with the place where it stopped, has to reach the stored error.
    EXPECT_NE(GetStoredError().text.find("Line Number"), std::string::npos) << GetStoredError().text;
    // These are still the 24 atoms of caffeine; a half-read ethanol would change the count, and
    // the InChI below would differ.
    EXPECT_EQ(Atoms(), 24u);
    EXPECT_EQ(Write(u"chemical/x-inchi"), kCaffeineInChI)
        << Write(u"chemical/x-mdl-molfile") << GetStoredError().text;
    // The InChI filter reads through the core too: methane comes in with its hydrogens.
    EXPECT_EQ(Open(Filter(u"chemical/x-inchi"), "InChI=1S/CH4/h1H4"), 0) << GetStoredError().text;
    // One carbon and four hydrogens.
    EXPECT_EQ(Atoms(), 5u);
}

TEST_F(CoreRoadFilters, WritersTakeTheAtomsTheModelShows) {
    ASSERT_TRUE(DocumentAccess(document).ReadData(CaffeineTable(), kTextMime, false));
    ASSERT_EQ(Atoms(), 24u);
    auto atomLines = [](const std::string& molfile) {
        return std::stoi(molfile.substr(molfile.find("V2000") - 33, 3));
    };
    EXPECT_EQ(atomLines(Write(u"chemical/x-mdl-molfile")), 24)
        << "the molfile keeps the hydrogens on display";
    EXPECT_EQ(Write(u"chemical/x-inchi"), kCaffeineInChI);
    const std::string smiles = Write(u"chemical/x-daylight-smiles");
    // Works as a plain search because caffeine has no atom whose hydrogen must be spelled out; a
    // centre such as [C@H] would put an H in the text.
    EXPECT_EQ(smiles.find('H'), std::string::npos) << "SMILES is written without hydrogen atoms: " << smiles;
    // 24 atoms and 25 bonds: 15 between heavy atoms, as 14 atoms in two fused rings need, and 10
    // to hydrogens.
    EXPECT_NE(Write(u"chemical/x-mdl-molfile-v3000").find("M  V30 COUNTS 24 25"), std::string::npos);

    // Hydrogens not on display, and hidden atoms, are not written.
    PartModel& model = *document->GetModel();
    // With 0 the ten hydrogens are not shown, so 24 - 10 = 14 atoms are written, although the
    // model still holds them all.
    model.GetDisplaySettings().hydrogenAtomDisplay = 0;
    EXPECT_EQ(atomLines(Write(u"chemical/x-mdl-molfile")), 14);
    // Shows the hydrogens again, so that the next count changes only by the hidden atom.
    model.GetDisplaySettings().hydrogenAtomDisplay = 2;
    Atom* methylCarbon = nullptr;
    // Four bonds single out the methyl carbons, with one to nitrogen and three to hydrogens; the
    // ring carbons have at most three. The loop keeps the last match, and any of the three would
    // do.
    for (Atom* atom : model.GetAtoms())
        if (!atom->IsHydrogen() && atom->GetNumBonds() == 4) methylCarbon = atom;
    ASSERT_NE(methylCarbon, nullptr);
    methylCarbon->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    // Only the carbon is hidden and its hydrogens stay, hence 24 - 1 = 23.
    EXPECT_EQ(atomLines(Write(u"chemical/x-mdl-molfile")), 23);
    EXPECT_NE(Write(u"chemical/x-inchi"), kCaffeineInChI);
}

TEST_F(CoreRoadFilters, ARenderThatGivesNothingForAtomsFailsTheWrite) {
    ASSERT_TRUE(DocumentAccess(document).ReadData(CaffeineTable(), kTextMime, false));
    HVWMemIO io;
    io.BeginWrite();
    // The callback stands in for a format's writer: it returns no text and gives a reason. The
    // error message is put together from the format name passed here and that reason.
    const ErrCode err = WriteModelThroughCore(*document->GetModel(), *io.GetStorage(), true, "a test format",
                                              [](const mkMolecule&, std::string& reason) {
                                                  reason = "the test writer refused";
                                                  return std::string();
                                              });
    EXPECT_NE(err, 0);
    EXPECT_EQ(GetStoredError().text, "the model cannot be written as a test format: the test writer refused");
    // A refused write leaves the storage empty, with no partial output.
    EXPECT_EQ(io.buffer, "");
    // Save As through the molfile filter replaces the file with the molfile, which reads back.
    const std::u16string target = compat::text::FromUtf8(folder_ + "/saved.mol");
    // Puts a file in the way, so that SaveAs has something to replace.
    WritePageFile("saved.mol", "old contents");
    ASSERT_EQ(document->SaveAs(target, Filter(u"chemical/x-mdl-molfile")), 0);
    const std::string saved = ReadWholeFile(folder_ + "/saved.mol");
    EXPECT_NE(saved.find("  Veranth "), std::string::npos);
    // Empties the model so that the atoms counted below come from the saved file and not from the
    // earlier read.
    document->ClearModel();
    ASSERT_TRUE(document->OpenFileWithType(target, u"", u""));
    EXPECT_EQ(Atoms(), 24u);
    // The round trip must keep the connections too, which the atom count alone would not show.
    EXPECT_EQ(Write(u"chemical/x-inchi"), kCaffeineInChI);
}

} // namespace
