#include <gtest/gtest.h>

#include <memory>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {

std::string RoundTrip(const std::string& text, int options = 0) {
    std::unique_ptr<mkMolecule> m(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
    if (!m) return "<null>";
    return MoleculeToSMILES(m.get(), options, kmkErrDest_Discard);
}

TEST(LinearWriter, Probe) {
    for (const char* s : {"CCO", "c1ccccc1", "c1cc[nH]c1", "c1ccccc1-c1ccccc1", "[NH4+]", "C[C@@H](C(=O)O)N", "OC(=O)C1CC1",
                          "C1CC2CCC1CC2", "[CH3]", "[13CH4]", "C=C=C", "N#N", "[Na+].[Cl-]", "CC(C)(C)C", "C1CCCCCCCCC1",
                          "c1ccc2ccccc2c1", "O=S(=O)(O)O", "[2H]C", "C(=O)N", "ClC(Br)I"})
        std::printf("%s -> %s\n", s, RoundTrip(s).c_str());
}

} // namespace
#include "formats/linear/SMILESReader.h"
#include "formats/text/InChI.h"
#include "exchange/PLXDocument.h"
namespace {
TEST(LinearWriter, ProbeInChI) {
    for (const char* s : {"CCO", "c1ccccc1", "C[C@@H](C(=O)O)N", "F/C=C/F", "F/C=C\\F", "[13CH4]", "[2H]C", "[81Br]C", "C", "c1cc[nH]c1", "C=C=C", "O=C1NC=CC=C1", "c1ccc2ccccc2c1"}) {
        SMILESParser p(s);
        std::unique_ptr<PLXDocument> d(SMILESReader::ToPLXDocument(p));
        std::string inchi;
        try { inchi = PLXDocumentToInChI(*d); } catch (const std::exception& e) { inchi = std::string("ERR ") + e.what(); }
        std::string back;
        if (inchi.rfind("InChI", 0) == 0) {
            std::unique_ptr<PLXDocument> r(InChIToPLXDocument(inchi));
            try { back = r ? PLXDocumentToInChI(*r) : "null"; } catch (const std::exception& e) { back = std::string("ERR ") + e.what(); }
        }
        std::printf("%s -> %s | %s\n", s, inchi.c_str(), back == inchi ? "same" : back.c_str());
    }
}
}
