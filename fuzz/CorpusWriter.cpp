// Writes the seed corpora with the project's own writers: the streamed writer for object data, the
// type-tree generator and the tree writer for stored trees (the metadata seed is metagen's output for
// the test assembly, build/<preset>/fuzz/fuzz_metadata_assembly/global-metadata.dat). Run it as
// `fuzz_corpus_writer fuzz/corpus <build>/Data/TestData` after a layout changes (the second argument
// is the data builder's baked folder; the script fields scene's baked folder, FieldData, is looked for
// beside it unless a third argument names it), and commit what it writes; the text seeds are written as they are used. Each
// seed is named after what it holds. The script field seeds need the scripted player's scripts, which
// this program links when the tests are built.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineSetup.h"
#include "Meshes/OldMeshLayout.h"
#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Files/Archives/ArchiveWriter.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFile.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "SerializedClasses.h"
#if ORVEX_CORPUS_SCRIPT_FIELDS
#include <algorithm>
#include <type_traits>

#include "Runtime/Camera/CurveBindings.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "TravikApi.h"
#endif

namespace {

// Set from the first argument in main before any seed is written. Save resolves its target folders
// under it, so nothing may call Save earlier.
std::filesystem::path gRoot;

// Makes the target's folder on first use and replaces a seed of the same name, so a second run
// refreshes the corpus in place. Seeds whose names are no longer written stay behind, since
// nothing here deletes them.
void Save(const char* target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path folder = gRoot / target;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts the control bytes a fuzz target reads first in front of its payload. The prefix is taken by
// value and grown, so the caller's bytes stay as they were and calls can be nested, as WriteSeeds
// does for a header, a tree and the data.
std::vector<uint8_t> Prefixed(std::vector<uint8_t> prefix, const std::vector<uint8_t>& rest) {
  prefix.insert(prefix.end(), rest.begin(), rest.end());
  return prefix;
}

// The tree is written into a temporary-allocator array and then copied out, so the result is an
// ordinary vector that can outlive that array.
std::vector<uint8_t> TreeBytes(const TypeTree& tree, int format, bool swapped) {
  dynamic_array<uint8_t> out(kMemTempAlloc);
  tree.Write(out, format, swapped);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// Objects with a little of everything their layouts hold, so the seeds reach past the defaults.
void Fill(Font& font) {
  // Each Fill overload changes an object that WithFresh has just made, and WriteSeeds picks the
  // overload by type. A new class therefore needs an overload here before it can be given a
  // WriteSeeds line in main.
  font.SetName("Seed");
  font.m_AsciiStartOffset = 32;
  font.m_LineSpacing = 12.5f;
  CharacterInfo glyph;
  glyph.index = 65;
  glyph.advance = 7;
  font.m_CharacterRects.push_back(glyph);
  // Two pairs, so that the stored map has more than one entry and its keys are read as pairs more
  // than once.
  font.m_KerningValues[{65, 86}] = -1.5f;
  font.m_KerningValues[{84, 111}] = -0.75f;
  for (char c : {'t', 't', 'f'}) font.m_FontData.push_back(c);
  font.m_FontSize = 12;
  font.m_FontNames.emplace_back("Seed Sans");
  font.m_FallbackFonts.push_back(PPtr<Font>(5));
}
void Fill(MonoScript& script) {
  script.SetName("Mover");
  script.m_ClassName = "Mover";
  script.m_Namespace = "Game";
  script.m_AssemblyName = "Game.dll";
  script.m_ExecutionOrder = -3;
}
void Fill(TextAsset& text) {
  text.SetName("notes");
  // The explicit length of 3 keeps the zero byte and the B after it. Built from the bare literal,
  // the text would end at the A.
  text.SetScriptText(EngineString(std::string_view("A\0B", 3)));
  text.SetPathName("Assets/notes.txt");
}
void Fill(MonoBehaviour& behaviour) {
  behaviour.SetName("settings");
  behaviour.SetEnabled(false);
  behaviour.SetScriptReference(PPtr<MonoScript>(7));
}
void Fill(PreloadData& preload) {
  preload.SetName("preload");
  // One positive and one negative reference, so the sign of a stored ID matters when the seed is
  // read back.
  preload.m_Assets.push_back(3);
  preload.m_Assets.push_back(-9);
  preload.m_Dependencies.emplace_back();
  preload.m_Dependencies.back().assign("sharedassets0.assets", kMemBaseObject);
}
void Fill(AudioSource& source) {
  source.m_Volume = 0.5f;
  source.m_Loop = true;
  source.m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
  source.m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
}
void Fill(AudioManager& audio) {
  audio.m_Volume = 0.5f;
  audio.m_DSPBufferSize = 512;
  audio.m_SpatializerPlugin = "Spatial";
  audio.m_DisableAudio = true;
  audio.m_VirtualizeEffects = false;
}
void Fill(AudioListener& listener) { listener.SetEnabled(false); }
void Fill(NetworkView& view) {
  view.SetStateSynchronization(kSyncUnreliable);
  view.SetViewID(NetworkViewID::MakeSceneID(12));
}
void Fill(NetworkManager& manager) {
  manager.SetDebugLevel(2);
  manager.SetSendrate(30.0f);
}
// Nothing is stored: the filled seeds are the default ones.
void Fill(MasterServerInterface&) {}
void Fill(AudioClip& clip) {
  clip.SetName("Whistle");
  clip.m_LoadType = 2;
  clip.m_Channels = 6;
  clip.m_Frequency = 44100;
  clip.m_Length = 2.5f;
  clip.m_IsTrackerFormat = true;
  clip.m_PreloadAudioData = false;
  clip.m_Resource.m_Source = "archive:/CAB-1/CAB-1.resource";
  // The offset lies 8 bytes past 4 GiB, so it needs more than 32 bits: a reader that kept only the
  // low half would see 8.
  clip.m_Resource.m_Offset = (uint64_t{1} << 32) + 8;
  clip.m_Resource.m_Size = 4096;
  clip.m_CompressionFormat = 7;
}
void Fill(TagManager& tags) { tags.EnsureDefaultSortingLayer(); }
void Fill(RectTransform& rect) {
  rect.SetLocalPosition(Vector3f(4, -2, 1));
  rect.SetAnchorMin(Vector2f(0, 0.25f));
  rect.SetAnchorMax(Vector2f(1, 0.75f));
  rect.SetSizeDelta(Vector2f(-12, 30));
  rect.SetPivot(Vector2f(0, 1));
  rect.SetAnchoredPosition(Vector2f(7, -3));
}
void Fill(TimeManager& time) { time.SetTimeScale(0.5f); }
void Fill(Physics2DSettings& settings) {
  settings.m_Gravity = Vector2f(1.5f, -4.0f);
  settings.m_DefaultMaterial.SetInstanceID(41);
  settings.m_VelocityIterations = 6;
  settings.m_MaxTranslationSpeed = 50.0f;
  settings.m_ChangeStopsCallbacks = true;
  // 0xFFFFFFDF is every bit but bit 5, so row 3 of the matrix differs from a full row in a single
  // place.
  settings.m_LayerCollisionMatrix[3] = 0xFFFFFFDFu;
}
// The constant's records come from the independent Python writer's controllers (committed beside these
// seeds); the project's writer seeds the name and the default constant.
void Fill(AnimatorController& controller) { controller.SetName("Locomotion"); }
void Fill(Animator& animator) {
  animator.m_CullingMode = 1;
  animator.m_UpdateMode = 2;
  animator.m_ApplyRootMotion = true;
  animator.m_HasTransformHierarchy = false;
  animator.m_Controller.SetInstanceID(0);
}
void Fill(PhysicsMaterial2D& material) {
  material.SetName("ice");
  material.m_Friction = 0.05f;
  material.m_Bounciness = 0.75f;
}
void Fill(Rigidbody2D& body) {
  body.m_UseAutoMass = true;
  body.m_Mass = 2.5f;
  body.m_GravityScale = -3.0f;
  body.m_Interpolate = 2;
  body.m_Constraints = 5;
}
void Fill(Canvas& canvas) {
  canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
  canvas.m_Camera.SetInstanceID(57);
  canvas.m_PlaneDistance = 42.5f;
  canvas.m_OverrideSorting = true;
  canvas.m_SortingBucketNormalizedSize = 0.25f;
  // Negative and outside the range of a signed byte, so both the sign and the width of the stored
  // field count.
  canvas.m_SortingOrder = -300;
  canvas.m_TargetDisplay = 3;
}
void Fill(CanvasGroup& group) {
  group.m_Alpha = 0.375f;
  group.m_Interactable = false;
  group.m_IgnoreParentGroups = true;
}
void Fill(Texture2D& texture) {
  texture.SetName("Seed");
  texture.InitTexture(8, 4, kTexFormatRGB565, kTexture2DMipChain, 1, -1, nullptr);
  auto& pixels = texture.GetTexData()->GetData();
  // The bytes follow a pattern that wraps at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3.
  // Neighbouring bytes differ, so shifted or dropped pixel data would not look the same.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
}
void Fill(Cubemap& texture) {
  texture.SetName("Seed cube");
  // The count of 6 gives the cube one image per face, where the plain texture above asks for 1.
  texture.InitTexture(4, 4, kTexFormatRGBA32, kTexture2DMipChain, 6, -1, nullptr);
  auto& pixels = texture.GetTexData()->GetData();
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 3);
  // Three references with just the middle one set, so the array holds empty references on both
  // sides of a filled one.
  texture.m_SourceTextures.resize_initialized(3, PPtr<Texture2D>());
  texture.m_SourceTextures[1] = PPtr<Texture2D>(4);
}
void Fill(RenderTexture& texture) {
  texture.SetWidth(128);
  texture.SetHeight(64);
  texture.SetAntiAliasing(4);
  texture.SetDepthFormat(1);
  texture.SetColorFormat(2);
  texture.SetMipMap(false);
  texture.SetGenerateMips(false);
}
void Fill(Sprite& sprite) {
  sprite.SetName("Seed");
  sprite.Initialize(nullptr, Rectf(4, 8, 32, 16), Vector2f(0.25f, 0.75f), 2, 0, Vector4f(1, 2, 3, 4), false, 64);
  // Initialize was given no texture, so the reference is put straight into the render data
  // afterwards.
  sprite.GetRenderData().texture = PPtr<Texture2D>(5);
  // 3u << 2 is 12, bits 2 and 3. They are OR-ed in, which keeps the other settings that Initialize
  // left in the word.
  sprite.GetRenderData().settingsRaw |= 3u << 2;
}
void Fill(InputManager& input) {
  InputAxis& axis = input.GetAxes().emplace_back("Seed");
  // The axis stores a key code, not the name, so the text goes through StringToKey first.
  axis.positiveButton = StringToKey("joystick 4 button 7");
  axis.type = InputAxis::kJoystickAxis;
}
void Fill(BuildSettings& build) {
  build.scenes.emplace_back("Assets/Seed.scene");
  build.runtimeClassHashes.emplace(std::make_pair(4, Hash128{}));
  build.scriptHashes.emplace(std::make_pair(Hash128{}, Hash128{}));
  build.m_GraphicsAPIs.push_back(kGraphicsAPIMetal);
}
void Fill(QualitySettings& quality) {
  // Reset puts the defaults in place, so it has to come before the fields set by hand; run
  // afterwards, it could undo them.
  quality.Reset();
  quality.m_CurrentQuality = 2;
}
void Fill(PlayerSettings& player) {
  player.Reset();
  player.companyName = "Seed";
  player.preloadedAssets.push_back(PPtr<Object>(3));
}
void Fill(ResourceManager& resources) {
  // Two objects, 3 and 5, are offered under one key, which is the case of two resources that share
  // a path.
  resources.m_Container.emplace(EngineString("textures/ball"), PPtr<Object>(3));
  resources.m_Container.emplace(EngineString("textures/ball"), PPtr<Object>(5));
  resources.m_Container.emplace(EngineString("Scripts/Kicker"), PPtr<Object>(7));
  // Object 5 depends on 3 and object 3 depends on 5 and 7, so the dependency lists form a cycle
  // between 3 and 5. Code that follows them has to cope with coming back to where it began.
  resources.m_DependentAssets.push_back({PPtr<Object>(5), {PPtr<Object>(3)}});
  resources.m_DependentAssets.push_back({PPtr<Object>(3), {PPtr<Object>(5), PPtr<Object>(7)}});
}
void Fill(Mesh& mesh) {
  mesh.SetName("Seed");
  // Gives the skin its one element, so that the write to m_Skin[0] further down has an entry to
  // land on.
  mesh.GetWritableSharedData().m_Skin.resize_initialized(1);
  const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
  mesh.SetVertices(positions, 4);
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.SetUVs(0, uv, 2, 4);
  const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
  mesh.SetColors32(colors, 4);
  // The two weights add up to 1 and go to bones 0 and 1; the unused places have weight 0.
  mesh.GetWritableSharedData().m_Skin[0] = BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
  // Two submeshes must exist before the index calls below address submesh 0 and submesh 1.
  mesh.SetSubMeshCount(2, false);
  const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
  mesh.SetTriangles(triangles, 6, 0);
  // A strip of four indices makes two triangles, (0, 1, 3) and (1, 3, 2), so the mesh holds both a
  // triangle list and a strip.
  const int32_t strip[4] = {0, 1, 3, 2};
  mesh.SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, 0);
}
void Fill(Camera& camera) {
  camera.SetDepth(-2.0f);
  camera.SetFov(30.0f);
  camera.SetOrthographic(true);
  camera.SetTargetDisplay(-1);
}
void Fill(Light& light) {
  light.SetType(kLightSpot);
  light.SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
  light.SetCookie(12);
  light.SetShadowType(2);
  // 0x21 sets bits 0 and 5, two layers that do not lie next to each other.
  light.SetCullingMask(0x21);
}
void Fill(RenderSettings& settings) {
  settings.m_Fog = true;
  settings.m_FogMode = kFogLinear;
  settings.m_AmbientMode = kAmbientFlat;
  settings.m_SkyboxMaterial.SetInstanceID(7);
  // The 27 coefficients become 0, 0.5, 1 and so on up to 13. They are all different, so two that
  // changed places would show.
  for (int i = 0; i < 27; ++i) settings.m_AmbientProbe.sh[i] = static_cast<float>(i) * 0.5f;
}
void Fill(LightmapSettings& settings) {
  // One record goes into each list of the scene mapping, so the reader passes through every one of
  // these nested layouts at least once instead of skipping empty arrays.
  EnlightenRendererInformation renderer;
  renderer.renderer.SetInstanceID(5);
  renderer.instanceHash.bytes[3] = 9;
  settings.GetSceneMapping().m_Renderers.push_back(renderer);
  settings.GetSceneMapping().m_Systems.push_back(EnlightenSystemInformation{0, 1, 0, 2, 3, {}, {}});
  settings.GetSceneMapping().m_Probesets.push_back(Hash128{});
  settings.GetSceneMapping().m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{128, {}, 0});
  settings.GetSceneMapping().m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 2, 2});
  settings.m_LightProbes.SetInstanceID(6);
  LightmapData lightmap;
  lightmap.m_Lightmap.SetInstanceID(7);
  settings.GetLightmaps().push_back(lightmap);
  settings.m_LightmapsMode = 2;
  settings.GetGISettings().m_EnvironmentLightingMode = 1;
}
void Fill(LightProbes& probes) {
  // Each point adds a position, a hull ray and a coefficient record, so the three arrays all come
  // out four long and stay in step.
  for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}) {
    probes.m_Data.m_Positions.push_back(p);
    probes.m_Data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 1));
    probes.m_BakedCoefficients.push_back(StoredProbeCoefficients{});
  }
  // The two cells name each other as neighbour 3, by their places in the array: inner is pushed
  // first and becomes 0, outer second and becomes 1. Pushing them in the other order would leave
  // each cell pointing at itself.
  Tetrahedron inner;
  inner.indices[0] = 1;
  inner.indices[1] = 2;
  inner.indices[2] = 3;
  inner.indices[3] = 0;
  inner.neighbors[3] = 1;
  Tetrahedron outer;
  // An index of -1 stands where the fourth point would be, which marks the cell outside the hull:
  // it has a face but no fourth corner.
  outer.indices[3] = -1;
  outer.indices[1] = 2;
  outer.indices[2] = 1;
  outer.neighbors[3] = 0;
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
  ProbeSetIndex set;
  set.m_Hash.bytes[2] = 7;
  set.m_Size = 4;
  probes.m_Data.m_ProbeSets.push_back(set);
  // Uses the hash of the set pushed just above as its key, so the map entry refers to a probe set
  // that the data really holds.
  probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap[set.m_Hash] = 2;
}
void Fill(LensFlare& flare) {
  flare.m_Flare.SetInstanceID(11);
  flare.m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f);
  flare.m_Brightness = 2.0f;
  flare.m_FadeSpeed = 5.0f;
  // Bits 1, 2 and 31 are set. The top bit makes the mask negative if it is taken for a signed
  // number.
  flare.m_IgnoreLayers.m_Bits = 0x80000006u;
  flare.m_Directional = true;
}
void Fill(FlareLayer& layer) { layer.SetEnabled(false); }
void Fill(Skybox& skybox) {
  skybox.SetEnabled(false);
  skybox.SetMaterialID(9);
}
void Fill(PhysicsManager& manager) {
  manager.m_Gravity = Vector3f(1.0f, -2.0f, 3.0f);
  manager.m_SolverIterationCount = 12;
  manager.m_QueriesHitTriggers = false;
  // Replaces the matrix with four rows, each with bit 2 cleared, so the stored array is shorter
  // than one row for each of the 32 bits.
  manager.m_LayerCollisionMatrix.assign(4, 0xFFFFFFFBu);
}
void Fill(Rigidbody& body) {
  body.SetMass(2.5f);
  body.SetIsKinematic(true);
  body.SetInterpolation(2);
  body.SetConstraints(Rigidbody::kFreezeRotation);
  body.SetCollisionDetectionMode(1);
}
void Fill(BoxCollider& box) {
  box.SetIsTrigger(true);
  box.SetSize(Vector3f(1.0f, 2.0f, 3.0f));
  box.SetCenter(Vector3f(0.5f, -1.0f, 2.0f));
}
void Fill(SphereCollider& sphere) {
  sphere.SetEnabled(false);
  sphere.SetRadius(1.25f);
  sphere.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
}
void Fill(CapsuleCollider& capsule) {
  capsule.SetRadius(0.3f);
  capsule.SetHeight(2.5f);
  capsule.SetDirection(2);
  capsule.SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
}
void Fill(CharacterController& controller) {
  controller.SetHeight(1.8f);
  controller.SetRadius(0.4f);
  controller.SetSlopeLimit(50.0f);
  controller.SetStepOffset(0.25f);
  controller.SetSkinWidth(0.05f);
  controller.SetMinMoveDistance(0.002f);
  controller.SetCenter(Vector3f(0.0f, 0.9f, 0.0f));
}
void Fill(MeshCollider& collider) {
  collider.SetConvex(true);
  collider.SetIsTrigger(true);
}
void Fill(CharacterJoint& joint) {
  joint.SetAnchor(Vector3f(0.0f, 0.5f, 0.0f));
  joint.SetAutoConfigureConnectedAnchor(false);
  joint.SetLowTwistLimit({-30.0f, 0.25f, 2.0f});
  joint.SetHighTwistLimit({60.0f, 0.0f, 0.0f});
  joint.SetSwingLimitSpring({8.0f, 1.0f});
  joint.SetSwing2Limit({0.0f, 0.5f, 3.0f});
  joint.SetBreakForce(250.0f);
  joint.SetEnableCollision(true);
}
void Fill(Cloth& cloth) {
  cloth.SetStretchingStiffness(0.75f);
  cloth.SetUseTethers(false);
  cloth.SetDamping(0.2f);
  cloth.SetExternalAcceleration(Vector3f(1.0f, 0.0f, -2.0f));
  cloth.SetRandomAcceleration(Vector3f(0.5f, 0.5f, 0.0f));
  cloth.SetSolverFrequency(240);
  cloth.GetCoefficients().push_back({0.0f, 0.1f});
  // 3.4028235e38 is the largest finite float, so the second record holds an extreme value that is
  // still an ordinary number, not infinity.
  cloth.GetCoefficients().push_back({0.3f, 3.4028235e38f});
  cloth.GetCapsuleColliders().push_back(CapsuleColliderRef(7));
  // The pair names the same sphere twice, so both halves of the record resolve to one object.
  cloth.GetSphereColliders().push_back({SphereColliderRef(3), SphereColliderRef(3)});
}
void Fill(SeedRenderer& renderer) {
  // The count makes the material slots, so it comes before SetMaterial. Material 5 goes into slot
  // 1 and slot 0 is left as the count made it.
  renderer.SetMaterialCount(2);
  renderer.SetMaterial(5, 1);
  renderer.SetSubsetIndex(0, 1);
  renderer.SetSortingOrder(3);
}
void Fill(Shader& shader) {
  shader.SetName("fuzz shader");
  // The qualified name calls TextAsset's own SetScript, so the source text is stored the way a
  // text asset stores it, whatever Shader declares under that name.
  shader.TextAsset::SetScript(EngineString("Shader \"Fuzz/Seed\" { SubShader { Pass { } } }"), false);
  shader.m_Dependencies.push_back(PPtr<Shader>(0));
}
void Fill(Material& material) {
  material.SetName("fuzz material");
  material.m_ShaderKeywords = "GLOW_ON SPOT";
  material.SetCustomRenderQueue(2450);
  // The tag's name and its value are both turned into IDs by the same table, and it is these IDs
  // that the material holds in memory.
  material.SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
  // Property names become IDs first, as the saved maps are keyed by ID. The shared-material maps
  // get two floats, one colour and one texture entry, so none of the three is empty.
  material.m_SavedProperties.m_Floats[GetPropertyNameID("_Shininess")] = 0.5f;
  material.m_SavedProperties.m_Floats[GetPropertyNameID("_Cutoff")] = 0.25f;
  material.m_SavedProperties.m_Colors[GetPropertyNameID("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
  material.m_SavedProperties.m_TexEnvs[GetPropertyNameID("_MainTex")] = OrvexTexEnv();
}
void Fill(ScriptMapper& mapper) { mapper.m_PreloadShaders = true; }
void Fill(MeshFilter& filter) { filter.SetSharedMesh(7); }
void Fill(MeshRenderer& renderer) {
  renderer.SetMaterialCount(2);
  renderer.SetAdditionalVertexStreams(9);
  renderer.SetSortingOrder(-4);
}
void Fill(SpriteRenderer& renderer) {
  renderer.SetMaterialCount(1);
  renderer.SetMaterial(4, 0);
  renderer.SetSprite(6);
  renderer.SetColor(ColorRGBAf(0.25f, 0.5f, 1, 0.75f));
  renderer.SetFlipY(true);
}
void Fill(ParticleSystem& system) {
  system.Settings().lengthInSec = 2.5f;
  system.Settings().scalingMode = 0;
  // Both the curve and the gradient are switched to their random-between-two state, so the seed
  // leaves the simplest state, and the maximum curve gets an extra key to go with it.
  system.Initial().startLifetime.minMaxState = kMinMaxCurveRandomBetweenCurves;
  system.Initial().startLifetime.maxCurve.AddKey(KeyframeTpl<float>(0.5f, 3.0f));
  system.Initial().startColor.minMaxState = kMinMaxGradientRandomBetweenGradients;
  system.m_Shape.type = kShapeBox;
  // The burst count of 2 has to cover index 1, which is the second burst, for the changed maximum
  // of 50 to belong to a burst in use.
  system.m_Emission.m_BurstCount = 2;
  system.m_Emission.maxCounts[1] = 50;
  // m_Collision and m_UV are reached through pointers, so this relies on a new particle system
  // already having both modules.
  system.m_Collision->enabled = true;
  system.m_Collision->collidesWith.m_Bits = 0x0F0F0F0Fu;
  system.m_UV->tilesX = 3;
}
void Fill(ParticleSystemRenderer& renderer) {
  renderer.SetMaterialCount(1);
  renderer.SetMaterial(4, 0);
  ParticleRendererSettings& settings = renderer.Settings();
  settings.renderMode = kParticleRenderStretched;
  settings.sortMode = kParticleSortDistance;
  settings.minParticleSize = 0.05f;
  settings.lengthScale = 3.5f;
  settings.pivot = Vector3f(0.25f, -0.5f, 1.0f);
  renderer.SetMesh(0, 7);
  renderer.SetMesh(3, 9);
}
void Fill(ShaderVariantCollection& collection) {
  collection.SetName("Warm");
  // Shader 4 gets two variants, one of them with no keywords, and shader 5 gets its entry from the
  // map's operator[] before the variant is pushed. The seed so holds lists of different lengths
  // and an empty string.
  collection.shaders[PPtr<Shader>(4)] = {ShaderVariant{"FOG_LINEAR SHADOWS_SCREEN", 4}, ShaderVariant{"", 1}};
  collection.shaders[PPtr<Shader>(5)].push_back(ShaderVariant{"ALPHA", 11});
}
void Fill(TrailRenderer& trail) {
  trail.Reset();
  trail.SetMaterialCount(1);
  trail.SetMaterial(4, 0);
  trail.SetTime(2.5f);
  trail.SetStartWidth(0.75f);
  trail.SetEndWidth(0.125f);
  trail.SetColor(2, ColorRGBA32(255, 0, 128, 7));
  trail.SetMinVertexDistance(0.25f);
  trail.SetAutodestruct(true);
}
void Fill(SkinnedMeshRenderer& renderer) {
  renderer.SetMaterialCount(1);
  renderer.SetMaterial(4, 0);
  renderer.SetQuality(2);
  renderer.SetMesh(7);
  // The root bone set below, 12, is also the middle entry of this bone list.
  const int32_t bones[3] = {11, 12, 13};
  renderer.SetBones(bones, 3);
  renderer.SetRootBone(12);
  renderer.SetStoredAABB(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 2)));
}
// A humanoid of three nodes whose human skeleton holds two of them, and one path in the table.
void Fill(Avatar& avatar) {
  // Everything built below comes from the avatar's own allocator and not from new, so nothing here
  // frees the pieces one by one. Memory from another allocator must not be linked into this
  // constant.
  kinemo::memory::ChainedAllocator& allocator = avatar.GetAllocator();
  kinemo::Skeleton* skeleton = kinemo::CreateSkeleton(3, 1, allocator);
  kinemo::Skeleton* humanSkeleton = kinemo::CreateSkeleton(2, 0, allocator);
  for (uint32_t i = 0; i < 3; ++i) {
    // The nodes form a chain: node 0 gets parent -1 and is the root, node 1 gets parent 0 and node
    // 2 parent 1. Their IDs are 100, 101 and 102.
    skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
    skeleton->m_ID[i] = 100 + i;
  }
  skeleton->m_Node[2].m_AxesId = 0;
  humanSkeleton->m_Node[1].m_ParentId = 0;
  // The human skeleton takes IDs 100 and 102 and leaves out 101, so its node 1 corresponds to node
  // 2 of the full skeleton. Code that mixes up the two numberings lands on the wrong node.
  humanSkeleton->m_ID[0] = 100;
  humanSkeleton->m_ID[1] = 102;
  auto* human = kinemo::NewDefault<kinemo::Human>(allocator);
  human->m_Skeleton.Set(humanSkeleton);
  // A pose is made from the skeleton it belongs to, two nodes here and three for the poses below,
  // so a pose must not be paired with the other skeleton.
  human->m_SkeletonPose.Set(kinemo::CreateSkeletonPose(*humanSkeleton, allocator));
  human->m_HumanBoneIndex[0] = 1;
  human->m_HasLeftHand = true;
  kinemo::SkeletonPose* pose = kinemo::CreateSkeletonPose(*skeleton, allocator);
  pose->m_X[1].t = {0, 1, 0, 0};
  kinemo::AvatarConstant* constant = kinemo::CreateAvatarConstant(
      skeleton, pose, kinemo::CreateSkeletonPose(*skeleton, allocator), human, nullptr, -1, kinemo::xform(), allocator);
  avatar.SetAvatarConstant(constant, 2048);
  // 101 is the ID of the full skeleton's middle node, the one that the human skeleton leaves out.
  avatar.GetStringTable().emplace(101, EngineString("Hips"));
}
void Fill(Texture3D& texture) {
  texture.SetName("fuzz volume");
  texture.InitTexture(4, 2, 2, kTexFormatRGBA32, true);
  // The size comes from the texture itself, after InitTexture has set it, so the fill follows any
  // change of format or dimensions. Values wrap at 256: byte 52 is 260 - 256 = 4.
  for (uint32_t i = 0; i < texture.GetDataSize(); ++i) texture.GetImageData()[i] = static_cast<uint8_t>(i * 5);
}
void Fill(ProceduralTexture& texture) {
  texture.SetName("fuzz output");
  // The high half of the ID is 110 and the low half 7, so a reader has to keep all 64 bits to get
  // both.
  texture.GetOutput().m_SubstanceTextureUID = (uint64_t{110} << 32) | 7;
  texture.GetOutput().AlphaSource = 2;
  texture.GetOutput().Format = 1;
  // 16 bytes are just what the parameters on the next line need: 2 by 2 pixels of four bytes each.
  // A change to the one calls for a change to the other.
  texture.GetBakedData().assign(16, 0x5A);
  texture.GetBakedParameters() = {2, 2, 1, kTexFormatRGBA32};
}
void Fill(ProceduralMaterial& material) {
  material.SetName("fuzz procedural");
  material.m_Width = material.m_Height = 64;
  material.m_Textures.resize(2);
  material.GetData().m_Flags = 0x1020;
  material.GetData().m_LoadingBehavior = 4;
  SubstanceInput input;
  input.name = "$outputsize";
  input.internalType = 8;
  input.alteredTexturesUID = {110, 111};
  input.enumValues.push_back({1, EngineString("one")});
  input.componentLabels.emplace_back("X");
  material.GetData().m_Inputs.push_back(input);
  material.GetData().m_Hash.bytes[5] = 9;
}
void Fill(Orvex::SubstanceArchive& archive) {
  archive.SetName("fuzz package");
  archive.SetPackageBytes({'P', 'T', 'X', 'G', 1, 0, 0, 0, 0, 0, 0, 0, 9});
}
void Fill(GraphicsSettings& graphics) {
  graphics.m_Deferred.m_Shader = ShaderRef(3);
  graphics.m_LegacyDeferred.m_Mode = 2;
  // One filled and one empty reference in the same list, since a stored list of shaders can hold
  // both.
  graphics.m_AlwaysIncludedShaders.push_back(ShaderRef(3));
  graphics.m_AlwaysIncludedShaders.push_back(ShaderRef(0));
  graphics.m_PreloadedShaders.push_back(ShaderVariantCollectionRef(5));
  graphics.m_ShaderSettings.useScreenSpaceShadows = true;
}
void Fill(RuntimeInitializeOnLoadManager& manager) {
  manager.m_AssemblyNames.emplace_back("Scripts.dll");
  manager.m_NamespaceNames.emplace_back("");
  // The lists refer to one another by index: this class takes assembly 0 and namespace 0, the
  // method below takes class 0, and both execution orders name method 0. With one entry in each
  // list, 0 is the only index in range.
  manager.m_ClassInfos.push_back({0, 0, EngineString("Boot"), 1, 0, false});
  manager.m_ClassMethodInfos.push_back({0, EngineString("Start"), 0});
  manager.m_BeforeMethodExecutionOrders.push_back(0);
  manager.m_AfterMethodExecutionOrders.push_back(0);
}
void Fill(AnimationClip& clip) {
  clip.SetName("fuzz clip");
  clip.m_SampleRate = 30;
  QuaternionCurve rotation;
  rotation.path = "Hips";
  rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
  // The rotation stays of unit length: 0.6 * 0.6 + 0.8 * 0.8 is 1.
  rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.6f, 0, 0.8f)));
  clip.m_RotationCurves.push_back(rotation);
  FloatCurve curve;
  curve.attribute = "Jaw Close";
  curve.classID = kClassIDAnimator;
  curve.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
  clip.m_FloatCurves.push_back(curve);
  AnimationEvent event;
  event.time = 0.25f;
  event.functionName = "Step";
  clip.m_Events.push_back(event);
  // A compiled clip of one streamed, one dense and one constant curve.
  kinemo::memory::ChainedAllocator& allocator = clip.GetAllocator();
  // The compiled clip is built in the clip's own allocator, like the avatar's constant, and is
  // tied to the clip by the pointer set at the end.
  auto* muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(allocator);
  auto* curves = kinemo::NewDefault<kinemo::Clip>(allocator);
  muscle->m_Clip.Set(curves);
  // The stream is declared as floats because most of its eight words are floats; the words that
  // hold integers are written over after the copy.
  static const float kStream[] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 1e9f, 0.0f};
  auto* words = static_cast<uint32_t*>(allocator.Allocate(sizeof(kStream), 4));
  std::memcpy(words, kStream, sizeof(kStream));
  // The integer 1 has other bits than the float 1.0, so it has to be written as a word. The zeros
  // written to words 2 and 7 have the same bits as 0.0f.
  words[1] = 1;  // one key, for curve 0
  words[2] = 0;
  words[7] = 0;
  curves->m_StreamedClip.m_Data.Set(words);
  // Counted in 32-bit words, not bytes: the array has eight floats, 32 bytes in all.
  curves->m_StreamedClip.m_DataCount = 8;
  curves->m_StreamedClip.curveCount = 1;
  // One sample for each frame of each curve: 3 frames times 1 curve is 3, the same number as
  // m_SampleCount below. The frame, curve and sample counts have to be changed together.
  auto* samples = static_cast<float*>(allocator.Allocate(3 * sizeof(float), 4));
  samples[0] = 0.0f, samples[1] = 1.0f, samples[2] = 4.0f;
  curves->m_DenseClip.m_FrameCount = 3;
  curves->m_DenseClip.m_CurveCount = 1;
  curves->m_DenseClip.m_SampleRate = 30.0f;
  curves->m_DenseClip.m_SampleArray.Set(samples);
  curves->m_DenseClip.m_SampleCount = 3;
  auto* constant = static_cast<float*>(allocator.Allocate(sizeof(float), 4));
  *constant = 7.0f;
  curves->m_ConstantClip.m_Data.Set(constant);
  curves->m_ConstantClip.m_DataCount = 1;
  muscle->m_IndexArray[58] = 0;
  muscle->m_LoopTime = true;
  clip.m_MuscleClip = muscle;
  // The size is a stated number, not one measured from what was allocated, as with the avatar
  // above.
  clip.m_MuscleClipSize = 2048;
}
void Fill(GUITexture& element) {
  element.m_Texture.SetInstanceID(6);
  element.m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
  element.m_PixelInset = Rectf(-8, 4.5f, 16, -2);
  element.m_LeftBorder = 3;
  element.m_RightBorder = 5;
  element.m_TopBorder = 7;
  element.m_BottomBorder = -9;
}
void Fill(GUIText& text) {
  text.m_Text = "Seed <i>text</i>";
  text.m_Anchor = 7;
  text.m_Alignment = 2;
  text.m_PixelOffset = Vector2f(1.5f, -3);
  text.m_LineSpacing = 1.25f;
  text.m_Font.SetInstanceID(6);
  text.m_Material.SetInstanceID(8);
  text.m_FontSize = 18;
  text.m_Color = ColorRGBA32(10, 20, 30, 40);
  text.m_PixelCorrect = false;
}
void Fill(TextMesh& text) {
  text.m_Text = "Seed <b>text</b>";
  text.m_OffsetZ = -0.5f;
  text.m_CharacterSize = 0.25f;
  text.m_Anchor = 4;
  text.m_Alignment = 2;
  text.m_FontSize = 30;
  text.m_FontStyle = 3;
  text.m_RichText = false;
  text.m_Font.SetInstanceID(6);
  text.m_Color = ColorRGBA32(1, 2, 3, 4);
}
void Fill(TypelessBlock& block) {
  block.storage = {1, 2, 3, 4, 5};
  // Must equal the number of bytes in storage, given on the line before. Five is not a multiple of
  // four, so the block does not end on a 4-byte boundary by itself.
  block.count = 5;
  block.after = 77;
}

