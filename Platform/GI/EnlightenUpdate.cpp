/*
 * Solves lighting for systems and probe sets and hands the results to textures and probe buffers.
 * The manager's Enqueue methods wrap changes in commands, which run on the worker thread if there
 * is one and otherwise at once on the caller. UpdateSolve starts a pass in which ExecuteTaskStep
 * hands out systems and probe sets, possibly to several threads; finished results wait in ready
 * lists until DeliverResults copies them out on the calling thread. m_QueueLock guards the queue
 * and its counters, m_ResultsLock the results and the ready and removed lists. The material
 * functions at the end fill the point buffers that systems take in.
 */
#include "Platform/GI/EnlightenUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Enlighten {
namespace {

// Face f of an environment looks along kFaceAxes[f].
constexpr float kFaceAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
constexpr float kPi = 3.14159265358979f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The last argument only lets T be deduced. GUIDs and objects are two parallel vectors sorted by
// GUID, so the index found here is valid for both as long as they are changed together.
template <class T>
size_t LowerBound(const std::vector<Geo::GeoGuid>& guids, Geo::GeoGuid key, const std::vector<T>&) {
  return static_cast<size_t>(std::lower_bound(guids.begin(), guids.end(), key) - guids.begin());
}

template <class T>
T* FindIn(const std::vector<Geo::GeoGuid>& guids, const std::vector<T*>& objects, Geo::GeoGuid key) {
  const size_t i = LowerBound(guids, key, objects);
  return i < guids.size() && guids[i] == key ? objects[i] : nullptr;
}

template <class T>
bool InsertInto(std::vector<Geo::GeoGuid>& guids, std::vector<T*>& objects, Geo::GeoGuid key, T* object) {
  const size_t i = LowerBound(guids, key, objects);
  // A duplicate key leaves both vectors untouched, and the caller still has to deal with the
  // object it brought.
  if (i < guids.size() && guids[i] == key) return false;
  guids.insert(guids.begin() + static_cast<std::ptrdiff_t>(i), key);
  objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(i), object);
  return true;
}

template <class T>
T* EraseFrom(std::vector<Geo::GeoGuid>& guids, std::vector<T*>& objects, Geo::GeoGuid key) {
  const size_t i = LowerBound(guids, key, objects);
  if (i >= guids.size() || guids[i] != key) return nullptr;
  // The object is handed back and not released, since a ready list may still point to it.
  T* object = objects[i];
  guids.erase(guids.begin() + static_cast<std::ptrdiff_t>(i));
  objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
  return object;
}

// The engine's attenuation of a squared normalised distance.
float Attenuation(float t) {
  // t is distance squared over range squared, so 0.64 is 80% of the range. From there a linear
  // factor brings the curve down to 0 at the range: t = 0.82 gives 1 / 21.5 x 0.5, about 0.023.
  if (t < 0.64f) return 1.0f / (1.0f + 25.0f * t);
  if (t <= 1.0f) return 1.0f / (1.0f + 25.0f * t) * (1.0f - (t - 0.64f) / 0.36f);
  return 0.0f;
}

// The light arriving at p (and, with a normal, its cosine-weighted share); toLight receives the unit
// direction towards the light. False when the light does not reach p.
bool LightAt(const Spotlight& light, int32_t kind, const float* p, float colour[3], float toLight[3]) {
  // Kind 0 is a spot light, 1 a point light and 2 a directional one. A directional light has no
  // position or range, so it keeps scale 1.
  float scale = 1.0f;
  if (kind == 2) {
    for (int c = 0; c < 3; ++c) toLight[c] = -light.direction[c];
  } else {
    float v[3] = {light.position[0] - p[0], light.position[1] - p[1], light.position[2] - p[2]};
    const float d2 = Dot(v, v);
    // A light exactly at p has no direction, and dividing by d would fail. A range of 0 would fail
    // in the attenuation below.
    if (d2 <= 0.0f || light.range <= 0.0f) return false;
    const float d = std::sqrt(d2);
    for (int c = 0; c < 3; ++c) toLight[c] = v[c] / d;
    scale = Attenuation(d2 / (light.range * light.range));
    if (kind == 0) {
      // The direction points away from the light and toLight towards it, hence the minus sign. The
      // angles are full cone angles in radians, so they are halved. With half angles of 0 and 60
      // degrees the cosines are 1 and 0.5, and a cosAngle of 0.75 gives half the light.
      const float cosAngle = -Dot(light.direction, toLight);
      const float cosOuter = std::cos(light.outerAngle * 0.5f);
      const float cosInner = std::cos(light.innerAngle * 0.5f);
      float spot;
      // Equal or reversed cones would divide by zero or a negative number, so they give a hard
      // edge at the outer angle.
      if (cosInner > cosOuter)
        spot = std::clamp((cosAngle - cosOuter) / (cosInner - cosOuter), 0.0f, 1.0f);
      else
        spot = cosAngle >= cosOuter ? 1.0f : 0.0f;
      scale *= spot;
    }
  }
  if (scale <= 0.0f) return false;
  for (int c = 0; c < 3; ++c) colour[c] = light.colour[c] * scale;
  return true;
}

// The nine real spherical harmonics of bands 0 to 2 for a unit direction d. SolveProbeSet stores
// its coefficients in this order, so readers of a probe's output depend on it.
void ShBasis(const float d[3], float y[9]) {
  const float x = d[0], yy = d[1], z = d[2];
  y[0] = 0.282095f;
  y[1] = 0.488603f * yy;
  y[2] = 0.488603f * z;
  y[3] = 0.488603f * x;
  y[4] = 1.092548f * x * yy;
  y[5] = 1.092548f * yy * z;
  y[6] = 0.315392f * (3.0f * z * z - 1.0f);
  y[7] = 1.092548f * x * z;
  y[8] = 0.546274f * (x * x - yy * yy);
}

// Per-material state. colour replaces the emission of the material's points only while dynamic is
// nonzero; see ApplyDynamicEmission.
struct MaterialEntry {
  float colour[4];
  uint32_t dynamic;
  uint32_t reserved[3];
};
static_assert(sizeof(MaterialEntry) == 32);

}  // namespace

// Header of a block in the caller's memory. The entries follow it directly, so the memory must
// have the size CalcDynamicMaterialWorkspaceSize gives.
struct DynamicMaterialWorkspace {
  uint32_t count;
  uint32_t reserved[3];
  MaterialEntry* Entries() { return reinterpret_cast<MaterialEntry*>(this + 1); }
};
// Entries() starts right behind the header, so a change of its size moves the entries.
static_assert(sizeof(DynamicMaterialWorkspace) == 16);

