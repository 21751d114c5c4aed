// Growth of reading and ring perception on large structures (n, 2n, 4n) beside RDKit, from the same SMILES:
// chains "C" x n and poly-phenylalanine peptides (one benzene ring per residue; RDKit up to 1,000 residues,
// ours on to 8,000). Both sides do the same work:
//   parse        ours: SMILES into a core molecule (connection table, ring bonds and validation), against
//                MolFromSmiles with its default sanitisation (rings, aromaticity, valences) for the peptides;
//                for the chains RDKit reads unsanitised, as its sanitisation of a chain grows out of reach
//                (12 s at 2,000 atoms here), so there our side does more than the peer;
//   rings anew   ours: the molecule's caches dropped, then its rings perceived (neighbourhood tables
//                included); RDKit: its rings reset by SanitizeMol with no operations (untimed), then
//                GetSymmSSSR.
// Each side prints the atoms and rings it found; the sides alternate from round to round (best round of
// each). Run RDKit with Debian's /usr/bin/python3.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {

constexpr int kRounds = 3;

struct Job {
    const char* name;
    const char* unit;
    int repeats;
};
const Job kJobs[] = {
    {"chain C x", "C", 25000},
    {"chain C x", "C", 50000},
    {"chain C x", "C", 100000},
    {"poly-Phe residues x", "NC(Cc1ccccc1)C(=O)", 250},
    {"poly-Phe residues x", "NC(Cc1ccccc1)C(=O)", 500},
    {"poly-Phe residues x", "NC(Cc1ccccc1)C(=O)", 1000},
    {"poly-Phe residues x", "NC(Cc1ccccc1)C(=O)", 2000},
    {"poly-Phe residues x", "NC(Cc1ccccc1)C(=O)", 4000},
    {"poly-Phe residues x", "NC(Cc1ccccc1)C(=O)", 8000},
};
constexpr std::size_t kCount = sizeof kJobs / sizeof kJobs[0];
// RDKit runs the first jobs only: its sanitised reading of 2,000 residues takes over 200 s here.
constexpr std::size_t kPeerCount = 6;

const char* kPeerScript = R"py(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
jobs = [("C", 25000), ("C", 50000), ("C", 100000),
        ("NC(Cc1ccccc1)C(=O)", 250), ("NC(Cc1ccccc1)C(=O)", 500), ("NC(Cc1ccccc1)C(=O)", 1000)]
words = []
for unit, n in jobs:
    text = unit * n
    t = time.perf_counter(); m = Chem.MolFromSmiles(text, sanitize=(unit != "C")); parse = time.perf_counter() - t
    Chem.SanitizeMol(m, Chem.SanitizeFlags.SANITIZE_NONE)
    t = time.perf_counter(); rings = len(Chem.GetSymmSSSR(m)); ring = time.perf_counter() - t
    words += ['%.4g' % parse, '%.4g' % ring, str(m.GetNumAtoms()), str(rings)]  # one short line
print(' '.join(words))
)py";

struct Figures {
    double parse = -1, rings = -1;
    long atoms = 0, ringCount = 0;
};

void Keep(Figures& best, const Figures& round) {
    if (round.parse < 0) return;
    const double parse = best.parse, rings = best.rings;
    best.atoms = round.atoms;
    best.ringCount = round.ringCount;
    best.parse = parse < 0 || round.parse < parse ? round.parse : parse;
    best.rings = rings < 0 || round.rings < rings ? round.rings : rings;
}

Figures Ours(const Job& job) {
    std::string text;
    for (int i = 0; i < job.repeats; ++i)
        text += job.unit;
    Figures f;
    std::unique_ptr<mkMolecule> mol;
    f.parse =
        bench::TimeOf([&] { mol.reset(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard)); });
    if (!mol) return Figures();
    f.atoms = mol->GetNA();
    mol->InvalidatePerception();
    f.rings = bench::TimeOf([&] { f.ringCount = mol->GetRingInfo()->GetPerceivedRingCount(); });
    return f;
}

} // namespace

int main() {
    InstallFormatCoreHooks();
    std::vector<Figures> ours(kCount), peer(kCount);
    auto ourRound = [&] {
        for (std::size_t i = 0; i < kCount; ++i)
            Keep(ours[i], Ours(kJobs[i]));
    };
    auto peerRound = [&] {
        const std::vector<std::string> words = bench::PeerPythonLine(kPeerScript);
        if (words.size() != 4 * kPeerCount) return;
        for (std::size_t i = 0; i < kPeerCount; ++i) {
            Figures f;
            std::int64_t atoms = 0, rings = 0;
            if (!hv::ScanStrict(words[4 * i], f.parse) || !hv::ScanStrict(words[4 * i + 1], f.rings) ||
                !hv::ScanStrict(words[4 * i + 2], atoms) || !hv::ScanStrict(words[4 * i + 3], rings))
                return;
            f.atoms = static_cast<long>(atoms);
            f.ringCount = static_cast<long>(rings);
            Keep(peer[i], f);
        }
    };
    bench::Alternate(kRounds, ourRound, peerRound);
    std::printf("best of %d alternating rounds\n", kRounds);
    for (std::size_t i = 0; i < kCount; ++i) {
        const Job& job = kJobs[i];
        std::printf("%s %d: ours %ld atoms, %ld rings; RDKit %ld atoms, %ld rings\n", job.name, job.repeats,
                    ours[i].atoms, ours[i].ringCount, peer[i].atoms, peer[i].ringCount);
        const std::string label = std::string(job.name) + " " + std::to_string(job.repeats);
        bench::Report((label + " parse").c_str(), ours[i].parse, peer[i].parse,
                      job.unit[1] ? "RDKit sanitised" : "RDKit unsanitised");
        bench::Report((label + " rings anew").c_str(), ours[i].rings, peer[i].rings, "RDKit GetSymmSSSR");
    }
    return 0;
}
