/*
 * Builds and tears down what an animator derives from its avatar, controller and clips, and
 * forwards parameter, state and visibility requests. Initialise releases the old state, then
 * builds the avatar set, the binding set and the controller playable in that order, since each
 * step reads the one before. m_BoundPlayable is the root of the graph being driven and may be the
 * animator's own m_ControllerPlayable or a graph passed to Play. Release undoes the derived state
 * but keeps the avatar and controller references, so a later Initialise can rebuild from them.
 * m_EvaluationContext borrows pointers from both sets and is refilled when they change.
 */
#include "Runtime/Animation/Animator.h"

#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// Compared with BoundProperty::bindKind in Initialise to pick the float bindings whose targets go
// into m_PropertyRenderers.
constexpr int32_t kBindRendererMaterialProperty = 22;

Animator* AsAnimator(Object* receiver) { return static_cast<Animator*>(receiver); }

void OnTransformChangedMessage(Object* receiver, int32_t, MessageData* data) {
  AsAnimator(receiver)->OnTransformChanged(data != nullptr ? data->intValue : 0);
}
// Shared by the controller, motion and avatar messages. It only drops the derived state;
// EnsureInitialised builds it again when it finds the animator uninitialised.
void ReleaseOnChange(Object* receiver, int32_t, MessageData*) { AsAnimator(receiver)->Release(); }
void OnDidAddComponentMessage(Object* receiver, int32_t, MessageData* data) {
  auto* component = data != nullptr ? static_cast<Object*>(data->pointerValue) : nullptr;
  // The test accepts classes derived from the renderer class too. Other components cannot change
  // the set of watched renderers, so they cause no rescan.
  if (component != nullptr && IsDerivedFrom(component->GetCachedClassID(), kClassIDRenderer))
    AsAnimator(receiver)->RefreshVisibility();
}

// Frees what every Animator derives from its clips, before the engine tears the clips down.
void ClearAllAnimators() {
  dynamic_array<Object*> animators(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDAnimator, animators, false);
  for (Object* object : animators) AsAnimator(object)->FreeBindings();
}

// Visits the node before its inputs, and inputs in index order, skipping empty slots. Nothing
// records visited nodes, so a node reachable along two paths is visited twice, and a cycle would
// never end.
void ForEachNode(AnimationPlayable& node, void (*visit)(AnimationPlayable&, void*), void* user) {
  visit(node, user);
  for (int32_t i = 0; i < node.GetInputCount(); ++i)
    if (AnimationPlayable* input = node.GetAnimationInput(i)) ForEachNode(*input, visit, user);
}

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Animator)

Animator::Animator(MemLabel label, CreationMode mode) : DirectorPlayer(label, mode) {}

Animator::~Animator() = default;

void Animator::RegisterMessageHandlers() {
  GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnTransformChanged, &OnTransformChangedMessage,
                                     kMessageParamInt);
  // These four messages carry nothing the handler reads, hence kMessageParamNone; the transform
  // message is registered with an int because its handler reads intValue.
  GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnDidModifyAnimatorController, &ReleaseOnChange,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnDidModifyMotion, &ReleaseOnChange,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnDidDeleteMotion, &ReleaseOnChange,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnDidModifyAvatar, &ReleaseOnChange,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnDidAddComponent, &OnDidAddComponentMessage,
                                     Messages::kOnDidAddComponent.parameterType);
}

void Animator::InitializeClass() {
  RegisterMessageHandlers();
  GetGlobalCallbacks().UninvokedCallbacksA.Register(&ClearAllAnimators);
}

// Must pass the same function pointer that InitializeClass registered, or the callback would stay
// behind after the class is gone.
void Animator::CleanupClass() {
  GetGlobalCallbacks().UninvokedCallbacksA.Unregister(&ClearAllAnimators);
}

// --- life cycle ----------------------------------------------------------------------------------------

void Animator::Reset() {
  Super::Reset();
  m_CullingMode = kCullAlwaysAnimate;
  m_UpdateMode = kUpdateNormal;
  m_ApplyRootMotion = false;
  m_HasTransformHierarchy = true;
}

// Renderer callbacks hold a raw pointer to this object, so they are removed before it goes.
// Release must also run while m_BoundPlayable is still set, because it walks the graph from there;
// only then is the controller's tree destroyed.
void Animator::ReleaseBeforeDestroy() {
  m_AvatarUser.Clear();
  m_ClipUsers.Clear();
  StopWatchingRenderers();
  Release();
  if (m_ControllerPlayable != nullptr) {
    // The two pointers may name the same playable, so the alias is cleared before the tree is
    // destroyed and no dangling root remains.
    if (m_BoundPlayable == m_ControllerPlayable) m_BoundPlayable = nullptr;
    DestroyAnimationTree(m_ControllerPlayable);
    m_ControllerPlayable = nullptr;
  }
  Super::ReleaseBeforeDestroy();
}

