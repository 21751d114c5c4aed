// SD files: records with their data items, a bad record among good ones, long and multi-line values
// written and read back, field-name collection.
#include <gtest/gtest.h>

#include "MDLTestSupport.h"
#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/SDFile.h"

namespace {
// Kind holds what Next() returned, and the expected lists spell it as a number: 1 for a molfile, 2
// for a data item, 0 for the $$$$ line that closes a record.
struct Item {
    int kind;
    std::string name, value;
    bool operator==(const Item&) const = default;
};

// Collects what the scanner yields up to kEnd. The stream and the scanner are static because keep
// hands the scanner out past the return; the next Scan destroys it, so a kept pointer must be used
// before then.
std::vector<Item> Scan(const std::string& text, SDFileScanner** keep = nullptr) {
    static std::istringstream in;
    // An earlier scan left the stream at its end, and str() swaps the text without resetting that
    // state, so without clear() the next read would fail at once.
    in.clear();
    in.str(text);
    static std::unique_ptr<SDFileScanner> scanner;
    scanner = std::make_unique<SDFileScanner>(in, false);
    std::vector<Item> items;
    for (int kind = scanner->Next(); kind != SDFileScanner::kEnd; kind = scanner->Next())
        items.push_back({kind, scanner->ItemName(), scanner->ItemValue()});
    if (keep) *keep = scanner.get();
    return items;
}

TEST(SDFile, BadRecordAmongGoodOnes) {
    const TextLineEnd::Scope lineFeeds("\n");
    SDFileScanner* scanner = nullptr;
    const std::vector<Item> items = Scan(ReadFileText(MDLTestData("three_records.sdf")), &scanner);
    std::vector<Item> data;
    int molfiles = 0;
    for (const Item& item : items) {
        if (item.kind == SDFileScanner::kMolfile) ++molfiles;
        if (item.kind == SDFileScanner::kDataItem) data.push_back(item);
    }
    // The record with the bad bond yields no molfile, yet its data item "bad bond" is still
    // delivered and the record after it reads normally.
    EXPECT_EQ(molfiles, 2);
    EXPECT_EQ(data, (std::vector<Item>{{2, "name", "methane"},
                                       {2, "count", "1"},
                                       {2, "name", "bad bond"},
                                       {2, "name", "ammonium"},
                                       {2, "count", "2.5"}}));
    ASSERT_EQ(scanner->Errors().size(), 1u);
    const SDRecordError& error = scanner->Errors()[0];
    EXPECT_EQ(error.record, 2);
    EXPECT_EQ(error.lineNumber, 20);
    EXPECT_EQ(error.lineText, "  1  1  1  0");
    EXPECT_EQ(error.message, "Atom number in bond record is out of range.");
}

TEST(SDFile, HeadersAndRecordEnds) {
    const std::string record = "\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
    // The name is what stands between the angle brackets, so "> 12 <a b> (7)" gives "a b", and a
    // header without brackets gives an empty name. The second record lacks both the closing blank
    // line and the $$$$ line: its value "last" still arrives, but no entry of kind 0 follows it.
    const std::vector<Item> items =
        Scan(record + "> 12 <a b> (7)\nx\n\n>  no name\ny\n\n$$$$\n" + record + ">  <z>\nlast");
    EXPECT_EQ(items,
              (std::vector<Item>{
                  {1, "", ""}, {2, "a b", "x"}, {2, "", "y"}, {0, "", ""}, {1, "", ""}, {2, "z", "last"}}));
}

TEST(SDFile, ValuesWrittenAndReadBack) {
    const TextLineEnd::Scope lineFeeds("\n");
    const std::string values[] = {
        std::string(450, 'v'),            // pieces of 200, 200, 50
        "one\ntwo",                       // two lines
        "a\n\nb",                         // an empty line inside
        "\nstarts empty",                 // an empty first line
        std::string(200, 'w') + "\nnext", // a full piece followed by a line break
        "ends with a break\n",
    };
    std::ostringstream out;
    SDRecordWriter writer(out);
    writer.BeginRecord("\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n");
    for (std::size_t i = 0; i < std::size(values); ++i)
        writer.WriteDataItems("f" + std::to_string(i), values[i], 3);
    // A name already written in this record is dropped, and so is an item with an empty value; the
    // searches for "again" and "nothing" below check both.
    writer.WriteDataItems("f0", "again");
    writer.WriteDataItems("nothing", "");
    writer.EndRecord();
    const std::string text = out.str();
    EXPECT_NE(text.find(">  <f0> (3)\n" + std::string(200, 'v') + "\n" + std::string(200, 'v') + "\n" +
                        std::string(50, 'v') + "\n\n"),
              std::string::npos);
    // A blank line ends a data item, so an empty line inside a value goes out as a single dot and
    // turns back into an empty line on reading.
    EXPECT_NE(text.find(">  <f2> (3)\na\n.\nb\n\n"), std::string::npos);
    EXPECT_EQ(text.find("again"), std::string::npos);
    EXPECT_EQ(text.find("nothing"), std::string::npos);
    std::vector<std::string> read;
    for (const Item& item : Scan(text))
        if (item.kind == SDFileScanner::kDataItem) read.push_back(item.value);
    EXPECT_EQ(read, std::vector<std::string>(std::begin(values), std::end(values)));

    std::ostringstream twice;
    SDRecordWriter ends(twice);
    ends.BeginRecord("m\n");
    ends.EndRecord();
    // EndRecord does not check for an open record: a second call writes a second $$$$ line.
    ends.EndRecord();
    EXPECT_EQ(twice.str(), "m\n$$$$\n$$$$\n");
}

TEST(SDFile, FieldNames) {
    const std::string record = "r\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                               "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                               "M  CHG  1   1   1\nA    1\nxx\nM  END\n";
    // Types widen from record to record and do not narrow again: n sees 12, 3.5 and abc and ends
    // as 3, r sees 3.5 then 12 and stays 2, t sees 12 then abcdef and ends as 3 with length 6.
    const std::string text = record + ">  <n>\n12\n\n>  <r>\n3.5\n\n>  <t>\n12\n\n$$$$\n" + record +
                             ">  <n>\n3.5\n\n>  <r>\n12\n\n>  <t>\nabcdef\n\n$$$$\n" + record +
                             ">  <n>\nabc\n\n$$$$\n";
    std::istringstream in(text);
    SDFileScanner scanner(in, false);
    std::map<std::string, SDFieldInfo> fields;
    int calls = 0;
    EXPECT_TRUE(scanner.CollectFieldNames(
        fields, [](SDFileScanner&, void* user) { return ++*static_cast<int*>(user), true; }, &calls));
    EXPECT_EQ(fields["n"].type, 3);
    EXPECT_EQ(fields["r"].type, 2);
    EXPECT_EQ(fields["t"].type, 3);
    EXPECT_EQ(fields["t"].maxLength, 6u);
    EXPECT_GE(calls, 3);
    // The stream is back at its start: reading begins with the first record.
    EXPECT_EQ(scanner.Next(), SDFileScanner::kMolfile);
    EXPECT_EQ(scanner.GetMolFile()->m_name, "r");

    // Three unrecognised items in a row: false, and the stream is restored all the same.
    std::istringstream junk(record + "junk\nmore\nstill\nagain\n$$$$\n");
    SDFileScanner bad(junk, false);
    EXPECT_FALSE(bad.CollectFieldNames(fields, nullptr, nullptr));
    EXPECT_EQ(bad.Next(), SDFileScanner::kMolfile);
}
} // namespace
