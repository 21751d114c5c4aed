// The control's Save As command on a protein: the file dialog's choice of the PDB, mmCIF or Maestro filter
// writes the model, and the file opens again as the same atoms; a model the format cannot hold is refused
// with the reason shown, and the target is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ControlTestSupport.h"
#include "compat/ui/HeadlessBackend.h"
#include "control/docview/ControlDocument.h"
#include "fileio/HVWFilter.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"

namespace {

using namespace controltest;

class MacromoleculeSaves : public EmbeddedDocumentFixture {
protected:
    void TearDown() override {
        ControlDocument::SetFileChooser(nullptr);
        EmbeddedDocumentFixture::TearDown();
    }
    // Runs the Save As command with the dialog answering the path and the filter of the MIME type.
    void SaveAs(const std::string& path, std::u16string_view mime) {
        HVWFilter* filter = FindFilterByMimeType(DocumentFilters(), mime);
        ASSERT_NE(filter, nullptr);
        ControlDocument::SetFileChooser([path, filter](bool open, ControlDocument::FileChoice& choice) {
            if (open) return false;
            choice.path = compat::text::FromUtf8(path);
            choice.filter = filter;
            return true;
        });
        EXPECT_TRUE(document->OnCommand(57604));
    }
    // "symbol x y z" of every atom to 3 decimals, sorted.
    std::vector<std::string> Positions() const {
        std::vector<std::string> out;
        char line[96];
        for (const Atom* a : document->GetModel()->GetAtoms()) {
            const Point3D& p = a->GetXYZ();
            std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f", a->GetSymbol().c_str(), p.x, p.y, p.z);
            out.push_back(line);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The texts of the message boxes and alerts shown, one entry per window.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& box : compat::ui::Headless().messageBoxes)
            texts.push_back(compat::text::Narrow(box.request.text));
        for (const auto& dialog : compat::ui::Headless().dialogs) {
            std::string text;
            for (const auto& control : dialog.controls)
                text += compat::text::Narrow(control.text) + "\n";
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(MacromoleculeSaves, EachFormatSavesAndOpensAgainAsTheSameAtoms) {
    const std::u16string source =
        compat::text::FromUtf8(std::string(VERANTH_TEST_DATA) + "/../../samples/5dpv.pdb");
    ASSERT_TRUE(document->OpenFileWithType(source, u"", u""));
    ASSERT_EQ(Atoms(), 2214u);
    const std::vector<std::string> before = Positions();
    struct Format {
        const char16_t* mime;
        const char* file;
    } formats[] = {{u"chemical/x-pdb", "saved.pdb"},
                   {u"chemical/x-mmcif", "saved.cif"},
                   {u"chemical/x-schrodinger-maestro", "saved.mae"}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        const std::string path = folder_ + "/" + f.file;
        compat::ui::Headless().Reset();
        SaveAs(path, f.mime);
        EXPECT_TRUE(Shown().empty()) << Shown().front();
        ASSERT_TRUE(std::filesystem::exists(path));
        document->ClearModel();
        ASSERT_TRUE(document->OpenFileWithType(compat::text::FromUtf8(path), u"", u""));
        EXPECT_EQ(Positions(), before);
        document->ClearModel();
        ASSERT_TRUE(document->OpenFileWithType(source, u"", u""));
    }
    // An atom beyond the PDB format's columns: the save is refused with the atom named, the old file stays.
    const std::string path = folder_ + "/saved.pdb";
    const std::string old = ReadWholeFile(path);
    document->GetModel()->GetAtom(0)->SetXYZ(Point3D(0, 12345.0, 0));
    compat::ui::Headless().Reset();
    SaveAs(path, u"chemical/x-pdb");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("this model can not be saved in this format because the atom "),
              std::string::npos)
        << Shown()[0];
    EXPECT_NE(Shown()[0].find(" lies at 12345.000, which the 8 columns of a PDB coordinate cannot hold"),
              std::string::npos)
        << Shown()[0];
    EXPECT_EQ(ReadWholeFile(path), old);
}

} // namespace
