#pragma once
// The native records behind the managed GUI style and rectangle offsets, with their serialized layout.
// The serialized order is not the memory order: the font size and style follow the font, before the
// alignment. Booleans serialize as "bool", and the texture and font are references held as instance IDs.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct RectOffset {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;

  static const char* GetTypeString() { return "RectOffset"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(left, "m_Left");
    transfer.Transfer(right, "m_Right");
    transfer.Transfer(top, "m_Top");
    transfer.Transfer(bottom, "m_Bottom");
  }
};

// A reference to a texture or a font, by instance ID; the GUI records name the referenced class
// themselves, since the texture and font classes live above this module.
template <const char* kTypeName>
struct GUIObjectReference {
  static constexpr bool kIsObjectReference = true;
  int32_t instanceID = 0;
  int32_t GetInstanceID() const { return instanceID; }
  void SetInstanceID(int32_t id) { instanceID = id; }
  static const char* GetTypeString() { return kTypeName; }
};
inline constexpr char kGUITextureReferenceType[] = "PPtr<Texture2D>";
inline constexpr char kGUIFontReferenceType[] = "PPtr<Font>";
using GUITextureReference = GUIObjectReference<kGUITextureReferenceType>;
using GUIFontReference = GUIObjectReference<kGUIFontReferenceType>;

// A style state's float colour: its four channels are plain parts of the colour.
struct GUIStyleTextColor {
  ColorRGBAf& color;
  static const char* GetTypeString() { return "ColorRGBA"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(color.r, "r", 1);
    transfer.Transfer(color.g, "g", 1);
    transfer.Transfer(color.b, "b", 1);
    transfer.Transfer(color.a, "a", 1);
  }
};

struct GUIStyleState {
  GUITextureReference background;
  ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 0.0f};

  static const char* GetTypeString() { return "GUIStyleState"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(background, "m_Background");
    GUIStyleTextColor color{textColor};
    transfer.Transfer(color, "m_TextColor", 0x200000);
  }
};

struct GUIStyle {
  EngineString name;
  GUIStyleState normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
  RectOffset border, margin, padding, overflow;
  GUIFontReference font;
  int32_t alignment = 0;
  bool wordWrap = false;
  bool richText = false;
  int32_t textClipping = 0;
  int32_t imagePosition = 0;
  Vector2f contentOffset{0.0f, 0.0f};
  int32_t unserialized[2] = {0, 0};
  float fixedWidth = 0.0f;
  float fixedHeight = 0.0f;
  int32_t fontSize = 0;
  int32_t fontStyle = 0;
  bool stretchWidth = false;
  bool stretchHeight = false;

  static const char* GetTypeString() { return "GUIStyle"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    transfer.Transfer(normal, "m_Normal");
    transfer.Transfer(hover, "m_Hover");
    transfer.Transfer(active, "m_Active");
    transfer.Transfer(focused, "m_Focused");
    transfer.Transfer(onNormal, "m_OnNormal");
    transfer.Transfer(onHover, "m_OnHover");
    transfer.Transfer(onActive, "m_OnActive");
    transfer.Transfer(onFocused, "m_OnFocused");
    transfer.Transfer(border, "m_Border");
    transfer.Transfer(margin, "m_Margin");
    transfer.Transfer(padding, "m_Padding");
    transfer.Transfer(overflow, "m_Overflow");
    transfer.Transfer(font, "m_Font");
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(fontStyle, "m_FontStyle");
    transfer.Transfer(alignment, "m_Alignment");
    transfer.Transfer(wordWrap, "m_WordWrap");
    transfer.Transfer(richText, "m_RichText");
    transfer.Align();
    transfer.Transfer(textClipping, "m_TextClipping");
    transfer.Transfer(imagePosition, "m_ImagePosition");
    transfer.Transfer(contentOffset, "m_ContentOffset", 0x200000);
    transfer.Transfer(fixedWidth, "m_FixedWidth");
    transfer.Transfer(fixedHeight, "m_FixedHeight");
    transfer.Transfer(stretchWidth, "m_StretchWidth");
    transfer.Transfer(stretchHeight, "m_StretchHeight");
    transfer.Align();
  }
};
