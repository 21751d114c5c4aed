/*
 * Checks the request that a message box call leaves in the headless UI backend, which records it
 * for inspection.
 */
#include "hvutil/ShowMessageBox.h"

#include <gtest/gtest.h>

#include "compat/ui/HeadlessBackend.h"

namespace {

TEST(ShowMessageBox, ShowsAnOwnerlessOkBoxWithTheTexts) {
    compat::ui::HeadlessBackend& backend = compat::ui::Headless();
    // Boxes recorded earlier would break the count of one asserted below.
    backend.Reset();
    hv::ShowMessageBox("Bad value \xB0", "Check");
    ASSERT_EQ(backend.messageBoxes.size(), 1u);
    const compat::ui::MessageBoxRequest& shown = backend.messageBoxes[0].request;
    EXPECT_EQ(shown.owner, compat::ui::kNoWindow);
    EXPECT_EQ(shown.style, compat::ui::MB_OK);
    EXPECT_EQ(shown.text, u"Bad value \u00B0"); // ANSI text shown as the character it stands for
    EXPECT_EQ(shown.caption, u"Check");
    backend.Reset();
}

} // namespace
