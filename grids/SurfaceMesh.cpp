/*
 * Builds, alters and stores a triangle mesh kept as parallel arrays, where element i of the
 * positions, normals, values and colours belongs to vertex i. A cut mesh grows through
 * ReserveTriangles and AddTriangle, which give each triangle three vertices of its own. An indexed
 * mesh grows through AddVertex and AddIndexTriple, which leave triangleCount alone. Write and Read
 * go through the same fields in the same order, so a change to one needs its match in the other.
 * Read appends to the arrays, so its indices fit the vertices only if the mesh was empty before.
 */
#include "grids/SurfaceMesh.h"

#include <cstring>

#include <sys/mman.h>

#include "hvutil/MatrixTemplate3D.h"
#include "platform/StorageRecord.h"

void SurfaceMesh::Clear() {
    triangleCount = 0;
    color = {1, 1, 1, 1};
    vertexColors.clear();
    normalsAsComputed = true;
    normalsOmitted = true;
    vertexColorsInUse = false;
    vertexColorsStale = true;
    // Clearing a vector keeps its capacity, so a mesh that is refilled reuses the room, and
    // Reserve below returns early for it.
    vertices.clear();
    normals.clear();
    values.clear();
    indices.clear();
    excludedVertices.clear();
}

void SurfaceMesh::SetColor(const ColorRGBAf& c) {
    color = c;
    vertexColorsInUse = false;
}

void SurfaceMesh::AddTriangle(const Point3D& p1, const Point3D& n1, const Point3D& p2, const Point3D& n2,
                              const Point3D& p3, const Point3D& n3) {
    // In a mesh built only this way, triangle t takes elements 3t to 3t+2 of both arrays: triangle
    // 2 has vertices 6, 7 and 8.
    vertices.push_back(p1);
    vertices.push_back(p2);
    vertices.push_back(p3);
    normals.push_back(n1);
    normals.push_back(n2);
    normals.push_back(n3);
    ++triangleCount;
}

void SurfaceMesh::AddTriangle(const Point3D& p1, const Point3D& n1, double v1, const Point3D& p2,
                              const Point3D& n2, double v2, const Point3D& p3, const Point3D& n3, double v3) {
    AddTriangle(p1, n1, p2, n2, p3, n3);
    // values[i] belongs to vertices[i] only while every vertex gets a value, so one mesh must not
    // mix the two overloads.
    values.push_back(v1);
    values.push_back(v2);
    values.push_back(v3);
}

namespace {

// Maps the unused room of a list in one request: a cut fills it wholly, and taking its pages one fault at a
// time costs several times as much where faults are dear (as in virtual machines). Only advice: a kernel
// without it leaves the pages to be mapped as they are written.
template <typename T> void MapUnusedRoom(const std::vector<T>& list) {
    // The masks below round addresses by clearing low bits, which works only for a power of two.
    constexpr std::uintptr_t kPage = 4096;
    // The start is rounded up and the end down, so that only pages wholly inside the unused room
    // are asked for. Room from address 5000 to 100000 gives 8192 to 98304, which is 22 pages.
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(list.data() + list.size()) + kPage - 1) & ~(kPage - 1);
    // With less than a page of room the end can lie below the start. The test that follows
    // therefore adds to the start, as subtracting unsigned addresses would wrap to a huge length.
    const auto end = reinterpret_cast<std::uintptr_t>(list.data() + list.capacity()) & ~(kPage - 1);
    // Below a few pages the faults cost less than the request.
    if (end < begin + 16 * kPage) return;
#ifdef MADV_POPULATE_WRITE
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

template <typename T> void Reserve(std::vector<T>& list, std::size_t more) {
    if (list.size() + more <= list.capacity()) return; // room the list already holds is mapped
    list.reserve(list.size() + more);
    // This must follow the reserve, since it takes the address and capacity of the new block.
    MapUnusedRoom(list);
}

} // namespace

void SurfaceMesh::ReserveTriangles(std::size_t count, bool withValues) {
    Reserve(vertices, 3 * count);
    Reserve(normals, 3 * count);
    if (withValues) Reserve(values, 3 * count);
}