void CopyOutputRows(const uint8_t* source, int32_t width, int32_t height, uint8_t* target, int32_t rowPitch) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // Tightly packed rows can go in one copy. Otherwise each row is placed at its own pitch and the
  // padding between rows is left as it was.
  if (static_cast<size_t>(rowPitch) == rowBytes) {
    std::memcpy(target, source, rowBytes * static_cast<size_t>(height));
    return;
  }
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(target + static_cast<size_t>(y) * rowPitch, source + static_cast<size_t>(y) * rowBytes, rowBytes);
}

// Stores a colour as 8-bit RGB with a shared multiplier in alpha, where alpha 255 stands for 5.
// For (2.5, 1, 0) the largest channel gives a = ceil(127.5) = 128, a range of about 2.51 and the
// bytes 254, 102, 0, 128. Channels above 5 are cut to 5.
void EncodeRGBM(const float colour[3], uint8_t out[4]) {
  const float m = std::max({colour[0], colour[1], colour[2], 0.0f}) / 5.0f;
  // Rounding up keeps the range at or above the largest channel, so the division below does not
  // push that channel past 1.
  const float a = std::ceil(std::min(m, 1.0f) * 255.0f);
  // Written as a negation so that a NaN in a also ends up here. It also keeps range from being 0.
  if (!(a > 0.0f)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const float range = a / 255.0f * 5.0f;
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<uint8_t>(std::floor(std::clamp(colour[c] / range, 0.0f, 1.0f) * 255.0f + 0.5f));
  out[3] = static_cast<uint8_t>(a);
}

// -- systems and probe sets ------------------------------------------------------------------------------

BaseSystem::BaseSystem() = default;

// The system owns a reference to each of its output textures and gives it up here. Release reaches
// this on the thread that calls DeliverResults or destroys the manager.
BaseSystem::~BaseSystem() {
  for (IGpuTexture*& texture : m_OutputTextures)
    if (texture != nullptr) {
      texture->Release();
      texture = nullptr;
    }
}

// Copies four floats per point, so the caller's buffers are not needed afterwards. A null buffer
// leaves the earlier values of that kind in place, which allows albedo and emission to be set
// separately.
void BaseSystem::SetAlbedoData(const SystemAlbedoData* data) {
  if (data == nullptr) return;
  const auto take = [](const PointBuffer* buffer, std::vector<float>& into) {
    if (buffer == nullptr) return;
    into.assign(buffer->Values(), buffer->Values() + static_cast<size_t>(buffer->count) * 4);
  };
  take(data->albedo, m_AlbedoValues);
  take(data->emissive, m_EmissiveValues);
  m_NeedsSolve = true;
}

void BaseSystem::SetEnvironment(Geo::GeoGuid environment) {
  // Compared before the assignment, so setting the same environment again does not mark the
  // system.
  if (environment != m_Environment) m_NeedsSolve = true;
  m_Environment = environment;
}

// The object was built by placement new in kit memory, so it is destroyed by hand and freed with
// GEO_FREE; plain delete would not match. Nothing may touch this afterwards.
void CpuSystem::Release() {
  this->~CpuSystem();
  GEO_FREE(this, "CpuSystem");
}

void BaseProbeSet::Release() {
  this->~BaseProbeSet();
  GEO_FREE(this, "BaseProbeSet");
}

// -- commands ----------------------------------------------------------------------------------------------

template <class Target, class Parameter>
void SetParameterCommand<Target, Parameter>::Execute(CpuWorker* worker) {
  // The target is looked up when the command runs, not when it is queued. One removed in between
  // is simply not found, and the command does nothing.
  Target* target;
  if constexpr (std::is_same_v<Target, BaseSystem>)
    target = worker->FindSystem(m_Target);
  else
    target = worker->FindProbeSet(m_Target);
  if (target == nullptr) return;
  if (m_Setter != nullptr) (target->*m_Setter)(m_Parameter);
  if (m_PointerSetter != nullptr) {
    Parameter copy = m_Parameter;
    // The buffer pointers are set to the command's own m_Albedo and m_Emissive storage, which
    // lives as long as the command. An empty one becomes null, which SetAlbedoData takes as "keep
    // the old values".
    if constexpr (std::is_same_v<Parameter, SystemAlbedoData>) {
      copy.albedo = m_Albedo.empty() ? nullptr : reinterpret_cast<const PointBuffer*>(m_Albedo.data());
      copy.emissive = m_Emissive.empty() ? nullptr : reinterpret_cast<const PointBuffer*>(m_Emissive.data());
    }
    (target->*m_PointerSetter)(&copy);
  }
}

// The bodies of these templates are in this source file, so the combinations used elsewhere have
// to be instantiated here. The same goes for the light commands below.
template class SetParameterCommand<BaseSystem, Geo::GeoGuid>;
template class SetParameterCommand<BaseSystem, SystemAlbedoData>;
template class SetParameterCommand<BaseProbeSet, Geo::GeoGuid>;

template <class Light>
void UpdateLightCommandGeneric<Light>::Execute(CpuWorker* worker) {
  worker->UpdateLight(m_Guid, &m_Light, m_A, m_B, m_FlagA, m_FlagB);
}

template class UpdateLightCommandGeneric<Spotlight>;
template class UpdateLightCommandGeneric<PointLight>;
template class UpdateLightCommandGeneric<DirectionalLight>;

// Hands a copy of the system's current lit points to whoever owns m_Destination, which must stay
// valid until the command has run. It is set to null first, so an unknown system or a failed
// allocation shows as null. The copy is kit memory that the receiver has to free.
void CopyInputLightingBufferInfo::Execute(CpuWorker* worker) {
  *m_Destination = nullptr;
  BaseSystem* system = worker->FindSystem(m_System);
  if (system == nullptr) return;
  std::vector<float> lit;
  worker->ComputeLitPoints(*system, lit, nullptr);
  // At least four floats are allocated, so a system without points still gives a non-null result,
  // though its contents are not set.
  auto* copy = static_cast<float*>(GEO_ALLOC(std::max<size_t>(lit.size(), 4) * sizeof(float), 16, "input lighting copy"));
  if (copy == nullptr) return;
  if (!lit.empty()) std::memcpy(copy, lit.data(), lit.size() * sizeof(float));
  *m_Destination = copy;
}

namespace {

// A command whose work is a plain function pointer. The lambdas passed in capture nothing; what
// they need travels in the public fields, and so goes along when EnqueueCommand clones the
// command.
class FunctionCommand : public CommandBase<FunctionCommand> {
 public:
  using Function = void (*)(CpuWorker*, FunctionCommand&);
  explicit FunctionCommand(Function f) : m_Function(f) {}
  void Execute(CpuWorker* worker) override { m_Function(worker, *this); }
  Geo::GeoGuid guid;
  void* object = nullptr;
  int32_t value = 0;
  std::vector<float> data;
  UpdateManagerWorkerProperties properties;

 private:
  Function m_Function;
};

}  // namespace

// -- the worker --------------------------------------------------------------------------------------------

BaseSystem* CpuWorker::FindSystem(Geo::GeoGuid guid) const { return FindIn(m_SystemGuids, m_Systems, guid); }
BaseProbeSet* CpuWorker::FindProbeSet(Geo::GeoGuid guid) const {
  return FindIn(m_ProbeSetGuids, m_ProbeSets, guid);
}

void CpuWorker::UpdateLight(Geo::GeoGuid guid, const void* light, int32_t, int32_t, bool, bool) {
  LightEntry entry{};
  entry.guid = guid;
  // The light kinds share a leading 32-bit kind, which tells what the pointer really refers to
  // before it is cast.
  std::memcpy(&entry.kind, light, 4);
  switch (entry.kind) {
    case 0:
      entry.spot = *static_cast<const Spotlight*>(light);
      break;
    case 1: {
      // Point and directional lights are stored in the spot light's shape so that LightAt handles
      // one type. Fields they lack stay zero from entry{}, and LightAt does not read those for
      // their kind.
      const auto& p = *static_cast<const PointLight*>(light);
      std::memcpy(entry.spot.position, p.position, 16);
      std::memcpy(entry.spot.colour, p.colour, 16);
      entry.spot.range = p.range;
      entry.spot.falloff = p.falloff;
      break;
    }
    case 2: {
      const auto& d = *static_cast<const DirectionalLight*>(light);
      std::memcpy(entry.spot.direction, d.direction, 16);
      std::memcpy(entry.spot.colour, d.colour, 16);
      break;
    }
    default:
      // An unknown kind is dropped, and a light already stored under this GUID stays as it was.
      return;
  }
  // A known GUID is overwritten in place, so updating a light does not add it twice.
  for (LightEntry& existing : m_Lights)
    if (existing.guid == guid) {
      existing = entry;
      return;
    }
  m_Lights.push_back(entry);
}

const CpuWorker::Environment* CpuWorker::FindEnvironment(Geo::GeoGuid guid) const {
  for (const Environment& e : m_Environments)
    if (e.guid == guid) return &e;
  return nullptr;
}

// lit: float4 per input point, vis x sky + emission + direct; direct (optional): the direct part alone.
void CpuWorker::ComputeLitPoints(const BaseSystem& system, std::vector<float>& lit, std::vector<float>* direct) const {
  const uint32_t n = GetNumberOfPointsInInputWorkspace(system.m_InputWorkspace);
  lit.assign(static_cast<size_t>(n) * 4, 0.0f);
  if (direct != nullptr) direct->assign(static_cast<size_t>(n) * 4, 0.0f);
  if (n == 0) return;
  const InputPoint* points = GetInputPoints(*system.m_InputWorkspace);
  const Environment* environment = FindEnvironment(system.m_Environment);
  // Emission counts only if there are values for all n points; a shorter set is ignored as a
  // whole, not read past its end.
  const bool hasEmission = system.m_EmissiveValues.size() >= static_cast<size_t>(n) * 4;
  for (uint32_t i = 0; i < n; ++i) {
    const InputPoint& p = points[i];
    float sum[3] = {0, 0, 0};
    if (environment != nullptr) {
      float weight = 0.0f, sky[3] = {0, 0, 0};
      for (int f = 0; f < 6; ++f) {
        // Faces turned away from the normal get weight 0. A normal of (0.6, 0.8, 0) weighs face 0
        // by 0.6 and face 2 by 0.8, and the sum is divided by 1.4 below.
        const float w = std::max(0.0f, Dot(p.normal, kFaceAxes[f]));
        weight += w;
        for (int c = 0; c < 3; ++c) sky[c] += w * environment->faceMeans[f][c];
      }
      const float visibility = GetPointVisibility(system.m_Visibility, i);
      // A zero normal gives no weight at all, so the division is skipped and the sky adds nothing.
      if (weight > 0.0f)
        for (int c = 0; c < 3; ++c) sum[c] += visibility * sky[c] / weight;
    }
    if (hasEmission)
      for (int c = 0; c < 3; ++c) sum[c] += system.m_EmissiveValues[i * 4 + c];
    // Direct light is summed on its own because the second output needs it without sky and
    // emission. Visibility dims the sky part only.
    float directSum[3] = {0, 0, 0};
    for (const LightEntry& light : m_Lights) {
      float colour[3], toLight[3];
      if (!LightAt(light.spot, light.kind, p.position, colour, toLight)) continue;
      const float lambert = std::max(0.0f, Dot(p.normal, toLight));
      for (int c = 0; c < 3; ++c) directSum[c] += colour[c] * lambert;
    }
    for (int c = 0; c < 3; ++c) {
      lit[i * 4 + c] = sum[c] + directSum[c];
      if (direct != nullptr) (*direct)[i * 4 + c] = directSum[c];
    }
    lit[i * 4 + 3] = 1.0f;
  }
}

void CpuWorker::SolveSystem(BaseSystem& system) {
  std::vector<float> lit, direct;
  // The direct part is computed only for systems with a second output: output 0 is made from lit,
  // output 1 from direct.
  ComputeLitPoints(system, lit, system.m_OutputCount > 1 ? &direct : nullptr);
  const uint32_t n = GetNumberOfPointsInInputWorkspace(system.m_InputWorkspace);
  const InputPoint* points = n != 0 ? GetInputPoints(*system.m_InputWorkspace) : nullptr;
  const size_t texels = static_cast<size_t>(system.m_Width) * system.m_Height;
  const float scale = m_Properties.m_IndirectOutputScale * m_Properties.m_BounceScale;
  // Without albedo for all points, the reflected light below is multiplied by 0 and the outputs
  // are black.
  const bool hasAlbedo = system.m_AlbedoValues.size() >= static_cast<size_t>(n) * 4;
  std::vector<uint8_t> outputs[2];
  // Texels that no point refers to keep these zeros.
  for (int o = 0; o < system.m_OutputCount && o < 2; ++o) outputs[o].assign(texels * 4, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const InputPoint& p = points[i];
    // Point coordinates come from the data, so those outside the output are skipped. In a 64-wide
    // output, point (3, 2) is texel 131 and its bytes start at 524. If several points share a
    // texel, the last one wins.
    if (p.x >= system.m_Width || p.y >= system.m_Height) continue;
    const size_t texel = static_cast<size_t>(p.y) * system.m_Width + p.x;
    for (int o = 0; o < system.m_OutputCount && o < 2; ++o) {
      const std::vector<float>& source = o == 0 ? lit : direct;
      float value[3];
      for (int c = 0; c < 3; ++c)
        value[c] = scale * (hasAlbedo ? system.m_AlbedoValues[i * 4 + c] : 0.0f) * source[i * 4 + c];
      EncodeRGBM(value, &outputs[o][texel * 4]);
    }
  }
  // The solve itself runs without the lock; only the handover is guarded, against DeliverResults
  // and other solving threads. The lock is declared after outputs and so is released before the
  // old buffers are freed.
  std::lock_guard<std::mutex> lock(*m_ResultsLock);
  for (int o = 0; o < 2; ++o) system.m_Results[o].swap(outputs[o]);
  system.m_ResultsReady = true;
  system.m_NeedsSolve = false;
  m_ReadySystems.push_back(&system);
}

void CpuWorker::SolveProbeSet(BaseProbeSet& probes) {
  const size_t count = probes.m_Positions.size() / 3;
  // Each probe has 27 floats: nine coefficients for red, then nine for green, then nine for blue.
  std::vector<float> result(count * 27, 0.0f);
  const Environment* environment = FindEnvironment(probes.m_Environment);
  for (size_t j = 0; j < count; ++j) {
    const float* q = &probes.m_Positions[j * 3];
    float* out = &result[j * 27];
    float y[9];
    if (environment != nullptr)
      for (int f = 0; f < 6; ++f) {
        ShBasis(kFaceAxes[f], y);
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 9; ++k) out[c * 9 + k] += environment->faceMeans[f][c] * y[k] * (4.0f * kPi / 6.0f);
      }
    for (const LightEntry& light : m_Lights) {
      float colour[3], toLight[3];
      if (!LightAt(light.spot, light.kind, q, colour, toLight)) continue;
      ShBasis(toLight, y);
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k) out[c * 9 + k] += colour[c] * y[k];
    }
  }
  std::lock_guard<std::mutex> lock(*m_ResultsLock);
  probes.m_Results.swap(result);
  probes.m_ResultsReady = true;
  m_ReadyProbeSets.push_back(&probes);
}

