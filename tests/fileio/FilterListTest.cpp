/*
 * Checks the list of file filters: its order, the names, codes, extensions and MIME types its
 * entries report, the lookups over it, and how saving fails when no rendering hook is set. The
 * fixture starts the filter module on top of a scratch registry and hands the module's list to the
 * test. One test compares that list with a table of literals, another with the rows that
 * FilterRows returns, and the others use the lookups or construct filters directly. Order matters,
 * because a lookup returns the first entry that claims a key.
 */
#include "fileio/HVWFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/text/Text.h"
#include "fileio/FilterRows.h"
#include "fileio/VrtFilter.h"
#include "fileio/filters/TinkerFilter.h"
#include "model/containers/HVWDocument.h"
#include "platform/DecimalSeparator.h"
#include "platform/FileIO.h"
#include "platform/FileTypeFilters.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/RegistryTool.h"
#include "tests/support/ScratchRegistry.h"

namespace {

// The base class sets up first and tears down last, so the filter module lives wholly inside the
// scratch registry's lifetime. That order counts because a filter may read stored options while it
// is being constructed.
class FilterListTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test goes on with a null
        // list. TearDown still runs in that case.
        ASSERT_EQ(InitFilterModule(), 0);
        list = GetFilterList();
    }
    void TearDown() override {
        ShutdownFilterModule();
        ScratchRegistryTest::TearDown();
    }
    // Borrowed from the filter module and valid only between its start and its shutdown; the tests
    // must not delete the list or its entries.
    HVWFilterList* list = nullptr;
};

// Joins the texts with single spaces so that a whole list can be compared with one literal, order
// included: Vrt and VRM become "Vrt VRM".
std::string Joined(const std::vector<std::u16string>& texts) {
    std::string out;
    for (const std::u16string& t : texts)
        out += (out.empty() ? "" : " ") + compat::text::ToUtf8(t);
    return out;
}

// Spells each 32-bit code as its four characters, highest byte first. For ST3D the shifts 24, 16,
// 8 and 0 yield S, T, 3 and D. Blanks inside a code are kept, which is why the expected text of
// the CML row ends in a space.
std::string FileTypes(const HVWFilter& f) {
    std::string out;
    for (std::uint32_t code : f.macTypes) {
        if (!out.empty()) out += ' ';
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((code >> shift) & 0xFF);
    }
    return out;
}

