// The SD and CML filters through the control a page hosts: SD files of three outside sets open as their
// records and come back from GetData with every data item; an SD file with a damaged record opens the
// others and names it; a CML file opens and saves.
#include <cctype>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "tests/host/HostFixture.h"
#include "tests/support/Budget.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerShell.h"

namespace {

const std::string kData = std::string(VERANTH_TEST_DATA) + "/host/";
// The whole cdk2 set of rdkit-data: 47 records, 1,968 atoms with their hydrogens.
const char* const kCdk2 = "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf";

// The text of `copies` copies of the file one after another.
std::string Copies(const std::string& bytes, int copies) {
    std::string text;
    for (int k = 0; k < copies; ++k)
        text += bytes;
    return text;
}

// The saved records with the date and time of each molfile's header line as zeros.
std::string WithoutDates(std::string text) {
    const std::string program = "\n  Veranth ";
    for (std::size_t at = text.find(program); at != std::string::npos; at = text.find(program, at + 1))
        for (std::size_t k = at + program.size(); k < at + program.size() + 10 && k < text.size(); ++k)
            if (text[k] >= '0' && text[k] <= '9') text[k] = '0';
    return text;
}

using Items = std::vector<std::pair<std::string, std::string>>;

// The data items of every record, in file order: the name between "<" and ">", the value lines joined by
// LF (CR LF and LF both end lines).
std::vector<Items> SDItems(const std::string& text) {
    std::vector<Items> records(1);
    std::istringstream in(text);
    std::string line;
    bool inMolfile = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("$$$$", 0) == 0) {
            records.emplace_back();
            inMolfile = true;
            continue;
        }
        if (line.rfind("M  END", 0) == 0) inMolfile = false;
        if (inMolfile || line.empty() || line[0] != '>') continue;
        const std::size_t open = line.find('<'), close = line.find('>', open);
        std::string value, part;
        while (std::getline(in, part)) {
            if (!part.empty() && part.back() == '\r') part.pop_back();
            if (part.empty()) break;
            value += (value.empty() ? "" : "\n") + part;
        }
        records.back().emplace_back(line.substr(open + 1, close - open - 1), value);
    }
    if (records.back().empty()) records.pop_back();
    return records;
}

// A place as the files write it, in thousandths of an Angstrom.
using Place = std::tuple<long, long, long>;

Place PlaceOf(double x, double y, double z) {
    return {std::lround(x * 1000), std::lround(y * 1000), std::lround(z * 1000)};
}

// "chain residue-number atom-name" of each atom of an entry by its place, from the atom records of a PDB
// file or the atom rows of an mmCIF entry (the author's chain and number, as gemmi names them).
std::map<Place, std::string> AtomLabelsByPlace(const std::string& text) {
    std::map<Place, std::string> labels;
    std::istringstream lines(text);
    std::vector<std::string> tags;
    bool rows = false; // in the rows of the atom loop
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("_atom_site.", 0) == 0) {
            tags.push_back(line.substr(11, line.find(' ') - 11));
            rows = true;
            continue;
        }
        if (tags.empty() && (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0)) {
            std::string name = line.substr(12, 4);
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            labels[PlaceOf(std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                           std::stod(line.substr(46, 8)))] =
                line.substr(21, 1) + " " + std::to_string(std::stoi(line.substr(22, 4))) + " " + name;
            continue;
        }
        rows = rows && !line.empty() && line[0] != '#' && line[0] != '_' && line.rfind("loop_", 0) != 0;
        if (!rows) continue;
        std::istringstream words(line);
        std::map<std::string, std::string> row;
        std::string word;
        for (std::size_t k = 0; k < tags.size() && words >> word; ++k) {
            if (word.size() > 1 && word.front() == '"') word = word.substr(1, word.size() - 2);
            row[tags[k]] = word;
        }
        labels[PlaceOf(std::stod(row["Cartn_x"]), std::stod(row["Cartn_y"]), std::stod(row["Cartn_z"]))] =
            row["auth_asym_id"] + " " + row["auth_seq_id"] + " " + row["label_atom_id"];
    }
    return labels;
}

// The bonds of a V2000 molfile as sorted pairs of atom labels ("?" for an atom at no labelled place), each
// with its order.
std::map<std::pair<std::string, std::string>, int> MolfileBonds(const std::string& molfile,
                                                                const std::map<Place, std::string>& labels) {
    std::istringstream in(molfile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::map<std::pair<std::string, std::string>, int> bonds;
    if (lines.size() < 4) return bonds;
    const std::size_t atoms = std::stoul(lines[3].substr(0, 3)), count = std::stoul(lines[3].substr(3, 3));
    std::vector<std::string> names;
    for (std::size_t k = 4; k < 4 + atoms && k < lines.size(); ++k) {
        const auto it =
            labels.find(PlaceOf(std::stod(lines[k].substr(0, 10)), std::stod(lines[k].substr(10, 10)),
                                std::stod(lines[k].substr(20, 10))));
        names.push_back(it == labels.end() ? "?" : it->second);
    }
    for (std::size_t k = 4 + atoms; k < 4 + atoms + count && k < lines.size(); ++k) {
        const std::size_t a = std::stoul(lines[k].substr(0, 3)) - 1,
                          b = std::stoul(lines[k].substr(3, 3)) - 1;
        if (a >= names.size() || b >= names.size()) continue;
        bonds[std::minmax(names[a], names[b])] = std::stoi(lines[k].substr(6, 3));
    }
    return bonds;
}

class CoreFiltersHost : public HostFixture {
protected:
    CoreFiltersHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // A page in the test's folder whose SRC is a copy of the file.
    std::string PageFor(const std::string& name, const std::string& bytes) {
        return WriteSrcPage(dir_, name, bytes);
    }
    // What gemmi's reading of a file prints: the lines of python that follow its read_structure into "s".
    std::string GemmiReading(const std::string& lines, const std::string& path) {
        const std::string script = dir_ + "/gemmi_reading.py";
        std::ofstream(script) << "import sys, gemmi\ns = gemmi.read_structure(sys.argv[1])\n" << lines;
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(path));
    }
    // What a step printed after "<step> = ".
    std::string Answer(const std::string& step) { return StepAnswer(out.str(), step); }
    // The bonds of a fixture entry (tests/data/fileio/cif/NAME.cif and gemmi's pdb/NAME.pdb of it) as the
    // control reads each beside Open Babel's reading of the entry (NAME.obabel.tsv).
    void ExpectBondsAsOpenBabelReads(const std::string& name);
    // Open Babel's canonical SMILES of a file, "" without the program or a molecule.
    static std::string BabelCanonical(const std::string& format, const std::string& path) {
        return peershell::Shell("obabel -i" + format + " " + peershell::Quoted(path) +
                                " -ocan 2>/dev/null | cut -f1");
    }
    // The file Open Babel writes of a SMILES in the format, with its hydrogens and 2D coordinates.
    std::string BabelWrites(const std::string& smiles, const std::string& format) {
        const std::string path = dir_ + "/babel." + format;
        peershell::Shell("obabel " + peershell::Quoted("-:" + smiles) + " -h --gen2d -o" + format + " -O " +
                         peershell::Quoted(path) + " 2>/dev/null");
        return ReadFileBytes(path);
    }
};

TEST_F(CoreFiltersHost, OutsideSDSetsOpenAsRecordsAndSaveBackEveryItem) {
    const std::string getData = "GetData \"chemical/x-mdl-sdfile\"";
    for (const char* set : {"cdk2_3.sdf", "pubchem_3.sdf", "egfr_3.sdf"}) {
        SCOPED_TRACE(set);
        const std::string input = ReadFileBytes(kData + set);
        ASSERT_EQ(RunPath(PageFor(set, input), {getData}), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        const std::string saved = Answer(getData);
        const std::vector<Items> in = SDItems(input), back = SDItems(saved);
        ASSERT_EQ(in.size(), 3u);
        EXPECT_EQ(back, in) << saved.substr(0, 3000);
        // Each record numbered from 1 in the order of its group's label.
        for (int k = 1; k <= 3; ++k)
            EXPECT_NE(saved.find("> (" + std::to_string(k) + ")"), std::string::npos) << k;
    }
}

// RDKit reads the samples as the control saves them to the same property dictionaries as the samples
// themselves (the peer script); with VERANTH_FULL_PEER_SETS=1 the three whole sets (612 records).
TEST_F(CoreFiltersHost, RDKitReadsTheSavedSamplesToTheSameProperties) {
    const std::string script = std::string(VERANTH_TEST_DATA) + "/../../tools/peers/check_sd_filter.py";
    std::string command =
        "/usr/bin/python3 '" + script + "' '" + VERANTH_HOST_PROGRAM + "' '" + VERANTH_CONTROL_LIBRARY + "'";
    const char* full = std::getenv("VERANTH_FULL_PEER_SETS");
    const bool whole = full && std::string(full) == "1";
    if (!whole)
        for (const char* set : {"cdk2_3.sdf", "pubchem_3.sdf", "egfr_3.sdf"})
            command += " '" + kData + set + "'";
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << report;
    EXPECT_NE(report.find(whole ? "612 passed, 0 failed" : "9 passed, 0 failed"), std::string::npos)
        << report;
}

// The x, y and z fields of every V2000 atom line of the text, in order.
std::vector<std::string> AtomLineCoordinates(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= 34 && line[30] == ' ' && std::isalpha(static_cast<unsigned char>(line[31])) &&
            line.find('.') == 5)
            fields.push_back(line.substr(0, 30));
    return fields;
}

