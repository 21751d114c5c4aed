#include "chemcore/objects/mkErr.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace {

// Builds an error from a format that is not a literal (the tests' own texts).
std::unique_ptr<mkErr> Make(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::unique_ptr<mkErr> error(mkErr::FromFormatV(format, arguments));
    va_end(arguments);
    return error;
}

TEST(mkErrBuild, PrefixOfTheFormatSetsSeverityAndIsRemoved) {
    struct Case {
        const char* format;
        int severity;
        const char* message;
    };
    const Case cases[] = {
        {".w.Careful\n", 2, "Careful"}, // prefix and one trailing line feed removed
        {".E.Broken", 3, "Broken"},     // either case
        {".i.Note", 1, "Note"},
        {".x.Other", 3, ".x.Other"}, // another letter: no prefix, whole text kept
        {"Plain text", 3, "Plain text"},
        {"..", 3, ".."},
        {".\xC9.High bit", 1, "High bit"}, // the letter is taken modulo 128 (0xC9 -> 'I')
        {"", 3, "<Unknown>"},              // an empty message reads "<Unknown>"
        {"Two\n\n", 3, "Two\n"},           // only one line feed is dropped
    };
    for (const Case& c : cases) {
        auto e = Make(c.format);
        EXPECT_EQ(e->m_severity, c.severity) << c.format;
        EXPECT_EQ(e->m_message, c.message) << c.format;
        EXPECT_EQ(e->m_code, kmkErrTextOnly);
        EXPECT_EQ(e->m_next, nullptr);
        EXPECT_EQ(e->m_principal, 0);
    }
}

TEST(mkErrBuild, TextIsNeverTakenAsAFormat) {
    // Text from outside (a label, a file name) keeps its percent signs and prefix-like start as they are.
    const std::string text = ".w.50% of %s %n";
    std::unique_ptr<mkErr> e(mkErr::FromText(text));
    EXPECT_EQ(e->m_message, text);
    EXPECT_EQ(e->m_template, text); // an error made from "%s" keeps its text as template
    EXPECT_EQ(e->m_severity, 3);

    mkErr formatted("Value %d of %s", 7, "x");
    EXPECT_EQ(formatted.m_message, "Value 7 of x");
    EXPECT_EQ(formatted.m_template, "Value %d of %s");

    const std::string longText(5000, 'a');
    mkErr big("%s!", longText.c_str()); // no length limit
    EXPECT_EQ(big.m_message.size(), 5001u);
}

TEST(mkErrBuild, CodedErrorsTakeTheirTextFromTheTable) {
    mkErr e2017(kmkErrDuplicateBond, 4, 9, 1, 2);
    EXPECT_EQ(e2017.m_severity, 3);
    EXPECT_EQ(e2017.m_code, 2017);
    EXPECT_EQ(e2017.m_message, "Bonds 4 and 9 both connect atoms 1 and 2.");
    EXPECT_EQ(e2017.m_template, "Bonds %d and %d both connect atoms %d and %d.");

    mkErr e2020(kmkErrRecursing, "perception");
    EXPECT_EQ(e2020.m_severity, 2);
    EXPECT_EQ(e2020.m_message, "(Program error) Recursing in perception");

    mkErr e2030(2030L); // no prefix: an error
    EXPECT_EQ(e2030.m_severity, 3);
    EXPECT_EQ(e2030.m_message, "Too low on memory!");

    struct Case {
        long code;
        const char* text;
    };
    const Case texts[] = {
        {2000, ".i.No error"},     {2210, ".e.Program error: %s"}, {2019, "<MK Error 2019>"}, // no row
        {2299, "<MK Error 2299>"}, {5000, "Error #5000"},          {1999, "Error #1999"},
    };
    for (const Case& c : texts)
        EXPECT_EQ(mkErrorCodeText(c.code), c.text) << c.code;

    mkErr unknown(2019L);
    EXPECT_EQ(unknown.m_message, "<MK Error 2019>");
    EXPECT_EQ(mkStringTail(unknown.m_message, 5), "2019>");
    EXPECT_EQ(mkStringTail("ab", 5), "ab");

    // Class bits in the top 7 bits give the severity and are not part of the number.
    mkErr classed((2L << 25) | 2016L);
    EXPECT_EQ(classed.m_severity, 2);
    EXPECT_EQ(classed.m_code, 2016);
}

