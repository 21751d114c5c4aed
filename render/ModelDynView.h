// Dynamic views: the parts of a model that a view draws with a transform of their own, each keeping what it
// draws in three OpenGL display lists (the scene, the same scene in wire frame for drags, the surfaces) that
// are compiled once and replayed until marked dirty. ModelDyn3DObjView builds its lists by visiting the
// model's group tree (the scene builder).
//
// Display lists belong to the GL context that was current when they were made: a view remembers that
// context with its lists, deletes them only while it is current, and forgets them (without deleting) when
// asked to build or draw in another context.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hvutil/MatrixTemplate3D.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/RGBAColor.h"
#include "model/objects/ModelObject.h"
#include "model/standins/VrtStaticVector.h"
#include "render/DrawingContext.h"

class Atom;
class Bond;
class BioChain;
class DrawnSurface;
class ModelGroup;
class ModelView;
class PartModel;
class ViewableModel;

namespace compat::gl {
class RenderContext;
}

// Colouring by atom property: the colour (0x00BBGGRR) of an atom from the model's chosen property column and
// colour ramp, or the ramp's no-value colour. The surfaces module, which owns the ramps, installs it at
// start-up; drawing an atom by property without it throws std::logic_error.
using AtomPropertyColorizer = std::function<std::uint32_t(ViewableModel& model, const Atom& atom)>;
void SetAtomPropertyColorizer(AtomPropertyColorizer colorizer);
std::uint32_t AtomPropertyColour(ViewableModel& model, const Atom& atom);

class ModelDynView {
public:
    explicit ModelDynView(PartModel* model);
    virtual ~ModelDynView();
    ModelDynView(const ModelDynView&) = delete;
    ModelDynView& operator=(const ModelDynView&) = delete;

    virtual void SetView(ModelView* v) { view = v; }
    virtual void CopyFrom(const ModelDynView& other);
    virtual void Invalidate() { dirty = true; }
    virtual bool Rebuild(DrawingContext* context) = 0;
    virtual void Draw(DrawingContext* context, bool isActive) = 0;
    // Pushes the matrix that draws this view's model: moved by -offset, turned by its transform, about
    // `centre` (the model view's translation and centre). The caller pops it.
    void PushSceneMatrix(DrawingContext* context, const Point3D& offset, const Point3D& centre) const;
    virtual void DeleteLists();
    virtual bool IsWireFrameWhileTracking() const;
    virtual bool IsTracking() const;
    virtual std::int32_t MarkConnected(Atom* atom);
    virtual bool MarkBondSide(Bond* bond, Atom* atom);
    virtual bool IsAllConnected(Atom* atom);
    virtual std::int32_t SetAtomMarks(bool value);
    virtual std::int32_t TakeAtoms(bool marked, bool selected, ModelDynView* from);
    virtual std::int32_t TakeUnownedAtoms();
    virtual std::int32_t ApplyTransformOf(ModelDynView& other, bool adopt);
    virtual std::int32_t CountAtoms() const;
    virtual const hv::MatrixTemplate3D<double>& GetTransform() const { return transform; }
    virtual void MultiplyTransform(const hv::MatrixTemplate3D<double>& m) { transform.Multiply(m); }
    virtual unsigned GetModelList();
    virtual unsigned GetWireList();
    virtual unsigned GetSurfaceList();
    virtual void DeleteWireList();

    bool Owns(const Atom* atom) const;
    PartModel* GetModel() const { return model; }
    ModelView* GetView() const { return view; }
    void SetTransform(const hv::MatrixTemplate3D<double>& m) { transform = m; }
    // The GL context the lists belong to (null while there are none).
    compat::gl::RenderContext* GetListContext() const { return listContext_; }

    bool dirty = true;
    unsigned modelList = 0;
    unsigned wireList = 0;
    unsigned surfaceList = 0;
    hv::MatrixTemplate3D<double> transform;
    PartModel* model;
    ModelView* view = nullptr;

protected:
    // Lists made in another context are forgotten (their ids mean nothing here) and the view made dirty.
    void AdoptCurrentContext();

    compat::gl::RenderContext* listContext_ = nullptr;
};

// One queued text label: 8-bit text, colour bytes, anchor in model coordinates, offset in view directions.
// Twelve points along A to B whose pairs 2-3, 4-5 (or 4-7), 6-7 and 8-9 are the three dashes of a dashed
// bond.
std::array<Point3D, 12> MakeDashPoints(const Point3D& A, const Point3D& B);

// The bottom centre of a cartoon cross-section: half an angstrom below it, away from the previous centre.
Point3D ComputeSlabOffsetPoint(const Point3D& previous, const Point3D& centre, const Point3D& width);
// The order of a group's children in the scene walk (negative: a first): bonds after everything else,
// fragments by their number of children.
int CompareVisitOrder(ModelObject* a, ModelObject* b);
std::string FormatDistanceLabel(double value);
std::string FormatAngleLabel(double degrees);

