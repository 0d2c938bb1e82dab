// The input field scene's probe. Start selects the field through the current event system; each Update
// prints "field: update <n> text '<content>' focused <0|1> keyboard '<text>'" (the keyboard's text, or
// '-' without one). In update 5 it prints the caret's mesh, in update 7 (after selecting characters 1 to
// 3 in update 6) the selection's: "geometry: <json>" with the positions, the first shown character, the
// caret width, the label's pixels per unit, rect and pivot, its layout's characters and lines, and the
// mesh's vertices, for a model to redraw.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "TravikApi.h"

namespace {

std::string Utf8(TravikString* s) {
  std::string out;
  if (s == nullptr) return out;
  const char16_t* units = travik_string_chars(s);
  for (int32_t i = 0; i < travik_string_length(s); ++i) out.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
  return out;
}

void PrintGeometry(OrvexEngine_UI_InputField_o* field) {
  OrvexEngine_UI_Text_o* text = field->m_TextComponent;
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_Text_get_cachedTextGenerator(text, nullptr);
  auto* rectTransform = OrvexEngine_UI_Graphic_get_rectTransform(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(text), nullptr);
  const OrvexEngine_Rect_t rect = OrvexEngine_RectTransform_get_rect(rectTransform, nullptr);
  const OrvexEngine_Vector2_t pivot = OrvexEngine_RectTransform_get_pivot(rectTransform, nullptr);
  std::printf("geometry: {\"anchor\": %d, \"focus\": %d, \"drawStart\": %d, \"caretWidth\": %d, \"ppu\": %.9g, \"rect\": [%.9g, %.9g, %.9g, %.9g], "
              "\"pivot\": [%.9g, %.9g], \"chars\": [",
              field->m_CaretPosition, field->m_CaretSelectPosition, field->m_DrawStart, field->m_CaretWidth,
              OrvexEngine_UI_Text_get_pixelsPerUnit(text, nullptr), rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height, pivot.x, pivot.y);
  const int32_t chars = OrvexEngine_TextGenerator_get_characterCount(gen, nullptr);
  const auto* charInfo = static_cast<OrvexEngine_UICharInfo_t*>(TravikArrayElements(OrvexEngine_TextGenerator_get_characters(gen, nullptr)->_items));
  for (int32_t i = 0; i < chars; ++i) std::printf("%s[%.9g, %.9g]", i ? ", " : "", charInfo[i].cursorPos.x, charInfo[i].charWidth);
  std::printf("], \"lines\": [");
  const int32_t lines = OrvexEngine_TextGenerator_get_lineCount(gen, nullptr);
  const auto* lineInfo = static_cast<OrvexEngine_UILineInfo_t*>(TravikArrayElements(OrvexEngine_TextGenerator_get_lines(gen, nullptr)->_items));
  for (int32_t i = 0; i < lines; ++i) std::printf("%s[%d, %.9g, %d]", i ? ", " : "", lineInfo[i].startCharIdx, lineInfo[i].topY, lineInfo[i].height);
  std::printf("], \"visible\": %d, \"mesh\": [", OrvexEngine_TextGenerator_get_characterCountVisible(gen, nullptr));
  TravikArray* vertices = field->m_Mesh != nullptr ? OrvexEngine_Mesh_get_vertices(field->m_Mesh, nullptr) : nullptr;
  const int32_t count = vertices != nullptr ? static_cast<int32_t>(travik_array_length(vertices)) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const OrvexEngine_Vector3_t& v = static_cast<OrvexEngine_Vector3_t*>(TravikArrayElements(vertices))[i];
    std::printf("%s%.9g, %.9g", i ? ", " : "", v.x, v.y);
  }
  std::printf("], \"caretObject\": %d}\n", field->m_CaretRect != nullptr ? 1 : 0);
}

}  // namespace

void Match_FieldProbe_Start(Match_FieldProbe_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_o* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
  if (system == nullptr || self->field == nullptr) {
    std::printf("field: no event system or field\n");
    std::fflush(stdout);
    return;
  }
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(
      system, OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(self->field), nullptr), nullptr);
  std::printf("field: selected\n");
  std::fflush(stdout);
}

void Match_FieldProbe_Update(Match_FieldProbe_o* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_o* field = self->field;
  if (field == nullptr) return;
  const int32_t update = self->m_Updates++;
  const std::string keyboard = field->m_Keyboard != nullptr ? Utf8(OrvexEngine_TouchScreenKeyboard_get_text(field->m_Keyboard, nullptr)) : "-";
  std::printf("field: update %d text '%s' focused %d keyboard '%s'\n", update, Utf8(field->m_Text).c_str(), field->m_AllowInput ? 1 : 0,
              keyboard.c_str());
  if (update == 5 || update == 7) PrintGeometry(field);
  if (update == 6) {
    OrvexEngine_UI_InputField_set_selectionAnchorPosition(field, 1, nullptr);
    OrvexEngine_UI_InputField_set_selectionFocusPosition(field, 3, nullptr);
    OrvexEngine_UI_InputField_ForceLabelUpdate(field, nullptr);
  }
  std::fflush(stdout);
}
