/*
 * Checks how tables stored as chunks in a Compound are applied to a loaded model, and how atom
 * index and element symbol cells are converted to text. The fixture registers the field
 * definitions and builds a five-atom model; Stored then serialises rows of raw cell bytes through
 * an in-memory file. A test puts those bytes into the store under a four-character code, calls
 * ApplyStoredTable and looks at what reached the model. Residue groups are caught by a recording
 * hierarchy, while measurements are read from the model's own list.
 */
#include "model/records/ApplyStoredTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "compat/ui/HeadlessBackend.h"
#include "model/containers/ConnectionTableAtomLabels.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/MeasurementList.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/records/Compound.h"
#include "model/records/ModelFileRecord.h"
#include "platform/CFieldTypeListMgr.h"
#include "platform/ColumnLayouts.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"

namespace {

std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Packs the values as raw four-byte integers in host byte order, the form of an atom list cell;
// {0, 1} becomes eight bytes, with no count in front.
std::string Longs(std::initializer_list<std::int32_t> v) {
    std::string s;
    for (std::int32_t x : v)
        s.append(reinterpret_cast<const char*>(&x), 4);
    return s;
}

std::string Dbl(double d) {
    return std::string(reinterpret_cast<const char*>(&d), 8);
}

// Keeps the residue entries it is asked to build groups from.
class RecordingHierarchy : public ModelGroupHierarchy {
public:
    using ModelGroupHierarchy::ModelGroupHierarchy;
    // Keeps a copy and does not call the base, so no groups are built in the model. The counter
    // tells a call with an empty list from no call at all.
    void BuildResidueGroups(const std::vector<ModelFileResidue>& residues) override {
        ++calls;
        built = residues;
    }
    int calls = 0;
    std::vector<ModelFileResidue> built;
};

class RecordingModel : public ViewableModel {
public:
    RecordingModel() : recorder(this) {}
    // The getter is const but hands out a mutable hierarchy, hence the cast; the override is what
    // leads the residue entries to the recorder.
    ModelGroupHierarchy* GetGroupHierarchy() const override {
        return const_cast<RecordingHierarchy*>(&recorder);
    }
    RecordingHierarchy recorder;
};

// One stored cell: the field's code and the raw bytes of its value, already packed by Longs or Dbl
// where the field is not text.
struct Cell {
    std::uint32_t id;
    std::string value;
};

class ApplyStoredTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        InitFieldTables();
        // Stored dereferences the looked-up definition, so a column id used in a test must be
        // registered here. Ids already present are skipped because the registry outlives a single
        // test. The first entry names std::tuple so that the element type can be deduced for the
        // braced ones.
        for (auto [id, name, type] : {std::tuple{C("pnam"), "Name", C("TEXT")},
                                      {C("pRFI"), "Reference", C("TEXT")},
                                      {C("pAMS"), "Atoms", C("tMAI")},
                                      {C("pOpt"), "Optimal", C("tTX#")},
                                      {C("pAct"), "Actual", C("tTX#")}})
            if (!FieldDefinitions().FindById(id))
                FieldDefinitions().Add(
                    std::make_unique<FieldDefinition>(name, id, FieldTypeList().FindFieldType(type)));
        const char* symbols[] = {"C", "C", "O", "N", "H"};
        for (int i = 0; i < 5; ++i) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbols[i]);
            atom->SetXYZ(1.5 * i, 0.2 * i, 0);
            atom->SetSerialNumber(i + 1);
            a.push_back(atom);
        }
        // Only 0-1 and 1-2 are bonded; the label test relies on atoms 0 and 2 having no bond
        // between them.
        model.CreateBond(a[0], a[1]);
        model.CreateBond(a[1], a[2]);
    }

    // A storage header and the stored table of the records, each a list of cells in column order.
    static std::string Stored(std::uint32_t code, const std::vector<std::vector<Cell>>& rows) {
        SimpleTable t;
        t.layouts.tableCode = code;
        // The columns are the union of the ids in all rows, in order of first appearance. They
        // must exist before the cells, which are added by layout.
        for (const auto& row : rows)
            for (const Cell& c : row)
                if (!t.layouts.FindById(c.id)) t.layouts.AddLayoutFor(*FieldDefinitions().FindById(c.id));
        for (const auto& row : rows) {
            TableRecord* rec = t.records.AddRecord();
            for (const Cell& c : row)
                rec->AddCellFor(t.layouts.FindById(c.id))->AssignValue(c.value);
            rec->MatchCellsToLayouts(t.layouts);
        }
        HVWMemIO io;
        io.BeginWrite();
        // The header goes first, so its bytes open the chunk; the damage test overwrites them
        // there. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_EQ(WriteStorageHeader(*io.GetStorage(), kTableVersionWritten), 0);
        EXPECT_EQ(t.Write(*io.GetStorage()), 0);
        return io.buffer;
    }

    RecordingModel model;
    std::vector<Atom*> a;
    Compound store;
};

