// Colouring a surface's mesh by model data: each vertex takes the colour of its nearest atom (by atom,
// element, group, residue or atom-property value), or the colour of the electrostatic potential the atoms'
// property values produce at the vertex.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/AtomGrid.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ParameterSet.h"
#include "platform/ColorGradientTable.h"
#include "platform/Cursors.h"
#include "surfaces/IVeranthSurface.h"

namespace {

const ColorRGBAf kWhite{1, 1, 1, 1};
// Marks atoms without a usable property value, which keeps them distinct from the white used for
// atoms outside the residue groups.
const ColorRGBAf kGrey{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};

ColorRGBAf FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

ColorRGBAf ElementColour(const Atom& atom) {
    const CqvTblElement::Record* e = gElementTable ? gElementTable->FindBySymbol(atom.GetSymbol()) : nullptr;
    // An unloaded table, an unknown symbol and a negative colour entry all end in opaque black.
    if (!e || e->Color < 0) return {0, 0, 0, 1};
    return ColorRGBAf::FromColorRef(static_cast<std::uint32_t>(e->Color));
}

// The residue colours by name (upper case); any other name is white.
ColorRGBAf ResidueColour(std::string name) {
    // Built once, on the first call. The colours run from full red for PHE through pale tints
    // around SER and PRO to strong blue for ARG.
    static const std::map<std::string, ColorRGBAf> table = {
        {"PHE", {1, 0, 0, 1}},           {"MET", {1, 0.236f, 0.236f, 1}}, {"ILE", {1, 0.274f, 0.274f, 1}},
        {"LEU", {1, 0.353f, 0.353f, 1}}, {"VAL", {1, 0.431f, 0.431f, 1}}, {"CYS", {1, 0.509f, 0.509f, 1}},
        {"TRP", {1, 0.588f, 0.588f, 1}}, {"ALA", {1, 0.666f, 0.666f, 1}}, {"THR", {1, 0.745f, 0.745f, 1}},
        {"GLY", {1, 0.825f, 0.825f, 1}}, {"SER", {1, 0.9f, 0.9f, 1}},     {"PRO", {0.9f, 0.9f, 1, 1}},
        {"TYR", {0.825f, 0.825f, 1, 1}}, {"HIS", {0.745f, 0.745f, 1, 1}}, {"GLN", {0.666f, 0.666f, 1, 1}},
        {"ASN", {0.588f, 0.588f, 1, 1}}, {"GLU", {0.509f, 0.509f, 1, 1}}, {"LYS", {0.431f, 0.431f, 1, 1}},
        {"ASP", {0.353f, 0.353f, 1, 1}}, {"ARG", {0.236f, 0.236f, 1, 1}}};
    // Works on the by-value copy, so "Phe" matches "PHE". The cast to unsigned char is needed
    // because toupper is undefined for negative char values. Spaces are not trimmed, so a padded
    // name falls through to white.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = table.find(name);
    return it == table.end() ? kWhite : it->second;
}

// Every atom's colour by the mapping code's rule.
std::map<const Atom*, ColorRGBAf> AtomColours(ViewableModel& model, std::int32_t code,
                                              const ColorRamp& ramp) {
    // An atom missing from this map leaves the vertices nearest to it uncoloured, so each handled
    // case enters every non-null atom.
    std::map<const Atom*, ColorRGBAf> colours;
    const std::vector<Atom*>& atoms = model.GetAtoms();
    switch (code) {
    case IVeranthSurface::kAtomColors:
    case IVeranthSurface::kElementColors:
        for (Atom* atom : atoms) {
            if (!atom) continue;
            const ModelDisplayProperties& p = atom->GetDisplayProperties();
            // An atom without an applied colour of its own falls back to its element's colour,
            // even under the atom mapping.
            colours[atom] = code == IVeranthSurface::kAtomColors && p.colorApplied
                                ? FromBytes(p.color.red, p.color.green, p.color.blue)
                                : ElementColour(*atom);
        }
        break;
    case IVeranthSurface::kGroupColors:
    case IVeranthSurface::kHydrophobicity: {
        // White goes in first so that atoms belonging to no residue group, or to a model without a
        // hierarchy, still have an entry.
        for (Atom* atom : atoms)
            if (atom) colours[atom] = kWhite;
        ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
        if (!hierarchy) break;
        for (ModelGroup* group : hierarchy->GetResidueGroups(nullptr)) {
            ColorRGBAf c;
            if (code == IVeranthSurface::kHydrophobicity) {
                c = ResidueColour(group->GetName());
            } else {
                const ModelDisplayProperties& p = group->GetDisplayProperties();
                c = FromBytes(p.color.red, p.color.green, p.color.blue);
            }
            std::vector<ModelObject*> members;
            group->CollectMembers(members);
            // Members that are not atoms fail the cast and are skipped. An atom found in two
            // groups keeps the colour of the later one.
            for (ModelObject* m : members)
                if (auto* atom = dynamic_cast<Atom*>(m)) colours[atom] = c;
        }
        break;
    }
    case IVeranthSurface::kAtomProperty: {
        model.EnsureAtomOrder();
        const IAtomProperty<Atom*>* column = ramp.FindProperty(model);
        for (Atom* atom : atoms) {
            if (!atom) continue;
            double v = 0;
            // The short-circuit order matters: the column is tested before use, and v reaches the
            // ramp only after a successful read.
            colours[atom] = column && column->HasValue(atom) && column->GetNumericValue(atom, &v)
                                ? ColorRGBAf::FromColorRef(ramp.GetColor(v))
                                : kGrey;
        }
        break;
    }
    default:
        break;
    }
    return colours;
}

// Gives each vertex the colour of the atom the grid reports as nearest. The grid is prepared in
// order: bounds, cell size, atoms, then queries.
void ColourByNearestAtom(ViewableModel& model, SurfaceMesh& mesh,
                         const std::map<const Atom*, ColorRGBAf>& colours, double probeRadius) {
    AtomGrid grid(&model);
    grid.ComputeBounds();
    // Cells are as wide as the largest atom radius plus the probe: a radius of 1.7 with the
    // default probe of 1.4 gives 3.1.
    grid.SetCellSize(grid.GetMaxRadius() + probeRadius);
    grid.AddAllAtoms();
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Atom* nearest = grid.NearestTyped(mesh.vertices[v]);
        // Without a nearest atom the vertex keeps what ColorMesh left there: its earlier colour,
        // or transparent black for a newly added entry.
        if (!nearest) continue;
        const auto it = colours.find(nearest);
        if (it != colours.end()) mesh.vertexColors[v] = it->second;
    }
}

