// Helpers of the molfile tests: reading text fixtures and SD files, and the expectations that the peer
// fixture script wrote beside its files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "formats/mdl/TextLineReader.h"

// Gives the molfile tests their input, their round trip and their reference data. Fixture paths
// are built under the test data directory, and text becomes a table through ReadMolText or, when
// the caller supplies the table, ReadInto. RewriteSD passes each record through a core molecule
// and back to text, while ReadPeerExpectations parses the tab-separated lines that describe the
// same records independently. The Peer structs hold plain values in file order, so tests can
// compare them by index.
inline std::string MDLTestData(const std::string& name) {
    return std::string(VERANTH_TEST_DATA) + "/mdl/" + name;
}

// Binary mode keeps line ends as they are in the file, which byte comparisons and line-end
// detection depend on.
inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A molfile read from text (line feeds as line ends unless the text says otherwise).
inline MDLMolFile ReadMolText(const std::string& text, bool labelCarbons = false) {
    std::istringstream in(text);
    const char end = PeekLineEnd(in);
    return MDLMolFile(in, labelCarbons, end);
}

// A table that keeps the warnings its readers report.
class WarningTable : public MDLMolFile {
public:
    WarningTable() : MDLMolFile(false) {}
    void ReportWarning(const std::string& message, std::int32_t, const std::string&) override {
        warnings.push_back(message);
    }
    std::vector<std::string> warnings;
};

// Fills a table that is already constructed, so overrides such as WarningTable::ReportWarning are
// in effect during the read. Line ends are taken as line feeds without looking at the text.
inline void ReadInto(MDLMolFile& file, const std::string& text) {
    std::istringstream in(text);
    TextLineReader reader(in, '\n');
    file.ReadText(reader);
}

// The SD file of the records of `text` as core molecules written back by the molfile export, one record
// for each, with their data items and line feeds throughout: V3000 when `version` is 2.
inline std::string RewriteSD(const std::string& text, int version) {
    // Must outlive both the scan and the writing, so it is set before either starts.
    const TextLineEnd::Scope lineFeeds("\n");
    std::istringstream in(text);
    std::ostringstream out;
    SDFileScanner scanner(in, true);
    SDRecordWriter writer(out);
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile) {
            std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
            EXPECT_TRUE(molecule);
            if (!molecule) continue;
            MDLMolFile file = MDLMolFile::FromMolecule(*molecule);
            file.SetOutputVersion(version);
            // A fixed line keeps the header equal between runs; comparing a first and second write
            // byte for byte relies on it.
            file.m_programLine = "  Veranth 01022512002D";
            writer.BeginRecord(file.WriteText(kMDLExportOptions));
        } else if (kind == SDFileScanner::kDataItem) {
            writer.WriteDataItems(scanner.ItemName(), scanner.ItemValue());
        }
    }
    // Called after the loop because data items of the last record can arrive until the scanner
    // reports the end.
    writer.EndRecord();
    return out.str();
}

// One record as the peer fixture script describes it.
struct PeerAtom {
    std::string symbol;
    // The order matters: the reader fills these by position, from columns 2, 3 and 4 of an "A"
    // line.
    int charge = 0, isotope = 0, radicalElectrons = 0;
};
// Atom numbers count from 1. A negative stereo tells the comparing test to skip that value.
struct PeerBond {
    int atom1 = 0, atom2 = 0, type = 0, stereo = 0;
};
struct PeerGroup {
    int type = 0;
    std::vector<int> atoms;
};
struct PeerRecord {
    std::string name;
    std::vector<PeerAtom> atoms;
    std::vector<PeerBond> bonds;
    std::vector<PeerGroup> groups;
    std::vector<std::pair<std::string, std::string>> data;
};

// Undoes backslash escapes for n, t and r; any other escaped character stands for itself.
// Backslash, backslash, n gives a backslash and an n, since the first pair is consumed together. A
// lone backslash at the end is kept.
inline std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// An "M" line opens a record and the other kinds add to the latest one, so "M" must come first. A
// file that cannot be opened yields no records.
inline std::vector<PeerRecord> ReadPeerExpectations(const std::string& path) {
    std::vector<PeerRecord> records;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The text after the last tab is added even when empty, so fields[0] exists for a blank
        // line too.
        fields.push_back(line.substr(start));
        if (fields[0] == "M") {
            records.emplace_back();
            records.back().name = Unescape(fields[2]);
        } else if (fields[0] == "A") {
            records.back().atoms.push_back(
                {fields[1], std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4])});
        } else if (fields[0] == "B") {
            records.back().bonds.push_back(
                {std::stoi(fields[1]), std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4])});
        } else if (fields[0] == "E") {
            PeerGroup group;
            group.type = std::stoi(fields[1]);
            // The atoms share one column, separated by blanks: "E", "1", "2 5" gives type 1 with
            // atoms {2, 5}. Their order is kept, so they must be ascending to equal the positions
            // collected from a document.
            std::istringstream atoms(fields[2]);
            for (int a; atoms >> a;)
                group.atoms.push_back(a);
            records.back().groups.push_back(group);
        } else if (fields[0] == "D") {
            records.back().data.emplace_back(Unescape(fields[1]),
                                             Unescape(fields.size() > 2 ? fields[2] : ""));
        }
    }
    return records;
}
