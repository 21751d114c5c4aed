// The model view's clipboard: a copy of the selection through a filter, the "HTML Format" text (its offsets
// checked by tests/data/view/check_cf_html.py), and the paste that tries the offered formats in order; data
// that reads as no structure, and embedded records whose lengths do not fit the block, leave the model as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ControlTestSupport.h"
#include "compat/ui/DataClipboard.h"
#include "compat/ui/Display.h"
#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"
#include "control/view/PartModelView.h"
#include "control/view/ViewClipboard.h"
#include "fileio/filters/InChIFilter.h"
#include "model/containers/PartModel.h"

namespace {

using namespace controltest;
namespace ui = compat::ui;

// Builds the signature, a 4-byte length and the payload. The declared length is passed apart from
// the payload, so a test can make a record whose header disagrees with the bytes that follow.
std::string Record(const std::string& payload, std::uint32_t declared) {
    std::string r = "QHRV";
    // The length goes low byte first: 24 is written as 18 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<char>((declared >> (8 * i)) & 0xFF));
    return r + payload;
}

TEST(EmbeddedModelRecord, FoundWholeOrNotAtAll) {
    const std::string payload(24, 'x');
    const std::string record = Record(payload, 24);
    // A whole record here is 4 + 4 + 24 = 32 bytes. Declaring 25 needs 33 bytes from the signature
    // on, one more than the block has. 0xFFFFFFFF + 8 would come to 7 in 32 bits and 0xFFFFFFF8 +
    // 8 to 0, so a sum kept in 32 bits would pass both. The twenty Q's before the first record
    // also make the search get past false starts of the signature.
    struct Case {
        std::string block;
        bool found;
        const char* why;
    } cases[] = {
        {std::string(20, 'Q') + record, true, "twenty bytes in"},
        {record, true, "at the start"},
        {Record("", 0), false, "16 bytes or less are never searched"},
        {std::string(20, '.') + Record(payload, 25), false, "one byte short"},
        {std::string(20, '.') + Record(payload, 0xFFFFFFFF), false,
         "a length whose sum with 8 passes 32 bits"},
        {std::string(20, '.') + Record(payload, 0xFFFFFFF8), false, "a length that wraps to 0 in 32 bits"},
        {std::string(40, 'Q'), false, "no signature"},
    };
    // On success the output must be the record with its 8-byte header and without the bytes before
    // it. Where nothing is found the content of the output string is not checked.
    for (const Case& c : cases) {
        std::string found;
        EXPECT_EQ(FindEmbeddedModel(c.block, found), c.found) << c.why;
        if (c.found) EXPECT_TRUE(found == record) << c.why;
    }
    EXPECT_TRUE(HasModelSignature(record));
    // Unlike the search, this test takes no extra bytes on either side: 33 bytes do not match a
    // declared 24 + 8.
    EXPECT_FALSE(HasModelSignature(record + "x")) << "a record is complete only at exactly n + 8 bytes";
    EXPECT_FALSE(HasModelSignature(Record(payload, 0xFFFFFFF8)));
}

TEST(HtmlClipboardText, OffsetsPointAtTheirMarks) {
    const std::string fragment(1000, 'f');
    const std::string text = MakeHtmlClipboardText(fragment);
    // Adding 100000000 and cutting the leading 1 pads with zeros: a length of 1234 becomes
    // 100001234 and then 00001234. This holds for lengths below 100000000.
    EXPECT_NE(text.find("EndHTML:" + std::to_string(100000000 + text.size()).substr(1)), std::string::npos)
        << "EndHTML is the whole length, in eight digits";
    const std::string dir = ::testing::TempDir();
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the script reads them. Binary mode keeps the line ends as they are, since a
    // translated one would shift the byte offsets.
    std::ofstream(dir + "/cf_html.txt", std::ios::binary) << text;
    std::ofstream(dir + "/cf_fragment.txt", std::ios::binary) << fragment;
    const std::string command = "/usr/bin/python3 " + std::string(VERANTH_TEST_DATA) +
                                "/view/check_cf_html.py " + dir + "/cf_html.txt " + dir +
                                "/cf_fragment.txt > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The clipboard is one object shared by the whole process, so the fixture resets it on both sides
// of each test; otherwise data left by one test could be pasted by the next.
class ViewClipboard : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        ui::SystemDataClipboard().Reset();
    }
    void TearDown() override {
        ui::SystemDataClipboard().Reset();
        ControlFixture::TearDown();
    }
    // The cast result is dereferenced unchecked, so the control must already have a view of this
    // type.
    static PartModelView& ViewOf(CVeranthCtrl& c) { return *dynamic_cast<PartModelView*>(c.GetView()); }
    // The InChI text serves as a fingerprint of the structure: tests compare it between controls,
    // or before and after an action, instead of comparing atoms one by one.
    static std::string InChIOf(CVeranthCtrl& c) {
        InChIFilter filter;
        std::string text;
        c.GetModel()->SaveToString(filter, text, false);
        return text;
    }
    // Text is stored with its terminating zero and more bytes after it: "CCO" becomes 18 bytes. A
    // reader that runs on past the zero would take in the tail and fail to see the plain text.
    static void PutText(const std::string& text) {
        Put(ui::CF_TEXT, text + std::string(1, '\0') + "after the zero");
    }
    // Emptying first leaves the given format as the only one offered. A failed ASSERT returns from
    // this helper only; the calling test goes on.
    static void Put(std::uint32_t format, const std::string& bytes) {
        ui::DataClipboard& clipboard = ui::SystemDataClipboard();
        ASSERT_TRUE(clipboard.Open(ui::kNoWindow));
        clipboard.Empty();
        clipboard.SetData(format, bytes);
        clipboard.Close();
    }
};

