#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/building/ModelLabelParser.h"
#include "model/containers/ViewableModel.h"
#include "platform/ErrorCodes.h"
#include "tests/forcefield/LabelTablesFixture.h"

namespace {

class LabelParser : public LabelTablesFixture {
protected:
    // The tree as text: a leaf is its symbol with its charge and free valence ("N+1:4"), a group its
    // children in brackets, a substructure node its name in braces.
    static std::string Describe(const AtomBranch* node) {
        std::string out;
        for (; node; node = node->next) {
            if (!out.empty()) out += ' ';
            if (node->isSubstructure) {
                out += "{" + node->substructureName + "}";
            } else if (node->firstChild || node->symbol.empty()) {
                out += "[" + Describe(node->firstChild) + "]";
            } else {
                out += node->symbol;
                if (node->charge) out += (node->charge > 0 ? "+" : "") + std::to_string(node->charge);
                out += ":" + std::to_string(node->freeValence);
            }
        }
        return out;
    }

    struct Parsed {
        ErrCode err;
        std::int64_t count;
        std::string tree;
    };
    static Parsed Parse(std::string text) {
        if (ErrCode err = label::PrepareLabelText(text)) return {err, 0, ""};
        AtomBranch* head = nullptr;
        std::int64_t count = 0;
        const ErrCode err = label::ParseLabel(text, head, count);
        Parsed result{err, count, Describe(head)};
        FreeBranchList(head);
        return result;
    }
};

TEST_F(LabelParser, LabelsGiveTheirTreeAndAtomCount) {
    struct Case {
        std::string label;
        std::int64_t count;
        std::string tree;
    };
    const Case cases[] = {
        {"CH3", 4, "[C:4 H:1 H:1 H:1]"},
        {"OH", 2, "[O:2 H:1]"},
        {"CH3CH2OH", 9, "[C:4 H:1 H:1 H:1] [C:4 H:1 H:1] [O:2 H:1]"},
        {"C2H5", 7, "C:4 C:4 H:1 H:1 H:1 H:1 H:1"},
        {"(CH2)3", 9, "[[C:4 H:1 H:1]] [[C:4 H:1 H:1]] [[C:4 H:1 H:1]]"},
        {"NH4+", 5, "[N+1:4 H:1 H:1 H:1 H:1]"},
        {"CH5", 6, "C:4 H:1 H:1 H:1 H:1 H:1"},                   // carbon cannot take five hydrogens
        {"+NH4", 5, "N+1:4 H:1 H:1 H:1 H:1"},                    // a sign starts no atom token
        {"NH4+CH3", 9, "N:3 H:1 H:1 H:1 H:1 C+1:5 H:1 H:1 H:1"}, // a saturated atom token must end the text
        {"((OH)", 2, "[[[O:2 H:1]]]"},                           // the outer parenthesis never closes
        {"CH0", 1, "[C:4]"},
        {"O\x96", 1, "O-1:1"}, // an en dash is a minus sign
        {"H2N", 3, "[N:3 H:1 H:1]"},
        {"Cl", 1, "Cl:1"},
        {"CO", 2, "C:4 O:2"},
        {"Co", 1, "Co:0"},
        {"Ac", 1, "Ac:0"}, // an element that is the whole label wins
        {"(Ac)", 1, "[Ac:0]"},
        {"CH2Ac", 9, "[C:4 H:1 H:1] {Ac}"}, // after a token the name of a group wins: acetyl, not actinium
        {"CH2Pr", 13, "[C:4 H:1 H:1] {Pr}"},
        {"CH2(Ac)", 9, "[C:4 H:1 H:1] [{Ac}]"},
        {"CH2Co", 4, "[C:4 H:1 H:1] Co:0"}, // an element that names no group stays the element
        {"Ph", 11, "{Ph}"},                 // the stored group holds its hydrogens
        {"CH2Ph", 14, "[C:4 H:1 H:1] {Ph}"},
        {"COOH", 4, "{COOH}"},                           // a name beats an atom token at the start
        {"CH2\r\nOH", 5, "[C:4 H:1 H:1] [[[O:2 H:1]]]"}, // each line a branch of the lines before
        {"CH2\rOH", 5, "[C:4 H:1 H:1] [[O:2 H:1]]"},
        {"NH3\r\n+", 4, "[N+1:4 H:1 H:1 H:1]"}, // a sign on its own line goes on the line before
        {"C0", 0, ""},                          // a multiplier of 0 builds nothing
        {"C1024", 1024, ""},
        {"O++", 1, "O+2:4"},
        {"O+-", 1, "O:2"},
        {"O-2", 1, "O-2:0"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.label);
        EXPECT_EQ(p.err, 0) << c.label << " " << GetStoredError().text;
        EXPECT_EQ(p.count, c.count) << c.label;
        if (c.count < 100) {
            EXPECT_EQ(p.tree, c.tree) << c.label;
        }
    }
}

TEST_F(LabelParser, HostileLabelsFailBoundedWithAMessage) {
    struct Case {
        std::string label;
        ErrCode err;
        const char* text; // the stored message, when the error is one
    };
    const std::string deep = std::string(500, '(') + "C" + std::string(500, ')');
    const Case cases[] = {
        {"Xx", kErrStored, "\"Xx\" does not begin with a recognized element or substructure name"},
        {"CH3\n", kErrStored, "\"?\" does not begin with a recognized element or substructure name"},
        {"C1025", 1, nullptr},
        {"(CH2)999999", 1, nullptr},
        {"((((C1024)1024)1024)1024)", kErrStored, nullptr},
        {std::string(1025, 'C'), 8, nullptr},
        {std::string("C\0C", 3), 0, nullptr}, // a zero byte ends the text
    };
    for (const Case& c : cases) {
        ResetStoredError();
        const Parsed p = Parse(c.label);
        EXPECT_EQ(p.err, c.err) << c.label.substr(0, 40);
        if (c.text) {
            EXPECT_EQ(GetStoredError().text, c.text);
        }
        if (p.err) {
            EXPECT_EQ(p.count, 0);
        }
    }
    EXPECT_EQ(Parse(deep).count, 1);
    EXPECT_EQ(Parse(std::string(1024, 'C')).count, 1024);
    // Nested multipliers are refused before they are copied out, naming the text.
    Parse("((C1024)1024)1024");
    EXPECT_NE(GetStoredError().text.find("stands for more than 10000 atoms"), std::string::npos);
}

TEST_F(LabelParser, IsValidLabelNeedsAnAtom) {
    ViewableModel model;
    ModelLabelParser parser(model);
    for (const char* good : {"CH3", "Ph", "NH4+", "C1024", "OMe"})
        EXPECT_TRUE(parser.IsValidLabel(good)) << good;
    for (const std::string& bad : {std::string(), std::string("C0"), std::string("Xx"),
                                   std::string(1025, 'C'), std::string("C1025"), std::string("()")})
        EXPECT_FALSE(parser.IsValidLabel(bad)) << bad.substr(0, 20);
}

TEST_F(LabelParser, ChargesAndValences) {
    struct Case {
        const char* text;
        bool ok;
        int charge;
        std::size_t length;
    };
    const Case charges[] = {{"+", true, 1, 1},   {"+2", true, 2, 2},           {"++", true, 2, 2},
                            {"-3", true, -3, 2}, {"+-", true, 0, 2},           {"2-", false, 0, 0},
                            {"+2+", true, 3, 3}, {"+999999999", true, 127, 10}};
    for (const Case& c : charges) {
        int charge = 0;
        std::size_t length = 0;
        EXPECT_EQ(label::ReadCharge(c.text, charge, length), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(charge, c.charge) << c.text;
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
    EXPECT_EQ(label::GetChargeValenceShift("N", 1), 1);
    EXPECT_EQ(label::GetChargeValenceShift("B", -1), 1);
    EXPECT_EQ(label::GetChargeValenceShift("S", -1), -1);
    EXPECT_EQ(label::GetChargeValenceShift("P", 1), 1);
    EXPECT_EQ(label::GetChargeValenceShift("Fe", 2), 0);
    EXPECT_EQ(label::FindMatchingParenthesis("(a(b)c)d"), 7);
    EXPECT_EQ(label::FindMatchingParenthesis("((a)"), -1);
}

} // namespace
