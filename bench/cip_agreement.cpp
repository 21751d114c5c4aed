// Agreement of the stereo descriptors with the sequence rules and with RDKit's new labeller, with the
// perception and stereo the product installs at start-up: on the validation set (SMILES with the rules'
// labels; RDKit labels the same SMILES now, through tools/peers/cip_validation.py) per descriptor kind, and
// on the stereo fixture's drawn and 3D molecules against the RDKit labels it stores. Figures, not timings.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "tests/support/MoleculeTable.h"

namespace {

std::string Strip(const std::string& text) {
    return text.substr(1, text.size() - 2);
}

std::string LabelsOf(mkMolecule& mol) {
    cipDescriptorAnalysis analysis(&mol);
    std::string out;
    for (int a = 0; a < mol.GetNA(); ++a)
        if (const std::string t = analysis.GetAtomDescriptorText(a); !t.empty())
            out += std::to_string(a) + ":" + Strip(t) + " ";
    for (int b = 0; b < mol.GetNB(); ++b)
        if (const std::string t = analysis.GetBondDescriptorText(b); !t.empty()) {
            const mkBond* bond = mol.GetBond(b);
            out += std::to_string(std::min(bond->m_iatm1, bond->m_iatm2)) + "-" +
                   std::to_string(std::max(bond->m_iatm1, bond->m_iatm2)) + ":" + Strip(t) + " ";
        }
    return out;
}

// The validation set: our labels into a scratch file, then the peer script's per-kind table.
void ValidationSet() {
    const std::string set = std::string(VERANTH_SOURCE_DIR) + "/tests/data/molecules/cip_validation.tsv";
    char ours[] = "/tmp/veranth-cip-XXXXXX";
    const int fd = mkstemp(ours);
    if (fd < 0) return;
    close(fd);
    {
        std::ifstream in(set);
        std::ofstream out(ours);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string area, name, smiles;
            std::getline(fields, area, '\t');
            std::getline(fields, name, '\t');
            std::getline(fields, smiles, '\t');
            std::unique_ptr<mkMolecule> mol(
                SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Discard));
            out << name << '\t' << (mol ? LabelsOf(*mol) : std::string()) << '\n';
        }
    }
    std::printf("validation set (tests/data/molecules/cip_validation.tsv), labels from SMILES:\n");
    std::fflush(stdout);
    const std::string command = std::string("/usr/bin/python3 ") + VERANTH_SOURCE_DIR +
                                "/tools/peers/cip_validation.py agreement " + set + " " + ours;
    if (std::system(command.c_str()) != 0) std::printf("  (the peer script did not run)\n");
    std::remove(ours);
}

// The stereo fixture against its stored RDKit labels: per descriptor, alike, ours only, RDKit's only.
void StereoFixture() {
    struct Count {
        int alike = 0, oursOnly = 0, theirsOnly = 0, unlike = 0;
    };
    std::map<std::string, Count> counts;
    for (const auto& table : moltable::LoadFile(moltable::DataFile("stereo.tsv"))) {
        mkMolecule mol;
        moltable::Build(table, mol);
        mol.InvalidatePerception();
        cipDescriptorAnalysis analysis(&mol);
        for (const bool atoms : {true, false}) {
            const auto theirs = table.Labels(atoms ? "cip_atoms" : "cip_bonds");
            const int n = atoms ? mol.GetNA() : mol.GetNB();
            for (int i = 0; i < n; ++i) {
                const std::string text =
                    atoms ? analysis.GetAtomDescriptorText(i) : analysis.GetBondDescriptorText(i);
                const std::string mine = text.empty() ? "" : Strip(text);
                const auto it = theirs.find(i);
                const std::string other = it == theirs.end() ? "" : it->second;
                if (mine.empty() && other.empty()) continue;
                Count& c = counts[atoms ? "atoms" : "bonds"];
                if (mine == other)
                    ++c.alike;
                else if (other.empty())
                    ++c.oursOnly;
                else if (mine.empty())
                    ++c.theirsOnly;
                else
                    ++c.unlike;
            }
        }
    }
    std::printf(
        "stereo fixture (tests/data/molecules/stereo.tsv) against rdCIPLabeler, shipped perception:\n");
    std::printf("  %-6s %8s %10s %12s %8s\n", "kind", "alike", "ours only", "RDKit only", "unlike");
    for (const auto& [kind, c] : counts)
        std::printf("  %-6s %8d %10d %12d %8d\n", kind.c_str(), c.alike, c.oursOnly, c.theirsOnly, c.unlike);
}

} // namespace

int main() {
    InstallFormatCoreHooks();
    ValidationSet();
    StereoFixture();
    return 0;
}
