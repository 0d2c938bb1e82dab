/*
 * Wraps the engine's calls in short inline helpers, so that an effect's render step reads as a run
 * of allocate, blit and release. Checked turns a null pointer into a managed null-reference
 * exception, and the size, format and filter helpers go through it; the blit and release helpers
 * pass their pointers on as they are. A texture from Temporary or BilinearTemporary belongs to the
 * caller, who hands it back with Release once the last blit that reads it has been issued. Alive
 * is the test to make before using or destroying a material.
 */
#pragma once
// What the image effects' bodies share: the engine's truth test, the text form of an engine object, the
// temporaries and blits of the render steps, and the fixed numbers the engine's enumerations stand for.
#include <cstdint>

#include "EventCalls.h"
#include "ImageEffects.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Exception.h"

namespace image_effects {

using RT = OrvexEngine_RenderTexture_o;
using Mat = OrvexEngine_Material_o;
using V2 = OrvexEngine_Vector2_t;
using V4 = OrvexEngine_Vector4_t;

constexpr int32_t kFormatDepth = 1;
constexpr int32_t kFormatHalfARGB = 2;
constexpr int32_t kFormatDefault = 7;
constexpr int32_t kFormatARGB32 = 5;
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kWrapClamp = 1;
// Blur offsets in 1/512 units.
constexpr float kUnit = 1.0f / 512.0f;
// Not saved, kept from unloading; and also hidden.
constexpr int32_t kHideAndDontSave = 52;
// 61 is 52 with the bits 1 and 8 added, so it carries each flag of the constant above.
constexpr int32_t kHideHidden = 61;

// Null, or an engine object whose native side is gone, is false.
inline bool Alive(const void* object) {
  // A plain pointer test would not do: after DestroyNow the field that held the object still has a
  // non-null address, and the engine's operator is what reports it as gone. The const_cast is
  // there because that operator takes a non-const pointer.
  return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(const_cast<void*>(object)), nullptr);
}

// Goes by the engine's equality operator instead of comparing addresses, so it follows the
// engine's rules for objects.
inline bool SameObject(const void* a, const void* b) {
  return OrvexEngine_Object_op_Equality(nullptr, static_cast<OrvexEngine_Object_o*>(const_cast<void*>(a)),
                                        static_cast<OrvexEngine_Object_o*>(const_cast<void*>(b)), nullptr);
}

template <class T>
T* Checked(T* object) {
  // Returns its argument, so the check can be wrapped round the first use of a pointer inside an
  // expression. The raise must not return, or the null would travel on.
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

// The object's own text form, through its virtual ToString.
inline TravikString* TextOf(void* object, const MethodInfo* toString) {
  return classlib::CallVirtual<TravikString*>(static_cast<TravikObject*>(Checked(object)), toString);
}

inline TravikString* Join(TravikString* a, TravikString* b) { return System_String_Concat(nullptr, a, b, nullptr); }

inline OrvexEngine_Behaviour_o* AsBehaviour(void* self) { return static_cast<OrvexEngine_Behaviour_o*>(self); }
inline void SetEnabled(void* self, bool enabled) { OrvexEngine_Behaviour_set_enabled(AsBehaviour(self), enabled, nullptr); }

inline OrvexEngine_Texture_o* AsTexture(RT* texture) { return reinterpret_cast<OrvexEngine_Texture_o*>(texture); }
inline int32_t WidthOf(RT* texture) { return OrvexEngine_Texture_get_width(AsTexture(Checked(texture)), nullptr); }
inline int32_t HeightOf(RT* texture) { return OrvexEngine_Texture_get_height(AsTexture(Checked(texture)), nullptr); }
inline int32_t FormatOf(RT* texture) { return OrvexEngine_RenderTexture_get_format(Checked(texture), nullptr); }
inline void SetBilinear(RT* texture) { OrvexEngine_Texture_set_filterMode(AsTexture(Checked(texture)), kFilterBilinear, nullptr); }

// The literal 0 is the depth argument. The filter mode is left as the engine hands it out; use
// BilinearTemporary where the blur relies on samples between texels.
inline RT* Temporary(int32_t width, int32_t height, int32_t format) {
  return OrvexEngine_RenderTexture_GetTemporary_Format(nullptr, width, height, 0, format, nullptr);
}
inline RT* BilinearTemporary(int32_t width, int32_t height, int32_t format) {
  RT* texture = Temporary(width, height, format);
  SetBilinear(texture);
  return texture;
}
inline void Release(RT* texture) { OrvexEngine_RenderTexture_ReleaseTemporary(nullptr, texture, nullptr); }

inline void Copy(RT* source, RT* destination) { OrvexEngine_Graphics_Blit(nullptr, AsTexture(source), destination, nullptr); }
inline void BlitPass(RT* source, RT* destination, Mat* material, int32_t pass) {
  OrvexEngine_Graphics_Blit_Pass(nullptr, AsTexture(source), destination, material, pass, nullptr);
}
inline void BlitAll(RT* source, RT* destination, Mat* material) {
  OrvexEngine_Graphics_Blit_Material(nullptr, AsTexture(source), destination, material, nullptr);
}

// Takes the pointer by value, so the caller's field is not cleared. Either null it afterwards or
// test it with Alive before the next use.
inline void DestroyNow(void* object) {
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr);
}

}  // namespace image_effects