template <class T>
void WriteSeeds(SerializedClass which, const char* name) {
  // One object serves both passes. The default seeds are written first because Fill changes the
  // object for good, and the order of the loop below depends on that.
  WithFresh<T>([&](T& value) {
    // The enum's number is the first byte of the seeds, so renumbering SerializedClass makes
    // existing seeds pick another class until the corpus is written again.
    const uint8_t selector = static_cast<uint8_t>(which);
    for (bool filled : {false, true}) {
      if (filled) Fill(value);
      const std::string suffix = filled ? "-filled" : "-default";
      const std::vector<uint8_t> data = WrittenBytes(value);
      // Options: little-endian data in 4096-byte blocks, and in 8-byte blocks.
      Save("streamed", name + suffix, Prefixed({selector, 0}, data));
      // The same bytes as the seed above; only the option byte differs. With blocks this small,
      // many values cross from one block to the next.
      Save("streamed", name + suffix + "-blocks8", Prefixed({selector, 2}, data));
      // Generated again on each pass, from the object in its present state, so tree and data in
      // one seed describe the same value.
      const TypeTree tree = GeneratedTree(value);
      const std::vector<uint8_t> blob = TreeBytes(tree, 15, false);
      const uint32_t treeSize = static_cast<uint32_t>(blob.size());
      std::vector<uint8_t> matching = {selector, 0};
      // The tree's length as four bytes, lowest first: 300, or 0x12C, becomes 2C 01 00 00. The
      // reader needs it to tell where the tree ends and the data begins.
      for (int shift = 0; shift < 32; shift += 8) matching.push_back(static_cast<uint8_t>(treeSize >> shift));
      // The order of the input is selector, option byte, tree length, tree, data.
      Save("matching", name + suffix, Prefixed(matching, Prefixed(blob, data)));
      if (filled) {
        // Type-tree selectors: low four bits pick 15, 10, 7, 3 or 2; bit 4 the opposite byte order.
        const struct {
          uint8_t index;
          int format;
        } forms[] = {{0, 15}, {5, 10}, {8, 7}, {12, 3}, {13, 2}};
        // Five formats in two byte orders give ten seeds for each class. Format 10 with swapped
        // bytes gets the first byte 5 | 16 = 21 and, for the font, the name font-format10-swapped.
        for (const auto& form : forms)
          for (bool swapped : {false, true}) {
            const std::string tag = std::string(name) + "-format" + std::to_string(form.format) + (swapped ? "-swapped" : "");
            Save("type_tree", tag,
                 Prefixed({static_cast<uint8_t>(form.index | (swapped ? 16 : 0))}, TreeBytes(tree, form.format, swapped)));
          }
      }
    }
  });
}

