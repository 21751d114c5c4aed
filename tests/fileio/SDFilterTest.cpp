// The SD filter: records into labelled molecule groups at the file's coordinates with typed data items,
// records that cannot be read or taken in skipped and named, and the groups written back in label order
// with every item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/filters/MDLFilter.h"
#include "fileio/filters/SDFilter.h"
#include "forcefield/perception/ModelCoreMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"
#include "model/standins/CoreMoleculeBuilder.h"
#include "platform/FileIO.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlainMoleculeImport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StreamRecord.h"

namespace {

struct MolAtom {
    const char* symbol;
    double x, y, z;
};

// A V2000 molfile of the atoms, each bonded to the next unless `chain` is false.
std::string Molfile(const std::string& title, const std::vector<MolAtom>& atoms, bool chain = true) {
    char line[128];
    std::string text = title + "\n  test\n\n";
    const std::size_t bonds = chain && atoms.size() > 1 ? atoms.size() - 1 : 0;
    std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds);
    text += line;
    for (const MolAtom& a : atoms) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x,
                      a.y, a.z, a.symbol);
        text += line;
    }
    for (std::size_t b = 1; b <= bonds; ++b) {
        std::snprintf(line, sizeof line, "%3zu%3zu  1  0\n", b, b + 1);
        text += line;
    }
    return text + "M  END\n";
}

std::string Item(const std::string& name, const std::string& value) {
    return "> <" + name + ">\n" + value + "\n\n";
}

std::string Record(const std::string& molfile, const std::string& items) {
    return molfile + items + "$$$$\n";
}

const std::vector<MolAtom> kEthane = {{"C", 1, 1, 1}, {"C", 2.5, 1, 1}};
const std::vector<MolAtom> kWater = {{"O", 0, 0, 5}, {"H", 0.96, 0, 5}};

class SDFilterTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        InstallFormatCoreHooks();
        InstallModelCoreMoleculeBuilder();
        compat::ui::Headless().Reset();
        ASSERT_EQ(NewPartModelForView(&document), 0);
        model = document.GetModelHolder().model;
    }
    void TearDown() override {
        document.Close();
        SetCoreMoleculeBuilder(nullptr);
        compat::ui::Headless().Reset();
        ScratchFolderTest::TearDown();
    }

    ErrCode Read(const std::string& text) {
        HVWMemIO io;
        io.BeginRead(text);
        io.GetStorage()->name = "test.sdf";
        return filter.ReadModel(*model, *io.GetStorage(), nullptr);
    }
    std::string Write() {
        std::string bytes;
        EXPECT_EQ(WriteDocumentToString(document, filter, bytes), 0) << GetStoredError().text;
        return bytes;
    }
    // The record groups of the model in label order.
    std::vector<ModelGroup*> Groups() {
        std::vector<ModelObject*> found;
        model->GetGroupHierarchy()->GetRoot()->CollectMatching(found, MolGroupExportF(), false, false);
        std::vector<ModelGroup*> groups;
        for (ModelObject* o : found)
            groups.push_back(static_cast<ModelGroup*>(o));
        std::sort(groups.begin(), groups.end(), CompareGroupsByLabel);
        return groups;
    }
    std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const auto& box : compat::ui::Headless().messageBoxes)
            texts.push_back(compat::text::Narrow(box.request.text));
        return texts;
    }

    plainimport::Scope import;
    HVWDocument document;
    ViewableModel* model = nullptr;
    SDFilter filter;
};

