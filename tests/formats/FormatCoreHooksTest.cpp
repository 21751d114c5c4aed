// The molfile and linear-notation conversions wired to the chemistry core: stereo written and read through
// the core's models, molfile parities, ring-bond counts, superatom S-groups, and reactions read from
// reaction SMILES, reaction molfiles and rxnfiles and written back. The fixtures come from RDKit (the
// scripts beside them made them); a few expected texts and parities were checked with RDKit and Open Babel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CoreHooksScope.h"
#include "MDLTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/mdl/SDFile.h"
#include "tests/chemcore/StereoTestSupport.h"
#include "tests/support/MoleculeTable.h"
#include "tests/support/ScopedCoreSeams.h"

namespace {

std::unique_ptr<mkMolecule> FromSmiles(const std::string& text) {
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard));
}

std::string Smiles(mkMolecule* molecule) {
    return MoleculeToSMILES(molecule, 0, kmkErrDest_Discard);
}

TEST(FormatCoreHooks, StereoSmilesThroughTheCore) {
    const CoreHooksScope hooks;
    // Each written text keeps the configuration of its input (RDKit's canonical isomeric SMILES agree).
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"F[C@H](Cl)Br", "F[C@@H](Br)Cl"},
        {"F[C@@H](Cl)Br", "F[C@H](Br)Cl"},
        {"[C@@H](F)(Cl)Br", "F[C@@H](Br)Cl"},
        {"F[C@]([H])(Cl)Br", "F[C@](Cl)(Br)[H]"},
        {"N[C@@H](C)C(=O)O", "N[C@H](C(O)=O)C"},
        {"C[C@H]1CC[C@@H](C)CC1", "C[C@H]1CC[C@H](CC1)C"},
        {"C1CC[C@H]2CCCC[C@@H]2C1", "[C@@H]12CCCC[C@H]1CCCC2"},
        {"F/C=C/F", "F/C=C/F"},
        {"F/C=C\\F", "F/C=C\\F"},
        {"C(/F)=C/F", "F/C=C\\F"},
        {"C/C=C/C=C/C", "C/C=C/C=C/C"},
        // A chain bond between two configured double bonds, written after a branch at one of them, takes
        // the mark that agrees with the one already set there.
        {"CC=C(C)\\C=C\\C=C(C)\\C=C\\C", "CC=C(/C=C/C=C(/C=C/C)\\C)C"},
        // A ring-closure bond that carries the mark of one double bond serves the next one too.
        {"O/N=C1\\CCC\\C1=C/C", "O/N=C1CCCC\\1=C/C"},
        // A mark between two aromatic atoms (here on a ring closure) configures the exocyclic double bond
        // and leaves the ring aromatic; the writer marks an aromatic bond where the end has no single one.
        {"O=C(/N=c1n(C)c2c(F)cccc2s/1)c3occc3", "O=C(c1ccco1)/N=c(n2C)\\sc3c2c(F)ccc3"},
        {"O=c1/c(=C/c2ccco2)/sc2nc3ccccc3n12", "O=c(/c(=C/c1occc1)s2)n3c2nc4c3cccc4"},
    };
    for (const auto& c : cases) {
        auto molecule = FromSmiles(c.in);
        ASSERT_TRUE(molecule) << c.in;
        EXPECT_EQ(Smiles(molecule.get()), c.out) << c.in;
    }
    // Unspecified centres and double bonds are written without marks.
    EXPECT_EQ(Smiles(FromSmiles("FC(Cl)Br").get()), "FC(Br)Cl");
    EXPECT_EQ(Smiles(FromSmiles("FC=CF").get()), "FC=CF");
    // Without the core hooks the configuration is not read.
    const CoreHooksScope neutral(CoreHooksScope::kNeutral);
    EXPECT_EQ(Smiles(FromSmiles("F[C@H](Cl)Br").get()), "FC(Br)Cl");
}

// The descriptors as a sorted list, for texts that renumber the atoms.
std::vector<std::string> Sorted(const std::map<int, std::string>& labels) {
    std::vector<std::string> out;
    for (const auto& [index, label] : labels)
        out.push_back(label);
    std::sort(out.begin(), out.end());
    return out;
}

