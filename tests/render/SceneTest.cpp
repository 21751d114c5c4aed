// The scene builder's geometry, recorded at the drawing-context level: spheres, bond orders and their offset
// planes, dashes, ribbon and cartoon widths, labels.
#include <algorithm>
#include <cmath>

#include "model/geometry/MeasurementList.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioUnit.h"
#include "render/GLDispatch.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;
using rendertest::Scene;

// The tests build or draw a scene into a drawing context that stores what it is handed, then
// compare counts, positions, widths and colours with worked-out values. Build marks the 3D view as
// out of date and rebuilds it into the fixture's shared context; the ribbon tests call DrawChain
// themselves, and the label tests read the recorded GL calls instead. Records pile up until they
// are cleared, so a test that draws more than once must empty what it counts.
class RecordingContext : public DrawingContext {
public:
    struct Line {
        Point3D from, to;
        RGBAColor color;
    };
    // The comparison adds 1 for a mesh and 0 for a null pointer, so a null mesh is not counted as
    // drawn.
    void DrawMeshWire(const SurfaceMesh* m) override { wires += m != nullptr; }
    void DrawMeshDots(const SurfaceMesh* m) override { dots += m != nullptr; }
    void DrawMeshSolid(const SurfaceMesh* m, const MeshMaterial& mat,
                       std::vector<TranslucentTriangle>* list) override {
        if (m) DrawMesh(*m, mat, list);
    }
    void DrawTranslucentTriangles(const std::vector<TranslucentTriangle*>& s) override {
        translucentDrawn += s.size();
    }
    void DrawMesh(const SurfaceMesh& m, const MeshMaterial& mat,
                  std::vector<TranslucentTriangle>* list) override {
        // A list means that the triangles are to be drawn later: they are collected there and
        // count neither as a solid nor towards lastOpacity.
        if (list) {
            // Three vertices in a row form a triangle. Testing i + 2 drops an incomplete one at
            // the end, so 5 vertices give one triangle, and it also holds for an empty mesh, where
            // size - 2 would wrap around.
            for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
                TranslucentTriangle t;
                for (int k = 0; k < 3; ++k)
                    t.positions[k] = m.vertices[i + k];
                t.specular = mat.specular;
                list->push_back(t);
            }
        } else {
            ++solids;
            lastOpacity = mat.opacity;
        }
    }
    void DrawLine(const Point3D& a, const Point3D& b, const RGBAColor& c) override {
        lines.push_back({a, b, c});
    }
    void DrawMeshTwoSided(const SurfaceMesh* m, const MeshMaterial& mat) override {
        twoSided += m != nullptr;
        lastOpacity = mat.opacity;
    }
    void DrawQuad(const QuadRecord& q) override { quads.push_back(q); }
    void DrawCylinder(const CylinderRecord& c, bool caps) override {
        cylinders.push_back(c);
        capped.push_back(caps);
    }
    void DrawSphere(const SphereRecord& s) override { spheres.push_back(s); }
    // Matrix calls are ignored, so recorded coordinates are the ones passed in, before any
    // transformation.
    void PushMatrix() override {}
    void PopMatrix() override {}
    void MultMatrix(const hv::MatrixTemplate3D<double>&) override {}
    void SetFrontCulling(bool) override {}
    void SetBackCulling(bool) override {}
    void SetDetail(std::int32_t level) override { detail = level; }

    std::vector<SphereRecord> spheres;
    std::vector<CylinderRecord> cylinders;
    std::vector<bool> capped;
    std::vector<Line> lines;
    std::vector<QuadRecord> quads;
    int wires = 0, dots = 0, solids = 0, twoSided = 0, detail = 0;
    std::size_t translucentDrawn = 0;
    // A negative value lies outside the range of opacities and shows that none has been recorded
    // yet.
    double lastOpacity = -1;
};

