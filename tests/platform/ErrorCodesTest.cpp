/*
 * Checks how error codes turn into message text and alert dialogs. The message table is first
 * compared with a list of ids, then single codes are looked up, among them kErrStored, which
 * stands for a code and text saved beforehand by SetErrorText and its relatives. The Report
 * functions put such a message into a dialog, which the headless backend records for the tests to
 * inspect. The stored error, the alert parameters and the backend outlive a single test, so the
 * fixture resets them, and some tests reset the backend again between dialogs.
 */
#include "platform/ErrorCodes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "compat/resources/LastError.h"
#include "compat/resources/ResourceTable.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/MessageBox.h"
#include "platform/Alerts.h"
#include "platform/IndexedStrings.h"

namespace ui = compat::ui;

namespace {

// Expected for codes without an entry of their own. When the low 16 bits are not zero, the whole
// signed code follows in parentheses, so 35 gives this text plus " (35)".
const std::u16string kGeneric = u"an unexpected error has occurred";

class ErrorCodes : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStoredError();
        ResetAlertParams();
        ui::Headless().Reset();
    }
    // The main window is cleared as well because one test registers its own, and a later test
    // would otherwise inherit that handle.
    void TearDown() override {
        ResetStoredError();
        ui::Headless().Reset();
        SetFrameworkMainWindow(0);
    }
    // Refers to the same backend that SetUp resets, so its dialogs list holds what was shown since
    // the latest Reset.
    ui::HeadlessBackend& backend = ui::Headless();
};