TEST_F(ApplyStoredTableTest, GroupsBecomeResidueEntriesOfTheLoadedAtoms) {
    const std::uint32_t name = C("pnam"), ref = C("pRFI"), atoms = C("pAMS");
    store.SetChunkData(C("GRUP"), Stored(C("GRUP"), {{{name, "ALA"}, {ref, "12 A"}, {atoms, Longs({0, 1})}},
                                                     {{name, "GLY"}, {ref, ""}, {atoms, Longs({2, 3, 7})}}}));
    // The stored atoms are those of a second model loaded behind two atoms already there.
    ASSERT_EQ(ApplyStoredTable(model, C("GRUP"), 2, store), 0);
    ASSERT_EQ(model.recorder.calls, 1);
    const auto& built = model.recorder.built;
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0].residueName, "ALA");
    EXPECT_EQ(built[0].residueNumber, "12");
    EXPECT_EQ(built[0].chainId, "A");
    // Stored indices are shifted by the atom offset: 0 + 2 and 1 + 2.
    EXPECT_EQ(built[0].atoms, (std::vector<std::int32_t>{2, 3}));
    // An empty reference still gives an entry, with "-1" as its number and no chain.
    EXPECT_EQ(built[1].residueNumber, "-1");
    EXPECT_EQ(built[1].chainId, "");
    EXPECT_EQ(built[1].atoms, (std::vector<std::int32_t>{4})); // 3 + 2 and 7 + 2 are not atoms of the model
}

TEST_F(ApplyStoredTableTest, MeasurementsTakeTheirStoredTargetAndValue) {
    const std::uint32_t atoms = C("pAMS"), opt = C("pOpt"), act = C("pAct");
    store.SetChunkData(C("cMSR"),
                       Stored(C("cMSR"), {{{atoms, Longs({0, 1})}, {opt, Dbl(1.5)}, {act, Dbl(1.25)}},
                                          {{atoms, Longs({0, 1, 2})}, {opt, Dbl(100)}, {act, ""}},
                                          {{atoms, Longs({2, 1, 0})}, {opt, Dbl(95)}, {act, ""}},
                                          {{atoms, Longs({3, 40})}, {opt, Dbl(7)}, {act, Dbl(7)}},
                                          {{atoms, Longs({4})}, {opt, Dbl(7)}, {act, Dbl(7)}}}));
    // The answer is 0 although two of the five rows are refused: a bad row is skipped without
    // failing the table.
    ASSERT_EQ(ApplyStoredTable(model, C("cMSR"), 0, store), 0);
    const auto& records = model.GetMeasurements().records;
    // The reversed duplicate adds nothing but sets the record it names; the atom outside the model and the
    // lone atom are refused.
    ASSERT_EQ(records.size(), 2u);
    MeasurementRecord* distance = model.GetMeasurements().Find(a[0], a[1]);
    ASSERT_NE(distance, nullptr);
    // The atoms lie about 1.51 apart, so 1.25 can only come from the stored cell.
    EXPECT_EQ(distance->value, 1.25);
    EXPECT_EQ(distance->target, 1.5);
    EXPECT_FALSE(distance->visible);
    MeasurementRecord* angle = model.GetMeasurements().Find(a[0], a[1], a[2]);
    ASSERT_NE(angle, nullptr);
    // The rows apply in order: the second sets 100, then the third names the same angle backwards
    // and sets 95.
    EXPECT_EQ(angle->target, 95.0);
    EXPECT_NE(angle->value, 0.0); // measured when added; the empty stored value leaves it
}

