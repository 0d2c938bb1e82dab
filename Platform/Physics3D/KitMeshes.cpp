/*
 * Turns raw points, triangles and height samples into reference-counted mesh stores, and those
 * stores into Bullet collision shapes and mass properties. Cooking filters convex and triangle
 * input and writes it as bytes; the matching create function checks such bytes field by field and
 * fills a MeshStore, while a height field is built straight from its description. Creation gives
 * the store one reference, which release() gives up, and each Acquire by a shape is paired with a
 * Drop. Triangle and height-field shapes read the store's data in place, so a Bullet shape has to
 * be deleted before its reference is dropped.
 */
#include "Platform/Physics3D/KitMeshes.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "Platform/Physics3D/KitInternal.h"
#include "Platform/Physics3D/KitMeshShapes.h"

namespace kit3d {

namespace {

// Written after the mark of both cooked formats and compared for equality when read, so a change
// to either layout needs a new number, and bytes cooked before it are then refused.
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kMaxHullVertices = 256;
constexpr uint32_t kMaxMeshVertices = 65536;
// Also bounds the samples of a height field. Three indices for each of 16777216 triangles make
// 50331648, which still fits the int sizes of Bullet's arrays.
constexpr uint32_t kMaxMeshTriangles = 1u << 24;
// The two marks differ, so bytes cooked as one kind of mesh are refused when read as the other.
constexpr char kConvexMagic[4] = {'O', 'V', 'X', 'C'};
constexpr char kTriangleMagic[4] = {'O', 'V', 'X', 'T'};
// Arrays grow by this many elements while they are read, so a count that the bytes do not back never
// becomes one large allocation.
constexpr uint32_t kReadChunk = 4096;

enum class MeshKind : uint8_t { kConvex, kTriangles, kHeights };

// The file and line reported are those of this helper, so each message starts with the name of the
// function that failed.
void Report(int32_t code, const char* message) { internal::Report(code, __FILE__, __LINE__, message); }

// Memory comes from Bullet's allocator at 16-byte alignment, so an object made here goes back
// through AlignedDelete and not through delete. Null means the allocation failed and no
// constructor ran.
template <class T, class... Args>
T* AlignedNew(Args&&... args) {
  void* memory = btAlignedAlloc(sizeof(T), 16);
  return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void AlignedDelete(T* object) {
  // Null is accepted so that MeshStore::Drop can pass a tree and index array that were never
  // built.
  if (object == nullptr) return;
  object->~T();
  btAlignedFree(object);
}

bool IsFinite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// The stride is in bytes and may exceed the 12 that are read. The index is widened before the
// multiplication, so the offset does not wrap at 32 bits.
btVector3 PointAt(const BoundedData& points, uint32_t i) {
  const auto* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(points.data) + size_t(i) * points.stride);
  return btVector3(p[0], p[1], p[2]);
}

// Little-endian words and floats, whatever the host.
class Writer {
 public:
  explicit Writer(OutputStream& stream) : m_Stream(stream) {}
  // A failure sticks: after one short write the stream is not called again, so callers write
  // everything and ask Ok() once at the end.
  void Bytes(const void* data, uint32_t count) { m_Ok = m_Ok && m_Stream.write(data, count) == count; }
  void U32(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Bytes(bytes, 4);
  }
  void F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
  }
  bool Ok() const { return m_Ok; }

 private:
  OutputStream& m_Stream;
  bool m_Ok = true;
};

class Reader {
 public:
  explicit Reader(InputStream& stream) : m_Stream(stream) {}
  bool Bytes(void* data, uint32_t count) {
    // A short read counts as a failure and sticks, so later reads fail without touching the
    // stream.
    m_Ok = m_Ok && m_Stream.read(data, count) == count;
    return m_Ok;
  }
  bool U32(uint32_t& value) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    // On failure the caller's value is left as it was.
    if (!Bytes(bytes, 4)) return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
  }
  bool F32(float& value) {
    uint32_t bits = 0;
    if (!U32(bits)) return false;
    std::memcpy(&value, &bits, 4);
    return true;
  }
  bool Magic(const char (&magic)[4]) {
    char bytes[4] = {0, 0, 0, 0};
    return Bytes(bytes, 4) && std::memcmp(bytes, magic, 4) == 0;
  }
  bool Ok() const { return m_Ok; }

