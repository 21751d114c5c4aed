// The Maestro reader and writer on the macromolecule exchange tree: a fixture read as RDKit's and Open
// Babel's readers read it (tools/maestro/make_fixtures.py), the reader's rules on small texts, bad input,
// the writer's layout and round trips through it, and the filter from the filter list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/MaestroFilter.h"
#include "fileio/macromol/MacroMolImport.h"
#include "fileio/macromol/MaestroReader.h"
#include "fileio/macromol/MaestroWriter.h"
#include "fileio/macromol/PDBReader.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "hvutil/TextUtil.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/ScratchRegistry.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxGroup.h"

// A named namespace: the test sources of this program are compiled together in batches.
namespace maestrotest {

// The file's contents are built into tests below: two tables of 127 and 27 atoms, residue numbers
// that jump from 134 to 137, a residue 139A beside 139, and a charge column. Changing it means
// changing those numbers and the peers' table, which is compared with it row by row.
const std::string kFixture = fileiotest::DataPath("fileio/maestro/5dpv_parts.mae");

// A null tree means the read failed and error says why. The log is separate: a read that succeeds
// can still leave lines there, as a bond left out does, so tests look at it when the tree is
// present.
struct ReadResult {
    std::unique_ptr<ExMacroMol> tree;
    std::string error, log;
};

// Each call makes a fresh reader, so nothing carries over from one text to the next. The error and
// log are taken after ReadMacroMol, which fills them, and before the local reader goes.
ReadResult ReadText(const std::string& text) {
    std::istringstream in(text);
    MaestroReader reader(in);
    ReadResult r;
    r.tree = reader.ReadMacroMol();
    r.error = reader.GetErrorText();
    r.log = reader.GetMessageLog();
    return r;
}

// Looks at direct children only, in file order, so the table numbered 1 is at index 0. The
// pointers belong to the tree, which must outlive the returned vector.
std::vector<ExMacroMol*> Tables(const ExMacroMol& tree) {
    std::vector<ExMacroMol*> out;
    for (ExObject* c : tree.Children())
        if (c->GetKind() == kExMacroMol) out.push_back(static_cast<ExMacroMol*>(c));
    return out;
}

// Walks the tree depth first and appends to the lists it is given; a null list skips that kind.
// The pointers stay good only as long as the tree does.
void Collect(const ExGroup& g, std::vector<const ExAtom*>* atoms, std::vector<const ExBond*>* bonds) {
    for (const ExObject* c : g.Children()) {
        if (c->GetKind() == kExAtom && atoms) atoms->push_back(static_cast<const ExAtom*>(c));
        if (c->GetKind() == kExBond && bonds) bonds->push_back(static_cast<const ExBond*>(c));
        // The unchecked cast relies on the kinds from kExGroup upwards being groups; a new kind
        // that is no group must be numbered below it.
        if (c->GetKind() >= kExGroup) Collect(*static_cast<const ExGroup*>(c), atoms, bonds);
    }
}

// Atoms by their row index.
std::map<int, const ExAtom*> AtomsByIndex(const ExGroup& table) {
    std::vector<const ExAtom*> atoms;
    Collect(table, &atoms, nullptr);
    // emplace keeps the first atom of an index, so two atoms with one index would leave the map
    // smaller than the table. The comparisons of size below would show that.
    std::map<int, const ExAtom*> out;
    for (const ExAtom* a : atoms)
        out.emplace(a->number, a);
    return out;
}

// "a b order" of every bond with a < b, sorted.
std::set<std::tuple<int, int, int>> BondSet(const ExGroup& table) {
    std::vector<const ExBond*> bonds;
    Collect(table, nullptr, &bonds);
    // Smaller index first makes the direction of a bond irrelevant: 2 to 1 of order 1 is stored as
    // (1, 2, 1). Two equal bonds become one entry, while the same pair with two orders stays as
    // two.
    std::set<std::tuple<int, int, int>> out;
    for (const ExBond* b : bonds)
        out.emplace(std::min(b->first->number, b->second->number),
                    std::max(b->first->number, b->second->number), b->Order());
    return out;
}

// A header (its keys, " :::" and its values; none when empty), an atom block with the ten columns (and extra
// ones) and an optional bond block.
std::string Table(const std::string& header, const std::vector<std::string>& atomRows,
                  const std::vector<std::string>& bondRows = {}, const std::string& extraColumns = "") {
    // A header that is not empty goes in as it stands, so it must bring its own ":::" line and its
    // values. An empty one still needs the ":::" that ends the list of keys.
    std::string t = "f_m_ct {\n" + (header.empty() ? std::string(" :::\n") : header);
    // The count in brackets is the number of strings given, so an empty string counts as a row and
    // comes out as a blank line. The failure cases use that.
    t += " m_atom[" + std::to_string(atomRows.size()) +
         "] {\n  # First column is atom index #\n"
         "  i_m_atomic_number\n  i_m_formal_charge\n  r_m_x_coord\n  r_m_y_coord\n  r_m_z_coord\n  "
         "s_m_chain_name\n"
         "  i_m_residue_number\n  s_m_insertion_code\n  s_m_pdb_residue_name\n  s_m_pdb_atom_name\n" +
         extraColumns + "  :::\n";
    for (const std::string& r : atomRows)
        t += "  " + r + "\n";
    t += "  :::\n }\n";
    // Without bond rows the whole m_bond block is absent, not written with a count of 0; the
    // reader has to accept a table that ends after its atoms.
    if (!bondRows.empty()) {
        t += " m_bond[" + std::to_string(bondRows.size()) +
             "] {\n  # First column is bond index #\n  i_m_from\n  i_m_to\n  i_m_order\n  :::\n";
        for (const std::string& r : bondRows)
            t += "  " + r + "\n";
        t += "  :::\n }\n";
    }
    return t + "}\n";
}

// Goes before the first table where a text should look like a whole file. Several tests leave it
// out and still read, so the reader does not depend on it.
const std::string kVersion = "{\n s_m_m2io_version\n :::\n 2.0.0\n}\n";

// Row of atom index i, element z in residue n of chain c.
std::string Row(int i, int z, const std::string& chain, int n, const std::string& residue = "ALA",
                const std::string& name = " CA ", double x = 0) {
    // The fields follow the ten columns of Table, after the index. Row(1, 6, "A", 10) gives: 1 6 0
    // 0.000 0 0 "A" 10 " " "ALA" " CA ". Extra columns are added by appending text, and one test
    // below searches for the "0.000 0 0" of the coordinates, so the spacing matters.
    return std::to_string(i) + " " + std::to_string(z) + " 0 " + hv::DoubleToString(x, "%.3f") + " 0 0 \"" +
           chain + "\" " + std::to_string(n) + " \" \" \"" + residue + "\" \"" + name + "\"";
}

// Splits on tabs and keeps empty fields, since the callers address fields by position. The text
// after the last tab is added separately, so a line without tabs gives one field.
std::vector<std::vector<std::string>> PeerRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// The tree compared with the peers' table: atoms (element, charge, position, chain, residue, insertion code,
// names), bonds with orders, extra columns and header values as RDKit reads them; elements, positions and
// counts as Open Babel reads them.
void ExpectAsPeersRead(const ExMacroMol& tree, const std::string& peerTable) {
    // A peer row starts with the reader's name, the kind of row and the table number counted from
    // 1. Tables, headers and atoms are checked as they come; bonds and column values are gathered
    // first and compared as whole sets at the end, so that one too many on either side fails as
    // well as one missing.
    const std::vector<ExMacroMol*> tables = Tables(tree);
    std::map<int, std::set<std::tuple<int, int, int>>> peerBonds;
    std::map<int, std::map<std::pair<int, std::string>, std::string>> peerProps;
    std::size_t rdkitTables = 0, openbabelTables = 0;
    for (const auto& f : PeerRows(peerTable)) {
        ASSERT_GE(f.size(), 3u);
        const std::size_t t = static_cast<std::size_t>(std::stoi(f[2]));
        ASSERT_LE(t, tables.size()) << "a table the peers read and we do not";
        const ExMacroMol& table = *tables[t - 1];
        const std::map<int, const ExAtom*> atoms = AtomsByIndex(table);
        SCOPED_TRACE(f[0] + " " + f[1] + " table " + f[2]);
        if (f[1] == "table") {
            EXPECT_EQ(atoms.size(), std::stoul(f[4]));
            // Both peers are held to this number of bonds, but the orders are compared with
            // RDKit's rows only, further down.
            EXPECT_EQ(BondSet(table).size(), std::stoul(f[6]));
            if (f[0] == "rdkit") {
                ++rdkitTables;
                ASSERT_TRUE(table.values.GetValue("title"));
                EXPECT_EQ(table.values.GetValue("title")->ToString(), f[8]);
            } else {
                ++openbabelTables;
            }
        } else if (f[1] == "header") {
            // KeyType comes before the lookup because values are kept under names without their
            // prefix: s_m_title is found as title. A key with a prefix the reader does not type,
            // such as b_m_flag, keeps its whole name.
            std::string name = f[3];
            const std::int32_t type = MaestroReader::KeyType(name);
            const INameValue* value = table.values.GetValue(name);
            ASSERT_TRUE(value) << name;
            EXPECT_EQ(value->GetType(), type) << name;
            // The peers' table puts strings in single quotes, so an empty or blank value can be
            // seen. Numbers go through the same 17-digit format on both sides, which makes two
            // spellings of one double, such as 2.5 and 2.50, equal.
            if (type == kNameValueString)
                EXPECT_EQ("'" + value->ToString() + "'", f[4]);
            else
                EXPECT_EQ(value->ToString("%.17g"), hv::DoubleToString(std::stod(f[4]), "%.17g"));
        } else if (f[1] == "atom") {
            const int index = std::stoi(f[3]);
            ASSERT_TRUE(atoms.count(index)) << index;
            const ExAtom& a = *atoms.at(index);
            EXPECT_EQ(a.Element(), std::stoi(f[4])) << index;
            // RDKit's atom rows have the formal charge in field 5, before the position; Open
            // Babel's have no charge and the position starts there.
            const std::size_t xyz = f[0] == "rdkit" ? 6 : 5;
            EXPECT_NEAR(a.XYZ().x, std::stod(f[xyz]), 1e-4);
            EXPECT_NEAR(a.XYZ().y, std::stod(f[xyz + 1]), 1e-4);
            EXPECT_NEAR(a.XYZ().z, std::stod(f[xyz + 2]), 1e-4);
            // The fields from here on, charge, chain, residue and names, are in RDKit's rows only.
            if (f[0] != "rdkit") continue;
            EXPECT_EQ(a.core.m_charge, std::stoi(f[5]));
            // The cast below is not checked: an atom must lie directly in a residue and the
            // residue directly in a chain. An atom in a location group inside a residue would have
            // the residue, not a chain, two levels up.
            ASSERT_TRUE(a.parent && a.parent->parent);
            EXPECT_EQ(std::string(1, static_cast<const ExChain*>(a.parent->parent)->Identifier()), f[9]);
            EXPECT_EQ(a.parent->number, std::stoi(f[10]));
            EXPECT_EQ(std::string(1, a.parent->insertionCode), f[11]);
            EXPECT_EQ(a.parent->name, f[12]);
            EXPECT_EQ(a.name, f[13]);
        } else if (f[1] == "prop") {
            peerProps[static_cast<int>(t)][{std::stoi(f[3]), f[4]}] = f[5];
        } else if (f[1] == "bond" && f[0] == "rdkit") {
            // Ordered as BondSet orders them, smaller index first, so the two sets can be compared
            // directly.
            const int a = std::stoi(f[3]), b = std::stoi(f[4]);
            peerBonds[static_cast<int>(t)].emplace(std::min(a, b), std::max(a, b), std::stoi(f[5]));
        }
    }
    // The loop only checks rows that are there. These counts catch a table of ours for which a
    // peer has no row, and a peers' file that is empty.
    EXPECT_EQ(rdkitTables, tables.size());
    EXPECT_EQ(openbabelTables, tables.size());
    // A table without peer bond or value rows gets an empty set or map from operator[], so it must
    // have no bonds or values on our side either.
    for (std::size_t t = 1; t <= tables.size(); ++t) {
        const ExMacroMol& table = *tables[t - 1];
        EXPECT_EQ(BondSet(table), peerBonds[static_cast<int>(t)]) << "table " << t;
        std::map<std::pair<int, std::string>, std::string> ours;
        for (const auto& [index, atom] : AtomsByIndex(table))
            for (int k = 0; k < table.properties.GetNumProperties(); ++k) {
                const auto* column = table.properties.GetPropertyAt(k);
                // An atom without a value is left out of the map, so a value invented for an atom
                // that has none in the file shows up as an extra entry.
                if (!column->HasValue(atom)) continue;
                const bool real = column->valueType == kNameValueDouble;
                // The prefix is put back so that the key matches the name in the file: charge with
                // type double becomes r_m_charge. Reals are compared as text with four decimals,
                // other types in their default form.
                ours[{index, MaestroWriter::PrefixedName(column->name, column->valueType)}] =
                    column->GetValueText(atom, real ? "%.4f" : nullptr);
            }
        EXPECT_EQ(ours, peerProps[static_cast<int>(t)]) << "table " << t;
    }
}

TEST(MaestroReader, ReadsTheFixtureAsRDKitAndOpenBabelDo) {
    const ReadResult r = ReadText(fileiotest::ReadFile(kFixture));
    ASSERT_TRUE(r.tree) << r.error;
    const std::vector<ExMacroMol*> tables = Tables(*r.tree);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->number, 1);
    EXPECT_EQ(tables[1]->number, 2);
    ExpectAsPeersRead(*r.tree,
                      fileiotest::ReadFile(fileiotest::DataPath("fileio/maestro/5dpv_parts.peers.tsv")));
    // The gap between residues 134 and 137 is a chain break; 139 and 139A stay apart.
    const ExChain* chain = tables[0]->FindChildChain('A');
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->JoinChildGroupNames(' ', false), "GLN TRP ALA LEU GLU ASP PHE GLU ... ARG PRO LEU GLY");
    EXPECT_TRUE(chain->FindChildGroup(139, 'A'));
    EXPECT_TRUE(chain->FindChildGroup(139, ' '));
    // Columns are looked up by name and source together; the reader's extra columns carry their
    // source in exactly this spelling.
    const auto* charge = tables[0]->properties.FindProperty("charge", "Meastro File");
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->valueType, kNameValueDouble);
}