// The ids of the numbered error messages, as ranges.
std::set<int> ListedErrorIds() {
    // Both bounds are inclusive, so {36, 36} is one id. The gaps matter too: 35 is left out, and
    // MessagesOfCodes expects the generic text for it.
    const std::vector<std::pair<int, int>> ranges = {
        {1, 34},      {36, 36},     {38, 39},     {50, 72},     {80, 80},     {82, 89},     {100, 114},
        {117, 162},   {164, 164},   {167, 167},   {170, 170},   {173, 174},   {180, 180},   {182, 183},
        {186, 203},   {205, 210},   {212, 212},   {214, 215},   {230, 234},   {240, 240},   {254, 255},
        {259, 259},   {266, 267},   {275, 278},   {282, 282},   {288, 288},   {298, 298},   {317, 317},
        {487, 487},   {534, 536},   {994, 999},   {1001, 1022}, {1051, 1078}, {1100, 1132}, {1200, 1222},
        {1300, 1338}, {1340, 1394}, {1400, 1449}, {1500, 1503}, {1700, 1728}, {1730, 1730}, {1732, 1737},
        {1739, 1775}, {1777, 1816}, {1898, 1906}, {2202, 2202}, {2250, 2250}, {2401, 2401}, {2404, 2404},
        {6118, 6118}};
    std::set<int> ids;
    for (auto [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            ids.insert(id);
    return ids;
}

TEST_F(ErrorCodes, MessageTableHoldsExactlyTheListedEntries) {
    const std::uint32_t estr = MakeFourCC("ESTR");
    std::set<int> ids;
    int named = 0;
    for (std::size_t i = 0; i < compat::res::kResourceCount; ++i) {
        const compat::res::ResourceEntry& e = compat::res::kResourceTable[i];
        if (e.type != estr) continue;
        // The one named entry is counted apart and skipped, so its id does not end up in the set
        // of numbered messages.
        if (e.name) {
            EXPECT_STREQ(e.name, "ZERO");
            ++named;
            continue;
        }
        // insert reports false for an id that is already in the set, which catches duplicates that
        // the set comparison below would hide.
        EXPECT_TRUE(ids.insert(e.id).second) << e.id;
        // Shown inside sentences: lower-case start, no closing full stop.
        ASSERT_GT(e.size, 0u) << e.id;
        // The size had to be checked first: for an empty entry, e.size - 1 in the next check would
        // wrap around and index far outside the data.
        EXPECT_TRUE(std::islower(e.data[0])) << e.id;
        EXPECT_NE(e.data[e.size - 1], '.') << e.id;
    }
    EXPECT_EQ(named, 1);
    // The fixed count also guards the list itself: dropping an id from both the table and
    // ListedErrorIds would still satisfy the comparison that follows.
    EXPECT_EQ(ids.size(), 575u);
    EXPECT_EQ(ids, ListedErrorIds());
}

TEST_F(ErrorCodes, MessagesOfCodes) {
    struct Case {
        ErrCode code;
        std::u16string expected;
    };
    // The lookup uses the low 16 bits, but the number shown is the full signed code: 0x80004005
    // has no entry for 0x4005 and is printed as -2147467259.
    const std::vector<Case> cases = {
        {1, u"an error has occured"},
        {2, u"the system cannot find the file specified"},
        {5, u"access is denied"},
        {13, u"the data is invalid"},
        {38, u"this file is damaged"},
        {87, u"a Windows error has occurred (87)"},
        {120, u"an application was asked to do something that it did not know how to do"},
        {1003, u"cannot complete this function"},
        {1804, u"the specified datatype is invalid"},
        {1814, u"the specified resource name can not be found in the image file"},
        {0, kGeneric},
        {65536, kGeneric},                                         // low 16 bits 0 select the generic entry
        {65536 + 2, u"the system cannot find the file specified"}, // only the low 16 bits count
        {35, kGeneric + u" (35)"},
        {4321, kGeneric + u" (4321)"},
        {ErrBadVersion(), kGeneric + u" (1482057074)"},
        {ErrCancelled(), kGeneric + u" (1131307884)"},
        {static_cast<ErrCode>(0x80004005u), kGeneric + u" (-2147467259)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetErrorMessage(c.code), c.expected) << c.code;
}

TEST_F(ErrorCodes, StoredErrorMessageAndLastErrorCleared) {
    EXPECT_EQ(SetErrorText(38, "caf\xE9 broken"), kErrStored);
    // Planted so that the check after the lookup can prove that GetErrorMessage sets the last
    // error back to 0.
    compat::SetLastError(1814);
    EXPECT_EQ(GetErrorMessage(kErrStored), u"caf\u00e9 broken");
    EXPECT_EQ(compat::LastError(), 0);
    // True because the stored code is 38; the test looks through kErrStored at the code behind it.
    EXPECT_TRUE(IsErrEndOfData(kErrStored));

    // 1000 keeps the stored code and replaces only the text.
    SetErrorText(kErrStored, "other");
    EXPECT_EQ(GetStoredError().code, 38);
    EXPECT_EQ(GetStoredError().text, "other");
    // Wide text is stored as single bytes, so the accented letter comes back as E9.
    SetErrorTextW(ErrInvalidData(), u"wide \u00e9");
    EXPECT_EQ(GetStoredError().code, 13);
    EXPECT_EQ(GetStoredError().text, "wide \xE9");
}

TEST_F(ErrorCodes, ErrorTextFromList) {
    // Calling this already stores a code and a text; the returned value only points to them.
    EXPECT_EQ(ErrNothingSelected(), kErrStored);
    EXPECT_EQ(GetStoredError().code, kErrCodeNothingSelected);
    EXPECT_EQ(GetErrorMessage(kErrStored), u"there is nothing selected");

    // Passing kErrStored swaps the text for item 1 of list 2 and leaves the code from the previous
    // call in place.
    EXPECT_EQ(SetErrorTextFromList(kErrStored, 2, 1), kErrStored);
    EXPECT_EQ(GetStoredError().code, kErrCodeNothingSelected);
    EXPECT_EQ(GetStoredError().text, "you have specified an object that cannot be modified");

    SetErrorTextFromList(ErrNotFound(), 2, 9); // missing item: an empty text
    EXPECT_EQ(GetStoredError().code, ErrNotFound());
    EXPECT_EQ(GetStoredError().text, "");
}

TEST_F(ErrorCodes, ReportErrorShowsNothingForSuccessAndCancel) {
    // The result tells whether there was an error, not whether a dialog appeared: success gives
    // false, while a cancel gives true and stays silent.
    EXPECT_FALSE(ReportError(0, 510));
    EXPECT_TRUE(ReportError(ErrCancelled(), 510));
    // A cancel hidden behind kErrStored must be recognised by its stored code, or an alert would
    // show "cancelled".
    SetErrorText(ErrCancelled(), "cancelled");
    EXPECT_TRUE(ReportError(kErrStored, 510));
    EXPECT_FALSE(ReportErrorCode(0));
    EXPECT_FALSE(ReportErrorInContext(0, 31000, 2, 3));
    EXPECT_FALSE(ReportOperationError(20129, 0));
    EXPECT_TRUE(backend.dialogs.empty());
}

TEST_F(ErrorCodes, ReportErrorCodeShowsStopAlertCentred) {
    ui::WindowHandle parent = backend.AddWindow({0, 0, 600, 400});
    backend.SetActiveWindow(parent);
    SetFrameworkMainWindow(parent);
    EXPECT_TRUE(ReportErrorCode(2));
    ASSERT_EQ(backend.dialogs.size(), 1u);
    const ui::ShownDialog& d = backend.dialogs[0];
    EXPECT_EQ(d.templateId, 510);
    EXPECT_EQ(d.caption, u"Alert");
    EXPECT_EQ(d.controls[0].text, u"Sorry, the system cannot find the file specified.");
    EXPECT_EQ(d.icon, ui::kIconHand);
    // Centred in the 600 by 400 parent: (600 - 324) / 2 is 138, and (400 - 141) / 2 is 129.5, cut
    // to 129.
    EXPECT_EQ(d.rect, (ui::Rect{138, 129, 138 + 324, 129 + 141}));
    EXPECT_EQ(d.owner, parent);
}

TEST_F(ErrorCodes, ReportErrorInContextBuildsTheDetail) {
    struct Case {
        ErrCode code;
        int listId, item;
        std::u16string expected;
    };
    // Item 3 of list 2 supplies "there is nothing selected". Item 7 has no text, so " while " is
    // followed directly by " (" and two spaces remain.
    const std::vector<Case> cases = {
        {38, 0, 0, u"Sorry, an error occurred (this file is damaged)."},
        {38, 65536, 3, u"Sorry, an error occurred (this file is damaged)."}, // low 16 bits 0: no detail
        {13, 2, 3, u"Sorry, an error occurred while there is nothing selected (the data is invalid)."},
        {13, 2, 7, u"Sorry, an error occurred while  (the data is invalid)."},
    };
    for (const Case& c : cases) {
        // Without this reset, dialogs[0] would still be the dialog of the first case.
        backend.Reset();
        EXPECT_TRUE(ReportErrorInContext(c.code, 31000, c.listId, c.item));
        ASSERT_EQ(backend.dialogs.size(), 1u);
        EXPECT_EQ(backend.dialogs[0].controls[0].text, c.expected) << c.listId << " " << c.item;
    }

    backend.Reset();
    SetErrorText(ErrCustomMessage(), "the model has no atoms");
    EXPECT_TRUE(ReportOperationError(20129, kErrStored));
    EXPECT_EQ(backend.dialogs[0].templateId, 31000);
    EXPECT_EQ(backend.dialogs[0].controls[0].text,
              u"Sorry, an error occurred while  while  (the model has no atoms).");
}

TEST_F(ErrorCodes, ReportErrorWithDetailAndMissingDialog) {
    // The detail goes in unchanged right after "occurred", so it has to bring its own leading
    // space.
    EXPECT_TRUE(ReportError(5, 31000, " while saving"));
    EXPECT_EQ(backend.dialogs[0].controls[0].text,
              u"Sorry, an error occurred while saving (access is denied).");
    EXPECT_TRUE(ReportError(5, 9)); // no such template: nothing to show, still reported
    // Still the one dialog from the first call, so the second call added nothing.
    EXPECT_EQ(backend.dialogs.size(), 1u);
}

} // namespace