 private:
  InputStream& m_Stream;
  bool m_Ok = true;
};

bool ReadPoints(Reader& reader, uint32_t count, btAlignedObjectArray<Vec3>& out) {
  for (uint32_t i = 0; i < count; ++i) {
    // Room is made one chunk at a time, as far as reading has come. For 10000 points the capacity
    // goes to 4096, then 8192, then 10000, so bytes that end early cost at most one chunk too
    // many.
    if (i % kReadChunk == 0) out.reserve(int(i + (count - i < kReadChunk ? count - i : kReadChunk)));
    Vec3 v;
    if (!reader.F32(v.x) || !reader.F32(v.y) || !reader.F32(v.z)) return false;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    out.push_back(v);
  }
  return true;
}

// The limit is exclusive: with 8 vertices, index 7 passes and 8 fails the whole read. Elements
// read before a failure stay in out, so the caller discards the array.
bool ReadBelow(Reader& reader, uint32_t count, uint32_t limit, btAlignedObjectArray<uint32_t>& out) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i % kReadChunk == 0) out.reserve(int(i + (count - i < kReadChunk ? count - i : kReadChunk)));
    uint32_t value = 0;
    if (!reader.U32(value) || value >= limit) return false;
    out.push_back(value);
  }
  return true;
}

// The hull computer rounds through integer coordinates: each of its vertices becomes the given point it
// stands for (the nearest one), so a hull's vertices are exactly some of its points.
void SnapToPoints(btAlignedObjectArray<btVector3>& vertices, const btAlignedObjectArray<btVector3>& points) {
  for (int i = 0; i < vertices.size(); ++i) {
    int nearest = 0;
    // Equal distances keep the lowest index, so duplicate points resolve to the first of them. The
    // cost is vertices times points.
    for (int p = 1; p < points.size(); ++p)
      if (points[p].distance2(vertices[i]) < points[nearest].distance2(vertices[i])) nearest = p;
    vertices[i] = points[nearest];
  }
}

// The hull's vertices of points, at most limit of them: when the exact hull has more, the hull of the
// points furthest along limit directions spread evenly over the sphere, a subset of the exact hull's
// vertices.
bool ComputeHull(const btAlignedObjectArray<btVector3>& points, uint32_t limit, btAlignedObjectArray<btVector3>& hull) {
  btConvexHullComputer computer;
  computer.compute(&points[0].x(), int(sizeof(btVector3)), points.size(), 0.0f, 0.0f);
  // More vertices than allowed: pick the furthest vertex along each of limit directions and build
  // the hull again from those. Several directions may pick the same vertex, so the result can hold
  // fewer than limit.
  if (computer.vertices.size() > int(limit)) {
    btAlignedObjectArray<btVector3> support;
    btAlignedObjectArray<int> taken;
    taken.resize(computer.vertices.size(), 0);
    // The golden angle, about 2.4 radians. Turning by it from one direction to the next while y
    // falls in equal steps spreads the directions without clustering.
    const float golden = SIMD_PI * (3.0f - std::sqrt(5.0f));
    for (uint32_t d = 0; d < limit; ++d) {
      // Half a step of offset keeps the directions off the poles: for a limit of 4, y takes 0.75,
      // 0.25, -0.25 and -0.75.
      const float y = 1.0f - 2.0f * (float(d) + 0.5f) / float(limit);
      const float r = std::sqrt(1.0f - y * y);
      const btVector3 direction(r * std::cos(golden * float(d)), y, r * std::sin(golden * float(d)));
      int best = 0;
      for (int i = 1; i < computer.vertices.size(); ++i)
        if (computer.vertices[i].dot(direction) > computer.vertices[best].dot(direction)) best = i;
      // One vertex can be the furthest along several directions; the mark keeps it from entering
      // the support twice.
      if (!taken[best]) {
        taken[best] = 1;
        support.push_back(computer.vertices[best]);
      }
    }
    computer.compute(&support[0].x(), int(sizeof(btVector3)), support.size(), 0.0f, 0.0f);
  }
  // The smallest solid is a tetrahedron, with 4 vertices and 4 faces. Fewer of either means the
  // points were flat or collinear, or that thinning left too few.
  if (computer.vertices.size() < 4 || computer.faces.size() < 4) return false;
  // Snapping uses the full input, so it holds for a thinned hull as well.
  SnapToPoints(computer.vertices, points);
  hull = computer.vertices;
  return true;
}

}  // namespace

