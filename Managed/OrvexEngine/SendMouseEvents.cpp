// The mouse messages to scripts: once a frame the engine has every camera hit-test the pointer against
// its GUI layer's elements and, along its screen ray, the 3D and 2D colliders; per kind, the comparison
// with the frame before and with what was under the pointer when the button went down decides which
// messages go out. The camera's GUI layer hit test lives here too, the one member this path needs of it.
#include <cmath>
#include <limits>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

using HitInfo = OrvexEngine_SendMouseEvents_HitInfo_t;
using Statics = OrvexEngine_SendMouseEvents_StaticFields;

constexpr int32_t kHitKinds = 3;
constexpr int32_t kGUIElementHit = 0;
constexpr int32_t kPhysicsHit = 1;
constexpr int32_t kPhysics2DHit = 2;
// The camera's clear modes that clear the colour buffer (sky box, solid colour): such a camera paints
// over what earlier cameras drew, so its missing a kind clears that kind's hit too.
constexpr int32_t kClearSkybox = 1;
constexpr int32_t kClearSolidColor = 2;
constexpr int32_t kQueryTriggerUseGlobal = 0;
constexpr int32_t kDontRequireReceiver = 1;

Statics* StaticsOf(TravikClass* sendClass) {
  travik::vm::Runtime::RunStaticConstructor(sendClass);
  return static_cast<Statics*>(sendClass->staticFields);
}

HitInfo* Hits(TravikArray* array) { return static_cast<HitInfo*>(TravikArrayElements(array)); }

bool IsSet(OrvexEngine_Object_o* object) { return OrvexEngine_Object_op_Implicit(nullptr, object, nullptr); }
OrvexEngine_Object_o* AsObject(void* object) { return static_cast<OrvexEngine_Object_o*>(object); }

}  // namespace

// GUILayer.

OrvexEngine_GUIElement_o* OrvexEngine_GUILayer_HitTest(OrvexEngine_GUILayer_o* self, OrvexEngine_Vector3_t screenPosition,
                                                       const MethodInfo*) {
  return OrvexEngine_GUILayer_INTERNAL_CALL_HitTest(nullptr, self, &screenPosition, nullptr);
}

// The hit record.

void OrvexEngine_SendMouseEvents_HitInfo_SendMessage(HitInfo* self, TravikString* name, const MethodInfo*) {
  if (self->target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_GameObject_SendMessage(self->target, name, nullptr, kDontRequireReceiver, nullptr);
}

bool OrvexEngine_SendMouseEvents_HitInfo_op_Implicit(TravikObject*, HitInfo exists, const MethodInfo*) {
  return IsSet(AsObject(exists.target)) && IsSet(AsObject(exists.camera));
}

bool OrvexEngine_SendMouseEvents_HitInfo_Compare(TravikObject*, HitInfo lhs, HitInfo rhs, const MethodInfo*) {
  return OrvexEngine_Object_op_Equality(nullptr, AsObject(lhs.target), AsObject(rhs.target), nullptr) &&
         OrvexEngine_Object_op_Equality(nullptr, AsObject(lhs.camera), AsObject(rhs.camera), nullptr);
}

// SendMouseEvents.

void OrvexEngine_SendMouseEvents_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_SendMouseEvents_cctor_ResolveUsages();
  TravikClass* hitClass = OrvexEngine_SendMouseEvents_cctor_use_hitClass;
  auto* statics = static_cast<Statics*>(method->klass->staticFields);
  statics->s_MouseUsed = false;
  // New arrays are zeroed: three empty records each.
  statics->m_LastHit = travik::vm::Array::New(hitClass, kHitKinds);
  statics->m_MouseDownHit = travik::vm::Array::New(hitClass, kHitKinds);
  statics->m_CurrentHit = travik::vm::Array::New(hitClass, kHitKinds);
}

void OrvexEngine_SendMouseEvents_SetMouseMoved(TravikObject*, const MethodInfo*) {
  OrvexEngine_SendMouseEvents_SetMouseMoved_ResolveUsages();
  StaticsOf(OrvexEngine_SendMouseEvents_SetMouseMoved_use_sendClass)->s_MouseUsed = true;
}

