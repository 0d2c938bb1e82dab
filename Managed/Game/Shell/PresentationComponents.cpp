// The shell's small presentation components: the cameras' field of view fitted to the screen's aspect,
// the object kept last among its siblings, the drag handed on past its thresholds, the burst of thrown
// copies, the mesh tinted on a copy, and the confetti rained from a pool.
#include <cmath>

#include "EventCalls.h"
#include "GenericArguments.h"
#include "Game.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Exception.h"

namespace {

using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;
using game_shell::Join;
using game_shell::Log;

[[noreturn]] void NullReference() { travik::vm::Exception::RaiseNullReferenceException(); }

template <class T>
T* Checked(T* object) {
  if (object == nullptr) NullReference();
  return object;
}

OrvexEngine_Transform_o* TransformOf(void* component) {
  return OrvexEngine_Component_get_transform(static_cast<OrvexEngine_Component_o*>(Checked(component)), nullptr);
}
OrvexEngine_Transform_o* TransformOfObject(OrvexEngine_GameObject_o* object) { return OrvexEngine_GameObject_get_transform(Checked(object), nullptr); }
OrvexEngine_GameObject_o* ObjectOf(void* component) {
  return OrvexEngine_Component_get_gameObject(static_cast<OrvexEngine_Component_o*>(Checked(component)), nullptr);
}

TravikString* FloatText(float value) { return System_Single_ToString(&value, nullptr); }
TravikString* IntText(int32_t value) { return System_Int32_ToString(&value, nullptr); }

float Random(float low, float high) { return OrvexEngine_Random_Range(nullptr, low, high, nullptr); }
float Random(V2 range) { return Random(range.x, range.y); }

orvex_engine::ObjectList* ListOf(void* list) { return reinterpret_cast<orvex_engine::ObjectList*>(list); }

void RemoveAt(orvex_engine::ObjectList* list, int32_t index) {
  auto** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  for (int32_t i = index; i + 1 < list->_size; ++i) items[i] = items[i + 1];
  items[--list->_size] = nullptr;
  ++list->_version;
}

OrvexEngine_Component_o* ComponentOfType(void* owner, TravikClass* klass) {
  return OrvexEngine_Component_GetComponent_Type(static_cast<OrvexEngine_Component_o*>(Checked(owner)), orvex_engine::TypeOf(klass), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The camera's aspect fitting and the object kept on top.

void Game_Shell_CameraAspectFitter_Start(Game_Shell_CameraAspectFitter_o* self, const MethodInfo*) {
  Game_Shell_CameraAspectFitter_FitCamera(self, nullptr, nullptr);
}

void Game_Shell_CameraAspectFitter_FitCamera(Game_Shell_CameraAspectFitter_o* self, OrvexEngine_Camera_o* camera, const MethodInfo*) {
  Game_Shell_CameraAspectFitter_FitCamera_ResolveUsages();
  const float reference = static_cast<float>(self->ReferenceWidth) / static_cast<float>(self->ReferenceHeight);
  self->HorizontalFieldOfView = 2.0f * std::atan(reference * std::tan(self->ReferenceFieldOfView * 0.017453292f / 2.0f));
  const int32_t width = OrvexEngine_Screen_get_width(nullptr, nullptr);
  const int32_t height = OrvexEngine_Screen_get_height(nullptr, nullptr);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float fov = 2.0f * std::atan(std::tan(self->HorizontalFieldOfView / 2.0f) / aspect) * 57.29578f;
  Log(Join(Join(Game_Shell_CameraAspectFitter_FitCamera_use_aspectText, FloatText(aspect), Game_Shell_CameraAspectFitter_FitCamera_use_fieldText),
           FloatText(fov), Game_Shell_CameraAspectFitter_FitCamera_use_degreesText));
  Log(Join(Join(Game_Shell_CameraAspectFitter_FitCamera_use_orientationText, IntText(OrvexEngine_Screen_get_orientation(nullptr, nullptr)),
                Game_Shell_CameraAspectFitter_FitCamera_use_sizeText),
           IntText(width), Join(Game_Shell_CameraAspectFitter_FitCamera_use_byText, IntText(height))));
  if (game_shell::Alive(camera)) {
    OrvexEngine_Camera_set_fieldOfView(camera, fov, nullptr);
    return;
  }
  TravikArray* cameras = OrvexEngine_Object_FindObjectsOfType(nullptr, orvex_engine::TypeOf(Game_Shell_CameraAspectFitter_FitCamera_use_cameraClass), nullptr);
  auto** each = static_cast<OrvexEngine_Camera_o**>(TravikArrayElements(Checked(cameras)));
  for (uint32_t i = 0; i < cameras->length; ++i) OrvexEngine_Camera_set_fieldOfView(Checked(each[i]), fov, nullptr);
}

void Game_Shell_StayOnTop_Update(Game_Shell_StayOnTop_o* self, const MethodInfo*) {
  self->countdown -= OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  if (self->countdown < 0.0f) {
    self->countdown = 0.1f;
    OrvexEngine_Transform_SetAsLastSibling(TransformOf(self), nullptr);
  }
}

// ---------------------------------------------------------------------------------------------------
// The drag relay.

namespace {

// Each target as the handler interface, in order: one that is not stops the relay with the cast error,
// after the targets before it were called.
void RelayTo(Game_Shell_DragRelay_o* self, TravikClass* handler, const MethodInfo* call, Pointer* event) {
  TravikArray* targets = Checked(self->targets);
  auto** each = static_cast<TravikObject**>(TravikArrayElements(targets));
  for (uint32_t i = 0; i < targets->length; ++i) {
    TravikObject* target = orvex_engine::TypedCast(Checked(each[i]), handler);
    travik::CallMethodBody<void>(travik_object_get_virtual_method(target, call), target, reinterpret_cast<TravikObject*>(event));
  }
}

}  // namespace

bool Game_Shell_DragRelay_PassesThreshold(Game_Shell_DragRelay_o* self, Pointer* event, const MethodInfo*) {
  const V2 p = OrvexEngine_EventSystems_PointerEventData_get_pressPosition(Checked(event), nullptr);
  const V2 q = OrvexEngine_EventSystems_PointerEventData_get_position(event, nullptr);
  if (self->xThreshold > 0.0f && std::fabs(p.x - q.x) < self->xThreshold) return false;
  if (self->yThreshold > 0.0f && std::fabs(p.y - q.y) < self->yThreshold) return false;
  if (self->distanceThreshold > 0.0f) {
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    if (std::sqrt(dx * dx + dy * dy) < self->distanceThreshold) return false;
  }
  return true;
}

void Game_Shell_DragRelay_OnBeginDrag(Game_Shell_DragRelay_o* self, Pointer* event, const MethodInfo*) {
  Game_Shell_DragRelay_OnBeginDrag_ResolveUsages();
  if (!Game_Shell_DragRelay_PassesThreshold(self, event, nullptr)) return;
  self->relaying = true;
  RelayTo(self, Game_Shell_DragRelay_OnBeginDrag_use_beginClass, Game_Shell_DragRelay_OnBeginDrag_use_beginCall, event);
}

void Game_Shell_DragRelay_OnDrag(Game_Shell_DragRelay_o* self, Pointer* event, const MethodInfo*) {
  Game_Shell_DragRelay_OnDrag_ResolveUsages();
  if (!Game_Shell_DragRelay_PassesThreshold(self, event, nullptr)) return;
  if (!self->relaying) Game_Shell_DragRelay_OnBeginDrag(self, event, nullptr);
  RelayTo(self, Game_Shell_DragRelay_OnDrag_use_dragClass, Game_Shell_DragRelay_OnDrag_use_dragCall, event);
}

void Game_Shell_DragRelay_OnEndDrag(Game_Shell_DragRelay_o* self, Pointer* event, const MethodInfo*) {
  Game_Shell_DragRelay_OnEndDrag_ResolveUsages();
  const bool relaying = self->relaying;
  self->relaying = false;
  if (relaying) RelayTo(self, Game_Shell_DragRelay_OnEndDrag_use_endClass, Game_Shell_DragRelay_OnEndDrag_use_endCall, event);
}

// ---------------------------------------------------------------------------------------------------
// The burst emitter and its pieces.

void Game_Shell_BurstPiece_ctor(Game_Shell_BurstPiece_o* self, const MethodInfo*) { self->floor = -1.0f; }

bool Game_Shell_BurstPiece_IsDead(Game_Shell_BurstPiece_o* self, const MethodInfo*) { return !game_shell::Alive(self->piece); }

void Game_Shell_BurstPiece_Update(Game_Shell_BurstPiece_o* self, const MethodInfo*) {
  if (!game_shell::Alive(self->piece)) return;
  OrvexEngine_Transform_o* transform = TransformOfObject(self->piece);
  V3 position = OrvexEngine_Transform_get_position(transform, nullptr);
  if (position.y < self->floor) {
    OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->piece), nullptr);
    self->piece = nullptr;
    return;
  }
  const float frames = 60.0f * OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  self->velocity.y += self->gravity * frames;
  position = {position.x + self->velocity.x * frames, position.y + self->velocity.y * frames, position.z + self->velocity.z * frames};
  OrvexEngine_Transform_set_position(transform, position, nullptr);
  OrvexEngine_Transform_Rotate_Local(transform, self->spin, nullptr);
  const V3 scale = OrvexEngine_Transform_get_localScale(transform, nullptr);
  OrvexEngine_Transform_set_localScale(transform, {scale.x + self->scaleChange.x * frames, scale.y + self->scaleChange.y * frames, scale.z}, nullptr);
}

void Game_Shell_BurstEmitter_Awake(Game_Shell_BurstEmitter_o* self, const MethodInfo*) {
  Game_Shell_BurstEmitter_Awake_ResolveUsages();
  self->pieces = reinterpret_cast<decltype(self->pieces)>(orvex_engine::NewList(Game_Shell_BurstEmitter_Awake_use_listClass));
}

void Game_Shell_BurstEmitter_Spawn(Game_Shell_BurstEmitter_o* self, int32_t count, OrvexEngine_GameObject_o* parent, V2 velocityX, V2 velocityY, V2 spinX,
                                   V2 spinY, V2 spinZ, V2 gravity, V2 scaleChange, const MethodInfo*) {
  Game_Shell_BurstEmitter_Spawn_ResolveUsages();
  if (!game_shell::Alive(self->prefab) || count < 1) return;
  for (int32_t i = 0; i < count; ++i) {
    auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(
        orvex_engine::TypedCast(reinterpret_cast<TravikObject*>(OrvexEngine_Object_Instantiate_Clone(
                                    nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->prefab), nullptr)),
                                Game_Shell_BurstEmitter_Spawn_use_gameObjectClass));
    if (game_shell::Alive(clone)) OrvexEngine_Transform_SetParent(TransformOfObject(clone), TransformOfObject(parent), false, nullptr);
    auto* piece = reinterpret_cast<Game_Shell_BurstPiece_o*>(travik_object_new(Game_Shell_BurstEmitter_Spawn_use_pieceClass));
    Game_Shell_BurstPiece_ctor(piece, nullptr);
    piece->piece = clone;
    // The draws in this order: velocity x and y, spin x, y and z, gravity.
    piece->velocity.x = Random(velocityX);
    piece->velocity.y = Random(velocityY);
    piece->velocity.z = 0.0f;
    piece->spin.x = Random(spinX);
    piece->spin.y = Random(spinY);
    piece->spin.z = Random(spinZ);
    piece->gravity = Random(gravity);
    piece->scaleChange = scaleChange;
    orvex_engine::Add(ListOf(Checked(self->pieces)), reinterpret_cast<TravikObject*>(piece));
  }
}

