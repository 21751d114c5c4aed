// Reads the molecule tables that tools/samples/molecule_tables.py writes from RDKit (real molecules with
// the peers' answers) and builds core molecules from them. Shared by the tests and the benchmarks.
//
// One block per molecule: "molecule <name>", "source <text>", "atoms <n> <columns...>" and n rows,
// "bonds <m> <columns...>" and m rows, any number of "<key> <values...>" answer lines, then "end". Columns
// are taken by name; columns and keys a reader does not know are kept, so the writer can add more.
#pragma once

#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/TextUtil.h"

namespace moltable {

struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    // The position of a column; -1 when the table has none of that name.
    int Column(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return static_cast<int>(i);
        return -1;
    }
    bool Has(const std::string& name) const { return Column(name) >= 0; }
    std::size_t Size() const { return rows.size(); }
    const std::string& Text(std::size_t row, const std::string& name) const {
        const int c = Column(name);
        if (c < 0) throw std::runtime_error("no column \"" + name + "\"");
        return rows.at(row).at(static_cast<std::size_t>(c));
    }
    int Int(std::size_t row, const std::string& name) const {
        int value = 0;
        if (!hv::ScanStrict(Text(row, name), value))
            throw std::runtime_error("not an integer: " + Text(row, name));
        return value;
    }
    double Real(std::size_t row, const std::string& name) const {
        double value = 0;
        if (!hv::ScanStrict(Text(row, name), value))
            throw std::runtime_error("not a number: " + Text(row, name));
        return value;
    }
};

struct Molecule {
    std::string name;
    std::string source;
    Table atoms;
    Table bonds;
    std::map<std::string, std::vector<std::string>> answers;

    bool HasAnswer(const std::string& key) const { return answers.count(key) != 0; }
    std::vector<int> Ints(const std::string& key) const {
        std::vector<int> values;
        auto it = answers.find(key);
        if (it == answers.end()) return values;
        for (const std::string& text : it->second) {
            int value = 0;
            if (!hv::ScanStrict(text, value)) throw std::runtime_error(name + ": not an integer in " + key);
            values.push_back(value);
        }
        return values;
    }
    // An answer of "<index>:<label>" words as a map from index to label.
    std::map<int, std::string> Labels(const std::string& key) const {
        std::map<int, std::string> labels;
        auto it = answers.find(key);
        if (it == answers.end()) return labels;
        for (const std::string& word : it->second) {
            const std::size_t colon = word.find(':');
            int index = 0;
            if (colon == std::string::npos || !hv::ScanStrict(word.substr(0, colon), index))
                throw std::runtime_error(name + ": not an index:label word in " + key);
            labels[index] = word.substr(colon + 1);
        }
        return labels;
    }
};

inline std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Every block of the file; a malformed file throws std::runtime_error naming the file and line.
inline std::vector<Molecule> LoadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<Molecule> molecules;
    Molecule* current = nullptr;
    std::string line;
    std::size_t lineNumber = 0;
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + what);
    };
    auto readTable = [&](Table& table, const std::vector<std::string>& header) {
        int count = 0;
        if (header.size() < 2 || !hv::ScanStrict(header[1], count) || count < 0) fail("bad table header");
        table.columns.assign(header.begin() + 2, header.end());
        for (int i = 0; i < count; ++i) {
            if (!std::getline(in, line)) fail("table ends early");
            ++lineNumber;
            std::vector<std::string> row = SplitWords(line);
            if (row.size() != table.columns.size()) fail("row has " + std::to_string(row.size()) + " values");
            table.rows.push_back(std::move(row));
        }
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> words = SplitWords(line);
        if (words.empty()) continue;
        const std::string& key = words[0];
        if (key == "molecule") {
            if (current) fail("molecule inside molecule");
            molecules.emplace_back();
            current = &molecules.back();
            current->name = line.size() > 9 ? line.substr(9) : "";
            continue;
        }
        if (!current) fail("text outside a molecule block");
        if (key == "end") {
            current = nullptr;
        } else if (key == "source") {
            current->source = line.size() > 7 ? line.substr(7) : "";
        } else if (key == "atoms") {
            readTable(current->atoms, words);
        } else if (key == "bonds") {
            readTable(current->bonds, words);
        } else {
            current->answers[key].assign(words.begin() + 1, words.end());
        }
    }
    if (current) fail("last molecule has no end");
    return molecules;
}

// The atoms and bonds of the table as a core molecule (atoms keep their table numbers). With a component
// given, only that component's atoms (column "comp") and the bonds among them, numbered in table order;
// `numbers` (when given) then receives each table atom's number in the new molecule, -1 for others. A
// "wedge" column becomes the bond's graphical stereo code (its first atom the narrow end), an "arom"
// column the bond's perceived-delocalised flag.
inline void Build(const Molecule& table, mkMolecule& mol, int component = -1,
                  std::vector<int>* numbers = nullptr) {
    mol.Clear();
    const Table& atoms = table.atoms;
    const bool charges = atoms.Has("charge"), isotopes = atoms.Has("isotope");
    std::vector<int> local(atoms.Size(), -1);
    for (std::size_t i = 0; i < atoms.Size(); ++i) {
        if (component >= 0 && atoms.Int(i, "comp") != component) continue;
        mkAtom* atom =
            mkNewAtom(atoms.Int(i, "element"), atoms.Real(i, "x"), atoms.Real(i, "y"), atoms.Real(i, "z"));
        if (charges) atom->m_charge = atoms.Int(i, "charge");
        if (isotopes) atom->m_mass = atoms.Int(i, "isotope");
        local[i] = mol.AppendAtom(atom);
    }
    const Table& bonds = table.bonds;
    const bool wedges = bonds.Has("wedge"), aromatic = bonds.Has("arom");
    for (std::size_t k = 0; k < bonds.Size(); ++k) {
        const int a = bonds.Int(k, "a"), b = bonds.Int(k, "b");
        if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= local.size() ||
            static_cast<std::size_t>(b) >= local.size())
            throw std::runtime_error(table.name + ": bond to a missing atom");
        if (local[static_cast<std::size_t>(a)] < 0 || local[static_cast<std::size_t>(b)] < 0) continue;
        mkBond* bond = mkNewBond(local[static_cast<std::size_t>(a)], local[static_cast<std::size_t>(b)],
                                 bonds.Int(k, "order"));
        if (wedges) bond->m_gstereo = bonds.Int(k, "wedge");
        if (aromatic && bonds.Int(k, "arom") != 0) bond->BondFlags |= kmkBondMstDeloc;
        mol.AppendBond(bond);
    }
    mol.m_name = table.name;
    if (numbers) *numbers = local;
}

// The file of tests/data/molecules (VERANTH_TEST_DATA or the source tree).
inline std::string DataFile(const std::string& name) {
#ifdef VERANTH_TEST_DATA
    return std::string(VERANTH_TEST_DATA) + "/molecules/" + name;
#else
    return std::string(VERANTH_SOURCE_DIR) + "/tests/data/molecules/" + name;
#endif
}

// Every block of a file of tests/data/molecules built as a core molecule, in file order.
inline std::vector<std::unique_ptr<mkMolecule>> BuildAll(const std::string& name) {
    std::vector<std::unique_ptr<mkMolecule>> molecules;
    for (const Molecule& table : LoadFile(DataFile(name))) {
        molecules.push_back(std::make_unique<mkMolecule>());
        Build(table, *molecules.back());
    }
    return molecules;
}

} // namespace moltable
