// The large scene of the drawing benchmarks: 512 copies of the caffeine sample (12,288 atoms) on a cube of
// 8 x 8 x 8 places 10 A apart, in ball and stick, and the same atoms and bonds as a Tripos mol2 file for a
// peer to draw.
#pragma once

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace bench {

// Fills `model` with the scene; false when the sample cannot be read.
inline bool LoadCaffeineScene(PartModel& model) {
    std::ifstream in(std::string(VERANTH_SOURCE_DIR) + "/tests/data/caffeine_rdkit.tsv");
    auto number = [](const std::string& t) {
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    };
    std::vector<std::pair<std::string, Point3D>> atoms;
    std::vector<std::array<int, 3>> bonds;
    int section = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::vector<std::string> w;
        for (std::string x; f >> x;)
            w.push_back(x);
        if (w[0] == "atoms")
            section = 1;
        else if (w[0] == "bonds")
            section = 2;
        else if (section == 1 && w.size() >= 6)
            atoms.push_back({w[1], Point3D(number(w[3]), number(w[4]), number(w[5]))});
        else if (section == 2 && w.size() >= 3)
            bonds.push_back({static_cast<int>(number(w[0])) - 1, static_cast<int>(number(w[1])) - 1,
                             static_cast<int>(number(w[2]))});
    }
    if (atoms.empty()) return false;
    constexpr int kSide = 8;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
        const Point3D shift(10.0 * (i % kSide), 10.0 * (i / kSide % kSide), 10.0 * (i / (kSide * kSide)));
        std::vector<Atom*> made;
        for (const auto& [symbol, p] : atoms) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbol);
            atom->SetXYZ(p + shift);
            made.push_back(atom);
        }
        for (const auto& b : bonds)
            if (Bond* bond = model.CreateBond(made[b[0]], made[b[1]]); bond && b[2] != 1)
                bond->SetOrder(b[2]);
    }
    if (ModelGroupHierarchy* h = model.GetGroupHierarchy()) {
        h->UpdateFragments();
        h->UpdateBondParents();
    }
    model.UpdateAtomTypeColors(true);
    model.GetDisplayProperties()->displayMode = 1;
    return true;
}

// The model's atoms and bonds as a Tripos mol2 file for the peer.
inline bool WriteSceneMol2(const std::string& path, const PartModel& model) {
    std::ofstream out(path);
    const auto& atoms = model.GetAtoms();
    const auto& bonds = model.GetBonds();
    out << "@<TRIPOS>MOLECULE\nscene\n"
        << atoms.size() << ' ' << bonds.size() << " 0 0 0\nSMALL\nNO_CHARGES\n\n";
    out << "@<TRIPOS>ATOM\n";
    std::unordered_map<const Atom*, std::size_t> index;
    for (const Atom* a : atoms) {
        index[a] = index.size() + 1;
        const Point3D p = a->GetXYZ();
        out << index[a] << ' ' << a->GetSymbol() << index[a] << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' '
            << a->GetSymbol() << " 1 SCN 0\n";
    }
    out << "@<TRIPOS>BOND\n";
    std::size_t n = 0;
    for (const Bond* b : bonds)
        out << ++n << ' ' << index[b->GetAtom1()] << ' ' << index[b->GetAtom2()] << ' ' << b->GetOrder()
            << '\n';
    return static_cast<bool>(out);
}

} // namespace bench
