#pragma once
// Colour strings of rich-text markup: "#" with 3, 4, 6 or 8 hex digits, or one of the named colours.
#include "Runtime/Foundation/Math/Color.h"

// Out is set to opaque white first and stays so on failure, so a caller that ignores the result still
// draws visible text. Names compare without regard to ASCII case. A null text fails.
bool ParseHtmlColor(const char* text, ColorRGBA32& out);