// Whether a bond lies in a ring of fewer than eight atoms: its ends joined by a path of at most six other
// bonds. The configuration of such a double bond follows from the ring and SMILES writes no marks for it.
bool InSmallRing(mkMolecule& molecule, int bond) {
    const mkBond* b = molecule.GetBond(bond);
    std::vector<int> depth(std::size_t(molecule.GetNA()), -1);
    std::vector<int> queue{b->m_iatm1};
    depth[std::size_t(b->m_iatm1)] = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int atom = queue[q];
        if (depth[std::size_t(atom)] == 6) continue;
        for (int k = 0; k < molecule.GetNB(); ++k) {
            const mkBond* e = molecule.GetBond(k);
            if (k == bond || (e->m_iatm1 != atom && e->m_iatm2 != atom)) continue;
            const int other = e->OtherAtom(atom);
            if (other == b->m_iatm2) return true;
            if (depth[std::size_t(other)] < 0) {
                depth[std::size_t(other)] = depth[std::size_t(atom)] + 1;
                queue.push_back(other);
            }
        }
    }
    return false;
}

// The double-bond descriptors outside small rings.
std::map<int, std::string> ChainBonds(mkMolecule& molecule, const std::map<int, std::string>& bonds) {
    std::map<int, std::string> out;
    for (const auto& [bond, label] : bonds)
        if (!InSmallRing(molecule, bond)) out[bond] = label;
    return out;
}

// The core's dumps take their SMILES from the formats' writer that the start-up gives the core as a seam:
// the structure dump of a molecule with stereo perceived opens with its formula and SMILES line, and an
// R-group value's link line ends in the value's SMILES.
TEST(FormatCoreHooks, DumpsWriteFormulaAndSmiles) {
    const CoreHooksScope hooks;
    ScopedCoreSeams seams;
    seams.Seams().moleculeToSmiles = &CoreDumpSMILES;
    auto molecule = FromSmiles("C[C@H](O)CC");
    ASSERT_TRUE(molecule);
    molecule->GetStereo();
    std::stringstream text;
    mkCoreOutput().Attach(text.rdbuf());
    molecule->Dump(1, 5);
    mkCoreOutput().Attach(std::cerr.rdbuf());
    EXPECT_NE(text.str().find("{MF= C4H10O }{smiles= " +
                              MoleculeToSMILES(molecule.get(), kSMILESInputOrder, kmkErrDest_Discard) +
                              " }\n"),
              std::string::npos)
        << text.str();

    mkMolecule inner;
    for (int z : {kmkElemConnectionPoint, 6, 8})
        inner.AppendAtom(mkNewAtom(z, inner.GetNA(), 0, 0));
    inner.AppendBond(mkNewBond(0, 1, 1));
    inner.AppendBond(mkNewBond(1, 2, 1));
    mkSuperatom value(inner, -1, true);
    value.AddLink({-1, 0, 1});
    const std::string link = mkRGroup::FormatLink(value, value.GetLink(0));
    EXPECT_TRUE(link.ends_with("  [*]CO")) << link;
}

