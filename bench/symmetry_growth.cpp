// Growth of the symmetry classes and the canonical order on long chains ("C" x n for n, 2n and 4n) beside
// RDKit's CanonicalRankAtoms on the same chains built from the same SMILES, both sides from a built
// molecule (parsing untimed): the classes without tie breaks against breakTies=False, the canonical code
// (classes, tie breaks and the code) against breakTies=True. Each side reports the number of distinct
// classes or ranks it found; the sides alternate from round to round.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkPerceptionInstall.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/stereo/mkStereoInstall.h"
#include "tests/support/MiniSmiles.h"

namespace {

constexpr int kRounds = 3;

const char* kPeerScript = R"(
import time
from rdkit import Chem
words = []
for n, ties in ((1000, False), (2000, False), (4000, False), (500, True), (1000, True), (2000, True)):
    m = Chem.MolFromSmiles('C' * n)
    t = time.perf_counter()
    ranks = list(Chem.CanonicalRankAtoms(m, breakTies=ties))
    words += [str(time.perf_counter() - t), str(len(set(ranks)))]
print(' '.join(words))
)";

struct Job {
    int atoms;
    bool ties;
};
const Job kJobs[] = {{1000, false}, {2000, false}, {4000, false}, {500, true}, {1000, true}, {2000, true}};

// Our side of one job: seconds, and the distinct classes (or, with ties broken, the code's length).
double Ours(const Job& job, std::size_t& found) {
    mkMolecule mol = minismiles::Molecule(std::string(static_cast<std::size_t>(job.atoms), 'C'));
    const double start = bench::Now();
    if (job.ties) {
        mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
        found = code.GetText().size();
    } else {
        mkSymmetry* s = mol.GetSymmetry(0, 13);
        std::set<int> classes;
        for (int a = 0; a < mol.GetNA(); ++a)
            classes.insert(s->GetAtomClass(a));
        found = classes.size();
    }
    return bench::Now() - start;
}

} // namespace

int main() {
    mkInstallStereo();
    mkInstallPerception();
    constexpr std::size_t kCount = sizeof kJobs / sizeof kJobs[0];
    std::vector<double> ours(kCount, -1), peer(kCount, -1);
    std::vector<std::size_t> found(kCount, 0), peerFound(kCount, 0);
    auto ourRound = [&] {
        for (std::size_t i = 0; i < kCount; ++i) {
            const double t = Ours(kJobs[i], found[i]);
            if (ours[i] < 0 || t < ours[i]) ours[i] = t;
        }
    };
    auto peerRound = [&] {
        const std::vector<std::string> words = bench::PeerPythonLine(kPeerScript);
        if (words.size() != 2 * kCount) return;
        for (std::size_t i = 0; i < kCount; ++i) {
            double t = 0;
            std::int64_t n = 0;
            if (!hv::ScanStrict(words[2 * i], t) || !hv::ScanStrict(words[2 * i + 1], n)) return;
            if (peer[i] < 0 || t < peer[i]) peer[i] = t;
            peerFound[i] = static_cast<std::size_t>(n);
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            ourRound();
            peerRound();
        } else {
            peerRound();
            ourRound();
        }
    }
    std::printf("best of %d alternating rounds; parsing untimed on both sides\n", kRounds);
    for (std::size_t i = 0; i < kCount; ++i) {
        const Job& job = kJobs[i];
        std::printf("C x %d, %s: ours %zu %s, RDKit %zu distinct ranks\n", job.atoms,
                    job.ties ? "canonical code vs CanonicalRankAtoms(breakTies=True)"
                             : "symmetry classes vs CanonicalRankAtoms(breakTies=False)",
                    found[i], job.ties ? "code characters" : "classes", peerFound[i]);
        const std::string label = std::string(job.ties ? "canonical code C x " : "symmetry classes C x ") +
                                  std::to_string(job.atoms);
        bench::Report(label.c_str(), ours[i], peer[i], "RDKit");
    }
    return 0;
}