TEST(mkErrBuild, HooksAreConsultedOnlyWhenSet) {
    mkErrCodeTextHook = [](long code) { return std::string(code == 7001 ? ".w.Hooked %d" : "other"); };
    mkErrCreatedHook = [](mkErr* e) { e->m_principal = 5; };
    mkErr hooked(7001L, 3);
    mkErrCodeTextHook = nullptr;
    mkErrCreatedHook = nullptr;
    EXPECT_EQ(hooked.m_message, "Hooked 3");
    EXPECT_EQ(hooked.m_severity, 2);
    EXPECT_EQ(hooked.m_principal, 5);

    mkErrTranslateHook = [](mkErr*, const std::string& text) { return "[" + text + "]"; };
    auto translated = Make(".w.x");
    mkErrTranslateHook = nullptr;
    EXPECT_EQ(translated->m_message, "[.w.x]");
}

// A chain a -> b -> c of three unmarked errors.
struct Chain {
    Chain() {
        head = new mkErr("first");
        head->m_next = new mkErr("second");
        head->m_next->m_next = new mkErr("third");
    }
    ~Chain() { delete head; }
    mkErr* at(int i) const {
        mkErr* e = head;
        while (i-- > 0)
            e = e->m_next;
        return e;
    }
    mkErr* head;
};

TEST(mkErrChain, PrincipalSearchAndMarking) {
    Chain c;
    EXPECT_EQ(c.head->FindPrincipal(true), c.at(2));
    EXPECT_EQ(c.head->FindPrincipal(false), nullptr);
    c.at(2)->m_principal = -1; // demoted: the last unmarked one stands for the chain
    EXPECT_EQ(c.head->FindPrincipal(true), c.at(1));
    c.at(2)->m_principal = 0;

    c.at(2)->SetPrincipal(false, 1);
    EXPECT_EQ(c.head->FindPrincipal(false), c.at(2));
    c.head->SetPrincipal(true, 1); // keeps the existing principal
    EXPECT_EQ(c.head->m_principal, 0);
    EXPECT_EQ(c.at(2)->m_principal, 1);
    c.head->SetPrincipal(false, 1); // demotes it
    EXPECT_EQ(c.at(2)->m_principal, -1);
    EXPECT_EQ(c.head->FindPrincipal(true), c.head);
}

TEST(mkErrChain, CopiesAreDeepAndUnmarked) {
    Chain c;
    c.head->SetPrincipal(false, 1);
    c.at(1)->m_principal = -1;
    mkErr copy(*c.head);
    EXPECT_EQ(copy.m_principal, 0);
    ASSERT_EQ(copy.ChainLength(), 3);
    EXPECT_NE(copy.m_next, c.head->m_next);
    EXPECT_EQ(copy.m_next->m_message, "second");
    EXPECT_EQ(copy.m_next->m_principal, 0);

    mkErr target("target");
    target.m_principal = 1;
    target.m_next = new mkErr("dropped");
    target = *c.at(1);
    EXPECT_EQ(target.m_message, "second");
    EXPECT_EQ(target.m_principal, 1); // the target keeps its marker
    ASSERT_NE(target.m_next, nullptr);
    EXPECT_EQ(target.m_next->m_message, "third");
    EXPECT_NE(target.m_next, c.at(2));
}