// The whole cdk2 set saves back as it did when each record was taken in on its own (the expected file was
// written that way; the records' titles are kept) and with every atom where the set's own file has it, and
// three copies of it give the same records three times, numbered on, with atoms numbered 1 to their count and
// one group per record.
TEST_F(CoreFiltersHost, CopiesOfAnSDSetOpenAsTheSetDoes) {
    if (!std::filesystem::exists(kCdk2)) GTEST_SKIP() << kCdk2 << " missing (rdkit-data)";
    const std::string input = ReadFileBytes(kCdk2);
    const std::string expected = ReadFileBytes(kData + "cdk2_saved.sdf");
    const std::string getData = "GetData \"chemical/x-mdl-sdfile\"";
    ASSERT_EQ(RunPath(PageFor("cdk2.sdf", input), {getData}), 0) << err.str();
    EXPECT_EQ(WithoutDates(Answer(getData)), expected + "\n");
    const std::vector<std::string> given = AtomLineCoordinates(input);
    EXPECT_EQ(given.size(), 1968u);
    EXPECT_EQ(AtomLineCoordinates(Answer(getData)), given);

    std::string tripled;
    for (int copy = 0; copy < 3; ++copy) {
        std::string records = expected;
        for (int k = 47; k >= 1; --k) {
            const std::string from = "> (" + std::to_string(k) + ")",
                              to = "> (" + std::to_string(k + 47 * copy) + ")";
            for (std::size_t at = records.find(from + "\n"); at != std::string::npos;
                 at = records.find(from + "\n", at + to.size()))
                records.replace(at, from.size(), to);
        }
        tripled += records;
    }
    // The Groups collection walks a group's children in the model's own order (by address), which depends on
    // what the process allocated before; the records' order is the saved file's, checked above. So the groups
    // are asked for by index and their names looked for as a set: the first and the last record among them.
    std::vector<std::string> steps = {"Atoms.Count", "Atoms.Item(0).SN", "Atoms.Item(5903).SN",
                                      "Groups.Count"};
    for (int k = 0; k < 141; ++k)
        steps.push_back("Groups.Item(" + std::to_string(k) + ").Name");
    steps.push_back(getData);
    ASSERT_EQ(RunPath(PageFor("cdk2x3.sdf", Copies(input, 3)), steps), 0) << err.str();
    EXPECT_EQ(WithoutDates(Answer(getData)), tripled + "\n");
    for (const char* answer :
         {"Atoms.Count = 5904\n", "Atoms.Item(0).SN = 1\n", "Atoms.Item(5903).SN = 5904\n",
          "Groups.Count = 141\n", ").Name = ZINC03814457 M001\n", ").Name = ZINC03831630 M141\n"})
        EXPECT_NE(out.str().find(answer), std::string::npos) << answer << out.str().substr(0, 400);
}

// Records of several fragments, a salt and a water, twice over: each record is one group holding all its
// fragments (the water of the first one too, not left in the solvent group as a record of its own), and
// comes back with its atoms.
TEST_F(CoreFiltersHost, RecordsOfSeveralFragmentsOpenAsOneGroupEach) {
    const std::string input = ReadFileBytes(kData + "fragments_3.sdf");
    const std::string getData = "GetData \"chemical/x-mdl-sdfile\"";
    ASSERT_EQ(RunPath(PageFor("fragments.sdf", Copies(input, 2)), {getData}), 0) << err.str();
    const std::string saved = Answer(getData);
    // The counts line of each record's molfile, and its name item.
    auto counts = [](const std::string& text) {
        std::vector<std::string> found;
        for (std::size_t at = text.find(" V2000"); at != std::string::npos; at = text.find(" V2000", at + 1))
            found.push_back(text.substr(text.rfind('\n', at) + 1, 6));
        return found;
    };
    // Every record keeps its atoms and bonds: the salt's two ions (both at the origin) gain no bond.
    const std::vector<std::string> found = counts(saved);
    ASSERT_EQ(found.size(), 6u) << saved.substr(0, 2000);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(found[k], counts(input)[k]) << k;
        EXPECT_EQ(found[k + 3], counts(input)[k]) << k;
    }
    const std::vector<Items> back = SDItems(saved);
    ASSERT_EQ(back.size(), 6u);
    for (std::size_t k = 0; k < back.size(); ++k) {
        ASSERT_FALSE(back[k].empty()) << k;
        EXPECT_EQ(back[k].front().second, std::vector<std::string>({"CC.O.CO", "[Na+].[Cl-]", "O"})[k % 3])
            << k;
    }
}

// Opening grows with the records, not with their square: forty copies of cdk2 (1,880 records, 78,720 atoms)
// open in the host program within 20 s of processor time, where taking each record in with work over the
// whole model took 95 s. The sanitizers slow every step about fourfold: there ten copies (470 records) have
// the same limit, which the square growth (8 s for ten copies unchecked) still overruns.
TEST_F(CoreFiltersHost, ManyCopiesOfAnSDSetOpenInBoundedTime) {
    if (!std::filesystem::exists(kCdk2)) GTEST_SKIP() << kCdk2 << " missing (rdkit-data)";
    const int copies = testsupport::UnderAddressSanitizer() ? 10 : 40;
    const std::string page = PageFor("cdk2x.sdf", Copies(ReadFileBytes(kCdk2), copies));
    const std::string command = "ulimit -t 20 && exec '" + std::string(VERANTH_HOST_PROGRAM) + "' '" + page +
                                "' Atoms.Count Groups.Count 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << report;
    const std::string counts = "Atoms.Count = " + std::to_string(1968 * copies) +
                               "\nGroups.Count = " + std::to_string(47 * copies) + "\n";
    EXPECT_NE(report.find(counts), std::string::npos) << report;
}

TEST_F(CoreFiltersHost, ADamagedRecordIsNamedAndTheOthersOpen) {
    const std::string input = ReadFileBytes(kData + "cdk2_3.sdf");
    // The second record's first atom line loses its coordinates.
    std::size_t second = input.find("$$$$") + 5;
    std::size_t atomLine = second;
    for (int k = 0; k < 4; ++k)
        atomLine = input.find('\n', atomLine) + 1;
    std::string damaged = input;
    damaged.replace(atomLine, 30, "    x.xxxx    y.yyyy    z.zzzz");
    const std::string getData = "GetData \"chemical/x-mdl-sdfile\"";
    // The message the control shows makes the host's run answer 1; the steps still run.
    EXPECT_EQ(RunPath(PageFor("damaged.sdf", damaged), {getData}), 1) << err.str();
    const std::size_t line =
        static_cast<std::size_t>(std::count(input.begin(), input.begin() + atomLine, '\n')) + 1;
    EXPECT_NE(
        err.str().find("the control says: 1 record of the SD file \"damaged.sdf\" could not be read and was "
                       "left out: record 2: This does not appear to be an MDL Molfile. (Line Number " +
                       std::to_string(line) + "; \"    x.xxxx    y.yyyy    z.zzzz C "),
        std::string::npos)
        << err.str();
    const std::vector<Items> in = SDItems(input), back = SDItems(Answer(getData));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], in[0]);
    EXPECT_EQ(back[1], in[2]);
}

TEST_F(CoreFiltersHost, ACMLFileOpensAndSaves) {
    const std::string cml = R"(<?xml version="1.0"?>
<molecule id="ethanol" xmlns="http://www.xml-cml.org/schema">
 <atomArray>
  <atom id="a1" elementType="C" x3="-0.8883" y3="0.1670" z3="-0.0273"/>
  <atom id="a2" elementType="C" x3="0.4658" y3="-0.5116" z3="-0.0368"/>
  <atom id="a3" elementType="O" x3="1.4311" y3="0.3229" z3="0.5867"/>
 </atomArray>
 <bondArray>
  <bond atomRefs2="a1 a2" order="1"/>
  <bond atomRefs2="a2 a3" order="1"/>
 </bondArray>
</molecule>
)";
    const std::string getData = "GetData \"chemical/x-cml\"";
    ASSERT_EQ(RunPath(PageFor("ethanol.cml", cml), {"Atoms.Count", getData}), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const int atoms = std::stoi(Answer("Atoms.Count"));
    EXPECT_GE(atoms, 3) << out.str(); // hydrogens may be added to fill valences
    const std::string saved = Answer(getData);
    EXPECT_NE(saved.find("<molecule"), std::string::npos) << saved;
    std::size_t written = 0;
    for (std::size_t at = saved.find("<atom "); at != std::string::npos; at = saved.find("<atom ", at + 1))
        ++written;
    EXPECT_EQ(written, static_cast<std::size_t>(atoms)) << "every atom, hydrogens kept";
    EXPECT_NE(saved.find("elementType=\"O\""), std::string::npos);
}