std::string LittleEndian32(std::int32_t v) {
    // The value is made unsigned before the shift, so negative numbers give their two's complement
    // bytes: -1270 is FFFFFB0A in hex and is stored as 0A FB FF FF.
    std::string b;
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> shift & 0xFF));
    return b;
}

// A metafile picture's extents (0.01 mm) become screen pixels at the screen's resolution, in 64 bits and held
// to 32; a block without bits gives no record.
TEST(MetafilePicture, ExtentsBecomeScreenPixels) {
    // An inch is 2540 units, so pixels are extent * dpi / 2540 with the fraction dropped towards
    // zero: 5000 * 192 / 2540 = 377.95 gives 377. In the last case 2147483647 * 96 does not fit in
    // 32 bits, though the quotient 81164736 does.
    struct Case {
        int dpi;
        std::int32_t x, y, px, py;
    } cases[] = {
        {96, 2540, -1270, 96, -48},
        {192, 5000, 4000, 377, 302},
        {96, INT32_MAX, INT32_MIN, 81164736, -81164736},
    };
    ui::Display& screen = ui::Screen();
    for (const Case& c : cases) {
        screen.pixelsPerInch = c.dpi;
        std::string record;
        // The input is a 12-byte header and then the bits. The record drops the header's first
        // field, puts the converted extents in place of the two others and keeps the bits
        // unchanged.
        ASSERT_TRUE(MetafilePictureRecord(
            LittleEndian32(8) + LittleEndian32(c.x) + LittleEndian32(c.y) + "bits", record));
        EXPECT_EQ(record, LittleEndian32(c.px) + LittleEndian32(c.py) + "bits") << c.x << " at " << c.dpi;
    }
    // The screen is shared with other tests, so its resolution is put back.
    screen.pixelsPerInch = 96;
    // The output starts non-empty to show that a refused block clears it as well as answering
    // false.
    std::string record = "old";
    EXPECT_FALSE(MetafilePictureRecord(std::string(12, '\1'), record)) << "no bits";
    EXPECT_EQ(record, "");
}

