/*
 * Turns drawing calls into the text of a 3D metafile and passes it to the caller's storage as the
 * calls come in. Constructing the port writes the header line, so that text precedes every object.
 * A draw call fills a Q3MF object, the object appends its text to a string, and Emit hands the
 * finished string to the storage. Parentheses are balanced by hand across the helpers, so a change
 * to one Write method has to be checked against whatever opens and closes around it. Scene order
 * is file order, as nothing is held back or sorted.
 */
#include "render/export/QD3DMetafilePort.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/FileIO.h"

namespace {

// The name tables are indexed by position, so entries must not be moved.
const char* const kFillNames[] = {"Filled", "Edges", "Points", "Points"};
const char* const kBackfacingNames[] = {"Both", "Culled", "Fliiped"};
// Serves two uses: 0 and 1 are the orientation styles, while a triangle's edge flag is looked up
// at flag + 2. Flag 4 thus finds entry 6, all three edges, and flag 0 the empty entry 2.
const char* const kOrientationNames[] = {
    "CounterClockwise", "Clockwise", "", "Edge01", "Edge12", "Edge20", "Edge01 | Edge12 | Edge20"};

// An index outside the table yields an empty name, so the line is still written and nothing is
// read past the end.
template <std::size_t N> const char* Named(const char* const (&table)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "";
}

// V(v): three numbers, each followed by a blank.
void AppendVector(std::string& out, const Q3MFVector& v) {
    out += Q3MFNumber(v.x) + " " + Q3MFNumber(v.y) + " " + Q3MFNumber(v.z) + " ";
}

void AppendColour(std::string& out, const Q3MFColour& c) {
    out += "(";
    AppendVector(out, {c.r, c.g, c.b});
    out += ")";
}

void AppendAttributeSet(std::string& out, const Q3MFColour& c) {
    out += "AttributeSet()\nDiffuseColor";
    AppendColour(out, c);
    out += "\n";
}

// For objects with a single colour; opens and closes its own container.
void AppendContainedAttributeSet(std::string& out, const Q3MFColour& c) {
    Q3MFContainer().Write(out);
    AppendAttributeSet(out, c);
    Q3MFEndContainer().Write(out);
}

// The vertex attribute list: one container per vertex with its colour and normal.
void AppendVertexAttributes(std::string& out, const std::vector<Q3MFVertex>& vertices,
                            const Q3MFColour* common) {
    // This outer container is left open on return, and the caller has to close it; the ones inside
    // the loop are closed here.
    Q3MFContainer().Write(out);
    out += "VertexAttributeSetList(" + std::to_string(vertices.size()) + " Exclude 0 )\n";
    for (const Q3MFVertex& v : vertices) {
        Q3MFContainer().Write(out);
        // A common colour, when given, replaces the colour of every vertex.
        AppendAttributeSet(out, common ? *common : v.colour);
        out += "Normal(";
        AppendVector(out, v.normal);
        out += ")\n";
        Q3MFEndContainer().Write(out);
    }
}

Q3MFVector ToVector(const Point3D& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Alpha is dropped; only the three colour parts are written.
Q3MFColour ToColour(const RGBAColor& c) {
    return {c.red, c.green, c.blue};
}

} // namespace

std::string Q3MFNumber(double value) {
    const double whole = std::trunc(value);
    // Written as a negated range test because every comparison with a NaN is false, which sends it
    // to "0" too. The limit also keeps the text short: ten digits, a sign and three decimals fit
    // easily in the buffer.
    if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
          whole <= std::numeric_limits<std::int32_t>::max()))
        return "0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

int Q3MFContainer::Write(std::string& out) const {
    out += "Container (\n";
    return 0;
}

int Q3MFEndContainer::Write(std::string& out) const {
    out += ")\n";
    return 0;
}

int Q3MFDisplayGroup::Write(std::string& out) const {
    out += "DisplayGroup ()";
    return 0;
}

// The group's own text goes inside the parentheses: BeginGroup (DisplayGroup () ).
int Q3MFBeginGroup::Write(std::string& out) const {
    out += "BeginGroup (";
    group.Write(out);
    out += " )\n";
    return 0;
}

int Q3MFEndGroup::Write(std::string& out) const {
    out += "\nEndGroup()\n";
    return 0;
}

// Shared by cylinder and ellipsoid, which differ only in the name. The order of the four vectors
// is the order in the file, and the colour container follows the closed parenthesis.
int Q3MFCylinder::WriteNamed(std::string& out, const char* name) const {
    out += name;
    out += " (\n";
    for (const Q3MFVector* v : {&orientation, &majorRadius, &minorRadius, &origin}) {
        AppendVector(out, *v);
        out += "\n";
    }
    out += ")\n";
    AppendContainedAttributeSet(out, colour);
    return 0;
}

