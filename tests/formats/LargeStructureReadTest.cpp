// Reading structures far larger than drawn molecules: a chain of 100,000 atoms is parsed and its rings
// perceived within generous processor and address-space limits (the neighbourhood tables grow with the
// atoms, not with their square); 30,000 atoms in 5,000 rings read as SMILES and back from a V3000 molfile
// with the same rings; a peptide of 8,000 phenylalanines (8,000 ring systems in one fragment) has all its
// rings found within the ring search's own time limit, read and perceived anew; one atom more than the core's
// sets hold is refused by the SMILES and molfile readers with a message that names the limit; 100,000
// methanols whose oxygens state their hydrogen counts get their valences (the delocalised-bond test of each
// such atom scanned every bond of the molecule). Each read runs in a child process under the limits.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "MDLTestSupport.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingInfo.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "tests/support/Budget.h"

namespace {

// 512 MB: the dense tables of the 100,000-atom chain alone took about 3.7 GB.
constexpr testsupport::Budget kBudget{512u << 20, 20};

std::string Repeated(const std::string& unit, int n, const char* separator = "") {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += separator;
        text += unit;
    }
    return text;
}

// The format hooks go in in the child only, so that the tests after these see none installed.
TEST(LargeStructureRead, ChainOfAHundredThousandAtomsWithinLinearBounds) {
    const std::string text(100000, 'C');
    EXPECT_EQ(testsupport::RunWithin(kBudget,
                                     [&] {
                                         InstallFormatCoreHooks();
                                         std::unique_ptr<mkMolecule> mol(
                                             SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                                         if (!mol || mol->GetNA() != 100000 || mol->GetNB() != 99999)
                                             return false;
                                         mol->InvalidatePerception();
                                         if (mol->GetRingInfo()->GetPerceivedRingCount() != 0) return false;
                                         mkAlf* alf = mol->GetAdj()->GetAlf(false);
                                         const mkMemberList middle = alf->GetNeighborAtomSet(50000);
                                         return alf->GetNumFragments() == 1 && middle.Count() == 2 &&
                                                middle.IsMember(49999) && middle.IsMember(50001) &&
                                                alf->FindFragment(99999) == 0 &&
                                                alf->GetAtomSphere(0, kmkGrowWhole).Count() == 100000;
                                     }),
              "ok");
}

TEST(LargeStructureRead, ThirtyThousandAtomsInRingsAsSmilesAndV3000Molfile) {
    const std::string text = Repeated("C1CCCCC1", 5000, ".");
    EXPECT_EQ(testsupport::RunWithin(kBudget,
                                     [&] {
                                         InstallFormatCoreHooks();
                                         std::unique_ptr<mkMolecule> mol(
                                             SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                                         if (!mol || mol->GetNA() != 30000 || mol->GetNB() != 30000)
                                             return false;
                                         if (mol->GetRingInfo()->GetPerceivedRingCount() != 5000)
                                             return false;
                                         if (mol->GetAdj()->GetAlf(false)->GetNumFragments() != 5000)
                                             return false;
                                         MDLMolFile out = MDLMolFile::FromMolecule(*mol);
                                         out.SetOutputVersion(2);
                                         const MDLMolFile in = ReadMolText(out.WriteText(kMDLExportOptions));
                                         std::unique_ptr<mkMolecule> back(
                                             MolFileToMolecule(&in, kmkErrDest_Discard));
                                         return back && back->GetNA() == 30000 && back->GetNB() == 30000 &&
                                                back->GetRingInfo()->GetPerceivedRingCount() == 5000;
                                     }),
              "ok");
}

TEST(LargeStructureRead, PeptideOfEightThousandRingSystemsHasEveryRing) {
    const std::string text = Repeated("NC(Cc1ccccc1)C(=O)", 8000);
    EXPECT_EQ(testsupport::RunWithin(kBudget,
                                     [&] {
                                         InstallFormatCoreHooks();
                                         std::unique_ptr<mkMolecule> mol(
                                             SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                                         if (!mol || mol->GetNA() != 88000 ||
                                             mol->GetRingInfo()->GetPerceivedRingCount() != 8000)
                                             return false;
                                         mol->InvalidatePerception();
                                         return mol->GetRingInfo()->GetPerceivedRingCount() == 8000;
                                     }),
              "ok");
}

TEST(LargeStructureRead, AtomsWithStatedHydrogenCountsGetValencesInLinearTime) {
    const std::string text = Repeated("C[OH]", 100000, ".");
    testsupport::Budget budget;
    budget.cpuSeconds = 4;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         InstallFormatCoreHooks();
                                         std::unique_ptr<mkMolecule> mol(
                                             SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
                                         if (!mol || mol->GetNA() != 200000) return false;
                                         mol->InvalidatePerception();
                                         const mkVal* val = mol->GetVal();
                                         return val && val->m_bondOrderSum[1] == 1 &&
                                                val->m_bondOrderSum[199999] == 1;
                                     }),
              "ok");
}

TEST(LargeStructureRead, MoreAtomsThanTheCoreHoldsAreRefusedNamingTheLimit) {
    const std::size_t over = mkSet::s_maxSize + 1;
    const std::string expected = "The structure has " + std::to_string(over) +
                                 " atoms; the chemistry core holds at most " +
                                 std::to_string(mkSet::s_maxSize);
    const std::string text(over, 'C');
    EXPECT_EQ(testsupport::RunWithin(
                  kBudget,
                  [&] {
                      InstallFormatCoreHooks();
                      mkErr* error = nullptr;
                      if (SMILESToMolecule(text, 0, nullptr, nullptr, mkHolderDest(error)) || !error)
                          return false;
                      const bool smiles = error->m_message == expected;
                      mkDeleteError(&error);
                      MDLMolFile table(false);
                      table.m_atoms.resize(over);
                      if (MolFileToMolecule(&table, mkHolderDest(error)) || !error) return false;
                      const bool molfile = error->m_message == expected;
                      mkDeleteError(&error);
                      return smiles && molfile;
                  }),
              "ok");
}

} // namespace
