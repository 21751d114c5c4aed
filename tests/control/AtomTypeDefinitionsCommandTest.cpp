// The control's import of atom-type definitions, a command that no menu offers: an open dialog for exchange
// drawings (".plxml") whose chosen file goes to the environment typer's import of definitions.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "compat/ui/FileDialog.h"
#include "control/module/ModuleServices.h"
#include "exchange/drawing/PLXDocument.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"

namespace ui = compat::ui;

namespace {

// Replaces the drawing conversions with a recorder and sends the import command to the control
// twice, once with a cancelled dialog and once with a chosen file. The recorder keeps the text it
// was given, so the test can tell whether a file was read and whether its bytes arrived unchanged.
// Each scripted dialog answer has to be queued before the command that uses it.
constexpr std::uint32_t kImportAtomTypeDefinitions = 32864;

class AtomTypeDefinitionsCommand : public controltest::EmbeddedDocumentFixture {
protected:
    // The test's reader lambda refers to a local vector that is gone by now, so the conversions
    // are replaced before the base fixture tears down.
    void TearDown() override {
        // The start-up's own conversions again, for the tests that follow.
        InstallModuleServices();
        EmbeddedDocumentFixture::TearDown();
    }
};

TEST_F(AtomTypeDefinitionsCommand, TheChosenDrawingGoesToTheTypersImport) {
    std::vector<std::string> read;
    SetLCEDrawingConversions(LCEDrawingConversions{
        [&read](std::istream& in) -> std::unique_ptr<PLXDocument> {
            // Takes the stream to its end without skipping white space, so the comparison below
            // covers the line breaks too.
            read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return nullptr;
        },
        [](PLXDocument&) { return std::unique_ptr<mkMolecule>(); }});
    const std::string drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PLXML>\n</PLXML>\n";
    WritePageFile("types.plxml", drawing);

    ui::Headless().answers.push_back({ui::IDCANCEL});
    EXPECT_TRUE(control->OnCmdMsg(kImportAtomTypeDefinitions));
    EXPECT_TRUE(read.empty()) << "a cancelled dialog reads nothing";
    ui::ScriptedAnswer open;
    open.fileName = compat::text::FromUtf8(folder_ + "/types.plxml");
    ui::Headless().answers.push_back(open);
    EXPECT_TRUE(control->OnCmdMsg(kImportAtomTypeDefinitions));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], drawing);

    // The cancelled dialog counts as shown, hence two; the last is the one that opened the file.
    ASSERT_EQ(ui::Headless().fileDialogs.size(), 2u);
    const ui::ShownFileDialog& shown = ui::Headless().fileDialogs.back();
    EXPECT_TRUE(shown.openDialog);
    EXPECT_EQ(shown.defaultExt, u".plxml");
    EXPECT_EQ(shown.flags, ui::kFileDialogHideReadOnly | ui::kFileDialogOverwritePrompt);
    EXPECT_EQ(shown.caption, u"Open");
    EXPECT_EQ(document->GetModel()->GetAtoms().size(), 0u) << "the model is left alone";
}

} // namespace