void SurfaceMesh::AddVertex(const Point3D& position, const Point3D& normal) {
    vertices.push_back(position);
    normals.push_back(normal);
}

// One triple is enough to make the mesh count as indexed in CountDrawnTriangles. The indices are
// not checked here, but Read refuses a stored mesh with an index outside its vertices.
void SurfaceMesh::AddIndexTriple(std::int32_t a, std::int32_t b, std::int32_t c) {
    indices.insert(indices.end(), {a, b, c});
}

void SurfaceMesh::TransformVertices(const hv::MatrixTemplate3D<double>& transform) {
    for (Point3D& p : vertices)
        p = transform.TransformPoint(p);
}

bool SurfaceMesh::FlipNormals() {
    for (Point3D& n : normals)
        n = Point3D(-n.x, -n.y, -n.z);
    // The flag follows the parity of the flips: a second call restores both the normals and the
    // flag.
    normalsAsComputed = !normalsAsComputed;
    return normalsAsComputed;
}

namespace {

std::uint32_t FloatBits(float f) {
    std::uint32_t u = 0;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number: 1.0f gives
    // 0x3F800000, not 1.
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(std::uint32_t u) {
    float f = 0;
    std::memcpy(&f, &u, 4);
    return f;
}

ErrCode WriteColour(HVWStorageRecord& r, const ColorRGBAf& c) {
    for (float f : {c.r, c.g, c.b, c.a})
        if (ErrCode err = WriteLong(static_cast<std::int32_t>(FloatBits(f)), r)) return err;
    return 0;
}

ErrCode WritePoints(HVWStorageRecord& r, const std::vector<Point3D>& points) {
    for (const Point3D& p : points) {
        // Coordinates are doubles in memory but single floats in the record, so a stored mesh
        // comes back rounded.
        const double xyz[3] = {p.x, p.y, p.z};
        if (ErrCode err = WritePoint3f(xyz, r)) return err;
    }
    return 0;
}

ErrCode ReadFlag(HVWStorageRecord& r, bool& flag) {
    std::string b;
    if (ErrCode err = ReadBytes(r, b, 1)) return err;
    // Any byte other than zero counts as true. On a failed read the flag keeps its old value.
    flag = b[0] != 0;
    return 0;
}

ErrCode ReadPoints(HVWStorageRecord& r, std::size_t count, std::vector<Point3D>& points) {
    points.reserve(points.size() + RecordUpfrontCount(r, count, 12));
    for (std::size_t i = 0; i < count; ++i) {
        double xyz[3];
        if (ErrCode err = ReadPoint3f(xyz, r)) return err;
        points.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    return 0;
}

} // namespace

ErrCode ReadColorRGBAf(HVWStorageRecord& r, ColorRGBAf& c) {
    // All four words are read before the colour is touched, so a failed read leaves it unchanged.
    std::int32_t w[4];
    for (std::int32_t& v : w)
        if (ErrCode err = ReadLong(v, r)) return err;
    c = {BitsFloat(std::uint32_t(w[0])), BitsFloat(std::uint32_t(w[1])), BitsFloat(std::uint32_t(w[2])),
         BitsFloat(std::uint32_t(w[3]))};
    return 0;
}

ErrCode WriteColorRGBAf(HVWStorageRecord& r, const ColorRGBAf& c) {
    return WriteColour(r, c);
}

ErrCode SurfaceMesh::Write(HVWStorageRecord& r) const {
    // Colours are stored only when in use and up to date. Both flags are written too, so that Read
    // can work out the same condition.
    const bool colours = vertexColorsInUse && !vertexColorsStale;
    for (std::int32_t v : {GetVertexCount(), static_cast<std::int32_t>(indices.size()), triangleCount})
        if (ErrCode err = WriteLong(v, r)) return err;
    // Read takes these five bytes in this order. The second is its normalsOmitted, written as 0
    // whatever the member holds, because the normals always follow.
    const unsigned char flags[5] = {normalsAsComputed, 0, vertexColorsInUse, vertexColorsStale,
                                    !values.empty()};
    if (ErrCode err = WriteBytes(r, flags, 5)) return err;
    if (ErrCode err = WriteColour(r, color)) return err;
    // Read takes these eight bytes and ignores them, but they must be there to keep the later
    // fields in place.
    if (ErrCode err = WriteDouble(0.4, r)) return err;
    // The record holds one vertex count for all per-vertex arrays, so normals, and values and
    // colours where stored, must be as long as the positions.
    if (ErrCode err = WritePoints(r, vertices)) return err;
    if (ErrCode err = WritePoints(r, normals)) return err;
    for (std::int32_t i : indices)
        if (ErrCode err = WriteLong(i, r)) return err;
    if (!values.empty())
        if (ErrCode err = WriteDoubleArray(values.data(), static_cast<std::uint32_t>(values.size()), r))
            return err;
    if (colours)
        for (const ColorRGBAf& c : vertexColors)
            if (ErrCode err = WriteColour(r, c)) return err;
    return 0;
}

ErrCode SurfaceMesh::Read(HVWStorageRecord& r) {
    std::int32_t vertexCount = 0, indexCount = 0, triangles = 0;
    if (ErrCode err = ReadLong(vertexCount, r)) return err;
    if (ErrCode err = ReadLong(indexCount, r)) return err;
    if (ErrCode err = ReadLong(triangles, r)) return err;
    bool valuesPresent = false;
    // The flags go straight into the members, unlike the counts, so a later error leaves them
    // changed.
    for (bool* flag :
         {&normalsAsComputed, &normalsOmitted, &vertexColorsInUse, &vertexColorsStale, &valuesPresent})
        if (ErrCode err = ReadFlag(r, *flag)) return err;
    if (ErrCode err = ReadColorRGBAf(r, color)) return err;
    double reserved = 0;
    if (ErrCode err = ReadDouble(reserved, r)) return err;
    // Counts are checked against the bytes they need before anything is allocated for them.
    const bool colours = vertexColorsInUse && !vertexColorsStale;
    // With normals and values but no colours a vertex needs 12 + 12 + 8 = 32 bytes, so 100
    // vertices and 300 indices need 3200 + 1200 = 4400. The sum is made in 64 bits and cannot
    // overflow. Negative counts are refused first, as they would turn into huge unsigned ones.
    const std::uint64_t perVertex =
        12 + (normalsOmitted ? 0 : 12) + (valuesPresent ? 8 : 0) + (colours ? 16 : 0);
    if (vertexCount < 0 || indexCount < 0 || triangles < 0 ||
        !RecordMayHold(r, std::uint64_t(vertexCount) * perVertex + std::uint64_t(indexCount) * 4))
        return ErrEndOfData();
    triangleCount = triangles;
    const auto n = static_cast<std::size_t>(vertexCount);
    if (ErrCode err = ReadPoints(r, n, vertices)) return err;
    if (!normalsOmitted)
        if (ErrCode err = ReadPoints(r, n, normals)) return err;
    indices.reserve(indices.size() + RecordUpfrontCount(r, std::uint64_t(indexCount), 4));
    for (std::int32_t i = 0; i < indexCount; ++i) {
        std::int32_t index = 0;
        if (ErrCode err = ReadLong(index, r)) return err;
        // An index must name a vertex of the mesh: drawing and colouring look it up.
        if (index < 0 || index >= vertexCount) return ErrInvalidData();
        indices.push_back(index);
    }
    if (valuesPresent) {
        values.reserve(values.size() + RecordUpfrontCount(r, n, 8));
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0;
            if (ErrCode err = ReadDouble(v, r)) return err;
            values.push_back(v);
        }
    }
    if (colours) {
        vertexColors.reserve(vertexColors.size() + RecordUpfrontCount(r, n, 16));
        for (std::size_t i = 0; i < n; ++i) {
            ColorRGBAf c;
            if (ErrCode err = ReadColorRGBAf(r, c)) return err;
            vertexColors.push_back(c);
        }
    }
    return 0;
}
