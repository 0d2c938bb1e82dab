/*
 * Passes the twenty built-in styles of a skin, then its custom ones, to the style cleanup binding,
 * leaving out empty slots; the managed skin and style objects themselves stay.
 */
#pragma once
// Frees the native records of a loaded skin's styles: no collection runs their finalizers in the tests.
#include "OrvexEngine.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace gui_skin_records {

// The skin must not be null, as its fields are read at once. Call it after the last look at any
// style's record.
inline void Release(OrvexEngine_GUISkin_o* skin) {
  OrvexEngine_GUIStyle_o* styles[] = {skin->m_box, skin->m_button, skin->m_toggle, skin->m_label, skin->m_textField, skin->m_textArea,
                                      skin->m_window, skin->m_horizontalSlider, skin->m_horizontalSliderThumb, skin->m_verticalSlider,
                                      skin->m_verticalSliderThumb, skin->m_horizontalScrollbar, skin->m_horizontalScrollbarThumb,
                                      skin->m_horizontalScrollbarLeftButton, skin->m_horizontalScrollbarRightButton,
                                      skin->m_verticalScrollbar, skin->m_verticalScrollbarThumb, skin->m_verticalScrollbarUpButton,
                                      skin->m_verticalScrollbarDownButton, skin->m_ScrollView};
  for (OrvexEngine_GUIStyle_o* style : styles)
    if (style != nullptr) GUIStyle_CUSTOM_Cleanup(reinterpret_cast<ScriptingObjectPtr>(style));
  // A skin may have no custom array at all, and an array may hold null elements; both are passed
  // over.
  if (skin->m_CustomStyles != nullptr)
    for (uint32_t i = 0; i < ScriptingArrayGetLength(skin->m_CustomStyles); ++i)
      if (ScriptingObjectPtr style = ScriptingArrayGetObjectAt(skin->m_CustomStyles, static_cast<int>(i))) GUIStyle_CUSTOM_Cleanup(style);
}

}  // namespace gui_skin_records
