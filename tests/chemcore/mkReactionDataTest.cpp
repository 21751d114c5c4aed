// Mapped one-step reactions read by RDKit (tests/data/molecules/reactions.tsv): built component by
// component, their roles and map groups equal RDKit's, and the perceived centre's reactant atoms equal
// RDKit's reacting atoms except for the cases listed, with reasons, in reacting_differences.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkReaction.h"
#include "mkReactionTestSupport.h"
#include "tests/support/MoleculeTable.h"

namespace {

using Ints = std::vector<int>;

// The groups of atoms sharing a map number, each sorted, in the order of their lowest atom; numbers that
// only one atom carries map nothing and form no group.
std::vector<Ints> Groups(const std::vector<int>& numbers) {
    std::map<int, Ints> byNumber;
    for (std::size_t a = 0; a < numbers.size(); ++a)
        if (numbers[a] != 0) byNumber[numbers[a]].push_back(static_cast<int>(a));
    std::vector<Ints> groups;
    for (auto& [number, atoms] : byNumber)
        if (atoms.size() > 1) groups.push_back(atoms);
    std::sort(groups.begin(), groups.end());
    return groups;
}

std::string Text(const Ints& atoms) {
    std::string text;
    for (int a : atoms)
        text += (text.empty() ? "" : " ") + std::to_string(a);
    return text;
}

// "name<TAB>ours<TAB>rdkit<TAB>reason" lines of the listed differences (# starts a comment).
std::map<std::string, std::pair<std::string, std::string>> ListedDifferences() {
    std::map<std::string, std::pair<std::string, std::string>> listed;
    std::ifstream in(moltable::DataFile("reacting_differences.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 4) listed[fields[0]] = {fields[1], fields[2]};
    }
    return listed;
}

} // namespace

TEST(mkReactionData, RolesMapGroupsAndCentresAgreeWithRDKit) {
    const auto tables = moltable::LoadFile(moltable::DataFile("reactions.tsv"));
    ASSERT_GE(tables.size(), 14u);
    const auto listed = ListedDifferences();
    std::set<std::string> seenListed;
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const Ints roles = table.Ints("roles");
        mkReaction r;
        // Component by component, in table order: every atom keeps its table number.
        for (std::size_t k = 0; k < roles.size(); ++k) {
            mkMolecule part;
            std::vector<int> numbers;
            moltable::Build(table, part, static_cast<int>(k), &numbers);
            const bool plus = k > 0 && roles[k - 1] == roles[k];
            mkNumberTable placed;
            r.AddComponent(part, kmkFragmentMove, &placed, nullptr, nullptr, 0, roles[k] == 1, roles[k] == 2,
                           plus);
            for (std::size_t a = 0; a < numbers.size(); ++a) {
                if (numbers[a] >= 0) {
                    ASSERT_EQ(static_cast<int>(a), placed[static_cast<std::size_t>(numbers[a])]);
                }
            }
        }
        ASSERT_EQ(r.GetNA(), static_cast<int>(table.atoms.Size()));
        ASSERT_EQ(r.NComponents(), static_cast<int>(roles.size()));
        ASSERT_EQ(r.NumSteps(), 1);
        for (int k = 0; k < r.NComponents(); ++k) {
            EXPECT_EQ(r.IsReactantComponent(k), roles[static_cast<std::size_t>(k)] == 1) << "component " << k;
            EXPECT_EQ(r.IsProductComponent(k), roles[static_cast<std::size_t>(k)] == 2) << "component " << k;
        }

        std::vector<int> rdkitNumbers;
        for (std::size_t a = 0; a < table.atoms.Size(); ++a)
            rdkitNumbers.push_back(table.atoms.Int(a, "map"));
        mkSetAtomMapFromNumbers(std::vector<std::int32_t>(rdkitNumbers.begin(), rdkitNumbers.end()), r);
        std::vector<std::int32_t> ours;
        mkReactionAtomMapNumbers(r, ours);
        EXPECT_EQ(Groups(std::vector<int>(ours.begin(), ours.end())), Groups(rdkitNumbers));
        ExpectInvariants(r, "mapped");

        const std::string centre = Text(SetMembers(r.GetCenterAtoms(0)));
        const std::string reacting = Text(table.Ints("reacting"));
        EXPECT_EQ(r.m_rxnCenterFlags, 274u);
        auto it = listed.find(table.name);
        if (it == listed.end()) {
            EXPECT_EQ(centre, reacting);
        } else {
            seenListed.insert(table.name);
            EXPECT_EQ(centre, it->second.first) << "listed as ours";
            EXPECT_EQ(reacting, it->second.second) << "listed as RDKit's";
        }
        ExpectInvariants(r, "perceived");
    }
    EXPECT_EQ(seenListed.size(), listed.size()) << "a listed reaction is missing from the table";
}