// The list as the dialogs, the data properties and the extension and MIME lookups see it.
TEST_F(FilterListTest, RowsStandInTheirFixedOrderWithTheirNames) {
    // The expected list, one entry per filter and in list order. A class may stand in several
    // rows, as VrtFilter and ImageFilter do, so a row is identified by its position and not by its
    // class name.
    const struct {
        const char *className, *name, *fileTypes, *extensions, *mimeTypes;
        bool binary;
    } rows[] = {
        {"VrxMLFilter", "Veranth XML", "ST3D", "VrxML", "chemical/x-vrxml", false},
        {"VrtFilter", "Veranth 8.0", "ST3D", "Vrt VRM", "chemical/x-veranth chemical/veranth", true},
        {"VrtFilter", "Veranth 3.2", "ST3D", "Vrt", "chemical/x-veranth chemical/veranth", true},
        {"VrtTemplateFilter", "Veranth Template", "ST3D", "VRM", "", true},
        {"AlchemyFilter", "Alchemy", "TEXT Alch", "ALC MOL", "chemical/x-alchemy", false},
        {"Cart1Filter", "Cart Coords 1", "TEXT Crt1", "CC1", "chemical/x-cart1", false},
        {"Cart2Filter", "Cart Coords 2", "TEXT Crt2", "CC2", "chemical/x-cart2", false},
        {"CCDBFilter", "CCDB", "TEXT CCDB", "CCD DAT", "chemical/x-ccdb", false},
        {"PLXFilter", "Plexane", "KRVS", "PLX", "chemical/x-plx chemical/plx", true},
        {"PLXMLFilter", "Plexane XML", "KRVS", "PLXML", "text/xml", false},
        {"CMLFilter", "Chemical Markup Language", "TEXT CML ", "cml xml", "chemical/x-cml chemical/cml",
         false},
        {"ConnectionFilter", "Conn Table", "TEXT", "CT CON", "chemical/x-ct chemical/ct", false},
        {"GamessFilter", "Gamess Input", "TEXT GAME", "INP", "chemical/x-gamess-input", false},
        {"GaussianFilter", "Gaussian Input", "TEXT GAUS", "GJF GJC COM", "chemical/x-gaussian-input", false},
        {"FChkFilter", "Gaussian Checkpoint", "TEXT FChk", "FCHK FCH", "chemical/x-gaussian-checkpoint",
         false},
        {"CubeFilter", "Gaussian Cube", "TEXT GCub", "CUB CUBE", "chemical/x-gaussian-cube", false},
        {"InternalFilter", "Int Coords", "TEXT IntC", "INT", "chemical/x-internal", false},
        {"ISISSKCFilter", "ISIS Sketch", "mSKC", "SKC", "chemical/x-mdl-isis chemical/mdl-isis", true},
        {"ISISTGFFilter", "ISIS Transportable Graphics", "mTGF", "TGF", "chemical/x-mdl-tgf chemical/mdl-tgf",
         false},
        {"MacroModelFilter", "MacroModel", "TEXT McMd", "MCM DAT OUT", "chemical/x-macromodel-input", false},
        {"MDLFilter(1)", "MDL MolFile", "TEXT mMOL", "MOL", "chemical/x-mdl-molfile chemical/mdl-molfile",
         false},
        {"MDLFilter(2)", "MDL MolFile 3000", "TEXT mMOL", "MOL",
         "chemical/x-mdl-molfile-v3000 chemical/mdl-molfile-v3000", false},
        {"CIFFilter", "mmCIF", "TEXT mCIF", "CIF", "chemical/x-mmcif", false},
        {"ChemNoteFilter", "MSI ChemNote", "TEXT", "MSM", "chemical/x-msi-molfile chemical/msi-molfile",
         false},
        {"MOPACFilter", "MOPAC Input", "TEXT Mopc", "MOP DAT MPC ZMT", "chemical/x-mopac-input", false},
        {"GPTFilter", "MOPAC Graph", "TEXT MGpt", "GPT", "chemical/x-mopac-graph", false},
        {"PDBFilter", "Protein Data Bank", "TEXT PDBk", "PDB ENT", "chemical/x-pdb chemical/pdb", false},
        {"ROSDALFilter", "ROSDAL", "TEXT", "RDL", "", false},
        {"MaestroFilter", "Schrodinger Maestro", "TEXT Maes", "MAE", "chemical/x-schrodinger-maestro", false},
        {"SDFilter", "SDFile", "TEXT mSDF", "SDF", "chemical/x-mdl-sdfile chemical/mdl-sdfile", false},
        {"SMDFilter", "SMDFile", "TEXT cSmd", "SMD", "chemical/x-smd chemical/smd", false},
        {"SYBYLMolFilter", "SYBYL", "TEXT SbMl", "SML", "chemical/x-sybylmol", false},
        {"SYBYLMol2Filter", "SYBYL2", "TEXT SbM2", "MOL2 SM2 ML2", "chemical/x-sybylmol2", false},
        {"TinkerFilter(19)", "Tinker MM2 Input", "TNKR TEXT", "XYZ", "", false},
        {"TinkerFilter(20)", "Tinker MM3 Input", "TNK3 TEXT", "XYZ", "", false},
        {"TinkerFilter(21)", "Tinker MM3 (Proteins) Input", "TNK3 TEXT", "XYZ", "", false},
        {"SMILESFilter", "SMILES", "TEXT cSmi", "SMI",
         "chemical/x-daylight-smiles chemical/daylight-smiles chemical/x-smiles chemical/smiles", false},
        {"InChIFilter", "InChI", "TEXT InCh", "InChI", "chemical/x-inchi chemical/inchi", false},
        {"ImageFilter", "Bitmap", "PICT", "BMP", "image/bmp", true},
        {"EMFFilter", "Enhanced MetaFile", "PICT", "EMF", "image/emf", true},
        {"WMFFilter", "Regular MetaFile", "PICT", "WMF", "image/wmf", true},
        {"ImageFilter", "GIF Compressed Picture", "GIFf", "GIF", "image/gif", true},
        {"ImageFilter", "JPEG Compressed Picture", "Jpeg", "JPG", "image/jpeg", true},
        {"ImageFilter", "PNG", "PNGf", "PNG", "image/png", true},
        {"EPSFilter", "PostScript", "EPSF", "EPS", "application/postscript", false},
        {"QD3DMFFilter", "QuickDraw3D Metafile", "3DMF", "3DM", "x-world/x-3dmf", true},
        {"ImageFilter", "TIFF", "TIFF", "TIF", "image/tiff", true},
        {"AVIFilter", "Windows AVI Movie", "MooV", "AVI", "video/x-msvideo", true},
        {"TableFilter", "", "VRTS", "TBL", "", false},
    };
    // Fatal on purpose: the loop below indexes both sequences with the same k, and a longer list
    // would read past the end of the literals.
    ASSERT_EQ(list->size(), std::size(rows));
    for (std::size_t k = 0; k < list->size(); ++k) {
        const HVWFilter& f = *(*list)[k];
        SCOPED_TRACE(testing::Message() << "row " << k + 1 << " " << rows[k].className);
        EXPECT_STREQ(f.GetClassName(), rows[k].className);
        EXPECT_EQ(compat::text::ToUtf8(f.GetName()), rows[k].name);
        EXPECT_EQ(FileTypes(f), rows[k].fileTypes);
        EXPECT_EQ(Joined(f.extensions), rows[k].extensions);
        EXPECT_EQ(Joined(f.mimeTypes), rows[k].mimeTypes);
        EXPECT_EQ(f.IsBinaryFormat(), rows[k].binary);
        // k counts from 0 while the trace prints k + 1, so 29 and 32 are the rows reported as 30
        // and 33. Inserting a filter further up shifts these numbers, and with them the fixed
        // indices 1 and 48 used elsewhere in the tests.
        EXPECT_EQ(f.ReservedFlagA(), k == 29 || k == 32) << "the SD and SYBYL Mol2 filters";
        EXPECT_EQ(f.ReservedFlagB(), k == 0) << "the XML model filter";
        EXPECT_TRUE(f.listed);
    }
    // This row has one file type and two extensions, so index 1 is already past the end for the
    // type, and -1 and 2 lie on either side of the valid extensions 0 and 1. Outside the range the
    // accessors answer 0 or an empty text.
    const HVWFilter& v8 = *(*list)[1];
    EXPECT_EQ(v8.GetMacType(0), MakeFourCC("ST3D"));
    EXPECT_EQ(v8.GetMacType(1), 0u);
    EXPECT_EQ(v8.GetExtension(-1), u"");
    EXPECT_EQ(v8.GetExtension(2), u"");
    EXPECT_FALSE((*list)[48]->CanRead());
    // The file layer sees the same list.
    ASSERT_NE(GetFileTypeFilterList(), nullptr);
    EXPECT_EQ(GetFileTypeFilterList()->size(), 49u);
    EXPECT_EQ(GetDecimalSeparator(), '.');
}

