#pragma once
// A component that turns a text into a mesh drawn by the MeshRenderer of its game object: 3D text in the
// world. It asks the text rendering module for the shared generated text, copies that mesh into one of
// its own (scaled by the character size and the font's pixel scale, placed by the anchor, y up) and gives
// it to the renderer.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/NamedPPtr.h"

class Font;
class Mesh;

class TextMesh : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDTextMesh;
  static constexpr int kSerializedVersion = 3;

  TextMesh(MemLabel label, CreationMode mode);
  int GetClassID() const override { return kClassIDTextMesh; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  // Lays the text out again from the fields and rebuilds the owned mesh.
  void ApplyToMesh();
  // Gives the renderer the owned mesh, and the font's default material when its first slot is empty.
  void SetupRenderer();
  // m_Font when it resolves, else the built-in default font (null when that is missing too).
  Font* GetFont() const;
  // Created on first use (and again when something else destroyed it).
  Mesh* GetMesh();

  // Each stores the value and lays the text out again only when it changed.
  void SetText(const char* utf8);
  void SetFont(int32_t fontInstanceID);
  void SetAnchor(int32_t anchor);
  void SetCharacterSize(float size);

  EngineString m_Text;
  float m_OffsetZ = 0;
  float m_CharacterSize = 1;
  float m_LineSpacing = 1;
  int16_t m_Anchor = 0;
  int16_t m_Alignment = 0;
  float m_TabSize = 4;
  int32_t m_FontSize = 0;
  int32_t m_FontStyle = 0;
  bool m_RichText = true;
  NamedPPtr<"PPtr<Font>"> m_Font;
  ColorRGBA32 m_Color{255, 255, 255, 255};

 private:
  // By ID: the engine's shut-down destroys every object, the mesh perhaps before its owner.
  int32_t m_MeshID = 0;
};

// Lays every loaded TextMesh out again (a dynamic font's refill invalidated their glyphs).
void ReapplyAllTextMeshes();

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Text, "m_Text");
  transfer.Align();
  transfer.Transfer(m_OffsetZ, "m_OffsetZ");
  transfer.Transfer(m_CharacterSize, "m_CharacterSize");
  transfer.Transfer(m_LineSpacing, "m_LineSpacing");
  transfer.Transfer(m_Anchor, "m_Anchor");
  transfer.Transfer(m_Alignment, "m_Alignment");
  transfer.Transfer(m_TabSize, "m_TabSize");
  transfer.Transfer(m_FontSize, "m_FontSize");
  transfer.Transfer(m_FontStyle, "m_FontStyle");
  transfer.Transfer(m_RichText, "m_RichText");
  transfer.Align();
  transfer.Transfer(m_Font, "m_Font");
  transfer.Transfer(m_Color, "m_Color");
}
