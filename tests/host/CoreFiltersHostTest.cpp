// The SD and CML filters through the control a page hosts: SD files of three outside sets open as their
// records and come back from GetData with every data item; an SD file with a damaged record opens the
// others and names it; a CML file opens and saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"

namespace {

const std::string kData = std::string(VERANTH_TEST_DATA) + "/host/";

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

class CoreFiltersHost : public HostFixture {
protected:
    CoreFiltersHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // A page in the test's folder whose SRC is a copy of the file.
    std::string PageFor(const std::string& name, const std::string& bytes) { return WriteSrcPage(dir_, name, bytes); }
    // What a step printed after "<step> = ".
    std::string Answer(const std::string& step) { return StepAnswer(out.str(), step); }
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
    std::string command = "/usr/bin/python3 '" + script + "' '" + VERANTH_HOST_PROGRAM + "' '" + VERANTH_CONTROL_LIBRARY + "'";
    const char* full = std::getenv("VERANTH_FULL_PEER_SETS");
    const bool whole = full && std::string(full) == "1";
    if (!whole)
        for (const char* set : {"cdk2_3.sdf", "pubchem_3.sdf", "egfr_3.sdf"}) command += " '" + kData + set + "'";
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) report += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << report;
    EXPECT_NE(report.find(whole ? "612 passed, 0 failed" : "9 passed, 0 failed"), std::string::npos) << report;
}

TEST_F(CoreFiltersHost, ADamagedRecordIsNamedAndTheOthersOpen) {
    const std::string input = ReadFileBytes(kData + "cdk2_3.sdf");
    // The second record's first atom line loses its coordinates.
    std::size_t second = input.find("$$$$") + 5;
    std::size_t atomLine = second;
    for (int k = 0; k < 4; ++k) atomLine = input.find('\n', atomLine) + 1;
    std::string damaged = input;
    damaged.replace(atomLine, 30, "    x.xxxx    y.yyyy    z.zzzz");
    const std::string getData = "GetData \"chemical/x-mdl-sdfile\"";
    // The message the control shows makes the host's run answer 1; the steps still run.
    EXPECT_EQ(RunPath(PageFor("damaged.sdf", damaged), {getData}), 1) << err.str();
    const std::size_t line = static_cast<std::size_t>(std::count(input.begin(), input.begin() + atomLine, '\n')) + 1;
    EXPECT_NE(err.str().find("the control says: 1 record of the SD file \"damaged.sdf\" could not be read and was "
                             "left out: record 2 (line " + std::to_string(line) + ": "),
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
    for (std::size_t at = saved.find("<atom "); at != std::string::npos; at = saved.find("<atom ", at + 1)) ++written;
    EXPECT_EQ(written, static_cast<std::size_t>(atoms)) << "every atom, hydrogens kept";
    EXPECT_NE(saved.find("elementType=\"O\""), std::string::npos);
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
        ASSERT_EQ(RunPath(page, {std::string("Data(\"") + mime + "\")=@" + file, "Atoms.Count", "Bonds.Count"}), 0)
            << err.str();
        EXPECT_EQ(out.str(), counts) << text;
    }
}

} // namespace
