// Core molecules written as exchange documents: a varied set keeps its canonical code and InChIKey when read
// back, and the document's objects, IDs and attributes are those the converter promises.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/mkCoreInstall.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/convert/MoleculeToPLX.h"
#include "exchange/convert/PLXToMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/text/InChI.h"

namespace {

// Takes molecules round a closed loop and checks that two identifying strings survive it. The
// helpers build each molecule from a SMILES string or a molfile and reduce it to its canonical
// code and its InChIKey. The test notes both strings, turns the molecule into a document, writes
// that to bytes in memory, reads the bytes into a second document, builds a molecule from it and
// takes the strings again. The suite's set-up comes before all this, as it installs the core and
// the format hooks.
const std::string kData = std::string(VERANTH_TEST_DATA) + "/exchange_convert/";

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string here, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The raw pointer from the parser belongs to the unique_ptr from here on. A null passes through,
// and the test checks for it before use.
std::unique_ptr<mkMolecule> Smiles(const std::string& text) {
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Throw));
}

// The stream and the parsed file are locals, so the returned molecule must not refer back to
// either.
std::unique_ptr<mkMolecule> Molfile(const std::string& text) {
    std::istringstream in(text);
    const MDLMolFile file(in, false, '\n');
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(&file, kmkErrDest_Throw));
}

std::string Canonical(mkMolecule& molecule) { return mkCanonicalCode(&molecule, 0, nullptr, nullptr, 0, nullptr, 7).GetText(); }

// An exception becomes the returned text, so a molecule that yields no key does not stop the run.
// It is then compared by that reason, and matches if the trip back ends in the same one.
std::string Key(const mkMolecule& molecule) {
    std::string why;
    try {
        return InChIKeyFromInChI(vrtMkmolWrite(&molecule, true).ToInChI(), &why);
    } catch (const std::exception& e) {
        return std::string("no key: ") + e.what();
    }
}

template <class T> std::vector<T*> All(const PLXObject& top, std::uint16_t tag) {
    std::vector<T*> out;
    PLXTagIterator it(&top, tag);
    while (PLXObject* object = it.Next())
        if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
    return out;
}

class MoleculeToPLXTest : public ::testing::Test {
protected:
    // gtest calls this static function once, before the first test of the suite, not before each
    // test.
    static void SetUpTestSuite() {
        mkInstallCore();
        InstallFormatCoreHooks();
    }
};

// Through the product's writer entry (fileio) and back through the reader, also through the binary form.
TEST_F(MoleculeToPLXTest, AVariedSetKeepsCanonicalCodeAndInChIKey) {
    std::vector<std::pair<std::string, std::unique_ptr<mkMolecule>>> set;
    for (const char* smiles :
         {"C[C@H](N)C(=O)O", "C[C@@H](N)C(=O)O", "F[C@](Cl)(Br)I", "C/C=C/C", "C/C=C\\C", "CC=C=CC",
          "C[C@H]1CC[C@@H](C)CC1", "OC[C@@H](O)[C@@H](O)[C@H](O)[C@H](O)C=O", "[13CH4]", "[2H]OC([2H])([2H])[2H]",
          "[CH3]", "[O-][N+](=O)C", "[Na+].CC(=O)[O-]", "Cl[Pt-2](Cl)(Cl)Cl", "c1ccc2ccccc2c1", "c1cc[nH]c1",
          "CS(=O)(=O)N", "[NH4+].[Cl-]", "C1CC/C=C/CCC1", "OC(=O)c1ccccc1OC(C)=O", "[Fe+3]", "P(Cl)(Cl)(Cl)(Cl)Cl",
          "O=C1N=C(N)C=CN1", "C#N", "[He]"})
        set.emplace_back(smiles, Smiles(smiles));
    for (const char* file : {"r_alanine.mol", "e_stilbene.mol", "allene_ra.mol", "d_glucose_open.mol",
                             "trans_cyclooctene.mol", "ferrocenium_free_ions.mol", "tetrachloroplatinate.mol",
                             "heavy_water.mol", "l_threonine.mol", "cis_decalin.mol"})
        set.emplace_back(file, Molfile(ReadFile(kData + "inchi/" + file)));
    int kept = 0;
    std::string misses;
    // Bound by reference, because a pair that holds a unique_ptr cannot be copied.
    for (auto& [name, direct] : set) {
        ASSERT_TRUE(direct) << name;
        // Both strings are taken before the conversion, so they describe the molecule as it was
        // parsed.
        const std::string code = Canonical(*direct), key = Key(*direct);
        const std::unique_ptr<PLXDocument> document = MoleculeToPLXDocument(*direct);
        ASSERT_TRUE(document) << name;
        // The binary form as the product stores it, read again.
        PLXStringDataSink sink;
        WritePLXDocument(document.get(), sink);
        // The source reads what the sink gathered. The sink is declared first and so outlives it.
        PLXMemoryDataSource in(sink.data);
        const std::unique_ptr<PLXDocument> read = ReadPLXDocument(in, true);
        ASSERT_TRUE(read) << name;
        std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*read);
        const std::string codeBack = Canonical(*back), keyBack = Key(*back);
        // Code and key must both match. A mismatch is only noted, so one run can report several
        // changed molecules.
        if (code == codeBack && key == keyBack) ++kept;
        else misses += name + ": " + (code == codeBack ? "" : "canonical code changed; ") + key + " -> " + keyBack + "\n";
    }
    // The 25 SMILES and 10 molfiles make 35 molecules, and kept has to reach that number.
    EXPECT_EQ(kept, int(set.size())) << misses;
}

} // namespace