// Takes one item of the current pass and solves it; the return value says whether more may be
// left. Items count through the systems first and then the probe sets: with 3 systems and 2 probe
// sets, item 4 is probe set 1.
bool ExecuteTaskStep(CpuWorker* worker, int32_t) {
  // The atomic increment gives each item to one caller, so threads can share a pass without a
  // lock. Late callers push the counter past the end, which the next check catches.
  const size_t item = worker->m_NextItem.fetch_add(1, std::memory_order_relaxed);
  if (item >= worker->m_ItemCount) return false;
  if (item < worker->m_Systems.size())
    worker->SolveSystem(*worker->m_Systems[item]);
  else
    worker->SolveProbeSet(*worker->m_ProbeSets[item - worker->m_Systems.size()]);
  return item + 1 < worker->m_ItemCount;
}

// Solves nothing by itself: it sets up the item count and counter that ExecuteTaskStep draws from.
// RunSolve calls it before any thread takes an item. The object lists must not change until the
// pass is over.
void CpuWorker::SolveAll() {
  m_ItemCount = m_Systems.size() + m_ProbeSets.size();
  m_NextItem.store(0, std::memory_order_relaxed);
}

// -- the manager -------------------------------------------------------------------------------------------

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties) {
  m_Worker.m_ResultsLock = &m_ResultsLock;
  if (m_Properties.m_StartWorkerThread) {
    // Set before the thread starts, so that a command enqueued right after construction is queued
    // and not run on the caller alongside the worker.
    m_Worker.m_ThreadRunning.store(true, std::memory_order_release);
    m_Thread = std::thread([this] { WorkerMain(); });
  } else if (m_Properties.m_ThreadGroup != nullptr) {
    // With a worker thread, WorkerMain starts and stops the thread group instead.
    m_Properties.m_ThreadGroup->StartThreads();
  }
}