// With m_BoundPlayable cleared, Initialise takes its clips from the controller and binds the
// controller's playable as the root again.
void Animator::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  m_BoundPlayable = nullptr;
  Initialise();
  RefreshVisibility();
}

void Animator::Deactivate(int mode) {
  Super::Deactivate(mode);
  m_PropertyRenderers.clear();
  Release();
  StopWatchingRenderers();
}

// Play rebinds the animator's own playable; when that is already the bound root, BindPlayable
// returns at once and nothing is released. The bindings are then prepared against the current
// context.
void Animator::OnEnableHook() {
  if (IsAddedToManager() && m_ControllerPlayable != nullptr) Play(m_ControllerPlayable, nullptr);
  if (m_BoundPlayable != nullptr) PrepareAnimationBindings(*m_BoundPlayable, m_EvaluationContext);
}

void Animator::OnDisableHook() {
  if (!IsAddedToManager()) Stop();
}

// The two passes run at stages 0 and 1 in physics mode and at 3 and 4 otherwise.
// ApplyGraphUpdateStage uses the first-pass numbers, 0 and 3, so the two methods have to be
// changed together.
void Animator::AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) {
  const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
  // The first pass computes its graph's topology hash beside the evaluation, on the same thread.
  steps.push_back({&Animator::FirstUpdatePass, physics ? 0u : 3u, true});
  steps.push_back({&Animator::SecondUpdatePass, physics ? 1u : 4u});
}

void Animator::ApplyGraphUpdateStage() {
  if (PlayableGraphPlayer* graph = GetGraphPlayer()) graph->SetUpdateStage(m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

// The static_cast is unchecked: a non-null root must be an AnimationPlayable. A null root still
// reaches the base class but leaves the current binding alone.
void Animator::Play(Playable* root, void* userData) {
  Super::Play(root, userData);
  if (root != nullptr) BindPlayable(static_cast<AnimationPlayable*>(root));
}

// Release comes first because it walks the graph from m_BoundPlayable; clearing the pointer
// earlier would leave the nodes' bindings unreleased.
void Animator::ReleaseControllerPlayable() {
  Release();
  m_BoundPlayable = nullptr;
}

// Returns the playable's own list, not a copy, so the pointer must not outlive
// m_ControllerPlayable. It is null when no controller is assigned.
dynamic_array<int32_t>* Animator::GetStateMachineBehaviours() {
  if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr) return nullptr;
  return &m_ControllerPlayable->GetBehaviourInstances();
}

// --- references ----------------------------------------------------------------------------------------

Avatar* Animator::GetAvatar() const { return m_Avatar.Get(); }

RuntimeAnimatorController* Animator::GetController() const { return m_Controller.Get(); }

// Setting the avatar already in use, compared by instance ID, costs nothing. On an inactive object
// the reference is stored, but Initialise and RefreshVisibility return early, so the derived state
// is not rebuilt here.
void Animator::SetAvatar(Avatar* avatar) {
  const int32_t id = avatar != nullptr ? avatar->GetInstanceID() : 0;
  if (id == m_Avatar.GetInstanceID()) return;
  m_Avatar.SetInstanceID(id);
  m_BoundPlayable = nullptr;
  Initialise();
  RefreshVisibility();
}

// The old playable is released, unbound, stopped and destroyed before the new ID is stored, so
// Initialise creates a fresh playable for the new controller. A null controller stores ID 0 and
// leaves no controller playable.
void Animator::SetController(RuntimeAnimatorController* controller) {
  const int32_t id = controller != nullptr ? controller->GetInstanceID() : 0;
  if (id == m_Controller.GetInstanceID()) return;
  Release();
  if (m_ControllerPlayable != nullptr) {
    if (m_BoundPlayable == m_ControllerPlayable) m_BoundPlayable = nullptr;
    Stop();
    DestroyAnimationTree(m_ControllerPlayable);
    m_ControllerPlayable = nullptr;
  }
  m_Controller.SetInstanceID(id);
  Initialise();
}

void Animator::Rebind() {
  m_BoundPlayable = nullptr;
  Initialise();
  RefreshVisibility();
}

// Builds the avatar set on demand. On an inactive object Initialise does nothing, so the result
// can be null after a release.
const kinemo::AvatarConstant* Animator::GetAvatarConstant() {
  if (!m_AvatarSet.initialised) Initialise();
  return m_AvatarSet.avatarConstant;
}

// --- initialisation ------------------------------------------------------------------------------------

bool Animator::EnsureInitialised() {
  if (!IsInitialised()) Initialise();
  if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr) {
    const AnimatorControllerPlayable::Memory& memory = m_ControllerPlayable->GetMemory();
    if (memory.input != nullptr) memory.input->m_Speed = m_Speed;
  }
  return IsInitialised();
}

