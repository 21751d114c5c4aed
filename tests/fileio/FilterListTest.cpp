#include "fileio/HVWFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/text/Text.h"
#include "fileio/VrtFilter.h"
#include "model/containers/HVWDocument.h"
#include "platform/DecimalSeparator.h"
#include "platform/FileIO.h"
#include "platform/FileTypeFilters.h"
#include "platform/FourCC.h"
#include "platform/RegistryTool.h"
#include "tests/support/ScratchRegistry.h"

namespace {

class FilterListTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        ASSERT_EQ(InitFilterModule(), 0);
        list = GetFilterList();
    }
    void TearDown() override {
        ShutdownFilterModule();
        ScratchRegistryTest::TearDown();
    }
    HVWFilterList* list = nullptr;
};

TEST_F(FilterListTest, RowsStandInTheirFixedOrderWithTheirNames) {
    ASSERT_EQ(list->size(), 49u);
    const std::vector<std::pair<int, std::u16string>> rows = {{0, u"Veranth XML"},
                                                              {1, u"Veranth 8.0"},
                                                              {2, u"Veranth 3.2"},
                                                              {3, u"Veranth Template"},
                                                              {4, u"Alchemy"},
                                                              {10, u"Chemical Markup Language"},
                                                              {20, u"MDL MolFile"},
                                                              {21, u"MDL MolFile 3000"},
                                                              {28, u"Schrodinger Maestro"},
                                                              {33, u"Tinker MM2 Input"},
                                                              {38, u"Bitmap"},
                                                              {44, u"PostScript"},
                                                              {45, u"QuickDraw3D Metafile"},
                                                              {47, u"Windows AVI Movie"},
                                                              {48, u""}};
    for (const auto& [k, name] : rows)
        EXPECT_EQ((*list)[static_cast<std::size_t>(k)]->GetName(), name) << k;
    const HVWFilter& v8 = *(*list)[1];
    EXPECT_EQ(v8.extensions, (std::vector<std::u16string>{u"Vrt", u"VRM"}));
    EXPECT_EQ(v8.mimeTypes, (std::vector<std::u16string>{u"chemical/x-veranth", u"chemical/veranth"}));
    EXPECT_EQ((*list)[2]->extensions, (std::vector<std::u16string>{u"Vrt"}));
    EXPECT_TRUE((*list)[3]->mimeTypes.empty());
    EXPECT_EQ(v8.GetMacType(0), MakeFourCC("ST3D"));
    EXPECT_EQ(v8.GetMacType(1), 0u);
    EXPECT_EQ(v8.GetExtension(-1), u"");
    EXPECT_EQ(v8.GetExtension(2), u"");
    EXPECT_TRUE(v8.IsBinaryFormat());
    EXPECT_STREQ((*list)[48]->GetClassName(), "TableFilter");
    EXPECT_FALSE((*list)[48]->CanRead());
    // The file layer sees the same list.
    ASSERT_NE(GetFileTypeFilterList(), nullptr);
    EXPECT_EQ(GetFileTypeFilterList()->size(), 49u);
    EXPECT_EQ(GetDecimalSeparator(), '.');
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
        for (HVWFilter* f = FindFilterByExtension(*list, c.extension, nullptr); f;
             f = FindFilterByExtension(*list, c.extension, f))
            found.push_back(f->GetClassName());
        EXPECT_EQ(found, c.classes) << compat::text::Narrow(c.extension);
    }
    HVWFilter outsider;
    EXPECT_EQ(FindFilterByExtension(*list, u"mol", &outsider), nullptr);
}

TEST_F(FilterListTest, MimeAndTemplateLookups) {
    EXPECT_STREQ(FindFilterByMimeType(*list, u"chemical/x-pdb")->GetClassName(), "PDBFilter");
    EXPECT_EQ(FindFilterByMimeType(*list, u"CHEMICAL/X-PDB"), nullptr);
    EXPECT_STREQ(FindFilterByMimeType(*list, u"text/xml")->GetClassName(), "PLXMLFilter");
    EXPECT_EQ(FindFilterByMimeType(*list, u"chemical/x-veranth"), (*list)[1]);
    EXPECT_STREQ(FindFilterByMimeType(*list, u"image/jpeg")->GetClassName(), "ImageFilter");
    EXPECT_STREQ(FindNthTemplateFilter(*list, 1)->GetClassName(), "VrtTemplateFilter");
    EXPECT_EQ(FindNthTemplateFilter(*list, 2), nullptr);
}

TEST_F(FilterListTest, OptionsLoadFromTheFilterSectionWhenTheFilterHasADialog) {
    {
        RegistryTool store(false, {}, {});
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\Veranth 8.0", false));
        store.WriteInt(u"Save All Frames", 0);
    }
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
        auto* filter = dynamic_cast<ImageFilter*>(FindFilterByExtension(*list, row.extension, nullptr));
        ASSERT_NE(filter, nullptr) << compat::text::ToUtf8(row.extension);
        EXPECT_TRUE(filter->CanWrite());
        EXPECT_TRUE(filter->IsBinaryFormat());
        EXPECT_EQ(filter->dpi, row.dpi) << compat::text::ToUtf8(row.extension);
        EXPECT_EQ(filter->transparent, row.transparent) << compat::text::ToUtf8(row.extension);
        EXPECT_EQ(filter->jpegQuality, 95);
    }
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
    EXPECT_EQ(dynamic_cast<ImageFilter*>(FindFilterByMimeType(*list, u"image/emf"))->transparent, 1);
    // Without the rendering layer's writers nothing is reported as saved.
    SetEPSExportHook(nullptr);
    SetQD3DMFExportHook(nullptr);
    HVWDocument document;
    HVWFileInfo file, name;
    ASSERT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(dir_ + "/x.eps")), 0);
    for (const char16_t* mime : {u"application/postscript", u"x-world/x-3dmf"})
        EXPECT_TRUE(IsErrNotImplemented(
            FindFilterByMimeType(*list, mime)->SaveDocumentToFileDefault(document, file, name, {})));
}

} // namespace
