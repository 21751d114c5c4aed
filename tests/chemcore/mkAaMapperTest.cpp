// The reaction atom mapper on a fake clock: textbook reactions against their hand-made maps, identity,
// known partial maps, renumbering, versions and steps, keys and labels, and the time limit.
#include "chemcore/mapper/mkAaMapper.h"

#include "chemcore/mapper/AaMapperImpl.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkReaction.h"
#include "compat/clock/Clock.h"
#include "mkReactionTestSupport.h"
#include "tests/support/MoleculeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>

namespace {

// Processor time that advances by a millisecond at every reading, so that a search meets its budget after
// a known number of steps whatever the machine.
class TickingSource : public compat::clock::ManualSource {
public:
    compat::clock::ProcessTimes ProcessCpu() override {
        cpu.user += 10000;
        return cpu;
    }
};

class AaMapperTest : public ::testing::Test {
protected:
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scope{clock};
};

using Pairs = std::set<std::pair<int, int>>;

// The map as (reactant atom, product atom) pairs.
Pairs MapOf(const mkReaction& r) {
    Pairs pairs;
    for (int a = 0; a < r.GetNA(); ++a) {
        const mkSet& partners = r.GetMappedAtoms(a);
        for (int b = partners.Next(-1); b >= 0; b = partners.Next(b))
            if (r.IsReactantComponent(r.FindComponent(a)) && r.IsProductComponent(r.FindComponent(b)))
                pairs.insert({a, b});
    }
    return pairs;
}

// The bonds a map implies are made, broken or changed in order: reactant bonds whose image is missing or of
// another order, and product bonds that no reactant bond becomes. Two bonds the perception finds
// delocalised have the same order, as the reaction centre reads them (mkReaction::SameBondOrder). Maps that
// differ only by the symmetry of a side imply the same count.
int ChangedBonds(mkReaction& r, const Pairs& map) {
    std::map<int, int> image;
    for (const auto& [a, b] : map)
        image[a] = b;
    std::map<std::pair<int, int>, int> products;
    for (int b = 0; b < r.GetNB(); ++b) {
        const mkBond* bond = r.GetBond(b);
        if (r.IsProductComponent(r.FindComponent(bond->m_iatm1)))
            products[std::minmax(bond->m_iatm1, bond->m_iatm2)] = b;
    }
    int changed = 0;
    for (int b = 0; b < r.GetNB(); ++b) {
        const mkBond* bond = r.GetBond(b);
        if (!r.IsReactantComponent(r.FindComponent(bond->m_iatm1))) continue;
        auto i1 = image.find(bond->m_iatm1), i2 = image.find(bond->m_iatm2);
        if (i1 == image.end() || i2 == image.end()) {
            ++changed;
            continue;
        }
        auto found = products.find(std::minmax(i1->second, i2->second));
        if (found == products.end()) {
            ++changed;
            continue;
        }
        if (!r.SameBondOrder(r.GetPercep(), b, found->second)) ++changed;
        products.erase(found);
    }
    return changed + static_cast<int>(products.size());
}

// A reaction of the table's components in order (atoms keep their table numbers); with map the table's
// map numbers become the reaction's map.
void BuildFromTable(const moltable::Molecule& table, mkReaction& r, bool map) {
    const std::vector<int> roles = table.Ints("roles");
    r.Clear();
    for (std::size_t k = 0; k < roles.size(); ++k) {
        mkMolecule part;
        moltable::Build(table, part, static_cast<int>(k));
        const bool plus = k > 0 && roles[k - 1] == roles[k];
        r.AddComponent(part, kmkFragmentMove, nullptr, nullptr, nullptr, 0, roles[k] == 1, roles[k] == 2,
                       plus);
    }
    if (map) {
        std::vector<std::int32_t> numbers;
        for (std::size_t a = 0; a < table.atoms.Size(); ++a)
            numbers.push_back(table.atoms.Int(a, "map"));
        mkSetAtomMapFromNumbers(numbers, r);
    }
}

const moltable::Molecule& Table(const std::string& name) {
    static const std::vector<moltable::Molecule> tables =
        moltable::LoadFile(moltable::DataFile("reactions.tsv"));
    for (const moltable::Molecule& t : tables)
        if (t.name == name) return t;
    throw std::runtime_error("no reaction " + name);
}

TEST_F(AaMapperTest, TextbookCentres) {
    // Fischer esterification: CH3C(=O)OH + CH3OH -> CH3C(=O)OCH3 + H2O. With implicit hydrogens the
    // acyl-oxygen and the alkyl-oxygen cleavage imply the same two bond changes; the acid's OH shares the
    // carbonyl surroundings of the ester oxygen, so the mapper takes the alkyl-oxygen one. The acyl part
    // and both methyl groups keep their places either way.
    mkReaction ester;
    BuildFromTable(Table("esterification"), ester, false);
    mkRunAaMapper(ester, nullptr, 0);
    const Pairs esterMap = MapOf(ester);
    EXPECT_EQ(esterMap, (Pairs{{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {5, 11}}));
    EXPECT_EQ(ChangedBonds(ester, esterMap), 2);
    EXPECT_TRUE(ester.MolFlags & kmkMolAutoAaMap);
    EXPECT_EQ(ester.m_rxnCenterVersion, 64);

    // SN2 on bromoethane: the carbon skeleton stays, Br leaves, O comes in.
    mkReaction sn2;
    BuildFromTable(Table("SN2"), sn2, false);
    mkRunAaMapper(sn2, nullptr, 0);
    const Pairs sn2Map = MapOf(sn2);
    for (const auto& pair : Pairs{{0, 4}, {1, 5}, {2, 7}, {3, 6}})
        EXPECT_TRUE(sn2Map.count(pair)) << pair.first << " " << pair.second;

    // Diels-Alder: every atom is mapped into the ring. The fewest changes lay the diene's second double
    // bond onto the ring's (four changed bonds); the pericyclic map changes six.
    mkReaction da;
    BuildFromTable(Table("Diels-Alder"), da, false);
    mkRunAaMapper(da, nullptr, 0);
    const Pairs daMap = MapOf(da);
    EXPECT_EQ(daMap.size(), 6u);
    EXPECT_EQ(ChangedBonds(da, daMap), 4);
    mkReaction daHand;
    BuildFromTable(Table("Diels-Alder"), daHand, true);
    EXPECT_EQ(ChangedBonds(daHand, MapOf(daHand)), 6);

    // Amide formation from an acid chloride: N to N, Cl to Cl, the carbonyl kept.
    mkReaction amide;
    BuildFromTable(Table("amide coupling"), amide, false);
    mkRunAaMapper(amide, nullptr, 0);
    const Pairs amideMap = MapOf(amide);
    for (const auto& pair : Pairs{{1, 6}, {2, 7}, {3, 9}, {4, 8}})
        EXPECT_TRUE(amideMap.count(pair)) << pair.first << " " << pair.second;
}

TEST_F(AaMapperTest, DirectionsFallIntoSectorsOfPiOver32) {
    // Each direction stands for the middle of its sector; a direction on a sector's edge falls into the
    // lower one, and the quadrant comes from the signs.
    const float w = static_cast<float>(std::numbers::pi / 32);
    const float pi = static_cast<float>(std::numbers::pi);
    const AaMapper_Impl::AngleQuantizer& q = AaMapper_Impl::AngleQuantizer::Instance();
    struct Case {
        float y, x, angle;
    } cases[] = {{0, 1, w / 2},
                 {std::tan(w), 1, w / 2},
                 {std::tan(1.5f * w), 1, 1.5f * w},
                 {-0.01f, 1, 2 * pi - w / 2},
                 {0.01f, -1, pi - w / 2},
                 {-0.01f, -1, pi + w / 2},
                 {1, 0, 15.5f * w}};
    for (const Case& c : cases)
        EXPECT_NEAR(q.Quantize(c.y, c.x), c.angle, 1e-5) << c.y << " " << c.x;
}

TEST_F(AaMapperTest, IdentityRenumberingAndResultOrder) {
    // Propanoic acid to itself: every atom to its own copy.
    const TestComponent acid{{6, 6, 6, 8, 8}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {2, 4, 1}}};
    mkReaction same;
    BuildReaction(same, {acid, acid}, {kRxnReactant, kRxnProduct});
    mkRunAaMapper(same, nullptr, 0);
    EXPECT_EQ(MapOf(same), (Pairs{{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}));

    // The product's atoms in another order: the same chemistry is found.
    const TestComponent shuffled{{8, 6, 8, 6, 6}, {{3, 4, 1}, {4, 1, 1}, {1, 0, 2}, {1, 2, 1}}};
    mkReaction renumbered;
    BuildReaction(renumbered, {acid, shuffled}, {kRxnReactant, kRxnProduct});
    mkRunAaMapper(renumbered, nullptr, 0);
    EXPECT_EQ(MapOf(renumbered), (Pairs{{0, 8}, {1, 9}, {2, 6}, {3, 5}, {4, 7}}));
}

TEST_F(AaMapperTest, TorsionsInThreeDimensionsChooseBetweenEquivalentMaps) {
    // 2-methylbutane to itself: its two methyls (atoms 0 and 4) are alike in the graph, so both maps imply
    // no change, and only the torsions about the 1-2 bond tell them apart. With the product's methyls
    // drawn the other way round the torsions pick the swapped map.
    const TestComponent isopentane{{6, 6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {1, 4, 1}}};
    const Point3D cis(-0.5, 1.4, 0.0), twisted(-0.5, -0.7, 1.2);
    struct Case {
        const char* name;
        bool swapMethyls;
        Pairs expected;
    } cases[] = {
        {"same drawing", false, {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}},
        {"methyls swapped", true, {{0, 9}, {1, 6}, {2, 7}, {3, 8}, {4, 5}}},
    };
    for (const Case& c : cases) {
        mkReaction r;
        BuildReaction(r, {isopentane, isopentane}, {kRxnReactant, kRxnProduct});
        for (int side = 0; side < 2; ++side) {
            const int o = 5 * side;
            const bool swap = side == 1 && c.swapMethyls;
            r.GetAtom(o + 0)->XYZ() = swap ? twisted : cis;
            r.GetAtom(o + 1)->XYZ() = Point3D(0.0, 0.0, 0.0);
            r.GetAtom(o + 2)->XYZ() = Point3D(1.5, 0.0, 0.0);
            r.GetAtom(o + 3)->XYZ() = Point3D(2.0, 1.4, 0.0);
            r.GetAtom(o + 4)->XYZ() = swap ? cis : twisted;
        }
        r.InvalidatePerception();
        mkRunAaMapper(r, nullptr, 0);
        EXPECT_EQ(MapOf(r), c.expected) << c.name;
    }
}

TEST_F(AaMapperTest, KnownPartialMapIsKeptAndCompleted) {
    // Ethanol to ethanol with the hand map pairing the carbons crosswise: the growth keeps it.
    const TestComponent ethanol{{6, 6, 8}, {{0, 1, 1}, {1, 2, 1}}};
    mkReaction r;
    BuildReaction(r, {ethanol, ethanol}, {kRxnReactant, kRxnProduct});
    r.LinkAtoms(2, 5);
    mkRunAaMapper(r, nullptr, 0);
    EXPECT_EQ(MapOf(r), (Pairs{{0, 3}, {1, 4}, {2, 5}}));

    // A known map in which two reactant atoms point to one product atom is reported; the sound pair is
    // kept, the redundant one dropped, and the mapping runs.
    mkReaction twice;
    BuildReaction(twice, {ethanol, ethanol}, {kRxnReactant, kRxnProduct});
    twice.LinkAtoms(0, 3);
    twice.LinkAtoms(1, 3);
    mkErr* reported = nullptr;
    mkErrReportHookFn previous = mkErrReportHook;
    static mkErr** sink = nullptr;
    sink = &reported;
    mkErrReportHook = [](mkErr* error, unsigned, int answer, void*) {
        if (!*sink) *sink = new mkErr(*error);
        return answer;
    };
    mkRunAaMapper(twice, nullptr, 0);
    mkErrReportHook = previous;
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->m_message, "KPM contains redundant entries");
    mkDeleteError(&reported);
    const Pairs map = MapOf(twice);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.count({2, 5}));
}