namespace {
// Raised in MeshStore::Make and lowered by the last Drop. Relaxed order is enough, as the number
// guards no other data.
std::atomic<uint32_t> gLiveMeshes{0};
}  // namespace

uint32_t GetLiveMeshCount() { return gLiveMeshes.load(std::memory_order_relaxed); }

// What every mesh kind keeps; the public classes are views of it.
struct MeshStore {
  MeshKind kind = MeshKind::kConvex;
  // Starts at the creator's own reference. It is a plain integer, so calls that change it must not
  // overlap between threads.
  uint32_t references = 1;
  btAlignedObjectArray<Vec3> vertices;
  btAlignedObjectArray<uint32_t> triangles;
  // For each kept triangle, its number in the description it was cooked from.
  btAlignedObjectArray<uint32_t> remap;
  // A height field's samples in Bullet's order (column after column) and their range.
  btAlignedObjectArray<int16_t> heights;
  uint32_t rows = 0, columns = 0;
  int16_t minHeight = 0, maxHeight = 0;
  // A triangle mesh's tree, shared by every shape of it.
  btTriangleIndexVertexArray* indexArray = nullptr;
  btBvhTriangleMeshShape* tree = nullptr;
  // The kind tells which member is in use; Drop relies on it to destroy the view as the type it
  // was made as.
  union {
    ConvexMesh* convex;
    TriangleMesh* triangleMesh;
    HeightField* field;
  } view{nullptr};

  static MeshStore* Make(MeshKind kind) {
    MeshStore* store = AlignedNew<MeshStore>();
    if (store == nullptr) return nullptr;
    gLiveMeshes.fetch_add(1, std::memory_order_relaxed);
    store->kind = kind;
    switch (kind) {
      case MeshKind::kConvex: store->view.convex = AlignedNew<ConvexMesh>(); store->view.convex->m_Store = store; break;
      case MeshKind::kTriangles:
        store->view.triangleMesh = AlignedNew<TriangleMesh>();
        store->view.triangleMesh->m_Store = store;
        break;
      case MeshKind::kHeights: store->view.field = AlignedNew<HeightField>(); store->view.field->m_Store = store; break;
    }
    return store;
  }
  // The geometry's type decides the cast, so type and mesh must agree and the mesh must not be
  // null for the three mesh types. Null comes back for other geometries, which is what makes
  // Acquire and Drop do nothing for them.
  static MeshStore* Of(const Geometry& geometry) {
    switch (geometry.type) {
      case GeometryType::kConvexMesh: return static_cast<const ConvexMesh*>(geometry.mesh)->m_Store;
      case GeometryType::kTriangleMesh: return static_cast<const TriangleMesh*>(geometry.mesh)->m_Store;
      case GeometryType::kHeightField: return static_cast<const HeightField*>(geometry.mesh)->m_Store;
      default: return nullptr;
    }
  }
  // Bullet keeps pointers into triangles and vertices instead of copying them, so neither array
  // may be resized afterwards. Both must be non-empty, which CreateTriangleMesh has checked by
  // then.
  void BuildTree() {
    indexArray = AlignedNew<btTriangleIndexVertexArray>(triangles.size() / 3, reinterpret_cast<int*>(&triangles[0]),
                                                        int(3 * sizeof(uint32_t)), vertices.size(), &vertices[0].x,
                                                        int(sizeof(Vec3)));
    tree = AlignedNew<btBvhTriangleMeshShape>(indexArray, true, true);
  }
  void Drop() {
    if (--references != 0) return;
    // The tree refers to the index array and that to the store's vectors, so they go in this order
    // and the store itself last. The public view is freed too: after the last Drop the mesh
    // pointer is dead.
    AlignedDelete(tree);
    AlignedDelete(indexArray);
    switch (kind) {
      case MeshKind::kConvex: AlignedDelete(view.convex); break;
      case MeshKind::kTriangles: AlignedDelete(view.triangleMesh); break;
      case MeshKind::kHeights: AlignedDelete(view.field); break;
    }
    gLiveMeshes.fetch_sub(1, std::memory_order_relaxed);
    AlignedDelete(this);
  }
};

