// The scene builder at an atom or a bond: the effective display record, whether and how the object is drawn,
// spheres, dot spheres, wire, stick and cylindrical bonds with their bond orders, and atom labels.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "model/containers/PartModel.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "render/GLDispatch.h"
#include "render/ModelDynView.h"
#include "render/VectorMath.h"

namespace {

// At an atom or bond of a chain these modes draw nothing here; elsewhere VisitAtom and VisitBond
// replace them with the solvent or ligand model type.
bool IsBackboneMode(std::int32_t mode) {
    return mode == 5 || mode == 6 || mode == 7;
}

// The cast turns a negative mode such as -1 into 255, which matches none of the modes tested here.
std::int32_t ModeOf(const ModelDisplayProperties& r) {
    return static_cast<std::uint8_t>(r.displayMode);
}

// The depth ramp: red (nearest) through yellow and green to blue (farthest).
const std::array<RGBAColor, 512>& DepthColorRamp() {
    // Built once, on first use. Entry 0 is (1, 0, 0), 255 and 256 are both (1, 1, 0), 383 and 384
    // are both (0, 1, 0), and 511 is (0, 0, 1), so the three pieces join without a jump.
    static const std::array<RGBAColor, 512> ramp = [] {
        std::array<RGBAColor, 512> r{};
        for (int i = 0; i < 512; ++i) {
            if (i < 256)
                r[static_cast<std::size_t>(i)] = {1.0f, i / 255.0f, 0.0f, 1.0f};
            else if (i < 384)
                r[static_cast<std::size_t>(i)] = {(383 - i) / 127.0f, 1.0f, 0.0f, 1.0f};
            else
                r[static_cast<std::size_t>(i)] = {0.0f, 1.0f - (i - 384) / 127.0f, (i - 384) / 127.0f, 1.0f};
        }
        return r;
    }();
    return ramp;
}

// A zero vector has no direction and comes back unchanged, so a caller can get a result of length
// 0.
Point3D WithLength(Point3D v, double length) {
    const double l = v.Length();
    if (l > 0) v = Scaled(v, length / l);
    return v;
}

std::array<Point3D, 12> MakeDashPointsArray(const Point3D& A, const Point3D& B) {
    // For A at 0 and B at 9 the points are 0, 1, 2, 3, 4, 4.5, 4.5, 5, 6, 7, 8, 9. Entries 2-3,
    // 4-7 and 8-9 are the dashes; the coinciding entries 5 and 6 let the middle one change colour.
    const Point3D d = Scaled(B - A, 1.0 / 9.0);
    return {A,
            A + d,
            A + Scaled(d, 2),
            A + Scaled(d, 3),
            A + Scaled(d, 4),
            A + Scaled(d, 4.5),
            B - Scaled(d, 4.5),
            B - Scaled(d, 4),
            B - Scaled(d, 3),
            B - Scaled(d, 2),
            B - d,
            B};
}

// Callers switch GL_BLEND off again after drawing, or later opaque objects would be blended too.
void EnableBlend() {
    GL().Enable(GL_BLEND);
    GL().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

namespace {

AtomPropertyColorizer& Colorizer() {
    static AtomPropertyColorizer colorizer;
    return colorizer;
}

} // namespace

void SetAtomPropertyColorizer(AtomPropertyColorizer colorizer) {
    Colorizer() = std::move(colorizer);
}

// The colours for colorByType 6 come from here, so a colorizer must be installed before such a
// scene is built; without one the call throws.
std::uint32_t AtomPropertyColour(ViewableModel& model, const Atom& atom) {
    const AtomPropertyColorizer& c = Colorizer();
    if (!c) throw std::logic_error("the colouring of atoms by property is not installed");
    return c(model, atom);
}

// Twelve points along A to B: the ends of three dashes at 2/9-3/9, 4/9-5/9 (split at its centre) and 6/9-7/9.
std::array<Point3D, 12> MakeDashPoints(const Point3D& A, const Point3D& B) {
    return MakeDashPointsArray(A, B);
}

// Works on a copy of the stack's top record, so the object's own settings do not leak to the
// objects visited after it.
ModelDisplayProperties ModelDyn3DObjView::EffectiveRecord(ModelObject& object) {
    ModelDisplayProperties record(propertyStack.Back());
    object.GetDisplayProperties().ApplyTo(record);
    return record;
}

// Settles the atom's effective record and stores it as the atom's override. VisitBond reads the
// overrides of both ends, so atoms have to be visited before their bonds.
int ModelDyn3DObjView::VisitAtom(Atom& atom) {
    if (static_cast<ModelDynView*>(atom.GetViewLink()) != this) return 0;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const BioChainManager* chains = model->GetBioChainManager();
    const BioChain* chain = chains ? chains->FindConnectedChain(&atom) : nullptr;
    ModelDisplayProperties record(propertyStack.Back());
    // An atom of a chain perceived from bonds takes the chain's colour as a "Chain" group would give it.
    if (chain && !chain->chainGroup && settings.colorByType == 4) {
        record.color = chain->color;
        record.colorApplied = true;
    }
    // Applied after the chain colour, so that the atom's own settings have the last word.
    atom.GetDisplayProperties().ApplyTo(record);
    if (IsBackboneMode(ModeOf(record)) && chain) {
        // Drawn as its chain: no override, so its bonds are not drawn either.
        ModelDisplayProperties& own = atom.GetDisplayProperties();
        // The override is owned through this raw pointer; it must be nulled after the delete,
        // because VisitBond tests the override for null.
        delete own.overrideRecord;
        own.overrideRecord = nullptr;
        return 0;
    }
    // An atom outside a chain has no backbone to be drawn as, so it takes the solvent or ligand
    // model; one without a fragment counts as a ligand.
    if (IsBackboneMode(ModeOf(record))) {
        const ModelFragment* fragment = atom.GetFragment();
        record.displayMode = static_cast<std::int8_t>(
            fragment && fragment->IsSolvent() ? settings.solventModelType : settings.ligandsModelType);
    }
    // These settings decide only while neither the atom nor its parents have fixed the visibility.
    // With hydrogenAtomDisplay 1, a hydrogen on carbon is hidden, one on oxygen or nitrogen stays,
    // and so does one without bonds.
    if (record.visibility == ModelDisplayProperties::kAsParent) {
        if (atom.IsHydrogen()) {
            if (settings.hydrogenAtomDisplay == 0)
                record.visibility = 0;
            else if (settings.hydrogenAtomDisplay == 1 && atom.GetNumBonds() > 0) {
                const Atom* n = atom.GetNeighbour(0);
                if (!n || (!n->IsOxygen() && !n->IsNitrogen())) record.visibility = 0;
            }
        }
        if (settings.lonePairDisplay == 0 && atom.IsLonePair()) record.visibility = 0;
    }
    // Selection beats hiding, and it is settled before SetOverride so that the bonds see the atom
    // as visible.
    if (model->IsObjectSelected(&atom, true)) record.visibility = 1;
    atom.GetDisplayProperties().SetOverride(record);
    // The wire-frame pass needs only the override for the bonds, so no sphere or label is made.
    if (wireFramePass || record.visibility == 0) return 0;

    const std::int32_t mode = ModeOf(record);
    SphereRecord sphere;
    sphere.centre = atom.GetXYZ();
    // In mode 4 without atomSpheres the sphere gets the default stick radius of DrawStickBond,
    // which just rounds the joint between sticks: a widthMultiple of 20 gives 0.05.
    const double displayRadius = model->GetAtomDisplayRadius(&atom, record);
    const double radius =
        (mode == 4 && record.atomSpheres != 1) ? settings.widthMultiple * 0.0025 : displayRadius;
    sphere.radius = static_cast<float>(radius);
    sphere.color = GetAtomColor(atom, record);
    sphere.color.alpha = translucent ? 0.5f : 1.0f;
    if (translucent) EnableBlend();
    if (context && sphere.radius > 0) context->DrawSphere(sphere);
    // Atoms in groupLabelAtoms get no label of their own here.
    if ((record.symbolLabel == 1 || record.serialLabel == 1) && !groupLabelAtoms.count(&atom)) {
        const std::string text = model->GetObjectLabelText(&atom, record);
        // The z shift of 1.05 radii places the label just beyond the sphere. Mode 4 uses a fixed
        // 0.5, giving 0.525, as its sphere may be very thin.
        const double r = mode == 4 ? 0.5 : displayRadius;
        const std::uint8_t colour[3] = {static_cast<std::uint8_t>(settings.labelColor & 0xFF),
                                        static_cast<std::uint8_t>((settings.labelColor >> 8) & 0xFF),
                                        static_cast<std::uint8_t>((settings.labelColor >> 16) & 0xFF)};
        AddLabel(text, colour, atom.GetXYZ(), Point3D(0, 0, r * 1.05), false);
    }
    if (translucent) GL().Disable(GL_BLEND);
    // The dots reuse the sphere record but take GetAtomRadius, which need not equal the radius of
    // the sphere just drawn.
    if (record.atomDots != 0 && settings.vdwDotDensity >= 1 && context) {
        sphere.radius = static_cast<float>(model->GetAtomRadius(&atom));
        sphere.dotDensity = settings.vdwDotDensity;
        context->DrawSphere(sphere);
    }
    return 0;
}

// Depth colouring ignores selection and applied colours. Otherwise the order is highlight,
// property colour, applied colour, element colour. The result is also cached for the bonds.
RGBAColor ModelDyn3DObjView::GetAtomColor(Atom& atom, const ModelDisplayProperties& record) {
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    RGBAColor result;
    if (settings.colorByType == 5) {
        const double z = transform.TransformPoint(atom.GetXYZ()).z;
        const double range = depthMax - depthMin;
        // A zero range (every atom at one depth) takes the ramp's first entry.
        long index = 0;
        // Measured from depthMax, so the nearest atom gets entry 0. With depths from -5 to 5, an
        // atom at 0 gives 255.5, cut to 255, which is yellow. The finite test comes before the
        // cast because converting infinity or NaN to an integer is undefined.
        if (range > 0 && std::isfinite(range)) index = static_cast<long>((depthMax - z) / range * 511.0);
        // An atom outside the measured depth range takes the end of the ramp instead of indexing
        // past it.
        index = std::clamp(index, 0L, 511L);
        result = DepthColorRamp()[static_cast<std::size_t>(index)];
        result.alpha = 1.0f;
    } else {
        const bool selected = model->IsAtomSelected(&atom, false);
        std::uint32_t c;
        // The packed colour has red in the low byte, so (255, 128, 0) becomes 0x0080FF.
        if (selected || inSelectedGroup)
            c = settings.highlightedColor;
        else if (settings.colorByType == 6)
            c = AtomPropertyColour(*model, atom);
        else if (record.colorApplied)
            c = record.color.red | (record.color.green << 8) | (record.color.blue << 16);
        else
            c = atom.elementColor.red | (atom.elementColor.green << 8) | (atom.elementColor.blue << 16);
        result = RGBAColor::FromColorRef(c);
        // Grey is the plain mean of the channels: (1, 0.5, 0) becomes 0.5 in all three. An atom
        // that is itself selected keeps its highlight.
        if (settings.colorByType == 0 && !selected) {
            const float m = (result.red + result.green + result.blue) / 3.0f;
            result.red = result.green = result.blue = m;
        }
    }
    // emplace leaves an existing entry alone, so the first colour worked out for an atom is the
    // one its bonds get for as long as the cache holds it.
    atomColours.emplace(&atom, result);
    return result;
}

RGBAColor ModelDyn3DObjView::GetCachedAtomColor(Atom& atom) {
    if (auto it = atomColours.find(&atom); it != atomColours.end()) return it->second;
    // Reached for atoms that VisitAtom did not draw; their own properties are used, not the
    // effective record.
    return GetAtomColor(atom, atom.GetDisplayProperties());
}

// Combines the bond's inherited record with the overrides VisitAtom left on its two atoms, stores
// the outcome as the bond's override and draws by mode.
int ModelDyn3DObjView::VisitBond(Bond& bond) {
    Atom* a1 = bond.GetAtom1();
    Atom* a2 = bond.GetAtom2();
    if (!a1 || !a2 || static_cast<ModelDynView*>(a1->GetViewLink()) != this) return 0;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    ModelDisplayProperties record = EffectiveRecord(bond);
    if (IsBackboneMode(ModeOf(record))) {
        BioChainManager* chains = model->GetBioChainManager();
        // Both branches name a set, so no copy is made per bond (a temporary on one side would copy the set).
        static const std::set<ModelGroup*> kNoGroups;
        const std::set<ModelGroup*>& chainOnly = chains ? chains->GetBiopolymerGroups() : kNoGroups;
        ModelGroup* g1 = a1->GetEnclosingGroup();
        ModelGroup* g2 = a2->GetEnclosingGroup();
        // One end in a biopolymer group or a connected chain is enough to hide the bond, since the
        // chain is drawn in its place.
        if ((g1 && chainOnly.count(g1)) || (g2 && chainOnly.count(g2)) ||
            (chains && (chains->FindConnectedChain(a1) || chains->FindConnectedChain(a2)))) {
            record.visibility = 0;
            bond.GetDisplayProperties().SetOverride(record);
            return 0;
        }
        const ModelFragment* fragment = a1->GetFragment();
        record.displayMode = static_cast<std::int8_t>(
            fragment && fragment->IsSolvent() ? settings.solventModelType : settings.ligandsModelType);
    }
    // Null for an atom drawn as part of its chain; a bond to such an atom is not drawn.
    const ModelDisplayProperties* E1 = a1->GetDisplayProperties().GetOverride();
    const ModelDisplayProperties* E2 = a2->GetDisplayProperties().GetOverride();
    bool forced = false;
    const ModelDisplayProperties& own = bond.GetDisplayProperties();
    // A bond with no setting of its own follows its atoms. Two atoms in mode 4 make it mode 4 even
    // if its group says 1; with modes 4 and 2 it keeps the inherited one.
    if (E1 && E2) {
        if (own.visibility == ModelDisplayProperties::kAsParent && E1->visibility == 1 &&
            E2->visibility == 1) {
            record.visibility = 1;
            forced = true;
        }
        if (own.displayMode == ModelDisplayProperties::kModeAsParent && E1->displayMode == E2->displayMode)
            record.displayMode = E1->displayMode;
    }
    // Placed after the atoms' mode has been taken over, which would otherwise replace the 0.
    if (wireFramePass) record.displayMode = 0;
    // A selected bond is drawn in the highlight colour even when hidden, provided both atoms have
    // an override.
    if (model->IsObjectSelected(&bond, true) && E1 && E2) {
        record.visibility = 1;
        const std::uint32_t h = settings.highlightedColor;
        record.color = {static_cast<std::uint8_t>(h & 0xFF), static_cast<std::uint8_t>((h >> 8) & 0xFF),
                        static_cast<std::uint8_t>((h >> 16) & 0xFF)};
        record.colorApplied = true;
        forced = true;
    }
    // Has to precede the drawing: DrawWireBond and DrawStickBond read the record back from the
    // override.
    bond.GetDisplayProperties().SetOverride(record);
    if (!forced && (record.visibility == 0 || !E1 || !E2 || E1->visibility == 0 || E2->visibility == 0))
        return 0;
    // Modes 1 and 4 both draw sticks, but only mode 1 shows the bond order; a mode not listed
    // draws no bond.
    switch (ModeOf(record)) {
    case 0:
        DrawWireBond(bond);
        break;
    case 1:
        DrawStickBond(bond, true);
        break;
    case 4:
        DrawStickBond(bond, false);
        break;
    case 2:
        DrawCylindricalBond(bond, record);
        break;
    default:
        break;
    }
    return 0;
}

// An applied bond colour covers both halves; otherwise each half takes the colour of the atom at
// its end.
void ModelDyn3DObjView::HalfColours(Bond& bond, const ModelDisplayProperties& record, RGBAColor& c1,
                                    RGBAColor& c2) {
    if (record.colorApplied) {
        c1 = c2 = RGBAColor::FromBytes(record.color.red, record.color.green, record.color.blue);
        return;
    }
    c1 = GetCachedAtomColor(*bond.GetAtom1());
    c2 = GetCachedAtomColor(*bond.GetAtom2());
}

void ModelDyn3DObjView::DrawBondHalves(const Point3D& p1, const Point3D& p2, const Point3D& shift,
                                       const RGBAColor& c1, const RGBAColor& c2) {
    if (!context) return;
    const Point3D a = p1 + shift, b = p2 + shift;
    // The colour changes at the midpoint: a bond from x = 0 to x = 2 is drawn as 0 to 1 in c1 and
    // 1 to 2 in c2.
    const Point3D m = Scaled(a + b, 0.5);
    context->DrawLine(a, m, c1);
    context->DrawLine(m, b, c2);
}

void ModelDyn3DObjView::DrawWireBond(Bond& bond) {
    const ModelDisplayProperties* record = bond.GetDisplayProperties().GetOverride();
    RGBAColor c1, c2;
    HalfColours(bond, record ? *record : bond.GetDisplayProperties(), c1, c2);
    const Point3D P1 = bond.GetAtom1()->GetXYZ(), P2 = bond.GetAtom2()->GetXYZ();
    const Point3D zero;
    switch (model->GetBondOrderCode(&bond)) {
    case 2: {
        const Point3D o = GetBondOffset(bond, 0.05);
        DrawBondHalves(P1, P2, Scaled(o, -1), c1, c2);
        DrawBondHalves(P1, P2, o, c1, c2);
        break;
    }
    case 3: {
        const Point3D o = GetBondOffset(bond, 0.08);
        DrawBondHalves(P1, P2, zero, c1, c2);
        DrawBondHalves(P1, P2, Scaled(o, -1), c1, c2);
        DrawBondHalves(P1, P2, o, c1, c2);
        break;
    }
    case 4: {
        DrawBondHalves(P1, P2, zero, c1, c2);
        // Order code 4 is a solid line on the axis with a dashed one at minus the offset, the side
        // on which GetBondOffset places the delocalized neighbour.
        const Point3D o = GetBondOffset(bond, 0.05);
        const auto Q = MakeDashPointsArray(P1 - o, P2 - o);
        if (!context) break;
        context->DrawLine(Q[2], Q[3], c1);
        // With one colour the middle dash is a single line; with two it is split at the bond's
        // centre.
        if (c1 == c2) {
            context->DrawLine(Q[4], Q[7], c1);
        } else {
            context->DrawLine(Q[4], Q[5], c1);
            context->DrawLine(Q[6], Q[7], c2);
        }
        context->DrawLine(Q[8], Q[9], c2);
        break;
    }
    default:
        DrawBondHalves(P1, P2, zero, c1, c2);
        break;
    }
}

void ModelDyn3DObjView::StickHalves(const Point3D& p1, const Point3D& p2, const Point3D& shift, double radius,
                                    const RGBAColor& c1, const RGBAColor& c2) {
    if (!context) return;
    const Point3D a = p1 + shift, b = p2 + shift;
    const Point3D m = Scaled(a + b, 0.5);
    CylinderRecord cyl;
    cyl.radius = static_cast<float>(radius);
    cyl.from = a;
    cyl.to = m;
    cyl.color = c1;
    // No caps: the halves meet at the midpoint and their outer ends lie at the atom centres.
    context->DrawCylinder(cyl, false);
    cyl.from = m;
    cyl.to = b;
    cyl.color = c2;
    context->DrawCylinder(cyl, false);
}

void ModelDyn3DObjView::DrawStickBond(Bond& bond, bool showOrders) {
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const ModelDisplayProperties* record = bond.GetDisplayProperties().GetOverride();
    const ModelDisplayProperties& r = record ? *record : bond.GetDisplayProperties();
    // A bond size applied to the record wins over the setting; a width of 20 gives a radius of
    // 0.05.
    const double w = r.bondSizeApplied ? static_cast<std::int16_t>(r.bondSize) : settings.widthMultiple;
    const double radius = w * 0.0025;
    RGBAColor c1, c2;
    HalfColours(bond, r, c1, c2);
    const float alpha = translucent ? 0.5f : 1.0f;
    c1.alpha = c2.alpha = alpha;
    if (translucent) EnableBlend();
    const std::int32_t code = showOrders ? model->GetBondOrderCode(&bond) : 1;
    const Point3D P1 = bond.GetAtom1()->GetXYZ(), P2 = bond.GetAtom2()->GetXYZ();
    const Point3D zero;
    switch (code) {
    case 2: {
        // The offset is 1.2 times the thinner radius, which leaves a gap. For a radius of 0.15
        // each cylinder has 0.1 and sits 0.12 off the axis, so the surfaces are 0.04 apart.
        const Point3D o = GetBondOffset(bond, radius / 1.5 * 1.2);
        StickHalves(P1, P2, o, radius / 1.5, c1, c2);
        StickHalves(P1, P2, Scaled(o, -1), radius / 1.5, c1, c2);
        break;
    }
    case 3: {
        // Half the radius each, with centres 2.1 thin radii apart: for 0.1 that is 0.05 and 0.105,
        // leaving a gap of 0.005.
        const Point3D o = GetBondOffset(bond, radius * 0.5 * 2.1);
        StickHalves(P1, P2, zero, radius * 0.5, c1, c2);
        StickHalves(P1, P2, Scaled(o, -1), radius * 0.5, c1, c2);
        StickHalves(P1, P2, o, radius * 0.5, c1, c2);
        break;
    }
    case 4: {
        StickHalves(P1, P2, zero, radius, c1, c2);
        const Point3D o = GetBondOffset(bond, 3 * radius);
        // The offset is zero when the atoms coincide or the neighbour lies in line with the bond;
        // the dashes would then sit inside the solid stick.
        if (o.SquaredLength() > 0) DrawDashedCylinder(P1 - o, P2 - o, c1, c2, 0.6 * radius);
        break;
    }
    default:
        StickHalves(P1, P2, zero, radius, c1, c2);
        break;
    }
    if (translucent) GL().Disable(GL_BLEND);
}

// Draws the whole bond in one colour, white unless one is applied, and opaque. In depth colouring
// it is the mean of the two atom colours.
void ModelDyn3DObjView::DrawCylindricalBond(Bond& bond, const ModelDisplayProperties& record) {
    if (!context) return;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    RGBAColor colour{1, 1, 1, 1};
    if (settings.colorByType == 5) {
        const RGBAColor a = GetCachedAtomColor(*bond.GetAtom1()), b = GetCachedAtomColor(*bond.GetAtom2());
        colour = {(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2, 1.0f};
    } else {
        if (record.colorApplied)
            colour = RGBAColor::FromBytes(record.color.red, record.color.green, record.color.blue);
        if (settings.colorByType == 0) {
            const float m = (colour.red + colour.green + colour.blue) / 3.0f;
            colour.red = colour.green = colour.blue = m;
        }
    }
    colour.alpha = 1.0f;
    const double w =
        record.bondSizeApplied ? static_cast<std::int16_t>(record.bondSize) : settings.widthMultiple;
    const double r = w * 0.0025;
    const Point3D P1 = bond.GetAtom1()->GetXYZ(), P2 = bond.GetAtom2()->GetXYZ();
    // Draws one full-length cylinder between the atoms, so a multiple bond is a set of calls with
    // different shifts and radii.
    auto cylinder = [&](const Point3D& shift, double radius) {
        CylinderRecord c;
        c.from = P1 + shift;
        c.to = P2 + shift;
        c.radius = static_cast<float>(radius);
        c.color = colour;
        context->DrawCylinder(c, false);
    };
    switch (model->GetBondOrderCode(&bond)) {
    case 2: {
        const Point3D o = GetBondOffset(bond, r / 1.5 * 1.2);
        cylinder(Scaled(o, -1), r / 1.5);
        cylinder(o, r / 1.5);
        break;
    }
    case 3: {
        const Point3D o = GetBondOffset(bond, r * 0.5 * 2.1);
        cylinder(Point3D(), r * 0.5);
        cylinder(Scaled(o, -1), r * 0.5);
        cylinder(o, r * 0.5);
        break;
    }
    case 4: {
        cylinder(Point3D(), r);
        const Point3D o = GetBondOffset(bond, 3 * r);
        DrawDashedCylinder(P1 - o, P2 - o, colour, colour, 0.6 * r);
        break;
    }
    default:
        cylinder(Point3D(), r);
        break;
    }
}

void ModelDyn3DObjView::DrawDashedCylinder(const Point3D& A, const Point3D& B, const RGBAColor& color1,
                                           const RGBAColor& color2, double radius) {
    if (!context) return;
    const auto Q = MakeDashPointsArray(A, B);
    auto dash = [&](const Point3D& from, const Point3D& to, const RGBAColor& c) {
        CylinderRecord cyl;
        cyl.from = from;
        cyl.to = to;
        cyl.radius = static_cast<float>(radius);
        cyl.color = c;
        // Capped, unlike the bond halves, because the ends of a dash are open to view.
        context->DrawCylinder(cyl, true);
    };
    dash(Q[2], Q[3], color1);
    if (color1 == color2) {
        dash(Q[4], Q[7], color1);
    } else {
        dash(Q[4], Q[5], color1);
        dash(Q[6], Q[7], color2);
    }
    dash(Q[8], Q[9], color2);
}

bool ModelDyn3DObjView::IsDelocalizedBond(const Bond& bond) const {
    return model->GetBondOrderCode(&bond) == 4;
}

// Returns a vector of the given length at right angles to the bond, if possible in the plane of
// its neighbours, so that multiple bonds lie flat in a ring. Coinciding atoms give a zero vector.
Point3D ModelDyn3DObjView::GetBondOffset(const Bond& bond, double length) const {
    const Atom* A = bond.GetAtom1();
    const Atom* B = bond.GetAtom2();
    const Point3D d = B->GetXYZ() - A->GetXYZ();
    if (IsDelocalizedBond(bond)) {
        Point3D n;
        bool found = false;
        int count = 0;
        Point3D single;
        for (int i = 0; i < A->GetNumBonds(); ++i) {
            const Bond* other = A->GetBond(i);
            if (other == &bond || !IsDelocalizedBond(*other)) continue;
            const Atom* k = other->GetOtherAtom(A);
            if (k == B) continue;
            ++count;
            single = k->GetXYZ() - A->GetXYZ();
        }
        // Only a single further delocalized bond at A settles the side. With none, or with several
        // as where rings are fused, the first such bond at B decides.
        if (count == 1) {
            n = single;
            found = true;
        } else {
            for (int i = 0; i < B->GetNumBonds() && !found; ++i) {
                const Bond* other = B->GetBond(i);
                if (other == &bond || !IsDelocalizedBond(*other)) continue;
                const Atom* k = other->GetOtherAtom(B);
                if (k == A) continue;
                n = k->GetXYZ() - B->GetXYZ();
                found = true;
            }
        }
        if (found) {
            // The double cross product keeps the part of n perpendicular to d. For d = (1, 0, 0)
            // and n = (-0.5, 0.87, 0) it points along +y; the flip below makes the offset -y, so
            // minus the offset lies at +y, beside the neighbour.
            Point3D u = WithLength(Cross(d, Cross(n, d)), length);
            // Away from the neighbour, so that the dashed line drawn at minus the offset lies on its side.
            if (u.Dot(n) > 0) u = Scaled(u, -1);
            return u;
        }
    }
    Point3D w;
    bool have = false;
    auto search = [&](bool heavyOnly) {
        for (int i = 0; i < B->GetNumBonds() && !have; ++i) {
            const Atom* K = B->GetNeighbour(i);
            if (!K || K == A || (heavyOnly && !K->IsHeavyAtom())) continue;
            const Point3D c = Cross(d, K->GetXYZ() - B->GetXYZ());
            // A neighbour in line with the bond spans no plane with it, so the search moves on to
            // the next.
            if (c.SquaredLength() > 1e-12) {
                w = c;
                have = true;
            }
        }
        for (int i = 0; i < A->GetNumBonds() && !have; ++i) {
            const Atom* K = A->GetNeighbour(i);
            if (!K || K == B || (heavyOnly && !K->IsHeavyAtom())) continue;
            // Measuring from B instead of A gives the same plane: K - B is (K - A) - d, and d
            // crossed with itself is zero.
            const Point3D c = Cross(K->GetXYZ() - B->GetXYZ(), d);
            if (c.SquaredLength() > 1e-12) {
                w = c;
                have = true;
            }
        }
    };
    // Heavy atoms are tried at both ends first; the others count only when no heavy atom fixes a
    // plane.
    search(true);
    if (!have) search(false);
    if (!have) {
        // The cross product below needs only some direction not parallel to the bond. For a bond
        // along x it yields an offset along -y.
        w = d + Point3D(0, 0, 1);
        // A bond along z gives no plane from (0, 0, 1); any perpendicular direction does.
        if (Cross(d, w).SquaredLength() <= 1e-24) w = d + Point3D(1, 0, 0);
    }
    // w is normal to the plane when a neighbour was found, so its cross product with d lies in
    // that plane, perpendicular to the bond.
    return WithLength(Cross(d, w), length);
}