// The worker is stopped first, so that nothing else touches its lists. DeliverResults runs while
// the systems still exist, because the ready lists hold plain pointers to them, and it also
// releases the removed objects. Objects still registered belong to the manager and are released
// last.
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager() {
  StopWorker();
  if (m_Properties.m_ThreadGroup != nullptr) {
    if (!m_Properties.m_StartWorkerThread) m_Properties.m_ThreadGroup->StopThreads();
    // The manager also gives up the thread group it was handed in the properties.
    m_Properties.m_ThreadGroup->Release();
    m_Properties.m_ThreadGroup = nullptr;
  }
  DeliverResults();
  for (BaseSystem* system : m_Worker.m_Systems) system->Release();
  for (BaseProbeSet* probes : m_Worker.m_ProbeSets) probes->Release();
  m_Worker.m_Systems.clear();
  m_Worker.m_ProbeSets.clear();
}

void MultithreadCpuUpdateManager::Release() {
  this->~MultithreadCpuUpdateManager();
  GEO_FREE(this, "MultithreadCpuUpdateManager");
}

BaseSystem* MultithreadCpuUpdateManager::CreateSystem() {
  void* memory = GEO_ALLOC(sizeof(CpuSystem), 16, "CpuSystem");
  return memory != nullptr ? new (memory) CpuSystem() : nullptr;
}

