// Small readers of descriptors, the comparison of the stereo fixture with RDKit's labels, and builders of
// drawn molecules.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "tests/support/MoleculeTable.h"

// The descriptors of a fresh analysis without the parentheses, by atom and by bond ("R", "s", "Z", ...).
struct Descriptors {
    std::map<int, std::string> atoms;
    std::map<int, std::string> bonds;
};

inline Descriptors DescriptorsOf(mkMolecule& molecule) {
    molecule.InvalidatePerception();
    cipDescriptorAnalysis analysis(&molecule);
    Descriptors d;
    auto strip = [](const std::string& text) { return text.size() == 3 ? text.substr(1, 1) : text; };
    for (int a = 0; a < molecule.GetNA(); ++a)
        if (auto t = analysis.GetAtomDescriptorText(a); !t.empty()) d.atoms[a] = strip(t);
    for (int b = 0; b < molecule.GetNB(); ++b)
        if (auto t = analysis.GetBondDescriptorText(b); !t.empty()) d.bonds[b] = strip(t);
    return d;
}

using Difference = std::tuple<std::string, std::string, int, std::string,
                              std::string>; // molecule, kind, index, ours, RDKit's

// The differences listed in fixture files: molecule, atom or bond, number, ours, RDKit's and the reason.
inline std::set<Difference> ListedDifferences(const std::vector<std::string>& files) {
    std::set<Difference> listed;
    for (const std::string& file : files) {
        std::ifstream in(moltable::DataFile(file));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string molecule, kind, index, ours, theirs;
            std::getline(fields, molecule, '\t');
            std::getline(fields, kind, '\t');
            std::getline(fields, index, '\t');
            std::getline(fields, ours, '\t');
            std::getline(fields, theirs, '\t');
            listed.insert({molecule, kind, std::stoi(index), ours, theirs});
        }
    }
    return listed;
}

// Adds the differences of one kind of object to the set; returns the number of labels both give alike.
inline int CompareLabels(const std::string& molecule, const std::string& kind,
                         const std::map<int, std::string>& ours, const std::map<int, std::string>& theirs,
                         std::set<Difference>& differences) {
    int agreed = 0;
    for (const auto& [i, label] : theirs) {
        auto it = ours.find(i);
        const std::string mine = it == ours.end() ? "-" : it->second;
        if (mine == label)
            ++agreed;
        else
            differences.insert({molecule, kind, i, mine, label});
    }
    for (const auto& [i, label] : ours)
        if (!theirs.count(i)) differences.insert({molecule, kind, i, label, "-"});
    return agreed;
}

// The descriptors of every molecule of the stereo fixture against RDKit's labels: each difference must be
// listed in one of the files, each listed one must still be seen, and at least `agreed` labels agree.
inline void ExpectStereoFixtureAgreesWithRdkit(const std::vector<std::string>& differenceFiles, int agreed,
                                               bool rdkitAromaticity = false) {
    std::set<Difference> found;
    int alike = 0;
    for (const auto& table : moltable::LoadFile(moltable::DataFile("stereo.tsv"))) {
        mkMolecule mol;
        moltable::Build(table, mol);
        if (rdkitAromaticity)
            for (int b = 0; b < mol.GetNB(); ++b)
                if (mol.GetBond(b)->BondFlags & kmkBondMstDeloc) mol.GetBond(b)->m_order = kmkOrderDeloc;
        const Descriptors d = DescriptorsOf(mol);
        alike += CompareLabels(table.name, "atom", d.atoms, table.Labels("cip_atoms"), found);
        alike += CompareLabels(table.name, "bond", d.bonds, table.Labels("cip_bonds"), found);
    }
    const std::set<Difference> listed = ListedDifferences(differenceFiles);
    for (const Difference& d : found)
        EXPECT_TRUE(listed.count(d)) << "unlisted difference: " << std::get<0>(d) << " " << std::get<1>(d)
                                     << " " << std::get<2>(d) << " ours " << std::get<3>(d) << " RDKit "
                                     << std::get<4>(d);
    for (const Difference& d : listed)
        EXPECT_TRUE(found.count(d)) << "listed difference no longer seen: " << std::get<0>(d) << " "
                                    << std::get<2>(d);
    EXPECT_GE(alike, agreed);
}

// A drawn atom and bond for hand-built molecules.
struct DrawnAtom {
    int element;
    double x, y, z;
    int charge = 0;
};
struct DrawnBond {
    int a, b, order;
    int wedge = 0; // graphical stereo code, a the narrow end
};

inline void BuildDrawing(mkMolecule& mol, const std::vector<DrawnAtom>& atoms,
                         const std::vector<DrawnBond>& bonds) {
    mol.Clear();
    for (const DrawnAtom& a : atoms) {
        mkAtom* atom = mkNewAtom(a.element, a.x, a.y, a.z);
        atom->m_charge = a.charge;
        mol.AppendAtom(atom);
    }
    for (const DrawnBond& b : bonds) {
        mkBond* bond = mkNewBond(b.a, b.b, b.order);
        bond->m_gstereo = b.wedge;
        mol.AppendBond(bond);
    }
}

// A set of bond (or atom) numbers.
inline mkSet SetOfBonds(std::initializer_list<int> members) {
    mkSet set(-1);
    for (int m : members)
        set.SetMember(m);
    return set;
}