// Builds the scene into a recording context, without any GL context (the GL calls are swallowed).
class SceneTest : public rendertest::RecordingTest {
protected:
    ModelDyn3DObjView& Build(Scene& scene) {
        auto* v = scene.view->GetDyn3DObjView();
        // Marking the view as out of date first makes the rebuild happen even if nothing has
        // changed since the last one. The context is not cleared here, and the returned view
        // belongs to the scene and must not outlive it.
        v->Invalidate();
        v->Rebuild(&ctx);
        return *v;
    }
    RecordingContext ctx;
};

// The length of the cross product is the area of a parallelogram on the line, and dividing by its
// base leaves the height. For p (0, 1, 0) and a line from (0, 0, 0) to (2, 0, 0) this is 2 / 2 =
// 1. The line counts as endless, and a and b must differ.
double DistanceToLine(const Point3D& p, const Point3D& a, const Point3D& b) {
    Point3D d = b - a, ap = p - a, c;
    ap.Cross(d, c);
    return c.Length() / d.Length();
}

TEST_F(SceneTest, CaffeineBallAndStickHasOneSpherePerAtomAndTwoHalvesPerBond) {
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(1);
    Build(scene);
    EXPECT_EQ(ctx.spheres.size(), scene.model->GetAtoms().size());
    // Single bonds are two halves; the four double bonds are two pairs of halves.
    EXPECT_EQ(ctx.cylinders.size(), 2u * (25 - 4) + 4u * 4);
    for (const SphereRecord& s : ctx.spheres)
        EXPECT_FLOAT_EQ(s.color.alpha, 1.0f);
}

TEST_F(SceneTest, SticksDrawEveryBondSingleAndAtomsAtTheStickRadius) {
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(4);
    Build(scene);
    EXPECT_EQ(ctx.cylinders.size(), 2u * 25);
    // The radius is 0.075 whatever the element, unlike in the other modes with spheres.
    for (const SphereRecord& s : ctx.spheres)
        EXPECT_NEAR(s.radius, 30 * 0.0025, 1e-6);
}

TEST_F(SceneTest, SpaceFillingDrawsNoBonds) {
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(3);
    Build(scene);
    EXPECT_TRUE(ctx.cylinders.empty());
    EXPECT_TRUE(ctx.lines.empty());
    // Caffeine has 24 atoms, so the hydrogens are drawn too.
    EXPECT_EQ(ctx.spheres.size(), 24u);
}

struct OrderCase {
    int order;
    // Each stroke of a bond is drawn as two halves, so an order of 1, 2 or 3 gives 2, 4 or 6
    // lines.
    std::size_t lines;
    double offset; // of the side lines from the bond axis
};

class WireOrders : public SceneTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(WireOrders, LinesAtTheirOffsets) {
    const OrderCase& c = GetParam();
    Scene scene;
    // This neighbour lies off the axis of the tested bond but at z 0. It fixes the plane in which
    // side lines are shifted, so that their z can be checked below.
    Atom* h = scene.AddAtom("C", {-1.2, 0.8, 0});
    Atom* a = scene.AddAtom("C", {0, 0, 0});
    Atom* b = scene.AddAtom("C", {1.4, 0, 0});
    scene.AddBond(h, a, 1);
    Bond* bond = scene.AddBond(a, b, c.order);
    scene.Finish();
    scene.SetMode(0);
    Build(scene);
    std::size_t onBond = 0;
    for (const auto& l : ctx.lines) {
        const double d = DistanceToLine(l.from, a->GetXYZ(), b->GetXYZ());
        // The neighbour's bond runs from x -1.2 to 0, so each of its halves has an end well below
        // zero. The margin of 0.01 keeps lines of the tested bond that start at x 0 with a
        // rounding error.
        if (l.from.x < -0.01 || l.to.x < -0.01) continue; // the other bond
        ++onBond;
        // The distance has no sign, so side lines on either side of the axis pass. For a single
        // bond both alternatives are zero.
        EXPECT_TRUE(std::fabs(d) < 1e-9 || std::fabs(d - c.offset) < 1e-9) << d;
        EXPECT_NEAR(l.from.z, 0.0, 1e-9); // the offset plane holds the neighbour
    }
    EXPECT_EQ(onBond, c.lines) << "bond " << bond->GetOrder();
}