void Game_Shell_BurstEmitter_SpawnDefault(Game_Shell_BurstEmitter_o* self, int32_t count, OrvexEngine_GameObject_o* parent, const MethodInfo*) {
  Game_Shell_BurstEmitter_Spawn(self, count, parent, {-1.5f, 1.5f}, {-1.5f, 1.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {-10.0f, 10.0f}, {-120.0f, -80.0f},
                                {-2.0f, 1.0f}, nullptr);
}

void Game_Shell_BurstEmitter_Update(Game_Shell_BurstEmitter_o* self, const MethodInfo*) {
  orvex_engine::ObjectList* pieces = ListOf(Checked(self->pieces));
  int32_t dead = -1;
  for (int32_t i = 0; i < orvex_engine::Count(pieces); ++i) {
    auto* piece = reinterpret_cast<Game_Shell_BurstPiece_o*>(Checked(orvex_engine::At(pieces, i)));
    Game_Shell_BurstPiece_Update(piece, nullptr);
    if (Game_Shell_BurstPiece_IsDead(piece, nullptr)) dead = i;
  }
  // One dead entry leaves the list per frame.
  if (dead >= 0) RemoveAt(pieces, dead);
}

// ---------------------------------------------------------------------------------------------------
// The mesh tint.

namespace {

OrvexEngine_MeshFilter_o* FilterOf(void* self, TravikClass* filterClass) {
  auto* filter = reinterpret_cast<OrvexEngine_MeshFilter_o*>(ComponentOfType(self, filterClass));
  return game_shell::Alive(filter) ? filter : nullptr;
}

}  // namespace

void Game_Shell_MeshTint_ApplyColours(Game_Shell_MeshTint_o* self, const MethodInfo*) {
  Game_Shell_MeshTint_ApplyColours_ResolveUsages();
  OrvexEngine_MeshFilter_o* filter = FilterOf(self, Game_Shell_MeshTint_ApplyColours_use_filterClass);
  if (filter == nullptr) return;
  auto* clone = reinterpret_cast<OrvexEngine_Mesh_o*>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->untintedMesh), nullptr));
  self->tintedMesh = clone;
  OrvexEngine_MeshFilter_set_mesh(filter, clone, nullptr);
  OrvexEngine_Mesh_set_colors(Checked(clone), self->colours, nullptr);
  OrvexEngine_MeshFilter_set_mesh(filter, clone, nullptr);
}