TEST_F(AaMapperTest, KeysLabelsAndVersions) {
    // An isotope never pairs with another mass; a charge or radical change may.
    const TestComponent co{{6, 8}, {{0, 1, 2}}};
    mkReaction isotopes;
    BuildReaction(isotopes, {co, co}, {kRxnReactant, kRxnProduct});
    isotopes.GetAtom(1)->m_mass = 18;
    isotopes.GetAtom(2)->m_charge = -1;
    isotopes.GetAtom(2)->m_radical = 2;
    mkRunAaMapper(isotopes, nullptr, 0);
    EXPECT_EQ(MapOf(isotopes), (Pairs{{0, 2}}));

    mkReaction labels;
    BuildReaction(labels, {co, co}, {kRxnReactant, kRxnProduct});
    labels.GetAtom(0)->m_label = "C1";
    mkRunAaMapper(labels, nullptr, 0);
    EXPECT_EQ(MapOf(labels), (Pairs{{1, 3}}));

    // Versions: a requested one wins and is quantized, else the stored one.
    const TestComponent c{{6}, {}};
    for (const auto& [requested, stored, expected] : std::vector<std::tuple<int, int, int>>{{0, 0, 64},
                                                                                            {10, 0, 22},
                                                                                            {23, 0, 23},
                                                                                            {32, 0, 23},
                                                                                            {33, 0, 44},
                                                                                            {50, 0, 45},
                                                                                            {99, 0, 64},
                                                                                            {0, 23, 23},
                                                                                            {50, 23, 45}}) {
        mkReaction r;
        BuildReaction(r, {c, c}, {kRxnReactant, kRxnProduct});
        r.m_rxnCenterVersion = static_cast<std::uint16_t>(stored);
        mkRunAaMapper(r, nullptr, static_cast<std::uint16_t>(requested));
        EXPECT_EQ(r.m_rxnCenterVersion, expected) << requested << " " << stored;
    }
}