// A flat zigzag chain of 2,000 carbons drawn in 2D opens as CML as it does as a molfile, every carbon with
// its hydrogens: the CML's far end was read piled onto one point and the 3D build refused the structure.
TEST_F(CoreFiltersHost, AWideFlatChainOpensAsCMLAsAsAMolfile) {
    constexpr int kCarbons = 2000;
    std::string cml =
        "<?xml version=\"1.0\"?>\n<molecule id=\"chain\" xmlns=\"http://www.xml-cml.org/schema\">\n"
        " <atomArray>\n";
    std::string atoms, bonds;
    char row[160];
    for (int i = 0; i < kCarbons; ++i) {
        const double x = 1.3337 * i, y = i % 2 ? 0.77 : 0.0;
        std::snprintf(row, sizeof row, "  <atom id=\"a%d\" elementType=\"C\" x2=\"%.4f\" y2=\"%.4f\"/>\n",
                      i + 1, x, y);
        cml += row;
        std::snprintf(row, sizeof row, "M  V30 %d C %.4f %.4f 0 0\n", i + 1, x, y);
        atoms += row;
    }
    cml += " </atomArray>\n <bondArray>\n";
    for (int i = 1; i < kCarbons; ++i) {
        std::snprintf(row, sizeof row, "  <bond atomRefs2=\"a%d a%d\" order=\"1\"/>\n", i, i + 1);
        cml += row;
        std::snprintf(row, sizeof row, "M  V30 %d 1 %d %d\n", i, i, i + 1);
        bonds += row;
    }
    cml += " </bondArray>\n</molecule>\n";
    const std::string molfile =
        "chain\n\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS " +
        std::to_string(kCarbons) + " " + std::to_string(kCarbons - 1) + " 0 0 0\nM  V30 BEGIN ATOM\n" +
        atoms + "M  V30 END ATOM\nM  V30 BEGIN BOND\n" + bonds + "M  V30 END BOND\nM  V30 END CTAB\nM  END\n";
    for (const auto& [name, bytes] : {std::pair{"chain.cml", cml}, std::pair{"chain.mol", molfile}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunPath(PageFor(name, bytes), {"Atoms.Count"}), 0) << err.str();
        EXPECT_EQ(Answer("Atoms.Count"), std::to_string(3 * kCarbons + 2) + "\n") << err.str();
    }
}

// The connection-table, SMD and ChemNote texts the control writes of a page's molecule are read back by the
// control as the same number of atoms and bonds.
TEST_F(CoreFiltersHost, ConnectionTableTextsComeBackAsTheirMolecule) {
    const std::string page = kData + "ethanol_src.html";
    ASSERT_EQ(RunPath(page, {"Atoms.Count", "Bonds.Count"}), 0) << err.str();
    const std::string counts = out.str();
    for (const char* mime : {"chemical/x-ct", "chemical/x-smd", "chemical/x-msi-molfile"}) {
        SCOPED_TRACE(mime);
        const std::string getData = std::string("GetData \"") + mime + "\"";
        ASSERT_EQ(RunPath(page, {getData}), 0) << err.str();
        const std::string text = Answer(getData);
        ASSERT_FALSE(text.empty()) << out.str();
        const std::string file = dir_ + "/written.txt";
        std::ofstream(file, std::ios::binary) << text.substr(0, text.size() - 1); // the host's line end
        ASSERT_EQ(
            RunPath(page, {std::string("Data(\"") + mime + "\")=@" + file, "Atoms.Count", "Bonds.Count"}), 0)
            << err.str();
        EXPECT_EQ(out.str(), counts) << text;
    }
}

} // namespace

// An mmCIF entry whose ligand and waters have label chains of their own (B, C) in the author's chain A, and
// whose second polymer is label chain D, author chain B: the control's chains, saved as PDB, are the
// author's, as gemmi reads them.
TEST_F(CoreFiltersHost, MmCifChainsAreTheAuthorsChains) {
    std::string entry = "data_X\nloop_\n";
    for (const char* item :
         {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id",
          "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "auth_seq_id",
          "auth_asym_id", "pdbx_PDB_model_num"})
        entry += std::string("_atom_site.") + item + "\n";
    const char* const rows[] = {
        "ATOM 1 N N . GLY A 1 0.000 0.000 0.000 1 0 1 A 1",
        "ATOM 2 C CA . GLY A 1 1.458 0.000 0.000 1 0 1 A 1",
        "ATOM 3 C C . GLY A 1 2.009 1.420 0.000 1 0 1 A 1",
        "ATOM 4 O O . GLY A 1 1.251 2.390 0.000 1 0 1 A 1",
        "HETATM 5 C C1 . EOH B . 8.000 0.000 0.000 1 0 301 A 1",
        "HETATM 6 O O1 . EOH B . 9.400 0.000 0.000 1 0 301 A 1",
        "HETATM 7 O O . HOH C . 12.000 0.000 0.000 1 0 401 A 1",
        "ATOM 8 N N . GLY D 1 0.000 8.000 0.000 1 0 1 B 1",
        "ATOM 9 C CA . GLY D 1 1.458 8.000 0.000 1 0 1 B 1",
    };
    for (const char* row : rows)
        entry += std::string(row) + "\n";
    const std::string page = PageFor("chains.cif", entry);
    const std::string theirs =
        GemmiReading("print(' '.join(sorted({c.name for c in s[0]})))\n", dir_ + "/chains.cif");
    ASSERT_EQ(theirs, "A B");
    const std::string pdb = dir_ + "/chains.pdb";
    ASSERT_EQ(RunPath(page, {"--save", pdb, "chemical/x-pdb"}), 0) << err.str();
    std::set<char> chains;
    std::istringstream lines(ReadFileBytes(pdb));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) chains.insert(line.at(21));
    EXPECT_EQ(chains, (std::set<char>{'A', 'B'})) << ReadFileBytes(pdb);
}

// An mmCIF entry that gemmi wrote, of a peptide, a DNA and an RNA strand with atoms in two locations (a
// serine's side chain, a whole alanine, a thymidine's methyl carbon), saved as PDB and as mmCIF: gemmi reads
// every atom of the saved files in its chain and residue with its location letter, and no residue as a
// hetero group (the nucleotides are polymer residues, ATOM records). Written by
// tools/pdb/nucleic_fixtures.py.
TEST_F(CoreFiltersHost, NucleotidesAndAlternateLocationsOfAnMmCifEntrySaveAsGemmiReadsThem) {
    const std::string source = std::string(VERANTH_TEST_DATA) + "/fileio/cif/nucleic_altlocs.cif";
    const std::string script =
        "rows = sorted('%s %d %s %s %s %.3f %.3f %.3f' % (c.name, r.seqid.num, r.name, a.name,\n"
        "    a.altloc if a.altloc != '\\0' else '-', a.pos.x, a.pos.y, a.pos.z)\n"
        "    for m in s for c in m for r in c for a in r)\n"
        "print(len(rows), 'located', sum(r.split()[4] != '-' for r in rows), 'hetero',\n"
        "      sum(r.het_flag == 'H' for c in s[0] for r in c)); print('\\n'.join(rows))\n";
    const std::string before = GemmiReading(script, source);
    if (before.rfind("186 located 18 hetero 0\n", 0) != 0)
        GTEST_SKIP() << "gemmi (python3-gemmi) cannot read the fixture: " << before.substr(0, 200);
    const std::string pdb = dir_ + "/nucleic.pdb", cif = dir_ + "/nucleic_saved.cif";
    ASSERT_EQ(RunPath(PageFor("nucleic.cif", ReadFileBytes(source)),
                      {"--save", pdb, "chemical/x-pdb", "--save", cif, "chemical/x-mmcif"}),
              0)
        << err.str();
    EXPECT_EQ(GemmiReading(script, pdb), before) << ReadFileBytes(pdb).substr(0, 4000);
    EXPECT_EQ(GemmiReading(script, cif), before) << ReadFileBytes(cif).substr(0, 4000);
}

// The bonds of a fixture entry as the control reads it (the mmCIF entry and gemmi's PDB file of it, each by
// a page's SRC, saved as a molfile) beside Open Babel's reading of the entry, pair by pair on the atoms'
// names: no pair on one side only.
void CoreFiltersHost::ExpectBondsAsOpenBabelReads(const std::string& name) {
    const std::string data = std::string(VERANTH_TEST_DATA) + "/fileio/";
    std::map<std::pair<std::string, std::string>, int> theirs;
    std::istringstream table(ReadFileBytes(data + "cif/" + name + ".obabel.tsv"));
    for (std::string c1, n1, a1, c2, n2, a2, order; table >> c1 >> n1 >> a1 >> c2 >> n2 >> a2 >> order;)
        theirs[{c1 + " " + n1 + " " + a1, c2 + " " + n2 + " " + a2}] = std::stoi(order);
    ASSERT_GT(theirs.size(), 100u) << name;
    for (const std::string& file : {"cif/" + name + ".cif", "pdb/" + name + ".pdb"}) {
        SCOPED_TRACE(file);
        const std::string text = ReadFileBytes(data + file);
        const std::string saved = dir_ + "/" + name + ".mol";
        const std::string base = file.substr(4);
        ASSERT_EQ(RunPath(PageFor(base, text), {"--save", saved, "chemical/x-mdl-molfile"}), 0) << err.str();
        const auto ours = MolfileBonds(ReadFileBytes(saved), AtomLabelsByPlace(text));
        std::vector<std::string> onlyOurs, onlyTheirs;
        for (const auto& [pair, order] : ours)
            if (!theirs.count(pair)) onlyOurs.push_back(pair.first + " - " + pair.second);
        for (const auto& [pair, order] : theirs)
            if (!ours.count(pair)) onlyTheirs.push_back(pair.first + " - " + pair.second);
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(onlyOurs, std::vector<std::string>{});
        EXPECT_EQ(onlyTheirs, std::vector<std::string>{});
        int sameOrder = 0;
        for (const auto& [pair, order] : ours)
            sameOrder += theirs.count(pair) && theirs.at(pair) == order;
        std::cout << file << ": " << ours.size() << " bonds, " << sameOrder << " of the same order\n";
    }
}