// The mesh target: each reader over a filled mesh at levels 0 and 2, and data of the version-5 layout.
void WriteMeshSeeds() {
  // A local mesh that is filled once; the loop changes just its compression level, so the seeds of
  // both levels describe the same geometry.
  Mesh mesh(kMemBaseObject, CreationMode::Register);
  Fill(mesh);
  for (const uint8_t level : {0, 2}) {
    // Has to be set before WrittenBytes, since the level is part of the object being written.
    mesh.m_MeshCompression = level;
    const std::vector<uint8_t> data = WrittenBytes(mesh);
    const std::string name = "level" + std::to_string(level);
    Save("mesh", name + "-streamed", Prefixed({0}, data));
    // The bytes are the same little-endian data as in the streamed seed. Only the control byte
    // differs, so this reader meets numbers in the opposite order to the one it expects.
    Save("mesh", name + "-swapped", Prefixed({1}, data));
    // The shift binds before the OR, so the byte is 2 | 16 = 18: the reader in the low bits and
    // the block choice above them.
    Save("mesh", name + "-matching-blocks8", Prefixed({2 | 2 << 3}, data));
  }
  OldMeshLayout old;
  old.subMeshes.push_back(OldSubMesh{0, 3, 0, 0, 3, AABB::zero, 1});
  // Three 16-bit indices, low byte first: 0, 1 and 2, one for each of the three vertices below.
  for (uint8_t b : {0, 0, 1, 0, 2, 0}) old.indexBuffer.push_back(b);
  old.vertices.push_back(Vector3f(1, 2, 3));
  old.vertices.push_back(Vector3f(4, 5, 6));
  old.vertices.push_back(Vector3f(7, 8, 9));
  // One texture coordinate and one colour stand against three vertices, so the arrays of this
  // layout differ in length.
  old.uv.push_back(Vector2f(0.5f, 0.5f));
  old.colors.push_back(ColorRGBA32(1, 2, 3, 4));
  Save("mesh", "old-layout", Prefixed({3}, serialize_test::WriteStream(old)));
}