int Q3MFCylinder::Write(std::string& out) const {
    return WriteNamed(out, "Cylinder");
}
int Q3MFEllipsoid::Write(std::string& out) const {
    return WriteNamed(out, "Ellipsoid");
}

int Q3MFLine::Write(std::string& out) const {
    out += "Line (\n";
    AppendVector(out, first);
    AppendVector(out, second);
    out += "\n";
    AppendContainedAttributeSet(out, colour);
    // The line's own parenthesis follows its attributes, without a line feed of its own.
    out += "\n)";
    return 0;
}

int Q3MFPolygon::Write(std::string& out) const {
    out += "Polygon (\n" + std::to_string(vertices.size()) + " \n";
    for (const Q3MFVertex& v : vertices) {
        AppendVector(out, v.position);
        out += "\n";
    }
    out += "\n";
    AppendVertexAttributes(out, vertices, nullptr);
    // Two closings: the first ends the attribute container left open by AppendVertexAttributes,
    // the second the parenthesis of the polygon itself.
    Q3MFEndContainer().Write(out);
    Q3MFEndContainer().Write(out);
    return 0;
}

// Unlike the polygon, the parenthesis closes before the attributes, so a single closing remains
// for the end.
int Q3MFPolyhedron::Write(std::string& out) const {
    out +=
        "Polyhedron (\n" + std::to_string(vertices.size()) + " 0 " + std::to_string(triangles.size()) + " \n";
    for (const Q3MFVertex& v : vertices)
        AppendVector(out, v.position);
    out += "\n";
    for (const Q3MFTriangle& t : triangles) {
        // Indices 0, 1, 2 with flag 4 give "0 1 2", two blanks and "Edge01 | Edge12 | Edge20".
        out += std::to_string(t.index[0]) + " " + std::to_string(t.index[1]) + " " +
               std::to_string(t.index[2]) + "  " + Named(kOrientationNames, t.edgeFlag + 2) + "\n";
    }
    out += ")\n";
    // A null colour makes each vertex use its own.
    AppendVertexAttributes(out, vertices, perVertexColours ? nullptr : &meshColour);
    Q3MFEndContainer().Write(out);
    return 0;
}

int Q3MFBackfacingStyle::Write(std::string& out) const {
    out += std::string("BackfacingStyle ( ") + Named(kBackfacingNames, index) + " )\n";
    return 0;
}

int Q3MFFillStyle::Write(std::string& out) const {
    out += std::string("FillStyle ( ") + Named(kFillNames, index) + " )\n";
    return 0;
}

int Q3MFOrientationStyle::Write(std::string& out) const {
    out += std::string("OrientationStyle ( ") + Named(kOrientationNames, index) + " )\n";
    return 0;
}

// --- the port ---

QD3DMetafilePort::QD3DMetafilePort(HVWStorageRecord& storage)
    : storage_(storage), header_(std::make_unique<Q3MFHeader>()) {
    // Any file type other than 1 and 2 is written as Normal.
    const char* type = header_->fileType == 1 ? "Stream" : header_->fileType == 2 ? "Database" : "Normal";
    Emit("3DMetafile ( " + std::to_string(header_->major) + " " + std::to_string(header_->minor) + " " +
         type + " tableofcontents0> )\n");
}

QD3DMetafilePort::~QD3DMetafilePort() = default;

