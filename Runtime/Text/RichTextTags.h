#pragma once
// The rich-text markup of laid-out text: bold, italic, colour, size, material and image-quad tags, found
// in a UTF-16 text and checked for balance. Tag values come from text (scripts, stored strings), so
// numbers are read as digits only and saturate instead of overflowing.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"

enum RichTextTagKind : int32_t {
  kTagBold = 1,
  kTagItalic = 2,
  kTagColor = 4,
  kTagSize = 8,
  kTagMaterial = 0x10,
  kTagQuad = 0x20,
  kTagClosing = 0x8000,
};

struct RichTextTag {
  int32_t start = 0;   // index of the '<'
  int32_t length = 0;  // '<' through '>'; 0 for the record that closes a quad
  ColorRGBA32 color{255, 255, 255, 255};
  int32_t size = 0;
  int32_t material = 0;
  float x = 0, y = 0, width = 1, height = 1;  // a quad's image rectangle in texture coordinates
  int32_t kind = 0;
};

// The tags of the text in order; empty when they do not balance, so the text is laid out as written.
dynamic_array<RichTextTag> ParseRichTextTags(const uint16_t* text, int32_t length);

// One entry of the format stack that tags build while text is laid out; the bottom entry holds the text's
// own style, colour and size, and material 0.
struct TextFormat {
  uint32_t style = 0;
  ColorRGBA32 color{255, 255, 255, 255};
  int32_t size = 0;
  int32_t material = 0;
};

// A closing tag pops (never the bottom entry); an opening one pushes a copy of the top with what it sets.
void PushFormat(dynamic_array<TextFormat>& stack, const RichTextTag& tag);

// The leading decimal digits of a tag value (0 when none; no sign is read), saturated at the int range.
int32_t ParseTagDigits(const char* text);