TEST(FormatCoreHooks, StereoKeptThroughMolfileAndSmiles) {
    // RDKit's stereo molecules (drawn with its wedges, or in 3D) and their descriptors as the core gives
    // them; the core's agreement with RDKit's labels is shown where the descriptors are tested.
    const CoreHooksScope hooks;
    const auto tables = moltable::LoadFile(moltable::DataFile("stereo.tsv"));
    int labelled = 0, fromSource = 0;
    for (const moltable::Molecule& table : tables) {
        SCOPED_TRACE(table.name);
        mkMolecule drawn;
        moltable::Build(table, drawn);
        const Descriptors expected = DescriptorsOf(drawn);
        labelled += static_cast<int>(expected.atoms.size() + expected.bonds.size());

        // A molfile keeps the atom and bond order: the same descriptor on every atom and bond.
        const MDLMolFile file = ReadMolText(MDLMolFile::FromMolecule(drawn).WriteText(kMDLExportOptions));
        std::unique_ptr<mkMolecule> read(MolFileToMolecule(&file, kmkErrDest_Discard));
        ASSERT_TRUE(read);
        const Descriptors molfile = DescriptorsOf(*read);
        EXPECT_EQ(molfile.atoms, expected.atoms) << "molfile";
        EXPECT_EQ(molfile.bonds, expected.bonds) << "molfile";

        // SMILES written from the drawing and read again, and from the molfile's molecule: the same
        // descriptors on atoms in another order.
        for (mkMolecule* source : {&drawn, read.get()}) {
            const std::string text = Smiles(source);
            auto again = FromSmiles(text);
            ASSERT_TRUE(again) << text;
            const Descriptors smiles = DescriptorsOf(*again);
            EXPECT_EQ(Sorted(smiles.atoms), Sorted(expected.atoms)) << text;
            EXPECT_EQ(Sorted(ChainBonds(*again, smiles.bonds)), Sorted(ChainBonds(drawn, expected.bonds)))
                << text;
        }

        // RDKit's input SMILES, where the table came from one, reads with the table's atom order.
        if (table.source.find_first_of(" :") != std::string::npos) continue;
        ++fromSource;
        auto parsed = FromSmiles(table.source);
        ASSERT_TRUE(parsed);
        const Descriptors smiles = DescriptorsOf(*parsed);
        EXPECT_EQ(smiles.atoms, expected.atoms) << table.source;
        EXPECT_EQ(ChainBonds(*parsed, smiles.bonds), ChainBonds(drawn, expected.bonds)) << table.source;
    }
    EXPECT_GE(labelled, 600);
    EXPECT_GE(fromSource, 15);
}

TEST(FormatCoreHooks, RdkitStereoSmilesInAnyAtomOrder) {
    // RDKit's isomeric SMILES of the stereo molecules that rdkit-data ships, each once canonical and once
    // in a shuffled atom order: both read to the same descriptors, and so does what we write of each.
    const CoreHooksScope hooks;
    std::ifstream in(moltable::DataFile("stereo_smiles.smi"));
    ASSERT_TRUE(in);
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        lines.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    ASSERT_GE(lines.size(), 1000u);
    auto labels = [](mkMolecule& molecule) {
        const Descriptors d = DescriptorsOf(molecule);
        return std::pair{Sorted(d.atoms), Sorted(ChainBonds(molecule, d.bonds))};
    };
    int labelled = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        SCOPED_TRACE(lines[i].second);
        auto canonical = FromSmiles(lines[i].first);
        ASSERT_TRUE(canonical) << lines[i].first;
        const auto expected = labels(*canonical);
        if (!expected.first.empty() || !expected.second.empty()) ++labelled;
        for (const std::string& text : {lines[i].first, lines[i + 1].first}) {
            auto read = FromSmiles(text);
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(labels(*read), expected) << text;
            const std::string written = Smiles(read.get());
            auto again = FromSmiles(written);
            ASSERT_TRUE(again) << written;
            EXPECT_EQ(labels(*again), expected) << text << " written as " << written;
        }
    }
    // Nearly every molecule has descriptors: the comparison is not between molecules without stereo.
    EXPECT_GE(labelled, static_cast<int>(lines.size() / 2) - 20);
}

TEST(FormatCoreHooks, AromaticityFromThePerception) {
    // Kekulé input is written aromatic where the core's perception finds aromatic rings (RDKit's canonical
    // SMILES agree); an antiaromatic ring and a double bond beside a ring stay as drawn; without the core
    // only bonds stored aromatic are written so.
    const struct {
        const char* in;
        const char* core;
        const char* neutral;
    } cases[] = {
        {"C1=CC=CC=C1", "c1ccccc1", "C1=CC=CC=C1"},
        {"C1=CC=NC=C1", "c1ccncc1", "C1=CC=NC=C1"},
        {"C1=CC=CN1", "c1[nH]ccc1", "C1=CC=CN1"},
        {"C1=CC=C1", "C1=CC=C1", "C1=CC=C1"},
        {"C=CC1=CC=CC=C1", "C=Cc1ccccc1", "C=CC1=CC=CC=C1"},
    };
    for (const auto& c : cases) {
        {
            const CoreHooksScope hooks;
            auto molecule = FromSmiles(c.in);
            ASSERT_TRUE(molecule) << c.in;
            EXPECT_EQ(Smiles(molecule.get()), c.core) << c.in;
            EXPECT_EQ(MoleculeToSMILES(molecule.get(), kSMILESKekule, kmkErrDest_Discard), c.neutral) << c.in;
        }
        const CoreHooksScope neutral(CoreHooksScope::kNeutral);
        auto molecule = FromSmiles(c.in);
        ASSERT_TRUE(molecule) << c.in;
        EXPECT_EQ(Smiles(molecule.get()), c.neutral) << c.in;
    }
}