TEST(mkErrChain, ValidityRepairsSelfLinksAndRejectsBadChains) {
    mkErr* e = new mkErr("loop");
    e->m_next = e;
    EXPECT_TRUE(mkErr::IsChainValid(e));
    EXPECT_EQ(e->m_next, nullptr);
    delete e;
    EXPECT_FALSE(mkErr::IsChainValid(nullptr));

    alignas(mkErr) unsigned char storage[sizeof(mkErr)];
    auto* dead = new (storage) mkErr("dead");
    dead->~mkErr();
    mkErr head("head");
    head.m_next = reinterpret_cast<mkErr*>(storage);
    EXPECT_FALSE(mkErr::IsChainValid(&head));
    head.m_next = nullptr;
}

TEST(mkErrDeliver, DestinationsDiscardThrowAndCollectNewestFirst) {
    EXPECT_FALSE(mkIsErrorHolder(kmkErrDest_Report));
    EXPECT_FALSE(mkIsErrorHolder(kmkErrDest_Discard));
    EXPECT_FALSE(mkIsErrorHolder(kmkErrDest_Throw));

    EXPECT_FALSE(mkDeliverError(kmkErrDest_Discard, new mkErr("gone")));

    try {
        mkDeliverErrorText(kmkErrDest_Throw, "thrown 100%");
        FAIL() << "no exception";
    } catch (const mkErr2& e) {
        EXPECT_STREQ(e.what(), "thrown 100%");
        mkErr2 copy(e); // the copy owns a copy of its own
        ASSERT_NE(copy.GetError(), nullptr);
        EXPECT_NE(copy.GetError(), e.GetError());
        EXPECT_EQ(copy.GetError()->m_message, "thrown 100%");
    }
    try {
        mkThrowError(nullptr);
    } catch (const mkErr2& e) {
        EXPECT_STREQ(e.what(), "");
        EXPECT_EQ(e.GetError(), nullptr);
    }

    mkErr* holder = nullptr;
    const mkErrDest dest = mkHolderDest(holder);
    EXPECT_TRUE(mkIsErrorHolder(dest));
    EXPECT_FALSE(mkDeliverErrorText(dest, "older"));
    EXPECT_FALSE(mkDeliverErrorCode(dest, kmkErrCouldNotMakeSense));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->m_code, 2016);
    ASSERT_NE(holder->m_next, nullptr);
    EXPECT_EQ(holder->m_next->m_message, "older");

    // A new chain of two goes in front as a whole: new head, its follower, then what was held.
    mkErr* pair = mkWrapError(new mkErr("cause"), kmkErrFaultyOrComplex);
    mkDeliverError(dest, pair);
    ASSERT_EQ(holder->ChainLength(), 4);
    EXPECT_EQ(holder->m_code, 2063);
    EXPECT_EQ(holder->m_next->m_message, "cause");
    EXPECT_EQ(holder->m_next->m_next->m_code, 2016);
    mkDeleteError(&holder);
    EXPECT_EQ(holder, nullptr);

    // A holder whose content is not a live error is overwritten without being touched.
    alignas(mkErr) unsigned char storage[sizeof(mkErr)] = {};
    holder = reinterpret_cast<mkErr*>(storage);
    mkDeliverErrorText(dest, "fresh");
    EXPECT_EQ(holder->m_message, "fresh");
    EXPECT_EQ(holder->m_next, nullptr);
    mkDeleteError(&holder);
}

TEST(mkErrDeliver, AppendToAndWrapText) {
    mkErr* a = new mkErr("a");
    EXPECT_EQ(a->AppendTo(nullptr), a);
    mkErr* b = new mkErr("b");
    EXPECT_EQ(b->AppendTo(a), a);
    EXPECT_EQ(a->m_next, b);
    mkErr* w = mkWrapErrorText(a, ".w.Wrapped %s", "name");
    EXPECT_EQ(w->m_severity, 2);
    EXPECT_EQ(w->m_message, "Wrapped name");
    EXPECT_EQ(w->ChainLength(), 3);
    delete w;
}

} // namespace
