#pragma once
// The natives of the GUI's utility classes: control IDs, hot and keyboard control, the copy buffer and
// the flags of the current GUI state (GUIUtility), its clip stack and matrix (GUIClip), and the fields
// of rectangle offsets (RectOffset). Registered by IMGUIBindings.inc; they work on the GUI state of the
// display whose event is being processed. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ColorRGBAf;
struct Matrix4x4f;
struct Rectf;
struct Vector2f;

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint();
int32_t GUIUtility_CUSTOM_GetControlID(int32_t hint, int32_t focusType);
int32_t GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf* rect);
int32_t GUIUtility_CUSTOM_Internal_GetHotControl();
void GUIUtility_CUSTOM_Internal_SetHotControl(int32_t value);
int32_t GUIUtility_Get_Custom_PropKeyboardControl();
void GUIUtility_Set_Custom_PropKeyboardControl(int32_t value);
// A process-wide text; no system pasteboard is involved.
ScriptingStringPtr GUIUtility_Get_Custom_PropSystemCopyBuffer();
void GUIUtility_Set_Custom_PropSystemCopyBuffer(ScriptingStringPtr value);
void GUIUtility_CUSTOM_Internal_ExitGUI();
// The built-in skin whatever the skin mode; null when the built-in file has none.
ScriptingObjectPtr GUIUtility_CUSTOM_Internal_GetDefaultSkin(int32_t skinMode);
int32_t GUIUtility_CUSTOM_Internal_GetGUIDepth();
bool GUIUtility_Get_Custom_PropMouseUsed();
void GUIUtility_Set_Custom_PropMouseUsed(bool value);
void GUIUtility_Set_Custom_PropTextFieldInput(bool value);

void GUIClip_CUSTOM_INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset,
                                       const Vector2f* renderOffset, bool resetOffset);
void GUIClip_CUSTOM_Pop();
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f* point);
void GUIClip_CUSTOM_INTERNAL_CALL_GetMatrix(Matrix4x4f* matrix);
void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix);

// A null object or an unbound (disposed) one raises a null-reference exception "GetRef".
int32_t RectOffset_Get_Custom_PropLeft(ScriptingObjectPtr self);
void RectOffset_Set_Custom_PropLeft(ScriptingObjectPtr self, int32_t value);
int32_t RectOffset_Get_Custom_PropRight(ScriptingObjectPtr self);
void RectOffset_Set_Custom_PropRight(ScriptingObjectPtr self, int32_t value);
int32_t RectOffset_Get_Custom_PropTop(ScriptingObjectPtr self);
void RectOffset_Set_Custom_PropTop(ScriptingObjectPtr self, int32_t value);
int32_t RectOffset_Get_Custom_PropBottom(ScriptingObjectPtr self);
void RectOffset_Set_Custom_PropBottom(ScriptingObjectPtr self, int32_t value);
int32_t RectOffset_Get_Custom_PropHorizontal(ScriptingObjectPtr self);
int32_t RectOffset_Get_Custom_PropVertical(ScriptingObjectPtr self);
// The rectangle grown by the offsets, and shrunk by them; in float.
void RectOffset_CUSTOM_INTERNAL_CALL_Add(ScriptingObjectPtr self, const Rectf* rect, Rectf* out);
void RectOffset_CUSTOM_INTERNAL_CALL_Remove(ScriptingObjectPtr self, const Rectf* rect, Rectf* out);

// Event: the managed event holds its InputEvent's address in its first field. Calls that need a GUI
// state take the one of the event's own display (out of range: display 0).
void Event_CUSTOM_Init(ScriptingObjectPtr self, int32_t displayIndex);
void Event_CUSTOM_Cleanup(ScriptingObjectPtr self);
// Frees the records of managed events still alive (the master event lives in a static field), after the
// managed side has forgotten the current event and the text editor's key table; the GUI module's
// shut-down calls it. A managed event cleaned up later only forgets its record.
void ReleaseManagedGUIEventRecords();
int32_t Event_Get_Custom_PropRawType(ScriptingObjectPtr self);
int32_t Event_Get_Custom_PropType(ScriptingObjectPtr self);
void Event_Set_Custom_PropType(ScriptingObjectPtr self, int32_t type);
int32_t Event_CUSTOM_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID);
void Event_CUSTOM_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f* out);
void Event_CUSTOM_Internal_GetMouseDelta(ScriptingObjectPtr self, Vector2f* out);
int32_t Event_Get_Custom_PropModifiers(ScriptingObjectPtr self);
void Event_Set_Custom_PropModifiers(ScriptingObjectPtr self, int32_t modifiers);
int32_t Event_Get_Custom_PropClickCount(ScriptingObjectPtr self);
uint16_t Event_Get_Custom_PropCharacter(ScriptingObjectPtr self);
void Event_Set_Custom_PropCharacter(ScriptingObjectPtr self, uint16_t character);
ScriptingStringPtr Event_Get_Custom_PropCommandName(ScriptingObjectPtr self);
int32_t Event_Get_Custom_PropKeyCode(ScriptingObjectPtr self);
void Event_Set_Custom_PropKeyCode(ScriptingObjectPtr self, int32_t keyCode);
// The record becomes the GUI state's current event (of the record's own display); null does nothing.
void Event_CUSTOM_Internal_SetNativeEvent(ScriptingObjectPtr self, void* nativeEvent);
void Event_Set_Custom_PropDisplayIndex(ScriptingObjectPtr self, int32_t displayIndex);
void Event_CUSTOM_Use(ScriptingObjectPtr self);
// The front of the GUI event queue into this event; false, and the event unchanged, when it is empty.
bool Event_CUSTOM_PopEvent(ScriptingObjectPtr self);

