// Writing core molecules as SD records (V2000 and V3000 molfiles with their data items) for n, 2n and 4n
// molecules of the NCI file of rdkit-data, beside RDKit's SDWriter writing the same molecules, which each
// side reads from the same SD file beforehand, untimed. The sides alternate from round to round.
//
// With "--rewrite IN OUT [VERSION]" it writes every record of the SD file IN back through core molecules
// into OUT instead (V3000 molfiles for VERSION 2), one record for each record read: a record that fails
// becomes a record without a readable molfile, and the reason goes to standard error. The peer script of
// the SD rewrite (tools/peers/check_sd_rewrite.py) runs it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/base/TextLineEnd.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

namespace {
constexpr int kRounds = 3;
constexpr int kBaseCount = 1000;
constexpr const char* kProgramLine = "  Veranth 01022512002D";

struct Molecule {
    std::unique_ptr<mkMolecule> core;
    std::vector<std::pair<std::string, std::string>> data;
};

// The molfile text of a core molecule in the output version.
std::string MolfileText(const mkMolecule& molecule, int version) {
    MDLMolFile file = MDLMolFile::FromMolecule(molecule);
    file.SetOutputVersion(version);
    file.m_programLine = kProgramLine;
    return file.WriteText(kMDLExportOptions);
}

// Every record of the SD text as a core molecule with its data items; records that fail are left out.
std::vector<Molecule> ReadRecords(const std::string& text, std::size_t limit) {
    std::istringstream in(text);
    SDFileScanner scanner(in, true);
    std::vector<Molecule> out;
    bool current = false;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd && out.size() <= limit;
         kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile) {
            current = false;
            if (mkMolecule* m = MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard)) {
                out.push_back({std::unique_ptr<mkMolecule>(m), {}});
                current = true;
            }
        } else if (kind == SDFileScanner::kDataItem && current) {
            out.back().data.emplace_back(scanner.ItemName(), scanner.ItemValue());
        }
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

// The first n molecules as SD records, as the SD writer of the product writes them: line feeds throughout.
std::string WriteRecords(const std::vector<Molecule>& molecules, std::size_t n, int version) {
    const TextLineEnd::Scope lineFeeds("\n");
    std::ostringstream out;
    SDRecordWriter writer(out);
    for (std::size_t i = 0; i < n && i < molecules.size(); ++i) {
        writer.BeginRecord(MolfileText(*molecules[i].core, version));
        for (const auto& [name, value] : molecules[i].data)
            writer.WriteDataItems(name, value);
    }
    writer.EndRecord();
    return out.str();
}

// Writes the records of `in` back through core molecules, one output record per input record.
int Rewrite(const char* inPath, const char* outPath, int version) {
    std::ifstream in(inPath, std::ios::binary);
    std::ofstream out(outPath, std::ios::binary);
    if (!in || !out) {
        std::fprintf(stderr, "cannot open %s or %s\n", inPath, outPath);
        return 1;
    }
    const TextLineEnd::Scope lineFeeds("\n");
    SDFileScanner scanner(in, true);
    SDRecordWriter writer(out);
    int records = 0, failed = 0;
    bool begun = false, written = false;
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "record %d: %s\n", records, why.c_str());
        writer.BeginRecord("rewrite failed\n\n\nnot a counts line\nM  END\n");
        ++failed;
        written = false;
    };
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile) {
            ++records;
            begun = true;
            try {
                std::unique_ptr<mkMolecule> molecule(
                    MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
                if (!molecule) throw std::runtime_error("the connection table is unusable");
                writer.BeginRecord(MolfileText(*molecule, version));
                written = true;
            } catch (const std::exception& e) {
                fail(e.what());
            }
        } else if (kind == SDFileScanner::kDataItem && begun && written) {
            writer.WriteDataItems(scanner.ItemName(), scanner.ItemValue());
        } else if (kind == SDFileScanner::kRecordEnd) {
            if (!begun) {
                ++records;
                const std::vector<SDRecordError>& errors = scanner.Errors();
                fail(errors.empty() ? std::string("the molfile was not read") : errors.back().message);
            }
            begun = false;
        }
    }
    writer.EndRecord();
    std::fprintf(stderr, "%d records, %d failed\n", records, failed);
    return 0;
}