// Cooking.

Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params) {
  if (version != kKitVersion || &foundation != GetFoundation()) {
    Report(kInvalidOperation, "CreateCooking: wrong version or not the kit's foundation");
    return nullptr;
  }
  return AlignedNew<Cooking>(params);
}

void Cooking::release() { AlignedDelete(this); }

// Points that are not finite are skipped. Nothing is written until the hull is known to be good,
// but a stream that fails midway keeps what it has taken. A cube gives 12 bytes of header and 8
// vertices of 12 bytes, 108 in all.
bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const {
  if (desc.points.data == nullptr || desc.points.count == 0 || desc.points.stride < 12) return false;
  btAlignedObjectArray<btVector3> points;
  for (uint32_t i = 0; i < desc.points.count; ++i) {
    const btVector3 p = PointAt(desc.points, i);
    if (IsFinite(p)) points.push_back(p);
  }
  if (points.size() < 4) return false;
  // Zero means no wish and becomes 256, as does anything above it; limits of 1 to 3 are raised to
  // 4 below, since no solid has fewer vertices.
  const uint32_t limit = desc.vertexLimit == 0 || desc.vertexLimit > kMaxHullVertices ? kMaxHullVertices : desc.vertexLimit;
  btAlignedObjectArray<btVector3> hull;
  if (!ComputeHull(points, limit < 4 ? 4 : limit, hull)) return false;
  Writer writer(stream);
  writer.Bytes(kConvexMagic, 4);
  writer.U32(kFormatVersion);
  writer.U32(uint32_t(hull.size()));
  for (int i = 0; i < hull.size(); ++i) {
    writer.F32(hull[i].x());
    writer.F32(hull[i].y());
    writer.F32(hull[i].z());
  }
  return writer.Ok();
}

