// Reading a large protein into the model, beside gemmi doing the same work. The input is the outside entry
// 1DRF (1,788 atoms: one chain, its ligands and waters, HELIX and SHEET records) copied n times into one
// structure of this run in the temporary folder: each copy under a chain identifier of its own (62 letters
// and digits, then again with residue numbers 1000 higher), moved onto a grid 80 A apart so that no copy
// touches another, its HELIX, SHEET and CONECT records copied with it, serial numbers over 99,999 in
// hybrid-36. No CRYST1 record, so that gemmi's neighbour search sees no crystal images.
//   ours    the PDB filter's whole read into the model: the reader with its residue and ligand bonding, the
//           XML model document, the model's groups and bonds, rings, biopolymer chains and secondary
//           structure; and, for reference, the reader alone to the macromolecule tree;
//   gemmi   read_structure, setup_entities, a neighbour search populated over the model and a contact
//           search at bond distance (the sum of the two covalent radii and 0.4 A, every pair, hydrogen
//           bonds and waters' contacts far beyond it), which bonds the atoms as gemmi's topology would
//           without a monomer library (none is installed here); and read_structure alone, for reference.
//           gemmi finds no rings, no chains from bonds and no secondary structure: its figure is a bound
//           below the work our side does.
// Each side runs in a process of its own, so that its peak memory is its own: the high-water mark of the
// process (VmHWM), its growth over the size before the read (after gemmi's import, before our filter
// runs), and what stays resident once the read is done (gemmi's structure, search and contacts alive; our
// model). Times are processor seconds (user and system) inside the process, around the read only (the file's
// opening and reading included, the teardown after the clock); sides alternate, ours first in even rounds,
// and the best round of each is reported. Each side prints atoms and bonds; ours also chains and atoms on
// rings. With several sizes the growth exponent of each side is printed.
//   bench_pdb_read [copies...]      both sides on files of that many copies (10, 44 and 100 by default;
//                                   44 copies are 78,672 atoms)
//   bench_pdb_read ours [copies]    our side alone, once (for profiling; 44 by default)
//   bench_pdb_read file COPIES OUT  writes the file of that many copies to OUT
//   bench_pdb_read dump FILE        what the PDB filter made of FILE, one line per atom, bond and chain, in
//                                   an order of the file (bench/pdb_model_check.sh compares two builds)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/PDBFilter.h"
#include "fileio/macromol/ExMacroMol.h"
#include "fileio/macromol/Hybrid36.h"
#include "fileio/macromol/PDBReader.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "platform/FileIO.h"