// Returns before Release on an inactive object, so whatever was built earlier stays in place
// there.
void Animator::Initialise() {
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject == nullptr || !gameObject->IsActive()) return;
  Release();
  Avatar* avatar = GetAvatar();
  const kinemo::AvatarConstant* constant = nullptr;
  if (avatar != nullptr) {
    constant = avatar->GetAvatarConstant();
    // Registered after Release, which clears m_AvatarUser; the other way round the new entry would
    // be lost at once.
    avatar->GetUsers().AddUser(m_AvatarUser);
  }
  CreateAvatarSet(constant, avatar);
  CreateBindingSet();
  CreateControllerPlayable();
  // Collects the renderers whose material properties are animated. Only neighbouring matches are
  // merged: targets A, A, B, A give the list A, B, A, so a reader must cope with repeats.
  m_PropertyRenderers.clear();
  if (m_BindingSet.genericBindings != nullptr) {
    const animation::AnimatorPropertyBindings& bindings = *m_BindingSet.genericBindings;
    const Object* previous = nullptr;
    for (uint64_t i = 0; i < bindings.floatCount; ++i) {
      const BoundProperty& property = bindings.floats[i];
      if (property.bindKind != kBindRendererMaterialProperty || property.targetObject == nullptr) continue;
      if (property.targetObject != previous) m_PropertyRenderers.push_back(property.targetObject->GetInstanceID());
      previous = property.targetObject;
    }
  }
}

// Expects an emptied set, as Release leaves it, because the pointers are overwritten without being
// freed. The avatar may be null, in which case the skeleton search is skipped and the animator's
// own transform stays the root.
void Animator::CreateAvatarSet(const kinemo::AvatarConstant* constant, Avatar* avatar) {
  AnimatorAvatarSet& set = m_AvatarSet;
  set.avatarConstant = constant;
  // Without an avatar an empty constant is built so that the code below always has one to read.
  // ownsConstant records that FreeAvatarSet must destroy it; a constant taken from an avatar
  // belongs to that avatar.
  if (constant == nullptr) {
    set.avatarConstant = kinemo::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                                      kinemo::xform(), set.allocator);
    set.ownsConstant = true;
  }
  const kinemo::AvatarConstant& avatarConstant = *set.avatarConstant;
  set.memory = kinemo::CreateAvatarMemory(avatarConstant, set.allocator);
  set.input = kinemo::CreateAvatarInput(avatarConstant, set.allocator);
  set.workspace = kinemo::CreateAvatarWorkspace(avatarConstant, set.allocator);
  set.output = kinemo::CreateAvatarOutput(avatarConstant, m_HasTransformHierarchy, m_ApplyRootMotion, set.allocator);

  Transform* own = GetGameObject().GetTransform();
  set.avatarRoot = own;
  const kinemo::Skeleton* skeleton = avatarConstant.m_AvatarSkeleton.Get();
  // The search can find nothing, so avatarRoot already holds the animator's own transform as the
  // fallback.
  if (avatar != nullptr && own != nullptr && skeleton != nullptr && skeleton->m_Count > 0) {
    Transform* found = animation::SearchSkeletonRoot(*skeleton, avatarConstant.m_SkeletonNameIDArray.Get(),
                                                     avatarConstant.m_SkeletonNameIDCount, *own,
                                                     m_HasTransformHierarchy);
    if (found != nullptr) set.avatarRoot = found;
  }
  if (set.avatarRoot != nullptr) {
    set.transformBindings =
        m_HasTransformHierarchy
            ? animation::CreateAvatarTransformBinding(*set.avatarRoot, avatarConstant, set.allocator)
            : animation::CreateAvatarTransformBindingOptimized(*set.avatarRoot, avatarConstant, set.allocator);
  }
  // Starts the avatar's pose memory from the object's world position, rotation and lossy scale, so
  // evaluation begins where the object stands.
  if (own != nullptr) {
    const Vector3f position = own->GetPosition();
    const Quaternionf rotation = own->GetRotation();
    const Vector3f scale = own->GetLossyScale();
    set.memory->m_AvatarX.t = {position.x, position.y, position.z, 0};
    set.memory->m_AvatarX.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    set.memory->m_AvatarX.s = {scale.x, scale.y, scale.z, 1};
  }
  set.initialised = true;
}

// Frees with the allocator that made the parts and nulls each pointer, so a repeated Release does
// not hand over freed memory. The constant is destroyed only when owned.
void Animator::FreeAvatarSet() {
  AnimatorAvatarSet& set = m_AvatarSet;
  kinemo::memory::Allocator& allocator = set.allocator;
  kinemo::DestroyAvatarInput(set.input, allocator);
  kinemo::DestroyAvatarOutput(set.output, allocator);
  kinemo::DestroyAvatarMemory(set.memory, allocator);
  kinemo::DestroyAvatarWorkspace(set.workspace, allocator);
  animation::DestroyAvatarTransformBinding(set.transformBindings, allocator);
  if (set.ownsConstant) kinemo::DestroyAvatarConstant(const_cast<kinemo::AvatarConstant*>(set.avatarConstant), allocator);
  set.avatarConstant = nullptr;
  set.input = nullptr;
  set.output = nullptr;
  set.memory = nullptr;
  set.workspace = nullptr;
  set.transformBindings = nullptr;
  set.avatarRoot = nullptr;
  set.ownsConstant = false;
  set.initialised = false;
}