// A DNA duplex, an RNA strand, a peptide beside DNA and a short duplex with its hydrogens, as mmCIF entries
// and as PDB files that gemmi wrote of the same structures with the names of current entries (DA, C1', OP1,
// C7, H5'', H61), open by a page's SRC with the bonds Open Babel reads from the entry: sugars, phosphates,
// bases, hydrogens, the O3'-P links between residues and the peptide. Written by
// tools/pdb/nucleic_bond_fixtures.py.
TEST_F(CoreFiltersHost, NucleicAcidsOfBothRoadsBondAsOpenBabelReadsThem) {
    for (const char* name : {"dna_duplex", "rna_strand", "protein_dna", "dna_hydrogens"})
        ExpectBondsAsOpenBabelReads(name);
}

// A peptide of the twenty amino acids whose residues list their atoms in orders of their own, and one whose
// peptide bond between residues 7 and 8 is stretched to 1.45 A (as in low-resolution structures): both
// roads bond the side chains by their atoms' names and link the residues as Open Babel reads them. Written
// by tools/pdb/peptide_bond_fixtures.py.
TEST_F(CoreFiltersHost, PeptidesBondByAtomNamesAndLinkStretchedBondsAsOpenBabelReadsThem) {
    for (const char* name : {"peptide_shuffled", "peptide_stretched"})
        ExpectBondsAsOpenBabelReads(name);
}

// An mmCIF entry by a page's SRC reaches the mmCIF filter: every atom of the fixture (as gemmi reads it) and
// the residues' bonds, and it saves back as mmCIF.
TEST_F(CoreFiltersHost, AnMmCifEntryOpensBySource) {
    const std::string input = ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/fileio/cif/6c83_cut.cif");
    const std::string getData = "GetData \"chemical/x-mmcif\"";
    ASSERT_EQ(RunPath(PageFor("6c83_cut.cif", input), {"Atoms.Count", "Bonds.Count", getData}), 0)
        << err.str();
    EXPECT_NE(out.str().find("Atoms.Count = 108\n"), std::string::npos) << out.str().substr(0, 400);
    EXPECT_EQ(out.str().find("Bonds.Count = 0\n"), std::string::npos);
    const std::string saved = Answer(getData);
    EXPECT_NE(saved.find("_atom_site."), std::string::npos) << saved.substr(0, 400);
    EXPECT_NE(saved.find("HETATM"), std::string::npos);
}

// Two glycines of chain A numbered -1 and 0.
const char* const kGlycinesFromMinusOne =
    "ATOM      1  N   GLY A  -1       0.000   0.000   0.000  1.00  0.00           N\n"
    "ATOM      2  CA  GLY A  -1       1.458   0.000   0.000  1.00  0.00           C\n"
    "ATOM      3  C   GLY A  -1       2.009   1.420   0.000  1.00  0.00           C\n"
    "ATOM      4  O   GLY A  -1       1.251   2.390   0.000  1.00  0.00           O\n"
    "ATOM      5  N   GLY A   0       3.332   1.536   0.000  1.00  0.00           N\n"
    "ATOM      6  CA  GLY A   0       3.988   2.839   0.000  1.00  0.00           C\n"
    "ATOM      7  C   GLY A   0       5.504   2.693   0.000  1.00  0.00           C\n"
    "ATOM      8  O   GLY A   0       6.051   1.590   0.000  1.00  0.00           O\n";

// A PDB file saved through the control's data export and the host's --save: a residue numbered -1 keeps its
// number, waters keep the chains they were read in (in the Maestro text too), and the saved text reads back
// to itself.
TEST_F(CoreFiltersHost, APDBFileSavesBackWithItsNumbersAndWaterChains) {
    const std::string input =
        std::string(kGlycinesFromMinusOne) +
        "HETATM    9  O   HOH A 101      10.000  10.000  10.000  1.00  0.00           O\n"
        "HETATM   10  O   HOH B 201     -10.000 -10.000 -10.000  1.00  0.00           O\n"
        "END\n";
    const std::string getData = "GetData \"chemical/x-pdb\"",
                      getMaestro = "GetData \"chemical/x-schrodinger-maestro\"";
    ASSERT_EQ(RunPath(PageFor("numbers.pdb", input), {getMaestro, getData}), 0) << err.str();
    const std::string maestro = Answer(getMaestro);
    EXPECT_NE(maestro.find("\"B\"  201  \" \"  \"HOH\""), std::string::npos)
        << maestro.substr(0, maestro.find(getData));
    EXPECT_NE(maestro.find("\"A\"   -1  \" \"  \"GLY\""), std::string::npos);
    std::string saved = Answer(getData);
    ASSERT_FALSE(saved.empty());
    saved.pop_back(); // the line feed the host prints after the value
    // Atom name to insertion code (columns 13-27) of the atom records.
    std::vector<std::string> fields;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0)
            fields.push_back(line.substr(12, 15));
    const std::vector<std::string> expected = {
        " N   GLY A  -1 ", " CA  GLY A  -1 ", " C   GLY A  -1 ", " O   GLY A  -1 ", " N   GLY A   0 ",
        " CA  GLY A   0 ", " C   GLY A   0 ", " O   GLY A   0 ", " O   HOH A 101 ", " O   HOH B 201 "};
    EXPECT_EQ(fields, expected) << saved;
    const std::string file = dir_ + "/saved_again.pdb";
    ASSERT_EQ(RunPath(PageFor("saved.pdb", saved), {"--save", file, "chemical/x-pdb"}), 0) << err.str();
    EXPECT_EQ(ReadFileBytes(file), saved);
}

// A fragment of 5DPV without HELIX/SHEET records: LEU 178, ARG 179 wholly in locations A and B, ARG 180 in
// two locations at its side chain's end.
const char* const kAlternateLocations =
    "ATOM    414  N   LEU A 178     -13.401 -16.889  11.508  1.00 94.98           N\n"
    "ATOM    415  CA  LEU A 178     -12.088 -17.503  11.792  1.00 93.00           C\n"
    "ATOM    416  C   LEU A 178     -11.787 -17.445  13.278  1.00 93.79           C\n"
    "ATOM    417  O   LEU A 178     -11.381 -18.453  13.849  1.00 92.02           O\n"
    "ATOM    418  CB  LEU A 178     -10.950 -16.848  10.968  1.00 92.58           C\n"
    "ATOM    419  CG  LEU A 178      -9.498 -17.297  11.264  1.00 95.61           C\n"
    "ATOM    420  CD1 LEU A 178      -9.202 -18.680  10.702  1.00 95.31           C\n"
    "ATOM    421  CD2 LEU A 178      -8.509 -16.309  10.713  1.00 96.17           C\n"
    "ATOM    422  N  AARG A 179     -12.027 -16.274  13.912  0.50 90.30           N\n"
    "ATOM    423  N  BARG A 179     -12.230 -16.382  13.917  0.50 90.30           N\n"
    "ATOM    424  CA AARG A 179     -11.847 -16.076  15.352  0.50 89.80           C\n"
    "ATOM    425  CA BARG A 179     -11.880 -16.179  15.293  0.50 89.80           C\n"
    "ATOM    426  C  AARG A 179     -12.788 -17.027  16.097  0.50 93.42           C\n"
    "ATOM    427  C  BARG A 179     -12.861 -16.955  16.137  0.50 93.42           C\n"
    "ATOM    428  O  AARG A 179     -12.393 -17.610  17.108  0.50 91.61           O\n"
    "ATOM    429  O  BARG A 179     -12.446 -17.624  17.061  0.50 91.61           O\n"
    "ATOM    430  CB AARG A 179     -12.092 -14.611  15.737  0.50 90.42           C\n"
    "ATOM    431  CB BARG A 179     -11.882 -14.694  15.627  0.50 90.42           C\n"
    "ATOM    432  CG AARG A 179     -10.954 -13.685  15.318  0.50 98.32           C\n"
    "ATOM    433  CG BARG A 179     -11.330 -14.386  17.004  0.50 98.32           C\n"
    "ATOM    434  CD AARG A 179     -11.075 -12.311  15.938  0.50101.28           C\n"
    "ATOM    435  CD BARG A 179     -10.469 -13.135  17.041  0.50101.28           C\n"
    "ATOM    436  NE AARG A 179      -9.937 -12.018  16.808  0.50 97.90           N\n"
    "ATOM    437  NE BARG A 179      -9.404 -13.288  18.025  0.50 97.90           N\n"
    "ATOM    438  CZ AARG A 179      -8.969 -11.156  16.512  0.50105.83           C\n"
    "ATOM    439  CZ BARG A 179      -9.193 -14.391  18.740  0.50105.83           C\n"
    "ATOM    440  NH1AARG A 179      -9.005 -10.470  15.377  0.50 84.69           N\n"
    "ATOM    441  NH1BARG A 179      -9.970 -15.445  18.598  0.50 84.69           N\n"
    "ATOM    442  NH2AARG A 179      -7.969 -10.956  17.361  0.50 97.07           N\n"
    "ATOM    443  NH2BARG A 179      -8.201 -14.439  19.602  0.50 97.07           N\n"
    "ATOM    444  N   ARG A 180     -13.993 -17.255  15.518  1.00 92.44           N\n"
    "ATOM    445  CA  ARG A 180     -15.019 -18.180  16.005  1.00 93.29           C\n"
    "ATOM    446  C   ARG A 180     -14.524 -19.631  15.879  1.00 96.16           C\n"
    "ATOM    447  O   ARG A 180     -14.658 -20.380  16.847  1.00 96.15           O\n"
    "ATOM    448  CB  ARG A 180     -16.346 -17.983  15.234  1.00 96.44           C\n"
    "ATOM    449  CG  ARG A 180     -17.606 -18.077  16.098  1.00114.88           C\n"
    "ATOM    450  CD  ARG A 180     -18.725 -18.887  15.440  1.00133.42           C\n"
    "ATOM    451  NE  ARG A 180     -19.361 -18.186  14.319  1.00146.87           N\n"
    "ATOM    452  CZ AARG A 180     -19.367 -18.614  13.058  1.00162.26           C\n"
    "ATOM    452  CZ BARG A 180     -18.967 -18.614  13.058  1.00162.26           C\n"
    "ATOM    453  NH1AARG A 180     -19.979 -17.911  12.115  1.00150.64           N\n"
    "ATOM    453  NH1BARG A 180     -19.579 -17.911  12.115  1.00150.64           N\n"
    "ATOM    454  NH2AARG A 180     -18.770 -19.757  12.734  1.00148.08           N\n"
    "ATOM    454  NH2BARG A 180     -18.370 -19.757  12.734  1.00148.08           N\n";