// Drops unusable triangles and writes, in order, a 20-byte header, the points, the kept indices
// and the remap. A clean cube of 8 points and 12 triangles takes 20 + 96 + 144 + 48 = 308 bytes.
// The reader depends on this order.
bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const {
  const bool sixteen = (desc.flags & kMesh16BitIndices) != 0;
  const uint32_t indexSize = sixteen ? 2 : 4;
  if (desc.points.data == nullptr || desc.points.count < 3 || desc.points.count > kMaxMeshVertices ||
      desc.points.stride < 12 || desc.triangles.data == nullptr || desc.triangles.count == 0 ||
      desc.triangles.count > kMaxMeshTriangles || desc.triangles.stride < 3 * indexSize)
    return false;
  btAlignedObjectArray<uint32_t> kept;
  btAlignedObjectArray<uint32_t> remap;
  const bool flip = (desc.flags & kMeshFlipNormals) != 0;
  for (uint32_t t = 0; t < desc.triangles.count; ++t) {
    // The stride may leave indices unaligned, hence the memcpy below instead of a cast.
    const uint8_t* at = static_cast<const uint8_t*>(desc.triangles.data) + size_t(t) * desc.triangles.stride;
    uint32_t index[3];
    for (int c = 0; c < 3; ++c) {
      if (sixteen) {
        uint16_t v;
        std::memcpy(&v, at + 2 * c, 2);
        index[c] = v;
      } else {
        std::memcpy(&index[c], at + 4 * c, 4);
      }
    }
    // This test must stay ahead of the finiteness test, which reads the points at these indices.
    if (index[0] >= desc.points.count || index[1] >= desc.points.count || index[2] >= desc.points.count) continue;
    // Compares indices, not positions: a triangle whose different indices name coinciding points
    // is kept.
    if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) continue;
    if (!IsFinite(PointAt(desc.points, index[0])) || !IsFinite(PointAt(desc.points, index[1])) ||
        !IsFinite(PointAt(desc.points, index[2])))
      continue;
    // Flipping the winding turns the face normal around.
    if (flip) std::swap(index[1], index[2]);
    for (uint32_t i : index) kept.push_back(i);
    // If triangle 1 of 4 is dropped, remap holds 0, 2, 3, so kept triangle 1 leads back to number
    // 2 of the description.
    remap.push_back(t);
  }
  if (remap.size() == 0) return false;
  Writer writer(stream);
  writer.Bytes(kTriangleMagic, 4);
  writer.U32(kFormatVersion);
  writer.U32(desc.points.count);
  writer.U32(uint32_t(remap.size()));
  writer.U32(desc.triangles.count);
  // Every point is kept so that the indices stay the description's; non-finite ones are zeroed, as no
  // kept triangle uses them.
  for (uint32_t i = 0; i < desc.points.count; ++i) {
    btVector3 p = PointAt(desc.points, i);
    if (!IsFinite(p)) p.setZero();
    writer.F32(p.x());
    writer.F32(p.y());
    writer.F32(p.z());
  }
  for (int i = 0; i < kept.size(); ++i) writer.U32(kept[i]);
  for (int i = 0; i < remap.size(); ++i) writer.U32(remap[i]);
  return writer.Ok();
}

// Reading.

ConvexMesh* CreateConvexMesh(Physics& physics, InputStream& stream) {
  (void)physics;
  Reader reader(stream);
  uint32_t version = 0, count = 0;
  // The count is checked before a store is made; the lower bound also guarantees the non-empty
  // vertex array that getVertices and MakeCollision index.
  if (!reader.Magic(kConvexMagic) || !reader.U32(version) || version != kFormatVersion || !reader.U32(count) ||
      count < 4 || count > kMaxHullVertices) {
    Report(kInvalidParameter, "createConvexMesh: the bytes are not a cooked convex mesh");
    return nullptr;
  }
  MeshStore* store = MeshStore::Make(MeshKind::kConvex);
  if (store == nullptr) return nullptr;
  if (!ReadPoints(reader, count, store->vertices)) {
    Report(kInvalidParameter, "createConvexMesh: the bytes are not a cooked convex mesh");
    // Gives up the sole reference, which frees the store and its view together.
    store->Drop();
    return nullptr;
  }
  return store->view.convex;
}