// The reader's rules on small files: tables, typed header values, residues, bonds and their holders, chain
// breaks and extra columns.
TEST(MaestroReader, TablesHeadersResiduesBondsAndColumns) {
    // The header values follow the order of the keys. 3000000000 is more than 2147483647, the
    // largest 32-bit integer, so an i_m_ key has to become a Long. The skipped p_m_ct block stands
    // between the two tables to show that reading goes on behind it and that it takes no table
    // number.
    const std::string withValues =
        kVersion +
        Table("s_m_title\nr_m_energy\ni_m_ct_format\nb_m_flag\ns_m_quoted\n :::\n first table\n -2.5\n "
              "3000000000\n"
              " 1\n \"say \\\"hi\\\" \\\\ now\"\n",
              {Row(1, 6, "A", 1), Row(2, 8, "A", 1)}, {"1 1 2 2"}) +
        "p_m_ct {\n s_m_x\n :::\n skipped\n}\n" +
        Table(" s_m_title \n :::\n  \"second\"\n", {Row(1, 7, "B", 5), Row(2, 6, "B", 5), Row(3, 6, "B", 6)},
              {"1 1 2 1", "2 2 1 1", "3 3 2 4", "4 1 3 0"});
    const ReadResult r = ReadText(withValues);
    ASSERT_TRUE(r.tree) << r.error;
    const std::vector<ExMacroMol*> tables = Tables(*r.tree);
    ASSERT_EQ(tables.size(), 2u) << "the p_m_ct block is passed over";
    const NameValueCollection& v = tables[0]->values;
    struct Value {
        const char* name;
        std::int32_t type;
        const char* text;
    };
    for (const Value& e :
         {Value{"title", kNameValueString, "first table"}, Value{"energy", kNameValueDouble, "-2.5"},
          Value{"ct_format", kNameValueLong, "3000000000"}, Value{"b_m_flag", kNameValueString, "1"},
          Value{"quoted", kNameValueString, "say \"hi\" \\ now"}}) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(v.GetValue(e.name));
        EXPECT_EQ(v.GetValue(e.name)->GetType(), e.type);
        EXPECT_EQ(v.GetValue(e.name)->ToString(), e.text);
    }
    EXPECT_EQ(tables[1]->values.GetValue("title")->ToString(), "second");
    // The second table's index 1 is its own first atom; 1-2 and 2-1 make one bond; orders 4 and 0 are single.
    EXPECT_EQ(BondSet(*tables[1]), (std::set<std::tuple<int, int, int>>{{1, 2, 1}, {2, 3, 1}, {1, 3, 1}}));
    // Index 1 of the first table is a carbon and here a nitrogen: indices are resolved within
    // their own table. If they were shared, the bonds of the second table would reach into the
    // first.
    EXPECT_EQ(AtomsByIndex(*tables[1]).at(1)->Element(), 7);
    EXPECT_EQ(BondSet(*tables[0]), (std::set<std::tuple<int, int, int>>{{1, 2, 2}}));

    // Holders: a bond inside a residue goes to it, between residues of a chain to the chain, across chains to
    // the table. Residues 10 and 12 without a bond get a break between them; a one-residue chain none.
    const ReadResult h = ReadText(Table(
        "",
        {Row(1, 6, "A", 10), Row(2, 6, "A", 10), Row(3, 6, "A", 11), Row(4, 6, "A", 12), Row(5, 6, "B", 1)},
        {"1 1 2 1", "2 2 3 1", "3 4 5 1"}));
    ASSERT_TRUE(h.tree) << h.error;
    const ExMacroMol& t = *Tables(*h.tree)[0];
    const std::map<int, const ExAtom*> atoms = AtomsByIndex(t);
    // Keyed in the bond's own direction, unlike BondSet, so the keys below repeat the from and to
    // of the bond rows. A bond that was lost makes at() throw and fails the test.
    std::map<std::pair<int, int>, const ExGroup*> holders;
    std::vector<const ExBond*> bonds;
    Collect(t, nullptr, &bonds);
    for (const ExBond* b : bonds)
        holders[{b->first->number, b->second->number}] = b->parent;
    EXPECT_EQ(holders.at({1, 2}), atoms.at(1)->parent);
    EXPECT_EQ(holders.at({2, 3}), t.FindChildChain('A'));
    EXPECT_EQ(holders.at({4, 5}), &t);
    // Bond 2-3 joins residues 10 and 11, so no mark stands between them. Nothing joins 11 and 12,
    // and there the "..." appears although the numbers follow each other: the missing bond
    // decides, not a gap in the numbering.
    EXPECT_EQ(t.FindChildChain('A')->JoinChildGroupNames(' ', false), "ALA ALA ... ALA");
    EXPECT_EQ(t.FindChildChain('B')->JoinChildGroupNames(' ', false), "ALA");

    // Names of protonation states become standard names (HID stays); two names under one number and
    // insertion code make one residue named by the first; an empty chain name is a blank.
    const ReadResult n =
        ReadText(Table("", {Row(1, 6, "A", 1, "GLH"), Row(2, 6, "A", 2, "LYN"), Row(3, 6, "A", 3, "ASH"),
                            Row(4, 6, "A", 4, "ARN"), Row(5, 6, "A", 5, "HID"), Row(6, 6, "A", 5, "SER"),
                            Row(7, 6, "", 7, "HOH", "    ")}));
    ASSERT_TRUE(n.tree) << n.error;
    const ExMacroMol& nt = *Tables(*n.tree)[0];
    // Six rows of chain A give five residues: row 6 is called SER but has number 5 and the
    // insertion code of row 5, so it joins HID. With no bonds at all, each of the four
    // neighbouring pairs has a break.
    EXPECT_EQ(nt.FindChildChain('A')->JoinChildGroupNames(' ', false), "GLU ... LYS ... ASP ... ARG ... HID");
    ASSERT_TRUE(nt.FindChildChain(' '));
    EXPECT_EQ(AtomsByIndex(nt).at(7)->name, "") << "a blank atom name is no name";
    EXPECT_EQ(AtomsByIndex(nt).at(1)->name, " CA ");
    // Coordinates that are no finite numbers read as 0, as other fields that are no numbers do.
    std::string odd = Table("", {Row(1, 6, "A", 1)});
    // Replaces the x, y and z of the row, nine characters, with three kinds of bad number: one
    // that parses but is not finite, one too large for a double, and a word.
    odd.replace(odd.find("0.000 0 0"), 9, "nan 1e999 x");
    const ReadResult o = ReadText(odd);
    ASSERT_TRUE(o.tree) << o.error;
    // The map is a temporary, but the atom belongs to o.tree, which lives on to the end of the
    // test.
    const Point3D& p = AtomsByIndex(*Tables(*o.tree)[0]).at(1)->XYZ();
    EXPECT_EQ(std::vector<double>({p.x, p.y, p.z}), std::vector<double>({0, 0, 0}));

    // Extra columns: typed by prefix, source "Meastro File", "<>" no value; integers that need 64 bits make a
    // Long column; two names equal without their prefixes make one column fed by the later position.
    const ReadResult c = ReadText(
        Table("", {Row(1, 6, "A", 1) + " 0.5 7 \"a b\" 1.5 u", Row(2, 6, "A", 1) + " <> 3000000000 <> 2 v"},
              {}, "  r_m_charge\n  i_m_big\n  s_m_label\n  r_m_x\n  s_m_x\n"));
    ASSERT_TRUE(c.tree) << c.error;
    const ExMacroMol& ct = *Tables(*c.tree)[0];
    const std::map<int, const ExAtom*> ca = AtomsByIndex(ct);
    // Five extra columns are declared and four remain, because r_m_x and s_m_x are both x once the
    // prefix is gone. The column then has the string type and the values u and v of s_m_x; 1.5 and
    // 2 from r_m_x are not kept.
    ASSERT_EQ(ct.properties.GetNumProperties(), 4);
    const auto* charge = ct.properties.FindProperty("charge", "Meastro File");
    const auto* big = ct.properties.FindProperty("big", "Meastro File");
    const auto* label = ct.properties.FindProperty("label", "Meastro File");
    const auto* x = ct.properties.FindProperty("x", "Meastro File");
    ASSERT_TRUE(charge && big && label && x);
    EXPECT_EQ(charge->valueType, kNameValueDouble);
    EXPECT_EQ(charge->GetValueText(ca.at(1)), "0.5");
    EXPECT_FALSE(charge->HasValue(ca.at(2)));
    // The type belongs to the whole column: the 7 of the first atom would fit 32 bits, but the
    // 3000000000 of the second makes both Long.
    EXPECT_EQ(big->valueType, kNameValueLong);
    EXPECT_EQ(big->GetValueText(ca.at(2)), "3000000000");
    EXPECT_EQ(label->GetValueText(ca.at(1)), "a b");
    EXPECT_FALSE(label->HasValue(ca.at(2)));
    EXPECT_EQ(x->valueType, kNameValueString);
    EXPECT_EQ(x->GetValueText(ca.at(1)), "u");
    EXPECT_EQ(x->GetValueText(ca.at(2)), "v");
}

