// The 3D scene queries: closest hits against spheres, boxes and capsules checked against a numpy peer,
// the shape filter (layers, trigger policy, detect-collisions off, rays starting inside a shape), every
// hit of a long ray, the hit's rigid-body object and the batched segment intersection; closest hits on
// mesh colliders (shared mesh under a mesh scale, cooked mesh under a skewed scale) against a numpy peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Casts rays, segments and overlap shapes into scenes of colliders and compares each answer with a
// separate calculation or with distances worked out by hand. The fixture places game objects,
// gives them colliders and remembers them in creation order; queries then go through the manager,
// the raycast module interface or the kit itself. For the two peer tests, shapes and rays are sent
// as text to a Python script that prints one line per ray, and shapes are matched by the order in
// which they were sent. The manager owns the list of all hits, so a test reads that list before
// the next such query fills it again.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

class PhysicsQueryTest : public ::testing::Test {
 protected:
  // The transform and layer are complete before activation and before a component is added, so a
  // collider added afterwards finds its final place. With false, SetParent keeps the local values,
  // and position and rotation are then read relative to the parent.
  GameObject* Object(const char* name, const Vector3f& position, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1),
                     Transform* parent = nullptr, uint32_t layer = 0) {
    GameObject* gameObject = CreateGameObject(name);
    if (parent != nullptr) gameObject->GetTransform()->SetParent(parent, false);
    gameObject->GetTransform()->SetLocalPosition(position);
    gameObject->GetTransform()->SetLocalRotation(rotation);
    gameObject->SetLayer(layer);
    gameObject->Activate();
    m_Objects.push_back(gameObject);
    return gameObject;
  }
  template <class T>
  T* Add(GameObject& gameObject) {
    // The class ID comes from T itself, so the object made and the type it is cast to cannot drift
    // apart.
    return static_cast<T*>(AddComponent(gameObject, T::kStaticClassID, nullptr, nullptr));
  }
  BoxCollider* Box(const char* name, const Vector3f& position, const Vector3f& size, uint32_t layer = 0,
                   const Quaternionf& rotation = Quaternionf(0, 0, 0, 1)) {
    auto* box = Add<BoxCollider>(*Object(name, position, rotation, nullptr, layer));
    // The shape already exists when the size is set, so the setter has to bring the live shape up
    // to date.
    box->SetSize(size);
    return box;
  }
  SphereCollider* Sphere(const char* name, const Vector3f& position, float radius, uint32_t layer = 0) {
    auto* sphere = Add<SphereCollider>(*Object(name, position, Quaternionf(0, 0, 0, 1), nullptr, layer));
    sphere->SetRadius(radius);
    return sphere;
  }
  void TearDown() override {
    // Goes backwards because a child is created after its parent. Its own entry is dealt with
    // first, so no entry is left pointing at an object that went away with its parent.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  }
  // Distances along a ray are in world units only for a unit direction, so the direction is
  // normalised whatever length the caller gives.
  static Ray RayAlong(const Vector3f& origin, const Vector3f& direction) { return Ray(origin, Normalize(direction)); }
  // The defaults ask for an endless ray against all layers, with triggers left to the manager's
  // own setting.
  bool Cast(const Ray& ray, RaycastHit& hit, float distance = std::numeric_limits<float>::infinity(),
            uint32_t mask = kAllLayers, int32_t policy = 0) {
    return physics.manager->Raycast(ray, hit, distance, mask, policy);
  }

  physics_test::ScopedPhysicsMessageTable messages;
  ScopedJobSystem jobs{0};
  ReportRecorder reports;
  // Declared after the job system and the recorder, so it is destroyed before them. TearDown has
  // removed the game objects by then.
  ScopedPhysics physics;
  // Plain pointers in creation order. A test that destroys its objects itself has to clear this
  // list, or TearDown would destroy them a second time.
  std::vector<GameObject*> m_Objects;
};

// Closed forms in float64 of the first surface a ray meets: the sphere's quadratic, the box's slabs in
// its own frame (scipy turns it), the capsule as the side of its cylinder and its two end balls.
const char* kRayPeerScript = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation

def sphere(o, d, c, r):
    m = o - c
    b = m @ d
    disc = b * b - (m @ m - r * r)
    if disc < 0:
        return None
    t = -b - np.sqrt(disc)
    if t < 0:
        return None
    p = o + t * d
    return t, p, (p - c) / r

def box(o, d, c, q, h):
    rot = Rotation.from_quat(q)
    lo, ld = rot.inv().apply(o - c), rot.inv().apply(d)
    with np.errstate(divide='ignore', invalid='ignore'):
        t1, t2 = (-h - lo) / ld, (h - lo) / ld
    near, far = np.minimum(t1, t2), np.maximum(t1, t2)
    axis = int(np.argmax(near))
    if near[axis] > far.min() or near[axis] < 0:
        return None
    n = np.zeros(3)
    n[axis] = -np.sign(ld[axis])
    return near[axis], o + near[axis] * d, rot.apply(n)