// Atoms a filter read are the selection after the paste, with the hydrogens automatic rectification gives
// them; with rectification off nothing is added to them.
TEST_F(ViewClipboard, PastedAtomsAreSelectedAndRectifiedAsTheModelAllows) {
    const std::string heavy = ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/view/heavy_ethanol.vrxml");
    // The file brings 3 atoms of its own; rectification adds ethanol's 6 hydrogens, which makes 9.
    struct Case {
        bool rectify;
        std::size_t added, selected;
        const char* what;
    } cases[] = {
        {true, 9, 9, "rectified"},
        {false, 3, 3, "automatic rectification off"},
    };
    for (const Case& c : cases) {
        // Each case gets a new control, so the count starts again from caffeine's 24 atoms and the
        // option of one case does not reach the next.
        ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}, {u"VIEWONLY", u"false"}});
        PartModel& model = *control->GetModel();
        model.GetBuildingOptionsRecord().autoRectify = c.rectify ? 1 : 0;
        Put(GetVeranthClipboardFormat(), heavy);
        ViewOf(*control).OnCommand(57637);
        EXPECT_EQ(model.GetAtoms().size(), 24 + c.added) << c.what;
        EXPECT_EQ(model.GetNumAtomsSelected(true), static_cast<std::int32_t>(c.selected)) << c.what;
        // Pasted atoms are appended, so index 24 separates old from new. Checking each atom shows
        // that the selection is exactly the new ones, which the count alone would not.
        for (std::size_t i = 0; i < model.GetAtoms().size(); ++i)
            EXPECT_EQ(model.IsAtomSelected(model.GetAtoms()[i], true), c.selected > 0 && i >= 24)
                << c.what << ", atom " << i;
    }
}

TEST_F(ViewClipboard, ACopyPastedIntoAnEmptyControlIsTheSameStructure) {
    ComPtr<CVeranthCtrl> source = Embed({{u"SRC", u"caffeine.tbl"}});
    ComPtr<CVeranthCtrl> target = Embed({{u"VIEWONLY", u"false"}});
    ASSERT_EQ(target->GetModel()->GetAtoms().size(), 0u);
    // The copy takes the selection, so command 33290 selects everything before 57634 copies. The
    // source is view-only, which does not prevent copying.
    ViewOf(*source).OnCommand(33290);
    ViewOf(*source).OnCommand(57634);
    ASSERT_TRUE(ui::SystemDataClipboard().IsFormatAvailable(GetVeranthClipboardFormat()));
    ViewOf(*target).OnCommand(57637);
    EXPECT_EQ(target->GetModel()->GetAtoms().size(), 24u);
    const std::string inchi = InChIOf(*source);
    // Checking the formula first keeps the comparison below from passing on two equal but empty or
    // wrong texts.
    EXPECT_NE(inchi.find("InChI=1S/C8H10N4O2"), std::string::npos) << inchi;
    EXPECT_EQ(InChIOf(*target), inchi);
    EXPECT_EQ(target->GetModel()->GetUndoSystem().GetUndoName(), "Paste structure");
    ViewOf(*target).OnCommand(57643);
    EXPECT_EQ(target->GetModel()->GetAtoms().size(), 0u) << "the paste undoes as one step";

    // Copy as SMILES puts text that pastes back into the same structure.
    ViewOf(*source).OnCommand(33286);
    const std::optional<std::string> smiles = ui::SystemDataClipboard().GetData(ui::CF_TEXT);
    ASSERT_TRUE(smiles);
    ComPtr<CVeranthCtrl> third = Embed({{u"VIEWONLY", u"false"}});
    ViewOf(*third).OnCommand(57637);
    // Caffeine has 14 heavy atoms and 10 hydrogens. SMILES normally leaves the hydrogens implied,
    // so reaching 24 means that the paste added them.
    EXPECT_EQ(third->GetModel()->GetAtoms().size(), 24u) << *smiles;
}