namespace {

constexpr int kRounds = 3;

std::string SourceEntry() {
    return std::string(VERANTH_OUTSIDE_DATA) + "/pdb/1DRF.pdb";
}

// A serial number in a field of five, hybrid-36 past 99,999.
std::string Serial(long long serial) {
    if (serial <= 99999) {
        char text[24];
        std::snprintf(text, sizeof text, "%5lld", serial);
        return text;
    }
    return Hybrid36Encode(serial, 5).value_or("*****");
}

// Replaces the chain identifier at column `chainColumn` (1-based) and adds `offset` to the residue number in
// the four columns after it, when the line reaches them.
void Rechain(std::string& line, std::size_t chainColumn, char chain, int offset) {
    if (line.size() < chainColumn + 4) return;
    line[chainColumn - 1] = chain;
    const int number = std::atoi(line.substr(chainColumn, 4).c_str()) + offset;
    char text[16];
    std::snprintf(text, sizeof text, "%4d", number);
    line.replace(chainColumn, 4, text);
}

// The source entry copied `copies` times into `out` as described at the top; false when the source is
// missing.
bool WriteCopies(int copies, const std::string& out) {
    std::ifstream in(SourceEntry());
    if (!in) return false;
    std::vector<std::string> header, seqres, structure, atoms, conect;
    std::string line;
    while (std::getline(in, line)) {
        const std::string record = line.substr(0, 6);
        if (record == "ATOM  " || record == "HETATM" || record == "TER   " || record == "TER")
            atoms.push_back(line);
        else if (record == "HELIX " || record == "SHEET ")
            structure.push_back(line);
        else if (record == "CONECT")
            conect.push_back(line);
        else if (record == "SEQRES")
            seqres.push_back(line);
        else if (record == "HEADER" || record == "TITLE " || record == "COMPND")
            header.push_back(line);
    }
    static const char kChains[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kChainCount = sizeof kChains - 1;
    auto chainOf = [&](int copy) { return kChains[copy % kChainCount]; };
    auto offsetOf = [&](int copy) { return 1000 * (copy / kChainCount); };
    std::ofstream file(out);
    for (const std::string& h : header)
        file << h << "\n";
    for (int copy = 0; copy < std::min(copies, kChainCount); ++copy)
        for (std::string s : seqres) {
            if (s.size() > 11) s[11] = chainOf(copy);
            file << s << "\n";
        }
    for (int copy = 0; copy < copies; ++copy)
        for (std::string s : structure) {
            const char c = chainOf(copy);
            const int offset = offsetOf(copy);
            if (s.rfind("HELIX", 0) == 0) {
                Rechain(s, 20, c, offset);
                Rechain(s, 32, c, offset);
            } else {
                Rechain(s, 22, c, offset);
                Rechain(s, 33, c, offset);
                if (s.size() >= 54 && s[49] != ' ') Rechain(s, 50, c, offset);
                if (s.size() >= 69 && s[64] != ' ') Rechain(s, 65, c, offset);
            }
            file << s << "\n";
        }
    long long next = 1;
    for (int copy = 0; copy < copies; ++copy) {
        const double dx = 80.0 * (copy % 5), dy = 80.0 * ((copy / 5) % 5), dz = 80.0 * (copy / 25);
        std::unordered_map<int, long long> serials; // the source's serial to the copy's
        for (std::string a : atoms) {
            if (a.rfind("TER", 0) == 0) {
                file << "TER\n";
                continue;
            }
            if (a.size() < 54) continue;
            serials[std::atoi(a.substr(6, 5).c_str())] = next;
            a.replace(6, 5, Serial(next++));
            Rechain(a, 22, chainOf(copy), offsetOf(copy));
            char xyz[32];
            std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", std::atof(a.substr(30, 8).c_str()) + dx,
                          std::atof(a.substr(38, 8).c_str()) + dy, std::atof(a.substr(46, 8).c_str()) + dz);
            a.replace(30, 24, xyz);
            file << a << "\n";
        }
        for (const std::string& c : conect) {
            std::string copied = "CONECT";
            for (std::size_t column = 6; column + 5 <= c.size(); column += 5) {
                const std::string field = c.substr(column, 5);
                if (field.find_first_not_of(' ') == std::string::npos) break;
                copied += Serial(serials[std::atoi(field.c_str())]);
            }
            file << copied << "\n";
        }
    }
    file << "END\n";
    return static_cast<bool>(file);
}

PDBFilter* Filter() {
    InstallModelPerception();
    InitFilterModule();
    return dynamic_cast<PDBFilter*>(FindFilterByExtension(*GetFilterList(), u"pdb", nullptr));
}

bool OpenInto(PDBFilter& filter, HVWDocument& document, const std::string& path) {
    HVWFileInfo file;
    file.SetPath(kFileTypeText, compat::text::FromUtf8(path));
    return filter.OpenFile(document, file) == 0 && document.GetModelHolder().model;
}

// Our side in this process: "atoms bonds chains ringAtoms processor wall peakKiB baseKiB afterKiB
// treeProcessor".
int OursSide(const std::string& path) {
    PDBFilter* filter = Filter();
    if (!filter) return 1;
    const long base = bench::StatusKiB("VmRSS");
    HVWDocument document;
    const double processor = bench::ProcessorSeconds(RUSAGE_SELF);
    const double start = bench::Now();
    const bool read = OpenInto(*filter, document, path);
    const double wall = bench::Now() - start;
    const double used = bench::ProcessorSeconds(RUSAGE_SELF) - processor;
    const long peak = bench::StatusKiB("VmHWM");
    const long after = bench::StatusKiB("VmRSS");
    if (!read) return 1;
    const ViewableModel& model = *document.GetModelHolder().model;
    std::size_t ringAtoms = 0;
    for (const Atom* atom : model.GetAtoms())
        ringAtoms += atom->GetRingState() != 0;
    const std::size_t chains =
        model.GetBioChainManager() ? model.GetBioChainManager()->GetChains().size() : 0;
    std::printf("%zu %zu %zu %zu %.6f %.6f %ld %ld %ld", model.GetAtoms().size(), model.GetBonds().size(),
                chains, ringAtoms, used, wall, peak, base, after);
    document.Close();
    // The reader alone, for reference: the file opened and read into the tree, the tree alive at the stop.
    std::unique_ptr<ExMacroMol> tree;
    const double treeStart = bench::ProcessorSeconds(RUSAGE_SELF);
    {
        std::ifstream stream(path, std::ios::binary);
        PDBReader reader(stream);
        tree = reader.ReadMacroMol();
    }
    std::printf(" %.6f\n", bench::ProcessorSeconds(RUSAGE_SELF) - treeStart);
    return 0;
}

const char* const kGemmi = R"(import sys, time, gemmi
def kib(key):
    for line in open('/proc/self/status'):
        if line.startswith(key + ':'): return int(line.split()[1])
base = kib('VmRSS')
c = time.process_time(); t = time.perf_counter()
st = gemmi.read_structure(sys.argv[1])
st.setup_entities()
ns = gemmi.NeighborSearch(st[0], st.cell, 5).populate()
cs = gemmi.ContactSearch(4.0)
cs.ignore = gemmi.ContactSearch.Ignore.Nothing
cs.setup_atomic_radii(1.0, 0.4)
bonds = cs.find_contacts(ns)
c = time.process_time() - c; t = time.perf_counter() - t
peak = kib('VmHWM')
after = kib('VmRSS')
atoms = st[0].count_atom_sites()
n = len(bonds)
del bonds, cs, ns, st
r = time.process_time()
st = gemmi.read_structure(sys.argv[1])
r = time.process_time() - r
print(atoms, n, '%.6f %.6f %d %d %d %.6f' % (c, t, peak, base, after, r))
)";

