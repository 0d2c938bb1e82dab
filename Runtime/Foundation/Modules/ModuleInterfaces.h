#pragma once
// The interfaces through which the core reaches its optional modules. Each module derives one
// implementation and stores it in its slot (ModuleSlots.h); the core never includes a module's own
// headers, so every engine type named here stays incomplete. The engine classes among them (Camera,
// GameObject, Mesh, Renderer, MonoBehaviour and the rest) are opaque handles here: the foundation only
// passes them between a caller and a module and never dereferences them, so it needs none of their
// layers. Operations are declared in the order the modules implement them.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"

template <class T>
class dynamic_array;

class Animator;
class AudioClip;
class AudioCustomFilter;
class Camera;
class CapsuleCollider;
class Cloth;
class Collider;
struct CollisionPair2D;
class Font;
class GameObject;
class IAnimationBinding;
class Mesh;
class MeshCollider;
class MonoBehaviour;
class Renderer;
class Rigidbody;
class Scene;
struct TravikClass;
struct MethodInfo;
struct ObjectGUIState;
template <class T>
struct IntrusiveListNode;
class TextMeshGenerator;
class WWW;
struct ColorRGBA32;
struct Rectf;
struct JobFence;
struct Ray;
struct RaycastHit;
struct ParticleRayHit2D;
struct ParticleRaySegment2D;
struct RaycastHit2D;
struct RigidbodyState;
struct Vector2f;
struct Vector3f;
struct DSPHandle;
struct GUIContent;
struct GUIStyle;
struct Matrix4x4f;
struct PhysicsContactRecord;
struct RaycastBatchRecord;
struct RaycastBatchResult;
struct ScriptingObject;

class IAnimation : public NonCopyable {
 public:
  virtual bool PathHashesToSkeletonIndices(Animator& animator, const uint32_t* pathHashes, int32_t count,
                                           uint16_t* outSkeletonIndices) = 0;
  virtual void RegisterAnimationBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding) = 0;
  // The address of the animator's pending-evaluation fence.
  virtual JobFence* GetAnimatorField(Animator& animator) = 0;
  virtual ~IAnimation() = default;
};

class IEnlighten {
 public:
  virtual bool SetRendererEmission(Renderer& renderer, const float emission[4]) = 0;
  virtual bool ScheduleSystemUpdate(int32_t systemIdentifier) = 0;
  virtual void LoadSceneGIData(Scene& scene) = 0;
  virtual void LoadGIData(const char* folderPath) = 0;
  virtual void ScheduleAllSystemsUpdate() = 0;

 protected:
  // The module frees its object itself; the core never deletes through this interface.
  ~IEnlighten() = default;
};

class IIMGUI : public NonCopyable {
 public:
  // Runs one behaviour's OnGUI for the current event of the display; true when the event ended up used.
  virtual bool DoGUI(int32_t display, ObjectGUIState& objectState, int32_t layoutType, int32_t skinMode,
                     const MethodInfo* method, int32_t instanceID) = 0;
  // Appends the behaviour's node to the GUI's list of behaviours with OnGUI (out of any list it was in).
  virtual void AddGUIScript(IntrusiveListNode<MonoBehaviour>& node) = 0;
  // The managed GUI style class; script fields of exactly this class serialize as styles.
  virtual TravikClass* GetGUIStyleClass() = 0;
  virtual void Unused1() = 0;
  virtual void Unused2() = 0;
  virtual int32_t Unused3() = 0;
  // The bit mask of the displays on which the class's OnGUI runs (1: display 0 only).
  virtual int32_t GetGUITargetDisplays(TravikClass* scriptClass) = 0;

 protected:
  ~IIMGUI() = default;
};

class IPhysics2D {
 public:
  virtual ~IPhysics2D() = default;
  virtual void FixedUpdate() = 0;
  virtual void Update() = 0;
  virtual ScriptingObject* CreateScriptCollision2D(const CollisionPair2D& collision) = 0;
  // The first collider a 3D ray meets in the 2D world (a camera's pick).
  virtual bool Raycast(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) = 0;
  virtual GameObject* GetHitRigidbodyObject(const RaycastHit2D& hit) = 0;
  // The particle collision module's 2D mode: at most one hit per segment, never more than limit or than
  // the hit array holds.
  virtual int32_t CastParticleRays(const ParticleRaySegment2D* segments, int32_t segmentCount, ParticleRayHit2D* hits,
                                   int32_t hitCapacity, int32_t layerMask, int32_t limit) = 0;
};

