// Our SMILES and InChI beside the peers, over files that the peers' own packages ship; skipped when a peer
// or a file is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "CoreHooksScope.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXNode.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESReader.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/SDFile.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/InChI.h"
#include "tests/support/Budget.h"
#include <filesystem>
#include <map>

namespace {

const char* kSmilesFile = "/usr/share/RDKit/Data/NCI/first_5K.smi";
const char* kSdFiles[] = {"/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
                          "/usr/share/RDKit/Data/NCI/first_200.props.sdf",
                          "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"};

bool HavePeers() {
    return std::system("/usr/bin/python3 -c 'import rdkit' >/dev/null 2>&1") == 0 &&
           std::system("obabel -V >/dev/null 2>&1") == 0;
}

// A scratch path of this process, so that runs side by side do not meet.
std::string Scratch(const std::string& name) {
    return testing::TempDir() + "/veranth_linear_" + std::to_string(getpid()) + "_" + name;
}

// The peers check a sample of their sets (every tenth SMILES, every hundredth in the sanitizer build, where
// each InChI read starts a child of a process with the sanitizers' large shadow memory; every fourth CML
// file), which keeps each kind of structure in it and the tests short;
// VERANTH_FULL_PEER_SETS=1 takes them all.
int SampleStride() {
    const char* full = std::getenv("VERANTH_FULL_PEER_SETS");
    return full && std::string(full) == "1" ? 1 : testsupport::UnderAddressSanitizer() ? 100 : 10;
}

std::string Script() {
    return std::string(VERANTH_TEST_DATA) + "/../../tools/peers/check_linear.py";
}

int RunScript(const std::string& arguments, std::string& report) {
    // One report per test: the tests may run side by side.
    const std::string out =
        Scratch(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
    const int status =
        std::system(("/usr/bin/python3 " + Script() + " " + arguments + " >" + out + " 2>&1").c_str());
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    report = text.str();
    std::remove(out.c_str());
    return status;
}

std::string Clean(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// The parser's graph written back directly, with its ligand lists as stereo marks.
std::string WriteGraph(const std::string& text) {
    SMILESParser graph(text);
    for (LinearGraphAtom& atom : graph.m_atoms) {
        if (!atom.m_stereoLigands.empty()) atom.m_stereoKind = 7;
        if (atom.m_symbol == "CH4" || atom.m_symbol == "C") atom.m_symbol.clear();
    }
    for (LinearGraphBond& bond : graph.m_bonds)
        if (bond.m_code == kLinearUp || bond.m_code == kLinearDown) bond.m_code = kLinearSingle;
    return WriteLinearNotation(graph, false, nullptr);
}

std::pair<std::string, std::string> InChIOf(const PLXDocument& document) {
    try {
        const std::string inchi = PLXDocumentToInChI(document);
        return {inchi, InChIKeyFromInChI(inchi)};
    } catch (const std::exception& e) {
        return {std::string("refused: ") + e.what(), ""};
    }
}

TEST(LinearPeers, SmilesRoundTripAndInChIBesideRDKitAndOpenBabel) {
    std::ifstream in(kSmilesFile);
    if (!in || !HavePeers())
        GTEST_SKIP() << "RDKit (Debian's python3-rdkit), Open Babel or " << kSmilesFile << " missing";
    // The core path with its stereo perception: the configurations go through the core's descriptors.
    const CoreHooksScope hooks;
    const std::string rows = Scratch("linear_rows.tsv");
    std::ofstream out(rows, std::ios::binary);
    std::string line;
    int index = 0, inchiBack = 0, inchiRows = 0;
    const int stride = SampleStride();
    while (std::getline(in, line)) {
        if (index++ % stride != 0) continue;
        const std::string text = line.substr(0, line.find_first_of(" \t"));
        std::string core = "<error>", graph = "<error>", inchi, key;
        bool reread = false;
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule(text, kSMILESRadicals, nullptr, nullptr, kmkErrDest_Discard));
        if (molecule) {
            core = MoleculeToSMILES(molecule.get(), 0, kmkErrDest_Discard);
            std::unique_ptr<mkMolecule> again(
                SMILESToMolecule(core, kSMILESRadicals, nullptr, nullptr, kmkErrDest_Discard));
            reread = again && again->GetNA() == molecule->GetNA() && again->GetNB() == molecule->GetNB();
        }
        try {
            graph = WriteGraph(text);
            SMILESParser parsed(text);
            std::unique_ptr<PLXDocument> document(SMILESReader::ToPLXDocument(parsed));
            std::tie(inchi, key) = InChIOf(*document);
            if (inchi.rfind("InChI=", 0) == 0) {
                ++inchiRows;
                std::unique_ptr<PLXDocument> back(InChIToPLXDocument(inchi));
                if (back && InChIOf(*back).first == inchi) ++inchiBack;
            }
        } catch (const std::exception& e) {
            inchi = std::string("error: ") + e.what();
        }
        out << index << '\t' << Clean(text) << '\t' << Clean(core) << '\t' << Clean(graph) << '\t'
            << Clean(inchi) << '\t' << key << '\t' << (reread ? 1 : 0) << '\n';
    }
    out.close();
    EXPECT_EQ(inchiBack, inchiRows) << "InChIToPLXDocument does not give back the same InChI";
    std::string report;
    EXPECT_EQ(RunScript("smiles " + rows, report), 0) << report;
    std::remove(rows.c_str());
    std::printf("%s", report.substr(report.rfind("skipped")).c_str());
}

TEST(LinearPeers, MolfileInChIBesideOpenBabel) {
    if (!HavePeers()) GTEST_SKIP() << "RDKit or Open Babel missing";
    int files = 0;
    for (const char* path : kSdFiles) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        ++files;
        const std::string rows = Scratch("molfile_rows.tsv");
        std::ofstream out(rows, std::ios::binary);
        SDFileScanner scanner(in, false);
        int record = 0;
        for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
            if (kind != SDFileScanner::kMolfile) continue;
            ++record;
            const MDLMolFile* molfile = scanner.GetMolFile();
            if (!molfile) continue;
            std::unique_ptr<PLXDocument> document(molfile->ToPLXDocument());
            const auto [inchi, key] = InChIOf(*document);
            out << record << '\t' << Clean(inchi) << '\t' << key << '\n';
        }
        out.close();
        std::string report;
        EXPECT_EQ(RunScript(std::string("sdf ") + path + " " + rows, report), 0) << path << "\n" << report;
        std::remove(rows.c_str());
    }
    if (files == 0) GTEST_SKIP() << "no SD file of rdkit-data found";
}