// Takes a std::string, so a text with a zero byte inside has to be passed with its length. From a
// bare literal, the string would stop at the first zero.
void WriteText(const char* target, const std::string& name, const std::string& text) {
  Save(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A material's stored keyword text, then its tag names and values one a line.
void WriteShaderTextSeed(const std::string& name, const std::string& keywords, const std::string& tags) {
  // The keywords go into a set and come back as text, so the seed holds the form that
  // ShaderKeywordSetToString gives and not the caller's spelling, spacing or order.
  ShaderKeywordSet set;
  SetShaderKeywordsFromString(keywords, set);
  EngineString stored;
  ShaderKeywordSetToString(set, stored);
  // The separator is built as one character of value zero, since adding the literal "\0" would add
  // nothing. The part before it is the keywords, the part after it the tags.
  WriteText("shader_texts", name, std::string(stored.view()) + std::string(1, '\0') + tags);
}

}  // namespace

// Archives the writer makes, each behind the control byte of the converter target: bits 0-1 the piece
// size the bytes arrive in, bit 2 LZ4 output; and behind the three control bytes of the archive file
// system target: the read piece size, the listing (bit 0 recursive, bit 7 a node prefix) and a seek seed.
void WriteArchiveSeeds() {
  // One temporary file serves every archive in this function: each round writes it, reads it back
  // and lets the next round replace it.
  const std::string path = (std::filesystem::temp_directory_path() / "orvex_corpus_archive.orvex").string();
  std::vector<uint8_t> text;
  // Every third phrase is the short one: 200 times 6 bytes and 400 times 9 bytes make 4,800. The
  // text repeats itself, so LZ4 has something to shorten, and at 1,024 bytes a block it fills four
  // blocks and part of a fifth.
  for (int i = 0; i < 600; ++i) for (const char* c = i % 3 ? "kick off " : "goal! "; *c; ++c) text.push_back(uint8_t(*c));
  struct Seed {
    const char* name;
    bool atStart, web;
    CompressionType type;
    uint8_t control;
  };
  for (const Seed seed : {Seed{"lz4-leading-bytewise-to-lz4", true, false, kCompressionLz4, 0x04 | 0},
                          Seed{"lz4-trailing-pieces-to-raw", false, false, kCompressionLz4, 0x00 | 1},
                          Seed{"raw-web-whole-to-lz4", false, true, kCompressionNone, 0x04 | 3}}) {
    ArchiveStorageWriter writer;
    // The writer's calls run in this order and stop at the first that fails, in which case this
    // seed is left out and the loop goes on to the next. The two nodes split the text at byte
    // 2,000, so together they cover it without a gap, and the split falls inside the second
    // 1,024-byte block.
    if (!writer.Initialize(path.c_str(), seed.atStart, seed.web) || !writer.BeginBlock(false, seed.type, 1, 1024) ||
        !writer.AddData(text.data(), text.size()) || !writer.AddNode("CAB-a", 4, 0, 2000) ||
        !writer.AddNode("CAB-a.resS", 0, 2000, text.size() - 2000) || !writer.Finalize(nullptr))
      continue;
    // Read back after Finalize has succeeded, so the copy is of a finished archive.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator make this a variable. Without them the line
    // would declare a function.
    const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Save("archive_converter", seed.name, Prefixed({seed.control}, archive));
    // The three bytes come from the converter's control byte: 0x04 | 3 gives piece size 3 and
    // listing 0x81, both recursive and prefixed, while 0x00 | 1 gives piece size 1 and listing 0.
    // The seek seed is 17 in each case.
    Save("archive_file_system", seed.name, Prefixed({uint8_t(seed.control & 3), uint8_t(seed.control & 4 ? 0x81 : 0), 17}, archive));
  }
  // Archives as a download streams them in: a stored stream copied piece by piece (its checksum taken
  // as its bytes arrive) or turned into LZ4 chunks, and LZ4 blocks arriving in transfer-sized pieces.
  for (const Seed seed : {Seed{"stored-stream-download-bytewise-to-raw", false, false, kCompressionNone, 0x00 | 0},
                          Seed{"stored-stream-download-pieces-to-lz4", false, true, kCompressionNone, 0x04 | 1},
                          Seed{"lz4-download-transfer-pieces-to-lz4", false, true, kCompressionLz4, 0x04 | 2}}) {
    ArchiveStorageWriter writer;
    // Uncompressed data goes in as one stream with the largest block size the writer has, and LZ4
    // data in blocks of 1,024 bytes, so the compression type decides how the block is begun.
    const bool streamed = seed.type == kCompressionNone;
    if (!writer.Initialize(path.c_str(), seed.atStart, seed.web) ||
        !writer.BeginBlock(streamed, seed.type, 1, streamed ? ArchiveStorageWriter::kMaxBlockSize : 1024) ||
        !writer.AddData(text.data(), text.size()) || !writer.AddNode("CAB-download", 4, 0, 2000) ||
        !writer.AddNode("CAB-download.resS", 0, 2000, text.size() - 2000) || !writer.Finalize(nullptr))
      continue;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // These go to the converter alone, as it is the target that takes its input in pieces the way
    // a download delivers them.
    Save("archive_converter", seed.name, Prefixed({seed.control}, archive));
  }
  // Nodes in folders, so that listings below a folder and from the top differ.
  ArchiveStorageWriter writer;
  // The three file nodes meet end to end, at 1,500 and 2,400, and the folder node has no bytes of
  // its own. levels/two has no node, so that folder is known just from the path of the file inside
  // it.
  if (writer.Initialize(path.c_str(), false, false) && writer.BeginBlock(false, kCompressionLz4, 1, 512) &&
      writer.AddData(text.data(), text.size()) && writer.AddNode("levels", kNodeDirectory, 0, 0) &&
      writer.AddNode("levels/one", 4, 0, 1500) && writer.AddNode("levels/two/deep.resS", 0, 1500, 900) &&
      writer.AddNode("top", 0, 2400, text.size() - 2400) && writer.Finalize(nullptr)) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Listing byte 1 is recursive without a prefix; 0x80 in the next seed is a prefix without
    // recursion. Together they cover the two flags apart from each other.
    Save("archive_file_system", "lz4-folders-recursive", Prefixed({2, 1, 200}, archive));
    Save("archive_file_system", "lz4-folders-prefixed", Prefixed({1, 0x80, 3}, archive));
  }
  // Once at the end, because every archive above used the same path. If the file was not made,
  // remove simply answers false.
  std::filesystem::remove(path);
}

