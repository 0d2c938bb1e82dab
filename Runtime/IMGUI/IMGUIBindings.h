#pragma once
// The natives of the GUI's utility classes: control IDs, hot and keyboard control, the copy buffer and
// the flags of the current GUI state (GUIUtility), its clip stack and matrix (GUIClip), and the fields
// of rectangle offsets (RectOffset). Registered by IMGUIBindings.inc; they work on the GUI state of the
// display whose event is being processed. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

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
