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

Atom* BySymbol(TestTable& model, const char* symbol, int skip = 0) {
    for (Atom* atom : model.GetAtoms())
        if (atom->GetSymbol() == symbol && skip-- == 0) return atom;
    return nullptr;
}

// The fragment's attachment atom takes the replaced atom's serial number and stands where it stood (or is
// built from the old neighbour at a bond's length when it bonds to it); the bond has the record's order,
// and the replaced atom goes with its hydrogen.
TEST(CompoundInsertionTest, AFragmentTakesTheReplacedAtomsPlaceAndNumber) {
    struct Case {
        std::uint8_t code;
        int order; // 0: no bond
    };
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {8, -kBondZeroOrder}}) {
        SCOPED_TRACE(c.code);
        TestTable model;
        model.building.autoCleanup = 0;
        Host(model);
        Atom* c0 = model.GetAtom(0);
        FragmentCompound oxo;
        oxo.symbols = {"N", "H"};
        oxo.points = {{5, 5, 5}, {6, 5, 5}};
        oxo.bonds = {{0, 1, 1}};
        oxo.attachments = {{0, c.code, 0}};
        ASSERT_EQ(model.AddCompound(oxo, {2}, {0, 3}, false, false, false), 0);
        ASSERT_EQ(model.GetNumAtoms(), 4); // C0, its hydrogen, N and N's hydrogen
        Atom* n = BySymbol(model, "N");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetSerialNumber(), 3);
        EXPECT_EQ(BySymbol(model, "H", 1)->GetSerialNumber(),
                  4); // the replaced hydrogen's number is free again
        EXPECT_EQ(OrderBetween(n, c0), c.order);
        if (c.order == 0) {
            EXPECT_NEAR(n->GetXYZ().x, 1.1 + 4.0, 1e-9); // not bonded to the model: beside it
        } else {
            EXPECT_EQ(n->GetDistanceAtom(), c0);
            EXPECT_NEAR(n->GetXYZ().DistanceTo(c0->GetXYZ()), n->GetZMatrixDistance(), 1e-9);
        }
        for (const Atom* atom : model.GetAtoms())
            EXPECT_EQ(atom->buildingMark, 0);
    }
}

// Attaching onto atoms bonded already (an atom left without bonds would go with the replaced ones) raises the
// bond: single to double to triple; triple stays.
TEST(CompoundInsertionTest, AttachingTwiceRaisesTheBond) {
    TestTable model;
    model.building.autoCleanup = 0;
    model.Build({"C", "H"}, {{0, 1}});
    FragmentCompound frag;
    frag.symbols = {"C"};
    frag.points = {{0, 0, 0}};
    frag.attachments = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    Atom* c0 = model.GetAtom(0);
    ASSERT_EQ(model.AddCompound(frag, {}, {0, 0, 0, 0}, false, false, false), 0);
    EXPECT_EQ(OrderBetween(c0, BySymbol(model, "C", c0 == BySymbol(model, "C") ? 1 : 0)), 3);
}

// A plain paste goes to the right of the model and is numbered after it; a document read into an
// empty model keeps its coordinates and stored serial numbers.
TEST(CompoundInsertionTest, PastingAndReadingPlaceAndNumberTheAtoms) {
    FragmentCompound frag;
    frag.symbols = {"O", "H", "C"};
    frag.points = {{1, 1, 1}, {0.5, 2, 1}, {3, 1, 1}};
    frag.bonds = {{0, 1, 1}, {0, 2, 1}};
    TestTable model;
    model.building.autoCleanup = 0;
    Host(model);
    ASSERT_EQ(model.AddCompound(frag, {}, {}, false, false, false), 0);
    ASSERT_EQ(model.GetNumAtoms(), 7);
    // Numbered after the model, heavy atoms first: O 5, C 6, then the hydrogen 7.
    auto bySerial = [&](int serial) {
        for (Atom* atom : model.GetAtoms())
            if (atom->GetSerialNumber() == serial) return atom;
        return static_cast<Atom*>(nullptr);
    };
    Atom* o = bySerial(5);
    Atom* h = bySerial(7);
    Atom* c = bySerial(6);
    ASSERT_TRUE(o && h && c);
    EXPECT_EQ(o->GetSymbol() + h->GetSymbol() + c->GetSymbol(), "OHC");
    // Beside the model: the smallest x 4.0 beyond its largest, centred on y and z, shape unchanged.
    EXPECT_NEAR(h->GetXYZ().x, 3.3 + 4.0, 1e-9);
    EXPECT_NEAR(o->GetXYZ().y + h->GetXYZ().y + c->GetXYZ().y, 0.0, 1e-9);
    EXPECT_NEAR(o->GetXYZ().z + h->GetXYZ().z + c->GetXYZ().z, 0.0, 1e-9);
    EXPECT_NEAR(c->GetXYZ().x - o->GetXYZ().x, 2.0, 1e-9);

    TestTable empty;
    empty.building.autoCleanup = 0;
    frag.serials = {10, 11, 12};
    ASSERT_EQ(empty.AddCompound(frag, {}, {}, false, false, false), 0);
    EXPECT_EQ(empty.GetAtom(0)->GetXYZ().x, 1.0);
    EXPECT_EQ(empty.GetAtom(2)->GetSerialNumber(), 12);
}

// The selected atom is what a label expansion replaces: the fragment bonds to its neighbour with the
// record's order, and the atoms that hung only on it go with it.
TEST(CompoundInsertionTest, ALabelExpansionReplacesTheSelectedAtom) {
    TestTable model;
    model.building.autoRectify = 0;
    model.building.autoCleanup = 0;
    Host(model);
    model.GetAtom(2)->selectedMark = 1;
    FragmentCompound oxo;
    oxo.symbols = {"O"};
    oxo.points = {{5, 5, 5}};
    oxo.attachments = {{0, 2, 0}};
    ASSERT_EQ(model.RunLabelExpansion(oxo, false), 0);
    ASSERT_EQ(model.GetNumAtoms(), 3); // C0, its hydrogen and the oxygen; C2 and its hydrogen are gone
    Atom* o = model.GetAtom(2)->GetSymbol() == "O" ? model.GetAtom(2) : nullptr;
    for (Atom* atom : model.GetAtoms())
        if (atom->GetSymbol() == "O") o = atom;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetSerialNumber(), 3);
    // Placed from its neighbour at a bond's length (it came in at the replaced atom's place, 2.2 from C0).
    EXPECT_EQ(o->GetDistanceAtom(), model.GetAtom(0));
    EXPECT_NEAR(o->GetXYZ().DistanceTo(model.GetAtom(0)->GetXYZ()), o->GetZMatrixDistance(), 1e-9);
    EXPECT_LT(o->GetZMatrixDistance(), 2.0);
    EXPECT_EQ(OrderBetween(o, model.GetAtom(0)), 2);
    for (const Atom* atom : model.GetAtoms())
        EXPECT_EQ(atom->buildingMark, 0);
}

} // namespace