// The 3D physics as engine code outside it reaches it: rigid-body state, collision messages' values,
// collision meshes and their cooked bytes, the cloth's skinned input. Kit objects pass as plain pointers.
class IPhysics : public NonCopyable {
 public:
  virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
  virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& outState) = 0;
  virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
  virtual Vector3f GetGravity() = 0;
  virtual void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) = 0;
  // The managed Collision value of a contact record for the side that receives the message.
  virtual ScriptingObject* CreateScriptCollision(const PhysicsContactRecord& record) = 0;
  virtual int32_t GetColliderMaterialID(Collider& collider) = 0;
  virtual int32_t GetMeshColliderMeshID(MeshCollider& collider) = 0;
  // A kit convex or triangle mesh of the mesh, its vertices taken through the matrix's rotation and
  // scale when transformFlags is not 0; null when the mesh gives none.
  virtual void* CreateMeshCollisionData(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags) = 0;
  // The cooked bytes of the mesh for the target platform; an empty array when cooking fails.
  virtual void BakeCollisionMesh(Mesh& mesh, bool convex, int32_t targetPlatform, dynamic_array<uint8_t>& outBytes) = 0;
  virtual void UpdateClothFromSkin(Cloth& cloth, void* skinnedBuffer, const void* positions, const void* normals,
                                   int32_t vertexStride, bool complete) = 0;
  virtual void ReleasePhysicsObject(void* kitObject) = 0;
  virtual void* CreateHeightField(const void* description) = 0;
  virtual void ReleaseTriangleMesh(void* triangleMesh) = 0;
  virtual void ReleaseConvexMesh(void* convexMesh) = 0;
  // A kit mesh read from the caller's cooked bytes; null for malformed ones.
  virtual void* CreateMeshFromCookedData(bool convex, const void* bytes, size_t byteCount) = 0;
  virtual void FreeMemory(void* memory) = 0;

 protected:
  ~IPhysics() = default;
};

namespace TextRendering {
// Texts as UTF-16 units with their count. An anchor of 9 asks for any anchor and alignment; an
// alignment of 3 takes the anchor's column.
class ITextRendering {
 public:
  virtual TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor,
                                                  int32_t alignment, bool richText, bool pixelCorrect,
                                                  const ColorRGBA32& color, int32_t fontSize, float wrapWidth,
                                                  float tabSize, float lineSpacing, float renderScale,
                                                  uint32_t style) = 0;
  virtual Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int32_t index) = 0;
  virtual int32_t GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect,
                                           const Vector2f& point) = 0;
  virtual void FlushCache() = 0;
  virtual int32_t GetCharactersThatFit(Font& font, const uint16_t* text, int32_t count, int32_t size,
                                       uint32_t style, float width) = 0;

 protected:
  ~ITextRendering() = default;
};
}  // namespace TextRendering

// The 3D scene queries. Trigger policy: 0 the physics manager's own setting, 1 triggers are never hit,
// 2 they are.
class IRaycast : public NonCopyable {
 public:
  virtual ~IRaycast() = default;
  // At most one result per segment, in segment order: the nearest non-trigger collider the segment
  // meets among at most maxCandidates shapes around the whole batch. Answers the results written.
  virtual int32_t BatchIntersect(const RaycastBatchRecord* segments, int32_t segmentCount, RaycastBatchResult* results,
                                 uint32_t layerMask, bool includeDynamic, int32_t maxCandidates, int32_t triggerPolicy,
                                 bool acceptInitialOverlaps) = 0;
  // The ray's direction is unit length. No hit leaves outHit as it was.
  virtual bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerPolicy, RaycastHit& outHit,
                       float maxDistance) = 0;
  // Appends every hit, in the kit's order; the hits already in outHits stay.
  virtual void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerPolicy, dynamic_array<RaycastHit>& outHits,
                          float maxDistance) = 0;
  // The game object of the hit collider's rigid body, else of the collider; null without a collider.
  virtual GameObject* GetHitRigidbodyObject(const RaycastHit& hit) = 0;
};

class IAudio {
 public:
  virtual void SetPause(bool pause) = 0;
  virtual void SetApplicationPause(bool pause) = 0;
  virtual void FixedUpdate() = 0;
  virtual void Update() = 0;
  virtual void StopClipPlayers() = 0;
  virtual void UpdateClipPlayers() = 0;
  virtual void NotifyClipPlayersSceneChange() = 0;
  virtual void NotifyClipPlayers0() = 0;
  virtual void NotifyClipPlayers1() = 0;
  virtual AudioClip* CreateAudioClipFromSource(WWW& request, bool stream, bool compressed, int32_t audioType) = 0;
  virtual bool IsFormatSupported(const char* extension) = 0;
  virtual DSPHandle* GetOrCreateCustomFilterDSP(AudioCustomFilter& filter) = 0;
  virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour& behaviour) = 0;
  virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
  virtual DSPHandle* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
  // The audio kit's result.
  virtual int32_t SetDSPBypass(DSPHandle& dsp, bool bypass) = 0;
  virtual void AudioManagerCall(int32_t call) = 0;
  // An output driver by its 16-byte identifier; null for the kit's default.
  virtual bool SelectOutputDriver(const uint8_t* driverIdentifier) = 0;
  virtual void SetPendingOutputDriver(const uint8_t* driverIdentifier) = 0;
  virtual int32_t GetOutputDriverCount() = 0;

 protected:
  ~IAudio() = default;
};

class IParticleSystem {
 public:
  // Waits for the outstanding particle update jobs.
  virtual void SyncJobs() = 0;

 protected:
  ~IParticleSystem() = default;
};

// Interfaces of slots no module of this engine fills; their readers only ever see null.
class IAnimationStateSync;
class IHostHooks;
class IClass218Module;
class IRenderExtension;
class IFrameTimingOverride;
class IVRDevice;
