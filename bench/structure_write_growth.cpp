// Growth of writing large structures whose output asks for their symmetry (n, 2n, 4n) beside RDKit, from the
// same SMILES: peptides of L-phenylalanine, N[C@@H](Cc1ccccc1)C(=O) repeated 100, 200 and 400 times (1,200
// to 4,800 atoms, one marked centre and one benzene ring per residue; RDKit's sanitised reading takes 33 s
// at 600). Both sides read the text untimed (ours into a core molecule, RDKit MolFromSmiles with its
// sanitisation, and a conformer of zero coordinates as ours has: without one MolToMolBlock lays the
// molecule out in 2D first, 32 s at 150 residues), then write:
//   molfile   ours: the V2000 connection table with its parity column (the symmetry classes decide which
//             centres are stereogenic); RDKit: MolToMolBlock;
//   SMILES    ours: the canonical SMILES with stereo marks; RDKit: MolToSmiles (canonical, isomeric).
// Each side prints the characters it wrote; the sides alternate from round to round (best round of each).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"

namespace {

constexpr int kRounds = 3;
constexpr const char* kUnit = "N[C@@H](Cc1ccccc1)C(=O)";
const int kResidues[] = {100, 200, 400};
constexpr std::size_t kCount = sizeof kResidues / sizeof kResidues[0];

std::string Peptide(int residues) {
    std::string text;
    for (int i = 0; i < residues; ++i)
        text += kUnit;
    return text + "O";
}

std::string PeerScript() {
    std::string jobs;
    for (int n : kResidues)
        jobs += std::to_string(n) + ",";
    return R"py(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
words = []
for n in ()py" +
           jobs + R"py():
    m = Chem.MolFromSmiles('N[C@@H](Cc1ccccc1)C(=O)' * n + 'O')
    m.AddConformer(Chem.Conformer(m.GetNumAtoms()), assignId=True)
    t = time.perf_counter(); block = Chem.MolToMolBlock(m); molfile = time.perf_counter() - t
    t = time.perf_counter(); smiles = Chem.MolToSmiles(m); linear = time.perf_counter() - t
    words += ['%.4g' % molfile, str(len(block)), '%.4g' % linear, str(len(smiles))]
print(' '.join(words))
)py";
}

struct Figures {
    double molfile = -1, smiles = -1;
    long molfileChars = 0, smilesChars = 0;
};

void Keep(Figures& best, const Figures& round) {
    if (round.molfile < 0 || round.smiles < 0) return;
    if (best.molfile < 0 || round.molfile < best.molfile) best.molfile = round.molfile;
    if (best.smiles < 0 || round.smiles < best.smiles) best.smiles = round.smiles;
    best.molfileChars = round.molfileChars;
    best.smilesChars = round.smilesChars;
}

Figures Ours(int residues) {
    Figures f;
    std::unique_ptr<mkMolecule> mol(
        SMILESToMolecule(Peptide(residues), 0, nullptr, nullptr, kmkErrDest_Discard));
    if (!mol) return f;
    std::string text;
    f.molfile = bench::TimeOf([&] { text = MDLMolFile::FromMolecule(*mol).WriteText(kMDLExportOptions); });
    f.molfileChars = static_cast<long>(text.size());
    // The SMILES from a fresh copy of the text, so that it finds no symmetry the molfile left behind.
    mol.reset(SMILESToMolecule(Peptide(residues), 0, nullptr, nullptr, kmkErrDest_Discard));
    if (!mol) return Figures();
    f.smiles = bench::TimeOf([&] { text = MoleculeToSMILES(mol.get(), 0, kmkErrDest_Discard); });
    f.smilesChars = static_cast<long>(text.size());
    return f;
}

} // namespace

int main() {
    InstallFormatCoreHooks();
    std::vector<Figures> ours(kCount), peer(kCount);
    const std::string script = PeerScript();
    auto ourRound = [&] {
        for (std::size_t i = 0; i < kCount; ++i)
            Keep(ours[i], Ours(kResidues[i]));
    };
    auto peerRound = [&] {
        const std::vector<std::string> words = bench::PeerPythonLine(script);
        if (words.size() != 4 * kCount) return;
        for (std::size_t i = 0; i < kCount; ++i) {
            Figures f;
            std::int64_t molfileChars = 0, smilesChars = 0;
            if (!hv::ScanStrict(words[4 * i], f.molfile) || !hv::ScanStrict(words[4 * i + 1], molfileChars) ||
                !hv::ScanStrict(words[4 * i + 2], f.smiles) || !hv::ScanStrict(words[4 * i + 3], smilesChars))
                return;
            f.molfileChars = static_cast<long>(molfileChars);
            f.smilesChars = static_cast<long>(smilesChars);
            Keep(peer[i], f);
        }
    };
    bench::Alternate(kRounds, ourRound, peerRound);
    std::printf("best of %d alternating rounds; reading untimed on both sides\n", kRounds);
    for (std::size_t i = 0; i < kCount; ++i) {
        const std::string label = "poly-L-Phe x " + std::to_string(kResidues[i]);
        std::printf("%s: ours molfile %ld, SMILES %ld characters; RDKit molfile %ld, SMILES %ld characters\n",
                    label.c_str(), ours[i].molfileChars, ours[i].smilesChars, peer[i].molfileChars,
                    peer[i].smilesChars);
        bench::Report((label + " molfile").c_str(), ours[i].molfile, peer[i].molfile, "RDKit MolToMolBlock");
        bench::Report((label + " SMILES").c_str(), ours[i].smiles, peer[i].smiles, "RDKit MolToSmiles");
    }
    return 0;
}