def capsule(o, d, a, b, r):
    best = None
    u = (b - a) / np.linalg.norm(b - a)
    length = np.linalg.norm(b - a)
    oa = o - a
    dp, op = d - (d @ u) * u, oa - (oa @ u) * u
    A, B, C = dp @ dp, op @ dp, op @ op - r * r
    if A > 1e-12 and B * B - A * C >= 0:
        t = (-B - np.sqrt(B * B - A * C)) / A
        s = (oa + t * d) @ u
        if t >= 0 and 0 <= s <= length:
            p = o + t * d
            best = (t, p, (p - (a + s * u)) / r)
    for end in (a, b):
        hit = sphere(o, d, end, r)
        if hit is not None and (best is None or hit[0] < best[0]):
            best = hit
    return best

shapes = []
for line in sys.stdin:
    f = line.split()
    v = np.array([float(x) for x in f[1:]])
    if f[0] == 'S':
        shapes.append(lambda o, d, v=v: sphere(o, d, v[0:3], v[3]))
    elif f[0] == 'B':
        shapes.append(lambda o, d, v=v: box(o, d, v[0:3], v[3:7], v[7:10]))
    elif f[0] == 'C':
        shapes.append(lambda o, d, v=v: capsule(o, d, v[0:3], v[3:6], v[6]))
    else:
        o, d = v[0:3], v[3:6] / np.linalg.norm(v[3:6])
        hits = [(s(o, d), i) for i, s in enumerate(shapes)]
        hits = [(h, i) for h, i in hits if h is not None]
        if not hits:
            print('M')
            continue
        (t, p, n), i = min(hits, key=lambda x: x[0][0])
        print('H', i, *[repr(float(x)) for x in list(p) + list(n) + [t]])
)PY";

std::string Line(const char* tag, std::initializer_list<float> values) {
  std::string line = tag;
  char text[32];
  for (float v : values) {
    // Nine significant digits are enough to bring any 32-bit float back exactly, so the peer works
    // on the same numbers as the engine. The longest such text has 16 characters with its leading
    // space, well within the 32 available.
    std::snprintf(text, sizeof(text), " %.9g", v);
    line += text;
  }
  return line + "\n";
}

TEST_F(PhysicsQueryTest, ClosestHitsMatchTheNumpyPeer) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Quaternionf boxTurn = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f));
  const Quaternionf capsuleTurn = Normalize(Quaternionf(-0.4f, 0.1f, 0.3f, 0.7f));
  SphereCollider* sphere = Sphere("sphere", {0, 0, 0}, 1.5f);
  BoxCollider* box = Box("box", {6, 1, 0}, {2, 3, 1.2f}, 0, boxTurn);
  auto* capsule = Add<CapsuleCollider>(*Object("capsule", {-6, 0, 1}, capsuleTurn));
  capsule->SetDirection(2);
  capsule->SetRadius(0.75f);
  capsule->SetHeight(4.0f);
  // The direction, radius and height are all set by now; the shape is built from them once more
  // before the rays are cast.
  capsule->ReCreate();
  // A box under a scaled parent: the kit's box is the size times the lossy scale.
  GameObject* scaler = Object("scaler", {0, 0, 8});
  scaler->GetTransform()->SetLocalScale({2, 0.5f, 1});
  auto* scaled = Add<BoxCollider>(*Object("scaled", {0, 0, 0}, Quaternionf(0, 0, 0, 1), scaler->GetTransform()));
  // The parent's scale (2, 0.5, 1) makes this size (1, 2, 3) into a world box of (2, 1, 3). The
  // peer therefore gets half sizes 1, 0.5 and 1.5 for it.
  scaled->SetSize({1, 2, 3});
  ASSERT_NE(sphere->GetShape(), nullptr);
  ASSERT_NE(box->GetShape(), nullptr);
  ASSERT_NE(capsule->GetShape(), nullptr);
  ASSERT_NE(scaled->GetShape(), nullptr);
  // The peer answers with a shape's position in its input, so this order must match that of the S,
  // B, C and B lines below.
  const Collider* order[] = {sphere, box, capsule, scaled};

  // The capsule's segment from its own settings: along its Transform's Z, height less the two caps.
  const Vector3f axis = RotateVectorByQuat(capsuleTurn, Vector3f(0, 0, 1)) * (4.0f / 2 - 0.75f);
  const Vector3f capsuleCentre(-6, 0, 1);
  std::string input = Line("S", {0, 0, 0, 1.5f});
  // The peer's box takes half sizes, so the size (2, 3, 1.2) is sent as 1, 1.5 and 0.6.
  input += Line("B", {6, 1, 0, boxTurn.x, boxTurn.y, boxTurn.z, boxTurn.w, 1.0f, 1.5f, 0.6f});
  // The segment's ends lie 4 / 2 - 0.75 = 1.25 to either side of the centre. With a cap of 0.75 at
  // each end the whole length is 4, the height that was set.
  const Vector3f a = capsuleCentre - axis, b = capsuleCentre + axis;
  input += Line("C", {a.x, a.y, a.z, b.x, b.y, b.z, 0.75f});
  input += Line("B", {0, 0, 8, 0, 0, 0, 1, 1.0f, 0.5f, 1.5f});

  // Rays from all around at points well inside each shape, and some at points beside them.
  std::mt19937 random(87);
  // The generator's sequence is fixed by its seed, but how the distribution turns it into floats
  // is up to the standard library. Rays may differ between platforms, which does no harm because
  // the peer is sent the very rays that are cast.
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // The first four targets are the centres of the shapes and the last three are beside them. With
  // 280 rays, each target gets 40.
  const Vector3f targets[] = {{0, 0, 0}, {6, 1, 0}, {-6, 0, 1}, {0, 0, 8}, {0, 4, 0}, {3, -3, 2}, {-6, 3, -3}};
  std::vector<Ray> rays;
  for (int i = 0; i < 280; ++i) {
    const Vector3f target = targets[i % 7] + Vector3f(unit(random), unit(random), unit(random)) * 0.4f;
    Vector3f from(unit(random), unit(random), unit(random));
    // The start lies 10 to 18 units from the target in a random direction, so the ray comes in
    // from outside the shape it is aimed at.
    from = target + Normalize(from) * (10.0f + 8.0f * std::fabs(unit(random)));
    rays.push_back(RayAlong(from, target - from));
    // The direction sent is the one stored in the ray, so both sides start from the same rounded
    // values.
    input += Line("R", {from.x, from.y, from.z, rays.back().m_Direction.x, rays.back().m_Direction.y,
                        rays.back().m_Direction.z});
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kRayPeerScript, input, &lines));
  // The peer prints nothing for shape lines and one line for each ray, so the counts must agree
  // before answers are paired by index.
  ASSERT_EQ(lines.size(), rays.size());
  int hits = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "ray " << i << ": " << lines[i]);
    RaycastHit hit;
    // A miss leaves the hit as it was, so the pointer is given a known value before the cast.
    hit.collider = nullptr;
    const bool found = Cast(rays[i], hit);
    ASSERT_EQ(found, lines[i][0] == 'H');
    if (!found) continue;
    ++hits;
    int shape = -1;
    float p[3], n[3], t;
    // A short or malformed answer fills fewer than eight fields; asserting the count keeps unset
    // numbers out of the comparisons below.
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "H %d %f %f %f %f %f %f %f", &shape, &p[0], &p[1], &p[2], &n[0], &n[1], &n[2],
                          &t),
              8);
    EXPECT_EQ(hit.collider, order[shape]);
    // Spheres, boxes and capsules have no triangles, and -1 stands for that.
    EXPECT_EQ(hit.faceIndex, -1);
    EXPECT_NEAR(hit.distance, t, 1e-5f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(hit.point[k], p[k], 1e-5f);
      EXPECT_NEAR(hit.normal[k], n[k], 1e-5f);
    }
  }
  // Four targets in seven, 160 of the rays, aim near the centre of a shape, and some of the others
  // hit by chance. Without this floor the test would still pass if both sides missed everything.
  EXPECT_GT(hits, 160) << "most rays are aimed inside a shape";
}

