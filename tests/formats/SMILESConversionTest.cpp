/*
 * Checks what SMILES text becomes in two object models. For the exchange document, SMILESParser
 * builds a graph and SMILESReader turns it into pages, fragments, nodes, bonds and reaction steps;
 * for the core, SMILESToMolecule returns an mkMolecule or reports through an error destination.
 * Small helpers run either path and fetch the children to compare. The structure, stereo and
 * reaction hooks are process-wide, so a test that sets one has to put it back before the next test
 * runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESReader.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLCoreHooks.h"

namespace {

std::unique_ptr<PLXDocument> Document(const char* text) {
    SMILESParser graph(text);
    return std::unique_ptr<PLXDocument>(SMILESReader::ToPLXDocument(graph));
}

// The cast is unchecked, so T has to be the class that belongs to the tag. The pointers stay owned
// by the parent and are valid only while its document lives; a temporary document lasts to the end
// of the full expression.
template <class T> std::vector<T*> Children(const PLXObject& parent, std::uint16_t tag) {
    std::vector<T*> out;
    for (auto [it, end] = parent.GetChildrenByTag(tag); it != end; ++it)
        out.push_back(static_cast<T*>(it->second));
    return out;
}

const PLXPage& PageOf(const PLXDocument& d) {
    return *Children<PLXPage>(d, PLXPage::kTag).at(0);
}

std::string LabelOf(const PLXNode& node) {
    auto texts = Children<PLXText>(node, kPLXTextTag);
    return texts.empty() ? std::string() : texts[0]->text.text;
}

// IDs run through the atoms, skip one, run through the bonds, skip one, and then go to the
// fragment. For "OCN" that is nodes 1 to 3, bonds 5 and 6, fragment 8. The bond IDs expected in
// the stereo checks further down rest on this numbering.
TEST(SMILESToDocument, NumbersObjectsAndFragments) {
    auto d = Document("OCN");
    auto fragments = Children<PLXFragment>(PageOf(*d), kPLXFragmentTag);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0]->GetID(), 8u);
    std::vector<std::uint32_t> ids;
    for (auto* n : Children<PLXNode>(*fragments[0], kPLXNodeTag))
        ids.push_back(n->GetID());
    for (auto* b : Children<PLXBond>(*fragments[0], kPLXBondTag))
        ids.push_back(b->GetID());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 5, 6}));
    // Without a reaction, unconnected components share a single fragment.
    EXPECT_EQ(Children<PLXFragment>(PageOf(*Document("O.N")), kPLXFragmentTag).size(), 1u);
}

TEST(SMILESToDocument, ReactionSteps) {
    auto products = Document("N>>O");
    auto steps = Children<PLXReactionStep>(PageOf(*products), PLXReactionStep::kTag);
    ASSERT_EQ(steps.size(), 1u);
    // Two atoms take 1 and 2, the two skipped IDs are 3 and 4, the step gets 5, and the reactant
    // and product fragments follow as 6 and 7. An agent atom shifts all of this by one.
    EXPECT_EQ(steps[0]->GetID(), 5u);
    EXPECT_EQ(steps[0]->reactants, (PLXIDList{6}));
    EXPECT_EQ(steps[0]->products, (PLXIDList{7}));
    EXPECT_TRUE(steps[0]->objectsAboveArrow.empty());
    auto agentDocument = Document("N>O>F");
    auto agents = Children<PLXReactionStep>(PageOf(*agentDocument), PLXReactionStep::kTag);
    EXPECT_EQ(agents[0]->GetID(), 6u);
    EXPECT_EQ(agents[0]->reactants, (PLXIDList{7}));
    EXPECT_EQ(agents[0]->objectsAboveArrow, (PLXIDList{8}));
    EXPECT_EQ(agents[0]->products, (PLXIDList{9}));
    auto mappedDocument = Document("[NH3:1]O>>[NH2:1]O");
    auto mapped = Children<PLXReactionStep>(PageOf(*mappedDocument), PLXReactionStep::kTag);
    ASSERT_EQ(mapped[0]->atomMap.size(), 1u);
    // The pair holds node IDs, not map numbers: the nitrogens are nodes 1 and 3. The oxygens carry
    // no map number and give no pair.
    EXPECT_EQ(mapped[0]->atomMap[0], (PLXAtomMapPair{1, 3}));
    auto threeDocument = Document("[NH3:1]O>>[NH2:1][OH:1]");
    auto three = Children<PLXReactionStep>(PageOf(*threeDocument), PLXReactionStep::kTag);
    // Map number 1 stands on two product atoms, so it names no unique partner and no pair is made.
    EXPECT_TRUE(three[0]->atomMap.empty());
    // A ring closure across the separator has no component to live in.
    SMILESParser across("C1>>C1");
    // The parser accepts this text, so it is built outside the check: the throw has to come from
    // the conversion.
    EXPECT_THROW(SMILESReader::ToPLXDocument(across), ffSMILESError);
}

TEST(SMILESToDocument, NodesAndBonds) {
    auto nodeOf = [](const PLXDocument& d, std::size_t i) {
        return Children<PLXNode>(*Children<PLXFragment>(PageOf(d), kPLXFragmentTag)[0], kPLXNodeTag).at(i);
    };
    auto star = Document("*");
    EXPECT_EQ(nodeOf(*star, 0)->nodeType, 0);
    EXPECT_EQ(LabelOf(*nodeOf(*star, 0)), "A");
    auto r = Document("[R1]");
    EXPECT_EQ(nodeOf(*r, 0)->nodeType, 0);
    EXPECT_EQ(LabelOf(*nodeOf(*r, 0)), "R1");
    // A lone carbon shows "CH4" and stays a carbon atom, so that InChI and the other writers know it.
    auto methane = Document("C");
    EXPECT_EQ(nodeOf(*methane, 0)->nodeType, 1);
    EXPECT_EQ(nodeOf(*methane, 0)->element, 6);
    EXPECT_EQ(LabelOf(*nodeOf(*methane, 0)), "CH4");
    // A bare C keeps 0xFFFF, and so does the chiral [C@H] below, while [NH4+] and [O-] store their
    // counts, 4 and 0.
    EXPECT_EQ(nodeOf(*methane, 0)->numHydrogens, 0xFFFF);
    auto ammonium = Document("[NH4+]");
    EXPECT_EQ(nodeOf(*ammonium, 0)->element, 7);
    EXPECT_EQ(nodeOf(*ammonium, 0)->numHydrogens, 4);
    EXPECT_EQ(nodeOf(*ammonium, 0)->charge, 1 << 24);
    EXPECT_EQ(nodeOf(*Document("[O-]"), 0)->numHydrogens, 0);
    auto list = Document("[C,N]");
    EXPECT_EQ(nodeOf(*list, 0)->nodeType, 2);
    EXPECT_EQ(nodeOf(*list, 0)->elementList, (std::vector<std::uint16_t>{6, 7}));
    auto centre = Document("F[C@H](Cl)Br");
    const PLXNode* c = nodeOf(*centre, 1);
    EXPECT_EQ(c->geometry, 7);
    // With four atoms the bonds to F, Cl and Br are 6, 7 and 8 in text order. The hydrogen has no
    // bond of its own and is entered as 0.
    EXPECT_EQ(c->bondOrdering, (PLXIDList{6, 8, 7, 0})); // F, Br, Cl, then the hydrogen
    EXPECT_EQ(c->numHydrogens, 0xFFFF);
    auto trans = Document("F/C=C/F");
    auto bonds = Children<PLXBond>(*Children<PLXFragment>(PageOf(*trans), kPLXFragmentTag)[0], kPLXBondTag);
    EXPECT_EQ(bonds[1]->order, 2);
    // Two slots for each end of the double bond: F bonds 6 and 8 take the first slot of their
    // pair, and 0 fills the place where no bond was written.
    EXPECT_EQ(bonds[1]->circularOrdering, (PLXIDList{6, 0, 8, 0}));
    EXPECT_EQ(bonds[0]->order, 1);
    auto aromatic = Document("c1ncncn1");
    for (auto* b :
         Children<PLXBond>(*Children<PLXFragment>(PageOf(*aromatic), kPLXFragmentTag)[0], kPLXBondTag)) {
        EXPECT_EQ(b->order, 128);
        EXPECT_EQ(b->display, 1);
        EXPECT_EQ(b->display2, 1);
    }
    auto degree = Document("[CH2;D2]");
    EXPECT_EQ(nodeOf(*degree, 0)->substituentValue, 2);
}

// The caller owns the result. It is null on failure unless the destination is the throwing one,
// and by default the error itself is discarded.
mkMolecule* Read(const std::string& text, int options = 0, mkErrDest errors = kmkErrDest_Discard) {
    return SMILESToMolecule(text, options, nullptr, nullptr, errors);
}

TEST(SMILESToCore, AtomsAndBonds) {
    std::unique_ptr<mkMolecule> no(Read("NO"));
    ASSERT_TRUE(no);
    EXPECT_EQ(no->GetNA(), 2);
    EXPECT_EQ(no->GetNB(), 1);
    EXPECT_EQ(no->GetAtom(0)->m_labelHCount, -1);
    std::unique_ptr<mkMolecule> ammonium(Read("[NH4+]"));
    EXPECT_EQ(ammonium->GetAtom(0)->m_labelHCount, 4);
    EXPECT_EQ(ammonium->GetAtom(0)->m_charge, 1);
    // [CH4] stores no count, just like a bare atom, whereas [CH3], one hydrogen short of carbon's
    // four, stores its 3.
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("[CH4]"))->GetAtom(0)->m_labelHCount, -1);
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("[CH3]"))->GetAtom(0)->m_labelHCount, 3);
    // With kSMILESRadicals the hydrogens short of four become a radical value: one missing gives
    // 1, two missing give 3.
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("[CH3]", kSMILESRadicals))->GetAtom(0)->m_radical, 1);
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("[CH2]", kSMILESRadicals))->GetAtom(0)->m_radical, 3);
    std::unique_ptr<mkMolecule> ring(Read("c1ncncn1-c1ncncn1"));
    int deloc = 0;
    for (int b = 0; b < ring->GetNB(); ++b)
        deloc += ring->GetBond(b)->m_order == kmkOrderDeloc;
    // Bonds 0 to 5 and 7 to 12 are the two six-membered rings; bond 6 is the link written as "-",
    // which stays single between aromatic atoms.
    EXPECT_EQ(deloc, 12);
    EXPECT_EQ(ring->GetBond(6)->m_order, kmkOrderSingle);
    const struct {
        const char* text;
        int type;
    } types[] = {{"*", 220}, {"[Q]", 223}, {"[R1]", 229}, {"[C,N]", 221}};
    for (const auto& t : types)
        EXPECT_EQ(std::unique_ptr<mkMolecule>(Read(t.text))->GetAtom(0)->m_type, t.type) << t.text;
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("[R1]"))->GetAtom(0)->m_label, "R1");
    std::unique_ptr<mkMolecule> degree(Read("[CH2;D2]"));
    ASSERT_TRUE(degree->GetAtom(0)->IsQuery());
    EXPECT_EQ(static_cast<mkQueryAtom*>(degree->GetAtom(0))->m_qSubCountRange, (mkRange{2, 2}));
    // The open bond gets an added atom in front, of the same type 220 as "*", so the double bond
    // survives as bond 0.
    std::unique_ptr<mkMolecule> padded(Read("=O", kSMILESPadOpenBonds));
    EXPECT_EQ(padded->GetAtom(0)->m_type, 220);
    EXPECT_EQ(padded->GetBond(0)->m_order, kmkOrderDouble);
}

TEST(SMILESToCore, QueryBondsMakeAQueryMolecule) {
    // Order lists and ring or chain topologies become query bonds of a valid molecule; "any" alone stays a
    // plain bond.
    const struct {
        const char* text;
        int order;
        std::vector<int> orders;
        int topology;
    } cases[] = {{"C-,=C", kmkOrderList, {kmkOrderSingle, kmkOrderDouble}, kmkTopologyNone},
                 {"C=,-C", kmkOrderList, {kmkOrderSingle, kmkOrderDouble}, kmkTopologyNone},
                 {"C-,:C", kmkOrderList, {kmkOrderSingle, kmkOrderDeloc}, kmkTopologyNone},
                 {"C=,:C", kmkOrderList, {kmkOrderDouble, kmkOrderDeloc}, kmkTopologyNone},
                 {"C@C", kmkOrderAny, {}, kmkTopologyRing},
                 {"C-;@C", kmkOrderSingle, {}, kmkTopologyRing},
                 {"C-;!@C", kmkOrderSingle, {}, kmkTopologyChain}};
    for (const auto& c : cases) {
        mkErr* error = nullptr;
        std::unique_ptr<mkMolecule> m(Read(c.text, 0, mkHolderDest(error)));
        if (error) ADD_FAILURE() << c.text << ": " << error->m_message;
        mkDeleteError(&error);
        ASSERT_TRUE(m) << c.text;
        ASSERT_EQ(m->GetNB(), 1) << c.text;
        const mkBond* bond = m->GetBond(0);
        ASSERT_TRUE(bond->IsQuery()) << c.text;
        EXPECT_EQ(bond->m_order, c.order) << c.text;
        const mkQueryBond* query = static_cast<const mkQueryBond*>(bond);
        std::vector<int> orders;
        // Next() walks the set and turns negative at its end. The order in the text is not kept:
        // "C-,=C" and "C=,-C" must both list single before double.
        for (int o = query->m_qOrders.Next(); o >= 0; o = query->m_qOrders.Next(o))
            orders.push_back(o);
        EXPECT_EQ(orders, c.orders) << c.text;
        EXPECT_EQ(query->m_qBondTopology, c.topology) << c.text;
    }
    std::unique_ptr<mkMolecule> any(Read("C~C"));
    ASSERT_TRUE(any);
    EXPECT_EQ(any->GetBond(0)->m_order, kmkOrderAny);
}

TEST(SMILESToCore, StructureHookReplacesTheMolecule) {
    mkStructureHook = [](mkMolecule*, int operation, const mkSet*, const mkSet*, double*,
                         void*) -> mkMolecule* {
        if (operation != 3) return nullptr;
        auto* replacement = new mkMolecule();
        replacement->AppendAtom(mkNewAtom(7, 0, 0, 0));
        return replacement;
    };
    std::unique_ptr<mkMolecule> hooked(Read("CCO", kSMILESStructureHook));
    // Read while the hook is still installed, to show that the option and not the hook's presence
    // decides whether it is called.
    std::unique_ptr<mkMolecule> plain(Read("CCO"));
    mkStructureHook = nullptr;
    EXPECT_EQ(hooked->GetNA(), 1);
    EXPECT_EQ(plain->GetNA(), 3);
}

TEST(SMILESToCore, PositionsAndErrors) {
    std::vector<int> atomToPosition, positionToAtom;
    std::unique_ptr<mkMolecule> m(
        SMILESToMolecule("C[NH3+]", 0, &atomToPosition, &positionToAtom, kmkErrDest_Discard));
    // An atom's position is that of its symbol, not of its bracket: N stands at 2 in "C[NH3+]".
    // The reverse table has an entry for each of the seven characters, with -1 where no atom
    // symbol stands.
    EXPECT_EQ(atomToPosition, (std::vector<int>{0, 2}));
    EXPECT_EQ(positionToAtom, (std::vector<int>{0, -1, 1, -1, -1, -1, -1}));
    mkErr* error = nullptr;
    EXPECT_EQ(Read("N(=O", 0, mkHolderDest(error)), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->m_message,
              "Sorry, an error occurred while parsing SMILES string: parenthesis mismatch.");
    mkDeleteError(&error);
    EXPECT_THROW(Read("C[N", 0, kmkErrDest_Throw), mkErr2);
    EXPECT_EQ(Read("C1>>C1", 0, mkHolderDest(error)), nullptr);
    ASSERT_TRUE(error);
    mkDeleteError(&error);
}

// Fakes of the core's stereo models: slots in bond order, and a canonical order by ligand atom index.
bool FakeTetModel(mkMolecule& m, int atom, int, std::array<int, 4>& bonds) {
    // Slots without a bond stay -1. The k < 4 test in the loop keeps a fifth bond from being
    // written past the array.
    bonds = {-1, -1, -1, -1};
    std::size_t k = 0;
    for (int b = 0; b < m.GetNB() && k < 4; ++b)
        if (m.GetBond(b)->m_iatm1 == atom || m.GetBond(b)->m_iatm2 == atom) bonds[k++] = b;
    return true;
}

// Slots 0 and 1 belong to one end of the double bond, 2 and 3 to the other. Each pair is put in
// ascending order with a present ligand before a missing one, and each swap flips the descriptor.
// For example {5, 2, -1, 7} with descriptor 1 becomes {2, 5, 7, -1}: two swaps, so it is 1 again.
int FakeNormalize(mkMolecule&, int, std::array<int, 4>& ligands, int descriptor) {
    auto flip = [&descriptor] { descriptor = descriptor == 1 ? 2 : 1; };
    if (ligands[1] >= 0 && (ligands[0] < 0 || ligands[1] < ligands[0]))
        std::swap(ligands[0], ligands[1]), flip();
    if (ligands[3] >= 0 && (ligands[2] < 0 || ligands[3] < ligands[2]))
        std::swap(ligands[2], ligands[3]), flip();
    return descriptor;
}

class SMILESStereoToCore : public testing::Test {
protected:
    void SetUp() override {
        LinearGetCoreHooks().tetModelLigands = FakeTetModel;
        LinearGetCoreHooks().normalizeDoubleBond = FakeNormalize;
    }
    // Assigning a default-constructed set removes both fakes, so tests outside this fixture do not
    // run with them.
    void TearDown() override { LinearGetCoreHooks() = LinearCoreHooks{}; }
};

TEST_F(SMILESStereoToCore, DescriptorsFollowTheWrittenConfiguration) {
    const int a = std::unique_ptr<mkMolecule>(Read("F[C@H](Cl)Br"))->GetAtom(1)->GetNonGSter();
    const int b = std::unique_ptr<mkMolecule>(Read("F[C@@H](Cl)Br"))->GetAtom(1)->GetNonGSter();
    // The same atoms in the same order, the Br named through a ring closure: the configuration of b.
    const int c = std::unique_ptr<mkMolecule>(Read("F[C@H]1Cl.Br1"))->GetAtom(1)->GetNonGSter();
    EXPECT_TRUE((a == 1 && b == 2) || (a == 2 && b == 1)) << a << " " << b;
    // In "F[C@H]1Cl.Br1" the ring digit stands before Cl, so the centre's neighbours read F, H,
    // Br, Cl. That is one exchange away from the text of a, which makes @ here mean what @@ means
    // in b.
    EXPECT_EQ(b, c);
    // Five ligands do not fit the model's four slots: no descriptor.
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("F[P@](Cl)(Br)(I)O"))->GetAtom(1)->GetNonGSter(), 0);
    const int trans = std::unique_ptr<mkMolecule>(Read("F/C=C/F"))->GetBond(1)->GetNonGSter();
    const int cis = std::unique_ptr<mkMolecule>(Read("F/C=C\\F"))->GetBond(1)->GetNonGSter();
    EXPECT_TRUE((trans == 1 && cis == 2) || (trans == 2 && cis == 1)) << trans << " " << cis;
    // The first mark is written after its carbon instead of before it, which reverses its sense:
    // "/" in the branch equals "\" in front, so this is the cis form.
    EXPECT_EQ(std::unique_ptr<mkMolecule>(Read("C(/F)=C/F"))->GetBond(1)->GetNonGSter(), cis);
}

TEST(SMILESReactionsToCore, ComponentsThroughTheReactionBuilder) {
    // Static because the hook below captures nothing and could not reach locals of the test.
    static std::vector<std::uint8_t> roles;
    static std::vector<int> sizes;
    MDLGetCoreHooks().buildReaction = [](mkMolecule* m, const std::vector<mkSet>& components,
                                         const std::vector<std::uint8_t>& r,
                                         const std::vector<std::int32_t>&) {
        roles = r;
        sizes.clear();
        for (const mkSet& s : components)
            sizes.push_back(s.Count());
        return m;
    };
    std::unique_ptr<mkMolecule> agents(Read("CC.N>O>F"));
    // Reset before the assertion, since a failed ASSERT leaves the test at once and would leave
    // the hook installed.
    MDLGetCoreHooks().buildReaction = nullptr;
    ASSERT_TRUE(agents);
    // The agent O is left out; the products follow the reactants.
    EXPECT_EQ(agents->GetNA(), 4);
    // The two reactant components CC and N get 1 and 5, the product F gets 2.
    EXPECT_EQ(roles, (std::vector<std::uint8_t>{1, 5, 2}));
    EXPECT_EQ(sizes, (std::vector<int>{2, 1, 1}));
    std::unique_ptr<mkMolecule> plain(Read("N>>O"));
    EXPECT_EQ(plain->GetNA(), 2);
}

} // namespace
