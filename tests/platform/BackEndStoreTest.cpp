#include "platform/BackEndStore.h"

#include <gtest/gtest.h>

namespace {

TEST(BackEndStoreLineEndings, DetectsFirstBreak) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"", kLineEndingWindows},         {"abc", kLineEndingWindows},   {"a\r\nb", kLineEndingWindows},
        {"a\rb", kLineEndingMac},         {"a\nb", kLineEndingUnix},     {"a\r", kLineEndingMac},
        {"a\r\nb\nc\n", kLineEndingWindows},
    };
    for (const auto& c : cases) {
        BackEndStore store(c.text);
        std::uint32_t code = 0;
        EXPECT_EQ(store.DetectLineEnding(code), 0);
        EXPECT_EQ(code, c.code) << testing::PrintToString(c.text);
        EXPECT_EQ(store.IsWindowsLineEnding(), c.code == kLineEndingWindows);
    }
}

TEST(BackEndStoreLineEndings, ConvertsToCRLF) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\nc", "a\r\nb\nc"},  // first break is CR LF: untouched
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\nb\r\nc", "a\r\nb\r\nc\r\n"},
        {"a\n   ", "a\r\n   \r\n"},
        {"a\n! note", "a\r\n! note\r\n"},
        {std::string(300, 'x') + "\n", std::string(255, 'x') + "\r\n" + std::string(45, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        BackEndStore store(c.in);
        EXPECT_EQ(store.ConvertToCRLF(), 0);
        EXPECT_EQ(store.Data(), c.out) << testing::PrintToString(c.in);
    }
}

// A store whose reads cannot begin keeps its text and reports the error.
class UnreadableStore : public BackEndStore {
public:
    using BackEndStore::BackEndStore;
    ErrCode BeginRead() override { return 5; }
};

TEST(BackEndStoreLineEndings, UnreadableStoreKeepsText) {
    UnreadableStore store("a\nb");
    std::uint32_t code = 1234;
    EXPECT_EQ(store.DetectLineEnding(code), 0);
    EXPECT_EQ(code, 1234u);
    EXPECT_FALSE(store.IsWindowsLineEnding());
    EXPECT_EQ(store.ConvertToCRLF(), 5);
    EXPECT_EQ(store.Data(), "a\nb");
}

}  // namespace