// The letters of the s_m_alt_loc column become locations as the PDB reader makes them of column 17: the
// first location met in a residue joins it (the residue keeps its letter), a later one that repeats its atom
// names is a group of the residue with its letter and chain; a residue begun in a location, a water, and
// letters "" or "<>" (no location). Residues in locations and groups of no template keep their chain.
TEST(MaestroReader, TheLetterColumnMakesTheLocationsOfThePDBReader) {
    // The letter goes in as an eleventh field, under the extra s_m_alt_loc column. Atoms other
    // than the oxygen are all written as carbon; the grouping below is checked by names and
    // letters, not by elements.
    auto row = [](int i, int n, const std::string& residue, const std::string& name,
                  const std::string& letter) {
        return Row(i, name == " O  " ? 8 : 6, "A", n, residue, name) + " \"" + letter + "\"";
    };
    // SER 10 starts with an atom of no location, then A and B alternate over the same two names.
    // GLY 11 starts in B and ends with "<>". The water has its one atom in A and again in B. Each
    // row has its own index, since a repeated index fails the read.
    const std::string text =
        kVersion +
        Table("",
              {row(1, 10, "SER", " N  ", ""), row(2, 10, "SER", " CA ", "A"), row(3, 10, "SER", " CA ", "B"),
               row(4, 10, "SER", " CB ", "A"), row(5, 10, "SER", " CB ", "B"), row(6, 11, "GLY", " N  ", "B"),
               row(7, 11, "GLY", " CA ", "B"), row(8, 11, "GLY", " C  ", "<>"),
               row(9, 501, "HOH", " O  ", "A"), row(10, 501, "HOH", " O  ", "B")},
              {}, "  s_m_alt_loc\n");
    const ReadResult r = ReadText(text);
    ASSERT_TRUE(r.tree) << r.error;
    ExChain* chain = Tables(*r.tree)[0]->FindChildChain('A');
    ASSERT_TRUE(chain);
    // Each group of the chain, its letter, chain and atom names, and its groups the same way.
    std::function<std::string(const ExGroup&)> dump = [&](const ExGroup& g) {
        // Writes name, number, letter and chain, then the atoms, then the inner groups in
        // brackets. "SER 10 AA ( N  ," is thus a residue with letter A in chain A. Atoms come
        // before groups whatever their order among the children, so the text does not show how the
        // two are mixed.
        std::string out =
            g.name + " " + std::to_string(g.number) + " " + StoredAltLocOf(g) + StoredChainOf(g) + " (";
        for (const ExObject* c : g.Children())
            out += c->GetKind() == kExAtom ? static_cast<const ExAtom*>(c)->name + "," : "";
        for (const ExObject* c : g.Children())
            if (c->GetKind() == kExGroup) out += " " + dump(*static_cast<const ExGroup*>(c));
        return out + ")";
    };
    // The residues of the chain (the bond-less rows leave chain-break marks between them).
    auto residues = [&](const ExChain& c) {
        // A chain-break mark is itself a group, named "...", so the kind alone does not tell it
        // from a residue; the name has to be tested too.
        std::vector<std::string> out;
        for (const ExObject* child : c.Children())
            if (child->GetKind() == kExGroup && static_cast<const ExGroup*>(child)->name != "...")
                out.push_back(dump(*static_cast<const ExGroup*>(child)));
        return out;
    };
    // GLY 11 begins in location B; its atom of no location (C) comes before the B atoms that join it.
    EXPECT_EQ(residues(*chain), (std::vector<std::string>{
                                    "SER 10 AA ( N  , CA , CB , SER 66 BA ( CA , CB ,))",
                                    "GLY 11 BA ( N  , C  , CA ,)", "HOH 501 AA ( O  , HOH 66 BA ( O  ,))"}));
    // The column stays too: a save writes the letters of the atoms.
    ASSERT_TRUE(Tables(*r.tree)[0]->properties.FindProperty("alt_loc", kMaestroColumnSource));

    // The same atoms read from PDB lines make the same locations.
    std::string pdb;
    // Atom name, location letter, residue name and residue number. The widths are part of the
    // format: the pieces are joined into fixed columns below, so each name has three characters
    // and each number is padded to three. The water is left out, so two residues are expected.
    const char* lines[][4] = {{"N  ", " ", "SER", " 10"}, {"CA ", "A", "SER", " 10"},
                              {"CA ", "B", "SER", " 10"}, {"CB ", "A", "SER", " 10"},
                              {"CB ", "B", "SER", " 10"}, {"N  ", "B", "GLY", " 11"},
                              {"CA ", "B", "GLY", " 11"}, {"C  ", " ", "GLY", " 11"}};
    int serial = 0;
    for (const auto& l : lines) {
        const std::string number = std::to_string(++serial);
        // The padding ends the serial number in column 11, which puts the name at 14 to 16, the
        // location letter in 17, the residue name in 18 to 20, the chain in 22 and x in 31 to 38.
        // A serial of more than four digits would make the padding length wrap around.
        pdb += "ATOM  " + std::string(4 - number.size(), ' ') + " " + number + "  " + l[0] + l[1] + l[2] +
               " A " + l[3] + "       0.000   0.000   0.000  1.00  0.00           C\n";
    }
    std::istringstream in(pdb);
    PDBReader reader(in);
    const std::unique_ptr<ExMacroMol> fromPdb = reader.ReadMacroMol();
    ASSERT_TRUE(fromPdb) << reader.GetErrorText();
    ExChain* pdbChain = fromPdb->FindChildChain('A');
    ASSERT_TRUE(pdbChain);
    // The PDB reader keeps the chain on the location groups only.
    EXPECT_EQ(residues(*pdbChain),
              (std::vector<std::string>{"SER 10 A  ( N  , CA , CB , SER 66 BA ( CA , CB ,))",
                                        "GLY 11 B  ( N  , C  , CA ,)"}));
}

