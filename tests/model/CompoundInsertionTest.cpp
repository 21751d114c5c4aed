#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/building/CompoundInsertion.h"
#include "model/records/Compound.h"

namespace {

// A stored fragment: symbols at positions, bonds by index and order, attachment records.
class FragmentCompound : public ICompound {
public:
    struct Link {
        int a, b, order;
    };
    std::vector<std::string> symbols;
    std::vector<Point3D> points;
    std::vector<Link> bonds;
    std::vector<AttachmentEntry> attachments;
    std::vector<std::int32_t> serials;

    std::int32_t GetAtomCount() const override { return static_cast<std::int32_t>(symbols.size()); }
    std::int32_t GetBondCount() const override { return static_cast<std::int32_t>(bonds.size()); }
    bool HasCartesianCoordinates() const override { return !points.empty(); }
    ErrCode GetCartesianCoordinates(std::vector<Point3D>& out) const override { return out = points, 0; }
    bool HasInternalCoordinates() const override { return false; }
    ErrCode GetInternalCoordinates(std::vector<InternalCoordinateRecord>&) const override { return 0; }
    bool HasAttachments() const override { return !attachments.empty(); }
    ErrCode GetAttachments(std::vector<AttachmentEntry>& out) const override { return out = attachments, 0; }
    bool HasSymbols() const override { return true; }
    ErrCode GetSymbols(std::vector<std::string>& out) const override { return out = symbols, 0; }
    bool HasSerialNumbers() const override { return !serials.empty(); }
    ErrCode GetSerialNumbers(std::vector<std::int32_t>& out) const override { return out = serials, 0; }
    bool HasAtomTypeNames() const override { return false; }
    ErrCode GetAtomTypeNames(std::vector<std::string>&) const override { return 0; }
    ErrCode CreateAtoms(ModelObjectSet& set, const Point3D& offset) const override {
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            Atom* atom = new Atom();
            atom->SetSymbol(symbols[i]);
            atom->SetXYZ(points[i] + offset);
            set.AddAtom(atom);
        }
        return 0;
    }
    ErrCode CreateBonds(ModelObjectSet& set, std::int32_t first) const override {
        for (const Link& l : bonds) {
            Bond* bond = set.CreateBond(set.GetAtom(first + l.a), set.GetAtom(first + l.b));
            bond->SetBondType(l.order == 2 ? kBondDouble : kBondSingle);
            bond->SetStoredOrder(l.order);
        }
        return 0;
    }
    ErrCode ReadViewSettings(ViewableModel&, bool) const override { return 0; }
};

// Methane-like host: C0 with H1, selected C2 bonded to C0 and carrying H3.
void Host(TestTable& model) {
    model.Build({"C", "H", "C", "H"}, {{0, 1}, {0, 2}, {2, 3}});
    for (int i = 0; i < 4; ++i)
        model.GetAtom(i)->SetXYZ(Point3D(i * 1.1, 0, 0));
}

int OrderBetween(const Atom* a, const Atom* b) {
    const Bond* bond = FindBondBetween(a, b);
    if (!bond) return 0;
    switch (bond->GetBondType()) {
    case kBondDouble:
        return 2;
    case kBondTriple:
        return 3;
    case kBondSingle:
        return 1;
    default:
        return -bond->GetBondType();
    }
}

// The fragment's attachment atom lands on the replaced atom's place and takes its serial number; its
// bond to the old neighbour has the record's order, and the replaced atom's hydrogen goes with it.
TEST(CompoundInsertionTest, AFragmentTakesTheReplacedAtomsPlaceAndNumber) {
    struct Case {
        std::uint8_t code;
        int order; // 0: no bond
    };
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {8, -kBondZeroOrder}}) {
        SCOPED_TRACE(c.code);
        TestTable model;
        Host(model);
        FragmentCompound oxo;
        oxo.symbols = {"N", "H"};
        oxo.points = {{5, 5, 5}, {6, 5, 5}};
        oxo.bonds = {{0, 1, 1}};
        oxo.attachments = {{0, c.code, 0}};
        ASSERT_EQ(model.AddCompound(oxo, {2}, {0, 3}, false, false), 0);
        Atom* n = model.GetAtom(4);
        EXPECT_EQ(n->GetSymbol(), "N");
        EXPECT_EQ(n->GetSerialNumber(), 3);
        EXPECT_NEAR(n->GetXYZ().x, 2.2, 1e-9);
        EXPECT_EQ(model.GetAtom(5)->GetSerialNumber(), 4); // the replaced hydrogen's number is free again
        EXPECT_EQ(OrderBetween(n, model.GetAtom(0)), c.order);
        EXPECT_EQ(FindBondBetween(model.GetAtom(0), model.GetAtom(2)), nullptr);
        EXPECT_NE(model.GetAtom(2)->buildingMark, 0);
        EXPECT_NE(model.GetAtom(3)->buildingMark, 0); // the replaced carbon's hydrogen goes too
        EXPECT_EQ(model.GetAtom(0)->buildingMark, 0);
    }
}

// Attaching onto atoms bonded already (an atom left without bonds would go with the replaced ones) raises the
// bond: single to double to triple; triple stays.
TEST(CompoundInsertionTest, AttachingTwiceRaisesTheBond) {
    TestTable model;
    model.Build({"C", "H"}, {{0, 1}});
    FragmentCompound frag;
    frag.symbols = {"C"};
    frag.points = {{0, 0, 0}};
    frag.attachments = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    ASSERT_EQ(model.AddCompound(frag, {}, {0, 0, 0, 0}, false, false), 0);
    EXPECT_EQ(OrderBetween(model.GetAtom(0), model.GetAtom(2)), 3);
}

// A plain paste goes to the right of the model and is numbered after it; a document read into an
// empty model keeps its coordinates and stored serial numbers.
TEST(CompoundInsertionTest, PastingAndReadingPlaceAndNumberTheAtoms) {
    FragmentCompound frag;
    frag.symbols = {"O", "H", "C"};
    frag.points = {{1, 1, 1}, {0.5, 2, 1}, {3, 1, 1}};
    frag.bonds = {{0, 1, 1}, {0, 2, 1}};
    TestTable model;
    Host(model);
    ASSERT_EQ(model.AddCompound(frag, {}, {}, false, false), 0);
    ASSERT_EQ(model.GetNumAtoms(), 7);
    EXPECT_NEAR(model.GetAtom(5)->GetXYZ().x, 3.3 + 2.0, 1e-9); // the smallest x goes 2.0 beyond
    std::vector<int> serials;
    for (int i = 4; i < 7; ++i)
        serials.push_back(model.GetAtom(i)->GetSerialNumber());
    EXPECT_EQ(serials, (std::vector<int>{5, 7, 6})); // heavy atoms first, then the hydrogen

    TestTable empty;
    frag.serials = {10, 11, 12};
    ASSERT_EQ(empty.AddCompound(frag, {}, {}, false, false), 0);
    EXPECT_EQ(empty.GetAtom(0)->GetXYZ().x, 1.0);
    EXPECT_EQ(empty.GetAtom(2)->GetSerialNumber(), 12);
}

} // namespace
