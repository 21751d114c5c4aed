/*
 * Checks the geometry side of a viewable model against numbers worked out by hand: centring,
 * bounds, display radii, the small-molecule limit, selection borders, renumbering, rebuilding
 * after an edit, filtered saving and the coordinate chunk. The helper classes replace what the
 * model normally gets from elsewhere, namely a solvent surface with known points, a view with a
 * document, a writing filter and an atom predicate. The tests build their models through Add,
 * which fixes position, serial number and radius, then call the model and read back atoms, marks
 * and undo counts. Where a view is attached it has to be detached before the test ends, because
 * the view is destroyed before the model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/ui/HeadlessBackend.h"
#include "hvutil/MatrixTemplate3D.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelOutputFilter.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"

namespace {

// A surface carrying one point set and its own transform.
class PointSurface : public ModelSurface {
public:
    // Inside the initializers the names mean the parameters, so the caller's points are moved into
    // the member that shares their name.
    explicit PointSurface(std::vector<Point3D> points, bool active = true, bool data = true)
        : points(std::move(points)), active(active), data(data) {}
    bool HasData() const override { return data; }
    bool IsActive() const override { return active; }
    std::size_t CountPointSets() const override { return 1; }
    const std::vector<Point3D>* GetPointSet(std::size_t) const override { return &points; }
    // Hands out the member itself and not a copy, so what the model writes into it can be read
    // from the surface afterwards.
    hv::MatrixTemplate3D<double>* GetTransform() override { return &transform; }
    std::vector<Point3D> points;
    hv::MatrixTemplate3D<double> transform;
    bool active, data;
};

// A surface pair whose solvent-accessible surface is the test's.
class TestSurfaceSet : public ModelSurfaceSet {
public:
    // Takes ownership of the surface. It must not be null, since Solvent() dereferences it
    // unconditionally.
    explicit TestSurfaceSet(std::unique_ptr<ModelSurface> s) : solvent(std::move(s)) {}
    DrawnSurface& Solvent() override { return *solvent; }
    std::unique_ptr<ModelSurface> solvent;
};

// A model whose solvent surface can be replaced by a test surface.
class SurfaceModel : public ViewableModel {
public:
    // Puts a new surface set in place of the model's own and returns a plain pointer to the
    // surface inside it. The model owns the set, so the pointer is good only until m_surfaces is
    // replaced or the model ends.
    PointSurface* UseSolventSurface(std::vector<Point3D> points, bool active = true, bool data = true) {
        auto surface = std::make_unique<PointSurface>(std::move(points), active, data);
        PointSurface* raw = surface.get();
        m_surfaces = std::make_unique<TestSurfaceSet>(std::move(surface));
        return raw;
    }
};

// Supplies the document that saving asks the view for. Clearing withDocument gives the state of an
// attached view that has no document, and focusUpdates counts the calls of UpdateFocus.
class DocumentView : public ModelView {
public:
    HVWDocument* GetDocument() override { return withDocument ? &document : nullptr; }
    void UpdateFocus() override { ++focusUpdates; }
    HVWDocument document;
    bool withDocument = true;
    int focusUpdates = 0;
};

// Writes the visibility of every atom ('1' shown, '0' hidden) as the model stands while it writes.
class VisibilityFilter : public ModelOutputFilter {
public:
    explicit VisibilityFilter(ViewableModel& model, ErrCode result = 0) : model(model), result(result) {}
    // The text is appended before the result is returned, so a filter set up to fail has already
    // written to the stream. That lets a caller check that partial output is not passed on.
    ErrCode WriteDocument(HVWDocument&, HVWMemIO& stream) override {
        for (Atom* atom : model.GetAtoms())
            stream.buffer += model.IsObjectVisible(atom) ? '1' : '0';
        return result;
    }
    ViewableModel& model;
    ErrCode result;
};

// Accepts the atoms with one serial number. A number that no atom carries makes it a predicate
// accepting nothing.
class SelectSerial : public FilterTemplate<Atom> {
public:
    explicit SelectSerial(int serial) : serial(serial) {}
    bool Test(Atom* atom) const override { return atom->GetSerialNumber() == serial; }
    int serial;
};

class ViewableModelGeometryTest : public ::testing::Test {
protected:
    // The headless backend and the stored error are shared by the whole process, so both are
    // cleared to keep one test's messages out of the next.
    void SetUp() override {
        compat::ui::Headless().Reset();
        ResetStoredError();
    }
    Atom* Add(ViewableModel& m, const char* symbol, Point3D at, int serial, double radius = 0.0) {
        Atom* atom = m.CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(at);
        atom->SetSerialNumber(serial);
        // The radius is put on the atom directly, so the expected bounds rest on the number given
        // here and not on the element.
        SetCachedAtomRadius(*atom, radius);
        return atom;
    }
    static void ExpectPoint(const Point3D& p, double x, double y, double z) {
        EXPECT_NEAR(p.x, x, 1e-12);
        EXPECT_NEAR(p.y, y, 1e-12);
        EXPECT_NEAR(p.z, z, 1e-12);
    }
};

// The three cases run on one model and depend on their order: the first must leave the atoms
// alone, the second centres them, and the third finds them centred by the second.
TEST_F(ViewableModelGeometryTest, CenteringMovesAtomsAndAttachedSurfacesAndUndoesExactly) {
    SurfaceModel model;
    PointSurface* surface = model.UseSolventSurface({{1, 1, 1}});
    Atom* a = Add(model, "C", {1, 2, 3}, 1);
    Atom* b = Add(model, "C", {3, 2, 5}, 2);
    UndoRedoSys3D& undo = model.GetUndoSystem();

    struct Case {
        const char* name;
        const FilterTemplate<Atom>* predicate;
        bool records;
    };
    const SelectSerial none(99);
    const Case cases[] = {{"nothing accepted", &none, false},
                          {"all atoms", nullptr, true},
                          {"already centred", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        undo.BeginCommand("Center");
        // Starting at (7, 7, 7) shows that CenterModel writes its output argument even when no
        // atom is accepted: the result is then (0, 0, 0), not the old value.
        Point3D centre(7, 7, 7);
        model.CenterModel(centre, c.predicate);
        // The count belongs to the open command and so is read before EndCommand. One action
        // covers both the atoms and the surface.
        EXPECT_EQ(undo.GetOpenActionCount(), c.records ? 1u : 0u);
        undo.EndCommand(false);
        if (c.records)
            ExpectPoint(centre, 2, 2, 4);
        else
            ExpectPoint(centre, 0, 0, 0);
    }
    // The atoms at (1, 2, 3) and (3, 2, 5) have their middle at (2, 2, 4); subtracting it gives
    // (-1, 0, -1) and (1, 0, 1).
    ExpectPoint(a->GetXYZ(), -1, 0, -1);
    ExpectPoint(b->GetXYZ(), 1, 0, 1);
    // The surface holding data moved with the atoms.
    ExpectPoint(surface->transform.TransformPoint(surface->points[0]), -1, -1, -3);

    // One step back reaches the centring of the second case although a third command was closed
    // after it, so a command without actions takes up no undo step.
    undo.Undo(1);
    ExpectPoint(a->GetXYZ(), 1, 2, 3);
    ExpectPoint(b->GetXYZ(), 3, 2, 5);
    // The point itself is never changed. Undo restores the transform, and (1, 1, 1) maps to itself
    // again.
    ExpectPoint(surface->transform.TransformPoint(surface->points[0]), 1, 1, 1);
    undo.Redo(1);
    ExpectPoint(a->GetXYZ(), -1, 0, -1);
}

TEST_F(ViewableModelGeometryTest, BoundsAndEnclosingRadius) {
    SurfaceModel model;
    // Both corners start away from zero, so the zeros expected for the empty model must have been
    // written by GetBounds.
    Point3D min(1, 1, 1), max(1, 1, 1);
    model.GetBounds(min, max, nullptr, true, nullptr);
    ExpectPoint(min, 0, 0, 0);
    ExpectPoint(max, 0, 0, 0);
    // The radius carries a fixed margin of 0.1, which is all that remains when there are no atoms.
    EXPECT_NEAR(model.GetEnclosingRadius(Point3D(), nullptr), 0.1, 1e-12);

    Add(model, "C", {1, 2, 3}, 1, 1.5);
    Add(model, "O", {-2, 0, 1}, 2, 0.5);
    // From (1, 2, 3) to the oxygen at (-2, 0, 1) the differences are 3, 2 and 2, so the distance
    // is the root of 17. Adding the atom's radius 0.5 and the margin 0.1 gives 0.6, and the total
    // exceeds the carbon's 1.6.
    EXPECT_NEAR(model.GetEnclosingRadius(Point3D(1, 2, 3), nullptr), std::sqrt(17.0) + 0.6, 1e-12);
    const SelectSerial first(1);
    EXPECT_NEAR(model.GetEnclosingRadius(Point3D(1, 2, 3), &first), 1.6, 1e-12);

    model.GetBounds(min, max, nullptr, false, nullptr);
    // Each atom counts as a sphere. The lower x is -2 - 0.5 from the oxygen, while the upper
    // corner, 1 + 1.5, 2 + 1.5 and 3 + 1.5, comes from the carbon.
    ExpectPoint(min, -2.5, -0.5, 0.5);
    ExpectPoint(max, 2.5, 3.5, 4.5);
    hv::MatrixTemplate3D<double> shift;
    // Elements 12 and 13 hold the translation along x and y, so here the carbon's x range of -0.5
    // to 2.5 becomes 9.5 to 12.5.
    shift[12] = 10.0;
    model.GetBounds(min, max, &first, false, &shift);
    ExpectPoint(min, 9.5, 0.5, 1.5);
    ExpectPoint(max, 12.5, 3.5, 4.5);

    // An active surface's points count through its own transform; an inactive one does not count.
    PointSurface* surface = model.UseSolventSurface({{0, 0, 20}});
    // The point (0, 0, 20) now counts as (0, -1, 20). It pulls the lower y down to -1 and pushes
    // the upper z to 20, and the other sides still come from the carbon.
    surface->transform[13] = -1.0;
    model.GetBounds(min, max, &first, true, nullptr);
    ExpectPoint(min, -0.5, -1.0, 1.5);
    ExpectPoint(max, 2.5, 3.5, 20.0);
    // The surface point lies exactly 20 from this centre and has no radius of its own, so only the
    // margin 0.1 is added. The carbon reaches only about 5.96.
    EXPECT_NEAR(model.GetEnclosingRadius(Point3D(0, -1, 0), &first), 20.1, 1e-12);
    // The surface stays active here and only loses its data, which is enough to take its points
    // out of the bounds: the upper z falls back to the carbon's 4.5.
    surface->data = false;
    model.GetBounds(min, max, &first, true, nullptr);
    ExpectPoint(max, 2.5, 3.5, 4.5);

    std::vector<const std::vector<Point3D>*> sets;
    std::vector<const hv::MatrixTemplate3D<double>*> transforms;
    // The two vectors run in parallel, one transform for each point set. With true, the surface
    // without data is left out.
    model.GetAttachedPointSets(sets, transforms, true);
    EXPECT_TRUE(sets.empty());
    model.GetAttachedPointSets(sets, transforms, false); // every existing surface
    ASSERT_EQ(sets.size(), 1u);
    // The pointer leads to the surface's own transform, so it must not be kept longer than the
    // surface.
    EXPECT_EQ(transforms[0], &surface->transform);
}

TEST_F(ViewableModelGeometryTest, DisplayRadiusByModeAndSize) {
    ViewableModel model;
    // The size for records that set none of their own: 50 % of the radius 2.0 gives the 1.0 of the
    // second case.
    model.GetDisplaySettings().atomScale = 50;
    Atom* atom = Add(model, "C", {0, 0, 0}, 1, 2.0);
    struct Case {
        int mode, radiusMode;
        bool ownSize;
        int size;
        double expected;
    };
    // The atom's radius is 2.0, and a size is a percentage of it, so 200 gives 4.0. The same
    // radiusMode does not mean the same in each mode: 0 gives no sphere in modes 1 and 3 but the
    // sized sphere, 2.0 * 25 % = 0.5, in mode 4.
    const Case cases[] = {
        {1, 2, true, 25, 0.5},  // ball and stick, own size 25 %: a quarter
        {1, 2, false, 25, 1.0}, // the model's 50 %
        {1, 0, true, 25, 0.0},  {2, 1, true, 200, 4.0}, {3, 2, true, 25, 2.0}, // space filling: full radius
        {3, 0, false, 0, 0.0},  {4, 1, true, 25, 2.0},  {4, 0, true, 25, 0.5},
        {0, 1, true, 25, 2.0},  {0, 2, true, 25, 0.0},  {6, 1, false, 0, 2.0},
    };
    for (const Case& c : cases) {
        ModelDisplayProperties record;
        record.displayMode = static_cast<std::int8_t>(c.mode);
        record.atomSpheres = static_cast<std::uint8_t>(c.radiusMode);
        record.atomSizeApplied = c.ownSize;
        record.atomSize = c.size;
        EXPECT_DOUBLE_EQ(model.GetAtomDisplayRadius(atom, record), c.expected)
            << c.mode << " " << c.radiusMode << " " << c.ownSize;
    }
}

TEST_F(ViewableModelGeometryTest, SmallMoleculeByRealAtomsAndElements) {
    struct Case {
        int carbons;
        const char* extra;
        int lonePairs;
        bool small;
    };
    // Two limits are straddled. With carbon alone 500 atoms are still small and 501 are not; once
    // another element is present the limit drops, so 18 carbons and a nitrogen pass while 19 and
    // one more, 20 in all, do not.
    const Case cases[] = {{19, nullptr, 0, true},   {20, nullptr, 0, true}, {19, "N", 0, false},
                          {18, "N", 0, true},       {19, "P", 0, false},    {18, "N", 30, true},
                          {501, nullptr, 0, false}, {500, nullptr, 0, true}};
    for (const Case& c : cases) {
        ViewableModel model;
        for (int i = 0; i < c.carbons; ++i)
            Add(model, "C", {double(i), 0, 0}, i + 1);
        if (c.extra) Add(model, c.extra, {0, 1, 0}, 1000);
        // Thirty lone pairs would lift the 19 real atoms far over the limit if they were counted;
        // the case still expects a small molecule.
        for (int i = 0; i < c.lonePairs; ++i)
            Add(model, "Lp", {0, 2, 0}, 2000 + i);
        EXPECT_EQ(model.IsSmallMolecule(), c.small) << c.carbons << " " << (c.extra ? c.extra : "");
    }
}

TEST_F(ViewableModelGeometryTest, SelectionBoundaryFollowsReferencesWithStandardGeometry) {
    // Chain 0-1-2-3-4-5; atom 3 is built from atom 2 (its distance reference), atom 4 from atom 3.
    struct Case {
        std::uint8_t autoStandards;
        std::vector<int> border;
    };
    // Without standards the border is the direct neighbours of atom 2. With them, atom 3 hangs on
    // atom 2 and atom 4 on atom 3, so both move along and the border shifts to atom 5; atom 1
    // refers to nothing and stays border.
    const Case cases[] = {{0, {1, 3}}, {1, {1, 5}}};
    for (const Case& c : cases) {
        ViewableModel model;
        std::vector<Atom*> atoms;
        for (int i = 0; i < 6; ++i) {
            atoms.push_back(Add(model, "C", {double(i), 0, 0}, i + 1));
            if (i) model.CreateBond(atoms[i - 1], atoms[i]);
        }
        atoms[3]->SetDistanceAtom(atoms[2]);
        atoms[4]->SetDistanceAtom(atoms[3]);
        // The function works from the marks on the atoms, so the mark is set directly without
        // going through the selection.
        atoms[2]->selectedMark = 1;
        model.GetBuildingOptionsRecord().autoApplyStandards = c.autoStandards;
        EXPECT_EQ(model.MarkSelectionBoundary(), static_cast<std::int32_t>(c.border.size()));
        std::vector<int> marked;
        for (int i = 0; i < 6; ++i)
            if (atoms[i]->workMark) marked.push_back(i);
        EXPECT_EQ(marked, c.border) << int(c.autoStandards);
    }
}

TEST_F(ViewableModelGeometryTest, RenumberingFollowsOutputOrderAndUndoes) {
    ViewableModel model;
    Atom* c5 = Add(model, "C", {0, 0, 0}, 5);
    Atom* h1 = Add(model, "H", {1, 0, 0}, 1);
    Atom* c9 = Add(model, "C", {2, 0, 0}, 9);
    Atom* o2 = Add(model, "O", {3, 0, 0}, 2);
    model.CreateBond(c5, h1);
    model.CreateBond(c5, c9);
    model.CreateBond(c9, o2);
    // The serial numbers were set by hand, so the free ones are gathered anew. In 5, 1, 9, 2 the
    // gaps are 3, 4, 6, 7 and 8, and renumbering must close them.
    model.RebuildFreeSerialNumbers();
    model.GetMeasurements().AddShown(model, c5, c9);
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Renumber");
    model.RenumberSerialNumbers(false);
    undo.EndCommand(false);

    // Heavy atoms by serial number first, then the hydrogen.
    EXPECT_EQ(o2->GetSerialNumber(), 1);
    EXPECT_EQ(c5->GetSerialNumber(), 2);
    EXPECT_EQ(c9->GetSerialNumber(), 3);
    EXPECT_EQ(h1->GetSerialNumber(), 4);
    // Renumbering drops the shown measurements, even though no atom has moved.
    EXPECT_TRUE(model.GetMeasurements().records.empty());
    EXPECT_EQ(model.CountFreeSerialNumbers(), 0);

    undo.Undo(1);
    EXPECT_EQ(c5->GetSerialNumber(), 5);
    EXPECT_EQ(h1->GetSerialNumber(), 1);
    EXPECT_EQ(c9->GetSerialNumber(), 9);
    EXPECT_EQ(o2->GetSerialNumber(), 2);

    // Numbers already in order change nothing and record nothing.
    undo.BeginCommand("Again");
    // The undo brought back 5, 1, 9 and 2, so this call really renumbers again. Only the third
    // command meets numbers already in order.
    model.RenumberSerialNumbers(false);
    undo.EndCommand(false);
    EXPECT_EQ(h1->GetSerialNumber(), 4);
    undo.BeginCommand("Third");
    model.RenumberSerialNumbers(false);
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);
    undo.EndCommand(false);
}

TEST_F(ViewableModelGeometryTest, RebuildAfterEditMeasuresRefreshesAndRestoresCentring) {
    ViewableModel model;
    DocumentView view;
    model.SetAttachedView(&view);
    Atom* a = Add(model, "C", {0, 0, 0}, 1);
    Atom* b = Add(model, "C", {3, 4, 0}, 2);
    Atom* c = Add(model, "C", {3, 4, 2}, 3);
    model.CreateBond(a, b);
    model.CreateBond(b, c);
    b->SetDistanceAtom(a);
    c->SetDistanceAtom(b);
    model.GetMeasurements().AddShown(model, a, c);
    // The atom c now lies 12 from b, and its distance from a is the root of 9 + 16 + 144, which is
    // 13.
    c->SetXYZ(3, 4, 12); // moved without the values following

    // Only the values crossing the border of the work-marked atoms are measured again.
    c->workMark = 1;
    // A wrong value on purpose, as a and b really lie 5 apart. Neither is marked, so their value
    // does not cross the border and the first rebuild must leave it at 1.0.
    b->SetZMatrixDistance(1.0);
    model.RebuildAfterEdit(0);
    EXPECT_NEAR(c->GetZMatrixDistance(), 12.0, 1e-12);
    EXPECT_NEAR(b->GetZMatrixDistance(), 1.0, 1e-12);
    EXPECT_NEAR(model.GetMeasurements().records[0].value, 13.0, 1e-12);
    // The extent is twice the 13 between a and c.
    EXPECT_NEAR(model.GetDisplaySettings().modelExtent, 26.0, 1e-12);
    EXPECT_EQ(view.focusUpdates, 1);
    EXPECT_EQ(model.GetBuildingOptionsRecord().autoCenter, 1);

    // Measuring everything replaces the planted 1.0 by the true distance, the root of 9 + 16.
    model.RebuildAfterEdit(ViewableModel::kRebuildMeasureAll | ViewableModel::kRebuildInvalidateFirst);
    EXPECT_NEAR(b->GetZMatrixDistance(), 5.0, 1e-12);
    // The view was declared after the model and is destroyed first, so the model must let go of it
    // here.
    model.SetAttachedView(nullptr);
}

TEST_F(ViewableModelGeometryTest, SaveToStringWritesThroughTheFilter) {
    ViewableModel model;
    Atom* a = Add(model, "C", {0, 0, 0}, 1);
    Add(model, "C", {1, 0, 0}, 2);
    model.SelectAtom(a, true);
    VisibilityFilter filter(model);
    std::string text = "unchanged";
    EXPECT_FALSE(model.SaveToString(filter, text, false)); // no view
    DocumentView view;
    view.withDocument = false;
    model.SetAttachedView(&view);
    EXPECT_FALSE(model.SaveToString(filter, text, false)); // no document
    EXPECT_EQ(text, "unchanged");
    view.withDocument = true;

    struct Case {
        bool selectedOnly;
        ErrCode result;
        bool ok;
        const char* text;
    };
    // With the restriction the unselected second atom is hidden while the filter runs, which gives
    // "10". In the failing case the filter has written "10" too, but the caller's text keeps its
    // old content.
    const Case cases[] = {
        {false, 0, true, "11"}, {true, 0, true, "10"}, {true, ErrInvalidData(), false, "unchanged"}};
    for (const Case& c : cases) {
        text = "unchanged";
        VisibilityFilter writer(model, c.result);
        EXPECT_EQ(model.SaveToString(writer, text, c.selectedOnly), c.ok);
        EXPECT_EQ(text, c.text);
        // The restriction ends with the write.
        for (Atom* atom : model.GetAtoms())
            EXPECT_TRUE(model.IsObjectVisible(atom));
    }
    model.SetAttachedView(nullptr);
}

TEST_F(ViewableModelGeometryTest, CoordinateChunkOnlyWithResultsAndNoPropertyTable) {
    const std::uint32_t tag = MakeFourCC("pAtC");
    ViewableModel model;
    Add(model, "C", {1.5, -2, 3}, 1);
    Add(model, "O", {4, 5, 6.25}, 2);
    Compound compound;
    ASSERT_EQ(model.WriteModelDataExtra(compound, 0), 0);
    EXPECT_FALSE(compound.HasChunk(tag)); // no calculation results

    ASSERT_EQ(model.AddCalculationResult(nullptr, "run", 0), 0);
    ASSERT_EQ(model.WriteModelDataExtra(compound, 0), 0);
    std::string bytes;
    ASSERT_EQ(compound.GetChunkData(tag, bytes), 0);
    // Two atoms with three doubles of eight bytes each: 2 * 3 * 8 = 48, with no header in front.
    ASSERT_EQ(bytes.size(), 48u);
    double values[6];
    // Copying avoids reading doubles through a character pointer, whose alignment is not
    // guaranteed.
    std::memcpy(values, bytes.data(), sizeof values);
    // These values are exact in binary, so they can be compared without a tolerance.
    const double expected[6] = {1.5, -2, 3, 4, 5, 6.25};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;

    // The first compound already holds the chunk, so a fresh one is needed to show that it is not
    // written once the model has an atom property.
    Compound other;
    model.GetAtomProperties().AddProperty(kNameValueDouble, "charge", "");
    ASSERT_EQ(model.WriteModelDataExtra(other, 0), 0);
    EXPECT_FALSE(other.HasChunk(tag));
}

TEST_F(ViewableModelGeometryTest, SelectedAtomsInOutputOrderAndMeasurementRefresh) {
    ViewableModel model;
    Atom* h = Add(model, "H", {0, 0, 0}, 1);
    Atom* c7 = Add(model, "C", {1, 0, 0}, 7);
    Atom* c3 = Add(model, "C", {2, 0, 0}, 3);
    Add(model, "C", {3, 0, 0}, 4);
    for (Atom* atom : {h, c7, c3})
        atom->selectedMark = 1;
    // The vector starts with an atom that is also selected. The expected result lists it once, so
    // the call replaces the content and does not append to it.
    std::vector<Atom*> out{c7};
    model.GetSelectedAtomsInOutputOrder(out);
    // Heavy atoms come first by serial number, 3 before 7, and the hydrogen follows although its
    // number is 1.
    EXPECT_EQ(out, (std::vector<Atom*>{c3, c7, h}));

    model.GetMeasurements().AddShown(model, c7, c3);
    // The measured distance was 1 when it was added. Moving the atom from x = 2 to x = 5 makes it
    // 4, which is expected only after UpdateMeasurements.
    c3->SetXYZ(5, 0, 0);
    model.UpdateMeasurements(false);
    EXPECT_NEAR(model.GetMeasurements().records[0].value, 4.0, 1e-12);
}

} // namespace