// A PDB file with alternate locations saved by the host's --save: every atom comes back in its residue and
// chain with its location letter (a residue wholly in two locations, one with two locations of its side
// chain's end), as gemmi reads the file before and after.
TEST_F(CoreFiltersHost, APDBFileSavesItsAlternateLocationsBack) {
    const std::string input = std::string(kAlternateLocations) + "END\n";
    // chain, residue number and name, atom name, location and position of every atom, sorted.
    const std::string script =
        "rows = sorted('%s %d%s %s %s %s %.3f %.3f %.3f' % (c.name, r.seqid.num, r.seqid.icode.strip(), "
        "r.name,\n"
        "    a.name, a.altloc if a.altloc != '\\0' else '-', a.pos.x, a.pos.y, a.pos.z)\n"
        "    for m in s for c in m for r in c for a in r)\n"
        "print(len(s), len(rows)); print('\\n'.join(rows))\n";
    const std::string original = dir_ + "/altlocs.pdb", saved = dir_ + "/altlocs_saved.pdb";
    std::ofstream(original) << input;
    const std::string before = GemmiReading(script, original);
    if (before.rfind("1 ", 0) != 0)
        GTEST_SKIP() << "gemmi (python3-gemmi) cannot read the fixture: " << before.substr(0, 200);
    ASSERT_NE(before.find("A 179 ARG CA B"), std::string::npos) << before;
    ASSERT_EQ(RunPath(PageFor("altlocs.pdb", input), {"--save", saved, "chemical/x-pdb"}), 0) << err.str();
    EXPECT_EQ(GemmiReading(script, saved), before) << ReadFileBytes(saved);
}

// A ligand without bonds and waters, in one model, in each of two models and in two locations, come back from
// a save in their model, chain and residue with their letters: the model keeps unbonded atoms in fragments of
// their own.
TEST_F(CoreFiltersHost, APDBFileSavesEveryModelsLigandsAndWatersBack) {
    const std::string model =
        "ATOM      1  N   GLY A   1      -1.195   0.000   0.000  1.00 10.00           N\n"
        "ATOM      2  CA  GLY A   1       0.000   0.000   0.000  1.00 10.00           C\n"
        "ATOM      3  C   GLY A   1       1.250   0.800   0.000  1.00 10.00           C\n"
        "ATOM      4  O   GLY A   1       1.250   2.000   0.000  1.00 10.00           O\n"
        "ATOM      5  N   GLY A   2       2.400   0.100   0.000  1.00 10.00           N\n"
        "ATOM      6  CA  GLY A   2       3.650   0.850   0.000  1.00 10.00           C\n"
        "ATOM      7  C   GLY A   2       4.900   0.050   0.000  1.00 10.00           C\n"
        "ATOM      8  O   GLY A   2       4.900  -1.150   0.000  1.00 10.00           O\n"
        "TER       9      GLY A   2\n"
        "HETATM   10  C1  EOH A 301      10.000  10.000  10.000  1.00 20.00           C\n"
        "HETATM   11  C2  EOH A 301      11.500  10.000  10.000  1.00 20.00           C\n"
        "HETATM   12  O   EOH A 301      12.000  11.300  10.000  1.00 20.00           O\n"
        "HETATM   13  O   HOH A 501      20.000  20.000  20.000  1.00 30.00           O\n"
        "HETATM   14  O   HOH A 502      25.000  20.000  20.000  1.00 30.00           O\n";
    std::string second = model;
    second.replace(second.find("10.000  10.000  10.000"), 22, "10.500  10.000  10.000");
    // chain, residue, atom, location and position of every atom by model, in file order: gemmi splits a
    // residue whose atoms are not together.
    const std::string script = "print(len(s))\n"
                               "for m in s:\n"
                               "    for c in m:\n"
                               "        for r in c:\n"
                               "            for a in r: print(m.name, c.name, r.seqid.num, r.name, a.name, "
                               "a.altloc.strip('\\0') or '-', a.pos)\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one.pdb", model + "END\n"},
        {"two.pdb", "MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + second + "ENDMDL\nEND\n"},
        // Two locations of a water and of a ligand.
        {"locations.pdb",
         model.substr(0, model.find("HETATM")) +
             "HETATM   10  C1 AEOH A 301      10.000  10.000  10.000  0.50 20.00           C\n"
             "HETATM   11  C2 AEOH A 301      11.500  10.000  10.000  0.50 20.00           C\n"
             "HETATM   12  C1 BEOH A 301      10.100  10.000  10.000  0.50 20.00           C\n"
             "HETATM   13  C2 BEOH A 301      11.600  10.000  10.000  0.50 20.00           C\n"
             "HETATM   14  O  AHOH A 501      20.000  20.000  20.000  0.50 30.00           O\n"
             "HETATM   15  O  BHOH A 501      20.500  20.000  20.000  0.50 30.00           O\n"
             "END\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = dir_ + "/" + c.name, saved = dir_ + "/saved_" + c.name;
        std::ofstream(original) << c.text;
        const std::string before = GemmiReading(script, original);
        if (before.empty() || !std::isdigit(static_cast<unsigned char>(before[0])))
            GTEST_SKIP() << "gemmi (python3-gemmi) cannot read the fixture: " << before.substr(0, 200);
        ASSERT_EQ(RunPath(PageFor(c.name, c.text), {"--save", saved, "chemical/x-pdb"}), 0) << err.str();
        EXPECT_EQ(GemmiReading(script, saved), before) << ReadFileBytes(saved);
    }
}

// An NMR entry whose hydrogens have no template bonds (H1-H3 of the N-terminus, the amide hydrogens of a
// side chain, methyl hydrogens) saves as PDB, and as Maestro opened again and saved as PDB, with every atom
// in its model, chain and residue, each residue whole and in file order, as gemmi reads the source: the model
// keeps those hydrogens in pieces split off their chain, or off a segment of it between breaks, with copies
// of their residues. The fixture is the first five residues of two models of entry 1D3Z of the Protein Data
// Bank (wwPDB, CC0 1.0), cut from freesasa's test data; the whole entry too when that is installed.
TEST_F(CoreFiltersHost, AnNMREntrysUnbondedHydrogensSaveInTheirChainsAndResidues) {
    const std::string cut = ReadFileBytes(kData + "1d3z_cut.pdb");
    const std::size_t first = cut.find('\n') + 1;
    const std::string oneModel = cut.substr(first, cut.find("ENDMDL") - first) + "END\n";
    // The first model without residue 3: a chain of two segments.
    std::string broken;
    for (std::size_t at = 0, end; at < oneModel.size(); at = end + 1) {
        end = oneModel.find('\n', at);
        if (oneModel.compare(at, 4, "ATOM") != 0 || oneModel.compare(at + 22, 4, "   3") != 0)
            broken += oneModel.substr(at, end - at + 1);
    }
    const std::string script =
        "print(len(s))\n"
        "for m in s:\n"
        "    for c in m:\n"
        "        for r in c:\n"
        "            for a in r: print(m.name, c.name, r.seqid.num, r.seqid.icode, r.name, a.name, a.pos)\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"cut.pdb", cut},
                 {"one_model.pdb", oneModel},
                 {"broken.pdb", broken},
                 {"1d3z.pdb", ReadFileBytes("/usr/share/freesasa/test-data/1d3z.pdb")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text.empty()) {
            std::cout << "freesasa's test data (" << c.name << ") is not installed\n";
            continue;
        }
        const std::string original = dir_ + "/" + c.name, pdb = dir_ + "/saved_" + c.name, mae = pdb + ".mae",
                          again = pdb + ".again.pdb";
        std::ofstream(original) << c.text;
        const std::string before = GemmiReading(script, original);
        if (before.empty() || !std::isdigit(static_cast<unsigned char>(before[0])))
            GTEST_SKIP() << "gemmi (python3-gemmi) cannot read the fixture: " << before.substr(0, 200);
        ASSERT_NE(before.find(" A 1   MET H1 "), std::string::npos) << before.substr(0, 2000);
        ASSERT_EQ(RunPath(PageFor(c.name, c.text),
                          {"--save", pdb, "chemical/x-pdb", "--save", mae, "chemical/x-schrodinger-maestro"}),
                  0)
            << err.str();
        EXPECT_EQ(GemmiReading(script, pdb), before) << ReadFileBytes(pdb).substr(0, 6000);
        ASSERT_EQ(RunPath(PageFor(c.name + std::string(".mae"), ReadFileBytes(mae)),
                          {"--save", again, "chemical/x-pdb"}),
                  0)
            << err.str();
        EXPECT_EQ(GemmiReading(script, again), before) << ReadFileBytes(again).substr(0, 6000);
    }
}