TEST(FormatCoreHooks, MolfileParities) {
    const CoreHooksScope hooks;
    // Per atom record the parity column, as Open Babel writes it for the same SMILES (3 where a centre is
    // left unspecified, which Open Babel writes as 0).
    const struct {
        const char* smiles;
        const char* parities;
    } cases[] = {
        {"F[C@H](Cl)Br", "0200"},
        {"F[C@@H](Cl)Br", "0100"},
        {"[C@@H](F)(Cl)Br", "2000"},
        // An explicit hydrogen counts as the highest-numbered neighbour wherever it stands.
        {"F[C@]([H])(Cl)Br", "02000"},
        {"[H][C@](F)(Cl)Br", "01000"},
        {"OC[C@H]1OC(O)[C@H](O)[C@@H](O)[C@@H]1O", "001030201020"},
        {"C/C=C/C", "0000"},
        // An undrawn centre is unspecified only when its four ligands differ.
        {"FC(Cl)Cl", "0000"},
        {"CC(C)O", "0000"},
        {"OC(CC)(CC)C", "0000000"},
        {"CC(O)CC", "03000"},
        {"FC([2H])Cl", "0300"},
    };
    for (const auto& c : cases) {
        auto molecule = FromSmiles(c.smiles);
        ASSERT_TRUE(molecule) << c.smiles;
        const MDLMolFile file = MDLMolFile::FromMolecule(*molecule);
        std::string parities;
        for (const MDLAtom& atom : file.m_atoms)
            parities += std::to_string(atom.m_parity);
        EXPECT_EQ(parities, c.parities) << c.smiles;
    }
}

TEST(FormatCoreHooks, RingBondCountsAsDrawnReadAsRdkitReadsThem) {
    const CoreHooksScope hooks;
    // RDKit's molfiles of ring systems (spiro, bridged, fused, cage, macrocycle, chain) whose every atom
    // asks for its ring-bond count as drawn, with the counts RDKit reads.
    std::ifstream in(MDLTestData("ring_bond_counts.sdf"), std::ios::binary);
    ASSERT_TRUE(in);
    SDFileScanner scanner(in, false);
    std::unique_ptr<mkMolecule> molecule;
    int records = 0;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile) {
            ASSERT_TRUE(scanner.GetMolFile());
            molecule.reset(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
            ASSERT_TRUE(molecule);
        } else if (kind == SDFileScanner::kDataItem && molecule) {
            ++records;
            SCOPED_TRACE(molecule->m_name);
            std::string counts;
            for (int a = 0; a < molecule->GetNA(); ++a) {
                const mkAtom* atom = molecule->GetAtom(a);
                ASSERT_TRUE(atom->IsQuery());
                const auto& range = static_cast<const mkQueryAtom*>(atom)->m_qNumRingBonds;
                EXPECT_EQ(range.low, range.high);
                counts += (a ? " " : "") + std::to_string(range.high);
            }
            EXPECT_EQ(counts, scanner.ItemValue());
        }
    }
    EXPECT_EQ(records, 8);
    // Without ring perception every such count reads 0.
    const CoreHooksScope neutral(CoreHooksScope::kNeutral);
    std::ifstream again(MDLTestData("ring_bond_counts.sdf"), std::ios::binary);
    SDFileScanner first(again, false);
    ASSERT_EQ(first.Next(), SDFileScanner::kMolfile);
    std::unique_ptr<mkMolecule> plain(MolFileToMolecule(first.GetMolFile(), kmkErrDest_Discard));
    ASSERT_TRUE(plain);
    EXPECT_EQ(static_cast<const mkQueryAtom*>(plain->GetAtom(1))->m_qNumRingBonds.high, 0);
}

