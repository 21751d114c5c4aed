// The exchange-to-core conversion judged by InChI: files written by RDKit and Open Babel
// (tests/data/conversions/make_inchi_table.py) go through the structure import and the conversion, and
// the core InChI writer's standard InChIKey must equal Open Babel's reading of the same file. The PubChem set
// of RDKit's data goes core -> exchange document -> core and keeps its InChI and canonical code.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/text/InChI.h"

namespace {

const std::string kData = std::string(VERANTH_TEST_DATA) + "/conversions/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string KeyOf(const mkMolecule& molecule, std::string* why) {
    try {
        const std::string inchi = vrtMkmolWrite(&molecule, true).ToInChI();
        return InChIKeyFromInChI(inchi, why);
    } catch (const std::exception& e) {
        *why = e.what();
        return {};
    }
}

std::string CanonicalText(mkMolecule& molecule) {
    mkCanonicalCode code(&molecule, 0, nullptr, nullptr, 0, nullptr, 7);
    return code.GetText();
}

class InChIOracleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFormatCoreHooks(); }
};

std::string MimeOf(const std::string& file) {
    const std::string suffix = file.substr(file.rfind('.'));
    return suffix == ".mol"   ? "chemical/x-mdl-molfile"
           : suffix == ".smi" ? "chemical/x-daylight-smiles"
           : suffix == ".rxn" ? "chemical/x-mdl-rxn"
                              : "chemical/x-cml";
}

TEST_F(InChIOracleTest, KeysEqualOpenBabelsForMolfileSmilesAndCml) {
    std::ifstream table(kData + "inchi_keys.tsv");
    ASSERT_TRUE(table);
    int rows = 0, equal = 0;
    std::string misses;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, rdkit, babel;
        std::getline(fields, file, '\t');
        std::getline(fields, rdkit, '\t');
        std::getline(fields, babel, '\t');
        ++rows;
        std::istringstream in(ReadFile(kData + "inchi/" + file));
        PLXDocumentHolder holder;
        std::string error;
        const std::string read = ImportStructure(in, MimeOf(file), {}, holder, kImportNoFitting, &error);
        if (read.empty() || !holder.Get()) {
            misses += file + ": not imported (" + error + ")\n";
            continue;
        }
        std::string why;
        std::unique_ptr<mkMolecule> molecule;
        try {
            molecule = CoreMoleculeFromPLX(*holder.Get());
        } catch (const std::exception& e) {
            misses += file + ": not converted (" + e.what() + ")\n";
            continue;
        }
        std::string key = KeyOf(*molecule, &why);
        if (key.empty()) key = "-"; // no InChI, as for an R-group query, which Open Babel refuses too
        const bool sameAsBabel = key == babel;
        const bool sameAsRDKit = rdkit == "-" || key == rdkit;
        if (sameAsBabel && sameAsRDKit)
            ++equal;
        else
            misses += file + ": " + key + " against " + babel + (why.empty() ? "" : " (" + why + ")") + "\n";
    }
    EXPECT_EQ(rows, 93);
    // Every file gives Open Babel's key (the methyl radical from SMILES and CML too: its hydrogen count is
    // written into the document); the reaction gives that of its species together.
    EXPECT_EQ(equal, rows) << misses;
}

// Every record of RDKit's PubChem set read straight into the core, then taken through an exchange document
// and back: the InChI and the canonical code stay.
TEST_F(InChIOracleTest, PubChemSetKeepsInChIAndCanonicalCodeThroughAnExchangeDocument) {
    const std::string path = "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf";
    const std::string all = ReadFile(path);
    if (all.empty()) GTEST_SKIP() << "rdkit-data is not installed (" << path << ")";
    int records = 0, kept = 0;
    std::string misses;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find("$$$$", at);
        if (end == std::string::npos) break;
        const std::string record = all.substr(at, end - at);
        at = all.find('\n', end);
        at = at == std::string::npos ? all.size() : at + 1;
        ++records;
        std::istringstream in(record);
        std::unique_ptr<mkMolecule> direct;
        try {
            const MDLMolFile file(in, false, '\n');
            direct.reset(MolFileToMolecule(&file, kmkErrDest_Throw));
        } catch (const std::exception& e) {
            misses +=
                "record " + std::to_string(records) + ": the molfile does not read (" + e.what() + ")\n";
            continue;
        }
        std::string why;
        const std::string key = KeyOf(*direct, &why);
        const std::string code = CanonicalText(*direct);
        std::unique_ptr<mkMolecule> back;
        try {
            const std::unique_ptr<PLXDocument> document = MoleculeToPLXDocument(*direct);
            back = CoreMoleculeFromPLX(*document);
        } catch (const std::exception& e) {
            misses += "record " + std::to_string(records) + ": " + e.what() + "\n";
            continue;
        }
        const std::string keyBack = KeyOf(*back, &why);
        const std::string codeBack = CanonicalText(*back);
        if (key == keyBack && code == codeBack) {
            ++kept;
        } else {
            misses += "record " + std::to_string(records) + ": " +
                      (key == keyBack ? "" : key + " became " + keyBack + " ") +
                      (code == codeBack ? "" : "canonical code changed") + "\n";
        }
    }
    EXPECT_EQ(records, 200);
    EXPECT_EQ(kept, records) << misses;
    std::cout << kept << " of " << records << " records kept\n" << misses;
}

} // namespace
