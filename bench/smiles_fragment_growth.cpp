// Writing SMILES of structures made of many fragments (n, 2n, 4n ions: sodium chloride pairs, and single
// methanes), beside RDKit's MolToSmiles of the same text, neither side ranking the atoms canonically. Each
// side reads the text beforehand, untimed (RDKit sanitised, ours with its default perception), then writes
// it; both print the number of fragments written. The sides alternate from round to round (best round of
// each). Run RDKit with Debian's /usr/bin/python3.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {

constexpr int kRounds = 3;

struct Job {
    const char* name;
    const char* unit; // one fragment or a pair of them, joined by '.'
    int fragments;    // per unit
    int units;
};
const Job kJobs[] = {
    {"ions Na+ Cl- x", "[Na+].[Cl-]", 2, 12500},
    {"ions Na+ Cl- x", "[Na+].[Cl-]", 2, 25000},
    {"ions Na+ Cl- x", "[Na+].[Cl-]", 2, 50000},
    {"methanes x", "C", 1, 10000},
    {"methanes x", "C", 1, 20000},
    {"methanes x", "C", 1, 40000},
};
constexpr std::size_t kCount = sizeof kJobs / sizeof kJobs[0];

std::string Text(const Job& job) {
    std::string text;
    for (int i = 0; i < job.units; ++i) {
        if (i) text += '.';
        text += job.unit;
    }
    return text;
}

// Python: for every job the seconds of MolToSmiles and the fragments in its output.
std::string PeerScript() {
    std::string jobs;
    for (const Job& job : kJobs)
        jobs += std::string("('") + job.unit + "', " + std::to_string(job.units) + "), ";
    return "import time\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\nwords = []\n"
           "for unit, n in [" +
           jobs +
           "]:\n"
           "    m = Chem.MolFromSmiles('.'.join([unit] * n))\n"
           "    t = time.perf_counter(); s = Chem.MolToSmiles(m, canonical=False); e = time.perf_counter() - "
           "t\n"
           "    words += ['%.4g' % e, str(s.count('.') + 1)]\n"
           "print(' '.join(words))\n";
}

} // namespace

int main() {
    InstallFormatCoreHooks();
    std::vector<std::unique_ptr<mkMolecule>> molecules;
    for (const Job& job : kJobs)
        molecules.emplace_back(SMILESToMolecule(Text(job), 0, nullptr, nullptr, kmkErrDest_Discard));
    std::vector<double> ours(kCount, -1), peer(kCount, -1);
    std::vector<std::int64_t> ourFragments(kCount, 0), peerFragments(kCount, 0);
    const std::string script = PeerScript();
    auto ourRound = [&] {
        for (std::size_t i = 0; i < kCount; ++i) {
            if (!molecules[i]) continue;
            std::string smiles;
            const double seconds =
                bench::TimeOf([&] { smiles = MoleculeToSMILES(molecules[i].get(), 0, kmkErrDest_Discard); });
            if (smiles.empty()) continue;
            if (ours[i] < 0 || seconds < ours[i]) ours[i] = seconds;
            ourFragments[i] = 1;
            for (char c : smiles)
                ourFragments[i] += c == '.';
        }
    };
    auto peerRound = [&] { bench::KeepBestPairs(bench::PeerPythonLine(script), peer, peerFragments); };
    bench::Alternate(kRounds, ourRound, peerRound);
    std::printf("best of %d alternating rounds; SMILES written of molecules read beforehand\n", kRounds);
    for (std::size_t i = 0; i < kCount; ++i) {
        const Job& job = kJobs[i];
        const int fragments = job.fragments * job.units;
        std::printf("%s %d: ours %lld fragments written; RDKit %lld\n", job.name, fragments,
                    static_cast<long long>(ourFragments[i]), static_cast<long long>(peerFragments[i]));
        bench::Report((std::string(job.name) + " " + std::to_string(fragments) + " write").c_str(), ours[i],
                      peer[i], "RDKit noncanonical");
    }
    return 0;
}
