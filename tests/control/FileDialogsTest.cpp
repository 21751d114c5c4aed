// The filter-aware file dialogs: the filter string and its entries, the type-to-filter map, the name kept in
// line with the chosen format, the remembered type, and the document's Open command through them.
#include <gtest/gtest.h>

#include <algorithm>

#include "ControlTestSupport.h"
#include "compat/ui/HeadlessToolkit.h"
#include "control/ui/FileDialogs.h"
#include "platform/RegistryTool.h"

namespace {

using namespace controltest;

// A filter reduced to what the dialogs ask about: name, extensions in order, and whether it reads
// or writes.
class NamedFilter : public HVWFilter {
public:
    NamedFilter(std::u16string_view name, std::vector<std::u16string> exts, bool read = true,
                bool write = true)
        : read_(read), write_(write) {
        SetName(name, false);
        for (const auto& e : exts)
            AddExtension(e);
    }
    bool CanRead() const override { return read_; }
    bool CanWrite() const override { return write_; }

private:
    bool read_, write_;
};

// One "text|pattern" line per entry, so that a single comparison covers content, order and number
// of the entries.
std::u16string Join(const std::vector<CguiFileDialog::Entry>& entries) {
    std::u16string out;
    for (const auto& e : entries)
        out += e.text + u"|" + e.pattern + u"\n";
    return out;
}

class FileDialogs : public ScratchRegistryTest {
protected:
    // The order of the extensions matters, as the first is the one given to saved names. MDL and
    // SD share "mol", and the upper-case "MDL" shows that patterns come out in lower case.
    NamedFilter mdl{u"MDL", {u"mol", u"MDL"}};
    NamedFilter sd{u"SD", {u"sdf", u"mol"}};
    NamedFilter hidden{u"Hidden", {u"hid"}};
    NamedFilter bare{u"Bare", {}};
    NamedFilter readOnly{u"Reader", {u"rd"}, true, false};
};

TEST_F(FileDialogs, TheFilterStringListsEveryFormatOfTheList) {
    hidden.listed = 0;
    std::vector<CguiFileDialog::Entry> entries;
    std::map<std::u16string, HVWFilter*> byName;
    int index = -1;
    // "All Readable Files" takes only the first extension of each filter, sorted: mol, sdf, hid
    // and rd are there, but "*.mdl" is not. The entry of a single format lists all its extensions.
    const std::u16string open = CguiFileDialog::BuildFilterString({&mdl, &sd, &hidden, &readOnly}, true, true,
                                                                  u"SD", entries, byName, index);
    EXPECT_EQ(Join(entries), u"All Readable Files|*.hid;*.mol;*.rd;*.sdf\n"
                             u"All Files(*.*)|*.*\n"
                             u"MDL (*.mol;*.mdl)|*.mol;*.mdl\n"
                             u"SD (*.sdf;*.mol)|*.sdf;*.mol\n"
                             u"Reader (*.rd)|*.rd\n")
        << "a filter not listed still gives its extension to the readable files";
    // Entries count from 1: the two "all" entries are 1 and 2, MDL is 3 and SD is 4. The hidden
    // filter takes no number.
    EXPECT_EQ(index, 4) << "the second listed filter behind the two \"all\" entries";
    // The text is 18 characters and its closing null makes 19. The explicit length keeps that
    // null, at which a plain literal would end.
    EXPECT_EQ(open.substr(0, 19), std::u16string(u"All Readable Files\0", 19));
    EXPECT_EQ(open.substr(open.size() - 2), std::u16string(u"\0\0", 2));
    // MDL, SD and Reader. The "all" entries and the hidden filter have no place in the map.
    EXPECT_EQ(byName.size(), 3u);

    // The outputs are emptied so that the second build is judged on its own results.
    entries.clear();
    byName.clear();
    index = -1;
    CguiFileDialog::BuildFilterString({&mdl, &sd, &bare, &readOnly}, false, true, u"", entries, byName,
                                      index);
    EXPECT_EQ(Join(entries), u"MDL (*.mol)|*.mol;*.mdl\nSD (*.sdf)|*.sdf;*.mol\nBare ()|\n")
        << "saving: writers only, no \"all\" entries, the first extension shown";
    // The empty name asks for no preselection.
    EXPECT_EQ(index, -1);

    // The third listed filter preselected in an open dialog with the "all" entries is entry 5.
    NamedFilter third{u"Third", {u"thr"}};
    CguiFileDialog withThird({&mdl, &sd, &third}, true, u"", u"", true, u"Third");
    EXPECT_EQ(withThird.GetTypeIndex(), 5);
    // The name is what stands before the parenthesis, without outer spaces. The extensions are not
    // compared, so the next line finds MDL although its text differs from the entry's.
    EXPECT_EQ(withThird.FindSelectedFilter(u"SD (*.sdf;*.mol)"), &sd);
    EXPECT_EQ(withThird.FindSelectedFilter(u"  MDL   (*.mol)"), &mdl);
    EXPECT_EQ(withThird.FindSelectedFilter(u"All Readable Files"), nullptr);
    EXPECT_EQ(withThird.FindSelectedFilter(u"All Files(*.*)"), nullptr);
}

// Changing the type of a save dialog strips the old extension and adds the first one of the new
// format.
TEST_F(FileDialogs, TheNameFollowsTheFormatWhenSaving) {
    // An extension starts at the last dot behind the last slash or backslash, unless that dot
    // begins the file name. So "a/b.c.d" loses only ".d", and "dir/.rc" stays whole.
    struct Case {
        const char16_t* name;
        const char16_t* stripped;
    } cases[] = {
        {u"model.mol", u"model"},
        {u".mol", u".mol"},
        {u"model", u"model"},
        {u"my.data/model", u"my.data/model"}, // a folder's dot is no extension
        {u"my.data\\model", u"my.data\\model"},
        {u"a/b.c.d", u"a/b.c"},
        {u"dir/.rc", u"dir/.rc"},
    };
    // The cast prints the pointer, because a char stream does not write char16_t text.
    for (const Case& c : cases)
        EXPECT_EQ(CguiFileDialog::StripExtension(c.name), c.stripped) << (void*)c.name;
    // A save dialog has no "all" entries, so type 1 is MDL, 2 is SD and 3 is Bare.
    CguiFileDialog save({&mdl, &sd, &bare}, false);
    EXPECT_EQ(save.OnTypeChange(2, u"model.mol"), u"model.sdf");
    EXPECT_EQ(save.GetCurrentFilter(), &sd);
    EXPECT_EQ(save.GetDefaultExtension(), u"sdf");
    EXPECT_EQ(save.OnTypeChange(3, u"model.mol"), u"model") << "a format without extensions";
    EXPECT_EQ(save.OnTypeChange(1, u"my.data/model"), u"my.data/model.mol");
    // ".mol" counts as a name without an extension, so the extension is added and not replaced.
    EXPECT_EQ(save.OnTypeChange(1, u".mol"), u".mol.mol");
    // With the two "all" entries in front, type 3 is now MDL. Type 1 stands for no single format,
    // which gives a null filter.
    CguiFileDialog open({&mdl, &sd}, true, u"", u"", true);
    EXPECT_EQ(open.OnTypeChange(3, u"model.sdf"), u"model.sdf") << "opening leaves the name";
    EXPECT_EQ(open.GetCurrentFilter(), &mdl);
    EXPECT_EQ(open.OnTypeChange(1, u"x"), u"x");
    EXPECT_EQ(open.GetCurrentFilter(), nullptr);
}

TEST_F(FileDialogs, TheChosenTypeIsRememberedOnlyWhenConfirmed) {
    auto& kit = compat::ui::HeadlessWidgets();
    kit.Reset();
    {
        // "OpenFile" names the registry value that keeps the type; -1 means that nothing is
        // remembered yet.
        CguiFileDialog dialog({&mdl, &sd}, true, u"", u"OpenFile", true);
        EXPECT_EQ(dialog.GetTypeIndex(), -1);
        // A type is picked but no file is supplied, so the dialog ends as cancelled.
        kit.fileTypeAnswers = {4};
        EXPECT_FALSE(dialog.DoModal()) << "cancelled";
    }
    RegistryTool registry;
    std::uint32_t stored = 0;
    // Holds whether the section is missing or only the value in it.
    EXPECT_FALSE(registry.OpenSection(CguiFileDialog::kSection, true) &&
                 registry.QueryDWord(u"OpenFile", stored));
    {
        CguiFileDialog dialog({&mdl, &sd}, true, u"", u"OpenFile", true);
        kit.fileAnswers = {u"/data/x.sdf"};
        kit.fileTypeAnswers = {4};
        ASSERT_TRUE(dialog.DoModal());
        EXPECT_EQ(dialog.GetCurrentFilter(), &sd);
        EXPECT_EQ(dialog.GetPath(), u"/data/x.sdf");
    }
    // The remembered type is already there after construction, before the dialog is shown.
    CguiFileDialog next({&mdl, &sd}, true, u"", u"OpenFile", true);
    EXPECT_EQ(next.GetTypeIndex(), 4);
    kit.fileAnswers = {u"/data/y"};
    ASSERT_TRUE(next.DoModal());
    EXPECT_EQ(kit.fileRequests.back().filterIndex, 4) << "the dialog opens at the remembered type";
    EXPECT_EQ(kit.fileRequests.back().filters.size(), 4u);
    kit.Reset();
}

// The document's Open command through the installed dialog: the file chosen is read.
class FileDialogsOnTheControl : public EmbeddedDocumentFixture {};

TEST_F(FileDialogsOnTheControl, OpenReadsTheChosenFile) {
    // Has to come before the command, which reaches the file dialog through what is installed
    // here.
    InstallFileDialogs();
    auto& kit = compat::ui::HeadlessWidgets();
    kit.fileAnswers = {compat::text::FromUtf8(folder_ + "/caffeine.vrt")};
    kit.fileTypeAnswers = {1}; // All Readable Files
    EXPECT_TRUE(document->OnCommand(57601));
    EXPECT_EQ(Atoms(), 24u);
    ASSERT_FALSE(kit.fileRequests.empty());
    EXPECT_EQ(kit.fileRequests.back().filters.front().label, u"All Readable Files");
    EXPECT_FALSE(kit.fileRequests.back().save);
    // Every readable format of the control's list that file dialogs list is an entry of its own, and every
    // readable format gives one of its extensions to "All Readable Files".
    const auto shown = kit.fileRequests.back().filters;
    // The added semicolon closes the last pattern too, so each extension can be searched with its
    // end. Without that end, "*.mol" would also be found in "*.mol2".
    const std::u16string all = shown.front().pattern + u";";
    HVWFilterList* list = GetFilterList();
    ASSERT_NE(list, nullptr);
    std::size_t listed = 0;
    for (HVWFilter* f : *list) {
        if (!f->CanRead()) continue;
        const std::string name = compat::text::ToUtf8(f->GetName());
        // A filter without extensions has nothing to give and passes.
        bool gives = f->GetExtensionCount() == 0;
        for (int i = 0; i < f->GetExtensionCount(); ++i) {
            std::u16string ext = f->GetExtension(i);
            // The patterns are in lower case, so A to Z are shifted by 32, as "M" (77) to "m"
            // (109).
            for (char16_t& c : ext)
                c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
            // One match is enough, since a filter gives only its first extension to the pattern.
            gives = gives || all.find(u"*." + ext + u";") != std::u16string::npos;
        }
        EXPECT_TRUE(gives) << name;
        // Comes after the check above because a filter that is not listed must still give its
        // extension.
        if (!f->listed) continue;
        ++listed;
        // The " (" behind the name keeps a name that merely begins like another from matching its
        // entry.
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& e) {
            return e.label.rfind(f->GetName() + u" (", 0) == 0;
        })) << name;
    }
    // With an empty or nearly empty list the loop would pass without having tested much.
    EXPECT_GT(listed, 20u);
    // The 2 are the "all" entries. The equality also rules out entries that belong to no listed
    // filter.
    EXPECT_EQ(shown.size(), listed + 2);
    kit.Reset();
}

} // namespace
