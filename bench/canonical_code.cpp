// The canonical code of fresh molecules (every cache dropped first, so the delocalisation, symmetry and
// stereo perceptions run anew) beside RDKit's sanitisation plus canonical SMILES of fresh copies of the
// same molecules (those of rdkit-data that the tests use), and the same for a stereo-rich set, the isomeric
// SMILES of the tests (stereo_smiles.smi and cip_validation.tsv of tests/data/molecules), read from SMILES on
// both sides untimed (RDKit without sanitising, so that its sanitisation is timed as on the first set). The
// sides alternate from round to round; each prints the molecules it read and the characters it wrote. Run
// RDKit with Debian's /usr/bin/python3.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "tests/support/MoleculeTable.h"

namespace {

constexpr int kRounds = 5;

// The timed part of RDKit's side, after a set's molecules are read into `mols`: sanitisation and canonical
// SMILES of fresh copies.
const char* kTimedPeerPart = R"(
fresh = [Chem.Mol(m) for m in mols]
written = 0
start = time.perf_counter()
for m in fresh:
    Chem.SanitizeMol(m)
    written += len(Chem.MolToSmiles(m))
elapsed = time.perf_counter() - start
print(len(mols), elapsed, written)
)";

const char* kPeerScript = R"(
import sys, time
sys.path.insert(0, "%s/tools/samples")
import molecule_tables as t
from rdkit import Chem
mols = [m for p in t.RING_SOURCES for _, _, m in t.read_source(p)]
)";

// RDKit's side of the stereo set: the first field of each line of each file (after `skip` tab-separated
// fields) read without sanitising, untimed; then sanitisation and canonical SMILES of fresh copies, timed.
const char* kStereoPeerScript = R"(
import sys, time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
mols = []
for path, skip in (("%s/stereo_smiles.smi", 0), ("%s/cip_validation.tsv", 2)):
    for line in open(path):
        if not line.strip() or line.startswith('#'): continue
        fields = line.rstrip('\n').split('\t')
        if len(fields) <= skip: continue
        smiles = fields[skip].split(' ')[0]
        m = Chem.MolFromSmiles(smiles, sanitize=False) if smiles else None
        if m is not None and m.GetNumAtoms() > 0:
            try:
                Chem.SanitizeMol(Chem.Mol(m))
            except Exception:
                continue
            mols.append(m)
)";

// The molecules of the SMILES in a column of a text file (bench::ReadColumn).
void ReadSmiles(const std::string& path, int skip, std::vector<std::unique_ptr<mkMolecule>>& out) {
    for (const bench::ColumnEntry& e : bench::ReadColumn(path, skip)) {
        std::unique_ptr<mkMolecule> mol(SMILESToMolecule(e.text, 0, nullptr, nullptr, kmkErrDest_Discard));
        if (mol && mol->GetNA() > 0) out.push_back(std::move(mol));
    }
}

// Ours against RDKit's script on `molecules`, five alternating rounds, one line of figures.
void Compare(const char* title, const std::vector<std::unique_ptr<mkMolecule>>& molecules,
             const std::string& script) {
    std::size_t bytes = 0;
    auto ours = [&] {
        bytes = 0;
        return bench::TimeOf([&] {
            for (auto& mol : molecules) {
                mol->InvalidatePerception();
                mkCanonicalCode code(mol.get(), 0, nullptr, nullptr, 0, nullptr, 7);
                bytes += code.m_serCt.size();
            }
        });
    };
    int peerCount = 0;
    std::int64_t peerCharacters = 0;
    auto peer = [&] {
        double seconds = -1;
        return bench::PeerPythonValues(script, peerCount, seconds, peerCharacters) ? seconds : -1.0;
    };
    double best = -1, peerBest = -1;
    bench::Alternate(kRounds, ours, peer, best, peerBest);
    std::printf(
        "%s: %zu molecules (RDKit read %d), ours %zu code bytes, RDKit %lld SMILES characters, best of %d "
        "alternating rounds\n",
        title, molecules.size(), peerCount, bytes, static_cast<long long>(peerCharacters), kRounds);
    bench::Report("canonical code of fresh molecules", best, peerBest, "RDKit SanitizeMol + MolToSmiles");
}

} // namespace

int main() {
    InstallFormatCoreHooks();
    char script[4096];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR);
    Compare("rdkit-data ring sets", moltable::BuildAll("ring_data.tsv"),
            script + std::string(kTimedPeerPart));
    const std::string data = std::string(VERANTH_SOURCE_DIR) + "/tests/data/molecules";
    std::vector<std::unique_ptr<mkMolecule>> stereo;
    ReadSmiles(data + "/stereo_smiles.smi", 0, stereo);
    ReadSmiles(data + "/cip_validation.tsv", 2, stereo);
    std::snprintf(script, sizeof script, kStereoPeerScript, data.c_str(), data.c_str());
    Compare("stereo SMILES (stereo_smiles.smi, cip_validation.tsv)", stereo,
            script + std::string(kTimedPeerPart));
    return 0;
}