TEST_F(AaMapperTest, StepsOfAThreeStageScheme) {
    // Ethane -> ethanol -> acetaldehyde: mapped step by step, the intermediate's atoms have a partner in
    // each neighbouring stage.
    const TestComponent ethane{{6, 6}, {{0, 1, 1}}}, ethanol{{6, 6, 8}, {{0, 1, 1}, {1, 2, 1}}},
        acetaldehyde{{6, 6, 8}, {{0, 1, 1}, {1, 2, 2}}};
    mkReaction steps;
    BuildReaction(steps, {ethane, ethanol, acetaldehyde},
                  {kRxnReactant, kRxnReactant | kRxnProduct, kRxnProduct});
    ASSERT_EQ(steps.NumRanges(), 3);
    mkRunAaMapper(steps, nullptr, 64);
    for (int a : {2, 3})
        EXPECT_EQ(steps.GetMappedAtoms(a).Count(), 2) << a;
    EXPECT_EQ(steps.GetMappedAtoms(4).Count(), 1);
    EXPECT_TRUE(steps.GetMappedAtoms(4).IsMember(7));

    // Version 44 maps the whole scheme at once: the intermediate belongs to neither side.
    mkReaction whole;
    BuildReaction(whole, {ethane, ethanol, acetaldehyde},
                  {kRxnReactant, kRxnReactant | kRxnProduct, kRxnProduct});
    mkRunAaMapper(whole, nullptr, 44);
    EXPECT_EQ(MapOf(whole), (Pairs{{0, 5}, {1, 6}}));
    EXPECT_TRUE(whole.GetMappedAtoms(2).IsEmpty());
}

