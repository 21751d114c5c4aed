/*
 * Checks that a pop brings back the clip region that was current at the matching push, and that
 * one more pop on the emptied stack leaves both the port's clip and the depth of 0 unchanged.
 */
#include <gtest/gtest.h>

#include "compat/gdi/Gdi.h"
#include "render/DrawingPort.h"
#include "surfaces/ClipStack.h"

namespace {

TEST(ClipStackTest, PopRestoresTheClipOfThePushAndExtraPopsChangeNothing) {
    ResetPortStack();
    DrawingPort port;
    port.SetBitmapSize(20, 20);
    PortSwitcher current(&port);
    const compat::gdi::Region wide(compat::gdi::Rect{0, 0, 20, 20});
    const compat::gdi::Region narrow(compat::gdi::Rect{2, 2, 5, 5});
    port.SetClip(&wide);
    PushClipRegion();
    port.SetClip(&narrow);
    EXPECT_EQ(port.CopyClip(), narrow);
    PopClipRegion();
    EXPECT_EQ(port.CopyClip(), wide);
    PopClipRegion();
    EXPECT_EQ(port.CopyClip(), wide);
    EXPECT_EQ(ClipStackDepth(), 0u);
}

} // namespace