INSTANTIATE_TEST_SUITE_P(Orders, WireOrders,
                         ::testing::Values(OrderCase{1, 2, 0}, OrderCase{2, 4, 0.05}, OrderCase{3, 6, 0.08}));

TEST_F(SceneTest, DelocalisedRingBondsDashTowardTheRingInside) {
    Scene scene;
    std::vector<Atom*> ring;
    for (int i = 0; i < 6; ++i) {
        // Corners every 60 degrees at radius 1.4 make a regular hexagon, whose sides are also 1.4
        // long.
        const double a = i * M_PI / 3;
        ring.push_back(scene.AddAtom("C", {1.4 * std::cos(a), 1.4 * std::sin(a), 0}));
    }
    for (int i = 0; i < 6; ++i) {
        // The remainder closes the ring by joining atom 5 to atom 0.
        Bond* b = scene.AddBond(ring[i], ring[(i + 1) % 6], 1);
        b->SetBondType(kBondDelocalized);
        b->SetStoredOrder(-1);
        b->SetDelocalized(true);
    }
    scene.Finish();
    scene.SetMode(0);
    // The rest of the test rests on this code: the bonds must count as delocalised, not as single,
    // before their lines are worth counting.
    ASSERT_EQ(scene.model->GetBondOrderCode(scene.model->GetBonds()[0]), 4);
    Build(scene);
    // Each bond: two halves on the axis and three dashes inside (the middle one whole, both ends being
    // of one colour).
    ASSERT_EQ(ctx.lines.size(), 6u * 5);
    std::size_t inside = 0, onAxis = 0;
    for (const auto& l : ctx.lines) {
        // Each line is judged by its midpoint, which belongs to the nearest of the six sides.
        const Point3D m((l.from.x + l.to.x) / 2, (l.from.y + l.to.y) / 2, 0);
        double best = 1e9;
        Point3D foot;
        for (int i = 0; i < 6; ++i) {
            const Point3D a = ring[i]->GetXYZ(), b = ring[(i + 1) % 6]->GetXYZ();
            const double d = DistanceToLine(m, a, b);
            if (d < best) {
                best = d;
                Point3D u = b - a;
                u.Normalize();
                // The dot product is the distance along the side from a, so foot is the point of
                // the side's line closest to the midpoint.
                foot = a + Point3D(u.x * (m - a).Dot(u), u.y * (m - a).Dot(u), 0);
            }
        }
        // A midpoint on a side belongs to a half of the bond. One that is 0.05 away is an inside
        // dash only if it is nearer to the centre than its foot: a side's middle is about 1.212
        // from the centre, a dash next to it about 1.162.
        if (best < 1e-9)
            ++onAxis;
        else if (std::fabs(best - 0.05) < 1e-9 && m.Length() < foot.Length())
            ++inside;
    }
    EXPECT_EQ(onAxis, 6u * 2);
    EXPECT_EQ(inside, 6u * 3);

    // The dashes cover 2/9 to 3/9, 4/9 to 5/9 (split at 4.5/9) and 6/9 to 7/9 of the shifted segment.
    const auto q = MakeDashPoints(Point3D(0, 0, 0), Point3D(9, 0, 0));
    // A segment nine long makes each ninth one unit. Taken in pairs, the points are 0 to 1, 2 to
    // 3, 4 to 4.5, 4.5 to 5, 6 to 7 and 8 to 9.
    const double expected[12] = {0, 1, 2, 3, 4, 4.5, 4.5, 5, 6, 7, 8, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(q[static_cast<std::size_t>(i)].x, expected[i]);
}

TEST_F(SceneTest, HiddenHydrogensFollowTheHydrogenSetting) {
    struct Case {
        int setting;
        const char* neighbour;
        bool shown;
    };
    // Setting 0 hides the hydrogen even on oxygen, 1 hides it on carbon but shows it on oxygen and
    // nitrogen, and 2 shows it on carbon as well.
    for (const Case& c : {Case{1, "C", false}, Case{1, "O", true}, Case{1, "N", true}, Case{0, "O", false},
                          Case{2, "C", true}}) {
        Scene scene;
        Atom* x = scene.AddAtom(c.neighbour, {0, 0, 0});
        Atom* h = scene.AddAtom("H", {1, 0, 0});
        scene.AddBond(x, h, 1);
        scene.Finish();
        scene.SetMode(1);
        scene.model->GetDisplaySettings().hydrogenAtomDisplay = c.setting;
        // The context lives for the whole test, so spheres of the previous case would be counted
        // again.
        ctx.spheres.clear();
        Build(scene);
        EXPECT_EQ(ctx.spheres.size(), c.shown ? 2u : 1u) << c.setting << c.neighbour;
        // Selecting the hidden hydrogen shows it.
        if (!c.shown) {
            scene.model->SelectAtom(h, true);
            ctx.spheres.clear();
            Build(scene);
            EXPECT_EQ(ctx.spheres.size(), 2u);
        }
    }
}

TEST_F(SceneTest, DepthColouringRunsFromRedToBlueAndAFlatModelTakesTheFirstEntry) {
    Scene scene;
    Atom* nearAtom = scene.AddAtom("C", {0, 0, 2});
    Atom* farAtom = scene.AddAtom("C", {0, 0, -2});
    scene.Finish();
    scene.SetMode(1);
    scene.model->GetDisplaySettings().colorByType = 5;
    auto& v = Build(scene);
    const RGBAColor n = v.GetAtomColor(*nearAtom, nearAtom->GetDisplayProperties());
    const RGBAColor f = v.GetAtomColor(*farAtom, farAtom->GetDisplayProperties());
    // The atom with the larger z is the nearer one and takes the red end, the other the blue end.
    EXPECT_EQ(n, (RGBAColor{1, 0, 0, 1}));
    EXPECT_EQ(f, (RGBAColor{0, 0, 1, 1}));

    farAtom->SetXYZ({1, 0, 2}); // both at one depth: no division by zero, the ramp's first entry
    // The view is rebuilt before the colour is asked for again so that the new position counts.
    // The depth range has shrunk from 4 to 0.
    v.Invalidate();
    v.Rebuild(&ctx);
    EXPECT_EQ(v.GetAtomColor(*farAtom, farAtom->GetDisplayProperties()), (RGBAColor{1, 0, 0, 1}));
}

TEST_F(SceneTest, ColouringByPropertyTakesTheInstalledColouringAndFailsLoudlyWithoutOne) {
    Scene scene;
    Atom* atom = scene.AddAtom("C", {0, 0, 0});
    scene.Finish();
    scene.SetMode(1);
    scene.model->GetDisplaySettings().colorByType = 6;
    // An empty function takes away whatever colouring is installed, so the first build surely has
    // none.
    SetAtomPropertyColorizer({});
    EXPECT_THROW(Build(scene), std::logic_error) << "no silent fall-back to the element colour";
    SetAtomPropertyColorizer([](ViewableModel&, const Atom&) { return 0x0000FFu; }); // red as 0x00BBGGRR
    auto& v = Build(scene);
    EXPECT_EQ(v.GetAtomColor(*atom, atom->GetDisplayProperties()), (RGBAColor{1, 0, 0, 1}));
    // The colouring is installed by a free function and not in the scene, so it is taken out again
    // for the tests that follow.
    SetAtomPropertyColorizer({});
}

// A chain of residues built by hand: trace atoms on a line, guide atoms beside them.
struct HandChain {
    BioChain chain;
    std::vector<std::unique_ptr<Atom>> atoms;
    void Add(bool nucleic, std::uint32_t flags, double x) {
        auto trace = std::make_unique<Atom>();
        trace->SetXYZ({x, 0, 0});
        auto guide = std::make_unique<Atom>();
        // The guide atom lies off the line of trace atoms, so the direction from trace to guide is
        // never parallel to the chain and can orient the band.
        guide->SetXYZ({x + 0.5, 1.0, 0});
        std::unique_ptr<BioUnit> unit;
        if (nucleic)
            unit = std::make_unique<NucleicAcidUnit>(trace.get(), guide.get(), guide.get(), guide.get(), 30);
        else
            unit = std::make_unique<AminoAcidUnit>(trace.get(), guide.get(), guide.get(), guide.get(), 0);
        unit->structureFlags = flags;
        chain.AddResidue(std::move(unit));
        // The unit was given plain pointers to these atoms, so they are kept here for as long as
        // the chain is drawn. Moving a unique_ptr does not move the atom, and the pointers stay
        // valid as the vector grows.
        atoms.push_back(std::move(trace));
        atoms.push_back(std::move(guide));
    }
};

// The first two corners of a quad lie across the band, so half their distance is the half-width.
double TopHalfWidth(const QuadRecord& q) {
    return std::sqrt(q.corners[0].position.SquaredDistanceTo(q.corners[1].position)) / 2;
}

TEST_F(SceneTest, RibbonAndCartoonWidths) {
    struct Case {
        int mode;
        bool nucleic;
        std::uint32_t flags;
        double halfWidth;
        std::size_t facesPerSegment;
    };
    // The width depends on mode and flags together: flag 8 gives 0.25 in mode 6 but 1.0 in mode 5.
    // Mode 6 draws four faces per segment and mode 5 a single one.
    for (const Case& c : {Case{6, false, 2, 1.0, 4}, Case{6, false, 8, 0.25, 4}, Case{5, false, 8, 1.0, 1},
                          Case{6, true, 3, 3.0, 4}}) {
        Scene scene;
        HandChain hand;
        for (int i = 0; i < 6; ++i)
            hand.Add(c.nucleic, c.flags, 3.8 * i);
        auto* v = scene.view->GetDyn3DObjView();
        // DrawChain is called without a rebuild, which would otherwise hand over the context, so
        // it is set by hand.
        v->context = &ctx;
        ctx.quads.clear();
        v->DrawChain(hand.chain, c.mode, nullptr);
        // The index below needs at least one quad, so the test stops here if nothing was drawn.
        ASSERT_FALSE(ctx.quads.empty());
        // Six residues add a segment each (the last one up to its own trace atom), four quads per face; the
        // middle ones have the residue's width.
        EXPECT_EQ(ctx.quads.size(), 6u * 4 * c.facesPerSegment) << c.mode;
        // Dividing and multiplying by the number of faces rounds the index down to the first quad
        // of a group. With 96 quads and four faces it is 48, with 24 quads and one face 12, both
        // at the start of the fourth segment.
        const QuadRecord& middle = ctx.quads[ctx.quads.size() / 2 / c.facesPerSegment * c.facesPerSegment];
        EXPECT_NEAR(TopHalfWidth(middle), c.halfWidth, 1e-6) << c.mode << " " << c.flags;
    }
}

TEST_F(SceneTest, SheetStrandEndsInAnArrowAndASingleResidueStrandIsDrawnAsCoil) {
    Scene scene;
    HandChain hand;
    // Residues 1 to 3 form a strand, residue 5 is a strand by itself, and 0, 4 and 6 separate
    // them. The count is read before each residue is added, so x starts at 0 and grows by 3.8.
    for (std::uint32_t flags : {8u, 4u, 4u, 4u, 8u, 4u, 8u})
        hand.Add(false, flags, 3.8 * hand.chain.GetCount());
    auto* v = scene.view->GetDyn3DObjView();
    v->context = &ctx;
    v->DrawChain(hand.chain, 6, nullptr);
    // The strand of one residue is drawn as coil, a band of half-width 0.25 over its segment (sixteen quads
    // per residue), and keeps its strand flag so that a save still writes it.
    const std::vector<QuadRecord> first = ctx.quads;
    ASSERT_EQ(first.size(), 7u * 16);
    // Residue 5 owns quads 80 to 95, and the check begins at 84, after its first group of four.
    for (std::size_t q = 5 * 16 + 4; q < 6 * 16; ++q)
        EXPECT_NEAR(TopHalfWidth(first[q]), 0.25, 1e-6) << q;
    EXPECT_EQ(hand.chain.GetResidue(5)->structureFlags, 4u);
    // The residue that is drawn as the arrow head also keeps its plain strand flag.
    EXPECT_EQ(hand.chain.GetResidue(3)->structureFlags, 4u);
    // The last strand residue opens an arrow head of half-width 1.7, the widest part of the band.
    double widest = 0;
    for (const QuadRecord& q : first)
        widest = std::max(widest, TopHalfWidth(q));
    EXPECT_NEAR(widest, 1.7, 1e-6);
    // Drawing changes nothing in the chain, so a second drawing is the same.
    ctx.quads.clear();
    // The quads of the first drawing were copied, so they are still there to compare with after
    // the clearing.
    v->DrawChain(hand.chain, 6, nullptr);
    ASSERT_EQ(ctx.quads.size(), first.size());
    for (std::size_t q = 0; q < first.size(); ++q)
        EXPECT_NEAR(TopHalfWidth(ctx.quads[q]), TopHalfWidth(first[q]), 1e-9) << q;
}

TEST_F(SceneTest, MeasurementLabelsUseEightBitSignsAndTheFontListBases) {
    Scene scene;
    Atom* a = scene.AddAtom("C", {0, 0, 0});
    Atom* b = scene.AddAtom("C", {1.5, 0, 0});
    Atom* c = scene.AddAtom("C", {1.5, 1.5, 0});
    scene.AddBond(a, b, 1);
    scene.AddBond(b, c, 1);
    scene.Finish();
    scene.SetMode(1);
    // Two atoms and two null pointers make a distance, three atoms an angle. From a to b is 1.5,
    // and the lines from b to a and to c meet at 90 degrees.
    scene.model->GetMeasurements().Add(*scene.model, a, b, nullptr, nullptr, true);
    scene.model->GetMeasurements().Add(*scene.model, a, b, c, nullptr, true);
    auto& v = Build(scene);
    struct Case {
        std::int16_t size;
        double base;
    };
    for (const Case& k : {Case{12, 968}, Case{40, 1268}}) {
        scene.model->GetDisplaySettings().labelFontSize = k.size;
        // The recorded calls are dropped for each size, or a base from the previous size could
        // satisfy the search below.
        gl.Clear();
        // Changing the font size needs no rebuild, because a draw fills frameLabels afresh: there
        // are still two labels the second time, not four.
        v.Draw(&ctx, false);
        ASSERT_EQ(v.frameLabels.size(), 2u);
        // In Latin-1 the angstrom and degree signs are the single bytes C5 and B0, where UTF-8
        // would need two bytes each.
        EXPECT_EQ(v.frameLabels[0].text, "1.5 \xC5");
        EXPECT_EQ(v.frameLabels[1].text, "90\xB0");
        bool listBase = false;
        for (const GLCall& call : gl.calls)
            if (call.name == "ListBase" && call.args[0] == k.base) listBase = true;
        EXPECT_TRUE(listBase) << k.size;
    }
}

TEST_F(SceneTest, LabelCharactersWithoutFontListsAreLeftOut) {
    Scene scene;
    Atom* a = scene.AddAtom("C", {0, 0, 0});
    scene.Finish();
    scene.SetMode(1);
    auto& v = Build(scene);
    LabelRecord label;
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one. The length is given as 4: A, the bytes 01 and FF, and B.
    label.text = std::string("A\x01\xFF"
                             "B",
                             4);
    label.anchor = a->GetXYZ();
    gl.Clear();
    v.DrawLabels({label}, false, true);
    // Without this flag the test would pass if no character list were called at all.
    bool drawn = false;
    for (const GLCall& call : gl.calls)
        if (call.name == "CallLists") {
            EXPECT_EQ(call.args[0], 2); // "AB"
            drawn = true;
        }
    EXPECT_TRUE(drawn);
}

// A surface with one triangle mesh, shown in a chosen display mode.
class MeshSurface : public ModelSurface {
public:
    // The arguments alternate between a corner and its normal, and the three normals point along
    // z.
    MeshSurface() { mesh.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}); }
    bool HasData() const override { return true; }
    bool IsShown() const override { return true; }
    std::int32_t GetDisplayMode() const override { return mode; }
    // The value is below 1 so that mode 5 yields translucent triangles, and so that a solid
    // surface drawn at 1.0 shows it was not used.
    double GetOpacity() const override { return 0.4; }
    std::size_t CountMeshes() const override { return 1; }
    const SurfaceMesh* GetMesh(std::size_t) const override { return &mesh; }
    SurfaceMesh mesh;
    std::int32_t mode = 5;
};

