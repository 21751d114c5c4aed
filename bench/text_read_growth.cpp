// Reading structure texts that grow (n, 2n, 4n): a V3000 molfile whose collection block has n lines (two
// per collection, as enhanced-stereo groups are written), beside RDKit's MolFromMolBlock reading the same
// text without sanitising; and an SMD file of n structures, which no peer reads. The sides alternate from
// round to round.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/text/CTText.h"
#include "tests/support/SmdSample.h"

namespace {
constexpr int kRounds = 3;

std::string CollectionsText(int lines) {
    std::string text =
        "collections\n  bench\n\n  0  0  0     0  0              0 V3000\nM  V30 BEGIN CTAB\n"
        "M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\n"
        "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\n"
        "M  V30 BEGIN COLLECTION\n";
    for (int i = 0; i < lines; ++i)
        text += "M  V30 MDLV30/STERAC" + std::to_string(i / 2 + 1) + " ATOMS=(1 " +
                std::to_string(i % 2 + 1) + ")\n";
    return text + "M  V30 END COLLECTION\nM  V30 END CTAB\nM  END\n";
}

using smdsample::SMDText;

// RDKit's seconds for one MolFromMolBlock of the text, and the stereo groups it read.
double PeerSeconds(const std::string& text, int& groups) {
    const std::string script =
        "import time\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
        "text = open('" +
        text +
        "').read()\n"
        "t = time.perf_counter(); m = Chem.MolFromMolBlock(text, sanitize=False)\n"
        "s = time.perf_counter() - t\nprint(len(m.GetStereoGroups()) if m else -1, s)\n";
    return bench::PeerPythonSeconds(script, groups);
}

void Best(double& best, double seconds) {
    if (best < 0 || (seconds >= 0 && seconds < best)) best = seconds;
}
} // namespace

int main() {
    const int base = 12000;
    for (int n : {base, 2 * base, 4 * base}) {
        const std::string text = CollectionsText(n);
        char path[] = "/tmp/veranth-bench-XXXXXX.mol";
        const int fd = mkstemps(path, 4);
        if (fd < 0) return 1;
        if (write(fd, text.data(), text.size()) != ssize_t(text.size())) return 1;
        close(fd);
        double ours = -1, theirs = -1;
        std::size_t collections = 0;
        int groups = 0;
        auto our = [&] {
            Best(ours, bench::BestOf(1, [&] {
                     std::istringstream in(text);
                     collections = MDLMolFile(in, false, '\n').m_collections.size();
                 }));
        };
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) our();
            Best(theirs, PeerSeconds(path, groups));
            if (round % 2 == 1) our();
        }
        std::remove(path);
        std::printf(
            "V3000 collection lines, n = %d (%zu bytes): ours %zu collections, RDKit %d stereo groups\n", n,
            text.size(), collections, groups);
        bench::Report(("V3000 read, collection lines n = " + std::to_string(n)).c_str(), ours, theirs,
                      "RDKit");
    }
    // The reader's limit of 10000 atoms in all bounds the SMD sizes.
    for (int n : {1200, 2400, 4800}) {
        const std::string text = SMDText(n);
        std::size_t atoms = 0;
        const double ours = bench::BestOf(kRounds, [&] {
            std::istringstream in(text);
            atoms = CTTextReader(in, CTTextReader::kSMD, '\n').m_atoms.size();
        });
        std::printf("SMD structures, n = %d (%zu bytes): ours %zu atoms\n", n, text.size(), atoms);
        bench::Report(("SMD read, structures n = " + std::to_string(n)).c_str(), ours, -1,
                      "(no peer reads SMD)");
    }
    return 0;
}