struct LabelRecord {
    std::string text;
    std::uint8_t color[3] = {0, 0, 0};
    Point3D anchor;
    Point3D offset;
};

class ModelDyn3DObjView : public ModelDynView, public ModelObjectVisitor {
public:
    explicit ModelDyn3DObjView(PartModel* model);
    ~ModelDyn3DObjView() override;

    bool Rebuild(DrawingContext* context) override;
    void Draw(DrawingContext* context, bool isActive) override;
    // The translucent triangles of the last rebuild, far to near, under the context's current transform.
    void DrawTranslucentSurfaces(DrawingContext* context);

    // The visits (scene walk, atoms and bonds).
    int VisitFragment(ModelFragment& fragment) override;
    int VisitGroup(ModelGroup& group) override;
    int VisitAtom(Atom& atom) override;
    int VisitBond(Bond& bond) override;

    RGBAColor GetAtomColor(Atom& atom, const ModelDisplayProperties& record);
    RGBAColor GetCachedAtomColor(Atom& atom);
    void DrawWireBond(Bond& bond);
    void DrawStickBond(Bond& bond, bool showOrders);
    void DrawCylindricalBond(Bond& bond, const ModelDisplayProperties& record);
    Point3D GetBondOffset(const Bond& bond, double length) const;
    bool IsDelocalizedBond(const Bond& bond) const;
    void DrawDashedCylinder(const Point3D& from, const Point3D& to, const RGBAColor& color1,
                            const RGBAColor& color2, double radius);
    std::int32_t DrawSurfaces(DrawingContext* context);
    bool HasBackboneGroup(ModelGroup& group) const;
    void DrawChain(BioChain& chain, std::int32_t mode, const std::uint8_t* colour);
    void DrawSurfaceMesh(DrawingContext* context, const DrawnSurface& surface, const SurfaceMesh& mesh);
    void DropCachedDisplay(ModelObject& object, bool keep);
    void UpdateLabelMatrix();
    void DrawAxes(const Point3D& origin, double length, const RGBAColor& colour);
    void AddLabel(const std::string& text, const std::uint8_t colour[3], const Point3D& anchor,
                  const Point3D& offset, bool frameLabel);
    void DrawHydrogenBonds();
    std::int32_t DrawMeasurements();
    void DrawBondLength(Atom& a, Atom& b);
    void DrawDistance(Atom& a, Atom& b);
    void DrawAngle(Atom& a, Atom& v, Atom& c);
    void DrawDihedral(Atom& a, Atom& b, Atom& c, Atom& d);
    std::int32_t DrawLabels(const std::vector<LabelRecord>& list, bool tileRendering, bool atomLabels);

    double depthMin = 1.7e308;
    double depthMax = -1.7e308;
    DrawingContext* context = nullptr;
    bool translucent = false;
    bool inSelectedGroup = false;
    bool wireFramePass = false;
    VrtStaticVector<ModelDisplayProperties, 256> propertyStack;
    hv::MatrixTemplate3D<double> labelRotation;
    std::vector<LabelRecord> modelLabels;
    std::vector<LabelRecord> frameLabels;
    std::set<Atom*> groupLabelAtoms;
    std::map<Atom*, RGBAColor> atomColours;
    std::vector<TranslucentTriangle> translucentTriangles;
    std::vector<TranslucentTriangle*> translucentOrder;

    // The change count of the model's calculation results when the surface list was built.
    std::uint64_t builtResultsChange = 0;

private:
    struct ChainSection {
        Point3D centre;
        Point3D width;
        Point3D bottom;
    };
    void AddChainSegment(const ChainSection& s, const ChainSection& t, const std::uint8_t colour[3]);
    void FlushChainQueues(bool final, std::int32_t mode);
    friend Point3D ComputeSlabOffsetPoint(const Point3D& previous, const Point3D& centre,
                                          const Point3D& width);
    // The effective record of an object: the stack top with the object's own record applied.
    ModelDisplayProperties EffectiveRecord(ModelObject& object);
    void DrawBondHalves(const Point3D& p1, const Point3D& p2, const Point3D& shift, const RGBAColor& c1,
                        const RGBAColor& c2);
    void StickHalves(const Point3D& p1, const Point3D& p2, const Point3D& shift, double radius,
                     const RGBAColor& c1, const RGBAColor& c2);
    void HalfColours(Bond& bond, const ModelDisplayProperties& record, RGBAColor& c1, RGBAColor& c2);

    std::vector<QuadRecord> chainQueues_[4]; // top, bottom, minus side, plus side
    std::size_t drawnCount_[4] = {0, 0, 0, 0};
    Point3D lastBottom_;
};