// A file that cannot be opened gives an empty vector and no error, so callers that need the bytes
// have to look at the size.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data folder as the start-up target reads it: the managers file behind its length, then the assets.
std::vector<uint8_t> DataFolderInput(const std::vector<uint8_t>& managers, const std::vector<uint8_t>& assets) {
  // Builds the start-up input: four length bytes, lowest first, then the managers, then the assets
  // up to the end. A managers file of 70,000 bytes, 0x11170, starts with 70 11 01 00. The assets
  // need no length, being what is left.
  std::vector<uint8_t> input;
  for (int shift = 0; shift < 32; shift += 8) input.push_back(static_cast<uint8_t>(managers.size() >> shift));
  input.insert(input.end(), managers.begin(), managers.end());
  input.insert(input.end(), assets.begin(), assets.end());
  return input;
}

// The objects, each at its path ID, written by the engine's writer into one serialized file.
std::vector<uint8_t> SerializedFileBytes(const std::vector<std::pair<Object*, int64_t>>& objects) {
  // Takes over the objects it is given: they are destroyed before it returns, so the caller's
  // pointers are dead afterwards. It needs the persistent manager to be running and gives back an
  // empty vector if the file cannot be written.
  const std::string path = (std::filesystem::temp_directory_path() / "orvex_corpus_file.assets").string();
  PersistentManager& manager = GetPersistentManager();
  SerializedFileWriter writer;
  for (const auto& [object, localID] : objects) {
    // The object is tied to its place in the file before it is added, under the same local ID in
    // both calls, so the manager's view and the written file agree.
    manager.MakeObjectPersistent(object->GetInstanceID(), path.c_str(), localID);
    writer.AddObject(*object, localID);
  }
  std::vector<uint8_t> bytes;
  if (manager.WriteFile(path.c_str(), writer)) bytes = FileBytes(path);
  // The path is the same for every call, so its instance IDs are dropped from the manager before
  // the next call uses them for other objects.
  manager.ForgetInstanceIDsOfFile(path.c_str());
  for (const auto& entry : objects) DestroySingleObject(entry.first);
  std::filesystem::remove(path);
  return bytes;
}

// Makes a manager of the given class with its defaults in place, since no file fills it in. The
// caller owns the result until SerializedFileBytes takes it and destroys it.
Object* FreshManager(int classID) {
  Object* object = ProduceObject(classID, 0, kMemBaseObject, CreationMode::Register);
  object->Reset();
  return object;
}

// The data builder's folder, and folders whose managers hold what a damaged or hand-made file can:
// settings outside their ranges, and managers of other classes where the typed getters look.
void WritePlayerStartupSeeds(const std::filesystem::path& dataFolder) {
  // The builder's own folder is copied byte for byte, so this seed needs no persistent manager and
  // comes before it is started.
  Save("player_startup", "databuilder-data-folder",
       DataFolderInput(FileBytes(dataFolder / "globalgamemanagers"), FileBytes(dataFolder / "globalgamemanagers.assets")));
  InitPersistentManager();
  // A function and not a stored object, because SerializedFileBytes destroys what it is given:
  // each seed below needs a new preload object.
  const auto assets = [] { return SerializedFileBytes({{FreshManager(kClassIDPreloadData), 1}}); };
  {
    // The casts below are unchecked, so each class ID has to match the type it is cast to.
    auto* time = static_cast<TimeManager*>(FreshManager(kClassIDTimeManager));
    time->SetFixedDeltaTime(0.0f);
    time->SetMaximumDeltaTime(-1.0f);
    auto* quality = static_cast<QualitySettings*>(FreshManager(kClassIDQualitySettings));
    // With the list of levels empty, the current level of 7 points at nothing, and so would 0.
    quality->m_QualitySettings.clear();
    quality->m_CurrentQuality = 7;
    auto* player = static_cast<PlayerSettings*>(FreshManager(kClassIDPlayerSettings));
    player->m_RenderingPath = 9;
    // The number beside each object is its local ID in the managers file. The next seed uses the
    // same IDs for the same places and adds 3 and 9, where it puts the wrong classes.
    const std::vector<uint8_t> managers =
        SerializedFileBytes({{player, 1}, {FreshManager(kClassIDInputManager), 2},
                             {FreshManager(kClassIDGraphicsSettings), 7}, {time, 8},
                             {FreshManager(kClassIDBuildSettings), 11}, {quality, 12},
                             {FreshManager(kClassIDRuntimeInitializeOnLoadManager), 20}});
    Save("player_startup", "settings-out-of-range", DataFolderInput(managers, assets()));
  }
  {
    // A build settings where the tag manager belongs and a time manager where the delayed calls do.
    const std::vector<uint8_t> managers = SerializedFileBytes(
        {{FreshManager(kClassIDPlayerSettings), 1}, {FreshManager(kClassIDInputManager), 2},
         {FreshManager(kClassIDBuildSettings), 3}, {FreshManager(kClassIDGraphicsSettings), 7},
         {FreshManager(kClassIDTimeManager), 8},
         {FreshManager(kClassIDTimeManager), 9}, {FreshManager(kClassIDBuildSettings), 11},
         {FreshManager(kClassIDQualitySettings), 12}, {FreshManager(kClassIDRuntimeInitializeOnLoadManager), 20}});
    // The file is well formed and every object in it is valid by itself; what is wrong is just the
    // class found at a given ID.
    Save("player_startup", "managers-of-other-classes", DataFolderInput(managers, assets()));
  }
  // Ends the manager started above, so that WriteRunOnLoadSeeds can start one of its own.
  CleanupPersistentManager();
}

// The run-on-load target: the data builder's stored manager through each reader, and the same lists
// with indices past every array (and below them) that only damaged data holds.
void WriteRunOnLoadSeeds(const std::filesystem::path& dataFolder) {
  // Started before the persistent manager and ended after it, so the persistent manager has it for
  // its whole life.
  CreateAsyncReadManager();
  InitPersistentManager();
  // The stored bytes of local ID 20, as the data builder wrote them.
  const std::string path = (dataFolder / "globalgamemanagers").string();
  // The serialized file is opened just for its table of objects, which gives start and size. The
  // bytes themselves are cut out of a plain copy of the file.
  SerializedFile* file = GetPersistentManager().GetSerializedFile(path.c_str());
  const std::vector<uint8_t> bytes = FileBytes(path);
  std::vector<uint8_t> data;
  if (file != nullptr)
    for (const ObjectInfo& info : file->GetObjects())
      if (info.pathID == 20 && info.byteStart + info.byteSize <= bytes.size())
        data.assign(bytes.begin() + static_cast<ptrdiff_t>(info.byteStart),
                    bytes.begin() + static_cast<ptrdiff_t>(info.byteStart + info.byteSize));
  // One test covers a file that did not open, a table without ID 20, an entry that reaches past
  // the end of the file, and an object of no bytes.
  if (data.empty()) {
    std::fprintf(stderr, "no run-on-load manager at local ID 20 of %s\n", path.c_str());
    std::exit(1);
  }
  Save("run_on_load", "databuilder-streamed", Prefixed({0}, data));
  Save("run_on_load", "databuilder-swapped", Prefixed({1}, data));
  Save("run_on_load", "databuilder-matching-blocks8", Prefixed({2 | 2 << 3}, data));
  // Starts from the builder's data read into an object, so apart from the indices changed below it
  // is what a real file holds.
  RuntimeInitializeOnLoadManager damaged(kMemBaseObject, CreationMode::Register);
  const serialize_test::ReadOutcome outcome = StreamedRead(data, damaged, false, 4096);
  if (outcome.failed) std::exit(1);
  damaged.m_BeforeMethodExecutionOrders.push_back(-1);
  // The count itself is the first index past the end: with three methods, 0 to 2 are in range and
  // 3 is not. Together with -1 above and the largest 32-bit number below, this tries just outside,
  // below and far outside.
  damaged.m_BeforeMethodExecutionOrders.push_back(static_cast<int32_t>(damaged.m_ClassMethodInfos.size()));
  damaged.m_AfterMethodExecutionOrders.push_back(2147483647);
  // The guards keep these writes within the lists: the builder's data decides how many classes and
  // methods there are, and a change is left out when its entry does not exist.
  if (!damaged.m_ClassMethodInfos.empty()) damaged.m_ClassMethodInfos[0].m_ClassIndex = 1000;
  if (damaged.m_ClassInfos.size() > 1) {
    damaged.m_ClassInfos[1].m_AssemblyNameIndex = -5;
    damaged.m_ClassInfos[1].m_NamespaceIndex = 77;
  }
  // Written again by the project's writer, so the layout is sound and only the values are out of
  // range.
  Save("run_on_load", "indices-out-of-range", Prefixed({0}, WrittenBytes(damaged)));
  CleanupPersistentManager();
  DestroyAsyncReadManager();
}

