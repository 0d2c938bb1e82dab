/*
 * Turns a one-byte class selector into a freshly built value and supplies the operations to run on
 * it: write its bytes, generate its type tree, and read bytes back through the streamed or the
 * matching reader. WithFreshOfClass is where the run-time selector becomes a compile-time type;
 * the helpers after it are templates on that type. The write, read and tree helpers branch on
 * whether the type derives from Object, since objects and plain records enter serialization by
 * different calls. RewritesExactly and ReadsAlikeThroughBothReaders look at a value already read
 * and tell which comparisons can be expected to hold for it.
 */
#pragma once
// The classes that have a serialized layout today (script components without a script runtime: their
// script reference reads and binds nothing), for the serialization targets: each input picks
// one with its first byte. Typeless data, which a class reads itself between a count and its bytes,
// stands in as a record of its own.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "LayoutTestSupport.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ShaderVariantCollection.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"

// Mimics a class that stores a count, then raw bytes, then an ordinary field. When writing, count
// has to equal storage.size(), because the data call gets the count and a bare pointer and has no
// other way to know the length.
struct TypelessBlock {
  uint32_t count = 0;
  std::vector<uint8_t> storage;
  // Sits behind the raw bytes on purpose: if the block consumed too few or too many bytes, this
  // field is read from the wrong place and its value gives that away.
  int32_t after = 0;
  static const char* GetTypeString() { return "TypelessBlock"; }
  // One body serves reading, writing and tree generation, so the order of the calls is the stored
  // layout. Only the resize is limited to readers; a writer must leave storage as it found it.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // Has to come first when reading: it fills in count, and the resize below depends on it.
    transfer.TransferTypeless(count, "data");
    // The class allocates the destination between the two calls; a failed count reads nothing.
    if constexpr (TransferFunction::IsReading()) storage.resize(transfer.DidFail() ? 0 : count);
    // data() of an empty vector may return any pointer, so an empty block passes null explicitly.
    transfer.TransferTypelessData(count, storage.empty() ? nullptr : storage.data());
    transfer.Transfer(after, "after");
  }
};

// The renderer base's layout through a concrete renderer (the base class itself is abstract).
class SeedRenderer : public Renderer {
 public:
  // Keeps the label and mode parameters because WithFresh builds every object type with exactly
  // those two arguments; the renderer kind is fixed here instead.
  SeedRenderer(MemLabel label, CreationMode mode) : Renderer(kRendererMesh, label, mode) {}
  // An empty override is enough to make the class concrete; the serialization helpers here never
  // ask it to draw.
  void Render(int32_t, const ChannelAssigns*) override {}
};

// Append only: the first byte of every committed seed is one of these values.
enum class SerializedClass : uint8_t {
  // No value is written out, so each one follows from its position: kTagManager is 0, kFont 1,
  // kTypeless 5. Inserting, removing or reordering a name shifts those behind it, and existing
  // seeds would then silently exercise a different class.
  kTagManager,
  kFont,
  kAudioSource,
  kMonoScript,
  kPreloadData,
  kTypeless,
  kRectTransform,
  kTimeManager,
  kInputManager,
  kBuildSettings,
  kQualitySettings,
  kPlayerSettings,
  kResourceManager,
  kMesh,
  kTextAsset,
  kMonoBehaviour,
  kCamera,
  kRenderer,
  kShader,
  kMaterial,
  kScriptMapper,
  kMeshFilter,
  kMeshRenderer,
  kTexture3D,
  kGraphicsSettings,
  kRuntimeInitializeOnLoadManager,
  kTexture2D,
  kRenderTexture,
  kSprite,
  kLight,
  kRenderSettings,
  kSpriteRenderer,
  kCubemap,
  kSkybox,
  kPhysicsManager,
  kRigidbody,
  kPhysics2DSettings,
  kPhysicsMaterial2D,
  kRigidbody2D,
  kBoxCollider,
  kSphereCollider,
  kCapsuleCollider,
  kSkinnedMeshRenderer,
  kAudioManager,
  kAnimationClip,
  kCharacterController,
  kAvatar,
  kTextMesh,
  kCharacterJoint,
  kLightmapSettings,
  kLightProbes,
  kAnimatorController,
  kMeshCollider,
  kCanvas,
  kCanvasGroup,
  kAudioClip,
  kAudioListener,
  kCloth,
  kTrailRenderer,
  kGUITexture,
  kGUIText,
  kAnimator,
  kShaderVariantCollection,
  kParticleSystem,
  kNetworkView,
  kNetworkManager,
  kProceduralMaterial,
  kProceduralTexture,
  kParticleSystemRenderer,
  kMasterServerInterface,
  kGameBehaviour,
  kLensFlare,
  kFlareLayer,
  kSubstanceArchive,
  // One past the last class, so it is the number of classes and not a class itself. A new name
  // goes directly above it and also needs a case in WithFreshOfClass; without one it compiles, but
  // runs as typeless data.
  kCount
};