// Sums the contributions of nearby atoms at each vertex and looks the total up in a gradient. The
// work grows with vertices times atoms, since no grid is used here.
void ColourByPotential(ViewableModel& model, SurfaceMesh& mesh, const ColorRamp& ramp) {
    const IAtomProperty<Atom*>* column = ramp.FindProperty(model);
    if (!column) {
        // Without the property there is nothing to sum, so the whole mesh turns white and
        // ColorMesh still reports success.
        std::fill(mesh.vertexColors.begin(), mesh.vertexColors.end(), kWhite);
        return;
    }
    ColorGradientTable table;
    table.SetRange(-25, 25);
    struct Charge {
        Point3D p;
        double q;
    };
    // Positions and values are gathered once, so the property is read once per atom and not again
    // for every vertex.
    std::vector<Charge> charges;
    for (Atom* atom : model.GetAtoms()) {
        if (!atom) continue;
        double q = 0;
        // An atom without a value counts as zero, whatever the failed call may have left in q.
        if (!column->GetNumericValue(atom, &q)) q = 0;
        charges.push_back({atom->GetXYZ(), q});
    }
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        double sum = 0;
        for (const Charge& c : charges) {
            const double d2 = c.p.SquaredDistanceTo(mesh.vertices[v]);
            // The comparison uses squared distance, so 64 means a cutoff of 8. The lower bound
            // avoids dividing by zero when a vertex lies exactly on an atom.
            if (d2 < 64 && d2 > 0) sum += c.q / d2;
        }
        // The factor works out at 207.5 and each term falls with the square of the distance. A
        // single value of 0.4 at distance 2 adds 0.1 to the sum and is looked up as 20.75, inside
        // the range of -25 to 25.
        const GradientColor& g = table.Lookup(332.0 * 250.0 / 400.0 * sum);
        mesh.vertexColors[v] = {g.r, g.g, g.b, 1.0f};
    }
}

} // namespace

// Expects the vertices to be final, as colours are matched to them by index. The result says
// whether the mapping was handled here: on false the mesh is untouched and the caller must colour
// it another way.
bool IVeranthSurface::ColorMesh(SurfaceMesh& mesh) {
    const std::int32_t code = GetColorMapping();
    const bool handled = code == kAtomColors || code == kElementColors || code == kGroupColors ||
                         code == kHydrophobicity || code == kAtomProperty || code == kPotential;
    ViewableModel* model = GetModel();
    if (!handled || !model) return false;
    SetCursorById(32514);
    // The destructor restores the arrow on every way out, including the early return below and an
    // exception.
    struct ArrowAtEnd {
        ~ArrowAtEnd() { ShowArrowCursor(); }
    } arrow;
    // Set before the work and cleared only after it, so colouring that is cut short leaves the
    // colours marked stale.
    mesh.vertexColorsStale = true;
    // The fill value goes only to added entries; existing colours stay until overwritten. The
    // colouring functions index this array by vertex, so it must be at least as long as the vertex
    // list.
    mesh.vertexColors.resize(mesh.vertices.size(), ColorRGBAf{0, 0, 0, 0});
    if (code == kPotential) {
        ColourByPotential(*model, mesh, GetColorRamp());
    } else if (code == kAtomProperty && !GetColorRamp().FindProperty(*model)) {
        // No property of the model: the mesh keeps its uniform colour.
        mesh.vertexColorsInUse = false;
        return true;
    } else {
        // The probe radius only affects the grid's cell size here; the colours come from the map
        // built for the mapping code.
        ColourByNearestAtom(*model, mesh, AtomColours(*model, code, GetColorRamp()), GetProbeRadius());
    }
    mesh.vertexColorsStale = false;
    mesh.vertexColorsInUse = true;
    return true;
}