// Each mesh's triangles taken to world space in float64 (parent scale, then the parent's turn and
// position; the child's own scale, turn and position before that), and the first front face a ray
// crosses (Moller-Trumbore): its point, normal, distance and index within the mesh.
const char* kMeshRayPeerScript = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation

meshes = []
local = None
for line in sys.stdin:
    f = line.split()
    v = np.array([float(x) for x in f[1:]])
    if f[0] == 'V':
        local = v.reshape(-1, 3)
    elif f[0] == 'T':
        triangles = v.astype(int).reshape(-1, 3)
    elif f[0] == 'M':
        # parent position, turn (x y z w), scale; child position, turn, scale
        pp, pq, ps, cp, cq, cs = v[0:3], v[3:7], v[7:10], v[10:13], v[13:17], v[17:20]
        child = Rotation.from_quat(cq).apply(local * cs) + cp
        world = Rotation.from_quat(pq).apply(child * ps) + pp
        meshes.append(world[triangles])
    else:
        o, d = v[0:3], v[3:6] / np.linalg.norm(v[3:6])
        best = None
        for m, tris in enumerate(meshes):
            for i, (a, b, c) in enumerate(tris):
                e1, e2 = b - a, c - a
                n = np.cross(e1, e2)
                if d @ n >= 0:
                    continue
                p = np.cross(d, e2)
                det = e1 @ p
                s = o - a
                u = (s @ p) / det
                q = np.cross(s, e1)
                w = (d @ q) / det
                t = (e2 @ q) / det
                if u < 0 or w < 0 or u + w > 1 or t < 0:
                    continue
                if best is None or t < best[0]:
                    best = (t, o + t * d, n / np.linalg.norm(n), m, i)
        if best is None:
            print('M')
        else:
            t, p, n, m, i = best
            print('H', m, i, *[repr(float(x)) for x in list(p) + list(n) + [t]])
)PY";

