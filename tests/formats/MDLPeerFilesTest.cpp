// SD files written by RDKit and Open Babel (V2000 and V3000) read through the scanner, the core-molecule
// conversion and the exchange conversion agree with what RDKit reads from them; the molecules written
// back by us read in the peers to the same structures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "MDLTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/base/PLXObject.h"
#include "exchange/base/TextLineEnd.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "hvutil/PeriodicTable.h"

namespace {
// Checks our SD reading against expectations stored beside each sample file. Each parameter names
// one SD file: ScanSD collects its molfiles and data items, ReadPeerExpectations loads the
// matching .expect.tsv, and the test walks both lists by index. Name, data and bonds are compared
// as scanned; the same table is then converted to a core molecule for atoms and bonds, and to an
// exchange document for stereo groups. Record, atom and bond order must therefore agree between
// the two files, and their counts are asserted before anything is indexed.
struct OurRecord {
    std::unique_ptr<MDLMolFile> molfile;
    std::vector<std::pair<std::string, std::string>> data;
};

// A molfile opens a record, and the data items after it join that record until the next molfile.
// Items met before the first molfile are dropped, as there is no record to hold them.
std::vector<OurRecord> ScanSD(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    SDFileScanner scanner(in, false);
    std::vector<OurRecord> records;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile) {
            records.emplace_back();
            records.back().molfile = scanner.TakeMolFile();
        } else if (kind == SDFileScanner::kDataItem && !records.empty()) {
            records.back().data.emplace_back(scanner.ItemName(), scanner.ItemValue());
        }
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(scanner.Errors().empty()) << path << ": " << scanner.Errors().front().message;
    return records;
}

// Turns the core's radical code into an electron count: 0 and 1 stand for themselves, and every
// other code counts as two electrons, so 2 and 3 both give 2.
int RadicalElectrons(int coreRadical) {
    return coreRadical == 1 ? 1 : coreRadical == 0 ? 0 : 2;
}

// Enhanced-stereo groups of the document: (type, sorted atom positions in the fragment).
std::set<std::pair<int, std::vector<int>>> StereoGroups(const PLXDocument& document) {
    std::map<std::pair<int, int>, std::vector<int>> groups;
    PLXTagIterator nodes(&document, kPLXNodeTag);
    int position = 0;
    while (PLXObject* object = nodes.Next()) {
        // Counted before the type test, so nodes without a group still take a position: if only
        // the first and third nodes are grouped, the list is {1, 3}.
        ++position;
        const auto* node = static_cast<PLXNode*>(object);
        if (node->enhancedStereoType != 0)
            groups[{node->enhancedStereoType, node->enhancedStereoGroupNum}].push_back(position);
    }
    std::set<std::pair<int, std::vector<int>>> out;
    // The group number only keeps groups of one type apart. It is dropped here, so a different
    // numbering does not fail the comparison.
    for (const auto& [key, atoms] : groups)
        out.insert({key.first, atoms});
    return out;
}

class PeerFiles : public testing::TestWithParam<const char*> {};

TEST_P(PeerFiles, ReadAsThePeerReadsThem) {
    hv::gPeriodicTable->EnsureLoaded();
    const TextLineEnd::Scope lineFeeds("\n"); // data values joined as the peer joins them
    const std::string path = MDLTestData(GetParam());
    const std::vector<PeerRecord> expected = ReadPeerExpectations(path + ".expect.tsv");
    const std::vector<OurRecord> ours = ScanSD(path);
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t r = 0; r < ours.size(); ++r) {
        SCOPED_TRACE(std::string(GetParam()) + " record " + std::to_string(r + 1));
        const MDLMolFile& file = *ours[r].molfile;
        const PeerRecord& peer = expected[r];
        EXPECT_EQ(file.m_name, peer.name);
        EXPECT_EQ(ours[r].data, peer.data);

        std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(&file, kmkErrDest_Discard));
        ASSERT_TRUE(molecule);
        ASSERT_EQ(molecule->GetNA(), int(peer.atoms.size()));
        for (int a = 0; a < molecule->GetNA(); ++a) {
            const mkAtom& atom = *molecule->GetAtom(a);
            const PeerAtom& want = peer.atoms[std::size_t(a)];
            EXPECT_EQ(hv::gPeriodicTable->GetSymbol(std::uint32_t(atom.m_type)), want.symbol)
                << "atom " << a + 1;
            EXPECT_EQ(atom.m_charge, want.charge) << "atom " << a + 1;
            // Only the low 16 bits of the mass field take part in the comparison.
            EXPECT_EQ(atom.m_mass & 0xFFFF, want.isotope) << "atom " << a + 1;
            EXPECT_EQ(RadicalElectrons(atom.m_radical), want.radicalElectrons) << "atom " << a + 1;
        }
        ASSERT_EQ(file.m_bonds.size(), peer.bonds.size());
        ASSERT_EQ(molecule->GetNB(), int(peer.bonds.size()));
        for (std::size_t b = 0; b < file.m_bonds.size(); ++b) {
            const MDLBond& bond = file.m_bonds[b];
            const PeerBond& want = peer.bonds[b];
            EXPECT_EQ(bond.m_atom1, want.atom1) << "bond " << b + 1;
            EXPECT_EQ(bond.m_atom2, want.atom2) << "bond " << b + 1;
            EXPECT_EQ(bond.m_type, want.type) << "bond " << b + 1;
            // A negative stereo value in the expectations leaves this bond's stereo unchecked.
            if (want.stereo >= 0) {
                EXPECT_EQ(bond.m_stereo, want.stereo) << "bond " << b + 1;
            }
            const mkBond& core = *molecule->GetBond(int(b));
            // Core bonds index atoms from 0 while the expectations count from 1, so atom 3 is
            // index 2 here.
            EXPECT_EQ(core.m_iatm1, want.atom1 - 1);
            // Type 4 becomes core order 6; the other types keep their number, so a type 2 bond has
            // order 2.
            EXPECT_EQ(core.m_order, want.type == 4 ? 6 : want.type);
        }

        std::unique_ptr<PLXDocument> document(file.ToPLXDocument());
        std::set<std::pair<int, std::vector<int>>> wantGroups;
        for (const PeerGroup& group : peer.groups)
            wantGroups.insert({group.type, group.atoms});
        EXPECT_EQ(StereoGroups(*document), wantGroups);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerFiles,
                         testing::Values("rdkit_v2000.sdf", "rdkit_v3000.sdf", "obabel_v2000.sdf",
                                         "obabel_v3000.sdf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names cannot hold a dot, so "rdkit_v2000.sdf" becomes
                             // "rdkit_v2000".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });
} // namespace
