// The clipboard with a system clipboard behind it: what a copy sets reaches the system as one offer when the
// clipboard is closed, text and named formats by their system names; reads come from the system.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/DataClipboard.h"

namespace {

namespace ui = compat::ui;

struct RecordingStore : ui::SystemClipboardStore {
    bool Publish(const std::map<std::string, std::string>& blocks) override {
        offers.push_back(blocks);
        return !refuse;
    }
    bool Offers(const std::string& name) const override { return offered.count(name) != 0; }
    std::optional<std::string> Fetch(const std::string& name) const override {
        const auto it = offered.find(name);
        if (it == offered.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::map<std::string, std::string>> offers;
    std::map<std::string, std::string> offered;
    bool refuse = false;
};

TEST(DataClipboard, ASystemStoreGetsEachCopyAsOneOfferAndServesThePaste) {
    ui::DataClipboard clipboard;
    RecordingStore store;
    clipboard.SetSystemStore(&store);
    const std::uint32_t named = clipboard.RegisterFormat("Veranth Interchange Format");

    ASSERT_TRUE(clipboard.Open(0));
    ASSERT_TRUE(clipboard.Empty());
    ASSERT_TRUE(clipboard.SetData(ui::CF_TEXT, std::string("CCO\0", 4)));
    ASSERT_TRUE(clipboard.SetData(named, "<?xml?>"));
    ASSERT_TRUE(clipboard.SetData(ui::CF_DIB, "picture")); // a standard format the system store does not take
    EXPECT_TRUE(store.offers.empty()) << "nothing is offered while the clipboard is open";
    EXPECT_TRUE(clipboard.Close());
    ASSERT_EQ(store.offers.size(), 1u);
    EXPECT_EQ(store.offers[0],
              (std::map<std::string, std::string>{{"", std::string("CCO\0", 4)},
                                                  {"Veranth Interchange Format", "<?xml?>"}}));

    // Opened and closed without a change: the system's clipboard (another program's data) is left alone.
    ASSERT_TRUE(clipboard.Open(0));
    EXPECT_TRUE(clipboard.Close());
    EXPECT_EQ(store.offers.size(), 1u);

    // Reads are the system's, not what this process set last.
    store.offered = {{"", "c1ccccc1"}};
    EXPECT_TRUE(clipboard.IsFormatAvailable(ui::CF_TEXT));
    EXPECT_EQ(clipboard.GetData(ui::CF_TEXT), "c1ccccc1");
    EXPECT_FALSE(clipboard.IsFormatAvailable(named));
    EXPECT_FALSE(clipboard.GetData(ui::CF_DIB).has_value());

    // A system that refuses the offer makes the copy fail.
    store.refuse = true;
    ASSERT_TRUE(clipboard.Open(0));
    ASSERT_TRUE(clipboard.Empty());
    EXPECT_FALSE(clipboard.Close());
}

} // namespace