// The memory label WithFresh hands to the constructor of T. The comparisons match exact types
// only, so a derived class does not inherit the label of its base: Texture2D gets kMemTexture,
// while RenderTexture, which is not listed, falls through to kMemBaseObject. A new class that
// needs a particular label must be added here, as nothing fails to compile when it is left out.
template <class T>
constexpr MemLabel kLabelOf = std::is_same_v<T, Font>          ? kMemFont
                              : std::is_same_v<T, AudioSource> ? kMemAudio
                              : std::is_same_v<T, AudioClip>   ? kMemAudio
                              : std::is_same_v<T, AudioListener> ? kMemAudio
                              : std::is_same_v<T, ParticleSystem> ? kMemParticles
                              : std::is_same_v<T, ParticleSystemRenderer> ? kMemParticles
                              : std::is_same_v<T, MonoScript>  ? kMemMono
                              : std::is_same_v<T, Shader>      ? kMemShader
                              : std::is_same_v<T, Texture3D>   ? kMemTexture
                              : std::is_same_v<T, Texture2D>   ? kMemTexture
                              : std::is_same_v<T, Cubemap>     ? kMemTexture
                              : std::is_same_v<T, ProceduralTexture> ? kMemTexture
                              : std::is_same_v<T, ProceduralMaterial> ? kMemMaterial
                              : std::is_same_v<T, AnimatorController> ? kMemAnimation
                              : std::is_same_v<T, Physics2DSettings> || std::is_same_v<T, PhysicsMaterial2D> ||
                                      std::is_same_v<T, Rigidbody2D>
                                  ? kMemPhysics2D
                                  : kMemBaseObject;

// Calls visit with a fresh value of type T: an object created the way a loader creates it, or a record.
template <class T, class Visit>
void WithFresh(Visit&& visit) {
  // The choice has to be made at compile time: the branch not taken is never instantiated, so a
  // record needs no label and mode constructor, and an object type needs no default one.
  if constexpr (std::is_base_of_v<Object, T>) {
    // The object lives in this stack frame and is destroyed once visit returns, so a visitor must
    // not keep its address. Two calls of WithFresh give two independent objects, which lets a
    // caller read the same bytes into a second value.
    T object(kLabelOf<T>, CreationMode::Register);
    visit(object);
  } else {
    // Default initialization leaves plain members without an initializer indeterminate.
    // TypelessBlock gives its members initial values, and another record type used here must do
    // the same for runs to be repeatable.
    T record;
    visit(record);
  }
}