// Resolves a row's text: a literal wins, otherwise a nonzero item number is looked up in the
// string list listId. With neither, the row has no text and the result is empty.
std::string RowText(const FilterText& text, int listId) {
    if (text.text) return compat::text::ToUtf8(text.text);
    return text.item ? compat::text::ToUtf8(IndexedString(listId, text.item)) : "";
}

// Keeps one element per row entry, even an empty one, so a comparison by element notices an entry
// that is missing, extra or out of order.
std::vector<std::string> RowTexts(const std::vector<FilterText>& texts, int listId) {
    std::vector<std::string> out;
    for (const FilterText& t : texts)
        out.push_back(RowText(t, listId));
    return out;
}

std::vector<std::string> Texts(const std::vector<std::u16string>& texts) {
    std::vector<std::string> out;
    for (const std::u16string& t : texts)
        out.push_back(compat::text::ToUtf8(t));
    return out;
}

// A filter answers what its row says, whether the list made it or a caller did (the clipboard and the paste
// make their own), and every string-list item a row names exists: a missing one would register nothing.
TEST_F(FilterListTest, EveryFilterAnswersWhatItsRowSays) {
    const std::vector<FilterRow>& rows = FilterRows();
    // The list and the rows are paired by index from here on, so their sizes must agree before the
    // loop starts.
    ASSERT_EQ(rows.size(), list->size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const FilterRow& row = rows[k];
        SCOPED_TRACE(testing::Message() << "row " << k + 1 << " " << row.className);
        std::vector<std::uint32_t> fileTypes;
        for (const FilterFileType& t : row.fileTypes)
            fileTypes.push_back(t.code);
        // The factory hands back a raw pointer that the caller owns. The unique_ptr frees it at
        // the end of each pass, after the inner loop has used it, while the list's own filter is
        // only looked at.
        const std::unique_ptr<HVWFilter> made(row.make(row.variant));
        // Both objects go through the same checks, so a constructor that depends on the list
        // having been built would show up in the second one.
        for (const HVWFilter* f : {(*list)[k], made.get()}) {
            EXPECT_STREQ(f->GetClassName(), row.className);
            // The numbers 527, 528 and 534 select the string lists for names, extensions and MIME
            // types. An item number means something only together with its list, so they must not
            // be swapped.
            EXPECT_EQ(compat::text::ToUtf8(f->GetName()), RowText(row.name, 527));
            EXPECT_EQ(f->macTypes, fileTypes);
            EXPECT_EQ(Texts(f->extensions), RowTexts(row.extensions, 528));
            EXPECT_EQ(Texts(f->mimeTypes), RowTexts(row.mimeTypes, 534));
            EXPECT_EQ(f->IsBinaryFormat(), (row.flags & kBinaryFormat) != 0);
            EXPECT_EQ(f->ReservedFlagA(), (row.flags & kReservedFlagA) != 0);
            EXPECT_EQ(f->ReservedFlagB(), (row.flags & kReservedFlagB) != 0);
        }
        const std::pair<const std::vector<FilterText>*, int> lists[] = {{&row.extensions, 528},
                                                                        {&row.mimeTypes, 534}};
        // An empty name passes only when the row gives neither a literal nor an item. A nonzero
        // item that resolves to nothing fails, and the loop below demands a text from every
        // extension and MIME entry without that exception.
        EXPECT_TRUE(row.name.text || row.name.item == 0 || !RowText(row.name, 527).empty());
        for (const auto& [texts, listId] : lists)
            for (const FilterText& t : *texts)
                EXPECT_FALSE(RowText(t, listId).empty()) << "item " << t.item << " of list " << listId;
    }
    // A class and variant without a row are a fault of the build, not a filter without names.
    EXPECT_THROW(TinkerFilter{22}, std::logic_error);
}