TEST_F(ViewClipboard, TextInEachReadableFormatReachesItsReader) {
    const std::string molfile = ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/host/ethanol.mol");
    // The counts are lower bounds, because hydrogens may be added to what the text names: "CCO"
    // names 3 atoms and "Ph" stands for a ring of 6 carbons.
    struct Case {
        std::string text;
        std::size_t atoms;
        const char* what;
    } cases[] = {
        {"CCO", 3, "SMILES"},
        {"Ph", 6, "a typed label"},
        {molfile, 3, "a molfile through the structure import"},
        {ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/host/charged_ethanol.vrxml"), 9, "an XML model"}};
    for (const Case& c : cases) {
        ComPtr<CVeranthCtrl> control = Embed({{u"VIEWONLY", u"false"}});
        // Every text is offered under the same plain text format, so the reader has to be chosen
        // from the content.
        PutText(c.text);
        ViewOf(*control).OnCommand(57637);
        EXPECT_GE(control->GetModel()->GetAtoms().size(), c.atoms) << c.what;
    }
}

// SMILES pasted into a model that has atoms lands beside them along x; the paste that keeps coordinates
// leaves the new atoms where the text put them, as in an empty control.
TEST_F(ViewClipboard, APasteLandsBesideTheModelUnlessItKeepsCoordinates) {
    // Collects the x coordinates from the given index to the end; with the old atom count as the
    // index it gives just the pasted atoms.
    auto xOf = [](CVeranthCtrl& c, std::size_t from) {
        std::vector<double> x;
        const std::vector<Atom*>& atoms = c.GetModel()->GetAtoms();
        for (std::size_t i = from; i < atoms.size(); ++i)
            x.push_back(atoms[i]->GetXYZ().x);
        return x;
    };
    PutText("CCO");
    // The empty control gives the reference: the coordinates as the text's reader made them, with
    // no model to be moved away from.
    ComPtr<CVeranthCtrl> empty = Embed({{u"VIEWONLY", u"false"}});
    ViewOf(*empty).OnCommand(57637);
    const std::vector<double> asRead = xOf(*empty, 0);
    ASSERT_FALSE(asRead.empty());

    ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}, {u"VIEWONLY", u"false"}});
    const std::vector<double> old = xOf(*control, 0);
    // The right edge of the old atoms is never taken as less than 0, even if they all lie at
    // negative x.
    const double largest = std::max(0.0, *std::max_element(old.begin(), old.end()));
    const double smallest = *std::min_element(asRead.begin(), asRead.end());
    ViewOf(*control).OnCommand(57637);
    const std::vector<double> beside = xOf(*control, old.size());
    ASSERT_EQ(beside.size(), asRead.size());
    // All new atoms move by one common shift. With the old edge at 4 and the leftmost new atom at
    // -1.5 the shift is 4 + 1 + 1.5 = 6.5, which puts that atom at 5, one unit past the edge. If
    // the new atoms already start beyond the edge, the shift is just 1.
    for (std::size_t i = 0; i < beside.size(); ++i)
        EXPECT_NEAR(beside[i], asRead[i] + largest + 1 - std::min(smallest, largest), 1e-9) << i;
    EXPECT_EQ(xOf(*control, 0).front(), old.front()) << "the old atoms stay";
    ViewOf(*control).OnCommand(57643);
    EXPECT_EQ(xOf(*control, 0), old) << "one undo step";

    // The clipboard still holds "CCO" and the undo has restored the old count, so old.size() is
    // again the index of the first pasted atom. No shift is added, hence the exact comparison.
    ViewOf(*control).OnCommand(33292);
    EXPECT_EQ(xOf(*control, old.size()), asRead) << "kept coordinates";
}