void OrvexEngine_SendMouseEvents_DoSendMouseEvents(TravikObject*, int32_t skipRTCameras, const MethodInfo*) {
  OrvexEngine_SendMouseEvents_DoSendMouseEvents_ResolveUsages();
  Statics* statics = StaticsOf(OrvexEngine_SendMouseEvents_DoSendMouseEvents_use_sendClass);
  OrvexEngine_Vector3_t mouse{};
  OrvexEngine_Input_INTERNAL_get_mousePosition(nullptr, &mouse, nullptr);

  // The camera list is kept from frame to frame while the count stays the same.
  const int32_t cameraCount = OrvexEngine_Camera_get_allCamerasCount(nullptr, nullptr);
  if (statics->m_Cameras == nullptr || travik_array_length(statics->m_Cameras) != static_cast<uint32_t>(cameraCount))
    statics->m_Cameras = travik::vm::Array::New(OrvexEngine_SendMouseEvents_DoSendMouseEvents_use_cameraClass, cameraCount);
  OrvexEngine_Camera_GetAllCameras(nullptr, statics->m_Cameras, nullptr);

  HitInfo* current = Hits(statics->m_CurrentHit);
  for (int32_t i = 0; i < kHitKinds; ++i) current[i] = HitInfo{};

  if (!statics->s_MouseUsed) {
    auto* layerType = reinterpret_cast<System_Type_o*>(
        travik_type_get_object(travik_class_get_type(OrvexEngine_SendMouseEvents_DoSendMouseEvents_use_layerClass)));
    const int32_t length = static_cast<int32_t>(travik_array_length(statics->m_Cameras));
    for (int32_t index = 0; index < length; ++index) {
      OrvexEngine_Camera_o* camera = static_cast<OrvexEngine_Camera_o**>(TravikArrayElements(statics->m_Cameras))[index];
      if (!IsSet(AsObject(camera))) continue;
      if (skipRTCameras != 0 && IsSet(AsObject(OrvexEngine_Camera_get_targetTexture(camera, nullptr)))) continue;
      OrvexEngine_Rect_t pixels{};
      OrvexEngine_Camera_INTERNAL_get_pixelRect(camera, &pixels, nullptr);
      if (!(mouse.x >= pixels.m_XMin && mouse.x < pixels.m_XMin + pixels.m_Width && mouse.y >= pixels.m_YMin &&
            mouse.y < pixels.m_YMin + pixels.m_Height))
        continue;

      auto* layer = reinterpret_cast<OrvexEngine_GUILayer_o*>(
          OrvexEngine_Component_GetComponent_Type(reinterpret_cast<OrvexEngine_Component_o*>(camera), layerType, nullptr));
      if (IsSet(AsObject(layer))) {
        OrvexEngine_GUIElement_o* element = OrvexEngine_GUILayer_HitTest(layer, mouse, nullptr);
        current[kGUIElementHit] =
            IsSet(AsObject(element))
                ? HitInfo{OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(element), nullptr), camera}
                : HitInfo{};
      }

      const int32_t eventMask = OrvexEngine_Camera_get_eventMask(camera, nullptr);
      if (eventMask == 0) continue;
      OrvexEngine_Ray_t ray{};
      OrvexEngine_Camera_INTERNAL_CALL_ScreenPointToRay(nullptr, camera, &mouse, &ray, nullptr);
      const float directionZ = ray.m_Direction.z;
      const float distance =
          OrvexEngine_Mathf_Approximately(nullptr, 0.0f, directionZ, nullptr)
              ? std::numeric_limits<float>::infinity()
              : std::fabs((OrvexEngine_Camera_get_farClipPlane(camera, nullptr) - OrvexEngine_Camera_get_nearClipPlane(camera, nullptr)) /
                          directionZ);
      const int32_t layerMask = OrvexEngine_Camera_get_cullingMask(camera, nullptr) & eventMask;
      const int32_t clearFlags = OrvexEngine_Camera_get_clearFlags(camera, nullptr);
      const bool clears = clearFlags == kClearSkybox || clearFlags == kClearSolidColor;

      OrvexEngine_GameObject_o* hit3D =
          OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, camera, &ray, distance, layerMask, kQueryTriggerUseGlobal, nullptr);
      if (IsSet(AsObject(hit3D)))
        current[kPhysicsHit] = HitInfo{hit3D, camera};
      else if (clears)
        current[kPhysicsHit] = HitInfo{};

      OrvexEngine_GameObject_o* hit2D = OrvexEngine_Camera_INTERNAL_CALL_RaycastTry2D(nullptr, camera, &ray, distance, layerMask, nullptr);
      if (IsSet(AsObject(hit2D)))
        current[kPhysics2DHit] = HitInfo{hit2D, camera};
      else if (clears)
        current[kPhysics2DHit] = HitInfo{};
    }
  }

  // Each kind's record is passed by value: the messages' scripts run before the next kind's turn.
  for (int32_t i = 0; i < kHitKinds; ++i)
    OrvexEngine_SendMouseEvents_SendEvents(nullptr, i, Hits(statics->m_CurrentHit)[i], nullptr);
  statics->s_MouseUsed = false;
}