// Calls visit with a fresh value of the chosen class (selectors past the last class pick typeless data).
template <class Visit>
void WithFreshOfClass(SerializedClass which, Visit&& visit) {
  // The visitor's body is compiled once for every type named below, so it has to be generic, and
  // its code must be valid for objects and records alike. The order of the cases has no meaning;
  // the enum alone fixes which byte picks which class.
  switch (which) {
    case SerializedClass::kTagManager: return WithFresh<TagManager>(visit);
    case SerializedClass::kAnimatorController: return WithFresh<AnimatorController>(visit);
    case SerializedClass::kAnimator: return WithFresh<Animator>(visit);
    case SerializedClass::kShaderVariantCollection: return WithFresh<ShaderVariantCollection>(visit);
    case SerializedClass::kParticleSystem: return WithFresh<ParticleSystem>(visit);
    case SerializedClass::kNetworkView: return WithFresh<NetworkView>(visit);
    case SerializedClass::kNetworkManager: return WithFresh<NetworkManager>(visit);
    case SerializedClass::kMasterServerInterface: return WithFresh<MasterServerInterface>(visit);
    case SerializedClass::kLensFlare: return WithFresh<LensFlare>(visit);
    case SerializedClass::kFlareLayer: return WithFresh<FlareLayer>(visit);
    case SerializedClass::kSubstanceArchive: return WithFresh<Orvex::SubstanceArchive>(visit);
    case SerializedClass::kParticleSystemRenderer: return WithFresh<ParticleSystemRenderer>(visit);
    case SerializedClass::kFont: return WithFresh<Font>(visit);
    case SerializedClass::kAudioSource: return WithFresh<AudioSource>(visit);
    case SerializedClass::kMonoScript: return WithFresh<MonoScript>(visit);
    case SerializedClass::kPreloadData: return WithFresh<PreloadData>(visit);
    case SerializedClass::kRectTransform: return WithFresh<RectTransform>(visit);
    case SerializedClass::kTimeManager: return WithFresh<TimeManager>(visit);
    case SerializedClass::kInputManager: return WithFresh<InputManager>(visit);
    case SerializedClass::kBuildSettings: return WithFresh<BuildSettings>(visit);
    case SerializedClass::kQualitySettings: return WithFresh<QualitySettings>(visit);
    case SerializedClass::kPlayerSettings: return WithFresh<PlayerSettings>(visit);
    case SerializedClass::kResourceManager: return WithFresh<ResourceManager>(visit);
    case SerializedClass::kMesh: return WithFresh<Mesh>(visit);
    case SerializedClass::kTextAsset: return WithFresh<TextAsset>(visit);
    case SerializedClass::kMonoBehaviour: return WithFresh<MonoBehaviour>(visit);
    case SerializedClass::kCamera: return WithFresh<Camera>(visit);
    case SerializedClass::kRenderer: return WithFresh<SeedRenderer>(visit);
    case SerializedClass::kShader: return WithFresh<Shader>(visit);
    case SerializedClass::kMaterial: return WithFresh<Material>(visit);
    case SerializedClass::kScriptMapper: return WithFresh<ScriptMapper>(visit);
    case SerializedClass::kMeshFilter: return WithFresh<MeshFilter>(visit);
    case SerializedClass::kMeshRenderer: return WithFresh<MeshRenderer>(visit);
    case SerializedClass::kTexture3D: return WithFresh<Texture3D>(visit);
    case SerializedClass::kGraphicsSettings: return WithFresh<GraphicsSettings>(visit);
    case SerializedClass::kRuntimeInitializeOnLoadManager: return WithFresh<RuntimeInitializeOnLoadManager>(visit);
    case SerializedClass::kTexture2D: return WithFresh<Texture2D>(visit);
    case SerializedClass::kRenderTexture: return WithFresh<RenderTexture>(visit);
    case SerializedClass::kSprite: return WithFresh<Sprite>(visit);
    case SerializedClass::kLight: return WithFresh<Light>(visit);
    case SerializedClass::kRenderSettings: return WithFresh<RenderSettings>(visit);
    case SerializedClass::kSpriteRenderer: return WithFresh<SpriteRenderer>(visit);
    case SerializedClass::kCubemap: return WithFresh<Cubemap>(visit);
    case SerializedClass::kSkybox: return WithFresh<Skybox>(visit);
    case SerializedClass::kPhysicsManager: return WithFresh<PhysicsManager>(visit);
    case SerializedClass::kRigidbody: return WithFresh<Rigidbody>(visit);
    case SerializedClass::kPhysics2DSettings: return WithFresh<Physics2DSettings>(visit);
    case SerializedClass::kPhysicsMaterial2D: return WithFresh<PhysicsMaterial2D>(visit);
    case SerializedClass::kRigidbody2D: return WithFresh<Rigidbody2D>(visit);
    case SerializedClass::kBoxCollider: return WithFresh<BoxCollider>(visit);
    case SerializedClass::kSphereCollider: return WithFresh<SphereCollider>(visit);
    case SerializedClass::kCapsuleCollider: return WithFresh<CapsuleCollider>(visit);
    case SerializedClass::kSkinnedMeshRenderer: return WithFresh<SkinnedMeshRenderer>(visit);
    case SerializedClass::kAudioManager: return WithFresh<AudioManager>(visit);
    case SerializedClass::kAnimationClip: return WithFresh<AnimationClip>(visit);
    case SerializedClass::kCharacterController: return WithFresh<CharacterController>(visit);
    case SerializedClass::kAvatar: return WithFresh<Avatar>(visit);
    case SerializedClass::kTextMesh: return WithFresh<TextMesh>(visit);
    case SerializedClass::kCharacterJoint: return WithFresh<CharacterJoint>(visit);
    case SerializedClass::kLightmapSettings: return WithFresh<LightmapSettings>(visit);
    case SerializedClass::kLightProbes: return WithFresh<LightProbes>(visit);
    case SerializedClass::kMeshCollider: return WithFresh<MeshCollider>(visit);
    case SerializedClass::kCanvas: return WithFresh<Canvas>(visit);
    case SerializedClass::kCanvasGroup: return WithFresh<CanvasGroup>(visit);
    case SerializedClass::kAudioClip: return WithFresh<AudioClip>(visit);
    case SerializedClass::kAudioListener: return WithFresh<AudioListener>(visit);
    case SerializedClass::kCloth: return WithFresh<Cloth>(visit);
    case SerializedClass::kTrailRenderer: return WithFresh<TrailRenderer>(visit);
    case SerializedClass::kGUITexture: return WithFresh<GUITexture>(visit);
    case SerializedClass::kGUIText: return WithFresh<GUIText>(visit);
    case SerializedClass::kProceduralMaterial: return WithFresh<ProceduralMaterial>(visit);
    case SerializedClass::kProceduralTexture: return WithFresh<ProceduralTexture>(visit);
    // Values without a case of their own land here, kTypeless among them, as does any byte from
    // kCount upwards. That makes every possible first byte a valid selector, with no range check
    // needed before the call.
    default: return WithFresh<TypelessBlock>(visit);
  }
}