// The script-field target: the kit's script fields as the data builder baked them into the script
// fields scene (local ID 24 of its level0), without the behaviour's own fields before them, through each
// reader; and the same cut short inside its arrays.
#if ORVEX_CORPUS_SCRIPT_FIELDS
ScriptingClassPtr FindScriptClass(const char* assembly, const char* space, const char* name) {
  // Answers null if the assembly cannot be opened. The managed runtime has to be running, so this
  // is called after InitializeTravik.
  const TravikAssemblyDefinition* opened = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
  return opened != nullptr ? ScriptingClassFromName(travik_assembly_get_image(opened), space, name) : nullptr;
}

// Turns the little-endian data of one field of a tree into the other byte order, value by value as the
// tree's leaves give them, array counts included: what a big-endian writer would have stored. A script's
// 32-bit colour is the exception: swapped data keeps its four bytes in r, g, b, a order (its reader swaps
// the word back), while a gradient's colour keys are packed words like any other. Answers false when the
// data ends before the field does.
bool SwapField(TypeTreeIterator field, std::vector<uint8_t>& data, size_t& at, bool inGradient) {
  // Walks tree and data side by side. at is the next byte to visit; it moves past a value once
  // that value is known to fit and is never beyond the end, so data.size() - at cannot wrap round.
  const TypeTreeNode& node = field.Node();
  // For an array node, the first child describes the count and its sibling describes one element;
  // for other nodes the children are the fields in stored order.
  TypeTreeIterator child = field.FirstChild();
  // Once set, the flag is handed down to everything below, so a colour at any depth inside a
  // gradient is turned over like an ordinary word.
  inGradient = inGradient || std::strcmp(field.Type(), "GradientNEW") == 0;
  if (!inGradient && node.m_Version == 2 && std::strcmp(field.Type(), "ColorRGBA") == 0) {
    if (data.size() - at < 4) return false;
    at += 4;
  } else if (node.m_IsArray) {
    if (child.IsNull() || child.NextSibling().IsNull() || data.size() - at < 4) return false;
    uint32_t count = 0;
    // The count is read before its bytes are reversed. Read afterwards, a count of 2 would come
    // out as 33,554,432.
    std::memcpy(&count, data.data() + at, 4);
    std::reverse(data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + 4));
    at += 4;
    // Each element is walked with the same subtree while at moves on through the data. A count
    // larger than the data can hold ends at the first element that does not fit.
    for (uint32_t i = 0; i < count; ++i)
      if (!SwapField(child.NextSibling(), data, at, inGradient)) return false;
  } else if (child.IsNull()) {
    const size_t size = static_cast<size_t>(node.m_ByteSize);
    // A leaf with no fixed size, zero or negative, is refused too, since there would be no telling
    // how many bytes to turn over.
    if (node.m_ByteSize <= 0 || data.size() - at < size) return false;
    // The float 1.0, stored as 00 00 80 3F, becomes 3F 80 00 00. A one-byte value is unchanged, so
    // the characters of a string keep their order.
    std::reverse(data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
  } else {
    // A plain structure has no bytes of its own: its children are walked in order, and the first
    // that fails ends the walk.
    for (; !child.IsNull(); child = child.NextSibling())
      if (!SwapField(child, data, at, inGradient)) return false;
  }
  // Rounds up to the next multiple of 4: 5 becomes 8 and 8 stays 8. The limit covers a last field
  // whose padding would reach past the end. Positions count from the start of the fields, which
  // works because the caller cuts them off at a multiple of 4.
  if ((node.m_MetaFlags & kTypeTreeAlignAfterField) != 0) at = std::min(data.size(), (at + 3) & ~size_t{3});
  return true;
}

// The kit's fields read by one reader (a streamed one, or the matching reader under the kit's own tree
// when one is given) and written again by the streamed writer, the form every reader and byte order must
// come back to. The curve and gradient records are freed here, their finalizers never run.
template <class Reader>
std::vector<uint8_t> ReadAndWriteAgain(ScriptingClassPtr kit, std::vector<uint8_t> bytes, const TypeTree* tree = nullptr,
                                       uint32_t matchingFlags = 0) {
  constexpr bool kMatching = std::is_same_v<Reader, TypeTreeMatchingReader>;
  // bytes is a copy owned by this call, so the block pointer stays good while the reader uses it
  // and the caller's data is left alone. The whole input is one block.
  uint8_t* block = bytes.data();
  MemoryCacherReadBlocks blocks(&block, static_cast<int32_t>(bytes.size()), bytes.size());
  ScriptingObjectPtr instance = ScriptingObjectNew(kit);
  if constexpr (!kMatching) {
    // The same flag is used in both branches: references are resolved without loading what they
    // point at, as the file's other objects are not needed here.
    Reader reader(kTransferResolveWithoutLoad, kMemTempAlloc);
    reader.GetCachedReader().InitRead(blocks, 0, bytes.size());
    TransferScriptFields(reader, instance, kit, nullptr);
    reader.GetCachedReader().End();
  } else {
    // A separate branch because this reader must be given a tree, and is begun and ended like a
    // nested field.
    TypeTreeMatchingReader reader;
    reader.Init(tree->Root(), 0, static_cast<int64_t>(bytes.size()), matchingFlags | kTransferResolveWithoutLoad, kMemTempAlloc)
        .InitRead(blocks, 0, bytes.size());
    TypeConverter converter = nullptr;
    // The two names match those the generator was given in SwappedKitFields. If the field is not
    // found, the object keeps the values it was created with.
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      TransferScriptFields(reader, instance, kit, nullptr);
      reader.EndTransfer();
    }
    reader.GetCachedReader().End();
  }
  // Every reader's result passes through the same writer, so the outcomes can be compared as
  // bytes, whatever order or reader they came from.
  std::vector<uint8_t> again =
      StreamedBytes(0, [&](StreamedWriter& writer) { TransferScriptFields(writer, instance, kit, nullptr); });
  for (const char* name : {"form", "glow"}) {
    ScriptingObjectPtr handle = nullptr;
    // The curve and gradient are objects whose handle is copied straight out of the instance, at
    // the offset the runtime gives for the field.
    std::memcpy(&handle, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(kit, name)),
                sizeof(handle));
    // A field the reader left unset has no record to free.
    if (handle == nullptr) continue;
    if (std::strcmp(name, "form") == 0) AnimationCurve_CUSTOM_Cleanup(handle);
    else Gradient_CUSTOM_Cleanup(handle);
  }
  return again;
}

// The builder writes little-endian only, so the byte-swapped seeds are its data turned over under the
// kit's own tree; they are saved only if the swapped reader and the matching reader under the swapped
// flag both bring them back to what the streamed reader reads from the builder's bytes (and the matching
// reader agrees on those bytes too).
std::vector<uint8_t> SwappedKitFields(const std::filesystem::path& fieldFolder, const std::vector<uint8_t>& fields) {
  // Starts the managed runtime and the script manager, checks the swapped data against three
  // readers and returns it. It is meant to run once, as the last step of the program, and ends the
  // program if a check fails, so no wrong seed is saved.
  const std::string managed = (fieldFolder / "Managed").string();
  static const char* const kArguments[] = {"fuzz_corpus_writer"};
  if (!InitializeTravik(managed.c_str(), managed.c_str(), 1, kArguments)) {
    std::fprintf(stderr, "the scripts of %s do not load\n", fieldFolder.string().c_str());
    std::exit(1);
  }
  auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  for (const char* name : {"OrvexEngine.dll", "System.dll", "PlayerScripts.dll", "FieldScripts.dll"})
    manager->m_AssemblyNames.push_back(EngineString(name));
  // The assembly names have to be in the list before this call, which acts on what the list holds;
  // the class lookup that follows depends on it.
  manager->AfterLoad(0);
  ScriptingClassPtr kit = FindScriptClass("FieldScripts", "Squad", "Kit");
  if (kit == nullptr) {
    std::fprintf(stderr, "no class Squad.Kit in FieldScripts\n");
    std::exit(1);
  }
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0);
  generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
  // No instance is passed: the tree describes the class's fields, not the values of one object.
  TransferScriptFields(generator, nullptr, kit, nullptr);
  generator.EndTransfer();
  std::vector<uint8_t> swapped = fields;
  // Starts at the first field below the root and goes through the top-level fields in stored
  // order. at carries on from one field to the next and so ends as the number of bytes walked.
  size_t at = 0;
  for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.NextSibling())
    if (!SwapField(field, swapped, at, false)) break;
  // The reference result: the builder's bytes read in their own order and written again. The
  // others are compared with this and not with the raw bytes, which may differ from what the
  // writer puts out.
  const std::vector<uint8_t> plain = ReadAndWriteAgain<StreamedReader>(kit, fields);
  // Bytes left over mean that tree and data disagree, so the walk must end exactly at the end.
  // After that come the swapped reader, the matching reader on the original bytes and the matching
  // reader on the swapped ones.
  if (at != fields.size() || ReadAndWriteAgain<SwappedStreamedReader>(kit, swapped) != plain ||
      ReadAndWriteAgain<TypeTreeMatchingReader>(kit, fields, &tree) != plain ||
      ReadAndWriteAgain<TypeTreeMatchingReader>(kit, swapped, &tree, kTransferSwapEndianess) != plain) {
    std::fprintf(stderr, "the kit's fields do not read back equal once byte-swapped (%zu of %zu bytes walked)\n", at,
                 fields.size());
    std::exit(1);
  }
  return swapped;
}
#endif