TEST_F(SDFilterTest, RecordsBecomeLabelledGroupsAtTheFilesCoordinatesOnlyTheFirstShown) {
    // Named by the MOLNAME item (in any case), else by the molfile's title, else "Unnamed".
    const std::string file = Record(Molfile("a", kEthane), Item("MOLNAME", "ethane") + Item("id", "1")) +
                             Record(Molfile("b", kWater), Item("molname", "water")) +
                             Record(Molfile("   ", kEthane), Item("id", "3"));
    ASSERT_EQ(Read(file), 0);
    std::vector<ModelGroup*> groups = Groups();
    ASSERT_EQ(groups.size(), 3u);
    const char* labels[] = {"M001", "M002", "M003"};
    const char* names[] = {"ethane", "water", "Unnamed"};
    const std::vector<MolAtom>* records[] = {&kEthane, &kWater, &kEthane};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(groups[k]->GetLabel(), labels[k]);
        EXPECT_EQ(groups[k]->GetName(), names[k]);
        EXPECT_EQ(groups[k]->GetDisplayProperties().visibility,
                  k == 0 ? ModelDisplayProperties::kShown : ModelDisplayProperties::kHidden);
        // Each record's atoms stand where its molfile puts them: centring is the view's, not the model's.
        std::vector<ModelObject*> atoms;
        groups[k]->CollectMatching(atoms, IsAtomF(), true, false);
        ASSERT_EQ(atoms.size(), 2u);
        // The group's children come in no set order, so each atom of the record is looked for among them.
        for (std::size_t a = 0; a < 2; ++a) {
            const MolAtom& given = (*records[k])[a];
            double nearest = 1e9;
            for (ModelObject* atom : atoms) {
                const Point3D p = static_cast<Atom*>(atom)->GetXYZ();
                nearest = std::min(nearest, std::fabs(p.x - given.x) + std::fabs(p.y - given.y) +
                                                std::fabs(p.z - given.z));
            }
            EXPECT_NEAR(nearest, 0.0, 1e-9) << a;
        }
    }
    // A second file continues after the highest label.
    ASSERT_EQ(Read(Record(Molfile("ZINC03814457", kWater), "")), 0);
    EXPECT_EQ(Groups().back()->GetLabel(), "M004");
    EXPECT_EQ(Groups().back()->GetName(), "ZINC03814457");
    // The title goes back into the molfile on saving (the group's name is the molfile's first line).
    EXPECT_NE(Write().find("$$$$\nZINC03814457\n"), std::string::npos);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SDFilterTest, ItemsAreTypedOverTheWholeFileAndKeepTheirText) {
    struct Case {
        const char* name;
        std::vector<std::string> values; // one per record
        std::int32_t type;               // of every group's value
    };
    const Case cases[] = {
        {"real", {"1", "2", "3.5"}, kNameValueDouble},
        {"mixed", {"12", "abc", "4"}, kNameValueString},
        {"int", {"7", "-12", "30000"}, kNameValueInt},
        // Integers that would not write back as read stay text: leading zeros, beyond 32 bits.
        {"zeros", {"007", "8", "9"}, kNameValueString},
        {"wide", {"1099511627776", "1", "2"}, kNameValueString},
        // A real whose number writes back differently (more than six digits) stays text too.
        {"digits", {"0.123456789", "1.5", "2.5"}, kNameValueString},
    };
    std::string file;
    for (std::size_t r = 0; r < 3; ++r) {
        std::string items;
        for (const Case& c : cases)
            items += Item(c.name, c.values[r]);
        file += Record(Molfile("m", kEthane), items);
    }
    ASSERT_EQ(Read(file), 0);
    const std::vector<ModelGroup*> groups = Groups();
    ASSERT_EQ(groups.size(), 3u);
    for (const Case& c : cases) {
        for (std::size_t r = 0; r < 3; ++r) {
            SCOPED_TRACE(std::string(c.name) + " record " + std::to_string(r + 1));
            const INameValue* value = groups[r]->GetValues().GetValue(c.name);
            ASSERT_NE(value, nullptr);
            // Mixed kinds of one item: every group keeps the kind of the whole file, and a value that would
            // not write back as read is kept as its text.
            if (c.type != kNameValueString || r == 0 || std::string(c.name) == "mixed")
                EXPECT_EQ(value->GetType(), c.type);
            EXPECT_EQ(value->ToString(), c.values[r]);
        }
    }
}