void Game_Shell_MeshTint_RestoreMesh(Game_Shell_MeshTint_o* self, const MethodInfo*) {
  Game_Shell_MeshTint_RestoreMesh_ResolveUsages();
  OrvexEngine_MeshFilter_o* filter = FilterOf(self, Game_Shell_MeshTint_RestoreMesh_use_filterClass);
  if (filter != nullptr) OrvexEngine_MeshFilter_set_mesh(filter, self->untintedMesh, nullptr);
}

void Game_Shell_MeshTint_Prepare(Game_Shell_MeshTint_o* self, const MethodInfo*) {
  Game_Shell_MeshTint_Prepare_ResolveUsages();
  OrvexEngine_MeshFilter_o* filter = FilterOf(self, Game_Shell_MeshTint_Prepare_use_filterClass);
  if (filter == nullptr) return;
  if (!game_shell::Alive(self->untintedMesh)) self->untintedMesh = OrvexEngine_MeshFilter_get_sharedMesh(filter, nullptr);
  if (game_shell::Alive(self->tintedMesh)) OrvexEngine_MeshFilter_set_mesh(filter, self->tintedMesh, nullptr);
}

void Game_Shell_MeshTint_SetColours(Game_Shell_MeshTint_o* self, TravikArray* colours, const MethodInfo*) { self->colours = colours; }

