// Writes the ring-template files "Ring Templates.bin" and "Ring Template Index.bin" from the ring-system
// source file (data/sources/ring-systems.sdf, written by tools/forcefield/ring_systems.py):
//
//     make_ring_templates <ring-systems.sdf> <folder>...
//
// Each record of the source is a 2D drawing (with wedges) of a molecule and, in its "coordinates_3d" data
// item, a relaxed 3D position for each of its atoms. Every ring system of the drawing is coded as the
// converter's template lookup codes it: as drawn, with its wedges taken away, with every atom at one point,
// and as its line notation (the "smiles" data item) gives it, with and without stereo; each new code gets a
// record holding the 3D positions of the ring system's atoms in the code's canonical order. The index
// (version 2) keys every record by the hashes of kinds 1 and 2 of its code. A code whose key is taken by
// another code is left out, so that every key names one record.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/build/RingTemplate.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"

namespace {

constexpr std::uint16_t kCodeVersion = 13;
constexpr std::int32_t kPrimaryKind = 1;
constexpr std::int32_t kSecondaryKind = 2;

void PutWord(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Entry {
    std::string name;
    std::unique_ptr<mkMolecule> drawing;
    std::string smiles;
    std::vector<Point3D> positions;
};

bool ReadEntries(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_ring_templates: cannot open %s\n", path.c_str());
        return false;
    }
    SDFileScanner scanner(in, false);
    Entry current;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile && scanner.GetMolFile()) {
            current = Entry{};
            current.drawing.reset(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Throw));
            current.name = current.drawing ? current.drawing->m_name : std::string();
        } else if (kind == SDFileScanner::kDataItem && scanner.ItemName() == "smiles") {
            current.smiles = scanner.ItemValue();
        } else if (kind == SDFileScanner::kDataItem && scanner.ItemName() == "coordinates_3d") {
            std::istringstream values(scanner.ItemValue());
            double x, y, z;
            while (values >> x >> y >> z)
                current.positions.push_back({x, y, z});
        } else if (kind == SDFileScanner::kRecordEnd && current.drawing) {
            if (static_cast<int>(current.positions.size()) != current.drawing->GetNA()) {
                std::fprintf(stderr, "make_ring_templates: %s: %zu positions for %d atoms\n",
                             current.name.c_str(), current.positions.size(), current.drawing->GetNA());
                return false;
            }
            entries.push_back(std::move(current));
            current = Entry{};
        }
    }
    return !entries.empty();
}