void QD3DMetafilePort::Emit(const std::string& text) {
    // Write errors are left to the caller's flush of the storage.
    (void)storage_.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Builds the wrapped object in one string, so it reaches the storage in a single write.
void QD3DMetafilePort::WriteContained(const Q3MFObject& object) {
    std::string text;
    Q3MFContainer().Write(text);
    object.Write(text);
    Q3MFEndContainer().Write(text);
    Emit(text);
}

// Wire and dot meshes leave nothing in the file.
void QD3DMetafilePort::DrawMeshWire(const SurfaceMesh*) {}
void QD3DMetafilePort::DrawMeshDots(const SurfaceMesh*) {}

void QD3DMetafilePort::DrawLine(const Point3D& from, const Point3D& to, const RGBAColor& color) {
    Q3MFLine line;
    line.first = ToVector(from);
    line.second = ToVector(to);
    line.colour = ToColour(color);
    WriteContained(line);
}

// All corners get the face normal and the same colour, so the polygon is flat. Colour bytes are
// scaled to 0 to 1: 51 becomes 0.200.
void QD3DMetafilePort::DrawQuad(const QuadRecord& quad) {
    Q3MFPolygon polygon;
    const Q3MFColour colour{quad.color[0] / 255.0f, quad.color[1] / 255.0f, quad.color[2] / 255.0f};
    for (const QuadCorner& corner : quad.corners)
        polygon.vertices.push_back({ToVector(corner.position), colour, ToVector(quad.faceNormal)});
    WriteContained(polygon);
}

// Derives two radius vectors of length R, at right angles to the axis and to each other. The major
// one is the axis projected on the x-y plane and turned by 90 degrees; the minor one is the cross
// product of the major one and the axis, brought to length R. Axis (3, 4, 0) with R = 1 gives m =
// 5, major (-0.8, 0.6, 0) and minor (0, 0, -1).
void QD3DMetafilePort::DrawCylinder(const CylinderRecord& cylinder, bool) {
    const float dx = static_cast<float>(cylinder.to.x - cylinder.from.x);
    const float dy = static_cast<float>(cylinder.to.y - cylinder.from.y);
    const float dz = static_cast<float>(cylinder.to.z - cylinder.from.z);
    const float R = cylinder.radius;
    const float m = std::sqrt(dx * dx + dy * dy);
    // The member is reused from call to call; every field is assigned below, so nothing of the
    // previous cylinder remains.
    Q3MFCylinder& c = cylinder_;
    c.orientation = {dx, dy, dz};
    // A cylinder along z has no projection on the x-y plane to turn: x is perpendicular to it.
    c.majorRadius = m > 0 ? Q3MFVector{-dy / m * R, dx / m * R, 0} : Q3MFVector{R, 0, 0};
    const Q3MFVector& M = c.majorRadius;
    const float cx = M.y * dz - M.z * dy, cy = M.z * dx - M.x * dz, cz = M.x * dy - M.y * dx;
    const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
    // A cylinder of no length has no axis to be perpendicular to: y stands in.
    c.minorRadius =
        length > 0 ? Q3MFVector{R * cx / length, R * cy / length, R * cz / length} : Q3MFVector{0, R, 0};
    c.origin = ToVector(cylinder.from);
    c.colour = ToColour(cylinder.color);
    WriteContained(c);
}

// The three vectors lie along the axes with length R, which makes the ellipsoid a sphere.
void QD3DMetafilePort::DrawSphere(const SphereRecord& sphere) {
    Q3MFEllipsoid e;
    const float R = sphere.radius;
    e.orientation = {0, R, 0};
    e.majorRadius = {0, 0, -R};
    e.minorRadius = {-R, 0, 0};
    e.origin = ToVector(sphere.centre);
    e.colour = ToColour(sphere.color);
    WriteContained(e);
}

// Writes one group with three styles and the polyhedron. A null mesh or one without vertices
// writes nothing, and the material is not used: the colours come from the mesh.
void QD3DMetafilePort::DrawMeshTwoSided(const SurfaceMesh* mesh, const MeshMaterial&) {
    if (!mesh || mesh->vertices.empty()) return;
    Q3MFPolyhedron p;
    const std::size_t n = mesh->vertices.size();
    // Vertex colours are used only if there is one for every vertex; otherwise the mesh colour
    // serves for all.
    const bool colours = mesh->vertexColorsInUse && mesh->vertexColors.size() >= n;
    p.perVertexColours = colours;
    p.meshColour = {mesh->color.r, mesh->color.g, mesh->color.b};
    p.vertices.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        Q3MFVertex v;
        v.position = ToVector(mesh->vertices[k]);
        if (colours) v.colour = {mesh->vertexColors[k].r, mesh->vertexColors[k].g, mesh->vertexColors[k].b};
        // A vertex beyond the end of the normals keeps the normal (0, 0, 0).
        if (k < mesh->normals.size()) v.normal = ToVector(mesh->normals[k]);
        p.vertices.push_back(v);
    }
    if (!mesh->indices.empty()) {
        // An incomplete triple at the end is left out: 8 indices give 2 triangles.
        for (std::size_t k = 0; k + 2 < mesh->indices.size(); k += 3)
            p.triangles.push_back({{mesh->indices[k], mesh->indices[k + 1], mesh->indices[k + 2]}, 4});
    } else {
        // Without indices, each three consecutive vertices form a triangle.
        for (std::size_t k = 0; k + 2 < n; k += 3) {
            const auto i = static_cast<std::int32_t>(k);
            p.triangles.push_back({{i, i + 1, i + 2}, 4});
        }
    }
    std::string text;
    Q3MFBeginGroup().Write(text);
    Q3MFFillStyle(0).Write(text);
    Q3MFBackfacingStyle(1).Write(text);
    Q3MFOrientationStyle(mesh->normalsAsComputed ? 0 : 1).Write(text);
    // The container is written by hand because the whole group goes out as one string.
    Q3MFContainer().Write(text);
    p.Write(text);
    Q3MFEndContainer().Write(text);
    Q3MFEndGroup().Write(text);
    Emit(text);
}