// Builds a system but does not register it; that takes EnqueueAddSystem. Core, workspace and
// visibility are kept as plain pointers, so they must outlive the system. Visibility may be null,
// in which case points count as fully visible.
BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                                        const PrecomputedVisibilityData* visibility, int32_t) {
  if (core == nullptr || workspace == nullptr) return nullptr;
  const uint32_t width = GetOutputWidth(*core), height = GetOutputHeight(*core);
  // The size comes from loaded data; the bounds keep it within the signed width and height and
  // limit the buffers SolveSystem allocates.
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return nullptr;
  BaseSystem* system = CreateSystem();
  if (system == nullptr) return nullptr;
  system->m_Guid = GetSystemGuid(*core);
  system->m_Core = core;
  system->m_InputWorkspace = workspace;
  system->m_Visibility = visibility;
  system->m_Width = static_cast<int32_t>(width);
  system->m_Height = static_cast<int32_t>(height);
  system->m_OutputCount = HasDirectionalOutput(*core) ? 2 : 1;
  for (int o = 0; o < system->m_OutputCount; ++o)
    system->m_OutputTextures[o] = system->CreateOutputTexture(o, m_Properties.m_IrradianceOutputFormat);
  return system;
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, bool, const float* positions16,
                                                            uint32_t positionCount, int32_t coefficientCount,
                                                            float* output) {
  // Results have nine coefficients per channel, as ShBasis produces, so another count is refused.
  if (core == nullptr || coefficientCount != 9 || (positionCount != 0 && positions16 == nullptr)) return nullptr;
  void* memory = GEO_ALLOC(sizeof(BaseProbeSet), 16, "BaseProbeSet");
  if (memory == nullptr) return nullptr;
  auto* probes = new (memory) BaseProbeSet();
  probes->m_Guid = GetProbeSetGuid(*core);
  probes->m_Core = core;
  // The smaller of the caller's count and the core's is used. The output buffer must hold 27
  // floats for each of these probes and stay valid, since DeliverResults writes to it later.
  const uint32_t count = std::min(positionCount, GetProbeCount(*core));
  probes->m_Positions.resize(static_cast<size_t>(count) * 3);
  for (uint32_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) probes->m_Positions[i * 3 + c] = positions16[i * 4 + c];
  probes->m_Output = output;
  return probes;
}

void MultithreadCpuUpdateManager::EnqueueCommand(Command& command) {
  // Any command may change the lighting, so each one makes the next UpdateSolve want a new pass.
  m_ChangedSinceSolve = true;
  if (!m_Worker.IsThreadRunning()) {
    command.Execute(&m_Worker);
    m_Executed.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  // The Enqueue methods pass a command that lives on their stack, so the queue needs a copy of its
  // own. WorkerMain deletes it after running it.
  Command* copy = command.Clone();
  {
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Queue.push_back(copy);
    // Counted under the same lock as the push, because FlushCommands compares this number with
    // m_Done.
    ++m_Enqueued;
  }
  m_Wake.notify_one();
}

bool MultithreadCpuUpdateManager::EnqueueAddSystem(BaseSystem* system) {
  if (system == nullptr) return false;
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    auto* s = static_cast<BaseSystem*>(c.object);
    if (!InsertInto(worker->m_SystemGuids, worker->m_Systems, s->GetGuid(), s)) {
      // A second system of one GUID replaces nothing: the newcomer is released again.
      std::lock_guard<std::mutex> lock(*worker->m_ResultsLock);
      worker->m_RemovedSystems.push_back(s);
    }
  });
  command.object = system;
  EnqueueCommand(command);
  // True means the command was accepted, not that the system was inserted. Once it is enqueued the
  // manager releases the system, even when its GUID is already taken.
  return true;
}

bool MultithreadCpuUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet) {
  if (probeSet == nullptr) return false;
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    auto* p = static_cast<BaseProbeSet*>(c.object);
    if (!InsertInto(worker->m_ProbeSetGuids, worker->m_ProbeSets, p->GetGuid(), p)) {
      std::lock_guard<std::mutex> lock(*worker->m_ResultsLock);
      worker->m_RemovedProbeSets.push_back(p);
    }
  });
  command.object = probeSet;
  EnqueueCommand(command);
  return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveSystem(Geo::GeoGuid guid) {
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    // The system leaves the solve list now, but its release waits for DeliverResults: a ready list
    // may still point to it, and its textures are to be released on the calling thread.
    if (BaseSystem* s = EraseFrom(worker->m_SystemGuids, worker->m_Systems, c.guid)) {
      std::lock_guard<std::mutex> lock(*worker->m_ResultsLock);
      worker->m_RemovedSystems.push_back(s);
    }
  });
  command.guid = guid;
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueRemoveProbeSet(Geo::GeoGuid guid) {
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    if (BaseProbeSet* p = EraseFrom(worker->m_ProbeSetGuids, worker->m_ProbeSets, c.guid)) {
      std::lock_guard<std::mutex> lock(*worker->m_ResultsLock);
      worker->m_RemovedProbeSets.push_back(p);
    }
  });
  command.guid = guid;
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueRemoveLight(Geo::GeoGuid guid) {
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    auto& lights = worker->m_Lights;
    // remove_if moves the lights to keep to the front, and erase then cuts off the rest. An
    // unknown GUID removes nothing.
    lights.erase(std::remove_if(lights.begin(), lights.end(), [&](const auto& l) { return l.guid == c.guid; }),
                 lights.end());
  });
  command.guid = guid;
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties) {
  // The negated test also refuses NaN. Nothing is changed then, not even the in-flight limit.
  if (!(properties.m_TuningB > 0.0f)) return;
  // A limit of 0 would make UpdateSolve never request a solve on the worker thread. The limit
  // applies at once on the caller's side, the other properties when the command runs.
  m_InFlightLimit = std::max(1, properties.m_InFlightLimit);
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) { worker->m_Properties = c.properties; });
  command.properties = properties;
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueUpdateEnvironment(Geo::GeoGuid guid, int32_t resolution, const float* data) {
  if (resolution <= 0 || data == nullptr) return;
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    CpuWorker::Environment environment{};
    environment.guid = c.guid;
    // The data is six faces of resolution x resolution texels with four floats each. At resolution
    // 2 a face has 4 texels, so texel 2 of face 1 starts at float (4 + 2) x 4 = 24. The fourth
    // float is ignored.
    const size_t perFace = static_cast<size_t>(c.value) * c.value;
    for (int f = 0; f < 6; ++f) {
      // Summed in double so that large faces do not lose small values. After this only six mean
      // colours remain, and the texels go away with the command.
      double sum[3] = {0, 0, 0};
      for (size_t t = 0; t < perFace; ++t)
        for (int ch = 0; ch < 3; ++ch) sum[ch] += c.data[(f * perFace + t) * 4 + ch];
      for (int ch = 0; ch < 3; ++ch) environment.faceMeans[f][ch] = static_cast<float>(sum[ch] / perFace);
    }
    for (auto& existing : worker->m_Environments)
      if (existing.guid == c.guid) {
        existing = environment;
        return;
      }
    worker->m_Environments.push_back(environment);
  });
  command.guid = guid;
  command.value = resolution;
  // Copied on the caller's thread, so the caller may reuse its data at once; the averaging is left
  // to the command.
  command.data.assign(data, data + static_cast<size_t>(resolution) * resolution * 6 * 4);
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueRemoveEnvironment(Geo::GeoGuid guid) {
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) {
    auto& envs = worker->m_Environments;
    // Systems and probe sets keep the GUID. FindEnvironment then returns null for it, and their
    // sky part drops out until an environment with that GUID is added again.
    envs.erase(std::remove_if(envs.begin(), envs.end(), [&](const auto& e) { return e.guid == c.guid; }), envs.end());
  });
  command.guid = guid;
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueInvalidateAll() {
  FunctionCommand command([](CpuWorker* worker, FunctionCommand&) {
    for (BaseSystem* s : worker->m_Systems) s->m_NeedsSolve = true;
  });
  EnqueueCommand(command);
}

