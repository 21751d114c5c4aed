/*
 * Checks how resources are found by type code, type text, id and name, and how the string table,
 * dialog templates and overlay answer. A failed lookup shows twice, as a null or empty result and
 * as a last-error value, so the tests check both. The overlay and the last error outlive a single
 * call, which is why the fixture zeroes the error before a test and removes the overlay after it.
 */
#include "compat/resources/Resources.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/resources/LastError.h"

namespace res = compat::res;

namespace {

// Type codes hold four ASCII characters with the first in the highest byte: 'E' is 0x45, 'S' 0x53,
// 'T' 0x54, 'R' 0x52.
constexpr std::uint32_t kEstr = 0x45535452; // "ESTR"
constexpr std::uint32_t kStri = 0x53545249; // "STRI"

// The length comes from size, so the data needs no terminator. The entry must not be null.
std::string Bytes(const res::ResourceEntry* e) {
    return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override { compat::SetLastError(0); }
    void TearDown() override { res::SetOverlay({}); }
};

TEST_F(Resources, FindsByIdAndByName) {
    const res::ResourceEntry* e = res::Find(kEstr, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Bytes(e), "the system cannot find the file specified");
    e = res::Find(kEstr, "ZERO");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Bytes(e), "an unexpected error has occurred");
    EXPECT_EQ(compat::LastError(), 0);
}

TEST_F(Resources, MissingResourceSetsTheSystemErrors) {
    struct Case {
        std::uint32_t type;
        std::uint16_t id;
        const char* name;
        int error;
    };
    const Case cases[] = {
        {kEstr, 35, nullptr, res::kErrResourceNameNotFound}, // gap in the table
        {kEstr, 0, nullptr, res::kErrResourceNameNotFound},  // "ZERO" is a name, not id 0
        {kEstr, 0, "zero", res::kErrResourceNameNotFound},   // names match exactly
        {kStri, 1, nullptr, res::kErrResourceNameNotFound},
        {0x4E4F4E45, 1, nullptr, res::kErrResourceTypeNotFound}, // "NONE"
        {0x4E4F4E45, 0, "ZERO", res::kErrResourceTypeNotFound},
    };
    for (const Case& c : cases) {
        // Cleared in each round, or the error of the previous case could satisfy this one.
        compat::SetLastError(0);
        // A non-null name picks the lookup by name and the id is then ignored; otherwise the id is
        // used.
        const res::ResourceEntry* e = c.name ? res::Find(c.type, c.name) : res::Find(c.type, c.id);
        EXPECT_EQ(e, nullptr) << c.id;
        EXPECT_EQ(compat::LastError(), c.error) << c.id;
    }
}

TEST_F(Resources, StringTableAsUtf16) {
    EXPECT_EQ(res::LoadString(20129), std::u16string(u" while "));
    EXPECT_FALSE(res::LoadString(1));
    EXPECT_EQ(compat::LastError(), res::kErrResourceNameNotFound);
}

TEST_F(Resources, DialogTemplates) {
    const res::DialogTemplate* d = res::FindDialog(31000);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width, 216);
    EXPECT_EQ(d->height, 87);
    EXPECT_EQ(d->caption, nullptr);
    ASSERT_EQ(d->controlCount, 3u);
    EXPECT_STREQ(d->controls[0].text, "Sorry, an error occurred^2 (^0).");
    EXPECT_EQ(d->controls[2].id, 2);
    EXPECT_EQ(d->controls[2].x, 140);
    EXPECT_EQ(res::FindDialog(9), nullptr);
}

TEST_F(Resources, TypesByTextMatchWithoutRegardToCase) {
    // Static storage keeps the entries valid for as long as the overlay is set.
    static const unsigned char kText[] = {'i', 'n', 'd', 'x'};
    // The first entry has code 0 and is known by its text; the second has a code and leaves the
    // text out.
    static const res::ResourceEntry kOverlay[] = {
        {0, 1, nullptr, kText, sizeof kText, nullptr, "LIST_HASH"},
        {0x54455354, 5, nullptr, kText, sizeof kText, nullptr}, // "TEST"
    };
    res::SetOverlay(kOverlay);
    struct Case {
        const char* type;
        std::uint16_t id;
        bool found;
        int error;
    };
    // "tEsT" is found although its entry has no text, because the bytes of its code spell TEST.
    // "LIST_HAS" and "TES" show that a prefix does not match.
    const Case cases[] = {
        {"List_HASH", 1, true, 0},
        {"list_hash", 1, true, 0},
        {"tEsT", 5, true, 0},
        {"LIST_HASH", 2, false, res::kErrResourceNameNotFound},
        {"LIST_HAS", 1, false, res::kErrResourceTypeNotFound},
        {"TES", 5, false, res::kErrResourceTypeNotFound},
        {"\x05", 1, false, res::kErrResourceTypeNotFound}, // standard types have no text
    };
    for (const Case& c : cases) {
        compat::SetLastError(0);
        const res::ResourceEntry* e = res::FindByTypeName(c.type, c.id);
        EXPECT_EQ(e != nullptr, c.found) << c.type;
        // Keeps a failed lookup from being dereferenced when the expectation above has already
        // failed.
        if (e) {
            EXPECT_EQ(Bytes(e), "indx");
        }
        EXPECT_EQ(compat::LastError(), c.error) << c.type;
    }
    // A type held by text is never found by code, even by the code 0.
    EXPECT_EQ(res::Find(0, 1), nullptr);
    // The module's own templates: the index and one template.
    res::SetOverlay({});
    EXPECT_NE(res::FindByTypeName("List_HASH", 1), nullptr);
    EXPECT_NE(res::FindByTypeName("List", 34), nullptr);
}

TEST_F(Resources, OverlayIsSearchedFirstAndCanAddTypes) {
    static const unsigned char kText[] = {'m', 'i', 'n', 'e'};
    static const res::ResourceEntry kOverlay[] = {
        {kEstr, 2, nullptr, kText, sizeof kText, nullptr},
        {0x54455354, 5, nullptr, kText, sizeof kText, nullptr}, // "TEST"
    };
    res::SetOverlay(kOverlay);
    EXPECT_EQ(Bytes(res::Find(kEstr, 2)), "mine");
    EXPECT_EQ(Bytes(res::Find(0x54455354, 5)), "mine");
    // Id 3 is not in the overlay, so the search goes on to the built-in entries of the same type.
    EXPECT_NE(res::Find(kEstr, 3), nullptr);
    // The type exists through the overlay alone, so a missing id counts as a missing name, not a
    // missing type.
    EXPECT_EQ(res::Find(0x54455354, 6), nullptr);
    EXPECT_EQ(compat::LastError(), res::kErrResourceNameNotFound);
    res::SetOverlay({});
    // The overlay had hidden the built-in entry without replacing it.
    EXPECT_EQ(Bytes(res::Find(kEstr, 2)), "the system cannot find the file specified");
}

} // namespace