TEST_F(AaMapperTest, TheReactionsAutomaticMappingRunsTheMapper) {
    mkReaction r;
    BuildFromTable(Table("ketone reduction"), r, false);
    EXPECT_FALSE(r.HasAtomMap());
    r.PerceiveReactionCenter();
    EXPECT_EQ(MapOf(r).size(), 4u);
    EXPECT_TRUE(r.GetCenterAtoms(0).IsMember(1));
}

// A chain of n carbons ending in an alcohol, oxidised to the aldehyde.
void LongChain(mkReaction& r, int n) {
    TestComponent alcohol, aldehyde;
    for (int i = 0; i < n; ++i) {
        alcohol.elements.push_back(6);
        if (i > 0) alcohol.bonds.push_back({i - 1, i, 1});
    }
    alcohol.elements.push_back(8);
    alcohol.bonds.push_back({n - 1, n, 1});
    aldehyde = alcohol;
    aldehyde.bonds.back().order = 2;
    BuildReaction(r, {alcohol, aldehyde}, {kRxnReactant, kRxnProduct});
}

TEST_F(AaMapperTest, LargeReactionEndsInItsLimit) {
    TickingSource ticking;
    compat::clock::ScopedSource scoped(ticking);
    mkReaction r;
    LongChain(r, 3000);
    mkRunAaMapper(r, nullptr, 0);
    // The fragment search stops at its budget and the quick pass at its fresh one: about 2.8 s of
    // (ticking) processor time, a reading per growth step, nowhere near the steps a full search takes.
    const std::uint64_t spentMs = ticking.cpu.user / 10000;
    EXPECT_LT(spentMs, 4000u);
    EXPECT_GT(MapOf(r).size(), 0u);
}

