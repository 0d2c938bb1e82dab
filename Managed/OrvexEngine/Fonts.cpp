// The font's texture-rebuilt notice: the engine calls InvokeTextureRebuilt_Internal with the font whose
// glyph texture it refilled; every subscriber of the static event hears it in subscription order, then
// the font's own callback.
#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace {

using RebuildCallback = System_Action_1_OrvexEngine_Font_o;
using FontCallback = OrvexEngine_Font_FontTextureRebuildCallback_o;

OrvexEngine_Font_StaticFields* FontStatics(TravikClass* fontClass) {
  return static_cast<OrvexEngine_Font_StaticFields*>(fontClass->staticFields);
}

// A delegate of another type than the event's is refused as a cast would be.
RebuildCallback* CheckedRebuildCallback(System_Delegate_o* result, TravikClass* callbackClass) {
  if (result != nullptr && result->klass != callbackClass)
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(result->klass, callbackClass).c_str());
  return reinterpret_cast<RebuildCallback*>(result);
}

}  // namespace

void OrvexEngine_Font_add_textureRebuilt(TravikObject*, RebuildCallback* value, const MethodInfo*) {
  OrvexEngine_Font_add_textureRebuilt_ResolveUsages();
  auto* statics = FontStatics(OrvexEngine_Font_add_textureRebuilt_use_fontClass);
  statics->s_TextureRebuilt =
      CheckedRebuildCallback(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_TextureRebuilt),
                                              reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_Font_add_textureRebuilt_use_callbackClass);
}

void OrvexEngine_Font_remove_textureRebuilt(TravikObject*, RebuildCallback* value, const MethodInfo*) {
  OrvexEngine_Font_remove_textureRebuilt_ResolveUsages();
  auto* statics = FontStatics(OrvexEngine_Font_remove_textureRebuilt_use_fontClass);
  statics->s_TextureRebuilt =
      CheckedRebuildCallback(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_TextureRebuilt),
                                             reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_Font_remove_textureRebuilt_use_callbackClass);
}

void OrvexEngine_Font_InvokeTextureRebuilt_Internal(TravikObject*, OrvexEngine_Font_o* font, const MethodInfo*) {
  OrvexEngine_Font_InvokeTextureRebuilt_Internal_ResolveUsages();
  if (RebuildCallback* callback = FontStatics(OrvexEngine_Font_InvokeTextureRebuilt_Internal_use_fontClass)->s_TextureRebuilt)
    System_Action_1_Invoke_System_Object(reinterpret_cast<System_Action_1_System_Object_o*>(callback),
                                         reinterpret_cast<TravikObject*>(font), nullptr);
  // A null font is refused here, after the process-wide subscribers heard it.
  if (font == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (FontCallback* own = font->m_FontTextureRebuildCallback) OrvexEngine_Font_FontTextureRebuildCallback_Invoke(own, nullptr);
}

void OrvexEngine_Font_FontTextureRebuildCallback_Invoke(FontCallback* self, const MethodInfo*) {
  classlib::ForEachInvocation(self, [](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}