void WriteScriptFieldSeeds(const std::filesystem::path& fieldFolder) {
#if !ORVEX_CORPUS_SCRIPT_FIELDS
  // In this build the function just says so and returns, and the script field seeds already in the
  // corpus stay as they are.
  std::fprintf(stderr, "built without the scripted player's scripts: no script field seeds written\n");
  (void)fieldFolder;
#else
  CreateAsyncReadManager();
  InitPersistentManager();
  const std::string path = (fieldFolder / "level0").string();
  // As for the run-on-load seeds, the table of objects gives the place and a plain copy of the
  // file gives the bytes.
  SerializedFile* file = GetPersistentManager().GetSerializedFile(path.c_str());
  const std::vector<uint8_t> bytes = FileBytes(path);
  std::vector<uint8_t> data;
  if (file != nullptr)
    for (const ObjectInfo& info : file->GetObjects())
      if (info.pathID == 24 && info.byteStart + info.byteSize <= bytes.size())
        data.assign(bytes.begin() + static_cast<ptrdiff_t>(info.byteStart),
                    bytes.begin() + static_cast<ptrdiff_t>(info.byteStart + info.byteSize));
  // The behaviour's own fields: its game object and script references (12 bytes each), the enabled byte
  // padded to 4, and the name, a count and its characters padded to 4.
  constexpr size_t kNameAt = 12 + 4 + 12;
  // The name's length stands at byte 12 + 4 + 12 = 28. If the data is too short to hold it, the
  // length stays 0 and the size test below stops the program.
  uint32_t nameLength = 0;
  if (data.size() >= kNameAt + 4) std::memcpy(&nameLength, data.data() + kNameAt, 4);
  // The name is padded to a multiple of 4: a length of 5 puts the script's fields at 28 + 4 + 8 =
  // 40, and an empty name puts them at 32. The result is a multiple of 4 for any length.
  const size_t fieldsAt = kNameAt + 4 + ((static_cast<size_t>(nameLength) + 3) & ~size_t{3});
  if (data.size() <= fieldsAt) {
    std::fprintf(stderr, "no kit behaviour with script fields at local ID 24 of %s\n", path.c_str());
    std::exit(1);
  }
  const std::vector<uint8_t> fields(data.begin() + static_cast<ptrdiff_t>(fieldsAt), data.end());
  // Done before the first Save, so a failed check leaves none of this target's seeds half
  // replaced.
  const std::vector<uint8_t> swapped = SwappedKitFields(fieldFolder, fields);
  Save("script_fields", "databuilder-streamed", Prefixed({0}, fields));
  Save("script_fields", "databuilder-swapped", Prefixed({1}, swapped));
  Save("script_fields", "databuilder-matching", Prefixed({2}, fields));
  // The first byte picks the reader: 0 streamed, 1 swapped, 2 matching, 3 matching on swapped
  // data. Readers 1 and 3 get the turned-over bytes.
  Save("script_fields", "databuilder-matching-swapped", Prefixed({3}, swapped));
  // Three quarters of the bytes, rounded down: 200 would become 150. The cut takes no notice of
  // where a value ends.
  const std::vector<uint8_t> cut(fields.begin(), fields.begin() + static_cast<ptrdiff_t>(fields.size() * 3 / 4));
  Save("script_fields", "databuilder-cut-streamed", Prefixed({0}, cut));
  Save("script_fields", "databuilder-cut-matching", Prefixed({2}, cut));
  CleanupPersistentManager();
  DestroyAsyncReadManager();
#endif
}

// The cooked-mesh target: our cooker's hulls and triangle meshes, behind the byte that picks the reader.
void WriteCookedMeshSeeds() {
  struct Allocator final : kit3d::AllocatorCallback {
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 becomes 32 here. Its
    // memory is given back with free, as the function below does.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void deallocate(void* memory) override { std::free(memory); }
  } allocator;
  struct Errors final : kit3d::ErrorCallback {
    // Messages are dropped; a failed cook is noticed by the false that the cook calls return.
    void reportError(int32_t, const char*, const char*, int) override {}
  } errors;
  struct Bytes final : kit3d::OutputStream {
    // Appends, and answers with the full count to say that everything was taken. Each mesh gets a
    // new stream, so the bytes of two meshes do not run together.
    uint32_t write(const void* source, uint32_t count) override {
      bytes.insert(bytes.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
      return count;
    }
    std::vector<uint8_t> bytes;
  };
  // The foundation comes first and is released last, as the cooker is made from it. allocator and
  // errors are locals of this function and outlive both.
  kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, allocator, errors);
  kit3d::Cooking* cooking = kit3d::CreateCooking(kit3d::kKitVersion, *foundation, {});
  std::vector<kit3d::Vec3> cube;
  // The three low bits of i choose the sides: i = 5 has bits 0 and 2 set and gives (0.5, -0.5,
  // 0.5). The face list further down relies on this numbering.
  for (int i = 0; i < 8; ++i) cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  std::vector<kit3d::Vec3> ball;
  for (int i = 0; i < 40; ++i) {
    // Heights run from 0.975 down to -0.975 in equal steps and r puts each point on the unit
    // sphere. The half step keeps points off the poles, where r would be 0.
    const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 40.0f, r = std::sqrt(1.0f - y * y);
    ball.push_back({r * std::cos(2.4f * float(i)), y, r * std::sin(2.4f * float(i))});
  }
  for (const auto& [name, points] : {std::pair{"cube", cube}, std::pair{"ball", ball}}) {
    Bytes out;
    kit3d::ConvexMeshDesc desc;
    // The stride is 12 bytes, three floats to a point. The descriptor points into the vector,
    // which has to live until the cook call is done.
    desc.points = {uint32_t(points.size()), 12, points.data()};
    desc.flags = kit3d::kConvexComputeConvex;
    if (cooking->cookConvexMesh(desc, out)) Save("cooked_mesh", std::string("convex-") + name, Prefixed({1}, out.bytes));
  }
  // The cube's faces as a triangle mesh, with one degenerate triangle the remap table skips, plain and
  // flipped.
  const std::vector<uint16_t> faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3,
                                       3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5, 0, 0, 1};
  for (uint16_t flags : {uint16_t(kit3d::kMesh16BitIndices), uint16_t(kit3d::kMesh16BitIndices | kit3d::kMeshFlipNormals)}) {
    Bytes out;
    kit3d::TriangleMeshDesc desc;
    desc.points = {uint32_t(cube.size()), 12, cube.data()};
    // 39 indices make 13 triangles: two for each of the six faces and the degenerate (0, 0, 1).
    // The stride of 6 is three 16-bit indices and goes with the 16-bit flag below.
    desc.triangles = {uint32_t(faces.size() / 3), 6, faces.data()};
    desc.flags = flags;
    if (cooking->cookTriangleMesh(desc, out))
      Save("cooked_mesh", flags & kit3d::kMeshFlipNormals ? "triangles-flipped" : "triangles", Prefixed({0}, out.bytes));
  }
  cooking->release();
  foundation->release();
}