TEST_F(AaMapperTest, AThrowingLimitLeavesNothingWritten) {
    TickingSource ticking;
    compat::clock::ScopedSource scoped(ticking);
    mkReaction r;
    LongChain(r, 400);
    hvTimeout limit(50, true, hvTimer::kProcessTime);
    EXPECT_THROW(mkRunAaMapper(r, &limit, 0), hvTimer::Timeout);
    EXPECT_FALSE(r.HasAtomMap());
}

TEST_F(AaMapperTest, TextbookMapsOfTheTable) {
    // Every reaction of the table mapped from scratch maps as many atoms as the hand-made map and implies
    // as many changed bonds (a map that differs only by a side's symmetry counts the same), except those
    // listed with the reason.
    std::map<std::string, std::string> listed;
    std::ifstream in(moltable::DataFile("mapper_differences.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') listed[line.substr(0, line.find('\t'))] = line;
    ASSERT_FALSE(listed.empty());
    const auto tables = moltable::LoadFile(moltable::DataFile("reactions.tsv"));
    for (const moltable::Molecule& table : tables) {
        mkReaction hand, ours;
        BuildFromTable(table, hand, true);
        BuildFromTable(table, ours, false);
        mkRunAaMapper(ours, nullptr, 0);
        const Pairs ourMap = MapOf(ours), handMap = MapOf(hand);
        EXPECT_EQ(ourMap.size(), handMap.size()) << table.name;
        const bool same = ChangedBonds(ours, ourMap) == ChangedBonds(hand, handMap);
        auto entry = listed.find(table.name);
        if (entry == listed.end()) {
            EXPECT_TRUE(same) << table.name;
        } else {
            EXPECT_FALSE(same) << table.name << " is listed but agrees";
            listed.erase(entry);
        }
    }
    EXPECT_TRUE(listed.empty()) << listed.begin()->first;
}

} // namespace