// Paste and paste keeping coordinates are offered while the view has the keyboard focus only when the
// clipboard holds a format a paste reads and the document may change; with the focus elsewhere they go to
// that window and stay enabled.
TEST_F(ViewClipboard, PasteIsEnabledForTheFormatsAPasteReads) {
    ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}, {u"VIEWONLY", u"false"}});
    ComPtr<CVeranthCtrl> viewOnly = Embed({{u"SRC", u"caffeine.tbl"}});
    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    struct Case {
        std::uint32_t format; // 0: an empty clipboard
        bool enabled;
    } cases[] = {
        {ui::CF_TEXT, true},
        {ui::CF_METAFILEPICT, true},
        {ui::CF_ENHMETAFILE, true},
        {GetPlexaneClipboardFormat(), true},
        {GetVeranthClipboardFormat(), true},
        {clipboard.RegisterFormat("Embedded Object"), true},
        {clipboard.RegisterFormat("Embed Source"), true},
        {clipboard.RegisterFormat("Veranth"), true},
        {clipboard.RegisterFormat("Native"), false},
        {ui::CF_DIB, false},
        {0, false},
    };
    // The state depends on the focus, so the view gets it before each query. A command for which
    // the view gives no state counts as disabled.
    auto enabled = [](CVeranthCtrl& c, std::uint32_t id) {
        ui::Windows().SetFocus(ViewOf(c).GetWindow());
        const std::optional<ui::CommandState> state = ViewOf(c).UpdateCommandState(id);
        return state && state->enabled;
    };
    for (const Case& c : cases) {
        // Every format carries the same four bytes, so a difference in the answer comes from the
        // format alone and not from the data.
        if (c.format)
            Put(c.format, "data");
        else
            clipboard.Reset();
        for (std::uint32_t id : {57637u, 33292u}) {
            EXPECT_EQ(enabled(*control, id), c.enabled) << c.format << ", command " << id;
            EXPECT_FALSE(enabled(*viewOnly, id)) << "view-only, " << c.format;
        }
    }
    ui::Windows().SetFocus(ui::kNoWindow);
    const std::optional<ui::CommandState> elsewhere = ViewOf(*control).UpdateCommandState(57637);
    EXPECT_TRUE(elsewhere && elsewhere->enabled) << "the focus elsewhere";
}

TEST_F(ViewClipboard, HostileDataGivesNothingAndKeepsTheModel) {
    ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}, {u"VIEWONLY", u"false"}});
    PartModel& model = *control->GetModel();
    const std::string before = InChIOf(*control);
    const std::size_t steps = model.GetUndoSystem().GetUndoCount();
    // The noise comes from a fixed multiplication that wraps in unsigned arithmetic, so it is the
    // same bytes on every run and a failure can be repeated.
    std::string noise;
    for (int i = 0; i < 4000; ++i)
        noise.push_back(static_cast<char>((i * 2654435761u) >> 13));
    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    // The second "Native" block is well formed as a record: 3 + 8 + 100 = 111 bytes, with a length
    // that fits. Its payload is noise, so this offer tests the reading of the model and not the
    // length check.
    const std::pair<std::uint32_t, std::string> offers[] = {
        {ui::CF_TEXT, "#$%^ not a structure"},
        {ui::CF_TEXT, noise},
        {GetVeranthClipboardFormat(), "<?xml version=\"1.0\"?><vrxml><atom"},
        {GetPlexaneClipboardFormat(), noise},
        {clipboard.RegisterFormat("Native"), std::string(20, '.') + Record(noise.substr(0, 100), 0xFFFFFFF8)},
        {clipboard.RegisterFormat("Native"), std::string(3, '.') + Record(noise.substr(0, 100), 100)},
        {ui::CF_METAFILEPICT, std::string(12, '\xFF')},
        {ui::CF_METAFILEPICT, LittleEndian32(8) + LittleEndian32(-1) + LittleEndian32(INT32_MIN) + noise},
        {ui::CF_ENHMETAFILE, noise},
    };
    // One control takes all the offers in turn, so the structure and undo count compared after the
    // loop cover the traces of every attempt together.
    for (const auto& [format, bytes] : offers) {
        ASSERT_TRUE(clipboard.Open(ui::kNoWindow));
        clipboard.Empty();
        clipboard.SetData(format, bytes);
        clipboard.Close();
        // Calling the paste directly gives its answer, which the tests that go through OnCommand
        // do not look at.
        EXPECT_FALSE(PasteInto(ViewOf(*control), clipboard)) << format;
        EXPECT_EQ(model.GetAtoms().size(), 24u) << format;
    }
    EXPECT_EQ(InChIOf(*control), before);
    EXPECT_EQ(model.GetUndoSystem().GetUndoCount(), steps) << "an empty paste step is dropped";
    // A view-only document ignores a paste even of good data.
    PutText("CCO");
    ComPtr<CVeranthCtrl> viewOnly = Embed({{u"SRC", u"caffeine.tbl"}});
    EXPECT_FALSE(PasteInto(ViewOf(*viewOnly), clipboard));
    EXPECT_EQ(viewOnly->GetModel()->GetAtoms().size(), 24u);
    // This is the counter-check: the clipboard is unchanged, so the refusal just before came from
    // the view-only document and not from the text.
    EXPECT_TRUE(PasteInto(ViewOf(*control), clipboard))
        << "the same text pastes where the document may change";
}

