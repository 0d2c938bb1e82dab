#pragma once
// The looks of a toolbar's buttons: the skin in use's styles named after the toolbar's style for its first,
// middle and last buttons, each falling back to the style or the middle look. The toolbar draws with them
// and its layout form measures with them, so both find them here.
#include "OrvexEngine.h"

namespace orvex_engine {

struct ToolbarStyles {
  OrvexEngine_GUIStyle_o* style;  // the one given, or the skin's button style for null
  OrvexEngine_GUIStyle_o* first;
  OrvexEngine_GUIStyle_o* middle;
  OrvexEngine_GUIStyle_o* last;
};

ToolbarStyles FindToolbarStyles(OrvexEngine_GUIStyle_o* style);

}  // namespace orvex_engine
