#include "chemcore/rgroup/mkRGroup.h"

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCompare.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "hvutil/hvArchive.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/ScopedCoreSeams.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A value whose inner molecule is the atoms given (element 243 a clip atom), each atom bonded to the
// first, with one link per clip atom.
mkSuperatom Value(std::initializer_list<int> elements) {
    mkMolecule inner;
    for (int z : elements)
        inner.AppendAtom(mkNewAtom(z, 0, 0, 0));
    for (int i = 1; i < inner.GetNA(); ++i)
        inner.AppendBond(mkNewBond(0, i, 1));
    mkSuperatom value(inner, -1, true);
    for (int i = 0; i < value.GetMolecule().GetNA(); ++i)
        if (value.GetMolecule().GetAtom(i)->m_type == kmkElemConnectionPoint)
            value.AddLink({-1, i, i == 0 ? 1 : 0});
    return value;
}

// A table with one value (a methyl with one clip atom) in each named group.
mkRGroupTable TableOf(std::initializer_list<const char*> names) {
    mkRGroupTable table;
    for (const char* name : names) {
        mkSuperatom methyl = Value({6, kmkElemConnectionPoint});
        table.GetRGroup(table.AddRGroup(name)).AddValue(methyl, 0, -1, false);
    }
    return table;
}

TEST(RGroupTest, NamesFindAndAddGroups) {
    mkRGroupTable table;
    EXPECT_EQ(table.GetName(0), "");
    EXPECT_EQ(table.AddRGroup(""), 0);
    EXPECT_EQ(table.AddRGroup("R"), 0);
    EXPECT_EQ(table.FindRGroup(""), 0);
    EXPECT_EQ(table.AddRGroup("R7"), 1);
    EXPECT_EQ(table.AddRGroup("R7"), 1);
    EXPECT_EQ(table.GetNumGroups(), 2);
    EXPECT_EQ(table.FindRGroup("r7"), -1);
    EXPECT_EQ(table.GetName(1), "R7");
    EXPECT_EQ(table.GetName(5), "R");
}

