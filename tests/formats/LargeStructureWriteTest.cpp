// Writing large structures whose output asks for the symmetry classes: SMILES of a chain of 2,500 marked
// centres and its molfile (the parity column) finish within a generous processor-time budget in a child
// process, and the SMILES reads back as the same chain; SMILES of 100,000 ions is written in the same budget
// (finding where each fragment starts does not scan every atom again) and is the text read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chemcore/objects/mkMolecule.h"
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