TEST(FormatCoreHooks, ParitiesAsRdkitReadsThem) {
    // Our molfiles of RDKit's stereo molecules (drawn with its wedges, or in 3D): RDKit reads each parity
    // column and finds it agrees with the configuration it perceives from the same file.
    if (std::system("/usr/bin/python3 -c 'import rdkit' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "RDKit (Debian's python3-rdkit) is not installed";
    const CoreHooksScope hooks;
    std::string name = (std::filesystem::temp_directory_path() / "mdl_parities_XXXXXX.sdf").string();
    const int fd = mkstemps(name.data(), 4);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(name, std::ios::binary);
        SDRecordWriter writer(out);
        for (const moltable::Molecule& table : moltable::LoadFile(moltable::DataFile("stereo.tsv"))) {
            // In 3D the core gives configurations that RDKit leaves out (amines, and centres it ranks as
            // equal): the drawn molecules only.
            if (table.source.find("3D") != std::string::npos) continue;
            mkMolecule drawn;
            moltable::Build(table, drawn);
            writer.BeginRecord(MDLMolFile::FromMolecule(drawn).WriteText(kMDLExportOptions));
        }
        writer.EndRecord();
    }
    const std::string command = "/usr/bin/python3 '" + MDLTestData("parity_check.py") + "' '" + name + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove(name);
}

// Chlorobenzene, or with `bridge` a methyl bonded to two ring atoms, whose ring atoms form a superatom
// S-group "Ph".
WarningTable PhenylGroupTable(bool bridge) {
    WarningTable file;
    auto atom = [&](const char* symbol, double x, double y) {
        MDLAtom record;
        record.m_number = static_cast<std::int32_t>(file.m_atoms.size()) + 1;
        record.m_symbol = symbol;
        record.m_x = x;
        record.m_y = y;
        file.m_atoms.push_back(record);
    };
    auto bond = [&](int a, int b, int type) {
        MDLBond record;
        record.m_number = static_cast<std::int32_t>(file.m_bonds.size()) + 1;
        record.m_atom1 = a;
        record.m_atom2 = b;
        record.m_type = type;
        file.m_bonds.push_back(record);
    };
    atom(bridge ? "C" : "Cl", 0, 2.5);
    const double ring[6][2] = {{0, 1}, {0.866, 0.5}, {0.866, -0.5}, {0, -1}, {-0.866, -0.5}, {-0.866, 0.5}};
    for (const auto& p : ring)
        atom("C", p[0], p[1]);
    bond(1, 2, 1);
    for (int i = 0; i < 6; ++i)
        bond(2 + i, 2 + (i + 1) % 6, i % 2 ? 1 : 2);
    if (bridge) bond(1, 3, 1);
    file.m_atomCount = static_cast<std::int32_t>(file.m_atoms.size());
    file.m_bondCount = static_cast<std::int32_t>(file.m_bonds.size());
    MDLSGroup group(1, "SUP");
    group.m_atoms = {2, 3, 4, 5, 6, 7};
    group.m_subscript = "Ph";
    file.m_sgroups = {group};
    return file;
}

// The elements and the bond orders of a molecule, sorted.
std::pair<std::vector<int>, std::vector<int>> Composition(const mkMolecule& molecule) {
    std::vector<int> elements, orders;
    for (int a = 0; a < molecule.GetNA(); ++a)
        elements.push_back(molecule.GetAtom(a)->m_type);
    for (int b = 0; b < molecule.GetNB(); ++b)
        orders.push_back(molecule.GetBond(b)->m_order);
    std::sort(elements.begin(), elements.end());
    std::sort(orders.begin(), orders.end());
    return {elements, orders};
}

TEST(FormatCoreHooks, SuperatomGroupsContractedAndWrittenExpanded) {
    const CoreHooksScope hooks;
    const WarningTable file = PhenylGroupTable(false);
    std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(&file, kmkErrDest_Discard));
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->GetNA(), 2);
    ASSERT_EQ(molecule->GetNB(), 1);
    const mkAtom* atom = molecule->GetAtom(1);
    ASSERT_TRUE(atom->IsSuperatom());
    EXPECT_EQ(atom->m_label, "Ph");
    const auto* phenyl = static_cast<const mkSuperatom*>(atom);
    // The six ring atoms and the connection point that stands for the chlorine.
    EXPECT_EQ(phenyl->GetMolecule().GetNA(), 7);
    ASSERT_EQ(phenyl->NumLinks(), 1);
    EXPECT_EQ(phenyl->GetLink(0).aExternalConnectingAtom, 0);
    EXPECT_TRUE(phenyl->GetMolecule().GetAtom(phenyl->GetLink(0).aInternalConnectingAtom)->m_type ==
                kmkElemConnectionPoint);

    // Written, the group's atoms come back: nothing of the file is lost.
    const MDLMolFile written = ReadMolText(MDLMolFile::FromMolecule(*molecule).WriteText(kMDLExportOptions));
    const CoreHooksScope neutral(CoreHooksScope::kNeutral);
    std::unique_ptr<mkMolecule> plain(MolFileToMolecule(&file, kmkErrDest_Discard));
    std::unique_ptr<mkMolecule> back(MolFileToMolecule(&written, kmkErrDest_Discard));
    ASSERT_TRUE(plain && back);
    EXPECT_EQ(plain->GetNA(), 7);
    EXPECT_EQ(Composition(*back), Composition(*plain));
}