// Picks a clip set, binds its properties below the avatar root and sizes the output buffers to
// match. It needs the avatar set to exist already, since it reads avatarRoot and writes into the
// set's output.
void Animator::CreateBindingSet() {
  m_Clips.clear();
  // A graph other than the controller's own supplies its own clips, even while a controller is
  // assigned; otherwise the controller's list is used.
  if (m_BoundPlayable != nullptr && m_BoundPlayable != m_ControllerPlayable) {
    m_BoundPlayable->CollectClips(m_Clips);
  } else if (RuntimeAnimatorController* controller = GetController()) {
    for (const PPtr<AnimationClip>& clip : controller->GetClipList()) m_Clips.push_back(clip.Get());
  }
  RuntimeAnimatorController* controller = GetController();
  const kinemo::ControllerConstant* controllerConstant = nullptr;
  const animation::ControllerBindings* clipSet = nullptr;
  if (controller != nullptr) {
    controllerConstant = controller->GetControllerConstant();
    // Only an AnimatorController can supply a binding set, and that one is borrowed. The borrowed
    // set never goes into ownedClipSet, so FreeBindings does not destroy it.
    if (auto* asset = dynamic_cast<AnimatorController*>(controller)) clipSet = asset->GetControllerBindings();
    if (clipSet == nullptr && controllerConstant != nullptr) {
      // A controller that keeps no binding set of its own: one of its clips, held here.
      animation::DestroyControllerBindings(m_BindingSet.ownedClipSet, m_BindingSet.allocator);
      m_BindingSet.ownedClipSet =
          animation::BuildControllerBindingsFromClips(controllerConstant, m_Clips, m_BindingSet.allocator);
      clipSet = m_BindingSet.ownedClipSet;
    }
    controller->GetUsers().AddUser(m_ClipUsers);
  } else if (m_BoundPlayable != nullptr) {
    if (m_Clips.empty()) m_BoundPlayable->CollectClips(m_Clips);
    animation::DestroyControllerBindings(m_BindingSet.ownedClipSet, m_BindingSet.allocator);
    m_BindingSet.ownedClipSet = animation::BuildClipBindingSetForClips(m_Clips, m_BindingSet.allocator);
    clipSet = m_BindingSet.ownedClipSet;
    // Each clip is registered individually because no controller stands in for them here. Entries
    // may be null and are skipped.
    for (AnimationClip* clip : m_Clips)
      if (clip != nullptr) clip->GetUsers().AddUser(m_ClipUsers);
  } else {
    return;
  }

  // The old bindings go before the early return below, so a missing clip set or root leaves no
  // stale bindings, just null ones.
  animation::DestroyAnimatorPropertyBindings(m_BindingSet.genericBindings, m_BindingSet.allocator);
  m_BindingSet.genericBindings = nullptr;
  m_BindingSet.clipSet = nullptr;
  if (clipSet == nullptr || m_AvatarSet.avatarRoot == nullptr) return;
  m_BindingSet.clipSet = clipSet;
  const kinemo::AvatarConstant* avatar = m_AvatarSet.avatarConstant;
  if (m_HasTransformHierarchy || m_AvatarSet.transformBindings == nullptr) {
    m_BindingSet.genericBindings =
        animation::CreateAnimatorPropertyBindings(*clipSet, *m_AvatarSet.avatarRoot, avatar, controllerConstant,
                                                  m_AllowConstantClipSamplingOptimization, m_BindingSet.allocator);
  } else {
    // Without a transform hierarchy there may be no child transforms to bind to, so this variant
    // also takes the avatar's transform bindings.
    m_BindingSet.genericBindings = animation::CreateAnimatorPropertyBindingsOptimized(
        *clipSet, *m_AvatarSet.avatarRoot, avatar, controllerConstant, *m_AvatarSet.transformBindings,
        m_AllowConstantClipSamplingOptimization, m_BindingSet.allocator);
  }
  if (m_BindingSet.genericBindings == nullptr) return;

  kinemo::AvatarOutput& output = *m_AvatarSet.output;
  const kinemo::AnimationSet* set = clipSet->animationSet;
  // Root motion output is allocated for a humanoid, for an avatar with a root motion bone, or for
  // a clip set with any flag set. A generic avatar with bone index -1 and m_Flags 0 gets none, and
  // m_Motion stays null.
  const bool needsMotion = kinemo::AvatarConstantIsHuman(avatar) || (avatar != nullptr && avatar->m_RootMotionBoneIndex != -1) ||
                           (set != nullptr && set->m_Flags != 0);
  m_AvatarSet.allocator.Deallocate(output.m_Motion);
  output.m_Motion = needsMotion ? kinemo::NewDefault<kinemo::RootMotionOutput>(m_AvatarSet.allocator) : nullptr;
  if (output.m_Motion != nullptr) kinemo::RootMotionOutputReset(*output.m_Motion);
  const kinemo::ValueArrayConstant* layout = m_BindingSet.genericBindings->values.valueConstant;
  // The value arrays follow the layout of the new bindings, so those made for the previous layout
  // are replaced. They come from the avatar set's allocator, the one that frees the whole output
  // later.
  kinemo::DestroyValueArray(output.m_Values, m_AvatarSet.allocator);
  kinemo::DestroyValueArrayMask(output.m_ValueMask, m_AvatarSet.allocator);
  output.m_Values = kinemo::CreateValueArray(layout, m_AvatarSet.allocator);
  output.m_ValueMask = kinemo::CreateValueArrayMask(layout, m_AvatarSet.allocator);
  // Starts the output from the defaults so that values no clip has written yet are still
  // meaningful to read.
  if (output.m_Values != nullptr && m_BindingSet.genericBindings->values.defaults != nullptr)
    kinemo::ValueArrayCopy(m_BindingSet.genericBindings->values.defaults, output.m_Values);
  FillEvaluationContext();
}

