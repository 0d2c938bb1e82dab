/*
 * Setters, loading and a font refill lead into ApplyToMesh, which fetches a shared generated text
 * from the module, builds a matrix from anchor, alignment and size, and copies the transformed
 * result into the component's own mesh. SetupRenderer connects that mesh and a font material to
 * the MeshRenderer beside it. Both go through GetMesh, which finds the mesh by instance ID and
 * makes a new one when the lookup fails. The generated text belongs to the module's cache, so no
 * pointer to it is kept here.
 */
#include "Runtime/Text/TextMesh.h"

#include <cstring>
#include <string_view>

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace {

MeshRenderer* RendererOf(const TextMesh& text) {
  GameObject* gameObject = text.GetGameObjectPtr();
  return gameObject != nullptr
             ? static_cast<MeshRenderer*>(gameObject->QueryComponentByExactClassID(kClassIDMeshRenderer))
             : nullptr;
}

bool IsActive(const TextMesh& text) {
  GameObject* gameObject = text.GetGameObjectPtr();
  return gameObject != nullptr && gameObject->IsActive();
}

void HandleDidAddComponent(Object* receiver, int32_t, MessageData*) { static_cast<TextMesh*>(receiver)->SetupRenderer(); }

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(TextMesh)

TextMesh::TextMesh(MemLabel label, CreationMode mode) : Component(label, mode) {}

// Listening for added components lets a renderer that arrives after the text still receive the
// mesh.
void TextMesh::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDTextMesh, Messages::kOnDidAddComponent, &HandleDidAddComponent,
                                     kClassIDComponent);
}

// The mesh is looked up by ID, so one that is already gone is skipped.
void TextMesh::ReleaseBeforeDestroy() {
  if (Object* mesh = LookupObjectInMemory(m_MeshID)) DestroySingleObject(mesh);
  m_MeshID = 0;
  Super::ReleaseBeforeDestroy();
}

void TextMesh::Reset() {
  Super::Reset();
  m_OffsetZ = 0;
  m_CharacterSize = 1;
  m_Anchor = 0;
  m_Alignment = 0;
  m_LineSpacing = 1;
  m_TabSize = 4;
}

void TextMesh::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if (!IsActive(*this)) return;
  SetupRenderer();
  ApplyToMesh();
}

// The class is checked before the cast, since the stored ID could resolve to an object of another
// class; that case falls back to the default font too.
Font* TextMesh::GetFont() const {
  Object* object = PPtr<Object>(m_Font.GetInstanceID()).Resolve();
  if (object != nullptr && IsDerivedFrom(object->GetClassID(), kClassIDFont)) return static_cast<Font*>(object);
  return GetDefaultFont();
}

Mesh* TextMesh::GetMesh() {
  if (Object* existing = LookupObjectInMemory(m_MeshID)) return static_cast<Mesh*>(existing);
  auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
  if (mesh == nullptr) return nullptr;
  mesh->Reset();
  mesh->AfterLoad(0);
  mesh->SetHideFlags(61);
  m_MeshID = mesh->GetInstanceID();
  return mesh;
}

void TextMesh::SetupRenderer() {
  if (!IsActive(*this)) return;
  MeshRenderer* renderer = RendererOf(*this);
  if (renderer == nullptr) return;
  Mesh* mesh = GetMesh();
  renderer->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
  // A first material that resolves is left alone.
  if (renderer->GetMaterialCount() > 0 && PPtr<Object>(renderer->GetMaterial(0)).Resolve() == nullptr)
    if (const Font* font = GetFont()) renderer->SetMaterial(font->m_DefaultMaterial.GetInstanceID(), 0);
}

void TextMesh::ApplyToMesh() {
  TextRendering::ITextRendering* module = GetITextRendering();
  Mesh* mesh = GetMesh();
  if (module == nullptr || mesh == nullptr) return;
  const UTF16String text(m_Text.view());
  Font* font = GetFont();
  TextMeshGenerator* generator =
      module->GetTextMeshGenerator(text.data, text.length, font, m_Anchor, m_Alignment, m_RichText, false, m_Color,
                                   m_FontSize, 0, m_TabSize, m_LineSpacing, 1, static_cast<uint32_t>(m_FontStyle));
  // With no generated mesh, as when no font resolves, the owned mesh keeps its earlier content.
  if (generator == nullptr || generator->GetMesh() == nullptr) return;
  const Rectf& bounds = generator->GetBounds();
  const float w = bounds.width, h = bounds.height;
  // The negative width and doubled height make the anchor offsets come out as 0, -w/2 or -w across
  // and 0, h/2 or h down: for w = 10, h = 4 and anchor 4 the offset is (-5, 2).
  const Vector2f offset = generator->GetTextOffset(Rectf(0, 0, -w, 2 * h));
  float x = offset.x;
  // Centred lines span -w/2 to w/2 and right-aligned ones -w to 0, so this shift brings the
  // block's left edge to 0 before the anchor moves it. The example, centred, gets x = -5 + 5 = 0.
  if (m_Alignment == 1) x += w / 2;
  else if (m_Alignment == 2) x += w;
  const float y = offset.y;
  const float s = m_CharacterSize * (font != nullptr ? font->m_PixelScale : 1.0f);
  Matrix4x4f matrix;
  // The offset is in layout units and takes the scale s; m_OffsetZ goes in unscaled.
  matrix.SetTranslate(Vector3f(x * s, y * s, m_OffsetZ));
  // The negative y scale turns the layout's downward y upward.
  matrix.Scale(Vector3f(s, -s, s));
  const Mesh& source = *generator->GetMesh();
  mesh->CopyTransformed(source, matrix);
  AABB box;
  TransformAABB(source.GetLocalAABB(), matrix, box);
  mesh->SetLocalAABB(box);
  if (MeshRenderer* renderer = RendererOf(*this)) renderer->SetSharedMesh(mesh->GetInstanceID());
}

void TextMesh::SetText(const char* utf8) {
  const std::string_view value = utf8 != nullptr ? std::string_view(utf8) : std::string_view();
  if (value == m_Text.view()) return;
  m_Text = value;
  ApplyToMesh();
}

void TextMesh::SetFont(int32_t fontInstanceID) {
  if (m_Font.GetInstanceID() == fontInstanceID) return;
  m_Font.SetInstanceID(fontInstanceID);
  ApplyToMesh();
}

void TextMesh::SetAnchor(int32_t anchor) {
  if (m_Anchor == anchor) return;
  m_Anchor = static_cast<int16_t>(anchor);
  ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size) {
  if (m_CharacterSize == size) return;
  m_CharacterSize = size;
  ApplyToMesh();
}

void ReapplyAllTextMeshes() {
  dynamic_array<Object*> texts(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDTextMesh, texts, false);
  for (Object* text : texts) static_cast<TextMesh*>(text)->ApplyToMesh();
}
