// Formulas and masses of real molecules against RDKit's CalcMolFormula, MolWt and CalcExactMolWt
// (tests/data/molecules/formulas.tsv), with the differences listed in formula_differences.txt.
#include "chemcore/formula/mkFormula.h"

#include "chemcore/objects/mkMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "tests/support/MoleculeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>

namespace {

// One listed difference: the molecule's source, what differs (formula, molwt, exactmw) and why.
std::map<std::string, std::string> ListedDifferences() {
    std::map<std::string, std::string> listed;
    std::ifstream in(moltable::DataFile("formula_differences.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The first two tab-separated columns, with the tab between them, form the key that the
        // test rebuilds from table.source and the checked field. The rest of the line is the
        // reason. Without a second tab the whole line becomes the key.
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        listed[line.substr(0, second)] = line.substr(second + 1);
    }
    return listed;
}

TEST(mkFormulaData, FormulasAndMassesAgreeWithRdkit) {
    const std::vector<moltable::Molecule> molecules = moltable::LoadFile(moltable::DataFile("formulas.tsv"));
    ASSERT_GT(molecules.size(), 400u);
    // RDKit's atomic weights, to bound the average-mass difference by the two tables' differences.
    std::map<int, double> rdkitWeights;
    // The first row supplies words such as "6:12.011", which becomes rdkitWeights[6] = 12.011, so
    // the comparison loop starts at row 1.
    for (const std::string& word : molecules.front().answers.at("weights")) {
        const auto colon = word.find(':');
        double weight = 0;
        int z = 0;
        ASSERT_TRUE(hv::ScanStrict(word.substr(0, colon), z) &&
                    hv::ScanStrict(word.substr(colon + 1), weight));
        rdkitWeights[z] = weight;
    }

    auto listed = ListedDifferences();
    // An unlisted pair must agree and a listed pair must still differ, so a stale entry fails too.
    // Entries are erased once met, and whatever stays in the map at the end matched no check.
    auto expect = [&](bool same, const moltable::Molecule& table, const std::string& what,
                      const std::string& detail) {
        auto entry = listed.find(table.source + "\t" + what);
        if (entry == listed.end()) {
            EXPECT_TRUE(same) << table.name << " (" << table.source << ") " << what << ": " << detail;
        } else {
            EXPECT_FALSE(same) << table.source << " is listed for " << what << " but agrees";
            listed.erase(entry);
        }
    };

    int compared = 0;
    for (std::size_t m = 1; m < molecules.size(); ++m) {
        const moltable::Molecule& table = molecules[m];
        mkMolecule mol;
        moltable::Build(table, mol);
        mkFormula formula(mol, true);
        const std::string rdkit = table.answers.at("formula").at(0);
        const std::string ours = formula.GetText();
        expect(ours == rdkit, table, "formula", "ours " + ours + ", RDKit " + rdkit);

        double molwt = 0, exactmw = 0;
        ASSERT_TRUE(hv::ScanStrict(table.answers.at("molwt").at(0), molwt));
        ASSERT_TRUE(hv::ScanStrict(table.answers.at("exactmw").at(0), exactmw));
        // Average mass: the two element tables may differ per element by what their masses differ.
        double tolerance = 1e-5, mainIsotopes = 0;
        const int d = formula.GetCount(kmkElemDeuterium), t = formula.GetCount(kmkElemTritium);
        for (int e = 1; e <= 111; ++e) {
            // The hydrogen count includes deuterium and tritium, so they are taken out here: CH2D2
            // has a count of 4 and d = 2, which leaves n = 2. Their own masses are added after the
            // loop.
            const int n = formula.GetCount(e) - (e == 1 ? d + t : 0);
            if (n == 0) continue;
            const double own = mkFormula::GetElementMass(e).GetValue();
            // Two carbons whose table masses differ by 0.001 widen the limit by 0.002. The
            // absolute count keeps a negative count from narrowing it.
            tolerance += std::abs(n) * std::abs(own - rdkitWeights[e]);
            mainIsotopes += n * hv::hvElement::GetMainIsotopeMass(&hv::gPeriodicTable->GetElementByIndex(e));
        }
        mainIsotopes += d * mkFormula::GetElementMass(kmkElemDeuterium).GetValue() +
                        t * mkFormula::GetElementMass(kmkElemTritium).GetValue();
        const double average = formula.GetMolecularMass().GetValue();
        expect(std::abs(average - molwt) <= tolerance, table, "molwt",
               "ours " + std::to_string(average) + ", RDKit " + std::to_string(molwt));
        expect(std::abs(mainIsotopes - exactmw) <= 1e-5, table, "exactmw",
               "ours " + std::to_string(mainIsotopes) + ", RDKit " + std::to_string(exactmw));
        ++compared;
    }
    // The weights row is not compared, so this needs at least 402 rows, one more than the size
    // check at the top demands.
    EXPECT_GT(compared, 400);
    // The message is built only on failure, so begin() is dereferenced only when an entry is left.
    EXPECT_TRUE(listed.empty()) << "listed but not in the table: " << listed.begin()->first;
}

} // namespace