int main(int argc, char** argv) {
  // Checked before anything is started or written, so a wrong call leaves the corpus as it was.
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s corpus-directory data-builder-folder [field-data-folder]\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  // The engine has to be up before any of the calls below, since they create engine objects.
  StartEngineForFuzzing();
  // These two each start and end their own persistent manager, one after the other, so they must
  // not overlap.
  WritePlayerStartupSeeds(argv[2]);
  WriteRunOnLoadSeeds(argv[2]);
  // The text is the start of the seeds' file names, so each class needs one of its own: two
  // classes with the same text would write over each other.
  WriteSeeds<RuntimeInitializeOnLoadManager>(SerializedClass::kRuntimeInitializeOnLoadManager, "run-on-load-manager");
  WriteSeeds<AnimationClip>(SerializedClass::kAnimationClip, "animation-clip");
  WriteSeeds<TagManager>(SerializedClass::kTagManager, "tag-manager");
  WriteSeeds<Font>(SerializedClass::kFont, "font");
  WriteSeeds<AudioSource>(SerializedClass::kAudioSource, "audio-source");
  WriteSeeds<AudioManager>(SerializedClass::kAudioManager, "audio-manager");
  WriteSeeds<Canvas>(SerializedClass::kCanvas, "canvas");
  WriteSeeds<CanvasGroup>(SerializedClass::kCanvasGroup, "canvas-group");
  WriteSeeds<MonoScript>(SerializedClass::kMonoScript, "mono-script");
  WriteSeeds<PreloadData>(SerializedClass::kPreloadData, "preload-data");
  WriteSeeds<TypelessBlock>(SerializedClass::kTypeless, "typeless");
  WriteSeeds<RectTransform>(SerializedClass::kRectTransform, "rect-transform");
  WriteSeeds<TextAsset>(SerializedClass::kTextAsset, "text-asset");
  WriteSeeds<MonoBehaviour>(SerializedClass::kMonoBehaviour, "mono-behaviour");

  WriteArchiveSeeds();
  WriteSeeds<TimeManager>(SerializedClass::kTimeManager, "time-manager");
  WriteSeeds<InputManager>(SerializedClass::kInputManager, "input-manager");
  WriteSeeds<BuildSettings>(SerializedClass::kBuildSettings, "build-settings");
  WriteSeeds<QualitySettings>(SerializedClass::kQualitySettings, "quality-settings");
  WriteSeeds<PlayerSettings>(SerializedClass::kPlayerSettings, "player-settings");
  WriteSeeds<ResourceManager>(SerializedClass::kResourceManager, "resource-manager");
  WriteSeeds<Mesh>(SerializedClass::kMesh, "mesh");
  WriteMeshSeeds();
  WriteCookedMeshSeeds();
  WriteSeeds<Camera>(SerializedClass::kCamera, "camera");
  WriteSeeds<SeedRenderer>(SerializedClass::kRenderer, "renderer");
  WriteSeeds<Shader>(SerializedClass::kShader, "shader");
  WriteSeeds<Material>(SerializedClass::kMaterial, "material");
  WriteSeeds<ScriptMapper>(SerializedClass::kScriptMapper, "script-mapper");
  WriteSeeds<MeshFilter>(SerializedClass::kMeshFilter, "mesh-filter");
  WriteSeeds<MeshRenderer>(SerializedClass::kMeshRenderer, "mesh-renderer");
  WriteSeeds<Texture3D>(SerializedClass::kTexture3D, "texture3d");
  WriteSeeds<GraphicsSettings>(SerializedClass::kGraphicsSettings, "graphics-settings");
  WriteSeeds<Texture2D>(SerializedClass::kTexture2D, "texture2d");
  WriteSeeds<RenderTexture>(SerializedClass::kRenderTexture, "render-texture");
  WriteSeeds<Sprite>(SerializedClass::kSprite, "sprite");
  WriteSeeds<Light>(SerializedClass::kLight, "light");
  WriteSeeds<RenderSettings>(SerializedClass::kRenderSettings, "render-settings");
  WriteSeeds<SpriteRenderer>(SerializedClass::kSpriteRenderer, "sprite-renderer");
  WriteSeeds<Cubemap>(SerializedClass::kCubemap, "cubemap");
  WriteSeeds<Skybox>(SerializedClass::kSkybox, "skybox");
  WriteSeeds<PhysicsManager>(SerializedClass::kPhysicsManager, "physics-manager");
  WriteSeeds<Rigidbody>(SerializedClass::kRigidbody, "rigidbody");
  WriteSeeds<Physics2DSettings>(SerializedClass::kPhysics2DSettings, "physics2d-settings");
  WriteSeeds<PhysicsMaterial2D>(SerializedClass::kPhysicsMaterial2D, "physics-material2d");
  WriteSeeds<Rigidbody2D>(SerializedClass::kRigidbody2D, "rigidbody2d");
  WriteSeeds<BoxCollider>(SerializedClass::kBoxCollider, "box-collider");
  WriteSeeds<SphereCollider>(SerializedClass::kSphereCollider, "sphere-collider");
  WriteSeeds<CapsuleCollider>(SerializedClass::kCapsuleCollider, "capsule-collider");
  WriteSeeds<SkinnedMeshRenderer>(SerializedClass::kSkinnedMeshRenderer, "skinned-mesh-renderer");
  WriteSeeds<CharacterController>(SerializedClass::kCharacterController, "character-controller");
  WriteSeeds<Avatar>(SerializedClass::kAvatar, "avatar");
  WriteSeeds<TextMesh>(SerializedClass::kTextMesh, "text-mesh");
  WriteSeeds<CharacterJoint>(SerializedClass::kCharacterJoint, "character-joint");
  WriteSeeds<LightmapSettings>(SerializedClass::kLightmapSettings, "lightmap-settings");
  WriteSeeds<LightProbes>(SerializedClass::kLightProbes, "light-probes");
  WriteSeeds<AnimatorController>(SerializedClass::kAnimatorController, "animator-controller");
  WriteSeeds<MeshCollider>(SerializedClass::kMeshCollider, "mesh-collider");
  WriteSeeds<AudioClip>(SerializedClass::kAudioClip, "audio-clip");
  WriteSeeds<AudioListener>(SerializedClass::kAudioListener, "audio-listener");
  WriteSeeds<Cloth>(SerializedClass::kCloth, "cloth");
  WriteSeeds<TrailRenderer>(SerializedClass::kTrailRenderer, "trail-renderer");
  WriteSeeds<GUITexture>(SerializedClass::kGUITexture, "gui-texture");
  WriteSeeds<GUIText>(SerializedClass::kGUIText, "gui-text");
  WriteSeeds<Animator>(SerializedClass::kAnimator, "animator");
  WriteSeeds<ShaderVariantCollection>(SerializedClass::kShaderVariantCollection, "shader-variant-collection");
  WriteSeeds<ParticleSystem>(SerializedClass::kParticleSystem, "particle-system");
  WriteSeeds<NetworkView>(SerializedClass::kNetworkView, "network-view");
  WriteSeeds<NetworkManager>(SerializedClass::kNetworkManager, "network-manager");
  WriteSeeds<ProceduralMaterial>(SerializedClass::kProceduralMaterial, "procedural-material");
  WriteSeeds<ProceduralTexture>(SerializedClass::kProceduralTexture, "procedural-texture");
  WriteSeeds<ParticleSystemRenderer>(SerializedClass::kParticleSystemRenderer, "particle-system-renderer");
  WriteSeeds<MasterServerInterface>(SerializedClass::kMasterServerInterface, "master-server-interface");
  WriteSeeds<LensFlare>(SerializedClass::kLensFlare, "lens-flare");
  WriteSeeds<FlareLayer>(SerializedClass::kFlareLayer, "flare-layer");
  WriteSeeds<Orvex::SubstanceArchive>(SerializedClass::kSubstanceArchive, "substance-archive");

  // Well-formed two-byte and four-byte characters are followed by a three-byte character cut off
  // after two bytes and by two continuation bytes with no start.
  WriteText("engine_text", "utf8-mixed", "h\xC3\xA9llo \xF0\x9F\x98\x80 \xE2\x82 \x80\x80");
  WriteText("engine_text", "colour", "#ff8800cc");
  WriteText("stack_text", "format", "Type {0} is not {1}; {{braces}} {2}");
  WriteText("stack_text", "runtime-lines",
            "  at Game.Ball:Kick (Single) [0x00012] in TravikTOBEIMPLEMENTED/Assets\\Ball.cs:42\n"
            "(wrapper managed-to-native) X:Y ()\nOrvexEngine.Debug:Log (Object)\nOrvexEngine.Logger:Log (LogType, Object) (at x.cs:1)\n"
            "[engine]\nOrvexEngine.SetupCoroutine:InvokeMoveNext (IEnumerator, IntPtr)\n");
  WriteText("stack_text", "frames", "Match.Thrower:Inner()\n\nRethrow as OrvexException: wrapped\nMatch.Thrower:Outer()\n");
  WriteText("engine_text", "colour-name", "orange");
  WriteText("engine_text", "version", "2019.4.31f1");
  WriteText("engine_text", "float", "-12.375");
  WriteText("engine_text", "hex", "00ff7Ac3");
  WriteText("engine_text", "command-line", "player\n-batchmode\n-logFile\nlog.txt\n-stackTraceLogType\nFull");
  WriteText("engine_text", "path", "Data/Managed/mscorlib.dll");
  WriteText("engine_text", "resource-path", "Texts\\NOTES");
  WriteText("engine_text", "scene-name", "Scenes/Extra Time");
  // The length of 4 is needed because three of the bytes are zero; they are the number 2, lowest
  // byte first.
  WriteText("engine_text", "scene-index", std::string("\x02\x00\x00\x00", 4));
  WriteText("engine_text", "property-name", "_MainTex_ST");
  // Has a double space and names _EMISSION twice, so the parser meets an empty piece and a
  // repeated keyword.
  WriteText("engine_text", "keyword-list", "FOG_LINEAR  _EMISSION LIGHTMAP_ON _EMISSION");
  WriteText("engine_text", "shader-name", "Bumped Diffuse");
  WriteText("object_paths", "rooted", "/Root/Arm/Hand");
  WriteText("object_paths", "relative", "Arm/Hand");
  // Leg and Arm are each entered and left again, and the second climb in a row goes one level
  // above the start before Other is looked up.
  WriteText("object_paths", "up", "Leg/../Arm/../../Other");
  WriteText("object_paths", "inactive", "Root/Arm/Finger");
  WriteText("object_paths", "empty-part", "Root//Leg/");
  WriteText("object_paths", "tag", "Enemy");
  // The 16 characters are 10 for the tag, the zero byte and 5 for the path. The count has to be
  // changed along with the text.
  WriteText("object_paths", "tag-builtin", std::string("MainCamera\0/Root", 16));
  // Keys and values are found by their stated lengths and not by line ends: the 20-letter key is
  // followed directly by its value 3, and the 6 characters of the second value begin with a line
  // break.
  WriteText("player_prefs", "store", std::string("OrvexPrefs 1\ni 20 1\nOrvexGraphicsQuality3\ns 4 6\nname\nline2\n"));
  // The key length is the largest 64-bit number, so adding a position or another length to it
  // wraps round to something small.
  WriteText("player_prefs", "damaged", "OrvexPrefs 1\ni 1 1\na5\ns 18446744073709551615 1\nb");
  WriteText("open_url", "store-link", "https://store.example.com/app/id123?mt=8");
  WriteText("open_url", "mail", "MAILTO:team@example.com?subject=Hello%20there");
  WriteText("open_url", "shell-text", "http://example.com/a b;$(touch x)`id`|'\"");
  WriteText("open_url", "refused-scheme", "file:///etc/passwd");
  // 20 characters, a zero byte and 11 more make 32. Code that treats the address as a C string
  // sees just the part before the zero.
  WriteText("open_url", "nul-inside", std::string("https://example.com/\0javascript:", 32));
  WriteText("asset_catalog_paths", "two-level", "\x04res:///level/intro");
  WriteText("asset_catalog_paths", "climbing", "\x04res:/level/../../secret");
  WriteText("asset_catalog_paths", "other-prefix", "\x04rex:/blob");
  // The first escape ends before the r, which is no hexadecimal digit, so it is a single byte of
  // value 4. With the text and the zero inside it, the length is 15.
  WriteText("asset_catalog_paths", "nul-inside", std::string("\x04res:blob\0/../x", 15));
  WriteText("runtime_text", "utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // Little-endian UTF-16: h, i and the pair D83D DE00, which is the same character as the
  // four-byte one in the seed above.
  WriteText("runtime_text", "utf16", std::string("h\0i\0\x3D\xD8\x00\xDE", 8));
  WriteText("runtime_text", "wildcard", std::string("mscorlib.dll\0*.dll", 18));
  // A run of a's against eight stars and a final b. The text has no b, so the match must fail, and
  // a matcher that goes back to each star in turn has very many ways to try first.
  WriteText("runtime_text", "wildcard-stars", std::string("aaaaaaaaaaaaaaaaaaaaaaaaaaaa\0*a*a*a*a*a*a*a*b", 45));
  WriteText("runtime_text", "case", std::string("Assembly-CSharp\0assembly-csharp", 31));
  WriteText("runtime_text", "paths", std::string("/data/Managed/\0System.dll", 25));
  WriteShaderTextSeed("material", "_EMISSION FOG_EXP SHADOWS_SCREEN _NORMALMAP", "RenderType\nOpaque\nQueue\nGeometry");
  WriteShaderTextSeed("no-keywords", "", "LightMode\nShadowCaster\nIGNOREPROJECTOR\nTrue");
  std::string many;
  // Makes _KEYWORD_0 to _KEYWORD_139, all different, so that the keyword set is asked to take 140
  // names.
  for (int i = 0; i < 140; ++i) many += "_KEYWORD_" + std::to_string(i) + " ";
  WriteShaderTextSeed("past-the-limit", many, "DisableBatching\nLodFading\ndisablebatching\n");
  // Written as it stands and not through WriteShaderTextSeed, whose trip through the keyword set
  // could change the extra spaces that this seed is about.
  WriteText("shader_texts", "spaces", std::string("  FOG_EXP   _EMISSION \0lightmode\nVERTEX\n\n", 41));
  // Type names as the runtime writes them in the reflection and assembly-qualified formats.
  const std::string corlib = "mscorlib, Version=2.0.5.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e";
  WriteText("type_name", "nested", "Travik.Tests.Counter+Nested");
  WriteText("type_name", "generic", "System.Collections.Generic.List`1[System.Int32]");
  WriteText("type_name", "generic-in-generic",
            "System.Collections.Generic.List`1[[System.Collections.Generic.List`1[[System.Int32, " + corlib + "]], " +
                corlib + "]], " + corlib);
  // One name with several modifiers in a row: a pointer, an array, a two-dimensional array, an
  // array with a star for its bound, and a reference.
  WriteText("type_name", "modifiers", "System.Int32*[][,][*]&");
  WriteText("type_name", "assembly", corlib + ", PublicKey=00ff");
  // In the text itself a single backslash stands before the dot and the first plus, which makes
  // them part of the name; the second plus has none and separates a nested type.
  WriteText("type_name", "escaped", "N\\.A\\+B`2+C[X, [Y, Asm]]");
  // Last: it starts the managed runtime and a script manager, which no seed before it may see.
  WriteScriptFieldSeeds(argc == 4 ? std::filesystem::path(argv[3])
                                  : std::filesystem::path(argv[2]).parent_path() / "FieldData");
  return 0;
}