// A PDB file saved as mmCIF by the host's --save reads in gemmi as the PDB file does: a residue numbered -1,
// an inserted residue, waters in chains A and B, a water in two locations; two models, each with its waters
// in chains A and B (which the model keeps outside its sub-model); the NMR entry 1D3Z, ten models whose
// unbonded hydrogens the model keeps in fragments of their own; and the bundled protein with its ligands,
// its waters in chain A and two arginines wholly in two locations. Residues are compared in file order, the
// atoms of each sorted: the writer orders a hetero group's atoms by name. The saved file opens as the PDB
// file did: saved again, every model keeps its atoms in their chains.
TEST_F(CoreFiltersHost, APDBFileSavesAsMmCifWithItsNumbersChainsAndLocations) {
    const std::string fixture =
        std::string(kGlycinesFromMinusOne) +
        "ATOM      9  N   GLY A   0A      6.058   3.900   0.000  1.00  0.00           N\n"
        "ATOM     10  CA  GLY A   0A      7.500   4.000   0.000  1.00  0.00           C\n"
        "ATOM     11  C   GLY A   0A      8.000   5.420   0.000  1.00  0.00           C\n"
        "ATOM     12  O   GLY A   0A      7.250   6.390   0.000  1.00  0.00           O\n"
        "TER      13      GLY A   0A\n"
        "HETATM   14  O   HOH A 101      10.000  10.000  10.000  1.00  0.00           O\n"
        "HETATM   15  O  AHOH A 102      12.000  10.000  10.000  0.50  0.00           O\n"
        "HETATM   16  O  BHOH A 102      12.500  10.000  10.000  0.50  0.00           O\n"
        "HETATM   17  O   HOH B 201     -10.000 -10.000 -10.000  1.00  0.00           O\n"
        "END\n";
    const std::string water =
        "HETATM    9  O   HOH A 101      10.000  10.000  10.000  1.00  0.00           O\n"
        "HETATM   10  O   HOH B 201     -10.000 -10.000 -10.000  1.00  0.00           O\n";
    const std::string models = "MODEL        1\n" + std::string(kGlycinesFromMinusOne) + water +
                               "ENDMDL\nMODEL        2\n" + kGlycinesFromMinusOne + water.substr(0, 30) +
                               "  11.000" + water.substr(38) + "ENDMDL\nEND\n";
    const std::string script =
        "print(len(s))\n"
        "for m in s:\n"
        "    for c in m:\n"
        "        for r in c:\n"
        "            print(m.name, c.name, r.seqid.num, r.seqid.icode.strip() or '-', r.name, r.het_flag)\n"
        "            for row in sorted('%s %s %s %.3f %.3f %.3f' % (a.name, a.altloc.strip('\\0') or '-',\n"
        "                              a.element.name, a.pos.x, a.pos.y, a.pos.z) for a in r): print(' ', "
        "row)\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> shown; // lines the reading must hold
    } cases[] = {{"numbers.pdb",
                  fixture,
                  {"1 A -1 - GLY A\n", "1 A 0 A GLY A\n",
                   "1 A 102 - HOH H\n  O A O 12.000 10.000 10.000\n  O B O 12.500", "1 B 201 - HOH H\n"}},
                 {"models.pdb",
                  models,
                  {"1 A -1 - GLY A\n", "2 A -1 - GLY A\n", "2 A 101 - HOH H\n  O - O 11.000 10.000",
                   "2 B 201 - HOH H\n"}},
                 {"1d3z.pdb",
                  ReadFileBytes("/usr/share/freesasa/test-data/1d3z.pdb"),
                  {"10\n1 A 1 - MET A\n", "1 A 1 - MET A\n  C - C", "  H1 - H 52.721 -91.019 8.328\n",
                   "10 A 76 - GLY A\n"}},
                 // Read from mmCIF, the protein's chain is in pieces at its breaks, which the model names by
                 // their sizes: saved as PDB, the pieces' residues come in the file's order.
                 {"5dpv.pdb",
                  ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/../../samples/5dpv.pdb"),
                  {"1 A 179 - ARG A\n  C A C", "  NH2 B N -8.201 -14.439 19.602\n", "1 A 401 - 5DN H\n",
                   "1 A 537 - HOH H\n"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text.empty()) {
            std::cout << "freesasa's test data (" << c.name << ") is not installed\n";
            continue;
        }
        const std::string original = dir_ + "/" + c.name, saved = dir_ + "/" + c.name + ".cif";
        std::ofstream(original) << c.text;
        const std::string before = GemmiReading(script, original);
        if (before.empty() || !std::isdigit(static_cast<unsigned char>(before[0])))
            GTEST_SKIP() << "gemmi (python3-gemmi) cannot read the fixture: " << before.substr(0, 200);
        for (const std::string& line : c.shown)
            ASSERT_NE(before.find(line), std::string::npos) << line << before.substr(0, 2000);
        ASSERT_EQ(RunPath(PageFor(c.name, c.text), {"--save", saved, "chemical/x-mmcif"}), 0) << err.str();
        EXPECT_EQ(GemmiReading(script, saved), before) << ReadFileBytes(saved).substr(0, 6000);
        // The saved file opens as the PDB file did: saved again as mmCIF and as PDB, every atom in its model,
        // chain, residue and location.
        const std::string cif = dir_ + "/" + c.name + ".again.cif", pdb = dir_ + "/" + c.name + ".again.pdb";
        ASSERT_EQ(RunPath(PageFor(c.name + std::string(".cif"), ReadFileBytes(saved)),
                          {"--save", cif, "chemical/x-mmcif", "--save", pdb, "chemical/x-pdb"}),
                  0)
            << err.str();
        EXPECT_EQ(GemmiReading(script, cif), before) << ReadFileBytes(cif).substr(0, 6000);
        EXPECT_EQ(GemmiReading(script, pdb), before) << ReadFileBytes(pdb).substr(0, 6000);
    }
}