TriangleMesh* CreateTriangleMesh(Physics& physics, InputStream& stream) {
  (void)physics;
  Reader reader(stream);
  uint32_t version = 0, vertices = 0, triangles = 0, source = 0;
  const bool header = reader.Magic(kTriangleMagic) && reader.U32(version) && version == kFormatVersion &&
                      reader.U32(vertices) && reader.U32(triangles) && reader.U32(source);
  // Cooking can drop triangles but not add them, so a source count below the kept count marks bad
  // bytes.
  if (!header || vertices < 3 || vertices > kMaxMeshVertices || triangles == 0 || triangles > kMaxMeshTriangles ||
      source < triangles || source > kMaxMeshTriangles) {
    Report(kInvalidParameter, "createTriangleMesh: the bytes are not a cooked triangle mesh");
    return nullptr;
  }
  MeshStore* store = MeshStore::Make(MeshKind::kTriangles);
  if (store == nullptr) return nullptr;
  // Reads in the order cookTriangleMesh wrote. Indices must be below the vertex count and remap
  // entries below the source count, so the tree never reaches outside the vertices.
  bool ok = ReadPoints(reader, vertices, store->vertices) && ReadBelow(reader, 3 * triangles, vertices, store->triangles) &&
            ReadBelow(reader, triangles, source, store->remap);
  // Holds the bytes to the rule that cooking applies: no triangle uses a vertex twice.
  for (int t = 0; ok && t < store->remap.size(); ++t) {
    const uint32_t* index = &store->triangles[3 * t];
    ok = index[0] != index[1] && index[1] != index[2] && index[0] != index[2];
  }
  if (!ok) {
    Report(kInvalidParameter, "createTriangleMesh: the bytes are not a cooked triangle mesh");
    store->Drop();
    return nullptr;
  }
  store->BuildTree();
  return store->view.triangleMesh;
}

HeightField* CreateHeightField(Physics& physics, const HeightFieldDesc& desc) {
  (void)physics;
  // The product is taken in 64 bits, because 65536 by 65536 would wrap to 0 in 32. Two rows and
  // two columns are the least that form a cell.
  if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.samples.data == nullptr || desc.samples.stride < 2 ||
      uint64_t(desc.nbRows) * desc.nbColumns > kMaxMeshTriangles) {
    Report(kInvalidParameter, "createHeightField: the description is not valid");
    return nullptr;
  }
  MeshStore* store = MeshStore::Make(MeshKind::kHeights);
  if (store == nullptr) return nullptr;
  store->rows = desc.nbRows;
  store->columns = desc.nbColumns;
  store->heights.resize(int(desc.nbRows * desc.nbColumns));
  // Starts inverted, so the first sample sets both ends of the range.
  int16_t lo = INT16_MAX, hi = INT16_MIN;
  for (uint32_t r = 0; r < desc.nbRows; ++r) {
    for (uint32_t c = 0; c < desc.nbColumns; ++c) {
      int16_t h;
      std::memcpy(&h, static_cast<const uint8_t*>(desc.samples.data) + size_t(r * desc.nbColumns + c) * desc.samples.stride, 2);
      // The description runs row by row, while Bullet wants the row index to vary fastest. With 3
      // rows and 4 columns, the sample at row 1, column 2 moves from place 6 to place 7.
      store->heights[int(c * desc.nbRows + r)] = h;
      lo = h < lo ? h : lo;
      hi = h > hi ? h : hi;
    }
  }
  store->minHeight = lo;
  store->maxHeight = hi;
  return store->view.field;
}

// The views.

void MeshObject::release() { m_Store->Drop(); }
// The creator's reference, until released, plus one for each Acquire not yet dropped.
uint32_t MeshObject::getReferenceCount() const { return m_Store->references; }

uint32_t ConvexMesh::getNbVertices() const { return uint32_t(m_Store->vertices.size()); }
const Vec3* ConvexMesh::getVertices() const { return &m_Store->vertices[0]; }

uint32_t TriangleMesh::getNbVertices() const { return uint32_t(m_Store->vertices.size()); }
const Vec3* TriangleMesh::getVertices() const { return &m_Store->vertices[0]; }
uint32_t TriangleMesh::getNbTriangles() const { return uint32_t(m_Store->remap.size()); }
const uint32_t* TriangleMesh::getTriangles() const { return &m_Store->triangles[0]; }
const uint32_t* TriangleMesh::getTrianglesRemap() const { return &m_Store->remap[0]; }

