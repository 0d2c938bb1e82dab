#pragma once
// What one UI graphic wants drawn: materials, a colour, a clipping rectangle and a cull flag. It draws
// nothing itself; every change sets dirty bits that the owning canvas copies into its element records
// once per frame. Only the Component part is stored. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/UI/CanvasElements.h"

class Canvas;
class Mesh;
class Texture;
class SharedMeshData;

class CanvasRenderer : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDCanvasRenderer;

  // The dirty bits.
  enum : uint16_t {
    kDirtyWorldBounds = 0x001,
    kDirtyTransform = 0x002,
    kDirtyLocalBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipping = 0x010,
    kDirtyMesh = 0x020,
    kDirtyColor = 0x040,
    kDirtyGroupAlpha = 0x080,
    kDirtyElementIndex = 0x100,
    kDirtyCull = 0x200,
    kDirtyWhileInactive = 0x400,
    kDirtyAffectsBatches = 0x800,
  };

  CanvasRenderer(MemLabel label, CreationMode mode);
  ~CanvasRenderer() override;

  int GetClassID() const override { return kClassIDCanvasRenderer; }
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void ReleaseBeforeDestroy() override;
  void WillDestroyGameObject() override;
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  // Registers the message handlers.
  static void InitializeClass();

  // Takes a reference on the mesh's shared data and copies every submesh record; a mesh with more than 8
  // submeshes logs a warning, the extra ones are never drawn. Null drops the mesh.
  void SetMesh(Mesh* mesh);
  const SharedMeshData* GetMeshData() const { return m_MeshData; }
  const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
  const Vector3f& GetLocalBoundsMin() const { return m_LocalMin; }
  const Vector3f& GetLocalBoundsMax() const { return m_LocalMax; }

  const ColorRGBAf& GetColor() const { return m_Color; }
  // Marks even an unchanged colour: the managed graphic relies on it to force a regeneration.
  void SetColor(const ColorRGBAf& color);
  int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
  void SetMaterialCount(int32_t count);
  // An index outside the list logs "Failed setting material. Index is out of bounds." and changes nothing.
  void SetMaterial(int32_t materialID, int32_t index);
  int32_t GetMaterial(int32_t index) const { return m_Materials[index]; }
  int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterials.size()); }
  void SetPopMaterialCount(int32_t count);
  void SetPopMaterial(int32_t materialID, int32_t index);
  void EnableRectClipping(const Rectf& rect);
  void DisableRectClipping();
  bool GetCull() const { return m_Cull; }
  void SetCull(bool cull);
  // Stores the texture's ID, texel sizes and data size and whether it holds alpha only; marks only when
  // the ID or the alpha-only flag changed.
  void SetTexture(Texture* texture);
  int32_t GetTextureID() const { return m_TextureID; }
  bool GetHasPopInstruction() const { return m_HasPopInstruction; }
  // A changed flag makes the canvas rebuild its element list (the pop slot follows the subtree).
  void SetHasPopInstruction(bool value);
  // Removes the mesh, materials and texture and puts the colour back to white.
  void Clear();

  Canvas* GetCanvas() const { return m_Canvas; }
  // The render order of the main slot, or -1 when it is not attached.
  int32_t GetAbsoluteDepth() const { return m_MainSlot.store != nullptr ? m_MainSlot.renderOrder : -1; }
  const CanvasElementSlot& GetMainSlot() const { return m_MainSlot; }
  const CanvasElementSlot& GetPopSlot() const { return m_PopSlot; }

  // The canvas's rebuild attaches the main slot (pop false) or the pop slot.
  void AttachToCanvas(Canvas& canvas, bool pop);
  // Leaves both slots and the dirty set, and clears the renderer.
  void Detach();
  // "OnCanvasHierarchyChanged": the canvases up the chain rebuild; the renderer forgets its canvas.
  void DetachFromCanvas();
  void OnTransformChanged(int32_t mask);
  void OnCanvasGroupChanged();
  void MarkForRecheck() { m_Recheck = true; }
  // Copies the pending parts into the element records of the attached slots.
  void SyncToElements();

  uint16_t GetDirtyBits() const { return m_DirtyBits; }
  // Bits 0x001, 0x002, 0x004 or 0x400 pending.
  bool HasMoved() const { return (m_DirtyBits & 0x407) != 0; }
  void ClearDirtyBits() { m_DirtyBits = 0; }
  void MarkDirty(uint16_t bits) { m_DirtyBits |= bits; }

 private:
  static void SetMaterialIn(dynamic_array<int32_t>& list, int32_t materialID, int32_t index, uint16_t& bits);
  // Records the renderer in its canvas's dirty set.
  void RecordDirty();
  void SetCanvas(Canvas* canvas);
  // Whether the renderer still needs marking after a parent change.
  bool FindCanvas();
  void UpdateTotals();
  void SyncTarget(CanvasElement& element, const CanvasElementSlot& slot, const dynamic_array<int32_t>& materials,
                  uint16_t bits);

  ColorRGBAf m_Color;
  SharedMeshData* m_MeshData = nullptr;
  Vector3f m_LocalMin, m_LocalMax;
  dynamic_array<SubMesh> m_SubMeshes;
  dynamic_array<int32_t> m_Materials;
  dynamic_array<int32_t> m_PopMaterials;
  int32_t m_TextureID = 0;
  float m_TexelSizeX = 0, m_TexelSizeY = 0, m_TextureWidth = 0, m_TextureHeight = 0;
  bool m_AlphaOnlyTexture = false;
  uint16_t m_DirtyBits = 0;
  bool m_Cull = false;
  bool m_RectClipping = false;
  Rectf m_ClipRect{0.0f, 0.0f, 0.0f, 0.0f};
  bool m_HasPopInstruction = false;
  bool m_Recheck = false;
  // Set while the renderer leaves its canvas: nothing it clears then is handed to the canvas manager.
  bool m_Detaching = false;
  Canvas* m_Canvas = nullptr;
  int32_t m_ReportedVertices = 0, m_ReportedIndices = 0;
  CanvasElementSlot m_MainSlot, m_PopSlot;
};