const char* kPeerScript = R"(
import io, sys, time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
mols = [m for m in Chem.SDMolSupplier(sys.argv[1]) if m is not None][:int(sys.argv[2])]
words = []
for n in (int(v) for v in sys.argv[3:]):
    for v3000 in (False, True):
        t = time.perf_counter()
        out = io.StringIO()
        w = Chem.SDWriter(out)
        w.SetForceV3000(v3000)
        for m in mols[:n]:
            w.write(m)
        w.close()
        words += [str(time.perf_counter() - t), str(min(n, len(mols))), str(len(out.getvalue()))]
print(' '.join(words))
)";

struct Figure {
    double seconds = -1;
    std::size_t records = 0, bytes = 0;
};

// One RDKit round over the sizes: per size and version its seconds, records and characters.
bool PeerRound(const std::string& path, const std::vector<std::size_t>& sizes, std::vector<Figure>& figures) {
    std::string script =
        std::string("import sys\nsys.argv = ['', '") + path + "', '" + std::to_string(sizes.back()) + "'";
    for (std::size_t n : sizes)
        script += ", '" + std::to_string(n) + "'";
    script += "]\n";
    script += kPeerScript;
    const std::vector<std::string> words = bench::PeerPythonLine(script);
    if (words.size() != figures.size() * 3) return false;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        double seconds = 0;
        std::int64_t records = 0, bytes = 0;
        if (!hv::ScanStrict(words[3 * i], seconds) || !hv::ScanStrict(words[3 * i + 1], records) ||
            !hv::ScanStrict(words[3 * i + 2], bytes))
            return false;
        if (figures[i].seconds < 0 || seconds < figures[i].seconds) figures[i].seconds = seconds;
        figures[i].records = std::size_t(records);
        figures[i].bytes = std::size_t(bytes);
    }
    return true;
}

void OurRound(const std::vector<Molecule>& molecules, const std::vector<std::size_t>& sizes,
              std::vector<Figure>& figures) {
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        for (int version = 1; version <= 2; ++version) {
            Figure& figure = figures[2 * s + std::size_t(version - 1)];
            std::string text;
            const double start = bench::Now();
            text = WriteRecords(molecules, sizes[s], version);
            const double seconds = bench::Now() - start;
            if (figure.seconds < 0 || seconds < figure.seconds) figure.seconds = seconds;
            figure.records = std::min(sizes[s], molecules.size());
            figure.bytes = text.size();
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    // The product's path: the conversions with the core's stereo perception, rings and reactions.
    InstallFormatCoreHooks();
    if (argc >= 4 && std::string(argv[1]) == "--rewrite") {
        int version = 1;
        if (argc >= 5 && !hv::ScanStrict(argv[4], version)) version = 1;
        return Rewrite(argv[2], argv[3], version);
    }

    const std::string path = bench::NciSdFile();
    if (path.empty()) {
        std::printf(
            "sd_write: the SD file could not be written (RDKit, Debian's python3-rdkit and rdkit-data)\n");
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::size_t> sizes = {kBaseCount, 2 * kBaseCount, 4 * kBaseCount};
    const std::vector<Molecule> molecules = ReadRecords(text.str(), sizes.back());
    std::vector<Figure> ours(sizes.size() * 2), theirs(sizes.size() * 2);
    bool peer = true;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            OurRound(molecules, sizes, ours);
            peer = PeerRound(path, sizes, theirs) && peer;
        } else {
            peer = PeerRound(path, sizes, theirs) && peer;
            OurRound(molecules, sizes, ours);
        }
    }
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        for (int version = 1; version <= 2; ++version) {
            const std::size_t i = 2 * s + std::size_t(version - 1);
            const std::string label = std::string("SD write ") + (version == 2 ? "V3000" : "V2000") +
                                      ", n = " + std::to_string(sizes[s]);
            std::printf("%s: ours %zu records, %zu characters; RDKit %zu records, %zu characters\n",
                        label.c_str(), ours[i].records, ours[i].bytes, theirs[i].records, theirs[i].bytes);
            bench::Report(label.c_str(), ours[i].seconds, peer ? theirs[i].seconds : -1.0, "RDKit SDWriter");
        }
    }
    return 0;
}