// A PDB file saved as Maestro by the host's --save: the atoms of alternate locations are rows of their
// residue with its number, their letters in the text column s_m_alt_loc (the format has no location column),
// so that the rows hold every atom as gemmi reads the PDB file (a residue wholly in two locations, one at its
// side chain's end, a water in two; the bundled protein). The control reads the saved file back with every
// letter on its atom and saves it again with every atom in its chain, residue and location; that file opens
// as the PDB file did.
TEST_F(CoreFiltersHost, APDBFileSavesAsMaestroWithItsAlternateLocations) {
    const std::string gemmiRows = "rows = sorted('%s %d %s %s %s %s %.3f %.3f %.3f' % (c.name, r.seqid.num, "
                                  "r.seqid.icode.strip() or '-',\n"
                                  "    r.name, a.name, a.altloc.strip('\\0') or '-', a.pos.x, a.pos.y, "
                                  "a.pos.z) for m in s for c in m for r in c for a in r)\n"
                                  "print(len(rows)); print('\\n'.join(rows))\n";
    // The same of the saved atom block; with "letters", the position and letter of each row.
    const std::string maestro = dir_ + "/maestro_rows.py";
    std::ofstream(maestro)
        << "import sys, shlex\n"
           "lines = open(sys.argv[1]).read().splitlines()\n"
           "i = next(k for k, l in enumerate(lines) if l.strip().startswith('m_atom[')) + 2\n"
           "names = []\n"
           "while lines[i].strip() != ':::': names.append(lines[i].strip()); i += 1\n"
           "rows, letters = [], []\n"
           "for line in lines[i + 1:]:\n"
           "    if line.strip() == ':::': break\n"
           "    f = dict(zip(['index'] + names, shlex.split(line)))\n"
           "    p = '%.3f %.3f %.3f' % tuple(float(f['r_m_%s_coord' % k]) for k in 'xyz')\n"
           "    letter = f.get('s_m_alt_loc') or '-'\n"
           "    rows.append(' '.join([f['s_m_chain_name'], f['i_m_residue_number'], "
           "f['s_m_insertion_code'].strip() or '-',\n"
           "        f['s_m_pdb_residue_name'].strip(), f['s_m_pdb_atom_name'].strip(), letter, p]))\n"
           "    letters.append(p + ' ' + letter)\n"
           "out = sorted(letters if sys.argv[2:] == ['letters'] else rows)\n"
           "print(len(out)); print('\\n'.join(out))\n";
    // The position and alt_loc value of every atom of the control's model, from its XML model text.
    const std::string model = dir_ + "/model_letters.py";
    std::ofstream(model) << "import sys, xml.etree.ElementTree as ET\n"
                            "root = ET.parse(sys.argv[1]).getroot()\n"
                            "value = {p.get('atom'): p.get('value') for c in root.iter('atomprop') if "
                            "c.get('name') == 'alt_loc' for p in c.iter('prop')}\n"
                            "out = sorted('%.3f %.3f %.3f ' % tuple(float(v) for v in "
                            "a.get('cartCoords').split()) + (value.get(a.get('id')) or '-')\n"
                            "    for a in root.iter('atom'))\n"
                            "print(len(out)); print('\\n'.join(out))\n";
    auto python = [](const std::string& script, const std::string& path, const std::string& mode = "") {
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(path) + mode);
    };
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> shown; // rows the reading must hold
    } cases[] = {{"locations.pdb",
                  std::string(kAlternateLocations) +
                      "HETATM  455  O  AHOH A 502      12.000  10.000  10.000  0.50  0.00           O\n"
                      "HETATM  456  O  BHOH A 502      12.500  10.000  10.000  0.50  0.00           O\n"
                      "END\n",
                  {"A 179 - ARG N B -12.230", "A 180 - ARG NE - -19.361", "A 180 - ARG NH2 B -18.370",
                   "A 502 - HOH O B 12.500"}},
                 {"5dpv.pdb",
                  ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/../../samples/5dpv.pdb"),
                  {"A 340 - ARG NH2 B", "A 537 - HOH O -"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = dir_ + "/" + c.name, saved = dir_ + "/" + c.name + ".mae";
        std::ofstream(original) << c.text;
        const std::string before = GemmiReading(gemmiRows, original);
        if (before.empty() || !std::isdigit(static_cast<unsigned char>(before[0])))
            GTEST_SKIP() << "gemmi (python3-gemmi) cannot read the fixture: " << before.substr(0, 200);
        for (const std::string& row : c.shown)
            ASSERT_NE(before.find(row), std::string::npos) << row << before.substr(0, 2000);
        ASSERT_EQ(RunPath(PageFor(c.name, c.text), {"--save", saved, "chemical/x-schrodinger-maestro"}), 0)
            << err.str();
        EXPECT_EQ(python(maestro, saved), before) << ReadFileBytes(saved).substr(0, 6000);
        const std::string reread = dir_ + "/" + c.name + ".vrxml", again = dir_ + "/" + c.name + ".again.mae";
        ASSERT_EQ(RunPath(PageFor(c.name + std::string(".mae"), ReadFileBytes(saved)),
                          {"--save", reread, "chemical/x-vrxml", "--save", again,
                           "chemical/x-schrodinger-maestro"}),
                  0)
            << err.str();
        const std::string letters = python(maestro, saved, " letters");
        EXPECT_EQ(python(model, reread), letters);
        // Saved again, the atoms the model keeps apart (a second location without bonds, a water) keep their
        // chain, residue and letter: the reader makes the locations of the letters' column.
        EXPECT_EQ(python(maestro, again), before) << ReadFileBytes(again).substr(0, 6000);
        // That file opens as the PDB file did: every atom in its chain and residue with its location, as
        // gemmi reads the model saved as PDB.
        const std::string pdb = dir_ + "/" + c.name + ".again.pdb";
        ASSERT_EQ(RunPath(PageFor(c.name + std::string(".again.mae"), ReadFileBytes(again)),
                          {"--save", pdb, "chemical/x-pdb"}),
                  0)
            << err.str();
        EXPECT_EQ(GemmiReading(gemmiRows, pdb), before) << ReadFileBytes(pdb).substr(0, 6000);
    }
}

// The residues of a saved XML model with their computed secondary structure ("GLN 2 S"), by the label of the
// sub-model that holds them ("" outside every sub-model), in document order.
std::map<std::string, std::vector<std::string>> SecondaryStructureByModel(const std::string& vrxml) {
    std::map<std::string, std::vector<std::string>> out;
    std::string model;
    auto attribute = [&](std::size_t from, std::size_t end, const std::string& name) {
        const std::size_t at = vrxml.find("\n " + name + "=\"", from);
        if (at == std::string::npos || at > end) return std::string();
        const std::size_t start = at + name.size() + 4;
        return vrxml.substr(start, vrxml.find('"', start) - start);
    };
    for (std::size_t at = vrxml.find("<group"); at != std::string::npos; at = vrxml.find("<group", at + 1)) {
        const std::size_t end = vrxml.find('>', at);
        const std::string name = attribute(at, end, "groupName"), label = attribute(at, end, "groupID");
        if (name == "SubModel") model = label;
        const std::string flag = attribute(at, end, "ssFlag");
        if (!flag.empty()) out[model].push_back(name + " " + label.substr(0, label.find(' ')) + " " + flag);
    }
    return out;
}

// The NMR entry 1D3Z (ubiquitin) without its HELIX and SHEET records, so that the control computes the
// secondary structure from backbone hydrogen bonds: each of its first three models gets, in the file of
// three, the helices and strands it gets read alone. The models lie over one another, and a partner from
// another model gave other assignments (52 of model 1's residues differed with ten models).
TEST_F(CoreFiltersHost, EachModelGetsTheSecondaryStructureItGetsAlone) {
    std::ifstream in("/usr/share/freesasa/test-data/1d3z.pdb");
    if (!in) GTEST_SKIP() << "freesasa's test data (1d3z.pdb) is not installed";
    std::vector<std::string> models;
    bool inModel = false;
    for (std::string line; std::getline(in, line) && models.size() <= 3;) {
        if (line.rfind("MODEL", 0) == 0)
            models.emplace_back(), inModel = true;
        else if (line.rfind("ENDMDL", 0) == 0)
            inModel = false;
        else if (inModel && models.size() <= 3)
            models.back() += line + "\n";
    }
    ASSERT_GE(models.size(), 3u);
    std::string three;
    for (int k = 0; k < 3; ++k)
        three += "MODEL        " + std::to_string(k + 1) + "\n" + models[k] + "ENDMDL\n";
    const std::string saved = dir_ + "/three.vrxml";
    ASSERT_EQ(RunPath(PageFor("three.pdb", three + "END\n"), {"--save", saved, "chemical/x-vrxml"}), 0)
        << err.str();
    const auto together = SecondaryStructureByModel(ReadFileBytes(saved));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const std::string alone = dir_ + "/alone.vrxml";
        ASSERT_EQ(RunPath(PageFor("alone.pdb", models[k] + "END\n"), {"--save", alone, "chemical/x-vrxml"}),
                  0)
            << err.str();
        const std::vector<std::string> expected = SecondaryStructureByModel(ReadFileBytes(alone))[""];
        const auto count = [&](char code) {
            return std::count_if(expected.begin(), expected.end(),
                                 [&](const std::string& r) { return r.back() == code; });
        };
        EXPECT_GT(count('H'), 5) << "the helix of residues 23-34";
        EXPECT_GT(count('S'), 10) << "the strands of the beta sheet";
        const auto it = together.find(std::to_string(k + 1));
        ASSERT_NE(it, together.end());
        EXPECT_EQ(it->second, expected);
    }
}

// A PDB file by a page's SRC whose CONECT record names a missing atom opens, and the control names the bond
// it left out, with its line, to the user.
TEST_F(CoreFiltersHost, APDBFileOpensAndNamesTheBondItLeftOut) {
    const std::string text =
        "HETATM    1  C1  LIG     1       0.000   0.000   0.000                       C\n"
        "HETATM    2  O1  LIG     1       1.200   0.000   0.000                       O\n"
        "CONECT    1    2\nCONECT    2    1\nCONECT    1   99\nEND\n";
    // The warning the control shows makes the host's run answer 1; the steps still run.
    EXPECT_EQ(RunPath(PageFor("lost.pdb", text), {"Atoms.Count", "Bonds.Count"}), 1) << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 2\nBonds.Count = 1\n");
    EXPECT_NE(err.str().find(
                  "the control says: 1 item of the file \"lost.pdb\" was read with a change: line 5: the "
                  "CONECT bond 1-99 is left out: no atom has serial 99"),
              std::string::npos)
        << err.str();
}