uint32_t HeightField::getNbRows() const { return m_Store->rows; }
uint32_t HeightField::getNbColumns() const { return m_Store->columns; }
int16_t HeightField::getHeight(uint32_t row, uint32_t column) const {
  // The same column-after-column order in which CreateHeightField stores the samples; row and
  // column must be below the field's counts.
  return m_Store->heights[int(column * m_Store->rows + row)];
}

// The shapes' side.

namespace meshshapes {

namespace {

// Bullet centres a height field on its bounds; the kit's starts at sample (0, 0) at height 0.
class PlacedHeightField final : public btCompoundShape {
 public:
  // The compound holds a single child, so it is made without the dynamic bounds tree.
  PlacedHeightField(btHeightfieldTerrainShape* field, const btVector3& offset) : btCompoundShape(false, 1), m_Field(field) {
    btTransform placed = btTransform::getIdentity();
    placed.setOrigin(offset);
    addChildShape(placed, field);
  }
  // A Bullet compound does not own its children, so the field is deleted here, and a caller has
  // just one shape to delete.
  ~PlacedHeightField() override { delete m_Field; }

 private:
  btHeightfieldTerrainShape* m_Field;
};

}  // namespace

bool IsMeshGeometry(const Geometry& geometry) {
  return geometry.type == GeometryType::kConvexMesh || geometry.type == GeometryType::kTriangleMesh ||
         geometry.type == GeometryType::kHeightField;
}

bool IsValid(const Geometry& geometry) {
  const Vec3& s = geometry.size;
  if (!IsMeshGeometry(geometry) || geometry.mesh == nullptr) return false;
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) return false;
  // A height field may be turned over by a negative y, but its rows and columns must run along
  // positive x and z. The other meshes may be mirrored on any axis.
  if (geometry.type == GeometryType::kHeightField) return s.x > 0.0f && s.y != 0.0f && s.z > 0.0f;
  return s.x != 0.0f && s.y != 0.0f && s.z != 0.0f;
}

btCollisionShape* MakeCollision(const Geometry& geometry) {
  MeshStore* store = MeshStore::Of(geometry);
  const btVector3 scale(geometry.size.x, geometry.size.y, geometry.size.z);
  switch (geometry.type) {
    case GeometryType::kConvexMesh: {
      // Bullet copies the points of a hull, unlike the data of the other two kinds.
      auto* hull = new btConvexHullShape(&store->vertices[0].x, store->vertices.size(), int(sizeof(Vec3)));
      hull->setLocalScaling(scale);
      // The hull is the surface itself; the contact offset is the shape's own.
      hull->setMargin(0.0f);
      // Comes after the scaling, because the faces are worked out from the scaled vertices.
      hull->initializePolyhedralFeatures();
      return hull;
    }
    // A thin wrapper with its own scale around the one tree, so shapes of different sizes share
    // it.
    case GeometryType::kTriangleMesh: return new btScaledBvhTriangleMeshShape(store->tree, scale);
    case GeometryType::kHeightField: {
      auto* field = new btHeightfieldTerrainShape(int(store->rows), int(store->columns), &store->heights[0], 1.0f,
                                                  float(store->minHeight), float(store->maxHeight), 1, false);
      field->setLocalScaling(scale);
      // Moves the field by the middle of its scaled bounds. With 5 rows at scale 2, x moves by 0.5
      // * 4 * 2 = 4; with heights from -10 to 30 at scale 0.1, y moves by 0.5 * 20 * 0.1 = 1,
      // which brings sample value 0 back to y = 0.
      const btVector3 offset(0.5f * float(store->rows - 1) * scale.x(),
                             0.5f * (float(store->minHeight) + float(store->maxHeight)) * scale.y(),
                             0.5f * float(store->columns - 1) * scale.z());
      return new PlacedHeightField(field, offset);
    }
    default: return nullptr;
  }
}