TEST(FormatCoreHooks, PeerFilesKeepEveryAtomThroughTheCore) {
    // RDKit's and Open Babel's SD files, and RDKit's molfiles with superatom S-groups: every record read
    // with the core's contraction and written again has the atoms and bonds of the record read as it
    // stands.
    int records = 0, contracted = 0;
    for (const char* name :
         {"superatoms.sdf", "rdkit_v2000.sdf", "rdkit_v3000.sdf", "obabel_v2000.sdf", "obabel_v3000.sdf"}) {
        std::ifstream in(MDLTestData(name), std::ios::binary);
        ASSERT_TRUE(in) << name;
        SDFileScanner scanner(in, false);
        for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
            if (kind != SDFileScanner::kMolfile || !scanner.GetMolFile()) continue;
            const MDLMolFile& file = *scanner.GetMolFile();
            SCOPED_TRACE(std::string(name) + " " + file.m_name);
            std::unique_ptr<mkMolecule> plain, written;
            {
                const CoreHooksScope neutral(CoreHooksScope::kNeutral);
                plain.reset(MolFileToMolecule(&file, kmkErrDest_Discard));
            }
            std::string text;
            {
                const CoreHooksScope hooks;
                std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(&file, kmkErrDest_Discard));
                if (!plain || !molecule) continue;
                if (molecule->GetNA() < plain->GetNA()) ++contracted;
                text = MDLMolFile::FromMolecule(*molecule).WriteText(kMDLExportOptions);
            }
            const CoreHooksScope neutral(CoreHooksScope::kNeutral);
            const MDLMolFile again = ReadMolText(text);
            written.reset(MolFileToMolecule(&again, kmkErrDest_Discard));
            ASSERT_TRUE(written);
            EXPECT_EQ(Composition(*written), Composition(*plain));
            ++records;
        }
    }
    EXPECT_GE(records, 100);
    // Four of the five superatom molecules in each version: the last one's group is joined twice.
    EXPECT_EQ(contracted, 8);
}

TEST(FormatCoreHooks, SuperatomGroupJoinedTwiceByOneAtomStaysExpanded) {
    const CoreHooksScope hooks;
    const WarningTable file = PhenylGroupTable(true);
    std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(&file, kmkErrDest_Discard));
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->GetNA(), 7);
    EXPECT_EQ(molecule->GetNB(), 8);
    for (int a = 0; a < molecule->GetNA(); ++a)
        EXPECT_FALSE(molecule->GetAtom(a)->IsSuperatom());
}