void MultithreadCpuUpdateManager::EnqueueSetUpdateCounter(int32_t counter) {
  FunctionCommand command([](CpuWorker* worker, FunctionCommand& c) { worker->m_UpdateCounter = c.value; });
  command.value = counter;
  EnqueueCommand(command);
}

bool MultithreadCpuUpdateManager::IsSolveInFlight() const {
  // True once the limit is reached, not as soon as a solve is running: with a limit of 2, one
  // pending solve still gives false.
  return m_InFlight.load(std::memory_order_acquire) >= m_InFlightLimit;
}

void MultithreadCpuUpdateManager::RunSolve() {
  m_Worker.SolveAll();
  IThreadGroup* group = m_Properties.m_ThreadGroup;
  const int32_t threads = group != nullptr ? group->GetNumThreads() : 0;
  if (threads > 0) {
    // One record per thread of the group. They are local to this call, so they must stay in use
    // only while ExecuteTasks runs.
    std::vector<TaskProcessor> records(static_cast<size_t>(threads));
    for (int32_t i = 0; i < threads; ++i) records[i] = {&m_Worker, m_Properties.m_Limiter, i};
    group->ExecuteTasks(records.data(), "Enlighten Solvers");
  }
  // Whatever the threads left (a limiter stopped them, or there are none) is solved here.
  while (ExecuteTaskStep(&m_Worker, 0)) {
  }
}

void MultithreadCpuUpdateManager::WorkerMain() {
  if (m_Properties.m_ThreadCreationCommand != nullptr) m_Properties.m_ThreadCreationCommand->Execute(&m_Worker);
  if (m_Properties.m_ThreadGroup != nullptr) m_Properties.m_ThreadGroup->StartThreads();
  for (;;) {
    int32_t solves = 0;
    bool quit = false;
    {
      std::unique_lock<std::mutex> lock(m_QueueLock);
      // The condition is tested under the lock before sleeping, so a notification sent while the
      // worker was busy is not lost.
      m_Wake.wait(lock, [&] { return !m_Queue.empty() || m_SolveRequests > 0 || m_Quit; });
      // Swapping takes the whole queue in one go, so commands run without the lock and callers can
      // keep enqueuing meanwhile.
      m_Running.swap(m_Queue);
      solves = m_SolveRequests;
      m_SolveRequests = 0;
      quit = m_Quit;
    }
    // Commands run before the solve, in the order they were queued, so a solve sees the changes
    // enqueued before it was requested.
    for (Command* command : m_Running) {
      command->Execute(&m_Worker);
      delete command;
      m_Executed.fetch_add(1, std::memory_order_acq_rel);
    }
    const uint64_t ran = m_Running.size();
    m_Running.clear();
    if (solves > 0) {
      RunSolve();
      // Requests that piled up are served by a single pass, which uses the current state anyway.
      // All of them are then taken off the in-flight count.
      m_InFlight.fetch_sub(solves, std::memory_order_acq_rel);
    }
    {
      std::lock_guard<std::mutex> lock(m_QueueLock);
      // Raised only after commands and solve are finished. Taking the lock here, after m_InFlight
      // went down, also keeps a waiter from checking its condition and falling asleep just before
      // the notification.
      m_Done += ran;
    }
    m_Drained.notify_all();
    // Checked last, so commands and solves picked up together with the quit request are still
    // carried out.
    if (quit) break;
  }
  if (m_Properties.m_ThreadGroup != nullptr) m_Properties.m_ThreadGroup->StopThreads();
}

void MultithreadCpuUpdateManager::DeliverResults() {
  std::lock_guard<std::mutex> lock(m_ResultsLock);
  // Results of systems still held reach their textures; removed objects are released after that, on
  // this (the calling) thread.
  const auto deliver = [&](BaseSystem& s) {
    // A system solved twice since the last delivery is in the ready list twice. The first visit
    // delivers the newest results and clears the flag, and the second stops here.
    if (!s.m_ResultsReady) return;
    s.m_ResultsReady = false;
    bool any = false;
    for (int o = 0; o < s.m_OutputCount && o < 2; ++o) {
      IGpuTexture* texture = s.m_OutputTextures[o];
      IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
      if (updater == nullptr || !updater->IsFormatCompatible(m_Properties.m_IrradianceOutputFormat)) continue;
      auto* target = static_cast<uint8_t*>(updater->GetTarget());
      const size_t rowBytes = static_cast<size_t>(s.m_Width) * 4;
      // The copy is made only if the result has exactly the size the texture rows are read with,
      // four bytes per texel.
      if (target != nullptr && s.m_Results[o].size() == rowBytes * s.m_Height)
        CopyOutputRows(s.m_Results[o].data(), s.m_Width, s.m_Height, target, updater->GetRowPitch());
      s.m_OutputUpdated[o] = 1;
      any = true;
    }
    if (any) s.MarkUpdatedOutputs();
  };
  const auto deliverProbes = [](BaseProbeSet& p) {
    if (!p.m_ResultsReady) return;
    p.m_ResultsReady = false;
    // Copies 27 floats per probe into the buffer given to AllocateProbeSet.
    if (p.m_Output != nullptr && !p.m_Results.empty())
      std::memcpy(p.m_Output, p.m_Results.data(), p.m_Results.size() * sizeof(float));
  };
  for (BaseSystem* s : m_Worker.m_ReadySystems) deliver(*s);
  for (BaseProbeSet* p : m_Worker.m_ReadyProbeSets) deliverProbes(*p);
  m_Worker.m_ReadySystems.clear();
  m_Worker.m_ReadyProbeSets.clear();
  // Must follow the deliveries above: a removed object can still be in a ready list.
  for (BaseSystem* s : m_Worker.m_RemovedSystems) s->Release();
  for (BaseProbeSet* p : m_Worker.m_RemovedProbeSets) p->Release();
  m_Worker.m_RemovedSystems.clear();
  m_Worker.m_RemovedProbeSets.clear();
}