// Copies borrowed pointers only, so it has to run again whenever either set is rebuilt or freed.
// With no bindings it nulls the pointers and the clip count, and leaves the remaining settings as
// they were.
void Animator::FillEvaluationContext() {
  AnimationEvaluationContext& context = m_EvaluationContext;
  const animation::AnimatorPropertyBindings* bindings = m_BindingSet.genericBindings;
  const kinemo::AvatarConstant* avatar = m_AvatarSet.avatarConstant;
  if (bindings == nullptr) {
    context.valueArrayConstant = nullptr;
    context.defaultValues = nullptr;
    context.avatarConstant = nullptr;
    context.defaultSkeletonPose = nullptr;
    context.clipBindingTable = nullptr;
    context.clipBindingCount = 0;
    return;
  }
  const kinemo::AnimationSet* set = m_BindingSet.clipSet != nullptr ? m_BindingSet.clipSet->animationSet : nullptr;
  context.valueArrayConstant = bindings->values.valueConstant;
  context.defaultValues = bindings->values.defaults;
  context.avatarConstant = avatar;
  context.defaultSkeletonPose = avatar != nullptr ? avatar->m_DefaultPose.Get() : nullptr;
  context.clipBindingTable = set != nullptr ? set->m_ClipTable : nullptr;
  context.clipBindingCount = set != nullptr ? set->m_ClipCount : 0;
  context.gravityWeightIndex = set != nullptr ? set->m_GravityWeightIndex : -1;
  // Only a positive m_SecondIndex counts as a stride: 3 gives 3, while 0 and -1 both give 0, which
  // avoids a huge unsigned number from the cast.
  context.objectTableStride = set != nullptr && set->m_SecondIndex > 0 ? static_cast<uint32_t>(set->m_SecondIndex) : 0;
  context.useBindingCurveCounts = false;
  context.isHumanoid = kinemo::AvatarConstantIsHuman(avatar);
  // Never true together with isHumanoid, even if the avatar also names a root motion bone.
  context.hasRootMotion = !context.isHumanoid && ((avatar != nullptr && avatar->m_RootMotionBoneIndex != -1) ||
                                                  (set != nullptr && set->m_Flags != 0));
  context.noSecondHumanPose = m_AvatarSet.input != nullptr ? m_AvatarSet.input->m_NoIK : true;
}

void Animator::CreateControllerPlayable() {
  RuntimeAnimatorController* controller = GetController();
  if (controller != nullptr) {
    // An existing playable is reused: Release detaches its controller but does not destroy it.
    if (m_ControllerPlayable == nullptr) m_ControllerPlayable = NewPlayable<AnimatorControllerPlayable>();
    if (m_ControllerPlayable != nullptr) {
      m_ControllerPlayable->SetController(controller);
      // Set before Play on purpose. BindPlayable then sees the root already bound and returns;
      // otherwise it would call Release and throw away the sets just built.
      m_BoundPlayable = m_ControllerPlayable;
      m_ControllerPlayable->StartBehaviours(this);
      if (IsAddedToManager() && GetGraphPlayer() == nullptr) Play(m_ControllerPlayable, nullptr);
      AnimationLayerMixerPlayable* layers = m_ControllerPlayable->GetLayerMixer();
      const animation::AnimatorPropertyBindings* bindings = m_BindingSet.genericBindings;
      const kinemo::AnimationSet* set = m_BindingSet.clipSet != nullptr ? m_BindingSet.clipSet->animationSet : nullptr;
      if (layers != nullptr && bindings != nullptr) {
        for (int32_t i = 0; i < layers->GetInputCount(); ++i) {
          AnimationLayerSettings* settings = layers->GetLayer(i);
          if (settings == nullptr) continue;
          const auto layer = static_cast<uint64_t>(i);
          // The graph may have more layers than the bindings or the mask table describe. With
          // layerCount 2, layer index 2 gets no root motion, and an index past m_MaskCount gets a
          // null mask.
          settings->rootMotion = layer < bindings->values.layerCount && bindings->values.layerIncludesRootMotion[layer];
          settings->valueMask = set != nullptr && set->m_Masks != nullptr && layer < set->m_MaskCount ? set->m_Masks[layer]
                                                                                                    : nullptr;
        }
      }
    }
  }
  // Runs even without a controller, because CreateBindingSet can return early and would then leave
  // the context unfilled.
  FillEvaluationContext();
  if (m_BoundPlayable != nullptr) {
    PrepareAnimationBindings(*m_BoundPlayable, m_EvaluationContext);
    CollectControllerPlayables();
  }
}