TEST_F(ApplyStoredTableTest, MissingOrUnknownTablesApplyNothingAndDamageIsAnswered) {
    EXPECT_EQ(ApplyStoredTable(model, C("cMSR"), 0, store), 0); // no such chunk
    std::string good = Stored(C("cMSR"), {{{C("pAMS"), Longs({0, 1})}}});
    std::string old = good;
    // Puts 20578 over the first two bytes, high byte first (80, then 98). The chunk is then passed
    // over with 0, not reported as an error.
    old[0] = static_cast<char>(20578 >> 8);
    old[1] = static_cast<char>(20578 & 0xFF);
    store.SetChunkData(C("cMSR"), old);
    EXPECT_EQ(ApplyStoredTable(model, C("cMSR"), 0, store), 0);
    // Half a table must give an error and leave no measurement behind.
    store.SetChunkData(C("cMSR"), good.substr(0, good.size() / 2));
    EXPECT_NE(ApplyStoredTable(model, C("cMSR"), 0, store), 0);
    EXPECT_TRUE(model.GetMeasurements().records.empty());
    store.SetChunkData(C("cBDL"), good);
    EXPECT_EQ(ApplyStoredTable(model, C("cBDL"), 0, store), 0);
    EXPECT_TRUE(model.GetMeasurements().records.empty());
    EXPECT_EQ(model.recorder.calls, 0);
}

TEST_F(ApplyStoredTableTest, AtomIndexColumnShowsTheModelsLabels) {
    ConnectionTableAtomLabels labels(model);
    ModelAtomIndexLayout column(C("pAMS"), nullptr, nullptr);
    column.model = &labels;
    column.bondedDash = true;
    struct Case {
        std::string value;
        ErrCode err;
        std::string text;
    };
    // Dashes appear when all neighbours in the list are bonded; 0 and 2 are not, so that list gets
    // commas. A negative index ends the list, hiding the 0 after it. Index 5 is past the five
    // atoms and fails the whole cell, leaving no partial text.
    const std::vector<Case> cases = {
        {Longs({0, 1, 2}), 0, "C(1)-C(2)-O(3)"},
        {Longs({0, 2, 3}), 0, "C(1),O(3),N(4)"},
        {Longs({4, -1, 0}), 0, "H(5)"},
        {Longs({1, 5}), ErrInvalidData(), ""},
    };
    for (const Case& c : cases) {
        std::uint32_t type = 0;
        std::string out;
        EXPECT_EQ(column.ConvertValue(c.value, C("TEXT"), type, out), c.err) << c.text;
        EXPECT_EQ(out, c.text);
    }
    EXPECT_EQ(labels.GetAtomLabel(9), "");
    EXPECT_FALSE(labels.AtomsShareBond(0, 9));

    RegisterModelColumnServices();
    WordLayout word(1, nullptr, nullptr);
    std::uint32_t type = 0;
    std::string out;
    // The value is a length byte followed by the letters. The literal is split because C is a hex
    // digit and would otherwise be read as part of the escape.
    EXPECT_EQ(word.ConvertValue("\x02"
                                "Cl",
                                C("tSym"), type, out),
              0);
    EXPECT_EQ(out, "Cl");
    EXPECT_EQ(word.ConvertValue("\x02"
                                "Qq",
                                C("tSym"), type, out),
              1804);
    // Clears the symbol check so that it does not carry over into later tests.
    SetElementSymbolCheck(nullptr);
}

} // namespace