void Acquire(const Geometry& geometry) {
  if (MeshStore* store = MeshStore::Of(geometry)) ++store->references;
}

void Drop(const Geometry& geometry) {
  if (MeshStore* store = MeshStore::Of(geometry)) store->Drop();
}

// The store keeps vertices but no faces, so the hull is computed again, from scaled points. The
// results thus include the scale: a unit cube at scale 2 on each axis has volume 8.
bool ConvexMassProperties(const Geometry& geometry, float& volume, btVector3& centre, btMatrix3x3& unitInertia) {
  if (geometry.type != GeometryType::kConvexMesh) return false;
  const MeshStore* store = MeshStore::Of(geometry);
  const btVector3 scale(geometry.size.x, geometry.size.y, geometry.size.z);
  btAlignedObjectArray<btVector3> points;
  for (int i = 0; i < store->vertices.size(); ++i) {
    const Vec3& v = store->vertices[i];
    points.push_back(btVector3(v.x, v.y, v.z) * scale);
  }
  btConvexHullComputer hull;
  hull.compute(&points[0].x(), int(sizeof(btVector3)), points.size(), 0.0f, 0.0f);
  SnapToPoints(hull.vertices, points);
  // Tetrahedra from an inner point to every face triangle: volume, first and second moments.
  btVector3 inner(0, 0, 0);
  // The mean of the vertices lies inside a convex solid, so the tetrahedra built from it fill the
  // hull without overlap.
  for (int i = 0; i < hull.vertices.size(); ++i) inner += hull.vertices[i];
  if (hull.vertices.size() == 0) return false;
  inner /= float(hull.vertices.size());
  double total = 0.0;
  btVector3 moment(0, 0, 0);
  double c[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int f = 0; f < hull.faces.size(); ++f) {
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
    const btVector3 a = hull.vertices[first->getSourceVertex()] - inner;
    // Walks a face as a fan from its first corner. For a face 0-1-2-3 it takes triangles 0,1,2 and
    // 0,2,3 and stops at the edge that returns to 0.
    while (edge->getTargetVertex() != first->getSourceVertex()) {
      const btVector3 b = hull.vertices[edge->getSourceVertex()] - inner;
      const btVector3 d = hull.vertices[edge->getTargetVertex()] - inner;
      // The absolute value makes the winding of the face irrelevant.
      const double v = std::fabs(a.dot(b.cross(d))) / 6.0;
      total += v;
      // A tetrahedron's centroid is the mean of its four corners; the fourth is the inner point,
      // which is zero here.
      moment += (a + b + d) * float(v / 4.0);
      // The covariance of a tetrahedron with one corner at the origin.
      const btVector3 corners[3] = {a, b, d};
      for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
          double sum = 0.0;
          // A corner paired with itself counts twice. For corners at unit distance along the three
          // axes, v is 1/6 and the x-x sum is 2, giving 1/6 * 2 / 20 = 1/60, the exact integral of
          // x squared.
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) sum += (i == j ? 2.0 : 1.0) * corners[i][r] * corners[j][s];
          c[r][s] += v * sum / 20.0;
        }
      edge = edge->getNextEdgeOfFace();
    }
  }
  // Written as a negation so that a NaN volume is refused as well as zero.
  if (!(total > 0.0)) return false;
  const btVector3 local = moment / float(total);
  double trace = 0.0;
  double shifted[3][3];
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s) shifted[r][s] = c[r][s] / total - double(local[r]) * double(local[s]);
  trace = shifted[0][0] + shifted[1][1] + shifted[2][2];
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s) unitInertia[r][s] = float((r == s ? trace : 0.0) - shifted[r][s]);
  volume = float(total);
  // The moments were relative to the inner point, so it is added back to reach the shape's frame.
  centre = inner + local;
  return true;
}

}  // namespace meshshapes

}  // namespace kit3d