// Caches the controllers found in the bound graph, in ForEachNode order. The flag, not the list,
// marks the work as done, so a graph without controllers is not walked again on each parameter
// call.
void Animator::CollectControllerPlayables() {
  if (m_ControllerPlayablesCollected || m_BoundPlayable == nullptr) return;
  m_ControllerPlayablesCollected = true;
  ForEachNode(
      *m_BoundPlayable,
      [](AnimationPlayable& node, void* user) {
        if (auto* controller = dynamic_cast<AnimatorControllerPlayable*>(&node))
          static_cast<dynamic_array<AnimatorControllerPlayable*>*>(user)->push_back(controller);
      },
      &m_ControllerPlayables);
}

// Leaves the avatar set alone. clipSet may point into ownedClipSet, so it is nulled along with it;
// a borrowed clip set is merely forgotten.
void Animator::FreeBindings() {
  m_Clips = dynamic_array<AnimationClip*>(kMemDynamicArray);
  animation::DestroyAnimatorPropertyBindings(m_BindingSet.genericBindings, m_BindingSet.allocator);
  animation::DestroyControllerBindings(m_BindingSet.ownedClipSet, m_BindingSet.allocator);
  m_BindingSet.genericBindings = nullptr;
  m_BindingSet.ownedClipSet = nullptr;
  m_BindingSet.clipSet = nullptr;
}

// Detaches the controller from the animator's own playable and releases bindings across the whole
// bound graph. Resetting the flag makes the next parameter call collect the controllers afresh.
void Animator::ReleaseControllerPlayables() {
  if (m_ControllerPlayable != nullptr) {
    m_ControllerPlayable->ReleaseBindings();
    m_ControllerPlayable->SetController(nullptr);
  }
  if (m_BoundPlayable != nullptr) ForEachNode(*m_BoundPlayable, [](AnimationPlayable& node, void*) { node.ReleaseBindings(); }, nullptr);
  m_ControllerPlayables = dynamic_array<AnimatorControllerPlayable*>(kMemAnimation);
  m_ControllerPlayablesCollected = false;
}

void Animator::Release() {
  InvokeEvent(kObjectEventDropAnimatorState);
  // A running job may still be using the avatar set and bindings, so it has to finish before they
  // are freed.
  if (IsFenceArmed(m_JobFence)) SyncFence(m_JobFence);
  FreeAvatarSet();
  FreeBindings();
  // The bindings are null by now, so this clears the context's pointers to memory that was just
  // freed.
  FillEvaluationContext();
  ReleaseControllerPlayables();
  if (m_BoundPlayable != nullptr && m_BoundPlayable == m_ControllerPlayable) m_ControllerPlayable->ReleaseBehaviours();
  if (!IsAddedToManager()) Stop();
  m_ClipUsers.Clear();
  m_AvatarUser.Clear();
}

// Switches to another root. Release runs while the old root is still bound, so the old graph's
// nodes are released too.
void Animator::BindPlayable(AnimationPlayable* playable) {
  if (playable == m_BoundPlayable) return;
  Release();
  // Replacing the animator's own controller playable also drops the controller reference.
  // Otherwise the next Initialise would recreate that playable and take the root back from the new
  // graph.
  if (m_ControllerPlayable != nullptr && m_ControllerPlayable == m_BoundPlayable) {
    m_Controller.SetInstanceID(0);
    DestroyAnimationTree(m_ControllerPlayable);
    m_ControllerPlayable = nullptr;
  }
  m_BoundPlayable = playable;
}

// Floats and object references are written from the current output values, while transforms get
// the bindings' defaults. It needs the bindings and the output, so callers run it before freeing
// either.
void Animator::WriteDefaultValuesBack() {
  const animation::AnimatorPropertyBindings* bindings = m_BindingSet.genericBindings;
  if (bindings == nullptr) return;
  const kinemo::AvatarOutput* output = m_AvatarSet.output;
  if (output != nullptr && output->m_Values != nullptr) {
    animation::WriteFloatProperties(*bindings, *output->m_Values);
    animation::WriteObjectReferenceProperties(*bindings, *output->m_Values);
  }
  if (kinemo::AvatarConstantIsHuman(m_AvatarSet.avatarConstant) && m_AvatarSet.transformBindings != nullptr &&
      m_AvatarSet.transformBindings->pose != nullptr)
    animation::WriteSkeletonPoseToTransforms(*m_AvatarSet.transformBindings, *m_AvatarSet.transformBindings->pose, 0);
  if (bindings->values.defaults != nullptr) animation::WriteTransformValues(*bindings, *bindings->values.defaults, nullptr);
}

