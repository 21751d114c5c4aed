// Writing large structures whose output asks for the symmetry classes: SMILES of a chain of 2,500 marked
// centres and its molfile (the parity column) finish within a generous processor-time budget in a child
// process, and the SMILES reads back as the same chain; SMILES of 100,000 ions is written in the same budget
// (finding where each fragment starts does not scan every atom again) and is the text read; many identical
// copies of a peptide with coordinates get the classes and the canonical code of one copy, each copy alike,
// at a cost that grows with the copies (the centre tests refined every copy for each centre, and each
// refinement passed over the whole molecule once for every bond a change travelled); so do many centres in
// one chain.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkSymmetry.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "tests/support/Budget.h"

namespace {

TEST(LargeStructureWrite, ChainOfMarkedCentresAsSmilesAndMolfile) {
    std::string text = "C";
    for (int i = 0; i < 2500; ++i)
        text += "[C@@H](F)";
    text += "C";
    testsupport::Budget budget;
    budget.cpuSeconds = 30;
    // The format hooks go in in the child only, so that the tests after this one see none installed.
    EXPECT_EQ(testsupport::RunWithin(
                  budget,
                  [&] {
                      InstallFormatCoreHooks();
                      std::unique_ptr<mkMolecule> mol(
                          SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                      if (!mol || mol->GetNA() != 5002) return false;
                      const std::string smiles = MoleculeToSMILES(mol.get(), 0, kmkErrDest_Discard);
                      std::unique_ptr<mkMolecule> back(
                          SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Discard));
                      if (!back || back->GetNA() != 5002 || smiles.find('@') == std::string::npos)
                          return false;
                      const std::string molfile = MDLMolFile::FromMolecule(*mol).WriteText(kMDLExportOptions);
                      return molfile.find("M  END") != std::string::npos;
                  }),
              "ok");
}

// C[C@@H](F) x n: each atom a class of its own, every centre stereogenic, and the canonical code made, at a
// cost that grows with the centres. The centre tests copied the whole partition back after each centre,
// tied or not: about n^2 (past 4 s at 48,000 units, against about 1 s).
TEST(LargeStructureWrite, ManyCentresCostWhatTheirTestsDo) {
    const int units = testsupport::UnderAddressSanitizer() ? 8000 : 48000;
    std::string text;
    for (int i = 0; i < units; ++i)
        text += "C[C@@H](F)";
    testsupport::Budget budget;
    budget.cpuSeconds = 4;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         InstallFormatCoreHooks();
                                         std::unique_ptr<mkMolecule> mol(
                                             SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                                         if (!mol || mol->GetNA() != 3 * units) return false;
                                         mkSymmetry* s = mol->GetSymmetry(0, 13);
                                         if (!s || !s->IsPerceived()) return false;
                                         std::set<int> classes;
                                         for (int a = 0; a < mol->GetNA(); ++a)
                                             classes.insert(s->GetAtomClass(a));
                                         if (classes.size() != static_cast<std::size_t>(3 * units))
                                             return false;
                                         for (const int unit : {0, units / 2, units - 1})
                                             if (s->GetNonStereoAtoms().IsMember(3 * unit + 1)) return false;
                                         mkCanonicalCode code(mol.get(), 0, nullptr, nullptr, 0, nullptr, 7);
                                         return !code.GetText().empty();
                                     }),
              "ok");
}

// The piece records of a code's text, without the header.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
        pieces.push_back(text.substr(at, text.find('>', at) - at + 1));
    return pieces;
}

TEST(LargeStructureWrite, IdenticalCopiesOfAPeptideWithCoordinates) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/mdl/peptide_3d.mol", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testsupport::Budget budget;
    budget.cpuSeconds = 5;
    EXPECT_EQ(
        testsupport::RunWithin(
            budget,
            [&] {
                InstallFormatCoreHooks();
                std::istringstream text(file);
                const MDLMolFile molfile(text, false, '\n');
                std::unique_ptr<mkMolecule> one(MolFileToMolecule(&molfile, kmkErrDest_Throw));
                const int n = one->GetNA(), copies = 128;
                auto joined = [&] {
                    auto all = std::make_unique<mkMolecule>(*one);
                    for (int k = 1; k < copies; ++k) {
                        mkMolecule copy(*one);
                        for (int a = 0; a < n; ++a)
                            copy.AtomXYZ(a).x += 40.0 * k;
                        all->AddFragment(copy, 0, nullptr, nullptr, nullptr, 0);
                    }
                    return all;
                };
                auto classes = [](mkMolecule& mol) {
                    mkSymmetry* s = mol.GetSymmetry(0, 13);
                    std::vector<int> out;
                    for (int a = 0; a < mol.GetNA(); ++a)
                        out.push_back(s && s->IsPerceived() ? s->GetAtomClass(a) : -2);
                    return out;
                };
                const std::vector<int> alone = classes(*one);
                std::unique_ptr<mkMolecule> all = joined();
                const std::vector<int> together = classes(*all);
                // Each atom shares its class with its twin in every copy, and the classes part the
                // atoms of a copy as they part those of the molecule alone.
                for (int k = 0; k < copies; ++k)
                    for (int a = 0; a < n; ++a)
                        if (together[static_cast<std::size_t>(k * n + a)] !=
                            together[static_cast<std::size_t>(a)])
                            return false;
                for (int a = 0; a < n; ++a)
                    for (int b = a + 1; b < n; ++b)
                        if ((alone[static_cast<std::size_t>(a)] == alone[static_cast<std::size_t>(b)]) !=
                            (together[static_cast<std::size_t>(a)] == together[static_cast<std::size_t>(b)]))
                            return false;
                const std::string code =
                    mkCanonicalCode(one.get(), 0, nullptr, nullptr, 0, nullptr, 7).GetText();
                all = joined();
                const std::vector<std::string> pieces =
                    Pieces(mkCanonicalCode(all.get(), 0, nullptr, nullptr, 0, nullptr, 7).GetText());
                return Pieces(code).size() == 1 &&
                       pieces == std::vector<std::string>(copies, Pieces(code)[0]);
            }),
        "ok");
}

TEST(LargeStructureWrite, HundredThousandIonsAsSmiles) {
    std::string text = "[Na+].[Cl-]";
    for (int i = 1; i < 50000; ++i)
        text += ".[Na+].[Cl-]";
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         InstallFormatCoreHooks();
                                         std::unique_ptr<mkMolecule> mol(
                                             SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                                         if (!mol || mol->GetNA() != 100000) return false;
                                         return MoleculeToSMILES(mol.get(), 0, kmkErrDest_Discard) == text &&
                                                MoleculeToSMILES(mol.get(), kSMILESInputOrder,
                                                                 kmkErrDest_Discard) == text;
                                     }),
              "ok");
}

} // namespace