TEST(RGroupTest, ParsesNames) {
    struct Case {
        const char* name;
        bool ok;
        const char* prefix;
        int number;
    } cases[] = {
        {"R_c", true, "R_", 82},   {"Ra", true, "R", 80},  {"Rz", true, "R", 105}, {"R12", true, "R", 12},
        {"r5", true, "R", 5},      {"A", true, "A", -1},   {"R", true, "R", -1},   {"RX", false, "RX", -1},
        {"Rab", false, "Rab", -1}, {"A_3", true, "A_", 3},
    };
    for (const Case& c : cases) {
        std::string prefix = "?";
        int number = -7;
        EXPECT_EQ(mkParseRGroupName(c.name, prefix, number), c.ok) << c.name;
        EXPECT_EQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
    for (const char* bad : {"", "Q1", "X"}) {
        std::string prefix = "keep";
        int number = 9;
        EXPECT_FALSE(mkParseRGroupName(bad, prefix, number)) << bad;
        EXPECT_EQ(prefix, "keep");
        EXPECT_EQ(number, 9);
    }
}

TEST(RGroupTest, MakesUniqueNames) {
    EXPECT_EQ(mkRGroupTable().MakeUniqueName(), "R1");
    EXPECT_EQ(TableOf({"R1", "R2"}).MakeUniqueName(), "R3");
    EXPECT_EQ(TableOf({"R"}).MakeUniqueName(), "R0");
    EXPECT_EQ(TableOf({"Rb"}).MakeUniqueName(), "R82");
    EXPECT_EQ(TableOf({"r5"}).MakeUniqueName(), "R6");
    EXPECT_EQ(TableOf({"Xy"}).MakeUniqueName(), "1");
    // Against a second table as well: {R1} going into {R1, R2} must not become R2.
    const mkRGroupTable target = TableOf({"R1", "R2"});
    EXPECT_EQ(TableOf({"R1"}).MakeUniqueName(&target), "R3");
    EXPECT_EQ(mkRGroupTable().MakeUniqueName(&target), "R3");
}

TEST(RGroupTest, AddValueFixesAttachmentsTagsAndHydrogenCodes) {
    mkRGroup group;
    mkSuperatom two = Value({6, kmkElemConnectionPoint, kmkElemConnectionPoint});
    EXPECT_EQ(group.AddValue(two, 5, 7, false), 0);
    EXPECT_EQ(group.GetAttachCount(), 2);
    mkSuperatom one = Value({6, kmkElemConnectionPoint});
    EXPECT_THROW(group.AddValue(one, 9, 1, false), std::runtime_error);
    EXPECT_EQ(group.GetNumValues(), 1);
    EXPECT_EQ(group.GetNumTags(), 1);
    EXPECT_EQ(group.GetHCode(1), -1);
    EXPECT_EQ(group.GetTagMap().size(), 1u);

    // A first value without links: no value with links is accepted later.
    mkRGroup bare;
    mkSuperatom none = Value({6});
    bare.AddValue(none, 0, -1, false);
    EXPECT_THROW(bare.AddValue(one, 0, -1, false), std::runtime_error);

    // Hydrogen codes: a clip atom with a plain hydrogen is an explicit hydrogen unless a code is given.
    struct Case {
        std::initializer_list<int> elements;
        int charge, mass, given, expected;
    } cases[] = {
        {{kmkElemConnectionPoint, 1}, 0, 0, -1, 1},  {{1, kmkElemConnectionPoint}, 0, 0, -1, 1},
        {{kmkElemConnectionPoint, 1}, 0, 0, 0, 0},   {{kmkElemConnectionPoint, 1}, 1, 0, -1, -1},
        {{kmkElemConnectionPoint, 1}, 0, 2, -1, -1}, {{kmkElemConnectionPoint, 6}, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        mkSuperatom value = Value(c.elements);
        mkAtom* h = value.GetMolecule().GetAtom(value.GetMolecule().GetAtom(0)->m_type == 1 ? 0 : 1);
        h->m_charge = c.charge;
        h->m_mass = c.mass;
        mkRGroup g;
        g.AddValue(value, 0, c.given, false);
        EXPECT_EQ(g.GetHCode(0), c.expected);
    }
}

TEST(RGroupTest, TagMapStartsOnlyWithANonZeroFirstTag) {
    auto tagsOf = [](std::initializer_list<std::uint32_t> tags) {
        mkRGroup group;
        for (std::uint32_t tag : tags) {
            mkSuperatom value = Value({6, kmkElemConnectionPoint});
            group.AddValue(value, tag, -1, false);
        }
        return group.GetTagMap();
    };
    EXPECT_TRUE(tagsOf({0, 5}).empty());
    const auto map = tagsOf({5, 0, 7, 5});
    EXPECT_EQ(map, (std::map<std::uint32_t, int>{{0, 1}, {5, 0}, {7, 2}}));
}

TEST(RGroupTest, AddValueWithTakeEmptiesTheCallersValue) {
    mkRGroup group;
    mkSuperatom value = Value({6, kmkElemConnectionPoint});
    value.m_aExternalAnchorAtom = 4;
    value.m_label = "kept outside";
    group.AddValue(value, 0, -1, true);
    EXPECT_EQ(value.GetMolecule().GetNA(), 0);
    EXPECT_EQ(value.NumLinks(), 0);
    EXPECT_EQ(value.m_aExternalAnchorAtom, -1);
    EXPECT_EQ(group.GetValue(0).GetMolecule().GetNA(), 2);
    EXPECT_EQ(group.GetValue(0).m_aExternalAnchorAtom, 4);
    EXPECT_EQ(group.GetValue(0).m_label, "");
    EXPECT_EQ(group.GetValue(0).m_type, kmkElemSuperatom);
}

TEST(RGroupTest, RenamesGroupsAndRAtomsAtEveryDepth) {
    mkRGroupTable table = TableOf({"R1", "R"});
    // The value of R1 holds an R atom, an A atom and a carbon labelled "R1", and a nested table.
    mkSuperatom value = Value({6, kmkElemConnectionPoint, 229, 220, 6});
    mkMolecule& inner = value.GetMolecule();
    for (int i = 2; i <= 4; ++i)
        inner.GetAtom(i)->m_label = "R1";
    *inner.GetRGroupTable() = TableOf({"R1"});
    table.GetRGroup(0).AddValue(value, 0, -1, false);

    table.Rename("R1", "R1");
    EXPECT_EQ(table.FindRGroup("R1"), 0);
    table.Rename("R1", "R9");
    EXPECT_EQ(table.FindRGroup("R1"), -1);
    EXPECT_EQ(table.FindRGroup("R9"), 0);
    EXPECT_EQ(table.GetName(0), "R9");
    const mkMolecule& renamed = table.GetRGroup(0).GetValue(1).GetMolecule();
    EXPECT_EQ(renamed.GetAtom(2)->m_label, "R9");
    EXPECT_EQ(renamed.GetAtom(3)->m_label, "R9");
    EXPECT_EQ(renamed.GetAtom(4)->m_label, "R1");
    EXPECT_EQ(renamed.CachedRGroupTable()->GetName(0), "R9");
    table.Rename("", "R7");
    EXPECT_EQ(table.FindRGroup("R7"), 1);
    EXPECT_TRUE(table.Validate(nullptr, kmkErrDest_Discard));

    mkMolecule outer;
    outer.AppendAtom(mkNewAtom(229, 0, 0, 0));
    outer.GetAtom(0)->m_label = "R9";
    EXPECT_EQ(mkRenameRGroupLabels(outer, {{"R9", "R2"}, {"R7", "R8"}}), 1);
    EXPECT_EQ(outer.GetAtom(0)->m_label, "R2");
}

TEST(RGroupTest, MergesIntoEmptyAndFullTables) {
    mkRGroupTable source = TableOf({"R1", "R2"});
    source.AddTie(SetOf({0, 1}));
    source.SetPairs()[3] = {mkSet(8), mkSet(8)};

    mkRGroupTable copy;
    copy.Merge(source, false);
    EXPECT_EQ(source.GetNumGroups(), 2);
    EXPECT_EQ(copy.GetNumGroups(), 2);
    EXPECT_EQ(copy.SetPairs().size(), 1u);

    mkRGroupTable taken;
    taken.Merge(source, true);
    EXPECT_EQ(source.GetNumGroups(), 0);
    EXPECT_EQ(source.GetNumTies(), 0);
    EXPECT_EQ(taken.GetNumTies(), 1);
    EXPECT_EQ(taken.SetPairs().size(), 1u);

    // Into a full table: R2 pools its values, R5 and R6 are new; the tie {R5, R6} follows them to 2 and 3;
    // set pairs are dropped.
    mkRGroupTable target = TableOf({"R1", "R2"});
    mkRGroupTable incoming = TableOf({"R5", "R2", "R6"});
    mkSuperatom twoLinks = Value({6, kmkElemConnectionPoint, kmkElemConnectionPoint});
    incoming.GetRGroup(1).ClearValues();
    incoming.GetRGroup(1) = mkRGroup();
    incoming.GetRGroup(1).AddValue(twoLinks, 4, -1, false);
    incoming.AddTie(SetOf({0, 2}));
    incoming.SetPairs()[1] = {mkSet(8), mkSet(8)};
    target.Merge(incoming, true);
    EXPECT_EQ(incoming.GetNumGroups(), 0);
    ASSERT_EQ(target.GetNumGroups(), 4);
    EXPECT_EQ(target.GetName(2), "R5");
    EXPECT_EQ(target.GetName(3), "R6");
    EXPECT_EQ(target.GetRGroup(1).GetNumValues(), 2);
    EXPECT_EQ(target.GetRGroup(1).GetAttachCount(), 1);
    EXPECT_TRUE(target.GetRGroup(1).GetTagMap().empty());
    ASSERT_EQ(target.GetNumTies(), 1);
    EXPECT_EQ(SetMembers(target.GetTie(0)), (std::vector<int>{2, 3}));
    EXPECT_TRUE(target.SetPairs().empty());
    EXPECT_TRUE(target.Validate(nullptr, kmkErrDest_Discard));
    EXPECT_EQ(target.GetTotalValues(), 5);
}

TEST(RGroupTest, MoleculeMergeRenamesClashesAgainstBothTables) {
    mkMolecule target, source;
    target.AppendAtom(mkNewAtom(6, 0, 0, 0));
    source.AppendAtom(mkNewAtom(229, 0, 0, 0));
    *target.GetRGroupTable() = TableOf({"R1", "R2"});
    *source.GetRGroupTable() = TableOf({"R1"});
    target.MergeRGroupTable(source, false, false);
    const mkRGroupTable& merged = *target.CachedRGroupTable();
    ASSERT_EQ(merged.GetNumGroups(), 3);
    EXPECT_EQ(merged.GetName(2), "R3");
    EXPECT_EQ(merged.GetRGroup(1).GetNumValues(), 1);
    // Without take the source keeps its names.
    EXPECT_EQ(source.CachedRGroupTable()->GetName(0), "R1");

    // Tie mode renames only groups of ties that the target matches in part.
    mkMolecule tied;
    *tied.GetRGroupTable() = TableOf({"R1", "R4"});
    tied.CachedRGroupTable()->AddTie(SetOf({0, 1}));
    mkMolecule into;
    *into.GetRGroupTable() = TableOf({"R1"});
    EXPECT_EQ(SetMembers(mkRGroupTieClashSet(*tied.CachedRGroupTable(), *into.CachedRGroupTable())),
              (std::vector<int>{0, 1}));
    into.MergeRGroupTable(tied, true, true);
    EXPECT_EQ(into.CachedRGroupTable()->GetNumGroups(), 3);
    EXPECT_TRUE(into.CachedRGroupTable()->Validate(nullptr, kmkErrDest_Discard));
}

TEST(RGroupTest, ValidationFindsBrokenTables) {
    mkRGroupTable good = TableOf({"R1", "R2"});
    EXPECT_TRUE(good.Validate(nullptr, kmkErrDest_Discard));
    mkRGroupTable oneMember = good;
    oneMember.AddTie(SetOf({1}));
    EXPECT_FALSE(oneMember.Validate(nullptr, kmkErrDest_Discard));
    mkRGroupTable beyond = good;
    beyond.AddTie(SetOf({0, 2}));
    EXPECT_FALSE(beyond.Validate(nullptr, kmkErrDest_Discard));

    // A value whose link names a missing inner atom fails with its error delivered.
    mkRGroupTable broken = good;
    mkSuperatom bad = Value({6, kmkElemConnectionPoint});
    bad.GetLink(0).aInternalConnectingAtom = 9;
    broken.GetRGroup(0).ClearValues();
    broken.GetRGroup(0).AddValue(bad, 0, -1, false);
    mkErr* held = nullptr;
    EXPECT_FALSE(broken.Validate(nullptr, mkHolderDest(held)));
    EXPECT_NE(held, nullptr);
    mkDeleteError(&held);
}

// A table of named groups without values, group i with i attachment points.
mkRGroupTable EmptyGroups(std::initializer_list<const char*> names) {
    mkRGroupTable table;
    for (const char* name : names) {
        const int g = table.AddRGroup(name);
        table.GetRGroup(g) = mkRGroup(g);
    }
    return table;
}

// The stored bytes of a table.
std::string Stored(mkRGroupTable& table) {
    hvMemoryArchive out(hvArchive::kWriting);
    table.Serialize(out);
    return out.Bytes();
}

// Reads bytes into a table that held something before; the error text, empty when the read succeeded.
std::string ReadStored(const std::string& bytes, mkRGroupTable& table) {
    table = EmptyGroups({"R9"});
    hvMemoryArchive in(hvArchive::kReading, bytes);
    try {
        table.Serialize(in);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(RGroupTest, StoredFormReadsBackByteForByte) {
    // R1 with two values of one link each (tags 7 and 9), R2 without values, the tie {R1, R2}.
    mkRGroupTable table;
    table.AddRGroup("R1");
    table.AddRGroup("R2");
    mkSuperatom methyl = Value({6, kmkElemConnectionPoint}), amino = Value({7, kmkElemConnectionPoint});
    table.GetRGroup(0).AddValue(methyl, 7, kmkRValueExplicitH, false);
    table.GetRGroup(0).AddValue(amino, 9, -1, false);
    table.AddTie(SetOf({0, 1}));
    const std::string bytes = Stored(table);

    // Version 1, the 2-byte tie count (least significant byte first) and the set; the second group's
    // attachment, value and tag counts, the names and no set pairs before the end mark.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x01\x00", 3));
    EXPECT_EQ(bytes.substr(bytes.size() - 20), std::string("\x09\x00\x00\x00"
                                                           "\x00\x00\x00\x00\x00"
                                                           "\x02\x02R1\x02R2\x00$\x01>",
                                                           20));

    mkRGroupTable back;
    EXPECT_EQ(ReadStored(bytes, back), "");
    EXPECT_EQ(Stored(back), bytes);
    EXPECT_EQ(back.Compare(table), 0);
    EXPECT_EQ(back.FindRGroup("R2"), 1);
    EXPECT_EQ(back.GetRGroup(0).GetNumValues(), 2);
    EXPECT_EQ(back.GetRGroup(0).GetTag(1), 9u);
    // Hydrogen codes and the tag map are not stored.
    EXPECT_EQ(back.GetRGroup(0).GetHCode(0), -1);
    EXPECT_TRUE(back.GetRGroup(0).GetTagMap().empty());

    // A set-pair key keeps its low 16 bits: equal again once the key fits its field.
    table.SetPairs()[0x10005] = {SetOf({1}), SetOf({2, 3})};
    EXPECT_EQ(ReadStored(Stored(table), back), "");
    EXPECT_NE(back.Compare(table), 0);
    ASSERT_EQ(back.SetPairs().count(5), 1u);
    EXPECT_EQ(SetMembers(back.SetPairs().at(5).second), (std::vector<int>{2, 3}));
    mkRGroupTable fitting = table;
    fitting.SetPairs() = {{5, table.SetPairs().at(0x10005)}};
    EXPECT_EQ(back.Compare(fitting), 0);
}

TEST(RGroupTest, CountsBeyondTheirFieldsAreRefusedBeforeWriting) {
    // 256 named groups do not fit the 1-byte name count: nothing is written.
    mkRGroupTable many;
    for (int i = 1; i <= 256; ++i)
        many.AddRGroup("R" + std::to_string(i));
    hvMemoryArchive out(hvArchive::kWriting);
    try {
        many.Serialize(out);
        ADD_FAILURE() << "256 groups stored";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Serialization overflow");
    }
    EXPECT_TRUE(out.Bytes().empty());
    // 255 fit.
    mkRGroupTable most;
    for (int i = 1; i <= 255; ++i)
        most.AddRGroup("R" + std::to_string(i));
    mkRGroupTable back;
    EXPECT_EQ(ReadStored(Stored(most), back), "");
    EXPECT_EQ(back.GetNumGroups(), 255);
}

TEST(RGroupTest, DamagedStoredTablesFailAndLeaveTheTableEmpty) {
    mkRGroupTable table = TableOf({"R1", "R2"});
    table.AddTie(SetOf({0, 1}));
    table.SetPairs()[2] = {SetOf({1}), SetOf({0})};
    const std::string bytes = Stored(table);

    // Every cut is an error and empties the table.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        mkRGroupTable back;
        EXPECT_NE(ReadStored(bytes.substr(0, cut), back), "") << cut;
        EXPECT_EQ(back.GetNumGroups(), 0) << cut;
        EXPECT_EQ(back.GetNumTies(), 0) << cut;
        EXPECT_TRUE(back.NumberToName().empty()) << cut;
    }
    // Every changed byte either reads a table or fails with an empty one; counts and marks that no longer
    // fit the bytes fail before anything is allocated.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (int flip : {0x01, 0x80, 0xFF}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            mkRGroupTable back;
            if (!ReadStored(changed, back).empty()) {
                EXPECT_EQ(back.GetNumGroups(), 0) << at;
                EXPECT_TRUE(back.SetPairs().empty()) << at;
            }
        }
    }
    std::string huge = bytes;
    huge[1] = huge[2] = '\xFF'; // 65535 tie sets in a few bytes
    mkRGroupTable back;
    EXPECT_NE(ReadStored(huge, back).find("Stream read error"), std::string::npos);
    std::string unmarked = bytes;
    unmarked[unmarked.size() - 3] = '#';
    EXPECT_NE(ReadStored(unmarked, back), "");
    EXPECT_EQ(back.GetNumGroups(), 0);
}

TEST(RGroupTest, ComparesByNamesThenGroupsTiesAndPairs) {
    const mkRGroupTable three = TableOf({"R1", "R2", "R3"});
    mkRGroupTable five = TableOf({"R1", "R2", "R3", "R4", "R5"});
    // The name maps decide before the group count: "R4" after the end of three's map.
    EXPECT_EQ(three.Compare(five), -1);
    EXPECT_EQ(five.Compare(three), 1);
    mkRGroupTable same = three;
    EXPECT_EQ(three.Compare(same), 0);
    // Hydrogen codes and tag maps take no part; tags, values and ties do.
    mkRGroupTable coded = TableOf({"R1"}), plain = TableOf({"R1"});
    mkSuperatom methyl = Value({6, kmkElemConnectionPoint});
    coded.GetRGroup(0).AddValue(methyl, 0, kmkRValueExplicitH, false);
    plain.GetRGroup(0).AddValue(methyl, 0, -1, false);
    EXPECT_EQ(coded.Compare(plain), 0);
    mkRGroupTable tagged = TableOf({"R1"});
    tagged.GetRGroup(0).AddValue(methyl, 3, -1, false);
    EXPECT_NE(tagged.Compare(plain), 0);
    mkRGroupTable other = TableOf({"R1"});
    mkSuperatom ethyl = Value({7, kmkElemConnectionPoint});
    other.GetRGroup(0).AddValue(ethyl, 0, -1, false);
    EXPECT_EQ(other.Compare(plain), -plain.Compare(other));
    EXPECT_NE(other.Compare(plain), 0);
    mkRGroupTable tied = three;
    tied.AddTie(SetOf({0, 1}));
    EXPECT_EQ(tied.Compare(three), 1);
    EXPECT_EQ(three.Compare(tied), -1);

    // With a context the difference is reported; without one only the order comes back.
    mkCompareContext context;
    EXPECT_EQ(other.CompareMembers(plain, &context), other.Compare(plain));
    EXPECT_EQ(context.m_report, "Difference in R-Group Tables");
    EXPECT_EQ(context.m_differences, (std::vector<mkCompareDifference>{{40, -1}}));
    EXPECT_EQ(other.CompareMembers(plain, nullptr), other.Compare(plain));
    mkCompareContext quiet;
    EXPECT_EQ(coded.CompareMembers(plain, &quiet), 0);
    EXPECT_TRUE(quiet.m_differences.empty());
}

std::string DumpOf(const mkRGroupTable& table, int limit) {
    std::stringbuf buffer;
    mkCoreOutput().Attach(&buffer);
    table.Dump(limit);
    mkCoreOutput().Detach();
    return buffer.str();
}

TEST(RGroupTest, DumpsGroupsTiesAndValues) {
    // The values' SMILES come from the linear notations' writer, a seam of the core: here one that writes
    // nothing.
    ScopedCoreSeams seams;
    seams.Seams().moleculeToSmiles = [](mkMolecule&, int) { return std::string(); };
    mkRGroupTable table = TableOf({"R1", "Rlongernamethan12"});
    mkSuperatom twoLinks = Value({6, kmkElemConnectionPoint, kmkElemConnectionPoint});
    table.GetRGroup(0) = mkRGroup();
    table.GetRGroup(0).AddValue(twoLinks, 12, kmkRValueExplicitH, false);
    table.AddTie(SetOf({0, 1}));
    // Labels are centred in the width of the longest name, cut to 12.
    EXPECT_EQ(DumpOf(table, 0), "RGroup table holds a total of 2 values among 2 R-groups\n"
                                "   Tied group 0: R1, Rlongernamethan12\n"
                                "   #Val R# Lab\n"
                                "      1  0      R1     \n"
                                "      1  1 Rlongernamet\n");
    EXPECT_EQ(DumpOf(EmptyGroups({"R"}), 0), "RGroup table holds a total of 0 values among 1 R-groups\n"
                                             "   #Val R# Lab\n"
                                             "      0  0  R \n");
    // With details: the column heads and the value lines; a second link starts under the first.
    const std::string detailed = DumpOf(table, 5);
    EXPECT_NE(detailed.find("   #Val R# Lab           Tag Can  Anc Con Anc Con  MF\n"), std::string::npos)
        << detailed;
    EXPECT_NE(detailed.find("      1  0      R1        12 ExpH  -1  -1   0   1  \n"
                            "                                   -1  -1   0   2  \n"
                            "      1  1 Rlongernamet    0       -1  -1   0   1  \n"),
              std::string::npos)
        << detailed;
    EXPECT_EQ(DumpOf(mkRGroupTable(), 5), "RGroup table holds a total of 0 values among 0 R-groups\n");

    // The link lines end in the value's SMILES.
    seams.Seams().moleculeToSmiles = [](mkMolecule& molecule, int) {
        return "C" + std::to_string(molecule.GetNA());
    };
    EXPECT_EQ(mkRGroup::FormatLink(twoLinks, twoLinks.GetLink(1)), "  -1  -1   0   2  C3");
}

} // namespace
