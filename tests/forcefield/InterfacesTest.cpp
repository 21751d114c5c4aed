// The model's atom and bond as the force-field code sees them: through the atom and bond interfaces alone.
#include <gtest/gtest.h>

#include <memory>

#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

// Handles a model Atom and Bond through VrtAtom and VrtBond references, checking the defaults of
// new objects, the narrowing of stored values and the independence of bond order and delocalised
// flag.
TEST(ModelThroughTheInterfaces, AtomsAndBondsAnswerAsTheContractSays) {
    auto a = std::make_unique<Atom>(), b = std::make_unique<Atom>(), c = std::make_unique<Atom>();
    VrtAtom& atom = *a;
    EXPECT_EQ(atom.GetNumBonds(), 0);
    EXPECT_EQ(atom.GetRingState(), 0);
    EXPECT_EQ(atom.GetRingSize(), 0);
    atom.SetDihedralKind(-1);
    EXPECT_EQ(atom.GetDihedralKind(), -1) << "the 16-bit store keeps the sign";
    // 0x12345 loses its leading 1 and becomes 0x2345; bit 15 is clear there, so the result stays
    // positive.
    atom.SetDihedralKind(0x12345);
    EXPECT_EQ(atom.GetDihedralKind(), 0x2345) << "the model keeps the low 16 bits";

    auto ab = std::make_unique<Bond>(a.get(), b.get());
    VrtBond& bond = *ab;
    EXPECT_EQ(bond.GetOrder(), 1) << "a new bond";
    EXPECT_EQ(bond.GetOtherAtom(c.get()), bond.GetAtom1()) << "an atom that is no end gives the first end";
    EXPECT_EQ(bond.GetOtherAtom(bond.GetAtom1()), bond.GetAtom2());
    EXPECT_EQ(bond.GetFirstAtom(), bond.GetAtom1());
    EXPECT_EQ(bond.OtherAtom(bond.GetAtom2()), bond.GetAtom1());

    bond.SetDelocalized(true);
    bond.SetOrder(2);
    EXPECT_TRUE(bond.IsDelocalized()) << "the order leaves the delocalised flag";
    bond.SetDelocalized(false);
    EXPECT_EQ(bond.GetOrder(), 2) << "the flag leaves the order";

    struct Case {
        std::int32_t kind;
        int order;
    };
    for (const Case& k : {Case{0, 1}, Case{13, 2}, Case{14, 3}, Case{15, -1}, Case{17, -1}}) {
        // Kind 13 yields 2 and kind 14 yields 3, while 15 and 17 have no order to give and leave
        // -1.
        ab->SetBondType(k.kind);
        ab->SetStoredOrder(-1);
        EXPECT_EQ(bond.GetOrder(), k.order) << "an order of -1 follows the kind " << k.kind;
    }
    // The bond was built on a and b, so it goes while both atoms are still alive.
    ab.reset();
}

} // namespace