void Animator::RefreshBindings(FrameData&, Playable*, int32_t) {
  // The animator's own playable has no controller attached, so there is nothing to rebind for it.
  if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetController() == nullptr) return;
  if (m_BoundPlayable == nullptr) return;
  // A changed topology may have brought a controller into the graph or taken one out.
  m_ControllerPlayables.clear();
  m_ControllerPlayablesCollected = false;
  if (m_BoundPlayable->HasGraphChanged()) {
    // Order matters: the write needs the old bindings, and CreateControllerPlayable reattaches the
    // controller that ReleaseControllerPlayables detached. The avatar set survives, since only the
    // graph changed.
    WriteDefaultValuesBack();
    FreeBindings();
    ReleaseControllerPlayables();
    CreateBindingSet();
    CreateControllerPlayable();
  } else if (!IsInitialised()) {
    WriteDefaultValuesBack();
    Initialise();
  }
  // Initialise can change the root, so the pointer is tested again before it is dereferenced.
  if (m_BoundPlayable == nullptr) return;
  PrepareAnimationBindings(*m_BoundPlayable, m_EvaluationContext);
  CollectControllerPlayables();
}

AnimationPlayable* Animator::EvaluationRoot() const {
  return m_ControllerPlayable != nullptr ? m_ControllerPlayable : m_BoundPlayable;
}

// --- parameters ----------------------------------------------------------------------------------------

int32_t Animator::StringToHash(const char* utf8) {
  if (utf8 == nullptr) return 0;
  // Hashes the bytes without the terminator. The cast can give a negative ID, for example
  // 0xFFFFFFFF becomes -1; the parameter methods cast back to uint32_t and recover the same hash.
  return static_cast<int32_t>(CRC32End(CRC32Update(CRC32Begin(), utf8, std::strlen(utf8))));
}

// Sends the value to every controller in the graph and merges the result bits: results 1 and 2
// return 3. No graph returns kParameterNoGraph, but a graph without controllers returns 0. The
// expansion ends in a return, so nothing may follow it in a body.
#define ORVEX_ANIMATOR_SETTER(call)                                               \
  if (m_BoundPlayable == nullptr) return kParameterNoGraph;                       \
  CollectControllerPlayables();                \
  if (m_ControllerPlayables.empty()) return 0;                                    \
  int32_t result = 0;                                                             \
  for (AnimatorControllerPlayable* playable : m_ControllerPlayables) result |= playable->call; \
  return result;

int32_t Animator::SetFloat(int32_t id, float value) { ORVEX_ANIMATOR_SETTER(SetFloat(static_cast<uint32_t>(id), value)) }
int32_t Animator::SetBool(int32_t id, bool value) { ORVEX_ANIMATOR_SETTER(SetBool(static_cast<uint32_t>(id), value)) }
int32_t Animator::SetInteger(int32_t id, int32_t value) {
  ORVEX_ANIMATOR_SETTER(SetInteger(static_cast<uint32_t>(id), value))
}
#undef ORVEX_ANIMATOR_SETTER

// Uses only the first collected controller, the one ForEachNode meets first. Unlike the setter
// macro, a graph without controllers returns kParameterNoGraph here.
#define ORVEX_ANIMATOR_FIRST(call)                                    \
  if (m_BoundPlayable == nullptr) return kParameterNoGraph;           \
  CollectControllerPlayables();    \
  if (m_ControllerPlayables.empty()) return kParameterNoGraph;        \
  return m_ControllerPlayables[0]->call;

int32_t Animator::SetTrigger(int32_t id) { ORVEX_ANIMATOR_FIRST(SetTrigger(static_cast<uint32_t>(id))) }
int32_t Animator::ResetTrigger(int32_t id) { ORVEX_ANIMATOR_FIRST(ResetTrigger(static_cast<uint32_t>(id))) }
int32_t Animator::GetFloat(int32_t id, float& value) {
  // The early returns in the macro skip the lookup, so the output is zeroed first and the caller
  // never reads an unset value.
  value = 0;
  ORVEX_ANIMATOR_FIRST(GetFloat(static_cast<uint32_t>(id), value))
}
int32_t Animator::GetBool(int32_t id, bool& value) {
  value = false;
  ORVEX_ANIMATOR_FIRST(GetBool(static_cast<uint32_t>(id), value))
}
int32_t Animator::GetInteger(int32_t id, int32_t& value) {
  value = 0;
  ORVEX_ANIMATOR_FIRST(GetInteger(static_cast<uint32_t>(id), value))
}
#undef ORVEX_ANIMATOR_FIRST

// -1 means that there is no graph or no controller in it; otherwise the first controller answers.
float Animator::GetLayerWeight(int32_t layer) {
  if (m_BoundPlayable == nullptr) return -1.0f;
  CollectControllerPlayables();
  if (m_ControllerPlayables.empty()) return -1.0f;
  return m_ControllerPlayables[0]->GetLayerWeight(layer);
}