void OrvexEngine_SendMouseEvents_SendEvents(TravikObject*, int32_t i, HitInfo hit, const MethodInfo*) {
  OrvexEngine_SendMouseEvents_SendEvents_ResolveUsages();
  Statics* statics = StaticsOf(OrvexEngine_SendMouseEvents_SendEvents_use_sendClass);
  if (i < 0 || i >= kHitKinds) travik::vm::Exception::RaiseIndexOutOfRangeException();
  const bool down = OrvexEngine_Input_GetMouseButtonDown(nullptr, 0, nullptr);
  const bool held = OrvexEngine_Input_GetMouseButton(nullptr, 0, nullptr);
  // Elements are re-read after every message, and a record is tested again before each of its
  // messages: a receiver's script runs in between and may destroy its own game object, whose record
  // then no longer passes and gets nothing more.
  auto mouseDown = [&]() -> HitInfo& { return Hits(statics->m_MouseDownHit)[i]; };
  auto last = [&]() -> HitInfo& { return Hits(statics->m_LastHit)[i]; };
  auto isSet = [](const HitInfo& info) { return OrvexEngine_SendMouseEvents_HitInfo_op_Implicit(nullptr, info, nullptr); };
  auto send = [&](HitInfo& info, TravikString* name) {
    if (isSet(info)) OrvexEngine_SendMouseEvents_HitInfo_SendMessage(&info, name, nullptr);
  };

  if (down) {
    if (isSet(hit)) {
      mouseDown() = hit;
      send(mouseDown(), OrvexEngine_SendMouseEvents_SendEvents_use_mouseDown);
    }
  } else if (held) {
    send(mouseDown(), OrvexEngine_SendMouseEvents_SendEvents_use_mouseDrag);
  } else if (isSet(mouseDown())) {
    if (OrvexEngine_SendMouseEvents_HitInfo_Compare(nullptr, hit, mouseDown(), nullptr))
      send(mouseDown(), OrvexEngine_SendMouseEvents_SendEvents_use_mouseUpAsButton);
    send(mouseDown(), OrvexEngine_SendMouseEvents_SendEvents_use_mouseUp);
    mouseDown() = HitInfo{};
  }

  if (OrvexEngine_SendMouseEvents_HitInfo_Compare(nullptr, hit, last(), nullptr)) {
    send(hit, OrvexEngine_SendMouseEvents_SendEvents_use_mouseOver);
  } else {
    send(last(), OrvexEngine_SendMouseEvents_SendEvents_use_mouseExit);
    send(hit, OrvexEngine_SendMouseEvents_SendEvents_use_mouseEnter);
    send(hit, OrvexEngine_SendMouseEvents_SendEvents_use_mouseOver);
  }
  last() = hit;
}