// A reaction as its atoms' components and elements, the sides of its components (1 reactant, 2 product)
// and its map, numbered by first appearance (a number that pairs no atoms maps nothing and reads 0).
struct ReactionView {
    std::vector<int> components, elements, sides, map;
    bool operator==(const ReactionView&) const = default;
};

std::vector<int> Renumbered(const std::vector<int>& numbers) {
    std::map<int, int> count, rank;
    for (int n : numbers)
        ++count[n];
    std::vector<int> out;
    for (int n : numbers) {
        if (n <= 0 || count[n] < 2) {
            out.push_back(0);
            continue;
        }
        if (!rank.count(n)) rank[n] = static_cast<int>(rank.size()) + 1;
        out.push_back(rank[n]);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const ReactionView& view) {
    auto list = [&out](const char* name, const std::vector<int>& values) {
        out << name;
        for (int v : values)
            out << ' ' << v;
        out << "; ";
    };
    list("components", view.components);
    list("elements", view.elements);
    list("sides", view.sides);
    list("map", view.map);
    return out;
}

// What stays when the atoms are renumbered: per component its sorted elements, and the map as the sorted
// list of its groups, each the sorted (component, element) pairs of its atoms.
std::pair<std::vector<std::vector<int>>, std::vector<std::vector<std::pair<int, int>>>>
Unordered(const ReactionView& view) {
    std::vector<std::vector<int>> components(view.sides.size());
    std::map<int, std::vector<std::pair<int, int>>> groups;
    for (std::size_t a = 0; a < view.components.size(); ++a) {
        const int k = view.components[a];
        if (k >= 0 && std::size_t(k) < components.size())
            components[std::size_t(k)].push_back(view.elements[a]);
        if (view.map[a] > 0) groups[view.map[a]].push_back({k, view.elements[a]});
    }
    for (auto& c : components)
        std::sort(c.begin(), c.end());
    std::vector<std::vector<std::pair<int, int>>> map;
    for (auto& [number, group] : groups) {
        std::sort(group.begin(), group.end());
        map.push_back(group);
    }
    std::sort(map.begin(), map.end());
    components.push_back(view.sides);
    return {components, map};
}

ReactionView ViewOf(const mkMolecule* molecule) {
    ReactionView view;
    const auto* reaction = dynamic_cast<const mkReaction*>(molecule);
    if (!reaction) return view;
    for (int a = 0; a < reaction->GetNA(); ++a) {
        view.components.push_back(reaction->FindComponent(a));
        view.elements.push_back(reaction->GetAtom(a)->m_type);
    }
    for (int k = 0; k < reaction->NComponents(); ++k)
        view.sides.push_back(reaction->GetRole(k) & 3);
    std::vector<std::int32_t> numbers;
    mkReactionAtomMapNumbers(*reaction, numbers);
    view.map = Renumbered(numbers);
    return view;
}

ReactionView ViewOf(const moltable::Molecule& table) {
    ReactionView view;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < table.atoms.Size(); ++i) {
        view.components.push_back(table.atoms.Int(i, "comp"));
        view.elements.push_back(table.atoms.Int(i, "element"));
        numbers.push_back(table.atoms.Int(i, "map"));
    }
    view.sides = table.Ints("roles");
    view.map = Renumbered(numbers);
    return view;
}