TEST_F(SDFilterTest, ARecordOfTwoMoleculesIsOneGroupOfTwoFragments) {
    ASSERT_EQ(
        Read(Record(Molfile("salt", {{"Na", 0, 0, 0}, {"Cl", 5, 0, 0}}, false), Item("MOLNAME", "salt"))), 0);
    const std::vector<ModelGroup*> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->GetLabel(), "M001");
    EXPECT_EQ(groups[0]->GetName(), "salt");
    EXPECT_EQ(dynamic_cast<ModelFragment*>(groups[0]), nullptr);
    std::vector<std::string> labels;
    for (ModelObject* child : groups[0]->GetChildren())
        if (auto* fragment = dynamic_cast<ModelFragment*>(child)) {
            EXPECT_EQ(fragment->GetName(), ModelGroupHierarchy::kFragmentWord);
            labels.push_back(fragment->GetLabel());
        }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2"}));
    EXPECT_NE(Write().find("M  END\n>  <MOLNAME> (1)\nsalt\n\n$$$$\n"), std::string::npos) << "one record";
}

// Records whose molfile cannot be read, and records the model refuses (a placeholder without atoms, as
// exported sets hold), are left out and named; the reading goes on past each of them.
TEST_F(SDFilterTest, UnreadableAndRefusedRecordsAreSkippedAndNamed) {
    std::string bad = Molfile("bad", kEthane);
    bad.replace(bad.find("    2.5000"), 10, "    2.5x00"); // a damaged coordinate
    const std::string good1 = Record(Molfile("a", kEthane), Item("MOLNAME", "first"));
    const std::string good2 = Record(Molfile("c", kWater), Item("MOLNAME", "third"));
    struct Case {
        std::string file;
        std::vector<std::string> names;
        std::string message; // empty: none shown
    };
    const Case cases[] = {
        {good1 + Record(bad, Item("MOLNAME", "second")) + good2,
         {"first", "third"},
         "1 record of the SD file \"test.sdf\" could not be read and was left out: record 2: This does not "
         "appear to be "
         "an MDL Molfile. (Line Number 18; \"    2.5x00    1.0000    1.0000 C   0  0  0  0  0  0  0  0  0  0 "
         " 0  0\")"},
        {Record(bad, "") + Record(bad, "") + good2,
         {"third"},
         "2 records of the SD file \"test.sdf\" could not be read and were left out: record 1: This does not "
         "appear "
         "to be an MDL Molfile. (Line Number 6; \"    2.5x00    1.0000    1.0000 C"},
        // A stray line among the data items ends that record's items; the record itself is kept.
        {good1.substr(0, good1.size() - 5) + "stray text\n> <late>\nx\n\n$$$$\n" + good2,
         {"first", "third"},
         ""},
        {good1 + Record(Molfile("placeholder", {}), Item("MOLNAME", "none")) + good2 + good1,
         {"first", "third", "first"},
         "1 record of the SD file \"test.sdf\" could not be read and was left out: record 2: it has no "
         "atoms"},
        {Record(Molfile("", {}), "") + Record(bad, "") + good2,
         {"third"},
         "2 records of the SD file \"test.sdf\" could not be read and were left out: record 1: it has no "
         "atoms; record 2: This does not appear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 200));
        document.Close();
        compat::ui::Headless().Reset();
        ASSERT_EQ(NewPartModelForView(&document), 0);
        model = document.GetModelHolder().model;
        ASSERT_EQ(Read(c.file), 0);
        std::vector<std::string> names;
        for (ModelGroup* g : Groups())
            names.push_back(g->GetName());
        EXPECT_EQ(names, c.names);
        const std::vector<std::string> shown = Shown();
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        }
    }
    // Nothing readable at all: no record, result 1 and the model unchanged.
    document.Close();
    ASSERT_EQ(NewPartModelForView(&document), 0);
    model = document.GetModelHolder().model;
    EXPECT_EQ(Read(Record(bad, "")), 1);
    EXPECT_EQ(model->GetNumAtoms(), 0);
}