// Whether writing what was read and reading it again gives the same bytes once more. A compressed mesh
// (and a compressed clip's rotation curves) is quantised again on every write, and quantising decoded
// values need not land on the same codes.
template <class T>
bool RewritesExactly(const T& value) {
  // The answer depends on what was read and not just on the type, so ask after the read. A mesh
  // whose m_MeshCompression came out as 0 gives true; one with 1 gives false, and its second write
  // may differ without anything being broken.
  if constexpr (std::is_same_v<T, Mesh>)
    return value.m_MeshCompression == 0;
  else if constexpr (std::is_same_v<T, AnimationClip>)
    return !value.m_Compressed;
  else
    return (void)value, true;
}

// Whether the matching reader, under the tree the generator declares, makes of the bytes what the streamed
// reader makes of them. The matching reader adds the bindings of a compiled clip's values to a clip's own.
template <class T>
bool ReadsAlikeThroughBothReaders(const T& value) {
  // Also to be asked of a value that has already been read, since a freshly built clip says
  // nothing about the bytes. Types other than AnimationClip answer true without being looked at.
  if constexpr (std::is_same_v<T, AnimationClip>) {
    // Any link from the clip to its value array may be absent in damaged input. Each step
    // therefore tests the pointer before following it and passes null on to the next, so the last
    // line has a single pointer to judge.
    const kinemo::Clip* clip = value.m_MuscleClip != nullptr ? value.m_MuscleClip->m_Clip.Get() : nullptr;
    const kinemo::ValueArrayConstant* values = clip != nullptr ? clip->m_Binding.Get() : nullptr;
    // True when there are no compiled values to take bindings from: the chain broke off, the array
    // is null, or its count is 0. With an array present and a count of 3 it is false, and the
    // results of the two readers may then differ.
    return values == nullptr || values->m_ValueArray.IsNull() || values->m_Count == 0;
  } else {
    // The cast marks the parameter as used in the instantiations that drop the clip branch; the
    // comma expression then yields true.
    return (void)value, true;
  }
}

// The stream of a value through its writer entry: an object's own, or a record written as "Base".
template <class T>
std::vector<uint8_t> WrittenBytes(T& value) {
  // Writing and reading must go through matching entries: ObjectBytes here pairs with ReadObject
  // in StreamedRead, and WriteStream with ReadStream. The parameter is not const because a
  // record's Transfer, shared by readers and writers, is a non-const member.
  if constexpr (std::is_base_of_v<Object, T>)
    return layout_test::ObjectBytes(value);
  else
    return serialize_test::WriteStream(value);
}