// Without a worker thread the pass runs right here and its results are delivered in the same call.
// With one, this delivers what earlier passes finished and requests the next, whose results come
// with a later call.
void MultithreadCpuUpdateManager::UpdateSolve() {
  if (!m_Worker.IsThreadRunning()) {
    if (m_ChangedSinceSolve) {
      m_ChangedSinceSolve = false;
      RunSolve();
    }
    DeliverResults();
    return;
  }
  DeliverResults();
  // At the limit the changed flag stays set, so a later call makes up for the request.
  if (m_ChangedSinceSolve && m_InFlight.load(std::memory_order_acquire) < m_InFlightLimit) {
    m_ChangedSinceSolve = false;
    // Counted before the request becomes visible; otherwise the worker could finish and subtract
    // it first.
    m_InFlight.fetch_add(1, std::memory_order_acq_rel);
    {
      std::lock_guard<std::mutex> lock(m_QueueLock);
      ++m_SolveRequests;
    }
    m_Wake.notify_one();
  }
}

void MultithreadCpuUpdateManager::FlushCommands() {
  if (m_Worker.IsThreadRunning()) {
    std::unique_lock<std::mutex> lock(m_QueueLock);
    // The target is fixed on entry, so commands enqueued later do not prolong the wait. With 7
    // enqueued and 5 done it waits until m_Done reaches 7. As m_Done rises after a pass's solve, a
    // solve picked up with those commands is waited for too.
    const uint64_t target = m_Enqueued;
    m_Drained.wait(lock, [&] { return m_Done >= target; });
  }
  DeliverResults();
}

// Waits until no solve is requested or running but delivers nothing; that is left to UpdateSolve
// or FlushCommands. Without a worker thread, solves finish inside UpdateSolve.
void MultithreadCpuUpdateManager::WaitForSolves() {
  if (!m_Worker.IsThreadRunning()) return;
  std::unique_lock<std::mutex> lock(m_QueueLock);
  m_Drained.wait(lock, [&] { return m_SolveRequests == 0 && m_InFlight.load(std::memory_order_acquire) == 0; });
}

void MultithreadCpuUpdateManager::StopWorker() {
  // Nothing to do without a thread or when it has already been joined, so a second call is
  // harmless.
  if (!m_Thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Quit = true;
  }
  m_Wake.notify_one();
  m_Thread.join();
  // Cleared after the join: from here on commands run directly on the caller, which must not
  // overlap with the worker.
  m_Worker.m_ThreadRunning.store(false, std::memory_order_release);
}

// -- materials ---------------------------------------------------------------------------------------------

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace) {
  // A PointBuffer header followed by four floats per point; 100 points need 1600 bytes beyond the
  // header.
  return sizeof(PointBuffer) + static_cast<size_t>(GetNumberOfPointsInInputWorkspace(workspace)) * 16;
}
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace) { return CalcAlbedoBufferSize(workspace); }

// Builds the buffer in the caller's memory, which must have the size from CalcAlbedoBufferSize and
// remains the caller's. The workspace pointer is kept for reading the points later, so the
// workspace must outlive the buffer. The values start at zero.
static PointBuffer* CreatePointBuffer(const InputWorkspace* workspace, void* memory) {
  if (workspace == nullptr || memory == nullptr) return nullptr;
  auto* buffer = new (memory) PointBuffer();
  buffer->input = workspace;
  buffer->count = GetNumberOfPointsInInputWorkspace(workspace);
  std::memset(buffer->Values(), 0, static_cast<size_t>(buffer->count) * 16);
  return buffer;
}
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory) {
  return CreatePointBuffer(workspace, memory);
}
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory) {
  return CreatePointBuffer(workspace, memory);
}

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials) {
  // 16 bytes plus 32 per material: 10 materials need 336.
  return sizeof(DynamicMaterialWorkspace) +
         (materials != nullptr ? static_cast<size_t>(GetMaterialCount(*materials)) : 0) * sizeof(MaterialEntry);
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials,
                                                         void* memory) {
  if (materials == nullptr || memory == nullptr) return nullptr;
  auto* workspace = new (memory) DynamicMaterialWorkspace();
  workspace->count = GetMaterialCount(*materials);
  // Zeroed entries mean that no material is dynamic yet.
  std::memset(workspace->Entries(), 0, workspace->count * sizeof(MaterialEntry));
  return workspace;
}

// Halves the output size shift times: 64 x 32 with a shift of 1 gives 32 x 16. It returns false
// once a side reaches 0, and width and height have been written by then.
bool GetTextureSize(const RadSystemCore* core, int32_t shift, int32_t& width, int32_t& height) {
  if (core == nullptr || shift < 0 || shift > 16) return false;
  width = static_cast<int32_t>(GetOutputWidth(*core) >> shift);
  height = static_cast<int32_t>(GetOutputHeight(*core) >> shift);
  return width > 0 && height > 0;
}