TEST_F(PhysicsQueryTest, MeshColliderHitsMatchTheNumpyPeer) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  InitializePhysicsModule(nullptr);
  // A failed ASSERT returns from the test at once; the guard's destructor still cleans up the
  // module on that path.
  struct ModuleGuard {
    ~ModuleGuard() { CleanupPhysicsModule(nullptr); }
  } guard;
  // A wedge: a unit square base, a ridge above one edge, closed ends.
  const Vector3f vertices[] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f},
                               {-0.5f, 1, -0.5f}, {-0.5f, 1, 0.5f}};
  // Eight triangles in a fixed order, since the face index of a hit is compared with the position
  // in this list. The winding matters too: the first one, 0 1 2, faces down out of the wedge, and
  // the peer skips faces that the ray meets from behind.
  const int32_t faces[] = {0, 1, 2, 0, 2, 3, 0, 4, 1, 3, 2, 5, 0, 3, 5, 0, 5, 4, 1, 4, 5, 1, 5, 2};
  auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
  mesh->SetVertices(vertices, 6);
  // The submesh has to exist before triangles are put into submesh 0.
  mesh->SetSubMeshCount(1, false);
  ASSERT_TRUE(mesh->SetTriangles(faces, 24, 0));

  struct Placement {
    Vector3f parentPosition;
    Quaternionf parentTurn;
    Vector3f parentScale;
    Quaternionf childTurn;
    Vector3f childScale;
    // Whether the collider can use the mesh's common collision data, or needs data cooked for its
    // own skewed form.
    bool shared;
  };
  // A quaternion holds the sine and cosine of half its angle, so a turn of 45 degrees goes in as
  // pi / 8 = 0.3926991.
  const float half = 0.3926991f;  // a 45-degree turn about Z under a parent stretched along Y: skewed
  // The first two placements can be written as a scale along the mesh's own axes followed by a
  // turn, so the common mesh will do. In the third, the parent's stretch of 3 cuts across axes
  // turned by 45 degrees; no scale along the mesh's axes gives that form.
  const Placement placements[] = {
      {{0, 0, 0}, Quaternionf(0, 0, 0, 1), {1, 1, 1}, Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f)), {1, 2, 3}, true},
      {{6, 0, 0}, Quaternionf(0, 0, 0, 1), {2, 2, 2}, Quaternionf(0, 0, 0, 1), {1, 1, 1}, true},
      {{-6, 0, 1}, Normalize(Quaternionf(0, 0.3f, 0, 0.95f)), {1, 3, 1}, Quaternionf(0, 0, std::sin(half), std::cos(half)),
       {1, 1, 1}, false},
  };
  std::string input = "V";
  for (const Vector3f& v : vertices) {
    const std::string values = Line("", {v.x, v.y, v.z});
    // The peer wants all vertices on a single V line, so the line break that Line adds is cut off
    // each triple.
    input += values.substr(0, values.size() - 1);
  }
  input += "\nT";
  for (int32_t i : faces) input += " " + std::to_string(i);
  input += "\n";
  std::vector<const MeshCollider*> order;
  for (const Placement& p : placements) {
    GameObject* parent = Object("parent", p.parentPosition, p.parentTurn);
    // The parent's scale is set before the child and its collider are made, so the collider sees
    // the full scale when it is given its mesh.
    parent->GetTransform()->SetLocalScale(p.parentScale);
    GameObject* child = Object("wedge", {0, 0, 0}, p.childTurn, parent->GetTransform());
    child->GetTransform()->SetLocalScale(p.childScale);
    auto* collider = Add<MeshCollider>(*child);
    collider->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->SharesCollisionMesh(), p.shared);
    order.push_back(collider);
    // Twenty numbers in the order the peer slices them: the parent's position, turn and scale,
    // then the child's. The three zeros in the middle are the child's position.
    input += Line("M", {p.parentPosition.x, p.parentPosition.y, p.parentPosition.z, p.parentTurn.x, p.parentTurn.y,
                        p.parentTurn.z, p.parentTurn.w, p.parentScale.x, p.parentScale.y, p.parentScale.z, 0, 0, 0,
                        p.childTurn.x, p.childTurn.y, p.childTurn.z, p.childTurn.w, p.childScale.x, p.childScale.y,
                        p.childScale.z});
  }
  std::mt19937 random(122);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Three of the four targets lie in a wedge, placed higher for the stretched ones, and the last
  // is above the first wedge.
  const Vector3f targets[] = {{0, 0.5f, 0}, {6, 0.8f, 0}, {-6, 1.2f, 1}, {0, 4, 0}};
  std::vector<Ray> rays;
  for (int i = 0; i < 160; ++i) {
    const Vector3f target = targets[i % 4] + Vector3f(unit(random), unit(random), unit(random)) * 0.5f;
    const Vector3f from = target + Normalize(Vector3f(unit(random), unit(random), unit(random))) * 12.0f;
    rays.push_back(RayAlong(from, target - from));
    input += Line("R", {from.x, from.y, from.z, rays.back().m_Direction.x, rays.back().m_Direction.y,
                        rays.back().m_Direction.z});
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kMeshRayPeerScript, input, &lines));
  ASSERT_EQ(lines.size(), rays.size());
  int hits = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "ray " << i << ": " << lines[i]);
    RaycastHit hit;
    hit.collider = nullptr;
    const bool found = Cast(rays[i], hit);
    ASSERT_EQ(found, lines[i][0] == 'H');
    if (!found) continue;
    ++hits;
    int shape = -1, face = -1;
    float p[3], n[3], t;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "H %d %d %f %f %f %f %f %f %f", &shape, &face, &p[0], &p[1], &p[2], &n[0],
                          &n[1], &n[2], &t),
              9);
    EXPECT_EQ(hit.collider, order[shape]);
    // The face must come back as the index in the mesh as it was set, even if the kit reorders
    // triangles while cooking.
    EXPECT_EQ(hit.faceIndex, face);
    EXPECT_NEAR(hit.distance, t, 1e-4f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(hit.point[k], p[k], 1e-4f);
      EXPECT_NEAR(hit.normal[k], n[k], 1e-4f);
    }
  }
  // 120 of the 160 rays aim at a wedge. The floor is lower because the scatter of 0.5 on each axis
  // puts some targets outside its sloping side.
  EXPECT_GT(hits, 80) << "most rays are aimed inside a mesh";
  // Done here and not left to TearDown, so that the colliders go before the mesh they use, and
  // both before the guard cleans up the module.
  for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  // TearDown walks the same list, and the pointers in it are no longer valid.
  m_Objects.clear();
  DestroySingleObject(mesh);
}