void Animator::SetLayerWeight(int32_t layer, float weight) {
  if (m_BoundPlayable == nullptr) return;
  CollectControllerPlayables();
  // Controllers in one graph can have different layer counts, so the index is checked for each and
  // those without that layer are skipped.
  for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
    if (playable->IsValidLayerIndex(layer)) playable->SetLayerWeight(layer, weight);
}

kinemo::AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) {
  kinemo::AnimatorStateInfo info{};
  if (m_BoundPlayable == nullptr) return info;
  CollectControllerPlayables();
  if (m_ControllerPlayables.empty()) return info;
  // Index 0 asks for the current state and 1, in the method below, for the next one. A failed
  // query resets the record, so the caller gets zeros whatever the call had written.
  if (!m_ControllerPlayables[0]->GetAnimatorStateInfo(layer, 0, info)) info = {};
  return info;
}

kinemo::AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layer) {
  kinemo::AnimatorStateInfo info{};
  if (m_BoundPlayable == nullptr) return info;
  CollectControllerPlayables();
  if (m_ControllerPlayables.empty()) return info;
  if (!m_ControllerPlayables[0]->GetAnimatorStateInfo(layer, 1, info)) info = {};
  return info;
}

// Needs the animator's own controller, yet the request then goes to every controller collected
// from the bound graph.
void Animator::PlayState(int32_t stateNameHash, int32_t layer, float normalizedTime) {
  if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr) return;
  CollectControllerPlayables();
  for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
    playable->GotoState(layer, static_cast<uint32_t>(stateNameHash), normalizedTime, 0.0f, 0.0f);
}

// --- visibility ----------------------------------------------------------------------------------------

void Animator::StopWatchingRenderers() {
  for (int32_t id : m_VisibilityRenderers)
    if (Object* renderer = PPtr<Object>(id).Resolve()) renderer->RemoveEventCallback(&Animator::RendererEvent, this);
  m_VisibilityRenderers.clear();
}

bool Animator::AnyWatchedRendererVisible() const {
  for (int32_t id : m_VisibilityRenderers) {
    auto* renderer = PPtr<Renderer>(id).Get();
    if (renderer != nullptr && renderer->IsInScene() && renderer->IsVisibleInScene()) return true;
  }
  return false;
}

// Rebuilds the watch list from scratch, removing the old callbacks first so that no renderer is
// registered twice. An inactive object returns before that and keeps its list.
void Animator::RefreshVisibility() {
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject == nullptr || !gameObject->IsActive()) return;
  StopWatchingRenderers();
  // This mode ignores visibility, so no renderer needs watching.
  if (m_CullingMode == kCullAlwaysAnimate) {
    m_Visible = true;
    return;
  }
  Transform* root = gameObject->GetTransform();
  if (root == nullptr) return;
  dynamic_array<Transform*> stack(kMemTempAlloc);
  stack.push_back(root);
  while (!stack.empty()) {
    Transform* transform = stack.back();
    stack.pop_back();
    if (GameObject* owner = transform->GetGameObjectPtr()) {
      // Takes one renderer per game object, so a second one on the same object is not watched.
      if (Component* renderer = owner->QueryComponentByClass(kClassIDRenderer)) {
        m_VisibilityRenderers.push_back(renderer->GetInstanceID());
        renderer->AddEventCallback(&Animator::RendererEvent, this);
      }
    }
    // Children are pushed last to first, so child 0 is popped next and the walk goes depth first
    // in child order. The explicit stack keeps deep hierarchies from recursing.
    for (int i = transform->GetChildCount(); i-- > 0;) stack.push_back(&transform->GetChild(i));
  }
  // With no renderer below the root this yields false, so such an animator counts as invisible
  // unless it always animates.
  m_Visible = AnyWatchedRendererVisible();
}

void Animator::RendererEvent(void* userData, Object* object, int eventKind) {
  auto* animator = static_cast<Animator*>(userData);
  switch (eventKind) {
    case kObjectEventBecameVisible: animator->SetVisible(true); break;
    // One renderer going out of view is not enough; the others are asked, and the animator stays
    // visible while any of them is.
    case kObjectEventBecameInvisible: animator->SetVisible(animator->AnyWatchedRendererVisible()); break;
    case kObjectEventDestroy: {
      dynamic_array<int32_t>& list = animator->m_VisibilityRenderers;
      const int32_t id = object != nullptr ? object->GetInstanceID() : 0;
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != id) continue;
        // Swaps the last entry into the gap, since order does not matter: removing 5 from 5, 8, 9
        // leaves 9, 8. The entry goes before visibility is recomputed, so the dying renderer is
        // not counted.
        list[i] = list.back();
        list.pop_back();
        break;
      }
      animator->SetVisible(animator->AnyWatchedRendererVisible());
      break;
    }
    default: break;
  }
}