// The molecule as a line notation gives it, with or without its written stereo, when its atoms are those
// of the drawing in the same order.
std::unique_ptr<mkMolecule> FromLineNotation(const Entry& entry, bool stereo) {
    std::unique_ptr<mkMolecule> m(SMILESToMolecule(entry.smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
    if (!m || m->GetNA() != entry.drawing->GetNA()) return nullptr;
    for (int a = 0; a < m->GetNA(); ++a) {
        if (m->GetAtom(a)->m_type != entry.drawing->GetAtom(a)->m_type) return nullptr;
        if (!stereo) m->GetAtom(a)->SetNonGSter(0);
    }
    for (int b = 0; !stereo && b < m->GetNB(); ++b)
        m->GetBond(b)->SetNonGSter(0);
    return m;
}

// The forms in which a molecule reaches the lookup: as drawn, without its wedges, with no coordinates, and
// from its line notation with and without stereo.
std::vector<std::unique_ptr<mkMolecule>> Forms(const Entry& entry) {
    const mkMolecule& drawing = *entry.drawing;
    std::vector<std::unique_ptr<mkMolecule>> out;
    for (int form = 0; form < 3; ++form) {
        auto m = std::make_unique<mkMolecule>();
        for (int a = 0; a < drawing.GetNA(); ++a) {
            mkAtom* atom = drawing.GetAtom(a)->Clone();
            if (form == 2) atom->XYZ() = {0.0, 0.0, 0.0};
            if (form > 0) atom->SetNonGSter(0);
            m->AppendAtom(atom);
        }
        for (int b = 0; b < drawing.GetNB(); ++b) {
            mkBond* bond = drawing.GetBond(b)->Clone();
            if (form > 0) {
                bond->SetGStereo(0, -1);
                bond->SetNonGSter(0);
            }
            m->AppendBond(bond);
        }
        out.push_back(std::move(m));
    }
    for (bool stereo : {true, false}) {
        if (auto m = FromLineNotation(entry, stereo)) {
            out.push_back(std::move(m));
        } else {
            std::fprintf(stderr,
                         "make_ring_templates: %s: its line notation does not give the drawing's atoms\n",
                         entry.name.c_str());
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_ring_templates <ring-systems.sdf> <folder>...\n");
        return 2;
    }
    hv::gPeriodicTable->EnsureLoaded();
    std::vector<Entry> entries;
    if (!ReadEntries(argv[1], entries)) return 1;

    std::string templates, index;
    std::set<std::string> codes;
    std::map<std::int32_t, std::string> primaryOwners, secondaryOwners;
    std::vector<std::uint32_t> records;
    int skipped = 0;
    for (const Entry& entry : entries) {
        for (const auto& form : Forms(entry)) {
            for (const std::vector<RingSystemAtom>& system : vrtRingTemplate::DescribeRingSystems(*form)) {
                std::map<int, int> atomMap;
                std::unique_ptr<mkMolecule> ring =
                    vrtRingTemplate::MakeRingSystemMolecule(*form, system, atomMap);
                const std::string code = vrtRingTemplate::RingSystemCode(*ring, kCodeVersion);
                if (std::getenv("RING_TEMPLATES_VERBOSE"))
                    std::printf("%s\t%s\n", entry.name.c_str(), code.c_str());
                if (code.empty() || !codes.insert(code).second) continue;
                const std::int32_t primary = RingCodeHash(kPrimaryKind, code);
                const std::int32_t secondary = RingCodeHash(kSecondaryKind, code);
                if (primaryOwners.count(primary) || secondaryOwners.count(secondary)) {
                    std::fprintf(stderr, "make_ring_templates: %s: the key of its code is taken; left out\n",
                                 entry.name.c_str());
                    ++skipped;
                    continue;
                }
                const std::vector<int> order = vrtRingTemplate::RingSystemOrder(*ring, kCodeVersion);
                if (static_cast<int>(order.size()) != ring->GetNA()) {
                    std::fprintf(stderr, "make_ring_templates: %s: no canonical order\n", entry.name.c_str());
                    return 1;
                }
                // Working-molecule atom to source atom.
                std::vector<int> source(order.size(), -1);
                for (const auto& [core, working] : atomMap)
                    source[static_cast<std::size_t>(working)] = core;
                primaryOwners[primary] = code;
                secondaryOwners[secondary] = code;
                const auto offset = static_cast<std::uint32_t>(templates.size());
                PutWord(templates, static_cast<std::uint32_t>(code.size()));
                templates += code;
                PutWord(templates, static_cast<std::uint32_t>(order.size()));
                for (int place : order) {
                    const Point3D& p =
                        entry.positions[static_cast<std::size_t>(source[static_cast<std::size_t>(place)])];
                    for (double v : {p.x, p.y, p.z}) {
                        const float f = static_cast<float>(v);
                        std::uint32_t bits;
                        std::memcpy(&bits, &f, sizeof bits);
                        PutWord(templates, bits);
                    }
                }
                PutWord(index, static_cast<std::uint32_t>(primary));
                PutWord(index, static_cast<std::uint32_t>(secondary));
                PutWord(index, offset);
                records.push_back(offset);
            }
        }
    }
    std::string header;
    PutWord(header, static_cast<std::uint32_t>(records.size()));
    PutWord(header, 2);
    PutWord(header, kPrimaryKind);
    PutWord(header, kSecondaryKind);
    header.push_back(static_cast<char>(kCodeVersion & 0xFF));
    header.push_back(static_cast<char>(kCodeVersion >> 8));
    for (int i = 2; i < argc; ++i) {
        const std::string folder = argv[i];
        std::ofstream t(folder + "/Ring Templates.bin", std::ios::binary | std::ios::trunc);
        std::ofstream x(folder + "/Ring Template Index.bin", std::ios::binary | std::ios::trunc);
        t << templates;
        x << header << index;
        if (!t.good() || !x.good()) {
            std::fprintf(stderr, "make_ring_templates: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    std::printf("%zu ring templates from %zu molecules (%d left out)\n", records.size(), entries.size(),
                skipped);
    return 0;
}