// A surface pair whose solvent-accessible surface is the test's.
class TestSurfaceSet : public ModelSurfaceSet {
public:
    explicit TestSurfaceSet(std::unique_ptr<ModelSurface> s) : solvent(std::move(s)) {}
    DrawnSurface& Solvent() override { return *solvent; }
    std::unique_ptr<ModelSurface> solvent;
};

class SurfaceModel : public PartModel {
public:
    using PartModel::PartModel;
    void UseSurface(std::unique_ptr<ModelSurface> s) {
        // Deriving from PartModel gives access to this member. The new set takes over the surface,
        // and the set held before is destroyed.
        m_surfaces = std::make_unique<TestSurfaceSet>(std::move(s));
    }
};

TEST_F(SceneTest, SurfacesByDisplayModeAndTranslucentTrianglesAfterOpaque) {
    // Scene would install the element table, but this test needs its own model class and does the
    // set-up itself.
    rendertest::InstallElements();
    HVWDocument document;
    SurfaceModel model(&document);
    Atom* atom = model.CreateAtom();
    atom->SetSymbol("C");
    model.UpdateAtomTypeColors(true);
    // The view points to the model, so it is declared after it and destroyed before it.
    GLModelView view(&model);
    view.SetViewSize(200, 200);
    auto surface = std::make_unique<MeshSurface>();
    // The plain pointer is taken before ownership passes to the model, so that the loop can still
    // change the mode.
    MeshSurface* s = surface.get();
    model.UseSurface(std::move(surface));
    // The return type is spelled out because a plain lambda would return a copy of the view
    // instead of a reference.
    auto build = [&]() -> ModelDyn3DObjView& {
        auto* v = view.GetDyn3DObjView();
        v->Invalidate();
        v->Rebuild(&ctx);
        return *v;
    };
    struct Case {
        std::int32_t mode;
        int twoSided, wires, dots;
        std::size_t translucent;
    };
    // Mode 2 draws a two-sided mesh, 3 wires and 4 dots. Mode 5 draws nothing at once and leaves
    // its single triangle in the view's list.
    for (const Case& c :
         {Case{2, 1, 0, 0, 0}, Case{3, 0, 1, 0, 0}, Case{4, 0, 0, 1, 0}, Case{5, 0, 0, 0, 1}}) {
        s->mode = c.mode;
        // A fresh context resets all counters and the last opacity, so each case starts from zero.
        ctx = RecordingContext();
        auto& v = build();
        EXPECT_EQ(ctx.twoSided, c.twoSided);
        EXPECT_EQ(ctx.wires, c.wires);
        EXPECT_EQ(ctx.dots, c.dots);
        EXPECT_EQ(v.translucentTriangles.size(), c.translucent);
        if (c.mode == 2) EXPECT_EQ(ctx.lastOpacity, 1.0); // solid ignores the surface's own opacity
    }
    // A new calculation result makes the next draw rebuild the surface list.
    auto& v = build();
    gl.Clear();
    v.Draw(&ctx, false);
    // The scene was just rebuilt and is up to date, so this draw records no new display list.
    EXPECT_EQ(gl.Count("NewList"), 0u);
    model.AddCalculationResult(nullptr, "result", -1);
    v.Draw(&ctx, false);
    // The count runs from the last clearing and the first draw added nothing, so both lists come
    // from the second draw.
    EXPECT_EQ(gl.Count("NewList"), 2u);
}

} // namespace
