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

class Animator;
class AudioClip;
class AudioCustomFilter;
class Camera;
class CapsuleCollider;
class Collider;
struct CollisionPair2D;
class CollisionInfo;
class Font;
class GameObject;
class GUIState;
class IAnimationBinding;
class Mesh;
class MonoBehaviour;
class Renderer;
class Rigidbody;
class Scene;
class SkinnedCloth;
struct TravikClass;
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
struct PhysicsMeshData;
struct RaycastBatchRecord;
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
  virtual void DoGUI(MonoBehaviour& behaviour, int32_t layoutType, int32_t skinMode) = 0;
  virtual void AddGUIScript(MonoBehaviour& behaviour) = 0;
  virtual int32_t GetGUIStateValue(GUIState& state) = 0;
  // The managed GUI style class; script fields of exactly this class serialize as styles.
  virtual TravikClass* GetGUIStyleClass() = 0;
  virtual void Unused1() = 0;
  virtual bool Unused2() = 0;
  virtual bool HasOnGUIMethod(MonoBehaviour& behaviour) = 0;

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

class IPhysics : public NonCopyable {
 public:
  virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
  virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& outState) = 0;
  virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
  virtual Vector3f GetGravity() = 0;
  virtual void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) = 0;
  virtual ScriptingObject* CreateScriptCollision(const CollisionInfo& collision) = 0;
  virtual int32_t GetColliderMaterialID(Collider& collider) = 0;
  virtual int32_t GetMeshColliderMeshID(Collider& collider) = 0;
  virtual void* CreateMeshCollisionData(Mesh& mesh, int32_t flags) = 0;
  virtual void UpdateCookingParams() = 0;
  virtual void UpdateClothFromSkin(SkinnedCloth& cloth) = 0;
  virtual void ReleasePhysicsObject(void* physicsObject) = 0;
  virtual void* CreatePhysicsObject(const PhysicsMeshData& data) = 0;
  virtual void ReleaseTriangleMesh(void* triangleMesh) = 0;
  virtual void ReleaseConvexMesh(void* convexMesh) = 0;
  virtual void* CreateMeshFromCookedData(const void* data, size_t size) = 0;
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

class IRaycast : public NonCopyable {
 public:
  virtual ~IRaycast() = default;
  virtual void BatchIntersect(const RaycastBatchRecord* records, int32_t count, RaycastHit* outHits,
                              int32_t layerMask) = 0;
  virtual bool Raycast(const Ray& ray, float distance, RaycastHit& outHit, int32_t layerMask) = 0;
  virtual int32_t RaycastAll(const Ray& ray, float distance, RaycastHit* outHits, int32_t maxHits,
                             int32_t layerMask) = 0;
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
  virtual void SetDSPBypass(DSPHandle& dsp, bool bypass) = 0;
  virtual void AudioManagerCall(int32_t call) = 0;
  virtual bool SelectOutputDriver(int32_t driver) = 0;
  virtual void SetPendingOutputDriver(int32_t driver) = 0;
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