std::vector<std::pair<std::int32_t, std::int32_t>> Positions(const PLXDocument& document) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    PLXTagIterator nodes(&document, kPLXNodeTag);
    while (PLXObject* o = nodes.Next()) {
        const auto* node = static_cast<const PLXNode*>(o);
        out.push_back({node->position.x, node->position.y});
    }
    return out;
}

TEST(LinearPeers, CMLBesideXmllintAndOpenBabel) {
    const char* path = kSdFiles[0];
    std::ifstream in(path, std::ios::binary);
    if (!in || !HavePeers() || std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "RDKit, Open Babel, xmllint or " << path << " missing";
    const std::filesystem::path directory = std::filesystem::path(Scratch("cml"));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    SDFileScanner scanner(in, false);
    int record = 0, written = 0;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind != SDFileScanner::kMolfile) continue;
        ++record;
        if (!scanner.GetMolFile()) continue;
        std::unique_ptr<PLXDocument> document(scanner.GetMolFile()->ToPLXDocument());
        const std::string text = CMLDocument(*document).GetText();
        // Open Babel reads a sample (one process per file); our own round trip below takes every record.
        if ((record - 1) % (SampleStride() == 1 ? 1 : 4) == 0) {
            std::ofstream(directory / (std::to_string(record) + ".cml"), std::ios::binary) << text;
            ++written;
        }
        // Our own round trip keeps the molecule and its coordinates.
        std::istringstream again(text);
        std::unique_ptr<PLXDocument> back(CMLDocument::Load(again)->ToPLXDocument());
        EXPECT_EQ(InChIOf(*back).first, InChIOf(*document).first) << "record " << record;
        const auto before = Positions(*document), after = Positions(*back);
        ASSERT_EQ(before.size(), after.size()) << "record " << record;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].first, before[i].first, 8) << "record " << record;
            EXPECT_NEAR(after[i].second, before[i].second, 8) << "record " << record;
        }
    }
    ASSERT_GT(written, 0);
    std::string report;
    EXPECT_EQ(RunScript(std::string("cml ") + path + " " + directory.string(), report), 0) << report;
    // Open Babel's CML read by us gives Open Babel's InChI.
    std::ifstream peer(directory / "peer_inchi.tsv");
    std::string line;
    int compared = 0;
    while (std::getline(peer, line)) {
        const std::string index = line.substr(0, line.find('\t'));
        const std::string expected = line.substr(line.find('\t') + 1);
        std::ifstream cml(directory / ("peer_" + index + ".cml"), std::ios::binary);
        if (!cml) continue;
        std::unique_ptr<PLXDocument> document(CMLDocument::Load(cml)->ToPLXDocument());
        EXPECT_EQ(InChIOf(*document).first, expected) << "peer record " << index;
        ++compared;
    }
    EXPECT_GT(compared, 0);
    std::filesystem::remove_all(directory);
}

} // namespace