TEST_F(FilterListTest, ClaimantsOfAnExtensionComeInListOrder) {
    const struct {
        const char16_t* extension;
        std::vector<std::string> classes;
    } cases[] = {
        {u"mol", {"AlchemyFilter", "MDLFilter(1)", "MDLFilter(2)"}},
        {u"MOL", {"AlchemyFilter", "MDLFilter(1)", "MDLFilter(2)"}},
        {u"DAT", {"CCDBFilter", "MacroModelFilter", "MOPACFilter"}},
        {u"xyz", {"TinkerFilter(19)", "TinkerFilter(20)", "TinkerFilter(21)"}},
        {u"vrt", {"VrtFilter", "VrtFilter"}},
        {u"VRM", {"VrtFilter", "VrtTemplateFilter"}},
        {u"inchi", {"InChIFilter"}},
        {u"tbl", {"TableFilter"}},
        {u"zzz", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        // Passing nullptr starts at the head of the list, and passing the last match continues
        // behind it until nullptr comes back. For DAT this collects CCDBFilter, MacroModelFilter
        // and MOPACFilter. The cases mix upper and lower case because the extension lookup ignores
        // it.
        for (HVWFilter* f = FindFilterByExtension(*list, c.extension, nullptr); f;
             f = FindFilterByExtension(*list, c.extension, f))
            found.push_back(f->GetClassName());
        EXPECT_EQ(found, c.classes) << compat::text::Narrow(c.extension);
    }
    // A starting filter that is not in the list ends the search at once, although mol has three
    // claimants. The search does not fall back to the head of the list.
    HVWFilter outsider;
    EXPECT_EQ(FindFilterByExtension(*list, u"mol", &outsider), nullptr);
}

TEST_F(FilterListTest, MimeAndTemplateLookups) {
    EXPECT_STREQ(FindFilterByMimeType(*list, u"chemical/x-pdb")->GetClassName(), "PDBFilter");
    // Unlike extensions, MIME types are compared with their case, so the upper-case spelling finds
    // nothing.
    EXPECT_EQ(FindFilterByMimeType(*list, u"CHEMICAL/X-PDB"), nullptr);
    EXPECT_STREQ(FindFilterByMimeType(*list, u"text/xml")->GetClassName(), "PLXMLFilter");
    // Two VrtFilter rows claim this type; the lookup gives the earlier one, at index 1.
    EXPECT_EQ(FindFilterByMimeType(*list, u"chemical/x-veranth"), (*list)[1]);
    EXPECT_STREQ(FindFilterByMimeType(*list, u"image/jpeg")->GetClassName(), "ImageFilter");
    // Templates are counted from 1, and the list has a single one, so asking for the second gives
    // nullptr.
    EXPECT_STREQ(FindNthTemplateFilter(*list, 1)->GetClassName(), "VrtTemplateFilter");
    EXPECT_EQ(FindNthTemplateFilter(*list, 2), nullptr);
}

TEST_F(FilterListTest, OptionsLoadFromTheFilterSectionWhenTheFilterHasADialog) {
    {
        // The inner block destroys the store before the filters below are constructed and read the
        // section.
        RegistryTool store(false, {}, {});
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\Veranth 8.0", false));
        // The value must differ from the constructor's 1, or the test could not tell a loaded
        // option from the default.
        store.WriteInt(u"Save All Frames", 0);
    }
    // Variant 45 reads the section written above, whose last part is the filter's name. Loading
    // happens during construction, so the filter has to be made after the write.
    VrtFilter configured(45);
    EXPECT_EQ(configured.SaveAllFrames, 0);
    VrtFilter other(44); // its section is absent: the constructor's value stays
    EXPECT_EQ(other.SaveAllFrames, 1);
    EXPECT_EQ(configured.GetOptionsDialogId(false), 1171);
    EXPECT_EQ(configured.GetOptionsDialogId(true), 0);
}

} // namespace