// The box around the origin is closer than anything else, but a ray that begins inside a shape
// does not hit that shape, on entry or on exit.
TEST_F(PhysicsQueryTest, ARayStartingInsideABoxReportsTheSurfaceBehindIt) {
  Box("around", {0, 0, 0}, {2, 2, 2});
  BoxCollider* behind = Box("behind", {5, 0, 0}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Cast(RayAlong({0, 0, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.collider, behind);
  // The box behind is centred at 5 with a half size of 0.5, so its near face is 4.5 away.
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  // The list of all hits follows the same rule: the surrounding box is missing from it, which
  // leaves one entry.
  EXPECT_EQ(physics.manager->RaycastAll(RayAlong({0, 0, 0}, {1, 0, 0}), 100.0f, kAllLayers, 0).size(), 1u);
  // Nothing behind: no hit, and the hit passed in is left as it was.
  hit.distance = -7.0f;
  // The ray crosses the surrounding box's face from inside and meets nothing after that.
  EXPECT_FALSE(Cast(RayAlong({0, 0, 0}, {-1, 0, 0}), hit));
  EXPECT_EQ(hit.distance, -7.0f);
}

TEST_F(PhysicsQueryTest, LayersTriggersAndDetectCollisionsFilterEveryQuery) {
  BoxCollider* wall = Box("wall", {0, 0, 10}, {4, 4, 0.5f}, 31);
  BoxCollider* trigger = Box("trigger", {0, 0, 5}, {4, 4, 0.5f}, 3);
  trigger->SetIsTrigger(true);
  // The ghost is the nearest of the three, at z = 2 before the trigger at 5 and the wall at 10. If
  // the filter let it through, it would win every closest-hit query whose mask includes its layer.
  GameObject* ghostObject = Object("ghost", {0, 0, 2}, Quaternionf(0, 0, 0, 1), nullptr, 4);
  Rigidbody* ghostBody = Add<Rigidbody>(*ghostObject);
  ghostBody->SetIsKinematic(true);
  auto* ghost = Add<BoxCollider>(*ghostObject);
  ghost->SetSize({4, 4, 0.5f});
  ghostBody->SetDetectCollisions(false);
  // The shape is still there after collision detection is switched off, so the misses below come
  // from the filter and not from a lack of geometry.
  ASSERT_NE(ghost->GetShape(), nullptr);

  struct Case {
    const char* name;
    uint32_t mask;
    int32_t policy;
    bool managerHitsTriggers;
    const Collider* expected;
  };
  const Case cases[] = {
      {"policy 0 follows the manager: triggers hit", kAllLayers, 0, true, trigger},
      {"policy 0 follows the manager: triggers missed", kAllLayers, 0, false, wall},
      {"policy 1 never hits triggers", kAllLayers, 1, true, wall},
      {"policy 2 always does", kAllLayers, 2, false, trigger},
      {"an unknown policy is policy 0", kAllLayers, 7, true, trigger},
      {"layer 31 needs bit 31", 0x7FFFFFFFu, 1, true, nullptr},
      {"bit 31 alone", 0x80000000u, 2, true, wall},
      {"layer 3 alone", 1u << 3, 2, true, trigger},
      {"mask 0 hits nothing", 0u, 2, true, nullptr},
      {"the body without collision detection is invisible even on its layer", 1u << 4, 2, true, nullptr},
  };
  const Ray ray = RayAlong({0, 0, -5}, {0, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    physics.manager->m_QueriesHitTriggers = c.managerHitsTriggers;
    RaycastHit hit;
    hit.collider = nullptr;
    EXPECT_EQ(Cast(ray, hit, 100.0f, c.mask, c.policy), c.expected != nullptr);
    EXPECT_EQ(hit.collider, c.expected);
    const dynamic_array<RaycastHit>& all = physics.manager->RaycastAll(ray, 100.0f, c.mask, c.policy);
    for (const RaycastHit& h : all) EXPECT_NE(h.collider, ghost);
    // The wall sits on layer 31, so bit 31 of the mask alone decides whether it is in the list.
    const bool wallExpected = (c.mask >> 31) & 1;
    size_t expectedCount = wallExpected ? 1 : 0;
    // The full mask with triggers allowed gives two entries, trigger and wall. When the closest
    // hit is the wall, the trigger was filtered out and must not be counted.
    if (c.expected == trigger) ++expectedCount;
    EXPECT_EQ(all.size(), expectedCount);

    const RaycastBatchRecord segment{0, {0, 0, -5}, {0, 0, 20}, 0};
    RaycastBatchResult result{};
    const int32_t written = GetIRaycast()->BatchIntersect(&segment, 1, &result, c.mask, true, 8, c.policy, false);
    // Batched segments never stop at a trigger.
    EXPECT_EQ(written, wallExpected ? 1 : 0);
    // Nothing is written for a segment without a hit, so the result is read only when the count
    // says it was filled.
    if (written == 1) {
      EXPECT_EQ(result.colliderInstanceID, wall->GetInstanceID());
    }
  }
  physics.manager->m_QueriesHitTriggers = true;
  ghostBody->SetDetectCollisions(true);
  RaycastHit hit;
  // The same mask and policy found nothing in the last case above. Switching detection back on is
  // enough to make the body visible.
  ASSERT_TRUE(Cast(ray, hit, 100.0f, 1u << 4, 2));
  EXPECT_EQ(hit.collider, ghost);
}

TEST_F(PhysicsQueryTest, EveryHitOfALongRayInTheKitsOrder) {
  std::vector<const Collider*> plates;
  for (int i = 0; i < 200; ++i) {
    plates.push_back(Box("plate", {0, 0, static_cast<float>(i)}, {3, 3, 0.05f}));
  }
  const Ray ray = RayAlong({0.3f, -0.2f, -2.0f}, {0, 0, 1});
  const dynamic_array<RaycastHit>& all =
      physics.manager->RaycastAll(ray, std::numeric_limits<float>::infinity(), kAllLayers, 0);
  ASSERT_EQ(all.size(), 200u);
  // The hits come in whatever order the kit visits the shapes, so each plate is ticked off once
  // and no sorting by distance is expected.
  std::vector<bool> seen(200, false);
  for (const RaycastHit& hit : all) {
    const size_t index = static_cast<size_t>(std::find(plates.begin(), plates.end(), hit.collider) - plates.begin());
    // A collider that is not in the list gives the end position, 200, which must not be used as an
    // index.
    ASSERT_LT(index, plates.size());
    EXPECT_FALSE(seen[index]);
    seen[index] = true;
    // The ray starts at z = -2 and the plates are 0.05 thick, so plate 10 is met at 2 + 10 - 0.025
    // = 11.975.
    EXPECT_NEAR(hit.distance, 2.0f + static_cast<float>(index) - 0.025f, 1e-4f);
    EXPECT_EQ(hit.normal.z, -1.0f);
  }
  // Through the module the hits are appended to what the caller's list holds.
  dynamic_array<RaycastHit> list(kMemTempAlloc);
  list.push_back(all[0]);
  // The distance comes last here, while the manager's own call takes it second. Plate i is met at
  // i + 1.975, so a reach of 50.5 takes in plates 0 to 48, which is 49 hits after the one already
  // in the list.
  GetIRaycast()->RaycastAll(ray, kAllLayers, 0, list, 50.5f);
  EXPECT_EQ(list.size(), 1u + 49u);
  // Closest hit among them all: the first plate.
  RaycastHit hit;
  // The largest finite float works as an endless reach, just as infinity does.
  ASSERT_TRUE(GetIRaycast()->Raycast(ray, kAllLayers, 0, hit, FLT_MAX));
  EXPECT_EQ(hit.collider, plates[0]);
}

TEST_F(PhysicsQueryTest, TheHitRigidbodyObjectIsTheBodysForAChildCollider) {
  GameObject* root = Object("root", {0, 0, 5});
  Add<Rigidbody>(*root)->SetIsKinematic(true);
  GameObject* child = Object("child", {0, 0, 1}, Quaternionf(0, 0, 0, 1), root->GetTransform());
  Add<SphereCollider>(*child);
  SphereCollider* loose = Sphere("loose", {5, 0, 0}, 0.5f);
  RaycastHit hit;
  ASSERT_TRUE(Cast(RayAlong({0, 0, 0}, {0, 0, 1}), hit));
  // The collider belongs to the child, but the body that moves it is on the root, so the root is
  // the answer.
  EXPECT_EQ(GetIRaycast()->GetHitRigidbodyObject(hit), root);
  ASSERT_TRUE(Cast(RayAlong({0, 0, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.collider, loose);
  // Without a body the answer falls back to the collider's own game object, and without a
  // collider, as checked below, it is null.
  EXPECT_EQ(GetIRaycast()->GetHitRigidbodyObject(hit), &loose->GetGameObject());
  hit.collider = nullptr;
  EXPECT_EQ(GetIRaycast()->GetHitRigidbodyObject(hit), nullptr);
}

TEST_F(PhysicsQueryTest, BatchedSegmentsGiveTheNearestColliderEach) {
  BoxCollider* near = Box("near", {0, 0, 3}, {2, 2, 1});
  Box("far", {0, 0, 8}, {2, 2, 1});
  GameObject* bodyObject = Object("moving", {10, 0, 3});
  Rigidbody* body = Add<Rigidbody>(*bodyObject);
  body->SetIsKinematic(true);
  auto* moving = Add<SphereCollider>(*bodyObject);
  BoxCollider* trigger = Box("trigger", {-10, 0, 3}, {2, 2, 2});
  trigger->SetIsTrigger(true);

  const RaycastBatchRecord segments[] = {
      {0, {0, 0, 0}, {0, 0, 20}, 0},     // through near then far
      {0, {0, 0, 20}, {0, 0, 0}, 0},     // the other way: far first
      {0, {4, 4, 4}, {4, 4, 4}, 0},      // zero length
      {0, {10, 0, 0}, {10, 0, 6}, 0},    // the body's sphere
      {0, {-10, 0, 0}, {-10, 0, 6}, 0},  // only a trigger
      {0, {0, 0, 3}, {0, 5, 3}, 0},      // starts inside near
      {0, {0, 0, 0}, {0, 0, 1.5f}, 0},   // ends short of near
  };
  // A segment yields at most one result, so room for one per segment is enough.
  RaycastBatchResult results[7];
  struct Case {
    const char* name;
    bool dynamic;
    bool initialOverlaps;
    // Indices into the segments above. Segments 2, 4 and 6 appear in no case: one has no length,
    // one meets only a trigger, and one ends at z = 1.5, short of the face at 2.5.
    std::vector<int32_t> segmentsHit;
  };
  const Case cases[] = {
      {"static only", false, false, {0, 1}},
      {"dynamic too", true, false, {0, 1, 3}},
      {"initial overlaps accepted", true, true, {0, 1, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t written =
        GetIRaycast()->BatchIntersect(segments, 7, results, kAllLayers, c.dynamic, 16, 2, c.initialOverlaps);
    ASSERT_EQ(written, static_cast<int32_t>(c.segmentsHit.size()));
    // Results are packed without gaps, so a result's position is not its segment's number. In the
    // dynamic cases the third result belongs to segment 3.
    for (int32_t i = 0; i < written; ++i) EXPECT_EQ(results[i].segmentIndex, c.segmentsHit[i]);
    EXPECT_EQ(results[0].colliderInstanceID, near->GetInstanceID());
    // A collider without a body reports its own ID in the body field as well.
    EXPECT_EQ(results[0].bodyInstanceID, near->GetInstanceID());
    // The box is centred at 3 with a depth of 1, so the front face is at 2.5. The reversed segment
    // meets the far box first, at 8 + 0.5 = 8.5.
    EXPECT_FLOAT_EQ(results[0].point.z, 2.5f);
    EXPECT_EQ(results[0].normal.z, -1.0f);
    EXPECT_FLOAT_EQ(results[1].point.z, 8.5f);
    if (c.dynamic) {
      EXPECT_EQ(results[2].colliderInstanceID, moving->GetInstanceID());
      EXPECT_EQ(results[2].bodyInstanceID, body->GetInstanceID());
    }
    if (c.initialOverlaps) {
      EXPECT_EQ(results[3].colliderInstanceID, near->GetInstanceID());
      EXPECT_FLOAT_EQ(results[3].point.y, 0.0f) << "at the segment's start";
    }
  }
  // Room for one candidate shape: only the first the kit offers is tested.
  EXPECT_LE(GetIRaycast()->BatchIntersect(segments, 7, results, kAllLayers, true, 1, 2, false), 2);
  // With room for no candidates at all, nothing can be tested and the count is 0, even though
  // several segments cross a box.
  EXPECT_EQ(GetIRaycast()->BatchIntersect(segments, 7, results, kAllLayers, true, 0, 2, false), 0);
}

// The kit's overlap tests each candidate exactly: a sphere whose bounds reach into a box's corner, but not
// the sphere itself, is not an overlap; one the box touches is.
TEST_F(PhysicsQueryTest, OverlapsAreExactBeyondTheBounds) {
  // The query box reaches 1 along each axis. This sphere's bounds begin at 0.8, so they overlap
  // the box, but its centre is 0.8 * sqrt(3), about 1.39, from the box's corner, more than its
  // radius of 1. The other sphere reaches to x = -0.9 and does touch.
  SphereCollider* corner = Sphere("corner", {1.8f, 1.8f, 1.8f}, 1.0f);
  SphereCollider* side = Sphere("side", {-1.9f, 0, 0}, 1.0f);
  Box("far", {30, 0, 0}, {1, 1, 1});
  kit3d::OverlapHit touches[4];
  kit3d::OverlapCallback hits(touches, 4);
  kit3d::QueryFilterData filterData;
  // Answers touch for every shape, so the result shows the kit's own geometry test and not a
  // choice made by the filter. Touches are collected in the buffer and do not end the query as a
  // block would.
  struct TouchAll final : kit3d::QueryFilterCallback {
    kit3d::QueryHitType preFilter(const kit3d::FilterData&, const kit3d::Shape*, const kit3d::RigidActor*,
                                  uint16_t&) override {
      return kit3d::QueryHitType::kTouch;
    }
    kit3d::QueryHitType postFilter(const kit3d::FilterData&, const kit3d::RaycastHit&) override {
      return kit3d::QueryHitType::kTouch;
    }
  } touchAll;
  // Colliders without a rigid body are static for the kit, so the static flag is what brings these
  // spheres into the query.
  filterData.flags = kit3d::kQueryStatic | kit3d::kQueryPrefilter;
  ASSERT_TRUE(kit3d::Overlap(*GetPhysicsScene(), kit3d::Geometry::Box({1, 1, 1}), kit3d::Pose{}, hits, filterData, &touchAll));
  ASSERT_EQ(hits.nbTouches, 1u);
  EXPECT_EQ(touches[0].shape, side->GetShape());
  EXPECT_FALSE(hits.hasBlock);
  // Without the static flag nothing is visited.
  filterData.flags = kit3d::kQueryDynamic | kit3d::kQueryPrefilter;
  EXPECT_FALSE(kit3d::Overlap(*GetPhysicsScene(), kit3d::Geometry::Box({1, 1, 1}), kit3d::Pose{}, hits, filterData, &touchAll));
  (void)corner;
}

TEST_F(PhysicsQueryTest, QueriesFindBodiesWhereTheStepLeftThem) {
  // A ball sunk deep into the floor is pushed out by the solve, not by its own motion: the next query
  // finds it where the step left it.
  Box("floor", {0, -5, 0}, {20, 10, 20});
  GameObject* ballObject = Object("ball", {0, -0.4f, 0});
  // Without gravity, and with no velocity given, the push out of the floor is the one thing that
  // can move the ball.
  Add<Rigidbody>(*ballObject)->SetUseGravity(false);
  SphereCollider* ball = Add<SphereCollider>(*ballObject);
  ball->SetRadius(0.5f);
  const float before = ball->GetShape()->getActor()->getGlobalPose().p.y;
  // One step of 0.02 seconds is enough. The floor's top is at y = 0 and the ball's lowest point
  // starts at -0.9, so the solver has a deep overlap to correct.
  SimulateAndFetch(*GetPhysicsScene(), GetPhysicsKitServices().mainCompletion, 0.02f);
  const float y = ball->GetShape()->getActor()->getGlobalPose().p.y;
  ASSERT_GT(y, before + 0.15f);
  RaycastHit hit;
  // The ray passes 0.45 above the new centre, within the radius of 0.5. As the ball rose by more
  // than 0.15, that is over 0.6 above the old centre, so a query still using the old place would
  // miss.
  ASSERT_TRUE(Cast(RayAlong({5, y + 0.45f, 0}, {-1, 0, 0}), hit));
  EXPECT_EQ(hit.collider, ball);
}

// The all-hits list and the kit's touch buffer belong to the manager: once they have grown, a query makes
// no allocation of the kit nor of the engine.
std::atomic<uint64_t> gKitAllocations{0};
// Counts each allocation and passes it on to the engine's own kit allocator. The counter is atomic
// because the kit may allocate from several threads; relaxed order is enough for a plain count.
class CountingAllocator final : public kit3d::AllocatorCallback {
 public:
  void* allocate(size_t size, const char* typeName, const char* fileName, int line) override {
    gKitAllocations.fetch_add(1, std::memory_order_relaxed);
    return GetPhysicsKitServices().allocator.allocate(size, typeName, fileName, line);
  }
  // Releases go to the allocator that made the memory, and they are not counted.
  void deallocate(void* memory) override { GetPhysicsKitServices().allocator.deallocate(memory); }
} gCountingAllocator;
// Ignores the allocator it is offered and hands the kit the counting one, which has to be in place
// from the start to see every allocation.
kit3d::Foundation* CountingFoundation(uint32_t version, kit3d::AllocatorCallback&, kit3d::ErrorCallback& errors) {
  return kit3d::CreateFoundation(version, gCountingAllocator, errors);
}

TEST(PhysicsQueryAllocations, EveryHitQueriesAllocateNothingOnceWarm) {
  physics_test::ScopedPhysicsMessageTable messages;
  ScopedJobSystem jobs(0);
  ReportRecorder reports;
  PhysicsKitEntries kit;
  kit.createFoundation = &CountingFoundation;
  // The kit entries have to be chosen at start-up, so this test builds its own surroundings and
  // does not use the fixture, whose kit is the default one.
  ScopedPhysics physics(kit);
  std::vector<GameObject*> objects;
  for (int i = 0; i < 300; ++i) {
    GameObject* object = CreateGameObject("plate");
    object->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, static_cast<float>(i)));
    object->Activate();
    static_cast<BoxCollider*>(AddComponent(*object, kClassIDBoxCollider, nullptr, nullptr))->SetSize({2, 2, 0.1f});
    objects.push_back(object);
  }
  const Ray ray(Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f));
  // This first query grows the list and the kit's buffer to their largest need, 300 hits. Later
  // queries cannot need more.
  ASSERT_EQ(physics.manager->RaycastAll(ray, 1000.0f, kAllLayers, 0).size(), 300u);
  const RaycastHit* list = physics.manager->RaycastAll(ray, 1000.0f, kAllLayers, 0).data();
  // Read after the warm-up, so the allocations of start-up, the shapes and the first growth are
  // left out.
  const uint64_t before = gKitAllocations.load();
  for (int i = 0; i < 50; ++i) {
    // Shorter and longer rays: the list shrinks and grows within what it holds.
    const float reach = static_cast<float>(50 + (i * 37) % 300);
    const dynamic_array<RaycastHit>& hits = physics.manager->RaycastAll(ray, reach, kAllLayers, 0);
    // An unchanged address shows that the engine's list was not reallocated. The kit's counter
    // would not reveal that, since this list is not the kit's memory.
    EXPECT_EQ(hits.data(), list);
    RaycastHit closest;
    EXPECT_TRUE(physics.manager->Raycast(ray, closest, reach, kAllLayers, 0));
  }
  // The count covers both kinds of query in the loop, the closest hit as well as all hits.
  EXPECT_EQ(gKitAllocations.load(), before);
  // There is no TearDown here, so the objects are removed by hand while physics, a local of this
  // test, is still alive.
  for (GameObject* object : objects) DestroyObjectImmediate(object, true);
}

}  // namespace