TEST_F(SDFilterTest, GroupsAreWrittenInLabelOrderWithEveryItem) {
    // Ten records, so that M010 must follow M009; a long value split at 200 characters.
    const std::string longValue(450, 'x');
    std::string file;
    for (int k = 1; k <= 10; ++k)
        file += Record(Molfile("r" + std::to_string(k), kEthane),
                       Item("MOLNAME", "mol" + std::to_string(k)) + Item("n", std::to_string(k)) +
                           (k == 2 ? Item("long", longValue) : ""));
    ASSERT_EQ(Read(file), 0);
    const std::string out = Write();
    EXPECT_EQ(out.find('\r'), std::string::npos) << "memory gets LF line ends";
    std::vector<std::string> order;
    for (std::size_t at = out.find(">  <MOLNAME> ("); at != std::string::npos;
         at = out.find(">  <MOLNAME> (", at + 1))
        order.push_back(out.substr(at, out.find("\n\n", at) - at));
    ASSERT_EQ(order.size(), 10u);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(order[static_cast<std::size_t>(k - 1)],
                  ">  <MOLNAME> (" + std::to_string(k) + ")\nmol" + std::to_string(k));
    EXPECT_NE(out.find(">  <long> (2)\n" + std::string(200, 'x') + "\n" + std::string(200, 'x') + "\n" +
                       std::string(50, 'x') + "\n\n"),
              std::string::npos);
    // Hidden groups are written too, and the file reads back to the same items.
    document.Close();
    ASSERT_EQ(NewPartModelForView(&document), 0);
    model = document.GetModelHolder().model;
    ASSERT_EQ(Read(out), 0);
    const std::vector<ModelGroup*> groups = Groups();
    ASSERT_EQ(groups.size(), 10u);
    EXPECT_EQ(groups[1]->GetValues().GetValue("long")->ToString(), longValue);
    EXPECT_EQ(groups[9]->GetValues().GetValue("n")->ToString(), "10");

    // A storage that refuses the bytes fails the write with its error.
    StreamRecord refusing("");
    EXPECT_EQ(filter.WriteDocumentDefault(document, refusing), ErrNotImplemented());

    // The export list writes the picked groups only, in label order.
    filter.exportList = {groups[4], groups[2]};
    const std::string picked = Write();
    filter.exportList.clear();
    EXPECT_NE(picked.find(">  <MOLNAME> (1)\nmol3\n"), std::string::npos) << picked;
    EXPECT_NE(picked.find(">  <MOLNAME> (2)\nmol5\n"), std::string::npos);
    EXPECT_EQ(picked.find("mol1\n"), std::string::npos);

    // Past M999 the records keep the order they were read in: M1000 follows M999, not M100.
    const char* const labels[] = {"M1000", "M100", "M999", "M101", "M1001",
                                  "M009",  "M010", "M99",  "LIG",  "7"};
    const char* const written[] = {"7",    "LIG",  "M009", "M010",  "M99",
                                   "M100", "M101", "M999", "M1000", "M1001"};
    for (std::size_t k = 0; k < groups.size(); ++k)
        groups[k]->SetLabel(labels[k]);
    std::vector<ModelGroup*> sorted = groups;
    std::sort(sorted.begin(), sorted.end(), CompareGroupsByLabel);
    for (std::size_t k = 0; k < sorted.size(); ++k)
        EXPECT_EQ(sorted[k]->GetLabel(), written[k]) << k;
}