// ---------------------------------------------------------------------------------------------------
// The confetti emitter and its pieces.

namespace {

constexpr int32_t kPoolSize = 50;

}  // namespace

void Game_Shell_ConfettiEmitter_Start(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  self->emitting = true;
  self->timer = 0.0f;
  Game_Shell_ConfettiEmitter_CreatePool(self, nullptr);
  Game_Shell_ConfettiEmitter_HideAll(self, nullptr);
  self->emitting = true;
}

void Game_Shell_ConfettiEmitter_Restart(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  Game_Shell_ConfettiEmitter_HideAll(self, nullptr);
  self->emitting = true;
}

void Game_Shell_ConfettiEmitter_CreatePool(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  Game_Shell_ConfettiEmitter_CreatePool_ResolveUsages();
  orvex_engine::ObjectList* pool = orvex_engine::NewList(Game_Shell_ConfettiEmitter_CreatePool_use_listClass);
  // Room for the whole pool at once: the list never grows.
  pool->_items = travik_array_new(Game_Shell_ConfettiEmitter_CreatePool_use_gameObjectClass, kPoolSize);
  self->pool = reinterpret_cast<decltype(self->pool)>(pool);
  OrvexEngine_Transform_o* own = TransformOf(self);
  for (int32_t i = 0; i < kPoolSize; ++i) {
    TravikObject* clone = orvex_engine::TypedCast(
        reinterpret_cast<TravikObject*>(OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->piecePrefab), nullptr)),
        Game_Shell_ConfettiEmitter_CreatePool_use_gameObjectClass);
    orvex_engine::Add(pool, clone);
    OrvexEngine_Transform_SetParent(TransformOfObject(reinterpret_cast<OrvexEngine_GameObject_o*>(clone)), own, true, nullptr);
  }
}