struct Side {
    std::size_t atoms = 0, bonds = 0, chains = 0, ringAtoms = 0;
    double processor = -1, wall = -1, tree = -1;
    long peak = -1, base = -1, after = -1;
    void Take(double p, double w, double t, long pk, long b, long a) {
        if (processor < 0 || p < processor) processor = p;
        if (wall < 0 || w < wall) wall = w;
        if (tree < 0 || t < tree) tree = t;
        if (peak < 0 || pk < peak) {
            peak = pk;
            base = b;
            after = a;
        }
    }
};

// The words of the first line a command of the benchmark's own prints.
std::vector<std::string> CommandWords(const std::string& command) {
    std::vector<std::string> words;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return words;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read) return {};
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool RunOurs(const std::string& self, const std::string& path, Side& side) {
    const std::vector<std::string> w = CommandWords("'" + self + "' side '" + path + "'");
    if (w.size() != 10) return false;
    side.atoms = std::stoul(w[0]);
    side.bonds = std::stoul(w[1]);
    side.chains = std::stoul(w[2]);
    side.ringAtoms = std::stoul(w[3]);
    side.Take(std::stod(w[4]), std::stod(w[5]), std::stod(w[9]), std::stol(w[6]), std::stol(w[7]),
              std::stol(w[8]));
    return true;
}

bool RunGemmi(const std::string& script, const std::string& path, Side& side) {
    const std::vector<std::string> w = bench::PeerPythonLine(script, "'" + path + "'");
    if (w.size() != 8) return false;
    side.atoms = std::stoul(w[0]);
    side.bonds = std::stoul(w[1]);
    side.Take(std::stod(w[2]), std::stod(w[3]), std::stod(w[7]), std::stol(w[4]), std::stol(w[5]),
              std::stol(w[6]));
    return true;
}

std::string Path(int copies) {
    return (std::filesystem::temp_directory_path() /
            ("veranth_bench_1drf_x" + std::to_string(copies) + "." + std::to_string(getpid()) + ".pdb"))
        .string();
}

std::string Self() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// The ancestors of a model object, innermost first, as "name:label" joined by '/'.
std::string GroupPath(const ModelGroup* group) {
    std::string path;
    for (; group; group = group->GetParent())
        path += group->GetName() + ":" + group->GetLabel() + "/";
    return path;
}

// What the filter made of the file, in the model's atom order; bonds by their atoms' positions, chains by
// their residues' trace atoms, both sorted, so that no line depends on where objects lie in memory.
int Dump(const std::string& path) {
    PDBFilter* filter = Filter();
    HVWDocument document;
    if (!filter || !OpenInto(*filter, document, path)) {
        std::printf("unread\n");
        return 1;
    }
    const ViewableModel& model = *document.GetModelHolder().model;
    std::unordered_map<const Atom*, std::size_t> index;
    for (const Atom* atom : model.GetAtoms()) {
        const std::size_t i = index.size();
        index[atom] = i;
        const Point3D& p = atom->GetXYZ();
        std::printf("atom %zu %s '%s' %d %.4f %.4f %.4f charge %d ring %d %d %s\n", i,
                    atom->GetSymbol().c_str(), atom->nameText.c_str(), atom->GetSerialNumber(), p.x, p.y, p.z,
                    atom->GetCharge(), atom->GetRingState(), atom->GetRingSize(),
                    GroupPath(atom->GetParent()).c_str());
    }
    std::vector<std::string> lines;
    for (const Bond* bond : model.GetBonds()) {
        std::size_t a = index[bond->GetAtom1()], b = index[bond->GetAtom2()];
        char text[160];
        std::snprintf(text, sizeof text, "bond %zu %zu type %d order %d ring %d ", std::min(a, b),
                      std::max(a, b), bond->GetBondType(), bond->GetStoredOrder(), bond->ringFlag);
        lines.push_back(text + GroupPath(bond->GetParent()));
    }
    if (const BioChainManager* chains = model.GetBioChainManager())
        for (const BioChain* chain : chains->GetChains()) {
            std::string line = "chain " + std::to_string(chain->GetCount()) + " atoms " +
                               std::to_string(chain->atoms.size()) + " " + GroupPath(chain->chainGroup) + ":";
            for (std::int32_t r = 0; r < chain->GetCount(); ++r) {
                const BioUnit* unit = chain->GetResidue(r);
                const Atom* trace = unit->GetTraceAtom();
                line += " " + (trace ? std::to_string(index[trace]) : std::string("-")) + "/" +
                        std::to_string(unit->residueType) + "/" + std::to_string(unit->structureFlags);
            }
            lines.push_back(line);
        }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    document.Close();
    return 0;
}