TEST(MaestroReader, FailuresNameTheirLine) {
    // An empty error means that the read must succeed, and only then is the number of tables
    // compared. Otherwise the error is a part of the message, searched for with find, so text
    // after it is not checked.
    struct Case {
        const char* what;
        std::string text;
        std::string error; // empty: the read succeeds
        std::size_t tables = 0;
    };
    const std::string ten =
        "  i_m_atomic_number\n  i_m_formal_charge\n  r_m_x_coord\n  r_m_y_coord\n  r_m_z_coord\n"
        "  s_m_chain_name\n  i_m_residue_number\n  s_m_insertion_code\n  s_m_pdb_residue_name\n"
        "  s_m_pdb_atom_name\n";
    std::string noComment = Table("", {Row(1, 6, "A", 1)});
    noComment.erase(noComment.find("  # First column is atom index #\n"), 33);
    std::string missing = Table("", {Row(1, 6, "A", 1)});
    missing.erase(missing.find("  r_m_y_coord\n"), 14);
    // Written out by hand because Table puts the atoms first. The bond 1-2 would be good if the
    // blocks were the other way round, so its absence from the result comes from the order alone.
    std::string bondFirst =
        "f_m_ct {\n :::\n m_bond[1] {\n  # First column is bond index #\n  i_m_from\n  i_m_to\n"
        "  i_m_order\n  :::\n  1 1 2 1\n  :::\n }\n m_atom[2] {\n  # First column is atom index #\n" +
        ten + "  :::\n  " + Row(1, 6, "A", 1) + "\n  " + Row(2, 6, "A", 1) + "\n  :::\n }\n}\n";
    std::string badBondColumns = Table("", {Row(1, 6, "A", 1), Row(2, 6, "A", 1)}, {"1 1 2"});
    // The row given above has an index and two fields, which fit the two columns left after this.
    // The missing i_m_order is then the only thing wrong, not a number of fields that differs from
    // the header.
    badBondColumns.replace(badBondColumns.find("  i_m_order\n"), 12, "");
    const Case cases[] = {
        {"no table", "", "Cannot recognize line return."},
        {"only other blocks", "p_m_ct {\n :::\n}\n", "Cannot find connection-table entry!"},
        {"no atom block", "f_m_ct {\n :::\n}\n", "Cannot find atom entry! (Line Number 3"},
        {"no header end", "f_m_ct {\n s_m_title\n",
         "The header of connection table 1 has no \":::\" line (Line Number 3"},
        {"no comment line", noComment, "Column number doesn't match header number. (Line Number 15"},
        {"a blank row", Table("", {Row(1, 6, "A", 1), ""}),
         "Column number doesn't match header number. (Line Number 17"},
        {"a required column missing", missing, "The atom block has no column r_m_y_coord (Line Number 14"},
        {"a bond column missing", badBondColumns, "The bond block has no column i_m_order"},
        {"bond block first", bondFirst, "", 1},
        {"a bond to a missing atom", Table("", {Row(1, 6, "A", 1)}, {"1 1 9 1", "2 1 1 1"}), "", 1},
        // Bonds name atoms by their index: a row without one, or with one given before, fails.
        {"a duplicate atom index", Table("", {Row(1, 6, "A", 1), Row(1, 6, "A", 2)}),
         "the atom index 1 is given twice (Line Number 17"},
        {"an atom index of no value", Table("", {"<>" + Row(1, 6, "A", 1).substr(1)}),
         "the atom row has no atom index (\"<>\") (Line Number 16"},
        {"an atom index that is no number", Table("", {"x" + Row(1, 6, "A", 1).substr(1)}),
         "the atom row has no atom index (\"x\") (Line Number 16"},
        {"a line over a megabyte",
         Table("", {Row(1, 6, "A", 1) + std::string(MaestroReader::kMaxMaestroLine, ' ')}),
         "Read failed: the line is longer than 1048576 characters (Line Number 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadText(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(r.tree) << r.error;
            EXPECT_EQ(Tables(*r.tree).size(), c.tables);
            continue;
        }
        EXPECT_FALSE(r.tree);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // The loop above only counts tables. This second read looks at what such a file loses, the
    // bond, and at the message in the log.
    const ReadResult bondFirstRead = ReadText(bondFirst);
    ASSERT_TRUE(bondFirstRead.tree);
    EXPECT_EQ(AtomsByIndex(*Tables(*bondFirstRead.tree)[0]).size(), 2u);
    EXPECT_TRUE(BondSet(*Tables(*bondFirstRead.tree)[0]).empty()) << "a bond block before the atoms is lost";
    EXPECT_NE(bondFirstRead.log.find(
                  "Line 3: the m_bond block comes before the atom block; its entries are left out"),
              std::string::npos)
        << bondFirstRead.log;
    // Two bonds that cannot be made, one to an index without a row and one from an atom to itself.
    // Both are dropped with a message while the atom is kept, so the read still counts as a
    // success.
    const ReadResult dangling = ReadText(Table("", {Row(1, 6, "A", 1)}, {"1 1 9 1", "2 1 1 1"}));
    ASSERT_TRUE(dangling.tree);
    EXPECT_TRUE(BondSet(*Tables(*dangling.tree)[0]).empty());
    EXPECT_NE(dangling.log.find("the bond 1-9 is left out: no atom has number 9"), std::string::npos)
        << dangling.log;
    EXPECT_NE(dangling.log.find("the bond 2 joins atom 1 to itself"), std::string::npos) << dangling.log;
}

// Cut at every byte: each cut reads soundly (a part of the atoms, never more) or fails naming a line; CR,
// CR LF and long lines read as LF does.
TEST(MaestroReader, TruncationsLineEndsAndLongLines) {
    // Only the small text below is cut at every byte: each cut is a full read, so the work grows
    // with the square of the length. The whole fixture serves for the line-end variants.
    const std::string full = fileiotest::ReadFile(kFixture);
    const ReadResult whole = ReadText(full);
    ASSERT_TRUE(whole.tree);
    std::vector<const ExAtom*> all;
    Collect(*whole.tree, &all, nullptr);
    // Every cut of a small file: the version block and the fixture's second table.
    const std::string small = kVersion + full.substr(full.rfind("f_m_ct {"));
    std::vector<const ExAtom*> smallAtoms;
    // The tree is a temporary and is gone after this statement, so the pointers must not be
    // followed afterwards. Only their number is used.
    Collect(*ReadText(small).tree, &smallAtoms, nullptr);
    ASSERT_EQ(smallAtoms.size(), 27u);
    std::size_t failed = 0, read = 0;
    // Starts at the empty text and stops one byte short of the whole.
    for (std::size_t cut = 0; cut < small.size(); ++cut) {
        const ReadResult r = ReadText(small.substr(0, cut));
        if (!r.tree) {
            ++failed;
            // Only the empty text has no line to name.
            EXPECT_TRUE(r.error.find(" (Line Number ") != std::string::npos ||
                        r.error == "Cannot recognize line return.")
                << cut << ": " << r.error;
            continue;
        }
        ++read;
        std::vector<const ExAtom*> atoms;
        Collect(*r.tree, &atoms, nullptr);
        EXPECT_LE(atoms.size(), smallAtoms.size()) << cut;
    }
    // Both outcomes have to occur. If every cut failed, or every cut was read, one of the two
    // checks in the loop would never have run.
    EXPECT_GT(failed, 0u);
    EXPECT_GT(read, 0u);
    // Turns each line feed of the fixture into the given line end; a lone CR gives a text without
    // any line feed.
    auto replaced = [&](const std::string& lineEnd) {
        std::string text;
        for (char ch : full)
            text += ch == '\n' ? lineEnd : std::string(1, ch);
        return text;
    };
    // Every line past the 255 characters of the PDB reader's limit, one of them by 100,000 blanks.
    std::string stretched;
    for (char ch : full)
        stretched +=
            ch == '\n' ? std::string(stretched.empty() ? 100000 : 300, ' ') + "\n" : std::string(1, ch);
    // Atoms are counted over both tables, while bonds are compared for the first table only.
    for (const std::string& text : {replaced("\r"), replaced("\r\n"), stretched}) {
        const ReadResult r = ReadText(text);
        ASSERT_TRUE(r.tree) << r.error;
        std::vector<const ExAtom*> atoms;
        Collect(*r.tree, &atoms, nullptr);
        EXPECT_EQ(atoms.size(), all.size());
        EXPECT_EQ(BondSet(*Tables(*r.tree)[0]), BondSet(*Tables(*whole.tree)[0]));
    }
}

TEST(MaestroWriter, RowsBlocksAndTypedValues) {
    ExMacroMol top;
    auto* table = top.Add(std::make_unique<ExMacroMol>());
    table->values.SetFromText("title", kNameValueString, "ABC", true);
    table->values.SetFromText("energy", kNameValueDouble, "2.5", true);
    table->values.SetFromText("count", kNameValueInt, "7", true);
    // The name already begins with a prefix, so it must come out as i_m_flag and not get a second
    // one; the bool is written as the number 1.
    table->values.SetFromText("i_m_flag", kNameValueBool, "true", true);
    auto* chain = table->Add(std::make_unique<ExChain>('A'));
    auto* residue = chain->Add(std::make_unique<ExGroup>("ALA", 1, ' '));
    auto* n = residue->Add(std::make_unique<ExAtom>());
    n->name = " N  ";
    n->core.m_type = 7;
    n->core.m_xyz = Point3D(1.234, -0.5, 10);
    auto* c = residue->Add(std::make_unique<ExAtom>());
    // One character longer than the four that shorter names are padded to. It must come out whole,
    // since cutting it would give another name.
    c->name = "CLONG";
    c->core.m_type = 6;
    auto* g = chain->Add(std::make_unique<ExGroup>("G", 2, 'B'));
    auto* o = g->Add(std::make_unique<ExAtom>());
    o->core.m_type = 8;
    residue->AddChild(new ExBond(n, c, 1));
    // The same bond twice: the writer does not merge equal bonds. Together with n-c this makes the
    // m_bond[3] expected below.
    chain->AddChild(new ExBond(c, o, 2));
    chain->AddChild(new ExBond(c, o, 2));
    // Declared after top, so it is destroyed first. The bond to it would then be left in the table
    // with a dead end, which is why it is removed by hand after the write.
    ExAtom stranger; // an atom with no row in the table
    stranger.core.m_type = 6;
    table->AddChild(new ExBond(o, &stranger, 1));
    // Only n has a value here, so the rows of c and o must show "<>". The 0.1 is written with 17
    // digits as 0.10000000000000001, enough to read back the same double.
    auto* charge = table->properties.AddProperty(kNameValueDouble, "charge", "s");
    charge->SetValueText(n, "0.1");
    // A name that has its prefix keeps it, and a column in which no atom has a value is still
    // written, with "<>" in each row.
    table->properties.AddProperty(kNameValueDouble, "r_m_kept", "s");
    // A character column gets no prefix in the file, and an atom without a value shows an empty
    // pair of quotes, not the "<>" of the number columns.
    table->properties.AddProperty(kNameValueUChar, "code", "s");
    auto* flag = table->properties.AddProperty(kNameValueBool, "flag", "s");
    flag->SetValueText(c, "true");
    auto* text = table->properties.AddProperty(kNameValueString, "label", "s");
    text->SetValueText(n, "say \"hi\"");
    std::ostringstream out;
    ASSERT_TRUE(MaestroWriter(out).Write(top));
    (void)table->RemoveChild(table->Children().back(), true); // the bond to the stranger goes before it does
    const std::string written = out.str();
    // Compared byte for byte, widths and blanks included. The keys stand in the order in which the
    // values were set above, and the values follow in the same order after the ":::".
    const std::string expectedStart =
        "{ \ns_m_m2io_version\n:::\n1.1.0 \n} \nf_m_ct {\ns_m_title\nr_m_energy\ni_m_count\ni_m_flag\n  :::\n"
        " \"ABC\"\n        2.5\n     7\n 1\n  m_atom[3] {\n     # First column is atom index #\n";
    EXPECT_EQ(written.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(written.find(
                  "\n     r_m_charge\n     r_m_kept\n     code\n     i_m_flag\n     s_m_label\n     :::\n"),
              std::string::npos)
        << written;
    EXPECT_NE(
        written.find(
            "\n     1          7   0      1.23400     -0.50000     10.00000 \"A\"    1  \" \"  \"ALA\"  "
            "\" N  \" 0.10000000000000001         <> \"\" <> \"say \\\"hi\\\"\"\n"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find("\"A\"    1  \" \"  \"ALA\"  \"CLONG\"         <>         <> \"\" 1 \"\"\n"),
              std::string::npos)
        << "a long name is written whole; a bool as 1";
    EXPECT_NE(written.find("\"A\"    2  \"B\"  \"  G\"  \"    \""), std::string::npos)
        << "short names padded";
    EXPECT_NE(written.find("  m_bond[3] {\n"), std::string::npos)
        << "both bonds between c and o, not the stranger's";
    // Bond index 2, from 2, to 3, order 2. Rows are numbered in the order of the tree, so n is 1,
    // c is 2 and o is 3; the ends of a bond are written as these row numbers.
    EXPECT_NE(written.find("\n     2               2        3   2\n"), std::string::npos) << written;

    // A tree without models is one table, with an empty title; a table without bonds.
    ExMacroMol bare;
    // The atom hangs directly under the top, without residue, chain or table. It still has to be
    // written, and the bond block appears with a count of 0 instead of being left out.
    bare.Add(std::make_unique<ExAtom>())->core.m_type = 6;
    std::ostringstream plain;
    MaestroWriter(plain).Write(bare);
    EXPECT_NE(plain.str().find("f_m_ct {\ns_m_title\n  :::\n \"\"\n  m_atom[1] {"), std::string::npos)
        << plain.str();
    EXPECT_NE(plain.str().find("  m_bond[0] {\n"), std::string::npos);
    // The search starts one character behind the first f_m_ct, so finding nothing means that there
    // is one table only.
    EXPECT_EQ(plain.str().find("f_m_ct", plain.str().find("f_m_ct") + 1), std::string::npos);
}

std::string Written(ExMacroMol& tree) {
    std::ostringstream out;
    EXPECT_TRUE(MaestroWriter(out).Write(tree));
    return out.str();
}

// The fixture read, written and read again: every atom, residue, bond, column value and header value; the
// written file read by RDKit and Open Babel as the fixture was.
TEST(MaestroWriter, TheFixtureRoundTripsAndThePeersReadOurOutput) {
    const ReadResult first = ReadText(fileiotest::ReadFile(kFixture));
    ASSERT_TRUE(first.tree);
    const std::string text = Written(*first.tree);
    const ReadResult second = ReadText(text);
    ASSERT_TRUE(second.tree) << second.error;
    const auto t1 = Tables(*first.tree), t2 = Tables(*second.tree);
    ASSERT_EQ(t2.size(), t1.size());
    for (std::size_t t = 0; t < t1.size(); ++t) {
        const auto a1 = AtomsByIndex(*t1[t]), a2 = AtomsByIndex(*t2[t]);
        ASSERT_EQ(a2.size(), a1.size());
        for (const auto& [index, atom] : a1) {
            // Uses the index of the first read in the second, so the writer has to number the rows
            // as the fixture does; otherwise at() throws or the wrong atoms are compared.
            const ExAtom& again = *a2.at(index);
            EXPECT_EQ(again.Element(), atom->Element());
            // The writer gives five decimals, so each coordinate can move by up to 0.000005 and
            // the atom by up to about 0.0000087. Fewer decimals in the writer would break this
            // limit.
            EXPECT_LT(again.DistanceTo(*atom), 1e-5);
            EXPECT_EQ(again.name, atom->name);
            EXPECT_EQ(again.parent->name, atom->parent->name);
            EXPECT_EQ(again.parent->number, atom->parent->number);
            EXPECT_EQ(again.parent->insertionCode, atom->parent->insertionCode);
            EXPECT_EQ(again.parent->GetChain()->Identifier(), atom->parent->GetChain()->Identifier());
            for (int k = 0; k < t1[t]->properties.GetNumProperties(); ++k) {
                const auto* c1 = t1[t]->properties.GetPropertyAt(k);
                const auto* c2 = t2[t]->properties.FindProperty(c1->name, c1->source);
                ASSERT_TRUE(c2);
                EXPECT_EQ(c2->valueType, c1->valueType);
                EXPECT_EQ(c2->GetValueText(&again), c1->GetValueText(atom)) << c1->name << " of " << index;
            }
        }
        EXPECT_EQ(BondSet(*t2[t]), BondSet(*t1[t]));
        // With equal sizes, finding each name of the first table in the second also shows that the
        // save added none.
        ASSERT_EQ(t2[t]->values.Size(), t1[t]->values.Size());
        for (const auto& entry : t1[t]->values) {
            const INameValue* v = t2[t]->values.GetValue(entry.name);
            ASSERT_TRUE(v) << entry.name;
            EXPECT_EQ(v->GetType(), entry.value->GetType());
            EXPECT_EQ(v->ToString("%.17g"), entry.value->ToString("%.17g"));
        }
    }
    // The process number keeps test programs that run at the same time from writing to the same
    // file.
    const std::string path =
        ::testing::TempDir() + "/maestro_roundtrip." + std::to_string(::getpid()) + ".mae";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the script below opens it.
    std::ofstream(path, std::ios::binary) << text;
    const std::string command = "/usr/bin/python3 " + std::string(VERANTH_TEST_DATA) +
                                "/../../tools/maestro/make_fixtures.py --read " + path + " > " + path +
                                ".tsv 2>&1";
    // The script's error output goes into the .tsv file too, so that file holds the reason when
    // the command fails. By then our own round trip has been checked, and only the comparison with
    // the peers is skipped.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "peer readers unavailable: " << fileiotest::ReadFile(path + ".tsv");
    ExpectAsPeersRead(*second.tree, fileiotest::ReadFile(path + ".tsv"));
}

// Columns and header values of every type come back with their values, those above 32 and 63 bits too; the
// format's three types stand for the twelve.
TEST(MaestroWriter, EveryTypedColumnAndValueRoundTrips) {
    // The type before the save, the text of the value, and the type expected after reading. The
    // last differs where the format has no type of its own for it.
    struct Typed {
        std::int32_t type;
        const char* text;
        std::int32_t readType;
    };
    // Integers come back in the smallest type the reader uses for their size: 65535 and
    // -2147483648 fit Int, 4294967295 needs Long, and 18446744073709551615 is above the largest
    // signed 64-bit number and needs ULong. Characters come back as strings, float as double and
    // bool as an integer.
    const Typed values[] = {
        {kNameValueBool, "true", kNameValueInt},
        {kNameValueChar, "q", kNameValueString},
        {kNameValueShort, "-7", kNameValueInt},
        {kNameValueInt, "-2147483648", kNameValueInt},
        {kNameValueLong, "-5000000000", kNameValueLong},
        {kNameValueUChar, "z", kNameValueString},
        {kNameValueUShort, "65535", kNameValueInt},
        {kNameValueUInt, "4294967295", kNameValueLong},
        {kNameValueULong, "18446744073709551615", kNameValueULong},
        {kNameValueFloat, "0.333333343", kNameValueDouble},
        {kNameValueDouble, "0.33333333333333331", kNameValueDouble},
        {kNameValueString, "a \"b\" \\c", kNameValueString},
    };
    ExMacroMol tree;
    auto* residue = tree.Add(std::make_unique<ExChain>('A'))->Add(std::make_unique<ExGroup>("ALA", 1, ' '));
    auto* atom = residue->Add(std::make_unique<ExAtom>());
    atom->core.m_type = 6;
    residue->Add(std::make_unique<ExAtom>())->core.m_type = 8; // an atom without values
    for (const Typed& v : values) {
        // The number of the type makes each name different, so the twelve columns and the twelve
        // header values cannot overwrite each other.
        const std::string name = "v" + std::to_string(v.type);
        tree.values.SetFromText(name, v.type, v.text, true);
        ASSERT_TRUE(tree.properties.AddProperty(v.type, name, "Meastro File")->SetValueText(atom, v.text))
            << name;
    }
    const ReadResult r = ReadText(Written(tree));
    ASSERT_TRUE(r.tree) << r.error;
    const ExMacroMol& table = *Tables(*r.tree)[0];
    const auto atoms = AtomsByIndex(table);
    for (const Typed& v : values) {
        const std::string name = "v" + std::to_string(v.type);
        SCOPED_TRACE(name);
        const std::string expected = v.type == kNameValueBool ? "1" : v.text;
        const INameValue* header = table.values.GetValue(name);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->GetType(), v.readType);
        // The format is chosen by the type before the save, not by the type read: a value that
        // began as a float is compared in a float's digits, 0.333333343, although it is a double
        // now.
        EXPECT_EQ(header->ToString(RoundTripRealFormat(v.type)), expected);
        const auto* column = table.properties.FindProperty(name, "Meastro File");
        ASSERT_TRUE(column);
        EXPECT_EQ(column->valueType, v.readType);
        EXPECT_EQ(column->GetValueText(atoms.at(1), RoundTripRealFormat(v.type)), expected);
        // A missing number is written as "<>" and reads as no value, but a missing string is
        // written as empty quotes. For the second atom an empty text is therefore accepted as well
        // as no value.
        EXPECT_FALSE(column->HasValue(atoms.at(2)) && column->GetValueText(atoms.at(2)) != "")
            << "an atom without a value stays without";
    }
}

// The filter from the filter list: every table of the file becomes a sub-model, the atoms are typed, the
// columns kept; a save reads back as the same model; failures name the line and leave no model.
class MaestroFilterTest : public ScratchRegistryTest {
protected:
    // The base class comes first because it sets dir_. The parameters and the atom typing are in
    // place before a test opens a file, and the filter module has to be started before its list
    // can be searched.
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        files_ = dir_ + "/files";
        std::filesystem::create_directory(files_);
        InstallModelPerception();
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
        InstallModelAtomTyping(); // the filter types every atom it reads
        ASSERT_EQ(InitFilterModule(), 0);
        // The cast gives null if another class holds the entry for this extension, so the check
        // below covers the kind of filter as well as its presence. The pointer is not owned here.
        filter = dynamic_cast<MaestroFilter*>(FindFilterByExtension(*GetFilterList(), u"mae", nullptr));
        ASSERT_TRUE(filter) << "the filter list's Maestro entry is the Maestro filter";
        EXPECT_EQ(FindFilterByMimeType(*GetFilterList(), u"chemical/x-schrodinger-maestro"), filter);
    }
    // Undoes SetUp from the last step back. The typing is taken out before the parameters are
    // destroyed, and the filter pointer must not be used once the module is shut down.
    void TearDown() override {
        ShutdownFilterModule();
        SetModelAtomTyping(nullptr);
        DestroyParameterSet();
        ScratchRegistryTest::TearDown();
    }
    ErrCode Open(HVWDocument& document, const std::string& path) {
        return fileiotest::OpenFileWith(*filter, document, path);
    }
    ErrCode Save(HVWDocument& document, const std::string& path) {
        return fileiotest::SaveFileWith(*filter, document, path);
    }
    MaestroFilter* filter = nullptr;
    std::string files_;
};

TEST_F(MaestroFilterTest, OpensEveryTableTypesTheAtomsAndSavesBack) {
    HVWDocument document;
    ASSERT_EQ(Open(document, kFixture), 0) << GetStoredError().text;
    ViewableModel* model = document.GetModelHolder().model;
    ASSERT_TRUE(model) << "the model is made for the file";
    // The atoms of both tables are in one model; the tables survive as its two SubModel groups,
    // checked next.
    EXPECT_EQ(model->GetAtoms().size(), 127u + 27u);
    std::vector<ModelGroup*> subModels;
    model->GetGroupHierarchy()->FindGroups(subModels, "SubModel", "", model->GetGroupHierarchy()->GetRoot());
    EXPECT_EQ(subModels.size(), 2u);
    std::size_t typed = 0;
    for (const Atom* a : model->GetAtoms())
        typed += a->GetAtomType() != nullptr;
    EXPECT_EQ(typed, model->GetAtoms().size()) << "every atom is typed after reading";
    // Counts the atoms with a charge value. A missing column gives 0 instead of a null access, and
    // the comparison with the file's own number then fails.
    auto countValues = [](ViewableModel& m) {
        IAtomProperty<Atom*>* charge = m.GetAtomProperties().FindProperty("charge", "Meastro File");
        std::vector<Atom*> atoms;
        if (charge) charge->GetAtoms(atoms);
        return atoms.size();
    };
    const std::size_t charges = countValues(*model);
    // Counted from the reader's tree, without the filter, so values lost on the way from the tree
    // into the model are noticed.
    std::size_t inFile = 0;
    const ReadResult r = ReadText(fileiotest::ReadFile(kFixture));
    for (const ExMacroMol* table : Tables(*r.tree)) {
        std::vector<const ExAtom*> atoms;
        table->properties.FindProperty("charge", "Meastro File")->GetAtoms(atoms);
        inFile += atoms.size();
    }
    EXPECT_EQ(charges, inFile) << "both tables' values of a column are kept";

    const std::string path = files_ + "/out.mae";
    // An older file stands at the target, so the save has to replace it and not only create a new
    // one.
    std::ofstream(path) << "old contents";
    ASSERT_EQ(Save(document, path), 0) << GetStoredError().text;
    const std::string saved = fileiotest::ReadFile(path);
    // rfind with position 0 can match at the very start only, so this tests a prefix.
    EXPECT_EQ(saved.rfind("{ \r\ns_m_m2io_version\r\n", 0), 0u) << saved.substr(0, 100);
    // The first line feed after f_m_ct must come one place after the first CR LF begins; a bare
    // line feed earlier would make the two positions differ.
    EXPECT_EQ(saved.find("\n", saved.find("f_m_ct")), saved.find("\r\n", saved.find("f_m_ct")) + 1);
    // Counted after the save: a temporary file left in the folder would make it two.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files_))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no file left beside the target";
    HVWDocument again;
    ASSERT_EQ(Open(again, path), 0) << GetStoredError().text;
    ViewableModel* reread = again.GetModelHolder().model;
    // Positions are sorted before the comparison, so a different order of the atoms would not
    // matter here; the comparison of the saved texts further down is the strict one.
    EXPECT_EQ(fileiotest::SortedPositions(*reread), fileiotest::SortedPositions(*model));
    EXPECT_EQ(reread->GetBonds().size(), model->GetBonds().size());
    EXPECT_EQ(countValues(*reread), charges);
    const std::string path2 = files_ + "/again.mae";
    ASSERT_EQ(Save(again, path2), 0);
    EXPECT_EQ(fileiotest::ReadFile(path2), saved) << "a saved file opens and saves as the same text";
    // Memory writing gives the same text, for the control's data export.
    std::string exported;
    ASSERT_EQ(WriteDocumentToString(document, *filter, exported), 0);
    EXPECT_EQ(exported, saved);
    document.Close();
    again.Close();
}

TEST_F(MaestroFilterTest, FailuresNameTheLineAndLeaveNoModel) {
    struct Case {
        std::string text; // empty: no file at all
        std::string message;
    };
    const Case cases[] = {
        {"", "Cannot open the file (the file \"bad.mae\")"},
        {"p_m_ct {\n :::\n}\n",
         "Cannot find connection-table entry! (the file \"bad.mae\"; Line Number 4; \"\")"},
        {"f_m_ct {\n :::\n m_atom[1] {\n  # First column is atom index #\n  i_m_atomic_number\n  :::\n  1 "
         "6\n }\n}\n",
         "The atom block has no column r_m_x_coord (the file \"bad.mae\"; Line Number 6; \"  :::\")"},
    };
    for (const Case& c : cases) {
        const std::string path = files_ + "/bad.mae";
        // All cases use one path. Without this the file of an earlier case could still be there
        // when the case without a file runs, and the open would not fail as expected.
        std::filesystem::remove(path);
        if (!c.text.empty()) std::ofstream(path, std::ios::binary) << c.text;
        HVWDocument document;
        EXPECT_EQ(Open(document, path), kErrStored) << "the stored reason is what the control shows";
        EXPECT_EQ(GetStoredError().code, 9987);
        EXPECT_EQ(GetStoredError().text, c.message);
        EXPECT_FALSE(document.GetModelHolder().model);
        // The same bad file once more, now against a document in which the good fixture can be
        // opened: a failed open must not cost the model already there.
        fileiotest::ExpectFailedOpenLeavesTheModel(*filter, kFixture, path);
    }
    HVWDocument empty;
    // A document into which nothing was read has no model to write, and the save reports it by its
    // return value.
    EXPECT_EQ(Save(empty, files_ + "/empty.mae"), 1);
    // A bond to an atom the table lacks is left out and named once the file is read; saves that cannot be
    // written fail and leave the target.
    const std::string dangling = files_ + "/dangling.mae";
    std::ofstream(dangling, std::ios::binary) << Table("", {Row(1, 6, "A", 1)}, {"1 1 9 1"});
    // Clears message boxes from the opens before, so that the one counted below belongs to this
    // file.
    compat::ui::Headless().Reset();
    HVWDocument read;
    // The open succeeds although a bond is lost; the user learns of it from the single message box
    // and not from an error code.
    ASSERT_EQ(Open(read, dangling), 0) << GetStoredError().text;
    ASSERT_EQ(compat::ui::Headless().messageBoxes.size(), 1u);
    const std::string shown = compat::text::Narrow(compat::ui::Headless().messageBoxes[0].request.text);
    EXPECT_EQ(shown.rfind("1 item of the file \"dangling.mae\" was read with a change: line ", 0), 0u)
        << shown;
    EXPECT_NE(shown.find(": the bond 1-9 is left out: no atom has number 9"), std::string::npos) << shown;
    std::filesystem::create_directory(files_ + "/saves");
    fileiotest::ExpectFailedSavesLeaveTheTarget(*filter, read, files_ + "/saves", "out.mae");
    read.Close();
    // Reading from memory is not offered: the filter has no record reader.
    HVWDocument document;
    // ReadModel takes a model by reference, so one is made first. The failure expected below then
    // comes from the filter and not from an empty document.
    ASSERT_EQ(NewPartModelForView(&document), 0);
    HVWMemIO io;
    io.BeginRead(fileiotest::ReadFile(kFixture));
    EXPECT_NE(filter->ReadModel(*document.GetModelHolder().model, *io.GetStorage(), nullptr), 0);
    document.Close();
}

} // namespace maestrotest