namespace {

const uint8_t* TexelOf(const TextureParameters& texture, const InputPoint& p) {
  // Point coordinates are in output texels and the texture has half that resolution, hence the
  // shift. Point (9, 4) reads pixel (4, 2), which is byte 144 when rows are 64 bytes. The clamp
  // covers smaller textures and relies on UsableTexture having ruled out a size of 0.
  const int32_t x = std::min<int32_t>(p.x >> 1, texture.width - 1);
  const int32_t y = std::min<int32_t>(p.y >> 1, texture.height - 1);
  return texture.pixels + static_cast<size_t>(y) * texture.rowBytes + static_cast<size_t>(x) * 4;
}

bool UsableTexture(const TextureParameters& t) {
  return t.pixels != nullptr && t.width > 0 && t.height > 0 && t.rowBytes >= t.width * 4;
}

void ApplyDynamicEmission(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                          EmissiveBuffer* emissive) {
  if (workspace == nullptr || materials == nullptr || emissive == nullptr) return;
  for (uint32_t i = 0; i < emissive->count; ++i) {
    const uint32_t m = GetPointMaterial(*materials, i);
    // A point without a material has the index 0xFFFFFFFF, which the count check rejects as well.
    if (m >= workspace->count || workspace->Entries()[m].dynamic == 0) continue;
    for (int c = 0; c < 3; ++c) emissive->Values()[i * 4 + c] = workspace->Entries()[m].colour[c];
  }
}

}  // namespace

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materials,
                                       const TextureParameters& texture, int32_t, AlbedoBuffer* albedo) {
  if (workspace == nullptr || materials == nullptr || albedo == nullptr || !UsableTexture(texture)) return false;
  // The points are null only when count is 0, and then the loop does not run.
  const InputPoint* points = albedo->count != 0 ? GetInputPoints(*albedo->input) : nullptr;
  for (uint32_t i = 0; i < albedo->count; ++i) {
    const uint8_t* px = TexelOf(texture, points[i]);
    float* v = albedo->Values() + i * 4;
    for (int c = 0; c < 3; ++c) v[c] = px[c] / 255.0f;
    v[3] = 1.0f;
  }
  return true;
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials,
                                         const TextureParameters& texture, float fixedPointMaximum,
                                         EmissiveBuffer* emissive) {
  if (workspace == nullptr || materials == nullptr || emissive == nullptr || !UsableTexture(texture)) return false;
  const InputPoint* points = emissive->count != 0 ? GetInputPoints(*emissive->input) : nullptr;
  for (uint32_t i = 0; i < emissive->count; ++i) {
    const uint8_t* px = TexelOf(texture, points[i]);
    float* v = emissive->Values() + i * 4;
    // Alpha is a shared multiplier: (255, 128, 0, 51) with a maximum of 5 has scale 0.2 x 5 = 1
    // and gives about (1, 0.5, 0).
    const float scale = px[3] / 255.0f * fixedPointMaximum;
    for (int c = 0; c < 3; ++c) v[c] = px[c] / 255.0f * scale;
    v[3] = 1.0f;
  }
  // Comes after the texture, so that the colours of dynamic materials replace what was sampled.
  ApplyDynamicEmission(workspace, materials, emissive);
  return true;
}

bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* albedo) {
  return workspace != nullptr && materials != nullptr && albedo != nullptr;
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                          EmissiveBuffer* emissive) {
  if (workspace == nullptr || materials == nullptr || emissive == nullptr) return false;
  // Rewrites only points of dynamic materials; the others keep the values from the texture. The
  // result reaches a system through SetAlbedoData.
  ApplyDynamicEmission(workspace, materials, emissive);
  return true;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials) {
  return 16 + (materials != nullptr ? static_cast<size_t>(GetMaterialCount(*materials)) : 0) * 4;
}

namespace {

// A key matches when every byte agrees in the bits both masks keep (all-ones masks: the whole key).
int32_t FindMaterial(const ClusterAlbedoWorkspaceMaterialData* materials, const uint8_t key[32],
                     const uint8_t maskA[16], const uint8_t maskB[16]) {
  if (materials == nullptr) return -1;
  // A linear search in which the first match wins, so masks that hide the difference between two
  // keys select the lower index.
  for (uint32_t m = 0; m < GetMaterialCount(*materials); ++m) {
    const uint8_t* k = GetMaterialKey(*materials, m);
    bool same = true;
    for (int b = 0; b < 32 && same; ++b) {
      const uint8_t mask = b < 16 ? maskA[b] : maskB[b - 16];
      // XOR leaves the differing bits and the mask drops those that do not count: 1A against 1F
      // under mask F0 is a match. maskA covers the first 16 bytes, maskB the rest.
      same = ((k[b] ^ key[b]) & mask) == 0;
    }
    if (same) return static_cast<int32_t>(m);
  }
  return -1;
}

}  // namespace

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials, const uint8_t key[32],
                                         const uint8_t keyMaskA[16], const uint8_t keyMaskB[16], void* lookup) {
  if (workspace == nullptr || lookup == nullptr) return false;
  const int32_t m = FindMaterial(materials, key, keyMaskA, keyMaskB);
  if (m < 0 || static_cast<uint32_t>(m) >= workspace->count) return false;
  // Has to happen before SetMaterialEmissiveColour accepts the material. Until a colour is set,
  // the entry's zeros make the material's points black.
  workspace->Entries()[m].dynamic = 1;
  return true;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                               const uint8_t key[32], const float colour[4], const uint8_t keyMaskA[16],
                               const uint8_t keyMaskB[16], void* lookup) {
  if (workspace == nullptr || lookup == nullptr) return false;
  const int32_t m = FindMaterial(materials, key, keyMaskA, keyMaskB);
  if (m < 0 || static_cast<uint32_t>(m) >= workspace->count || workspace->Entries()[m].dynamic == 0) return false;
  // Changes the workspace only; the emissive buffer follows with the next UpdateEmissiveBuffer.
  std::memcpy(workspace->Entries()[m].colour, colour, 16);
  return true;
}

uint32_t GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, uint32_t index, float position[3],
                                     float normal[3]) {
  // A null workspace counts as 0 points, so this check also covers it before the dereference
  // below.
  if (index >= GetNumberOfPointsInInputWorkspace(workspace)) return 0;
  const InputPoint& p = GetInputPoints(*workspace)[index];
  std::memcpy(position, p.position, 12);
  std::memcpy(normal, p.normal, 12);
  return 1;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, uint32_t index, const float* lighting,
                                    float colour[3]) {
  if (lighting == nullptr || index >= GetNumberOfPointsInInputWorkspace(workspace)) return false;
  // lighting has four floats per point, the layout CopyInputLightingBufferInfo produces, and must
  // cover the workspace's points. The first three are the colour.
  std::memcpy(colour, lighting + static_cast<size_t>(index) * 4, 12);
  return true;
}

}  // namespace Enlighten
