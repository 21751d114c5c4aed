// The chemistry-program formats without a MIME type through the control's document, as the Open and Save As
// commands reach them: a file opened by its extension, saved as Tinker XYZ and as ROSDAL, and the Tinker
// file opened again.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/docview/ControlDocument.h"
#include "fileio/HVWFilter.h"

namespace {

using namespace controltest;

class RecordFormatsSave : public EmbeddedDocumentFixture {
protected:
    HVWFilter& Filter(std::string_view className) {
        for (HVWFilter* f : DocumentFilters())
            if (className == f->GetClassName()) return *f;
        ADD_FAILURE() << className;
        return *DocumentFilters().front();
    }
};

TEST_F(RecordFormatsSave, TinkerAndROSDALSaveAsFromTheDocument) {
    WritePageFile("formaldehyde.mcm",
                  ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/fileio/records/formaldehyde.mcm"));
    ASSERT_TRUE(document->OpenFileWithType(compat::text::FromUtf8(folder_ + "/formaldehyde.mcm"), u"", u""));
    ASSERT_EQ(Atoms(), 4u);

    const std::u16string tinker = compat::text::FromUtf8(folder_ + "/saved.xyz");
    ASSERT_EQ(document->SaveAs(tinker, Filter("TinkerFilter(19)")), 0) << GetStoredError().text;
    const std::string xyz = ReadWholeFile(folder_ + "/saved.xyz");
    EXPECT_EQ(xyz.substr(0, 14), "  4  saved.xyz") << xyz;
    const std::u16string rosdal = compat::text::FromUtf8(folder_ + "/saved.rdl");
    ASSERT_EQ(document->SaveAs(rosdal, Filter("ROSDALFilter")), 0) << GetStoredError().text;
    const std::string notation = ReadWholeFile(folder_ + "/saved.rdl");
    EXPECT_EQ(notation, "1=2O,1-3H,1-4H.@");

    document->ClearModel();
    ASSERT_TRUE(document->OpenFileWithType(tinker, u"", u""));
    EXPECT_EQ(Atoms(), 4u);
}

} // namespace