double Exponent(double small, double large, double sizeRatio) {
    return small > 0 && large > 0 ? std::log(large / small) / std::log(sizeRatio) : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "side" && argc > 2) return OursSide(argv[2]);
    if (mode == "dump" && argc > 2) return Dump(argv[2]);
    if (mode == "file" && argc > 3) return WriteCopies(std::max(1, std::atoi(argv[2])), argv[3]) ? 0 : 1;
    if (!std::filesystem::exists(SourceEntry())) {
        std::printf("pdb_read: %s is missing\n", SourceEntry().c_str());
        return 0;
    }
    if (mode == "ours") {
        const int copies = argc > 2 ? std::max(1, std::atoi(argv[2])) : 44;
        const std::string path = Path(copies);
        WriteCopies(copies, path);
        std::printf("atoms bonds chains ring-atoms processor-s wall-s peak-KiB start-KiB after-KiB tree-s\n");
        const int rc = OursSide(path);
        std::filesystem::remove(path);
        return rc;
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {10, 44, 100};
    const std::string self = Self();
    std::vector<Side> ours(sizes.size()), gemmi(sizes.size());
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const std::string path = Path(sizes[s]);
        if (!WriteCopies(sizes[s], path)) return 1;
        bench::Alternate(
            kRounds, [&] { RunOurs(self, path, ours[s]); }, [&] { RunGemmi(kGemmi, path, gemmi[s]); });
        std::filesystem::remove(path);
        const Side& o = ours[s];
        const Side& g = gemmi[s];
        const std::string name = "1DRF x " + std::to_string(sizes[s]);
        std::printf("%s: ours %zu atoms, %zu bonds, %zu chains, %zu atoms on rings; gemmi %zu atoms, %zu "
                    "bonds (contacts at bond distance)\n",
                    name.c_str(), o.atoms, o.bonds, o.chains, o.ringAtoms, g.atoms, g.bonds);
        bench::Report((name + ", into the model, processor").c_str(), o.processor, g.processor, "gemmi");
        bench::Report((name + ", into the model, wall").c_str(), o.wall, g.wall, "gemmi");
        bench::Report((name + ", tree / read_structure").c_str(), o.tree, g.tree, "gemmi");
        std::printf("%-40s ours %7.1f MiB (%7.1f over the start)   gemmi %7.1f MiB (%7.1f over the start)   "
                    "ratio %.2f (%.2f)\n",
                    (name + ", peak memory").c_str(), o.peak / 1024.0, (o.peak - o.base) / 1024.0,
                    g.peak / 1024.0, (g.peak - g.base) / 1024.0, static_cast<double>(o.peak) / g.peak,
                    static_cast<double>(o.peak - o.base) / (g.peak - g.base));
        std::printf("%-40s ours %7.1f MiB   gemmi %7.1f MiB   ratio %.2f\n",
                    (name + ", resident after the read").c_str(), o.after / 1024.0, g.after / 1024.0,
                    static_cast<double>(o.after) / g.after);
        std::fflush(stdout);
    }
    for (std::size_t s = 1; s < sizes.size(); ++s) {
        const double ratio = static_cast<double>(sizes[s]) / sizes[s - 1];
        std::printf("growth %d -> %d copies: processor exponent ours %.2f, gemmi %.2f; memory over the start "
                    "ours %.2f, gemmi %.2f\n",
                    sizes[s - 1], sizes[s], Exponent(ours[s - 1].processor, ours[s].processor, ratio),
                    Exponent(gemmi[s - 1].processor, gemmi[s].processor, ratio),
                    Exponent(static_cast<double>(ours[s - 1].peak - ours[s - 1].base),
                             static_cast<double>(ours[s].peak - ours[s].base), ratio),
                    Exponent(static_cast<double>(gemmi[s - 1].peak - gemmi[s - 1].base),
                             static_cast<double>(gemmi[s].peak - gemmi[s].base), ratio));
    }
    return 0;
}