// GUI: the current GUI state's tints and flags, named controls.
void GUI_CUSTOM_INTERNAL_get_color(ColorRGBAf* out);
void GUI_CUSTOM_INTERNAL_set_color(const ColorRGBAf* value);
void GUI_CUSTOM_INTERNAL_set_contentColor(const ColorRGBAf* value);
bool GUI_Get_Custom_PropChanged();
void GUI_Set_Custom_PropChanged(bool value);
bool GUI_Get_Custom_PropEnabled();
void GUI_Set_Custom_PropEnabled(bool value);
void GUI_CUSTOM_Internal_SetTooltip(ScriptingStringPtr tooltip);
void GUI_CUSTOM_SetNextControlName(ScriptingStringPtr name);
void GUI_CUSTOM_FocusControl(ScriptingStringPtr name);
bool GUI_Get_Custom_PropUsePageScrollbars();
void GUI_CUSTOM_InternalRepaintEditorWindow();
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed();
// Seconds of real time at the current display's last press, release or key.
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset();

// GUIStyle: the managed style holds its native style's address in its first field; a null object or
// record raises "GetRef". Booleans are stored as 0 or 1.
#define ORVEX_GUISTYLE_ACCESSORS(Name, Type)                    \
  Type GUIStyle_Get_Custom_Prop##Name(ScriptingObjectPtr self); \
  void GUIStyle_Set_Custom_Prop##Name(ScriptingObjectPtr self, Type value);
ORVEX_GUISTYLE_ACCESSORS(ImagePosition, int32_t)
ORVEX_GUISTYLE_ACCESSORS(Alignment, int32_t)
ORVEX_GUISTYLE_ACCESSORS(WordWrap, bool)
ORVEX_GUISTYLE_ACCESSORS(Clipping, int32_t)
ORVEX_GUISTYLE_ACCESSORS(FixedWidth, float)
ORVEX_GUISTYLE_ACCESSORS(FixedHeight, float)
ORVEX_GUISTYLE_ACCESSORS(StretchWidth, bool)
ORVEX_GUISTYLE_ACCESSORS(StretchHeight, bool)
ORVEX_GUISTYLE_ACCESSORS(FontSize, int32_t)
ORVEX_GUISTYLE_ACCESSORS(FontStyle, int32_t)
ORVEX_GUISTYLE_ACCESSORS(RichText, bool)
#undef ORVEX_GUISTYLE_ACCESSORS
void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(ScriptingObjectPtr self, Vector2f* out);
void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(ScriptingObjectPtr self, const Vector2f* value);
ScriptingStringPtr GUIStyle_Get_Custom_PropName(ScriptingObjectPtr self);
void GUIStyle_Set_Custom_PropName(ScriptingObjectPtr self, ScriptingStringPtr value);
// A copy of the other style's record as this style's.
void GUIStyle_CUSTOM_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other);
// Addresses inside the style: state 0 normal to 7 on focused; offset 0 border, 1 margin, 2 padding, 3
// overflow. An index out of range raises an argument exception.
void* GUIStyle_CUSTOM_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index);
void* GUIStyle_CUSTOM_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index);
// Copies the four values of the record at the address into offset i.
void GUIStyle_CUSTOM_AssignRectOffset(ScriptingObjectPtr self, int32_t index, void* offset);

// The controls and measures of GUIStyle and GUI. A managed GUIContent is read into one of two shared
// native records (the second only for prefix labels, so that both can be alive at once); a null one logs
// "GUIContent is null. Use GUIContent.none." and reads as empty. IntPtr arguments are native styles.
struct GUIContent;
struct GUIStyleState;
// The shared record filled from the managed content (fields m_Text, m_Image, m_Tooltip); its texts borrow
// the managed strings' characters and are valid only during the call that converted them.
GUIContent& GUIContentFromManaged(ScriptingObjectPtr content, bool prefixLabel = false);