void Game_Shell_ConfettiEmitter_HideAll(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  orvex_engine::ObjectList* pool = ListOf(Checked(self->pool));
  for (int32_t i = 0; i < kPoolSize; ++i)
    OrvexEngine_GameObject_SetActive(Checked(reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::At(pool, i))), false, nullptr);
}

OrvexEngine_GameObject_o* Game_Shell_ConfettiEmitter_NextFree(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  self->cursor = self->cursor + 1 >= kPoolSize ? 0 : self->cursor + 1;
  auto* piece = reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::At(ListOf(Checked(self->pool)), self->cursor));
  if (game_shell::Alive(piece) && !OrvexEngine_GameObject_get_activeSelf(piece, nullptr)) return piece;
  return nullptr;
}

void Game_Shell_ConfettiEmitter_Update(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  Game_Shell_ConfettiEmitter_Update_ResolveUsages();
  if (!self->emitting) return;
  self->timer += OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  const int32_t attempts = static_cast<int32_t>(self->timer / self->launchInterval);
  for (int32_t i = 0; i < attempts; ++i) {
    if (OrvexEngine_Random_Range_Int(nullptr, 0, 100, nullptr) < self->launchChance) {
      if (OrvexEngine_GameObject_o* free = Game_Shell_ConfettiEmitter_NextFree(self, nullptr)) {
        OrvexEngine_GameObject_SetActive(free, true, nullptr);
        OrvexEngine_Transform_o* pieceTransform = TransformOfObject(free);
        OrvexEngine_Transform_o* own = TransformOf(self);
        OrvexEngine_Transform_SetParent(pieceTransform, nullptr, true, nullptr);
        OrvexEngine_Transform_SetParent(pieceTransform, own, true, nullptr);
        OrvexEngine_Transform_SetAsFirstSibling(pieceTransform, nullptr);
        auto* area = reinterpret_cast<OrvexEngine_RectTransform_o*>(
            orvex_engine::TypedCast(reinterpret_cast<TravikObject*>(own), Game_Shell_ConfettiEmitter_Update_use_rectClass));
        OrvexEngine_Rect_t rect = OrvexEngine_RectTransform_get_rect(Checked(area), nullptr);
        const V3 scale = OrvexEngine_Transform_get_localScale(own, nullptr);
        auto* piece = reinterpret_cast<Game_Shell_ConfettiPiece_o*>(ComponentOfType(pieceTransform, Game_Shell_ConfettiEmitter_Update_use_pieceClass));
        Game_Shell_ConfettiPiece_Launch(Checked(piece), 0.0f, OrvexEngine_Rect_get_width(&rect, nullptr) * scale.x,
                                        OrvexEngine_Rect_get_height(&rect, nullptr) * scale.y, -50.0f, nullptr);
      }
    }
    self->timer -= self->launchInterval;
  }
}