// A page's protein files take their elements by one rule on both roads: a ligand atom named from column 13
// (C1) is carbon and FE of HEM iron in a PDB file without element columns; FE of HEM, SE of MSE and CL1 of
// a ligand are iron, selenium and chlorine in an mmCIF file without type symbols, and C-alpha stays carbon.
TEST_F(CoreFiltersHost, ProteinFilesTakeElementsFromNamesByOneRule) {
    const std::string data = std::string(VERANTH_TEST_DATA) + "/fileio/elements/";
    struct Case {
        const char* file;
        std::vector<std::pair<int, const char*>> atoms; // index, element
    };
    const Case cases[] = {
        {"names.pdb", {{14, "Fe"}, {20, "Se"}, {22, "C"}, {26, "C"}}},
        {"names_no_symbols.cif", {{1, "C"}, {11, "Fe"}, {18, "Se"}, {25, "Cl"}, {22, "P"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        std::string expected;
        for (const auto& [index, element] : c.atoms) {
            const std::string step = "Atoms.Item(" + std::to_string(index) + ").Element";
            steps.push_back(step);
            expected += step + " = " + element + "\n";
        }
        ASSERT_EQ(RunPath(PageFor(c.file, ReadFileBytes(data + c.file)), steps), 0) << err.str();
        EXPECT_EQ(out.str(), expected) << c.file;
    }
}

// A Maestro file by a page's SRC reaches the Maestro filter: both connection tables' atoms and bonds; the
// control's data export gives Maestro text, which opens again as the same atoms and bonds and saves the same.
TEST_F(CoreFiltersHost, AMaestroFileOpensBySourceAndSavesBack) {
    const std::string input =
        ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/fileio/maestro/5dpv_parts.mae");
    const std::string getData = "GetData \"chemical/x-schrodinger-maestro\"";
    ASSERT_EQ(RunPath(PageFor("5dpv_parts.mae", input), {"Atoms.Count", "Bonds.Count", getData}), 0)
        << err.str();
    const std::string counts = out.str().substr(0, out.str().find(getData));
    EXPECT_EQ(counts, "Atoms.Count = 154\nBonds.Count = 157\n");
    const std::string saved = Answer(getData);
    ASSERT_EQ(saved.rfind("{ \r\ns_m_m2io_version\r\n", 0), 0u) << saved.substr(0, 200);
    EXPECT_NE(saved.find("\r\n  m_atom[127] {\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\n  m_atom[27] {\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\"A\"  139  \"A\"  \"GLY\""), std::string::npos) << "the insertion code is kept";
    ASSERT_EQ(RunPath(PageFor("saved.mae", saved), {"Atoms.Count", "Bonds.Count", getData}), 0) << err.str();
    EXPECT_EQ(out.str().substr(0, out.str().find(getData)), counts);
    EXPECT_EQ(Answer(getData), saved);
}

// A chain of glycines as a Maestro file: four atoms a residue, bonded along the chain.
static std::string GlycineChainMaestro(int residues) {
    std::string text =
        "{\n s_m_m2io_version\n :::\n 2.0.0\n}\nf_m_ct {\n :::\n m_atom[" + std::to_string(4 * residues) +
        "] {\n  # First column is atom index #\n  i_m_atomic_number\n  i_m_formal_charge\n  r_m_x_coord\n"
        "  r_m_y_coord\n  r_m_z_coord\n  s_m_chain_name\n  i_m_residue_number\n  s_m_insertion_code\n"
        "  s_m_pdb_residue_name\n  s_m_pdb_atom_name\n  :::\n";
    const char* names[] = {" N  ", " CA ", " C  ", " O  "};
    const int elements[] = {7, 6, 6, 8};
    char row[160];
    for (int r = 0; r < residues; ++r)
        for (int k = 0; k < 4; ++k) {
            std::snprintf(row, sizeof row, "  %d %d 0 %.3f %.3f %.3f A %d \" \" GLY \"%s\"\n", 4 * r + k + 1,
                          elements[k], (r % 40) * 3.8 + k * 0.5, (r / 40 % 40) * 3.8 + (k == 3 ? 1.2 : 0.0),
                          (r / 1600) * 3.8, r + 1, names[k]);
            text += row;
        }
    text += "  :::\n }\n m_bond[0] {\n  # First column is bond index #\n  i_m_from\n  i_m_to\n  i_m_order\n  "
            ":::\n";
    int bond = 0;
    for (int r = 0; r < residues; ++r) {
        const int n = 4 * r + 1;
        for (auto [a, b, order] :
             {std::tuple{n, n + 1, 1}, std::tuple{n + 1, n + 2, 1}, std::tuple{n + 2, n + 3, 2}}) {
            std::snprintf(row, sizeof row, "  %d %d %d %d\n", ++bond, a, b, order);
            text += row;
        }
        if (r > 0) {
            std::snprintf(row, sizeof row, "  %d %d %d 1\n", ++bond, n - 2, n);
            text += row;
        }
    }
    return text + "  :::\n }\n}\n";
}

// A long chain opens and is drawn in time that grows with its residues: 8,000 glycines (32,000 atoms) in the
// host program within 12 s of processor time, where drawing copied the set of chain groups for every bond
// (about 30 s). Under the sanitizers, 2,000 residues.
TEST_F(CoreFiltersHost, ALongChainOpensAndIsDrawnInBoundedTime) {
    const int residues = testsupport::UnderAddressSanitizer() ? 2000 : 8000;
    const std::string page = PageFor("chain.mae", GlycineChainMaestro(residues));
    const std::string command = "ulimit -t 12 && exec '" + std::string(VERANTH_HOST_PROGRAM) + "' '" + page +
                                "' Atoms.Count Bonds.Count 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << report;
    EXPECT_NE(report.find("Atoms.Count = " + std::to_string(4 * residues) +
                          "\nBonds.Count = " + std::to_string(4 * residues - 1) + "\n"),
              std::string::npos)
        << report;
}

// Maestro files as Open Babel writes them (no chain, residue or atom-name columns) open as Open Babel reads
// them, and the control's own Maestro text of each (with its title) reads in Open Babel as the same molecule.
// Compared by Open Babel's canonical SMILES.
TEST_F(CoreFiltersHost, MaestroFilesOfOpenBabelOpenAsItReadsThemAndItReadsOurs) {
    if (peershell::Shell("command -v obabel").empty()) GTEST_SKIP() << "no Open Babel";
    const std::string getMaestro = "GetData \"chemical/x-schrodinger-maestro\"";
    for (const char* smiles : {"Oc1ccncc1", "CC(=O)[O-].[Na+]", "O=[N+]([O-])c1ccc(cc1)C(N)=[NH2+]"}) {
        SCOPED_TRACE(smiles);
        const std::string text = BabelWrites(smiles, "mae");
        ASSERT_EQ(text.find("s_m_chain_name"), std::string::npos) << "the file lacks the chain column";
        const std::string expected = BabelCanonical("mae", dir_ + "/babel.mae");
        ASSERT_FALSE(expected.empty());
        const std::string molfile = dir_ + "/ours.mol";
        ASSERT_EQ(
            RunPath(PageFor("babel.mae", text), {"--save", molfile, "chemical/x-mdl-molfile", getMaestro}), 0)
            << err.str();
        EXPECT_EQ(BabelCanonical("mol", molfile), expected);
        std::string ours = Answer(getMaestro);
        ASSERT_FALSE(ours.empty());
        ours.pop_back(); // the line feed the host prints after the value
        EXPECT_NE(ours.find("s_m_title"), std::string::npos) << ours;
        const std::string written = dir_ + "/ours.mae";
        std::ofstream(written, std::ios::binary) << ours;
        EXPECT_EQ(BabelCanonical("mae", written), expected) << ours;
    }
}

// A molfile whose ring closes from a later atom to an earlier one (as RDKit writes rings) saves as Maestro
// with each bond from its lower atom: RDKit's and Open Babel's Maestro readers take a row from a higher atom
// to a lower one for the second listing of a bond and leave it out, which opened the ring.
TEST_F(CoreFiltersHost, MaestroSavesReadInThePeersWithEveryRingBond) {
    const std::string script = dir_ + "/rdkit_mae.py";
    std::ofstream(script) << "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import AllChem\n"
                             "if sys.argv[1] == 'write':\n"
                             "    m = Chem.AddHs(Chem.MolFromSmiles(sys.argv[2]))\n"
                             "    AllChem.EmbedMolecule(m, randomSeed=7)\n"
                             "    Chem.MolToMolFile(m, sys.argv[3])\n"
                             "else:\n"
                             "    for m in Chem.MaeMolSupplier(sys.argv[2]):\n"
                             "        print(Chem.MolToSmiles(Chem.RemoveHs(m), isomericSmiles=False))\n";
    auto rdkit = [&](const std::string& args) {
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " + args +
                                " 2>/dev/null");
    };
    for (const char* smiles : {"OC(=O)c1cccnc1", "C1CC2CCC1C2", "c1ccc2ccccc2c1"}) {
        SCOPED_TRACE(smiles);
        const std::string molfile = dir_ + "/source.mol", saved = dir_ + "/ours.mae";
        rdkit("write " + peershell::Quoted(smiles) + " " + peershell::Quoted(molfile));
        const std::string text = ReadFileBytes(molfile);
        if (text.empty()) GTEST_SKIP() << "RDKit (python3-rdkit) is not installed";
        ASSERT_EQ(RunPath(PageFor("source.mol", text), {"--save", saved, "chemical/x-schrodinger-maestro"}),
                  0)
            << err.str();
        const std::string canonical = peershell::Shell(
            "/usr/bin/python3 -c " +
            peershell::Quoted("from rdkit import Chem; print(Chem.MolToSmiles(Chem.MolFromSmiles('" +
                              std::string(smiles) + "')))"));
        EXPECT_EQ(rdkit("read " + peershell::Quoted(saved)), canonical) << ReadFileBytes(saved);
        if (!peershell::Shell("command -v obabel").empty())
            EXPECT_EQ(BabelCanonical("mae", saved), BabelCanonical("mol", molfile));
    }
}

// Ligand PDB files as Open Babel writes them, a double or triple bond as its partner listed two or three
// times in CONECT and a formal charge in columns 79-80, open with those orders and charges as Open Babel
// reads them; the control's own PDB of each writes them the same way (a sulfonyl S lists six partners, in
// two records), and opens again, in the control and in Open Babel, as the same molecule.
TEST_F(CoreFiltersHost, LigandPDBFilesKeepTheirBondOrdersFromConect) {
    if (peershell::Shell("command -v obabel").empty()) GTEST_SKIP() << "no Open Babel";
    for (const char* smiles : {"c1ccncc1", "N#CC=CC(=O)O", "CC(=O)Nc1ccc(O)cc1", "C=Cc1ccc2ccccc2c1",
                               "O=[N+]([O-])c1ccccc1", "CC(=O)[O-]", "CS(=O)(=O)N"}) {
        SCOPED_TRACE(smiles);
        const std::string text = BabelWrites(smiles, "pdb");
        const std::string expected = BabelCanonical("pdb", dir_ + "/babel.pdb");
        ASSERT_FALSE(expected.empty());
        const std::string molfile = dir_ + "/ours.mol", pdb = dir_ + "/ours.pdb";
        ASSERT_EQ(RunPath(PageFor("babel.pdb", text),
                          {"--save", molfile, "chemical/x-mdl-molfile", "--save", pdb, "chemical/x-pdb"}),
                  0)
            << err.str();
        EXPECT_EQ(BabelCanonical("mol", molfile), expected);
        EXPECT_EQ(BabelCanonical("pdb", pdb), expected) << ReadFileBytes(pdb);
        ASSERT_EQ(
            RunPath(PageFor("again.pdb", ReadFileBytes(pdb)), {"--save", molfile, "chemical/x-mdl-molfile"}),
            0)
            << err.str();
        EXPECT_EQ(BabelCanonical("mol", molfile), expected) << ReadFileBytes(pdb);
    }
}
