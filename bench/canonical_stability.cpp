// Stability of the canonical code under renumbering: every molecule of a set is read from SMILES, its code
// taken, then the atoms and bonds are put into 30 random orders (stereo carried along) and the code taken
// again. Prints, per set, how many molecules got more than one code, and the first few of them. Sets: the
// isomeric SMILES of tests/data/molecules (RDKit-written from rdkit-data's SD files, the stereo validation
// set) and rdkit-data's NCI first_5K.smi. Figures, not timings; the goal is 0 everywhere.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "formats/FormatCoreHooks.h"
#include "tests/support/CanonicalStability.h"

namespace {

constexpr int kOrderings = 30;

void Measure(const char* title, const std::vector<bench::ColumnEntry>& entries, std::mt19937& rng) {
    int read = 0, unstable = 0, shown = 0;
    for (const bench::ColumnEntry& e : entries) {
        const auto codes = canonicaltest::CodesUnderRenumbering(e.text, kOrderings, rng);
        if (codes.empty()) continue;
        ++read;
        if (codes.size() > 1) {
            ++unstable;
            if (shown++ < 10)
                std::printf("  %zu codes: %s (%s)\n", codes.size(), e.text.c_str(), e.where.c_str());
        }
    }
    std::printf("%s: %d molecules read, %d with more than one code under %d orderings\n", title, read,
                unstable, kOrderings);
}

} // namespace

int main(int argc, char** argv) {
    InstallFormatCoreHooks();
    std::mt19937 rng(30);
    const std::string data = std::string(VERANTH_SOURCE_DIR) + "/tests/data/molecules/";
    std::vector<bench::ColumnEntry> stereo = bench::ReadColumn(data + "stereo_smiles.smi", 0);
    const std::vector<bench::ColumnEntry> cip = bench::ReadColumn(data + "cip_validation.tsv", 2);
    stereo.insert(stereo.end(), cip.begin(), cip.end());
    if (argc > 1) {
        for (int k = 1; k < argc; ++k)
            Measure(argv[k], bench::ReadColumn(argv[k], 0), rng);
        return 0;
    }
    Measure("stereo SMILES (stereo_smiles.smi, cip_validation.tsv)", stereo, rng);
    Measure("NCI first_5K.smi", bench::ReadColumn("/usr/share/RDKit/Data/NCI/first_5K.smi", 0), rng);
    return 0;
}