void Game_Shell_ConfettiPiece_Launch(Game_Shell_ConfettiPiece_o* self, float x0, float x1, float top, float floor, const MethodInfo*) {
  Game_Shell_ConfettiPiece_Launch_ResolveUsages();
  OrvexEngine_Transform_o* transform = TransformOf(self);
  OrvexEngine_Transform_set_position(transform, {Random(x0, x1), top, 0.0f}, nullptr);
  static constexpr OrvexEngine_Color_t kColours[] = {
      {1.0f, 0.0f, 0.0f, 222.0f / 255.0f}, {50.0f / 255.0f, 50.0f / 255.0f, 1.0f, 222.0f / 255.0f}, {1.0f, 1.0f, 1.0f, 222.0f / 255.0f}};
  const int32_t colour = OrvexEngine_Random_Range_Int(nullptr, 0, 3, nullptr);
  auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(ComponentOfType(self, Game_Shell_ConfettiPiece_Launch_use_graphicClass));
  OrvexEngine_UI_Graphic_set_color(Checked(graphic), kColours[colour], nullptr);
  self->spinSpeed = static_cast<float>(OrvexEngine_Random_Range_Int(nullptr, -60, 60, nullptr));
  const float k = (top - 320.0f) * 0.0015625f + 0.5f;
  self->fallSpeed = k * Random(-220.0f, -170.0f);
  self->driftSpeed = k * Random(-100.0f, 100.0f);
  self->maximumHeightScale = Random(0.7f, 1.0f);
  OrvexEngine_Transform_set_localScale(transform, {self->maximumHeightScale, self->maximumHeightScale, self->maximumHeightScale}, nullptr);
  self->flutterDirection = 1;
  self->flutterStep = Random(6.0f, 11.0f) * 0.02f;
  self->floor = floor;
  self->rightEdge = x1;
}

void Game_Shell_ConfettiPiece_Update(Game_Shell_ConfettiPiece_o* self, const MethodInfo*) {
  OrvexEngine_Transform_o* transform = TransformOf(self);
  V3 position = OrvexEngine_Transform_get_position(transform, nullptr);
  if (position.y <= self->floor) {
    Game_Shell_ConfettiPiece_Hide(self, nullptr);
    return;
  }
  const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  position = {position.x + self->driftSpeed * dt, position.y + self->fallSpeed * dt, position.z};
  OrvexEngine_Transform_set_position(transform, position, nullptr);
  OrvexEngine_Transform_Rotate_Local(transform, {0.0f, 0.0f, self->spinSpeed * dt}, nullptr);
  V3 scale = OrvexEngine_Transform_get_localScale(transform, nullptr);
  if (self->flutterDirection == 0) {
    const float grown = scale.y + self->flutterStep;
    if (grown > self->maximumHeightScale) {
      self->flutterDirection = 1;
      return;
    }
    scale.y = grown;
  } else {
    const float shrunk = scale.y - self->flutterStep;
    if (shrunk < 0.05f) {
      self->flutterDirection = 0;
      return;
    }
    scale.y = shrunk;
  }
  OrvexEngine_Transform_set_localScale(transform, scale, nullptr);
}