namespace {

// The picture rows are writers with their own resolution and transparency, and without the rendering
// layer's hook a save is an error, not an empty file.
TEST_F(FilterListTest, PictureFiltersWriteThroughTheRenderingHookOnly) {
    struct Row {
        const char16_t* extension;
        std::int32_t dpi;
        std::int32_t transparent;
    } rows[] = {{u"bmp", 96, 0}, {u"gif", 96, 1}, {u"jpg", 96, 0}, {u"png", 96, 1}, {u"tif", 300, 0}};
    for (const Row& row : rows) {
        // The cast gives null both when no filter claims the extension and when the first claimant
        // is of another class, so the one check that follows covers both.
        auto* filter = dynamic_cast<ImageFilter*>(FindFilterByExtension(*list, row.extension, nullptr));
        ASSERT_NE(filter, nullptr) << compat::text::ToUtf8(row.extension);
        EXPECT_TRUE(filter->CanWrite());
        EXPECT_TRUE(filter->IsBinaryFormat());
        EXPECT_EQ(filter->dpi, row.dpi) << compat::text::ToUtf8(row.extension);
        EXPECT_EQ(filter->transparent, row.transparent) << compat::text::ToUtf8(row.extension);
        EXPECT_EQ(filter->jpegQuality, 95);
    }
    // The hook is set through a free function and not on a filter, so it is cleared explicitly
    // here; the expected error then does not depend on what was installed before.
    SetPictureExportHook(nullptr);
    HVWDocument document;
    HVWFileInfo file, name;
    ASSERT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(dir_ + "/x.png")), 0);
    ASSERT_EQ(name.SetPath(kFileTypeText, compat::text::FromUtf8(dir_ + "/x.png")), 0);
    HVWFilter* png = FindFilterByExtension(*list, u"png", nullptr);
    EXPECT_TRUE(IsErrNotImplemented(png->SaveDocumentToFileDefault(document, file, name, {})));
}

} // namespace

