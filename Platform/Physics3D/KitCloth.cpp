/*
 * Simulates cloth by moving particles and then correcting their positions. A fabric, built once
 * from a triangle mesh, supplies edge and tether lengths that its cloths share; a cloth keeps its
 * own particles in the local frame of its pose. Simulating a scene submits one task per cloth
 * through the host's dispatcher, and the last task to finish marks the step finished and drops the
 * completion's reference. fetchResults has to close that step before the next simulate and before
 * cloths are added or removed. Cloths point at their fabric without holding a reference, so a
 * fabric must outlive them.
 */
#include "Platform/Physics3D/KitCloth.h"

#include "Platform/Physics3D/KitJointAccess.h"

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <new>
#include <thread>

namespace kit3d {

// Named apart from the rest of the kit's helpers, which may share a unit with these.
namespace cloth {

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 Kit(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btTransform Frame(const Pose& pose) {
  return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), Bt(pose.p));
}
// Checks only that the seven numbers are finite; it does not ask for a quaternion of unit length.
bool Valid(const Pose& pose) {
  const float values[7] = {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// Constructs in memory from the kit's allocator, so the object has to go back through Unmake and
// never through delete.
template <class T, class... Args>
T* Make(Args&&... args) {
  void* memory = JointAccess::Allocate(sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}
template <class T>
void Unmake(T* object) {
  object->~T();
  JointAccess::Free(object);
}

// a is the lower index and b the higher, never equal. The rest length comes from the fabric's
// description, not from the particles a cloth starts with.
struct Edge {
  uint32_t a, b;
  float rest;
};
// Keeps a free particle within length of a fixed one. It acts as a rope: it limits the distance
// but never pushes the particle away.
struct Tether {
  uint32_t particle, anchor;
  float length;
};

// A min-heap of (distance, particle), ties by particle, for the tethers' nearest fixed particle.
struct Queue {
  struct Entry {
    float distance;
    uint32_t particle;
    // The tie rule makes the order of equal distances depend on indices alone, so the same mesh
    // gives the same anchors each time.
    bool operator<(const Entry& o) const { return distance < o.distance || (distance == o.distance && particle < o.particle); }
  };
  btAlignedObjectArray<Entry> heap;
  // Appends the entry and lifts it while it is smaller than its parent; the parent of slot i is (i
  // - 1) / 2, so slot 4 is compared with slot 1.
  void Push(Entry e) {
    heap.push_back(e);
    int i = heap.size() - 1;
    while (i > 0 && heap[i] < heap[(i - 1) / 2]) {
      heap.swap(i, (i - 1) / 2);
      i = (i - 1) / 2;
    }
  }
  // The heap must not be empty. The last entry takes the root's place and sinks towards the
  // smaller child until neither child is smaller.
  Entry Pop() {
    const Entry top = heap[0];
    heap[0] = heap[heap.size() - 1];
    heap.pop_back();
    int i = 0;
    for (;;) {
      const int l = 2 * i + 1, r = l + 1;
      int m = i;
      if (l < heap.size() && heap[l] < heap[m]) m = l;
      if (r < heap.size() && heap[r] < heap[m]) m = r;
      if (m == i) break;
      heap.swap(i, m);
      i = m;
    }
    return top;
  }
};

}  // namespace cloth

// Filled by ClothFabricCreate and only read afterwards, which lets the tasks of several cloths use
// one fabric at the same time.
struct FabricData {
  uint32_t particles = 0;
  btAlignedObjectArray<cloth::Edge> edges;
  btAlignedObjectArray<cloth::Tether> tethers;
};

struct ClothSceneData;

// One cloth's step, as one task of the host.
class ClothTask final : public LightCpuTask {
 public:
  explicit ClothTask(ClothData* cloth) : m_Cloth(cloth) {}
  void run() override;
  const char* getName() const override { return "Cloth Step"; }
  void release() override;
  // Makes the task ready for one more step: the single reference is the one simulate drops to
  // submit it. There is no continuation, as release counts the scene's cloths instead.
  void Arm(TaskManager* tm) { reset(tm, nullptr, 1); }

 private:
  ClothData* m_Cloth;
};

// The state behind a Cloth. The task is a member and is armed again for each step, so stepping
// allocates no task and the data must stay in place until the step is over.
struct ClothData {
  explicit ClothData(Cloth* c) : owner(c), task(this) {}
  Cloth* owner;
  const FabricData* fabric = nullptr;
  ClothSceneData* scene = nullptr;
  // The particles and where they were one iteration earlier. Velocity is not stored: it is the
  // difference of the two, so whoever writes one array alone also changes the velocity.
  btAlignedObjectArray<ClothParticle> particles, previous;
  // Each is either empty, meaning no such constraint, or as long as particles; Iterate relies on
  // this when it indexes them by particle.
  btAlignedObjectArray<ClothParticleMotionConstraint> motion, separation;
  btAlignedObjectArray<ClothSphere> spheres;
  btAlignedObjectArray<uint32_t> capsules;  // pairs of sphere indices
  Pose pose;
  Pose target;
  bool hasTarget = false;
  Vec3 external;
  float frequency = 300.0f;
  float damping = 0.0f;
  float stiffness = 1.0f;
  float tetherScale = 1.0f;
  bool locked = false;
  bool sleeping = false;
  bool gravityEnabled = true;
  ClothTask task;
  // Of the step under way: its time and the scene's gravity.
  float stepTime = 0.0f;
  Vec3 gravity;

  void Step();
  void Iterate(const btVector3& acceleration, float h2, float keep);
};

// The three step states differ: pending counts cloths whose task is not yet released, finished
// tells that the last one was, and simulating stays true until the host fetches, even when the
// work is long done.
struct ClothSceneData {
  explicit ClothSceneData(CpuDispatcher& dispatcher) : taskManager(&dispatcher) {}
  TaskManager taskManager;
  ClothScene* owner = nullptr;
  Vec3 gravity;
  btAlignedObjectArray<ClothData*> cloths;
  bool simulating = false;
  std::atomic<int> pending{0};
  std::atomic<bool> finished{true};
  LightCpuTask* completion = nullptr;
};

// Fabrics.

ClothFabric* ClothFabricCreate(Physics& physics, const ClothMeshDesc& desc, const Vec3& gravityDirection,
                               bool useGeodesicTether) {
  (void)physics, (void)gravityDirection;
  // Triangle indices are 16 bits wide, so the highest nameable point is 65535 and 65536 points are
  // the most a mesh can address. A mesh without triangles is accepted and simply has no edges.
  if (desc.points == nullptr || desc.pointCount == 0 || desc.pointCount > 65536 ||
      (desc.triangleCount > 0 && desc.triangles == nullptr)) {
    JointAccess::Error(kInvalidParameter, "ClothFabricCreate: the description is not valid");
    return nullptr;
  }
  for (uint32_t i = 0; i < desc.triangleCount * 3; ++i) {
    if (desc.triangles[i] >= desc.pointCount) {
      JointAccess::Error(kInvalidParameter, "ClothFabricCreate: a triangle names a point past the last");
      return nullptr;
    }
  }
  auto* fabric = cloth::Make<ClothFabric>();
  auto* data = cloth::Make<FabricData>();
  fabric->m_Data = data;
  data->particles = desc.pointCount;
  // The distinct edges, in the order of their lower then higher index.
  btAlignedObjectArray<uint64_t> keys;
  for (uint32_t t = 0; t < desc.triangleCount; ++t) {
    const uint16_t* tri = desc.triangles + 3 * t;
    for (int e = 0; e < 3; ++e) {
      // An edge shared by two triangles usually appears once in each direction. Putting the lower
      // index first gives both the same key: 5-2 and 2-5 both become 2 in the high half and 5 in
      // the low half.
      uint32_t a = tri[e], b = tri[(e + 1) % 3];
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      keys.push_back((static_cast<uint64_t>(a) << 32) | b);
    }
  }
  // Sorting brings equal keys together, so comparing with the previous key is enough to drop
  // repeats. It also fixes the order in which the solver visits edges, whatever the order of the
  // triangles.
  keys.quickSort([](uint64_t x, uint64_t y) { return x < y; });
  const auto position = [&](uint32_t i) { return cloth::Bt(desc.points[i].pos); };
  for (int i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i] == keys[i - 1]) continue;
    const uint32_t a = static_cast<uint32_t>(keys[i] >> 32), b = static_cast<uint32_t>(keys[i]);
    data->edges.push_back({a, b, (position(a) - position(b)).length()});
  }
  // Tethers: each free particle to its nearest fixed one, along the edges or straight.
  btAlignedObjectArray<float> distance;
  btAlignedObjectArray<uint32_t> anchor;
  distance.resize(static_cast<int>(desc.pointCount), FLT_MAX);
  anchor.resize(static_cast<int>(desc.pointCount), UINT32_MAX);
  bool anyFixed = false;
  // Fixed particles, those of inverse weight 0, are their own anchors at distance 0. This is read
  // from the description once; changing weights in a cloth later does not rebuild the tethers.
  for (uint32_t i = 0; i < desc.pointCount; ++i) {
    if (desc.points[i].invWeight != 0.0f) continue;
    anyFixed = true;
    distance[static_cast<int>(i)] = 0.0f;
    anchor[static_cast<int>(i)] = i;
  }
  if (anyFixed && useGeodesicTether) {
    // Neighbours of each particle through the edges.
    btAlignedObjectArray<uint32_t> first, next, to;
    btAlignedObjectArray<float> weight;
    // The neighbours are linked lists kept in arrays: first holds a particle's latest entry, next
    // the entry before it, and UINT32_MAX ends the list. Each edge adds two entries, one for each
    // direction.
    first.resize(static_cast<int>(desc.pointCount), UINT32_MAX);
    for (int i = 0; i < data->edges.size(); ++i) {
      const cloth::Edge& e = data->edges[i];
      for (int side = 0; side < 2; ++side) {
        const uint32_t from = side == 0 ? e.a : e.b;
        to.push_back(side == 0 ? e.b : e.a);
        weight.push_back(e.rest);
        next.push_back(first[static_cast<int>(from)]);
        first[static_cast<int>(from)] = static_cast<uint32_t>(to.size() - 1);
      }
    }
    // Dijkstra's search started from all fixed particles at once, so each particle reached ends
    // with its shortest path along the edges and the anchor at the start of that path.
    cloth::Queue queue;
    for (uint32_t i = 0; i < desc.pointCount; ++i)
      if (distance[static_cast<int>(i)] == 0.0f) queue.Push({0.0f, i});
    while (queue.heap.size() > 0) {
      const cloth::Queue::Entry e = queue.Pop();
      // A shorter path pushes a second entry instead of changing the first. If a particle was
      // queued at 3 and then at 2, the entry at 3 comes out later and is skipped here.
      if (e.distance > distance[static_cast<int>(e.particle)]) continue;
      for (uint32_t k = first[static_cast<int>(e.particle)]; k != UINT32_MAX; k = next[static_cast<int>(k)]) {
        const uint32_t n = to[static_cast<int>(k)];
        const float d = e.distance + weight[static_cast<int>(k)];
        if (d < distance[static_cast<int>(n)]) {
          distance[static_cast<int>(n)] = d;
          anchor[static_cast<int>(n)] = anchor[static_cast<int>(e.particle)];
          queue.Push({d, n});
        }
      }
    }
  } else if (anyFixed) {
    for (uint32_t i = 0; i < desc.pointCount; ++i) {
      if (desc.points[i].invWeight == 0.0f) continue;
      for (uint32_t j = 0; j < desc.pointCount; ++j) {
        if (desc.points[j].invWeight != 0.0f) continue;
        const float d = (position(i) - position(j)).length();
        // The strict comparison keeps the lowest index when two fixed particles are equally near.
        if (d < distance[static_cast<int>(i)]) {
          distance[static_cast<int>(i)] = d;
          anchor[static_cast<int>(i)] = j;
        }
      }
    }
  }
  for (uint32_t i = 0; i < desc.pointCount; ++i) {
    // A particle that no edge path joins to a fixed one still has no anchor and gets no tether;
    // without any fixed particle the fabric has none at all.
    if (desc.points[i].invWeight == 0.0f || anchor[static_cast<int>(i)] == UINT32_MAX) continue;
    data->tethers.push_back({i, anchor[static_cast<int>(i)], distance[static_cast<int>(i)]});
  }
  return fabric;
}

void ClothFabric::release() {
  cloth::Unmake(m_Data);
  cloth::Unmake(this);
}
uint32_t ClothFabric::getNbParticles() const { return m_Data->particles; }
uint32_t ClothFabric::getNbEdges() const { return static_cast<uint32_t>(m_Data->edges.size()); }
uint32_t ClothFabric::getNbTethers() const { return static_cast<uint32_t>(m_Data->tethers.size()); }

// Cloths.

Cloth* CreateCloth(Physics& physics, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles) {
  (void)physics;
  if (!cloth::Valid(pose) || particles == nullptr) {
    JointAccess::Error(kInvalidParameter, "CreateCloth: the pose or the particles are not valid");
    return nullptr;
  }
  auto* c = cloth::Make<Cloth>();
  auto* data = cloth::Make<ClothData>(c);
  c->m_Data = data;
  data->fabric = fabric.m_Data;
  data->pose = pose;
  const int count = static_cast<int>(fabric.getNbParticles());
  data->particles.resize(count);
  for (int i = 0; i < count; ++i) data->particles[i] = particles[i];
  // Equal current and previous positions mean that the cloth starts at rest.
  data->previous = data->particles;
  return c;
}

void Cloth::release() {
  if (m_Data->scene != nullptr) getScene()->removeCloth(*this);
  cloth::Unmake(m_Data);
  cloth::Unmake(this);
}

uint32_t Cloth::getNbParticles() const { return static_cast<uint32_t>(m_Data->particles.size()); }

// Null while the scene has a step not yet fetched, since the task may be writing the particles,
// and null for a cloth without particles. Positions written here alone act as motion: moving a
// particle by 0.1 at 300 iterations a second gives it a speed of 30. Calling clearInterpolation
// afterwards removes that.
ClothParticle* Cloth::lockParticleData() {
  if (m_Data->scene != nullptr && m_Data->scene->simulating) return nullptr;
  m_Data->locked = true;
  return m_Data->particles.size() > 0 ? &m_Data->particles[0] : nullptr;
}
void Cloth::unlockParticleData() { m_Data->locked = false; }

// A null array leaves that side as it is; a given one must cover all particles.
void Cloth::setParticles(const ClothParticle* current, const ClothParticle* previous) {
  for (int i = 0; i < m_Data->particles.size(); ++i) {
    if (current != nullptr) m_Data->particles[i] = current[i];
    if (previous != nullptr) m_Data->previous[i] = previous[i];
  }
}

namespace cloth {
// A null source empties the target, which is how a caller switches the constraints off.
template <class T>
void Assign(btAlignedObjectArray<T>& target, const T* source, int count) {
  target.resize(source != nullptr ? count : 0);
  for (int i = 0; i < target.size(); ++i) target[i] = source[i];
}
}  // namespace cloth

void Cloth::setMotionConstraints(const ClothParticleMotionConstraint* constraints) {
  cloth::Assign(m_Data->motion, constraints, m_Data->particles.size());
}
uint32_t Cloth::getNbMotionConstraints() const { return static_cast<uint32_t>(m_Data->motion.size()); }
// False, with out untouched, when there are no constraints; otherwise out must have room for
// getNbMotionConstraints entries.
bool Cloth::getMotionConstraints(ClothParticleMotionConstraint* out) const {
  for (int i = 0; i < m_Data->motion.size(); ++i) out[i] = m_Data->motion[i];
  return m_Data->motion.size() > 0;
}
void Cloth::setSeparationConstraints(const ClothParticleSeparationConstraint* constraints) {
  cloth::Assign(m_Data->separation, constraints, m_Data->particles.size());
}
uint32_t Cloth::getNbSeparationConstraints() const { return static_cast<uint32_t>(m_Data->separation.size()); }

// Capsules refer to spheres by position in this list, so a capsule that is kept joins whatever
// spheres now stand at its two positions. Going from four spheres to three keeps capsule (0, 1)
// and drops (1, 3).
void Cloth::setCollisionSpheres(const ClothSphere* spheres, uint32_t count) {
  cloth::Assign(m_Data->spheres, spheres, static_cast<int>(count));
  // Capsules naming spheres that are gone go with them.
  btAlignedObjectArray<uint32_t> kept;
  for (int i = 0; i + 1 < m_Data->capsules.size(); i += 2) {
    if (m_Data->capsules[i] < count && m_Data->capsules[i + 1] < count) {
      kept.push_back(m_Data->capsules[i]);
      kept.push_back(m_Data->capsules[i + 1]);
    }
  }
  m_Data->capsules = kept;
}
uint32_t Cloth::getNbCollisionSpheres() const { return static_cast<uint32_t>(m_Data->spheres.size()); }

void Cloth::addCollisionCapsule(uint32_t first, uint32_t second) {
  const uint32_t count = getNbCollisionSpheres();
  if (first >= count || second >= count || first == second) {
    JointAccess::Error(kInvalidParameter, "addCollisionCapsule: the spheres are not valid");
    return;
  }
  m_Data->capsules.push_back(first);
  m_Data->capsules.push_back(second);
}
uint32_t Cloth::getNbCollisionCapsules() const { return static_cast<uint32_t>(m_Data->capsules.size() / 2); }

void Cloth::setExternalAcceleration(const Vec3& acceleration) { m_Data->external = acceleration; }
// Takes effect at once and cancels a target still waiting, which would otherwise replace this pose
// at the next step.
void Cloth::setGlobalPose(const Pose& pose) {
  if (!cloth::Valid(pose)) return;
  m_Data->pose = pose;
  m_Data->hasTarget = false;
}
Pose Cloth::getGlobalPose() const { return m_Data->pose; }
// The target waits for the next step that the cloth takes awake and then becomes the pose in one
// go, before the first iteration.
void Cloth::setTargetPose(const Pose& pose) {
  if (!cloth::Valid(pose)) return;
  m_Data->target = pose;
  m_Data->hasTarget = true;
}
// Removes all velocity, because velocity is only the difference between the two arrays.
void Cloth::clearInterpolation() { m_Data->previous = m_Data->particles; }
// Written so that a NaN also ends up as 1.
void Cloth::setSolverFrequency(float frequency) { m_Data->frequency = frequency > 1.0f ? frequency : 1.0f; }
// The share of motion lost per iteration, not per second, so its effect grows with the solver
// frequency: 0.01 at 300 iterations a second leaves about 5 percent of the speed after one second.
void Cloth::setDampingCoefficient(float damping) { m_Data->damping = btClamped(damping, 0.0f, 1.0f); }
void Cloth::setStretchStiffness(float stiffness) { m_Data->stiffness = btClamped(stiffness, 0.0f, 1.0f); }
// Multiplies the tether lengths. Zero turns tethers off in Iterate instead of pulling particles
// onto their anchors.
void Cloth::setTetherConfig(float scale) { m_Data->tetherScale = scale > 0.0f ? scale : 0.0f; }
void Cloth::wakeUp() { m_Data->sleeping = false; }
void Cloth::putToSleep() { m_Data->sleeping = true; }
bool Cloth::isSleeping() const { return m_Data->sleeping; }
void Cloth::setGravityEnabled(bool enabled) { m_Data->gravityEnabled = enabled; }

void Cloth::getWorldBounds(float inflation, Vec3& min, Vec3& max) const {
  (void)inflation;
  const btTransform frame = cloth::Frame(m_Data->pose);
  // The bounds start inside out so that the first particle sets both corners; without particles
  // they shrink to the pose's origin.
  btVector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (int i = 0; i < m_Data->particles.size(); ++i) {
    const btVector3 p = frame * cloth::Bt(m_Data->particles[i].pos);
    lo.setMin(p);
    hi.setMax(p);
  }
  if (m_Data->particles.size() == 0) lo = hi = frame.getOrigin();
  min = cloth::Kit(lo);
  max = cloth::Kit(hi);
}

ClothScene* Cloth::getScene() const { return m_Data->scene != nullptr ? m_Data->scene->owner : nullptr; }

// The solver.

void ClothData::Step() {
  // A sleeping cloth leaves before the target is taken, so the target is still there when it
  // wakes.
  if (sleeping) return;
  if (hasTarget) {
    pose = target;
    hasTarget = false;
  }
  const btTransform frame = cloth::Frame(pose);
  // Particles live in the cloth's frame while gravity and the external acceleration are given in
  // world axes. The transposed rotation is its inverse and turns their sum into local axes.
  const btVector3 acceleration = frame.getBasis().transpose() *
                                   ((gravityEnabled ? cloth::Bt(gravity) : btVector3(0, 0, 0)) + cloth::Bt(external));
  // A step of 1/60 s at frequency 300 gives 5 iterations of 1/300 s. Very short steps still get
  // one iteration, which also keeps the division below from dividing by zero.
  const int iterations = btMax(1, static_cast<int>(std::lround(frequency * stepTime)));
  const float h = stepTime / static_cast<float>(iterations);
  for (int i = 0; i < iterations; ++i) Iterate(acceleration, h * h, 1.0f - damping);
}

// One iteration: move the free particles, then correct edges, tethers and finally the limits of
// each particle. Corrections change only the current positions, so they become part of the
// velocity in the next iteration. Later passes win over earlier ones, with capsules last.
void ClothData::Iterate(const btVector3& acceleration, float h2, float keep) {
  const int count = particles.size();
  for (int i = 0; i < count; ++i) {
    ClothParticle& p = particles[i];
    const btVector3 x = cloth::Bt(p.pos);
    if (p.invWeight == 0.0f) {
      // Keeping previous equal to the current position leaves a fixed particle without stored
      // motion if it is freed later.
      previous[i] = p;
      continue;
    }
    // This is the distance moved in the last iteration, not a speed, which is why it is added
    // without a time factor while the acceleration is multiplied by the time squared.
    const btVector3 v = (x - cloth::Bt(previous[i].pos)) * keep;
    previous[i] = p;
    p.pos = cloth::Kit(x + v + acceleration * h2);
  }
  const auto at = [this](uint32_t i) { return cloth::Bt(particles[static_cast<int>(i)].pos); };
  const auto put = [this](uint32_t i, const btVector3& v) { particles[static_cast<int>(i)].pos = cloth::Kit(v); };
  // Edges are corrected one after another, each seeing the positions the earlier ones left, so
  // their order affects the result.
  for (int e = 0; e < fabric->edges.size(); ++e) {
    const cloth::Edge& edge = fabric->edges[e];
    // The inverse weight only decides between fixed and free here; two free ends share a
    // correction equally whatever their weights.
    const float wa = particles[static_cast<int>(edge.a)].invWeight != 0.0f ? 1.0f : 0.0f;
    const float wb = particles[static_cast<int>(edge.b)].invWeight != 0.0f ? 1.0f : 0.0f;
    // With both ends fixed there is nothing to move, and the division by wa + wb would be by zero.
    if (wa + wb == 0.0f) continue;
    const btVector3 d = at(edge.b) - at(edge.a);
    const float length = d.length();
    if (length < 1e-9f) continue;
    // For rest length 1, length 1.2 and stiffness 1, two free ends move 0.1 towards each other;
    // with one end fixed the other moves the whole 0.2. An edge shorter than its rest length gives
    // a negative factor and pushes the ends apart.
    const btVector3 move = d * ((length - edge.rest) / length * stiffness / (wa + wb));
    put(edge.a, at(edge.a) + move * wa);
    put(edge.b, at(edge.b) - move * wb);
  }
  if (tetherScale > 0.0f) {
    for (int t = 0; t < fabric->tethers.size(); ++t) {
      const cloth::Tether& tether = fabric->tethers[t];
      const btVector3 anchor = at(tether.anchor);
      const btVector3 d = at(tether.particle) - anchor;
      const float limit = tether.length * tetherScale;
      const float length = d.length();
      // Only a taut tether acts, and only its particle moves. With length 2, scale 1.1 and a
      // distance of 2.5 the limit is 2.2, so the offset from the anchor is multiplied by 0.88.
      if (length > limit && length > 0.0f) put(tether.particle, anchor + d * (limit / length));
    }
  }
  for (int i = 0; i < count; ++i) {
    ClothParticle& p = particles[i];
    if (p.invWeight == 0.0f) continue;
    btVector3 x = cloth::Bt(p.pos);
    if (motion.size() > 0) {
      const btVector3 c = cloth::Bt(motion[i].pos);
      // The particle has to stay inside this sphere; a radius of zero or less pins it to the
      // centre.
      const float r = motion[i].radius;
      const btVector3 d = x - c;
      const float length = d.length();
      if (r <= 0.0f)
        x = c;
      else if (length > r)
        x = c + d * (r / length);
    }
    // The opposite of the motion constraint: the particle is pushed out to the sphere's surface.
    // One exactly at the centre has no direction to leave in and stays.
    if (separation.size() > 0) {
      const btVector3 c = cloth::Bt(separation[i].pos);
      const float r = separation[i].radius;
      const btVector3 d = x - c;
      const float length = d.length();
      if (r > 0.0f && length < r && length > 1e-9f) x = c + d * (r / length);
    }
    for (int s = 0; s < spheres.size(); ++s) {
      const btVector3 c = cloth::Bt(spheres[s].pos);
      const btVector3 d = x - c;
      const float length = d.length();
      if (length < spheres[s].radius && length > 1e-9f) x = c + d * (spheres[s].radius / length);
    }
    for (int k = 0; k + 1 < capsules.size(); k += 2) {
      const ClothSphere& a = spheres[static_cast<int>(capsules[k])];
      const ClothSphere& b = spheres[static_cast<int>(capsules[k + 1])];
      const btVector3 pa = cloth::Bt(a.pos), axis = cloth::Bt(b.pos) - pa;
      const float axis2 = axis.length2();
      // The position along the axis of the point nearest to the particle, held between the two
      // centres. Coinciding centres have no axis and use the first sphere.
      const float t = axis2 > 0.0f ? btClamped((x - pa).dot(axis) / axis2, 0.0f, 1.0f) : 0.0f;
      const btVector3 c = pa + axis * t;
      // The radius runs evenly from one sphere's to the other's, so a capsule may taper: radii 0.2
      // and 0.4 give 0.25 a quarter of the way along.
      const float r = a.radius + (b.radius - a.radius) * t;
      const btVector3 d = x - c;
      const float length = d.length();
      if (length < r && length > 1e-9f) x = c + d * (r / length);
    }
    p.pos = cloth::Kit(x);
  }
}

void ClothTask::run() { m_Cloth->Step(); }

// Replaces the base class's release, which would pass on a continuation. The decrement both
// publishes this cloth's results and, for the last task, takes in those of the others.
void ClothTask::release() {
  ClothSceneData* scene = m_Cloth->scene;
  // The last cloth of the step finishes it; nothing of this task is touched after.
  if (scene->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The completion is copied and cleared before finished is set: from that store on, the fetching
  // thread may go ahead and start another step or release the scene, so only the local copy is
  // used after it.
  LightCpuTask* completion = scene->completion;
  scene->completion = nullptr;
  scene->finished.store(true, std::memory_order_release);
  if (completion != nullptr) completion->removeReference();
}

// Scenes.

ClothScene* CreateClothScene(Physics& physics, CpuDispatcher& dispatcher, const Vec3& gravity) {
  (void)physics;
  auto* scene = cloth::Make<ClothScene>();
  scene->m_Data = cloth::Make<ClothSceneData>(dispatcher);
  scene->m_Data->gravity = gravity;
  scene->m_Data->owner = scene;
  return scene;
}

void ClothScene::release() {
  // removeCloth refuses while a step is open and would leave the list as it is, so without this
  // fetch the loop below would not end. The cloths are only taken out of the scene; they stay with
  // their owner.
  if (m_Data->simulating) fetchResults(true);
  while (m_Data->cloths.size() > 0) removeCloth(*m_Data->cloths[m_Data->cloths.size() - 1]->owner);
  cloth::Unmake(m_Data);
  cloth::Unmake(this);
}

// Each simulate copies gravity into the cloths, so a change made during a step counts from the
// next one.
void ClothScene::setGravity(const Vec3& gravity) { m_Data->gravity = gravity; }
Vec3 ClothScene::getGravity() const { return m_Data->gravity; }

void ClothScene::addCloth(Cloth& c) {
  if (c.m_Data->scene != nullptr || m_Data->simulating) {
    JointAccess::Error(kInvalidOperation, "addCloth: the cloth is in a scene, or the scene simulates");
    return;
  }
  c.m_Data->scene = m_Data;
  m_Data->cloths.push_back(c.m_Data);
}

void ClothScene::removeCloth(Cloth& c) {
  if (c.m_Data->scene != m_Data || m_Data->simulating) {
    JointAccess::Error(kInvalidOperation, "removeCloth: the cloth is not in this scene, or the scene simulates");
    return;
  }
  c.m_Data->scene = nullptr;
  // Bullet's remove swaps the last entry into the gap, so the index of another cloth in getCloth
  // may change.
  m_Data->cloths.remove(c.m_Data);
}

uint32_t ClothScene::getNbCloths() const { return static_cast<uint32_t>(m_Data->cloths.size()); }
Cloth* ClothScene::getCloth(uint32_t index) const {
  return index < getNbCloths() ? m_Data->cloths[static_cast<int>(index)]->owner : nullptr;
}
bool ClothScene::isSimulating() const { return m_Data->simulating; }
TaskManager* ClothScene::getTaskManager() const { return &m_Data->taskManager; }

void ClothScene::simulate(float elapsedTime, LightCpuTask* completion) {
  ClothSceneData* data = m_Data;
  // The negated comparison also turns away a NaN time, which is not greater than zero.
  if (data->simulating || !(elapsedTime > 0.0f) || !std::isfinite(elapsedTime)) {
    JointAccess::Error(kInvalidOperation, "simulate: the scene simulates, or the elapsed time is not positive");
    return;
  }
  data->simulating = true;
  // Taken before any task can run, so that the completion cannot start until the step drops this
  // reference.
  if (completion != nullptr) completion->addReference();
  data->completion = completion;
  const int count = data->cloths.size();
  // Without cloths there is no task to finish the step, so it is finished here; the host still has
  // to fetch it.
  if (count == 0) {
    data->finished.store(true, std::memory_order_release);
    if (completion != nullptr) completion->removeReference();
    data->completion = nullptr;
    return;
  }
  data->finished.store(false, std::memory_order_relaxed);
  // The full count has to stand before the first submission; counting up along the way would let
  // an early task reach zero and finish the step while others are still to come.
  data->pending.store(count, std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    ClothData* c = data->cloths[i];
    c->stepTime = elapsedTime;
    c->gravity = data->gravity;
    c->task.Arm(&data->taskManager);
  }
  // Drops the one reference given by Arm, which submits the task.
  for (int i = 0; i < count; ++i) data->cloths[i]->task.removeReference();
}

// The only place that ends a step for the host. The acquiring load pairs with the store in
// ClothTask::release, so once true is returned the particles written by the workers are visible
// here. Blocking waits by yielding in a loop.
bool ClothScene::fetchResults(bool block) {
  ClothSceneData* data = m_Data;
  if (!data->simulating) return false;
  while (!data->finished.load(std::memory_order_acquire)) {
    if (!block) return false;
    std::this_thread::yield();
  }
  data->simulating = false;
  return true;
}

}  // namespace kit3d
