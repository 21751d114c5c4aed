// Stability of the canonical code under renumbering: every molecule of a set is read from SMILES, its code
// taken, then the atoms and bonds are put into 30 random orders (stereo carried along) and the code taken
// again. Prints, per set, how many molecules got more than one code, and the first few of them. Sets: the
// isomeric SMILES of tests/data/molecules (RDKit-written from rdkit-data's SD files, the stereo validation
// set) and rdkit-data's NCI first_5K.smi. Figures, not timings; the goal is 0 everywhere.
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/FormatCoreHooks.h"
#include "tests/support/CanonicalStability.h"

namespace {

constexpr int kOrderings = 30;

struct Entry {
    std::string smiles, where;
};

// The first field of each line (after `skip` tab-separated fields) of a text file; '#' lines are notes.
std::vector<Entry> ReadColumn(const std::string& path, int skip) {
    std::vector<Entry> out;
    std::ifstream in(path);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string field;
        for (int k = 0; k <= skip; ++k)
            std::getline(fields, field, '\t');
        if (const auto blank = field.find(' '); blank != std::string::npos) field.resize(blank);
        if (!field.empty())
            out.push_back({field, path.substr(path.rfind('/') + 1) + ":" + std::to_string(lineNo)});
    }
    return out;
}

void Measure(const char* title, const std::vector<Entry>& entries, std::mt19937& rng) {
    int read = 0, unstable = 0, shown = 0;
    for (const Entry& e : entries) {
        const auto codes = canonicaltest::CodesUnderRenumbering(e.smiles, kOrderings, rng);
        if (codes.empty()) continue;
        ++read;
        if (codes.size() > 1) {
            ++unstable;
            if (shown++ < 10)
                std::printf("  %zu codes: %s (%s)\n", codes.size(), e.smiles.c_str(), e.where.c_str());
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
    std::vector<Entry> stereo = ReadColumn(data + "stereo_smiles.smi", 0);
    const std::vector<Entry> cip = ReadColumn(data + "cip_validation.tsv", 2);
    stereo.insert(stereo.end(), cip.begin(), cip.end());
    if (argc > 1) {
        for (int k = 1; k < argc; ++k)
            Measure(argv[k], ReadColumn(argv[k], 0), rng);
        return 0;
    }
    Measure("stereo SMILES (stereo_smiles.smi, cip_validation.tsv)", stereo, rng);
    Measure("NCI first_5K.smi", ReadColumn("/usr/share/RDKit/Data/NCI/first_5K.smi", 0), rng);
    return 0;
}