// Reads bytes into value through the streamed reader of that byte order, the way a loader does: open
// the range, read, End(), then check DidFail().
template <class T>
serialize_test::ReadOutcome StreamedRead(const std::vector<uint8_t>& bytes, T& value, bool swapped,
                                         uint64_t blockSize) {
  // The byte order is a run-time flag but the reader is a template argument, so both readers are
  // instantiated for every T, and a Transfer has to compile with each of them.
  if constexpr (std::is_base_of_v<Object, T>) {
    return swapped ? layout_test::ReadObject<SwappedStreamedReader>(bytes, value, blockSize)
                   : layout_test::ReadObject<StreamedReader>(bytes, value, blockSize);
  } else {
    return swapped ? serialize_test::ReadStream<SwappedStreamedReader>(bytes, value, 0, blockSize)
                   : serialize_test::ReadStream<StreamedReader>(bytes, value, 0, blockSize);
  }
}

// The tree the generator declares for the value: an object's through its entry, a record's as "Base".
template <class T>
TypeTree GeneratedTree(T& value) {
  if constexpr (std::is_base_of_v<Object, T>) {
    // Declared before the generator, which refers to it and fills it in during VirtualTransfer;
    // the tree is complete only after that call.
    TypeTree tree(kMemTypeTree);
    // sizeof(T) uses the static type, so value must really be a T and not a class derived from it.
    // That holds for the values WithFresh hands out.
    TypeTreeGenerator generator(tree, 0, &value, static_cast<int32_t>(sizeof(T)));
    value.VirtualTransfer(generator);
    return tree;
  } else {
    return serialize_test::GenerateTree(value);
  }
}

// Reads bytes into value under a stored tree through the matching reader.
template <class T>
serialize_test::ReadOutcome MatchingRead(TypeTreeIterator storedRoot, const std::vector<uint8_t>& bytes, T& value,
                                         uint32_t flags, uint64_t blockSize, TypeTreeMatchingReader* kept = nullptr) {
  // The local reader serves callers that only want the outcome. A caller that wants to examine the
  // reader afterwards passes its own as kept, because the local one is gone when this function
  // returns.
  TypeTreeMatchingReader own;
  TypeTreeMatchingReader& reader = kept != nullptr ? *kept : own;
  if constexpr (std::is_base_of_v<Object, T>) {
    // The reader draws its bytes through this object's cache, so it must stay alive until End().
    // It goes away with this branch: a kept reader can still be asked about its state, but must
    // not read on.
    serialize_test::BufferBlocks blocks(bytes, blockSize);
    // Both set-up steps must precede VirtualTransfer: Init supplies the stored tree and the flags,
    // InitRead the cache and the byte range, which here is the whole buffer.
    reader.Init(storedRoot, 0, static_cast<int64_t>(bytes.size()), flags, value.GetMemoryLabel())
        .InitRead(blocks.Cache(), 0, bytes.size());
    value.VirtualTransfer(reader);
    // End() has a statement of its own because braced initializers are evaluated left to right.
    // Written inside the braces as the second member, it would run after DidFail(), and the flag
    // would be taken before the range was closed.
    const uint64_t position = reader.GetCachedReader().End();
    return {reader.DidFail(), position};
  } else {
    // The same reader variable goes to the record helper, so kept works for records as it does for
    // objects.
    return serialize_test::ReadMatchingWith(reader, storedRoot, bytes, value, flags, 0, UINT64_MAX, blockSize);
  }
}

// Any byte gives a usable size because of the modulo: 0 gives 4096, 9 gives 8 (9 % 8 = 1), and 255
// gives 4 (255 % 8 = 7).
inline uint64_t BlockSizeFromByte(uint8_t selector) {
  // The small sizes make values straddle blocks: with 4, an 8-byte value never fits in one block,
  // and with 12, the only size here that is not a power of two, an 8-byte value at offset 8 is
  // split after 4 bytes. The modulus below must equal the number of entries, and reordering them
  // changes the size a given selector byte stands for.
  static const uint64_t kSizes[] = {4096, 8, 16, 64, 512, 1 << 16, 12, 4};
  return kSizes[selector % 8];
}
