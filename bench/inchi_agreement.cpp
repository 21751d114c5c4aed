// InChI agreement on aromatic input: the NCI set of rdkit-data, written as aromatic SMILES by RDKit, turned
// into InChI by our writer (through the exchange document, as the export does) beside Open Babel's
// "obabel -ismi -oinchi" on the same texts (Debian's RDKit is built without InChI). It prints how many we
// refuse, how many agree with Open Babel, and how many lack mobile-hydrogen groups Open Babel gives; the
// first differences go to the error stream.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESReader.h"
#include "formats/text/InChI.h"

namespace {
const char* kSmiles = "/usr/share/RDKit/Data/NCI/first_5K.smi";
const char* kAromatic = "/tmp/veranth-bench-inchi-aromatic.smi";
const char* kOpenBabel = "/tmp/veranth-bench-inchi-obabel.txt";

const char* kPeerScript = R"(
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
n = 0
with open("%s", "w") as smi:
    for line in open("%s"):
        words = line.split()
        if len(words) < 2: continue
        m = Chem.MolFromSmiles(words[0])
        if not m: continue
        text = Chem.MolToSmiles(m)
        if not any(c.islower() for c in text if c.isalpha()): continue
        smi.write(text + "\t" + words[1] + "\n")
        n += 1
print(n)
)";

// Title to InChI, from lines of "inchi<blank>title".
std::map<std::string, std::string> ReadPairs(const char* path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string a, b;
        if (!(words >> a >> b)) continue;
        if (a.rfind("InChI=", 0) == 0) out[b] = a;
    }
    return out;
}

} // namespace

// Our InChI of every "smiles<TAB>title" line of the file beside Open Babel's of the same file.
void Compare(const char* label, const std::string& path) {
    if (std::system(("obabel -ismi " + path + " -oinchi -xt > " + kOpenBabel + " 2>/dev/null").c_str()) != 0)
        std::printf("inchi_agreement: obabel failed on %s\n", path.c_str());
    const std::map<std::string, std::string> obabel = ReadPairs(kOpenBabel);
    int count = 0, written = 0, refused = 0, same = 0, compared = 0, mobileOnly = 0, shown = 0;
    std::map<std::string, int> reasons;
    std::ifstream in(path);
    const double start = bench::Now();
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find_first_of(" \t");
        if (tab == std::string::npos) continue;
        ++count;
        const std::string smiles = line.substr(0, tab), title = line.substr(tab + 1);
        std::string ours;
        try {
            SMILESParser graph(smiles);
            std::unique_ptr<PLXDocument> document(SMILESReader::ToPLXDocument(graph));
            ours = PLXDocumentToInChI(*document);
            ++written;
        } catch (const std::exception& e) {
            ++refused;
            ++reasons[e.what()];
            continue;
        }
        auto it = obabel.find(title);
        if (it == obabel.end()) continue;
        ++compared;
        if (it->second == ours) {
            ++same;
            continue;
        }
        mobileOnly += it->second.find("(H") != std::string::npos && ours.find("(H") == std::string::npos;
        if (shown++ < 10)
            std::fprintf(stderr, "%s %s\n  ours   %s\n  obabel %s\n", title.c_str(), smiles.c_str(),
                         ours.c_str(), it->second.c_str());
    }
    const double seconds = bench::Now() - start;
    std::printf("inchi_agreement, %s: %d SMILES, %d written, %d refused (%.2f s)\n", label, count, written,
                refused, seconds);
    for (const auto& [reason, n] : reasons)
        std::printf("  refused %d: %s\n", n, reason.c_str());
    std::printf("  Open Babel: %d of %d the same; %d where only Open Babel gives mobile-H groups\n", same,
                compared, mobileOnly);
}

int main() {
    InstallFormatCoreHooks();
    char script[4096];
    std::snprintf(script, sizeof script, kPeerScript, kAromatic, kSmiles);
    int count = 0;
    if (!bench::PeerPythonValues(script, count) || count == 0) {
        std::printf("inchi_agreement: RDKit (python3-rdkit) or %s missing\n", kSmiles);
        return 1;
    }
    Compare("aromatic (RDKit's SMILES of the NCI set)", kAromatic);
    Compare("as the NCI set writes them", kSmiles);
    return 0;
}