namespace {

TEST_F(FilterListTest, PictureMovieAndVectorEntriesAreFiltersOfTheirOwn) {
    // Reading and writing are separate abilities: EMF has both, WMF can only be read, and the
    // remaining rows can only be written.
    struct Row {
        const char16_t* mime;
        const char* className;
        bool reads, writes;
    } rows[] = {
        {u"image/bmp", "ImageFilter", false, true},
        {u"image/emf", "EMFFilter", true, true},
        {u"image/wmf", "WMFFilter", true, false},
        {u"image/gif", "ImageFilter", false, true},
        {u"image/jpeg", "ImageFilter", false, true},
        {u"image/png", "ImageFilter", false, true},
        {u"image/tiff", "ImageFilter", false, true},
        {u"video/x-msvideo", "AVIFilter", false, true},
        {u"application/postscript", "EPSFilter", false, true},
        {u"x-world/x-3dmf", "QD3DMFFilter", false, true},
    };
    for (const Row& row : rows) {
        // The lookup goes by MIME type because five of these rows share the class ImageFilter and
        // the class name alone would not tell them apart.
        HVWFilter* filter = FindFilterByMimeType(*list, row.mime);
        ASSERT_NE(filter, nullptr) << compat::text::ToUtf8(row.mime);
        EXPECT_STREQ(filter->GetClassName(), row.className);
        EXPECT_EQ(filter->CanRead(), row.reads) << row.className;
        EXPECT_EQ(filter->CanWrite(), row.writes) << row.className;
    }
    auto* movie = dynamic_cast<AVIFilter*>(FindFilterByMimeType(*list, u"video/x-msvideo"));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->smoothness, 5);
    EXPECT_EQ(movie->speed, 20);
    EXPECT_EQ(movie->length, 30);
    EXPECT_EQ(movie->axisText, u"Y");
    EXPECT_EQ(movie->transparent, 0);
    // The cast succeeds only if the EMF filter is also an ImageFilter, so this line checks that
    // relation along with the default of 1.
    EXPECT_EQ(dynamic_cast<ImageFilter*>(FindFilterByMimeType(*list, u"image/emf"))->transparent, 1);
    // Without the rendering layer's writers nothing is reported as saved.
    SetEPSExportHook(nullptr);
    // Each format has a hook of its own, so both must be cleared before the two saves below can be
    // expected to fail.
    SetQD3DMFExportHook(nullptr);
    HVWDocument document;
    HVWFileInfo file, name;
    // One path serves both formats, since each save is expected to be refused with the
    // not-implemented error whatever the file is called.
    ASSERT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(dir_ + "/x.eps")), 0);
    for (const char16_t* mime : {u"application/postscript", u"x-world/x-3dmf"})
        EXPECT_TRUE(IsErrNotImplemented(
            FindFilterByMimeType(*list, mime)->SaveDocumentToFileDefault(document, file, name, {})));
}

} // namespace