// A molecule the molfile writer cannot render (here a geometry object that does not come last) is left out
// of the save and named, never written as a record with an empty molfile; the other records are written.
TEST_F(SDFilterTest, AnUnrenderableMoleculeIsLeftOutOfTheSaveAndNamed) {
    ASSERT_EQ(Read(Record(Molfile("a", kEthane), Item("MOLNAME", "first")) +
                   Record(Molfile("b", kWater), Item("MOLNAME", "second"))),
              0);
    SetCoreMoleculeBuilder([](ViewableModel& m, ModelGroup& group, std::vector<Atom*>& atoms,
                              std::map<Atom*, int>& numbers,
                              const FilterTemplate<Atom>* predicate) -> mkMolecule* {
        mkMolecule* molecule = BuildGroupCoreMolecule(m, group, atoms, numbers, predicate);
        if (group.GetLabel() == "M002")
            molecule->AppendAtom(new mkAtom(kmkElemGeom)), molecule->AppendAtom(new mkAtom(6));
        return molecule;
    });
    const std::string saved = Write();
    EXPECT_EQ(saved.rfind("first\n", 0), 0u) << saved;
    EXPECT_EQ(saved.find("second"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("$$$$"), saved.size() - 5) << saved;
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("1 molecule of the model could not be written as SD records and was left out: "
                               "the group second M002 (it cannot be written as a molfile: ",
                               0),
              0u)
        << Shown()[0];
}

// A format of one structure writes what the view shows: after an SD file the first record only. The save
// says that the other records were left out, rather than pass for a save of the whole model.
TEST_F(SDFilterTest, AMolfileOfTheModelNamesTheHiddenRecordsItLeavesOut) {
    ASSERT_EQ(Read(Record(Molfile("a", kEthane), "") + Record(Molfile("b", kWater), "") +
                   Record(Molfile("c", kEthane), "")),
              0);
    MDLFilter molfile(1);
    std::string bytes;
    ASSERT_EQ(WriteDocumentToString(document, molfile, bytes), 0) << GetStoredError().text;
    EXPECT_NE(bytes.find("  2  1  0"), std::string::npos) << bytes;
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0],
              "written as a molfile, the model gives only what it shows: 2 of its 3 molecules are "
              "hidden and were left out (an SD file holds them all)");
    compat::ui::Headless().Reset();
    for (ModelGroup* group : Groups())
        group->GetDisplayProperties().visibility = ModelDisplayProperties::kShown;
    ASSERT_EQ(WriteDocumentToString(document, molfile, bytes), 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SDFilterTest, SavingToDiskWritesCRLFThroughANewFileBeside) {
    ASSERT_EQ(Read(Record(Molfile("a", kEthane), Item("MOLNAME", "ethane"))), 0);
    const std::string path = dir_.string() + "/out.sdf";
    std::ofstream(path) << "old contents";
    HVWFileInfo file, name;
    ASSERT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(path)), 0);
    ASSERT_EQ(name.SetPath(kFileTypeText, compat::text::FromUtf8(path)), 0);
    ASSERT_EQ(filter.SaveDocumentToFileDefault(document, file, name, {}), 0) << GetStoredError().text;
    const std::string saved = ReadFileBytes(path);
    EXPECT_NE(saved.find("M  END\r\n>  <MOLNAME> (1)\r\nethane\r\n\r\n$$$$\r\n"), std::string::npos) << saved;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no file left beside the target";
    EXPECT_EQ(saved.find("old contents"), std::string::npos);

    // A file the caller opened for writing (as Save As opens its new file) is written through.
    const std::string second = dir_.string() + "/second.sdf";
    HVWFileInfo open;
    ASSERT_EQ(open.SetPath(kFileTypeText, compat::text::FromUtf8(second)), 0);
    ASSERT_EQ(open.Open(true), 0);
    ASSERT_EQ(filter.SaveDocumentToFileDefault(document, open, name, {}), 0) << GetStoredError().text;
    ASSERT_EQ(open.Close(true), 0);
    EXPECT_EQ(ReadFileBytes(second), saved);

    // A folder that does not exist cannot be opened: 1, nothing made.
    HVWFileInfo missing;
    ASSERT_EQ(missing.SetPath(kFileTypeText, compat::text::FromUtf8(dir_.string() + "/none/out.sdf")), 0);
    EXPECT_EQ(filter.SaveDocumentToFileDefault(document, missing, name, {}), 1);
}

} // namespace