TEST_F(ViewClipboard, ACopyThatFailsLeavesTheClipboardAsItWas) {
    ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}});
    PutText("kept");
    // A filter that fails part-way: its data is made before the clipboard is touched, so nothing is lost.
    ViewOf(*control).OnCommand(33290);
    // Writes four bytes and then returns an error code, so a caller that ignored the code would
    // have "half" to put on the clipboard.
    struct HalfWriter : TableFormat {
        HalfWriter() : TableFormat(TableFormat::Kind::Text, kTextMime, u"tbl") {}
        ErrCode WriteDocumentDefault(HVWDocument&, HVWStorageRecord& stream) override {
            stream.Write("half", 4);
            return 1003;
        }
    } halfWriter;
    EXPECT_FALSE(CopyThroughFilter(ViewOf(*control), halfWriter, ui::CF_TEXT));
    const std::optional<std::string> held = ui::SystemDataClipboard().GetData(ui::CF_TEXT);
    ASSERT_TRUE(held);
    // Only the start is compared, because PutText stores a zero and further bytes after the text.
    EXPECT_EQ(held->substr(0, 4), "kept");
    // A clipboard that cannot be opened: the copy answers false and changes nothing.
    ui::SystemDataClipboard().failOpen = true;
    InChIFilter filter;
    EXPECT_FALSE(CopyThroughFilter(ViewOf(*control), filter, ui::CF_TEXT));
    EXPECT_EQ(ui::SystemDataClipboard().GetData(ui::CF_TEXT)->substr(0, 4), "kept");
    EXPECT_TRUE(CopyThroughFilter(ViewOf(*control), filter, ui::CF_TEXT));
    EXPECT_EQ(ui::SystemDataClipboard().GetData(ui::CF_TEXT)->substr(0, 9), "InChI=1S/");
}

TEST_F(ViewClipboard, TheHtmlCopyEmbedsTheModelInAPage) {
    ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}});
    // The select-all has to come before the HTML copy, which like the other copies works on the
    // selection.
    ViewOf(*control).OnCommand(33290);
    ViewOf(*control).OnCommand(33294);
    const std::optional<std::string> html = ui::SystemDataClipboard().GetData(GetHtmlClipboardFormat());
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("<object classid=\"CLSID:48B73950-A08F-4DB5-9C12-E0622186E4DF\" width=\"400\""),
              std::string::npos);
    EXPECT_NE(html->find("<param name=\"SRC\" value=\"data:"), std::string::npos);
    // The start mark with its line end is 23 characters, so the search begins at the fragment's
    // first character. The first line feed found must be the one just before the end mark, and the
    // + 1 steps over its carriage return.
    EXPECT_EQ(html->find('\n', html->find("<!--StartFragment -->\r\n") + 23),
              html->find("\r\n<!--EndFragment") + 1)
        << "the model's line feeds are escaped inside the fragment";
}

} // namespace