TEST(FormatCoreHooks, ReactionsReadAndWrittenBack) {
    const CoreHooksScope hooks;
    const auto tables = moltable::LoadFile(moltable::DataFile("reactions.tsv"));
    ASSERT_FALSE(tables.empty());
    // RDKit's rxnfiles of the same reactions, V2000 then V3000 for each.
    std::vector<std::string> rxnfiles;
    {
        std::istringstream in(ReadFileText(MDLTestData("rdkit_reactions.rxns")));
        std::string line, block;
        while (std::getline(in, line)) {
            if (line == "$$$$") {
                rxnfiles.push_back(block);
                block.clear();
            } else {
                block += line + "\n";
            }
        }
    }
    ASSERT_EQ(rxnfiles.size(), 2 * tables.size());
    for (std::size_t r = 0; r < tables.size(); ++r) {
        const moltable::Molecule& table = tables[r];
        SCOPED_TRACE(table.name + ": " + table.source);
        const ReactionView expected = ViewOf(table);
        auto reaction = FromSmiles(table.source);
        ASSERT_TRUE(reaction);
        EXPECT_EQ(ViewOf(reaction.get()), expected);

        // Written as reaction SMILES and read again (the writer may change the atom order).
        const std::string text = Smiles(reaction.get());
        EXPECT_NE(text.find(">>"), std::string::npos) << text;
        EXPECT_EQ(Unordered(ViewOf(FromSmiles(text).get())), Unordered(expected)) << text;

        // Written as a reaction molfile and read again. A V3000 table has no place for components: it reads
        // as a plain molecule of the same atoms.
        MDLMolFile file = MDLMolFile::FromMolecule(*reaction);
        const MDLMolFile v2000 = ReadMolText(file.WriteText(kMDLExportOptions));
        EXPECT_EQ(ViewOf(std::unique_ptr<mkMolecule>(MolFileToMolecule(&v2000, kmkErrDest_Discard)).get()),
                  expected);
        file.SetOutputVersion(2);
        const MDLMolFile v3000 = ReadMolText(file.WriteText(kMDLExportOptions));
        std::unique_ptr<mkMolecule> plain(MolFileToMolecule(&v3000, kmkErrDest_Discard));
        ASSERT_TRUE(plain);
        EXPECT_FALSE(plain->IsReaction());
        EXPECT_EQ(plain->GetNA(), reaction->GetNA());

        // RDKit's rxnfiles.
        for (std::size_t form = 0; form < 2; ++form) {
            std::istringstream in(rxnfiles[2 * r + form]);
            const MDLRxnFile rxnfile(in, true, '\n');
            std::unique_ptr<mkMolecule> read(RxnFileToMolecule(rxnfile, kmkErrDest_Discard));
            EXPECT_EQ(ViewOf(read.get()), expected) << (form ? "V3000" : "V2000") << " rxnfile";
        }
    }
}

TEST(FormatCoreHooks, ReactionMapDetails) {
    const CoreHooksScope hooks;
    // Map numbers 1 and 3 pair a reactant atom with a product atom; 2 stands on one reactant atom only
    // and maps nothing, without undoing the other pairs.
    std::istringstream in(ReadFileText(MDLTestData("ester.rxn")));
    const MDLRxnFile ester(in, true, '\n');
    std::unique_ptr<mkMolecule> reaction(RxnFileToMolecule(ester, kmkErrDest_Discard));
    const ReactionView view = ViewOf(reaction.get());
    EXPECT_EQ(view.components, (std::vector<int>{0, 0, 1, 2, 2}));
    EXPECT_EQ(view.sides, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(view.map, (std::vector<int>{1, 0, 2, 1, 2}));
    // Second reactants and products are joined to the one before by a plus.
    const auto* rxn = dynamic_cast<const mkReaction*>(reaction.get());
    ASSERT_TRUE(rxn);
    EXPECT_EQ(rxn->GetRole(1), kRxnReactant | kRxnPlus);

    // Mapped atoms are written in brackets with their hydrogens; the map renumbered from 1.
    auto mapped = FromSmiles("[CH3:7][OH:9]>>[CH2:7]=[O:9]");
    EXPECT_EQ(Smiles(mapped.get()), "[CH3:1][OH:2]>>[CH2:1]=[O:2]");
    // Configurations go through the reaction's assembly.
    EXPECT_EQ(Smiles(FromSmiles("F[C@H](Cl)Br>>F[C@@H](Cl)Br").get()), "F[C@@H](Br)Cl>>F[C@H](Br)Cl");
    EXPECT_EQ(Smiles(FromSmiles("C/C=C/C.O>>CC(O)CC").get()), "C/C=C/C.O>>CC(CC)O");
    // Agents are left out; an empty side stays empty.
    EXPECT_EQ(Smiles(FromSmiles("CC>O>CO").get()), "CC>>CO");
    EXPECT_EQ(Smiles(FromSmiles(">>CO").get()), ">>CO");
}

} // namespace
