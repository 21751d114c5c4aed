/*
 * Checks the residue template tables by building each molecule twice. The four-character topology
 * texts and the SMILES strings are both turned into a Graph, and the sorted, name-free Keys of the
 * two graphs must be equal. Amino acid topologies cover only the side chain, so the test supplies
 * the backbone first; base topologies start at a sugar carbon, which is removed before comparing.
 * Further tests cover the lookup by residue name and the alternative nucleotide atom names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/groups/ResidueTemplate.h"

namespace {

TEST(ResidueTemplateTest, LookUp) {
    struct Case {
        const char* name;
        // The row is compared by address, and nullptr means that the lookup must fail.
        const ResidueTemplate* row;
    };
    const std::vector<Case> cases = {
        {"ALA", &gAminoAcidTemplates[0]},
        {"ala", &gAminoAcidTemplates[0]},
        {"VAL", &gAminoAcidTemplates[kAminoAcidTemplateCount - 1]},
        {"  A", &gNucleotideTemplates[0]},
        {"  U", &gNucleotideTemplates[kNucleotideTemplateCount - 1]},
        {" +U", &gNucleotideTemplates[kNucleotideTemplateCount - 1]},
        {" -u", &gNucleotideTemplates[kNucleotideTemplateCount - 1]},
        {"UNK", nullptr},
        {"A", nullptr}, // other lengths are not looked up here
        {"ALA1", nullptr},
        {"", nullptr},                     // the end rows' empty code never matches
        {"+ U", nullptr},                  // only a "+" after a leading blank is turned into a blank
        {" DA", &gNucleotideTemplates[0]}, // the DNA names of current files
        {" dt", &gNucleotideTemplates[3]},
        {" DU", &gNucleotideTemplates[kNucleotideTemplateCount - 1]},
        {" DX", nullptr},
        {"DA ", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindResidueTemplate(c.name), c.row) << '"' << c.name << '"';
    // The row just past the counted ones is readable and has letter 0, so it marks the end of the
    // table without being part of the count.
    EXPECT_EQ(gAminoAcidTemplates[kAminoAcidTemplateCount].letter, 0);
    EXPECT_EQ(gNucleotideTemplates[kNucleotideTemplateCount].letter, 0);
}

// Heavy-atom graph. Each atom is described by its element and, for each bond, the neighbour's element and
// degree and the bond order: enough to tell apart the double-bond placements of these small rings.
struct Graph {
    // AddBond enters a bond in the lists of both atoms, so the length of a list is the number of
    // neighbours of that atom.
    std::map<std::string, std::vector<std::pair<std::string, int>>> bonds; // name -> (neighbour, order)
    std::map<std::string, char> element;
    // Adding a known name again changes nothing and keeps its bonds; this lets a topology path
    // return to an earlier atom to branch or close a ring.
    void AddAtom(const std::string& name, char e) {
        bonds[name];
        element.emplace(name, e);
    }
    void AddBond(const std::string& a, const std::string& b, int order) {
        bonds[a].emplace_back(b, order);
        bonds[b].emplace_back(a, order);
    }
    // The entries in the neighbours' lists must go as well: Keys looks up every neighbour with
    // at() and would throw on a name that no longer exists. It also lowers the neighbours'
    // degrees.
    void RemoveAtom(const std::string& name) {
        for (const auto& [other, order] : bonds[name]) {
            auto& list = bonds[other];
            list.erase(
                std::remove_if(list.begin(), list.end(), [&](const auto& b) { return b.first == name; }),
                list.end());
        }
        bonds.erase(name);
        element.erase(name);
    }
    // Atom names are left out, so graphs with different naming can be compared. In alanine the
    // carboxyl carbon, bonded to CA, O and OXT, gives "C C3- O1- O1=". Sorting the parts and then
    // the keys removes the influence of insertion order.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& [name, list] : bonds) {
            std::vector<std::string> parts;
            for (const auto& [other, order] : list)
                parts.push_back(std::string(1, element.at(other)) + std::to_string(bonds.at(other).size()) +
                                (order == 2 ? "=" : "-"));
            std::sort(parts.begin(), parts.end());
            std::string key(1, element.at(name));
            for (const std::string& part : parts)
                key += " " + part;
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

// The heavy atoms of a SMILES of the organic subset (no charges, single-letter elements, "[H]").
Graph ParseSmiles(const std::string& smiles) {
    Graph g;
    std::vector<std::string> branch;
    std::map<char, std::pair<std::string, int>> rings;
    std::string previous;
    int order = 1, count = 0;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
        const char ch = smiles[i];
        if (ch == '(') {
            // The atom before the bracket is restored at the closing one: in "CC(=O)O" both
            // oxygens are bonded to the second carbon.
            branch.push_back(previous);
        } else if (ch == ')') {
            previous = branch.back();
            branch.pop_back();
        } else if (ch == '=') {
            order = 2;
        } else if (ch >= '1' && ch <= '9') {
            auto open = rings.find(ch);
            if (open == rings.end()) {
                rings[ch] = {previous, order};
            } else {
                // The bond order may stand at either end of the ring closure, so the larger one
                // counts: "C=1CC1" closes with order 2. Erasing the entry frees the digit for
                // another ring.
                g.AddBond(open->second.first, previous, std::max(order, open->second.second));
                rings.erase(open);
            }
            order = 1;
        } else if (ch == '[') {
            // previous stays as it is, so the next atom is bonded to the one before the hydrogen.
            i = smiles.find(']', i); // a bracketed hydrogen: not a heavy atom
            order = 1;
        } else {
            // The running number only keeps the names unique.
            const std::string name = std::string(1, ch) + std::to_string(count++);
            g.AddAtom(name, ch);
            if (!previous.empty()) g.AddBond(previous, name, order);
            previous = name;
            order = 1;
        }
    }
    EXPECT_TRUE(rings.empty() && branch.empty()) << smiles;
    return g;
}

// Adds the topology's atoms and bonds, checking its unit structure; returns the first name.
std::string AddTopology(Graph& g, const std::string& topology) {
    // A unit is a three-character name and a connector. The last connector may be a blank or be
    // left out, hence the remainder of 0 or 3.
    EXPECT_TRUE(topology.size() % 4 == 0 || topology.size() % 4 == 3) << topology;
    std::string first, previous;
    int order = 0;
    for (std::size_t i = 0; i + 3 <= topology.size(); i += 4) {
        std::string name = topology.substr(i, 3);
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_FALSE(name.empty()) << topology;
        if (first.empty()) first = name;
        // After a comma no bond is drawn and a new path starts, which must begin at an atom
        // already in the graph, or it would be left unconnected.
        if (!previous.empty() && order == 0) {
            EXPECT_TRUE(g.bonds.count(name)) << "path from an unnamed atom in " << topology;
        }
        g.AddAtom(name, name[0]);
        if (order > 0) g.AddBond(previous, name, order);
        const char connector = i + 3 < topology.size() ? topology[i + 3] : ' ';
        const bool last = i + 4 >= topology.size();
        if (last) {
            EXPECT_EQ(connector, ' ') << topology;
        } else {
            EXPECT_TRUE(connector == '-' || connector == '=' || connector == ',') << topology;
        }
        // A comma gives 0, so the next name is not bonded to this one.
        order = connector == '-' ? 1 : connector == '=' ? 2 : 0;
        previous = name;
    }
    return first;
}

// Every key of the nucleotide texts that current files name otherwise has its other name, and no other key
// has one.
TEST(ResidueTemplateTest, NucleotideAtomAliases) {
    // An empty value means the key must occur in the texts but has no other name.
    const std::map<std::string, std::string> expected = {
        {"P  ", ""},    {"O5*", "O5'"}, {"C5*", "C5'"}, {"C4*", "C4'"}, {"O4*", "O4'"}, {"C1*", "C1'"},
        {"C2*", "C2'"}, {"C3*", "C3'"}, {"O1P", "OP1"}, {"O2P", "OP2"}, {"O2*", "O2'"}, {"O3*", "O3'"},
        {"C5M", "C7 "}, {"N9 ", ""},    {"C5 ", ""},    {"O2 ", ""},    {"N1 ", ""},
    };
    std::string text = kNucleotideBackboneTopology;
    // The comma takes the connector's place, so stepping by 4 stays aligned only if each text
    // before it ends right after a three-character name.
    for (int row = 0; row < kNucleotideTemplateCount; ++row)
        (text += ',') += gNucleotideTemplates[row].topology;
    std::set<std::string> seen;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        std::string key = text.substr(at, 3);
        key.resize(3, ' ');
        // There is no room for a terminating zero, so the string is built with an explicit length
        // of 3.
        char alias[3];
        const std::string named = NucleotideAtomAlias(key, alias) ? std::string(alias, 3) : std::string();
        if (expected.count(key))
            EXPECT_EQ(named, expected.at(key)) << key;
        else
            EXPECT_EQ(named, "") << key;
        seen.insert(key);
    }
    for (const auto& [key, alias] : expected)
        EXPECT_TRUE(seen.count(key)) << key;
}

TEST(ResidueTemplateTest, AminoAcidTopologyMatchesSmiles) {
    for (int row = 0; row < kAminoAcidTemplateCount; ++row) {
        const ResidueTemplate& t = gAminoAcidTemplates[row];
        Graph topology;
        // The backbone includes the OXT of the free acid, because the SMILES is compared as a
        // whole molecule.
        for (const char* name : {"N", "CA", "C", "O", "OXT"})
            topology.AddAtom(name, name[0]);
        topology.AddBond("N", "CA", 1);
        topology.AddBond("CA", "C", 1);
        topology.AddBond("C", "O", 2);
        topology.AddBond("C", "OXT", 1);
        const std::string first = AddTopology(topology, t.topology);
        // An empty topology, as for GLY, adds nothing and returns no first name.
        if (*t.topology) {
            EXPECT_EQ(first, "CA") << t.code;
        }
        EXPECT_EQ(topology.Keys(), ParseSmiles(t.smiles).Keys()) << t.code;
        EXPECT_EQ(FindResidueTemplate(t.code), &t);
    }
    EXPECT_STREQ(FindResidueTemplate("GLY")->topology, "");
    // The skipped 16 characters are four units; the path then ends at the backbone N, which closes
    // the proline ring.
    EXPECT_STREQ(FindResidueTemplate("PRO")->topology + std::string("CA -CB -CG -CD -").size(), "N  ");
}

TEST(ResidueTemplateTest, BaseTopologyMatchesSmiles) {
    for (int row = 0; row < kNucleotideTemplateCount; ++row) {
        const ResidueTemplate& t = gNucleotideTemplates[row];
        Graph topology;
        const std::string first = AddTopology(topology, t.topology);
        EXPECT_EQ(first, "C1*") << t.code;
        // The sugar carbon is not part of the base: drop it and its bond.
        topology.RemoveAtom("C1*");
        EXPECT_EQ(topology.Keys(), ParseSmiles(t.smiles).Keys()) << t.code;
        EXPECT_EQ(t.code[0], ' ');
        EXPECT_EQ(t.code[2], t.letter);
    }
}

} // namespace