void Game_Shell_ConfettiPiece_Hide(Game_Shell_ConfettiPiece_o* self, const MethodInfo*) { OrvexEngine_GameObject_SetActive(ObjectOf(self), false, nullptr); }

// ---------------------------------------------------------------------------------------------------
// The panel kept clear of the advertising banner.

void Game_Shell_BannerSafeArea_OnEnable(Game_Shell_BannerSafeArea_o* self, const MethodInfo*) {
  Game_Shell_BannerSafeArea_OnEnable_ResolveUsages();
  TravikClass* actionClass = Game_Shell_BannerSafeArea_OnEnable_use_actionClass;
  const MethodInfo* adjust = Game_Shell_BannerSafeArea_OnEnable_use_adjust;
  Game_Shell_AdManager_add_BannerChanged(nullptr, game_shell::NewAction(actionClass, adjust, game_shell::AsObject(self)), nullptr);
  Game_Shell_AppManager_add_ScreenResized(nullptr, game_shell::NewAction(actionClass, adjust, game_shell::AsObject(self)), nullptr);
  Game_Shell_BannerSafeArea_Adjust(self, nullptr);
}

void Game_Shell_BannerSafeArea_OnDisable(Game_Shell_BannerSafeArea_o* self, const MethodInfo*) {
  Game_Shell_BannerSafeArea_OnDisable_ResolveUsages();
  TravikClass* actionClass = Game_Shell_BannerSafeArea_OnDisable_use_actionClass;
  const MethodInfo* adjust = Game_Shell_BannerSafeArea_OnDisable_use_adjust;
  Game_Shell_AdManager_remove_BannerChanged(nullptr, game_shell::NewAction(actionClass, adjust, game_shell::AsObject(self)), nullptr);
  Game_Shell_AppManager_remove_ScreenResized(nullptr, game_shell::NewAction(actionClass, adjust, game_shell::AsObject(self)), nullptr);
}

void Game_Shell_BannerSafeArea_Adjust(Game_Shell_BannerSafeArea_o* self, const MethodInfo*) {
  Game_Shell_BannerSafeArea_Adjust_ResolveUsages();
  auto* area = reinterpret_cast<OrvexEngine_RectTransform_o*>(
      orvex_engine::TypedCast(reinterpret_cast<TravikObject*>(TransformOf(self)), Game_Shell_BannerSafeArea_Adjust_use_rectClass));
  auto* ads = Checked(reinterpret_cast<Game_Shell_AdManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_BannerSafeArea_Adjust_use_adsInstance)));
  OrvexEngine_Rect_t banner{};
  V2 lower = OrvexEngine_RectTransform_get_offsetMin(Checked(area), nullptr);
  V2 upper = OrvexEngine_RectTransform_get_offsetMax(area, nullptr);
  if (Game_Shell_AdManager_GetBannerRect(ads, &banner, nullptr)) {
    OrvexEngine_Rect_t own = OrvexEngine_RectTransform_get_rect(area, nullptr);
    // The banner's height in the panel's units, against the panel's height without the room it made
    // for the banner before: measured on the shortened panel, every later banner notice moved the edge
    // again (100, then 92.2 units for a 50-pixel banner).
    const float fullHeight = OrvexEngine_Rect_get_height(&own, nullptr) + lower.y - upper.y;
    const float h = banner.m_Height * (fullHeight / static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr)));
    if (h != 0.0f) {
      if (ads->BannerAtTop)
        OrvexEngine_RectTransform_set_offsetMax(area, {upper.x, -h}, nullptr);
      else
        OrvexEngine_RectTransform_set_offsetMin(area, {lower.x, h}, nullptr);
      return;
    }
  }
  OrvexEngine_RectTransform_set_offsetMin(area, {lower.x, 0.0f}, nullptr);
  OrvexEngine_RectTransform_set_offsetMax(area, {upper.x, 0.0f}, nullptr);
}