// The blocks the managed drawing calls pass by reference.
struct GUIDrawArguments {
  void* style;
  float x, y, width, height;
  int32_t isHover, isActive, on, hasKeyboardFocus;
};
struct GUIDrawWithTextSelectionArguments {
  void* style;
  float x, y, width, height;
  int32_t firstSelectedCharacter, lastSelectedCharacter;
  float cursorColor[4];
  float selectionColor[4];
  int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

void GUI_CUSTOM_INTERNAL_CALL_DoLabel(const Rectf* position, ScriptingObjectPtr content, void* style);
bool GUI_CUSTOM_INTERNAL_CALL_DoButton(const Rectf* position, ScriptingObjectPtr content, void* style);
bool GUI_CUSTOM_INTERNAL_CALL_DoToggle(const Rectf* position, int32_t id, bool value, ScriptingObjectPtr content,
                                       void* style);
ScriptingObjectPtr GUI_Get_Custom_PropBlendMaterial();
ScriptingObjectPtr GUI_Get_Custom_PropBlitMaterial();
// Never modal from scripts; the style and skin are the managed objects (the style's record frames the window).
void GUI_CUSTOM_INTERNAL_CALL_DoWindow(int32_t id, const Rectf* clientRect, ScriptingObjectPtr function,
                                       ScriptingObjectPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin,
                                       bool forceRectOnLayout, Rectf* out);
void GUI_CUSTOM_INTERNAL_CALL_DragWindow(const Rectf* position);
void GUI_CUSTOM_FocusWindow(int32_t id);
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, Rectf* out);
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const Rectf* rect);

void GUIStyle_CUSTOM_AssignStyleState(ScriptingObjectPtr self, int32_t index, void* state);
void GUIStyle_CUSTOM_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font);
ScriptingObjectPtr GUIStyle_CUSTOM_GetFontInternal(ScriptingObjectPtr self);
// Loading threads: only a font already in memory.
ScriptingObjectPtr GUIStyle_CUSTOM_GetFontInternalDuringLoadingThread(ScriptingObjectPtr self);
float GUIStyle_CUSTOM_Internal_GetLineHeight(void* style);
void GUIStyle_CUSTOM_Internal_Draw(ScriptingObjectPtr content, const GUIDrawArguments* arguments);
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                  int32_t controlID, bool on);
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* position,
                                                            ScriptingObjectPtr content, int32_t controlID, bool on);
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                       int32_t index, const ColorRGBAf* cursorColor);
void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(ScriptingObjectPtr content,
                                                    const GUIDrawWithTextSelectionArguments* arguments);
void GUIStyle_CUSTOM_SetDefaultFont(ScriptingObjectPtr font);
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position,
                                                                   ScriptingObjectPtr content, int32_t index,
                                                                   Vector2f* out);
int32_t GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* position,
                                                                    ScriptingObjectPtr content, const Vector2f* point);
int32_t GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptingStringPtr text, float width);
void GUIStyle_CUSTOM_Internal_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* out);
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* style, ScriptingObjectPtr content,
                                                                    const Vector2f* maximum, Vector2f* out);
float GUIStyle_CUSTOM_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width);
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth,
                                              float* maxWidth);
void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr self, Vector2f* out);
void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, const Vector2f* value);

// GUIStyleState: its own record, or one inside a style. Setters on an unbound state do nothing.
void GUIStyleState_CUSTOM_Init(ScriptingObjectPtr self);
void GUIStyleState_CUSTOM_Cleanup(ScriptingObjectPtr self);
void GUIStyleState_CUSTOM_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture);
ScriptingObjectPtr GUIStyleState_CUSTOM_GetBackgroundInternal(ScriptingObjectPtr self);
ScriptingObjectPtr GUIStyleState_CUSTOM_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr self);
void GUIStyleState_CUSTOM_INTERNAL_set_textColor(ScriptingObjectPtr self, const ColorRGBAf* value);

// The legacy screen-space elements. A null element raises a null-reference exception; a null camera
// hit-tests over the whole screen.
struct Vector3f;
bool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition,
                                             ScriptingObjectPtr camera);
void GUITexture_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out);
void GUITexture_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value);
ScriptingObjectPtr GUITexture_Get_Custom_PropTexture(ScriptingObjectPtr self);
void GUITexture_Set_Custom_PropTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void GUITexture_CUSTOM_INTERNAL_get_pixelInset(ScriptingObjectPtr self, Rectf* out);
void GUITexture_CUSTOM_INTERNAL_set_pixelInset(ScriptingObjectPtr self, const Rectf* value);
ScriptingObjectPtr GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition);
