// Stereo descriptors beside RDKit's rdCIPLabeler on the stereo fixture's molecules (rdkit-data SD files and
// textbook cases): ours assigns descriptors to molecules whose drawing is already perceived, and, second,
// perceives the drawing's stereo as well; RDKit's times only AssignCIPLabels on molecules it has already
// read (run with Debian's /usr/bin/python3), so the second line's ratio is a bound: ours does more. The
// assignment's sides alternate from round to round.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoInstall.h"
#include "tests/support/FlaggedDelocalization.h"
#include "tests/support/MoleculeTable.h"

namespace {

constexpr int kRounds = 5;

const char* kPeerScript = R"(
import os, sys, time
sys.path.insert(0, "%s/tools/samples")
import molecule_tables as t
from rdkit import Chem
from rdkit.Chem import rdCIPLabeler
mols = [m for _, _, m, _, _, _, _ in t.textbook_molecules()]
for path, kind in t.STEREO_SOURCES:
    mols += [m for m in Chem.SDMolSupplier(os.path.join(t.DATA, path), removeHs=False) if m is not None]
best = None
for _ in range(%d):
    start = time.perf_counter()
    for m in mols:
        rdCIPLabeler.AssignCIPLabels(m)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(len(mols), best)
)";

double PeerSeconds(int& count, int rounds) {
    char script[4096];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR, rounds);
    return bench::PeerPythonSeconds(script, count);
}

} // namespace

int main() {
    mkInstallStereo();
    // The fixture's aromatic bonds stand for the delocalisation perception.
    mkGetStereoInputHooks().perceivedDelocalizedBonds = &FlaggedDelocalizedBonds;
    const std::vector<std::unique_ptr<mkMolecule>> molecules = moltable::BuildAll("stereo.tsv");
    long descriptors = 0;
    auto assign = [&] {
        for (auto& mol : molecules) {
            mol->InvalidatePerception();
            mol->GetGraphicalStereo();
        }
        descriptors = 0;
        return bench::TimeOf([&] {
            for (auto& mol : molecules) {
                cipDescriptorAnalysis analysis(mol.get());
                for (int a = 0; a < mol->GetNA(); ++a)
                    descriptors += !analysis.GetAtomDescriptorText(a).empty();
            }
        });
    };
    int peerCount = 0;
    double assignment = -1, peer = -1;
    bench::Alternate(kRounds, assign, [&] { return PeerSeconds(peerCount, 1); }, assignment, peer);
    const double whole = bench::BestOf(kRounds, [&] {
        for (auto& mol : molecules) {
            mol->InvalidatePerception();
            cipDescriptorAnalysis analysis(mol.get());
        }
    });
    std::printf("%zu molecules (RDKit read %d), %ld atom descriptors, best of %d rounds\n", molecules.size(), peerCount,
                descriptors, kRounds);
    bench::Report("stereo descriptors (assignment)", assignment, peer, "RDKit CIP labeler");
    // RDKit's figure is its assignment alone: this line's ratio is a bound, ours doing more.
    bench::Report("stereo descriptors (with perception)", whole, peer, "RDKit CIP labeler");
    return 0;
}
