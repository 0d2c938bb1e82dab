// The event system's hit list: every listed, active raycaster appends what lies under the pointer, and
// the hits are ordered so that the one that should receive the event comes first. Also the raycasters'
// base with the list they join while enabled, and the records the hits and pointers travel in.
#include <cmath>
#include <cstdint>

#include "EventSystems/Dispatch.h"
#include "UI/GraphicSupport.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Result = OrvexEngine_EventSystems_RaycastResult_t;
using ResultList = System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o;
using Raycaster = OrvexEngine_EventSystems_BaseRaycaster_o;
using SystemStatics = OrvexEngine_EventSystems_EventSystem_StaticFields;
using ManagerStatics = OrvexEngine_EventSystems_RaycasterManager_StaticFields;

// The bottom of the int range, so a raycaster that keeps this default ranks behind one that
// answers a larger number. Such values must go through CompareInts: subtracting them could
// overflow.
constexpr int32_t kLowestPriority = INT32_MIN;

// The static block is read only after Init and RunStaticConstructor. The class's static
// constructor is what stores s_RaycastComparer, so a read before it could hand RaycastAll a field
// that is not yet filled.
SystemStatics* EventSystemStatics(TravikClass* systemClass) {
  travik::vm::Class::Init(systemClass);
  travik::vm::Runtime::RunStaticConstructor(systemClass);
  return static_cast<SystemStatics*>(systemClass->staticFields);
}

// This is the manager's own list seen as a list of objects, not a copy. What AddRaycaster and
// RemoveRaycaster do through it is what RaycastAll walks.
ObjectList* Raycasters() {
  return orvex_engine::AsObjectList(OrvexEngine_EventSystems_RaycasterManager_GetRaycasters(nullptr, nullptr));
}

// Answers -1, 0 or 1 by comparing, not by a - b, which would overflow for pairs such as 10 and
// INT32_MIN. The callers below that want the larger value first pass the right-hand side as a:
// CompareInts(rhs 2, lhs 5) is -1, so lhs leads.
int32_t CompareInts(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The standard ordering of floats, in which a NaN comes before every number and equals another NaN.
int32_t CompareFloats(float a, float b) {
  // All three tests are false as soon as a NaN is involved, so what follows handles only NaNs.
  // CompareFloats(NaN, 1) gives -1, CompareFloats(1, NaN) gives 1, and two NaNs give 0.
  if (a < b) return -1;
  if (a > b) return 1;
  if (a == b) return 0;
  if (std::isnan(a)) return std::isnan(b) ? 0 : -1;
  return 1;
}

// Calls a method without arguments on a raycaster, picking the override that belongs to the
// object's own class. R has to be the method's real return type, since the body is called through
// a signature built from it.
template <typename R>
R CallOn(Raycaster* raycaster, const MethodInfo* method) {
  // The named method only selects the virtual slot. The body that runs is the one found for this
  // object, so a derived raycaster's camera or priority replaces the base answers given below.
  return travik::CallMethodBody<R>(travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(Checked(raycaster)), method),
                                   reinterpret_cast<TravikObject*>(raycaster));
}

// The pointer is into the list's present array. An append may replace that array when it grows, so
// the pointer has to be fetched again after anything that can add hits.
Result* Items(ResultList* list) { return static_cast<Result*>(TravikArrayElements(list->_items)); }

using EventSystem = OrvexEngine_EventSystems_EventSystem_o;
using Module = OrvexEngine_EventSystems_BaseInputModule_o;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;

// The counterpart of CallOn for any object and any arguments, used for the input modules. R
// defaults to void, so a call whose answer matters has to name its type. The argument types are
// deduced from the call and must match the method's parameters exactly.
template <typename R = void, typename T, typename... Args>
R Virtual(T* target, const MethodInfo* method, Args... args) {
  auto* object = reinterpret_cast<TravikObject*>(Checked(target));
  return travik::CallMethodBody<R>(travik_object_get_virtual_method(object, method), object, args...);
}

EventSystem* Current() { return OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr); }

// The list is created by the constructor and filled by UpdateModules. TickModules and Update read
// the same list, in which a lower index means a module is asked earlier.
ObjectList* Modules(EventSystem* self) { return orvex_engine::AsObjectList(Checked(self)->m_SystemInputModules); }

}  // namespace

void OrvexEngine_EventSystems_BaseEventData_ctor(OrvexEngine_EventSystems_BaseEventData_o* self,
                                                 OrvexEngine_EventSystems_EventSystem_o* eventSystem, const MethodInfo*) {
  OrvexEngine_EventSystems_AbstractEventData_ctor(Checked(self), nullptr);
  // The link back to the sender. The current module and the selected object are not stored in the
  // record but looked up through this field on each request, so they follow later changes in the
  // event system.
  self->m_EventSystem = eventSystem;
}

OrvexEngine_GameObject_o* OrvexEngine_EventSystems_RaycastResult_get_gameObject(Result* self, const MethodInfo*) {
  return self->m_GameObject;
}
void OrvexEngine_EventSystems_RaycastResult_set_gameObject(Result* self, OrvexEngine_GameObject_o* value, const MethodInfo*) {
  self->m_GameObject = value;
}
// Both the raycaster that made the hit and the object it hit must pass, since either can go away
// after the hit was recorded.
bool OrvexEngine_EventSystems_RaycastResult_get_isValid(Result* self, const MethodInfo*) {
  return Alive(self->module) && Alive(self->m_GameObject);
}
// The normal of a cleared hit points up, as a surface's would, rather than nowhere.
void OrvexEngine_EventSystems_RaycastResult_Clear(Result* self, const MethodInfo*) {
  *self = Result{};
  // This has to follow the reset of the whole struct, which would otherwise wipe the normal again.
  self->worldNormal = OrvexEngine_Vector3_t{0.0f, 1.0f, 0.0f};
}

void OrvexEngine_EventSystems_PointerEventData_ctor(OrvexEngine_EventSystems_PointerEventData_o* self,
                                                    OrvexEngine_EventSystems_EventSystem_o* eventSystem, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerEventData_ctor_ResolveUsages();
  OrvexEngine_EventSystems_BaseEventData_ctor(Checked(self), eventSystem, nullptr);
  // Each pointer record gets a hovered list of its own, so records of different pointers do not
  // share entries.
  self->hovered = reinterpret_cast<decltype(self->hovered)>(orvex_engine::NewList(OrvexEngine_EventSystems_PointerEventData_ctor_use_hoveredClass));
  // The same id that IsPointerOverGameObject_Mouse asks about, so a record whose id is never set
  // answers to the mouse query's id.
  self->m_PointerId = -1;
  self->m_UseDragThreshold = true;
}

// A move record starts still, pointing nowhere.
void OrvexEngine_EventSystems_AxisEventData_ctor(OrvexEngine_EventSystems_AxisEventData_o* self,
                                                 OrvexEngine_EventSystems_EventSystem_o* eventSystem, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseEventData_ctor(Checked(self), eventSystem, nullptr);
  self->m_MoveDir = 4;
}
OrvexEngine_Vector2_t OrvexEngine_EventSystems_AxisEventData_get_moveVector(OrvexEngine_EventSystems_AxisEventData_o* self, const MethodInfo*) {
  return Checked(self)->m_MoveVector;
}
void OrvexEngine_EventSystems_AxisEventData_set_moveVector(OrvexEngine_EventSystems_AxisEventData_o* self, OrvexEngine_Vector2_t value,
                                                           const MethodInfo*) {
  Checked(self)->m_MoveVector = value;
}
int32_t OrvexEngine_EventSystems_AxisEventData_get_moveDir(OrvexEngine_EventSystems_AxisEventData_o* self, const MethodInfo*) {
  return Checked(self)->m_MoveDir;
}
void OrvexEngine_EventSystems_AxisEventData_set_moveDir(OrvexEngine_EventSystems_AxisEventData_o* self, int32_t value, const MethodInfo*) {
  Checked(self)->m_MoveDir = value;
}

void OrvexEngine_EventSystems_BaseRaycaster_ctor(Raycaster* self, const MethodInfo*) { OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr); }
// RaycastComparer does not consult this number. It orders raycasters by camera depth,
// sortOrderPriority and renderOrderPriority.
int32_t OrvexEngine_EventSystems_BaseRaycaster_get_priority(Raycaster*, const MethodInfo*) { return 0; }
// Two raycasters that both keep this default tie here, and the comparison moves on to the render
// order priority and then to the hits' own values.
int32_t OrvexEngine_EventSystems_BaseRaycaster_get_sortOrderPriority(Raycaster*, const MethodInfo*) { return kLowestPriority; }
int32_t OrvexEngine_EventSystems_BaseRaycaster_get_renderOrderPriority(Raycaster*, const MethodInfo*) { return kLowestPriority; }
// Joins the list only after the base class has been enabled. OnDisable goes the opposite way and
// leaves the list first, so RaycastAll finds a raycaster only between the two calls.
void OrvexEngine_EventSystems_BaseRaycaster_OnEnable(Raycaster* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  OrvexEngine_EventSystems_RaycasterManager_AddRaycaster(nullptr, self, nullptr);
}
void OrvexEngine_EventSystems_BaseRaycaster_OnDisable(Raycaster* self, const MethodInfo*) {
  OrvexEngine_EventSystems_RaycasterManager_RemoveRaycaster(nullptr, self, nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}

void OrvexEngine_EventSystems_RaycasterManager_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_EventSystems_RaycasterManager_cctor_ResolveUsages();
  // Writes through the class of the running method rather than through GetRaycasters, which itself
  // triggers this static constructor and expects the list to be there afterwards.
  static_cast<ManagerStatics*>(method->klass->staticFields)->s_Raycasters =
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_EventSystems_BaseRaycaster_o*>(
          orvex_engine::NewList(OrvexEngine_EventSystems_RaycasterManager_cctor_use_listClass));
}

// Makes sure the static constructor has run before the field is read, so the first caller gets the
// created list. The list is handed out directly, and changes a caller makes to it are seen by
// everyone else.
System_Collections_Generic_List_1_OrvexEngine_EventSystems_BaseRaycaster_o* OrvexEngine_EventSystems_RaycasterManager_GetRaycasters(
    TravikObject*, const MethodInfo*) {
  OrvexEngine_EventSystems_RaycasterManager_GetRaycasters_ResolveUsages();
  TravikClass* managerClass = OrvexEngine_EventSystems_RaycasterManager_GetRaycasters_use_managerClass;
  travik::vm::Class::Init(managerClass);
  travik::vm::Runtime::RunStaticConstructor(managerClass);
  return static_cast<ManagerStatics*>(managerClass->staticFields)->s_Raycasters;
}

// Listed once, however often it is enabled.
void OrvexEngine_EventSystems_RaycasterManager_AddRaycaster(TravikObject*, Raycaster* baseRaycaster, const MethodInfo*) {
  // The search compares references, so enabling the same raycaster again leaves the list as it is.
  // New raycasters go to the end, which makes the list order the order of enabling.
  ObjectList* list = Raycasters();
  for (int32_t i = 0; i < orvex_engine::Count(list); ++i)
    if (orvex_engine::At(list, i) == reinterpret_cast<TravikObject*>(baseRaycaster)) return;
  orvex_engine::Add(list, reinterpret_cast<TravikObject*>(baseRaycaster));
}

// Removed in place, so the others keep their order.
void OrvexEngine_EventSystems_RaycasterManager_RemoveRaycaster(TravikObject*, Raycaster* baseRaycaster, const MethodInfo*) {
  ObjectList* list = Raycasters();
  auto** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  // AddRaycaster keeps entries unique, so the search can stop at the first match. A raycaster that
  // is not listed leaves the list and its version untouched.
  for (int32_t i = 0; i < list->_size; ++i) {
    if (items[i] != reinterpret_cast<TravikObject*>(baseRaycaster)) continue;
    // With A, B, C, D listed and B removed, C and D each move down one place and the size drops to
    // 3.
    for (int32_t j = i + 1; j < list->_size; ++j) items[j - 1] = items[j];
    // The freed last slot is nulled so that the array does not keep a reference beyond the list's
    // size, which would hold the object in memory.
    items[--list->_size] = nullptr;
    // The list type uses the version to notice changes during an enumeration. Code that edits the
    // array directly, as here, has to raise it by hand.
    ++list->_version;
    return;
  }
}

void OrvexEngine_EventSystems_EventSystem_ctor(OrvexEngine_EventSystems_EventSystem_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_ctor_ResolveUsages();
  // The fields are filled before the base constructor runs, the order in which C# runs field
  // initialisers, so base construction already sees the module list and the defaults.
  Checked(self)->m_SystemInputModules =
      reinterpret_cast<decltype(self->m_SystemInputModules)>(orvex_engine::NewList(OrvexEngine_EventSystems_EventSystem_ctor_use_modulesClass));
  self->m_sendNavigationEvents = true;
  // Only the starting value. It is read and replaced through the pixelDragThreshold accessors, and
  // the event system itself does not compare any movement with it.
  self->m_DragThreshold = 5;
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

// Builds the comparison delegate by hand around RaycastComparer and keeps it in a static field.
// All event systems share this one delegate, so RaycastAll does not have to create one per call.
void OrvexEngine_EventSystems_EventSystem_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_EventSystems_EventSystem_cctor_ResolveUsages();
  const MethodInfo* compare = OrvexEngine_EventSystems_EventSystem_cctor_use_raycastComparer;
  auto* comparison = reinterpret_cast<System_Delegate_o*>(travik_object_new(OrvexEngine_EventSystems_EventSystem_cctor_use_comparisonClass));
  // The direct pointer, the invoker and the method record all have to come from the same method,
  // as they describe one call target. No target object is set, because the comparer is static and
  // ignores its first parameter.
  comparison->methodPointer = reinterpret_cast<void*>(compare->methodPointer);
  comparison->invokeEntry = reinterpret_cast<void*>(compare->invoker);
  comparison->method_ = const_cast<void*>(static_cast<const void*>(compare));
  static_cast<SystemStatics*>(method->klass->staticFields)->s_RaycastComparer =
      reinterpret_cast<System_Comparison_1_OrvexEngine_EventSystems_RaycastResult_o*>(comparison);
}

// Reads the one static slot that names the active event system. OnEnable fills it and OnDisable
// empties it, both through set_current; Update compares itself with it.
OrvexEngine_EventSystems_EventSystem_o* OrvexEngine_EventSystems_EventSystem_get_current(TravikObject*, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_get_current_ResolveUsages();
  return EventSystemStatics(OrvexEngine_EventSystems_EventSystem_get_current_use_systemClass)->s_Current;
}
void OrvexEngine_EventSystems_EventSystem_set_current(TravikObject*, OrvexEngine_EventSystems_EventSystem_o* value, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_set_current_ResolveUsages();
  EventSystemStatics(OrvexEngine_EventSystems_EventSystem_set_current_use_systemClass)->s_Current = value;
}

// Both hits are passed by value, so a comparison works on copies and cannot change the entries
// that RaycastAll is ordering.
int32_t System_Comparison_1_Invoke_OrvexEngine_EventSystems_RaycastResult(System_Comparison_1_OrvexEngine_EventSystems_RaycastResult_o* self,
                                                                          Result x, Result y, const MethodInfo*) {
  return classlib::InvokeForResult<int32_t>(self, x, y);
}

// Negative when lhs comes first. Hits of different raycasters go by their cameras' depths, then by the
// raycasters' priorities; then every hit by sorting layer, order, UI depth, distance and the order in
// which they were found.
int32_t OrvexEngine_EventSystems_EventSystem_RaycastComparer(TravikObject*, Result lhs, Result rhs, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_RaycastComparer_ResolveUsages();
  // Hits of one raycaster share its camera and priorities, so these calls are skipped for them and
  // the comparison starts at the sorting layer.
  if (OrvexEngine_Object_op_Inequality(nullptr, AsEngineObject(lhs.module), AsEngineObject(rhs.module), nullptr)) {
    auto* lhsCamera = CallOn<OrvexEngine_Camera_o*>(lhs.module, OrvexEngine_EventSystems_EventSystem_RaycastComparer_use_eventCamera);
    auto* rhsCamera = CallOn<OrvexEngine_Camera_o*>(rhs.module, OrvexEngine_EventSystems_EventSystem_RaycastComparer_use_eventCamera);
    // Depth decides only when both raycasters have a live camera. If one has none, there is
    // nothing to compare, and the priorities decide instead.
    if (Alive(lhsCamera) && Alive(rhsCamera)) {
      const float lhsDepth = OrvexEngine_Camera_get_depth(lhsCamera, nullptr);
      const float rhsDepth = OrvexEngine_Camera_get_depth(rhsCamera, nullptr);
      // The greater camera depth comes first: with depths 0 for lhs and 1 for rhs the answer is 1,
      // which places rhs ahead. Equal depths fall through to the priorities.
      if (lhsDepth != rhsDepth) return lhsDepth < rhsDepth ? 1 : -1;
    }
    const int32_t lhsSort = CallOn<int32_t>(lhs.module, OrvexEngine_EventSystems_EventSystem_RaycastComparer_use_sortOrderPriority);
    const int32_t rhsSort = CallOn<int32_t>(rhs.module, OrvexEngine_EventSystems_EventSystem_RaycastComparer_use_sortOrderPriority);
    // The operands are swapped so that the higher priority leads. With lhs at 10 and rhs at the
    // default INT32_MIN, CompareInts(INT32_MIN, 10) is -1 and lhs comes first.
    if (lhsSort != rhsSort) return CompareInts(rhsSort, lhsSort);
    const int32_t lhsRender = CallOn<int32_t>(lhs.module, OrvexEngine_EventSystems_EventSystem_RaycastComparer_use_renderOrderPriority);
    const int32_t rhsRender = CallOn<int32_t>(rhs.module, OrvexEngine_EventSystems_EventSystem_RaycastComparer_use_renderOrderPriority);
    if (lhsRender != rhsRender) return CompareInts(rhsRender, lhsRender);
  }
  // The stored ids only tell whether the layers differ. The ranking uses the value looked up for
  // each id, since an id says nothing about a layer's place in the order. The higher value comes
  // first.
  if (lhs.sortingLayer != rhs.sortingLayer)
    return CompareInts(OrvexEngine_SortingLayer_GetLayerValueFromID(nullptr, rhs.sortingLayer, nullptr),
                       OrvexEngine_SortingLayer_GetLayerValueFromID(nullptr, lhs.sortingLayer, nullptr));
  // Sorting order and, on the next line, UI depth again put the larger number first. Hits with
  // orders 3 and 7 are settled here without looking at depth.
  if (lhs.sortingOrder != rhs.sortingOrder) return CompareInts(rhs.sortingOrder, lhs.sortingOrder);
  if (lhs.depth != rhs.depth) return CompareInts(rhs.depth, lhs.depth);
  // From here the direction turns round: operands are in their natural order, so the nearer hit
  // leads. Distances 2 and 5 give -1 for the hit at 2.
  if (lhs.distance != rhs.distance) return CompareFloats(lhs.distance, rhs.distance);
  // The last resort, smaller index first. Two hits that also share the index compare as 0, and
  // RaycastAll then leaves them as they stand.
  return CompareFloats(lhs.index, rhs.index);
}

// The hits are ordered in place by adjacent swaps: nothing is allocated, equal hits keep the order
// they were found in, and the list stays whole (each hit once) whatever the comparison answers or
// raises; a raycaster's camera or priority comes from script code, so no consistent order is assumed.
// The raycasters of one frame hand over few hits, found mostly in order already.
void OrvexEngine_EventSystems_EventSystem_RaycastAll(OrvexEngine_EventSystems_EventSystem_o* self,
                                                     OrvexEngine_EventSystems_PointerEventData_o* eventData, ResultList* raycastResults,
                                                     const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_RaycastAll_ResolveUsages();
  Checked(raycastResults);
  // Used entries are emptied before the size is reset, so the array, which is kept for reuse,
  // holds no references to objects of the previous cast.
  for (int32_t i = 0; i < raycastResults->_size; ++i) Items(raycastResults)[i] = Result{};
  raycastResults->_size = 0;
  ++raycastResults->_version;
  ObjectList* raycasters = Raycasters();
  // The count is read again on each pass because the raycasters called below run overridable code
  // and the list is the live one. One that is enabled or disabled meanwhile changes the bound at
  // once.
  for (int32_t i = 0; i < orvex_engine::Count(raycasters); ++i) {
    auto* raycaster = reinterpret_cast<Raycaster*>(orvex_engine::At(raycasters, i));
    // The liveness test comes before the virtual isActive call, so a raycaster that is gone is
    // passed over without being called.
    if (!Alive(raycaster)) continue;
    if (!CallOn<bool>(raycaster, OrvexEngine_EventSystems_EventSystem_RaycastAll_use_isActive)) continue;
    // Each raycaster receives the same result list and appends to it, so the hits start out
    // grouped by raycaster in the order these were enabled.
    travik::CallMethodBody<void>(
        travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(raycaster), OrvexEngine_EventSystems_EventSystem_RaycastAll_use_raycast),
        reinterpret_cast<TravikObject*>(raycaster), eventData, raycastResults);
  }
  Checked(self);
  auto* comparer = EventSystemStatics(OrvexEngine_EventSystems_EventSystem_RaycastAll_use_systemClass)->s_RaycastComparer;
  // Taken only after all raycasters are done, because their appends may have moved the hits to a
  // larger array.
  Result* items = raycastResults->_items != nullptr ? Items(raycastResults) : nullptr;
  for (int32_t i = 1; i < raycastResults->_size; ++i) {
    // Walks hit i towards the front until it meets one it does not precede. With A, B in order and
    // C belonging before both, C swaps with B and then with A, giving C, A, B.
    for (int32_t j = i; j > 0; --j) {
      // Stopping on 0 as well as on positive answers is what keeps equal hits in their order. The
      // comparison runs before the swap begins, so if it raises, no hit is held only in the
      // temporary.
      if (System_Comparison_1_Invoke_OrvexEngine_EventSystems_RaycastResult(comparer, items[j], items[j - 1], nullptr) >= 0) break;
      const Result moved = items[j];
      items[j] = items[j - 1];
      items[j - 1] = moved;
    }
  }
}

// Bound to the event system that sends it; what it answers is that system's.
OrvexEngine_EventSystems_BaseInputModule_o* OrvexEngine_EventSystems_BaseEventData_get_currentInputModule(OrvexEngine_EventSystems_BaseEventData_o* self,
                                                                                                      const MethodInfo*) {
  return OrvexEngine_EventSystems_EventSystem_get_currentInputModule(Checked(Checked(self)->m_EventSystem), nullptr);
}
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_BaseEventData_get_selectedObject(OrvexEngine_EventSystems_BaseEventData_o* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(Checked(Checked(self)->m_EventSystem), nullptr);
}
void OrvexEngine_EventSystems_BaseEventData_set_selectedObject(OrvexEngine_EventSystems_BaseEventData_o* self, OrvexEngine_GameObject_o* value,
                                                               const MethodInfo*) {
  // Passes this record along as the event data, so the deselect and select handlers receive the
  // event that caused the change and not the event system's cached record.
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(Checked(Checked(self)->m_EventSystem), value, self, nullptr);
}

bool OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(EventSystem* self, const MethodInfo*) { return Checked(self)->m_sendNavigationEvents; }
void OrvexEngine_EventSystems_EventSystem_set_sendNavigationEvents(EventSystem* self, bool value, const MethodInfo*) {
  Checked(self)->m_sendNavigationEvents = value;
}
int32_t OrvexEngine_EventSystems_EventSystem_get_pixelDragThreshold(EventSystem* self, const MethodInfo*) { return Checked(self)->m_DragThreshold; }
void OrvexEngine_EventSystems_EventSystem_set_pixelDragThreshold(EventSystem* self, int32_t value, const MethodInfo*) {
  Checked(self)->m_DragThreshold = value;
}
Module* OrvexEngine_EventSystems_EventSystem_get_currentInputModule(EventSystem* self, const MethodInfo*) {
  return Checked(self)->m_CurrentInputModule;
}
// The event system only stores this object; neither Update nor OnEnable selects it.
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_EventSystem_get_firstSelectedGameObject(EventSystem* self, const MethodInfo*) {
  return Checked(self)->m_FirstSelected;
}
void OrvexEngine_EventSystems_EventSystem_set_firstSelectedGameObject(EventSystem* self, OrvexEngine_GameObject_o* value, const MethodInfo*) {
  Checked(self)->m_FirstSelected = value;
}
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(EventSystem* self, const MethodInfo*) {
  return Checked(self)->m_CurrentSelected;
}
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_EventSystem_get_lastSelectedGameObject(EventSystem*, const MethodInfo*) { return nullptr; }
// True while SetSelectedGameObject is sending its events. A handler can read it to find out that a
// selection change of its own would be refused now.
bool OrvexEngine_EventSystems_EventSystem_get_alreadySelecting(EventSystem* self, const MethodInfo*) { return Checked(self)->m_SelectionGuard; }
// Created on first request, bound to this event system, and then handed out again each time. State
// a handler leaves in the record is therefore still there for the next event that uses it.
OrvexEngine_EventSystems_BaseEventData_o* OrvexEngine_EventSystems_EventSystem_get_baseEventDataCache(EventSystem* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_get_baseEventDataCache_ResolveUsages();
  if (Checked(self)->m_DummyData == nullptr) {
    auto* made = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(
        travik_object_new(OrvexEngine_EventSystems_EventSystem_get_baseEventDataCache_use_recordClass));
    OrvexEngine_EventSystems_BaseEventData_ctor(made, self, nullptr);
    self->m_DummyData = made;
  }
  return self->m_DummyData;
}

// The object's input modules in component order, less those that are not active.
void OrvexEngine_EventSystems_EventSystem_UpdateModules(EventSystem* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_UpdateModules_ResolveUsages();
  ObjectList* modules = Modules(self);
  // Emptied before refilling, so nothing from an earlier collection remains. The list object stays
  // the same one that TickModules and Update use.
  orvex_engine::Clear(modules);
  OwnComponents(GameObjectOf(self), OrvexEngine_EventSystems_EventSystem_UpdateModules_use_moduleClass, modules);
  // The array pointer is read after the components have been collected, since filling the list may
  // have replaced its array.
  auto** items = modules->_items != nullptr ? static_cast<TravikObject**>(TravikArrayElements(modules->_items)) : nullptr;
  // Going backwards means a removal only shifts modules that were already checked. With A, B, C
  // and B inactive, C moves to index 1 and the loop goes on with A, so none is skipped.
  for (int32_t i = modules->_size - 1; i >= 0; --i) {
    // Null entries fail the first test and are removed along with the inactive ones.
    if (items[i] != nullptr && Virtual<bool>(items[i], OrvexEngine_EventSystems_EventSystem_UpdateModules_use_isActive)) continue;
    for (int32_t j = i + 1; j < modules->_size; ++j) items[j - 1] = items[j];
    items[--modules->_size] = nullptr;
    ++modules->_version;
  }
}

// A selection change sends deselect to the old object and select to the new one; a change asked for
// while one runs (from one of those handlers) is refused, so the selection stays as the first left it.
void OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(EventSystem* self, OrvexEngine_GameObject_o* selected,
                                                                OrvexEngine_EventSystems_BaseEventData_o* pointer, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_ResolveUsages();
  // Reached when a deselect or select handler tries to change the selection itself. The refused
  // object is put into the logged message, and neither the selection nor the guard is touched.
  if (Checked(self)->m_SelectionGuard) {
    TravikArray* args = travik_array_new(OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_use_objectClass, 1);
    static_cast<TravikObject**>(TravikArrayElements(args))[0] = reinterpret_cast<TravikObject*>(selected);
    OrvexEngine_Debug_LogError(nullptr,
                               reinterpret_cast<TravikObject*>(OrvexEngine_EngineString_Format(
                                   nullptr, OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_use_alreadySelecting, args, nullptr)),
                               nullptr);
    return;
  }
  // From here on, each way out has to release the guard, as both do below. If one left it set,
  // later selection changes would all be refused.
  self->m_SelectionGuard = true;
  // Selecting what is already selected sends no events, so handlers do not see a deselect and
  // select pair for an unchanged object.
  if (SameObject(selected, self->m_CurrentSelected)) {
    self->m_SelectionGuard = false;
    return;
  }
  // The old object is told while it is still recorded as selected, so a deselect handler that asks
  // for the current selection gets the object being left.
  ExecuteKind(OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_use_deselectKind, self->m_CurrentSelected, pointer,
              OrvexEngine_EventSystems_ExecuteEvents_get_deselectHandler(nullptr, nullptr));
  // The switch sits between the two events: select handlers already find the new object as the
  // current selection. A null selection is stored in the same way and leaves nothing selected.
  self->m_CurrentSelected = selected;
  ExecuteKind(OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_use_selectKind, selected, pointer,
              OrvexEngine_EventSystems_ExecuteEvents_get_selectHandler(nullptr, nullptr));
  self->m_SelectionGuard = false;
}
// For callers without an event of their own. The shared cached record stands in as the event data,
// so the handlers still receive a record bound to this event system.
void OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(EventSystem* self, OrvexEngine_GameObject_o* selected, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(self, selected, OrvexEngine_EventSystems_EventSystem_get_baseEventDataCache(self, nullptr),
                                                             nullptr);
}

bool OrvexEngine_EventSystems_EventSystem_IsPointerOverGameObject(EventSystem* self, int32_t pointerId, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_IsPointerOverGameObject_ResolveUsages();
  // The event system keeps no hover state itself. The question goes to the current module, and
  // without a live one the answer is false for any pointer id.
  if (!Alive(Checked(self)->m_CurrentInputModule)) return false;
  return Virtual<bool>(self->m_CurrentInputModule, OrvexEngine_EventSystems_EventSystem_IsPointerOverGameObject_use_isPointerOver, pointerId);
}
bool OrvexEngine_EventSystems_EventSystem_IsPointerOverGameObject_Mouse(EventSystem* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_EventSystem_IsPointerOverGameObject(self, -1, nullptr);
}

// The first event system enabled while none is current becomes current; another stays idle.
void OrvexEngine_EventSystems_EventSystem_OnEnable(EventSystem* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  // The test is for a live current system, so a reference to one that is no longer alive does not
  // block this one from taking over.
  if (!Alive(Current())) OrvexEngine_EventSystems_EventSystem_set_current(nullptr, self, nullptr);
}
void OrvexEngine_EventSystems_EventSystem_OnDisable(EventSystem* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_OnDisable_ResolveUsages();
  // The module is deactivated while it is still recorded as current, and then forgotten. After the
  // system is enabled again, Update has to choose and activate a module anew.
  if (Alive(Checked(self)->m_CurrentInputModule)) {
    Virtual(self->m_CurrentInputModule, OrvexEngine_EventSystems_EventSystem_OnDisable_use_deactivate);
    self->m_CurrentInputModule = nullptr;
  }
  // Only the current system gives up the slot, so disabling an idle one does not disturb the
  // active one. No successor is appointed here; another system takes the empty slot in its own
  // OnEnable.
  if (SameObject(Current(), self)) OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}

// Ticks the whole list, not just the current module, so that idle modules can also follow their
// input and later answer whether they want to activate.
void OrvexEngine_EventSystems_EventSystem_TickModules(EventSystem* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_TickModules_ResolveUsages();
  ObjectList* modules = Modules(self);
  for (int32_t i = 0; i < orvex_engine::Count(modules); ++i)
    if (TravikObject* module = orvex_engine::At(modules, i); module != nullptr)
      Virtual(module, OrvexEngine_EventSystems_EventSystem_TickModules_use_updateModule);
}

// Once a frame, for the current event system only: every module ticks; the first supported module
// willing to activate becomes current, or, with none current, the first supported one; the current
// module processes unless it was chosen this frame.
void OrvexEngine_EventSystems_EventSystem_Update(EventSystem* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_Update_ResolveUsages();
  if (!SameObject(Current(), Checked(self))) return;
  // Ticking comes before the choice, so the modules answer shouldActivate from state refreshed in
  // this frame.
  OrvexEngine_EventSystems_EventSystem_TickModules(self, nullptr);
  bool changed = false;
  ObjectList* modules = Modules(self);
  for (int32_t i = 0; i < orvex_engine::Count(modules); ++i) {
    TravikObject* module = orvex_engine::At(modules, i);
    if (module == nullptr) continue;
    // An unsupported module is not asked whether it wants to activate, because the second call is
    // made only when the first test passes.
    if (!Virtual<bool>(module, OrvexEngine_EventSystems_EventSystem_Update_use_isSupported) ||
        !Virtual<bool>(module, OrvexEngine_EventSystems_EventSystem_Update_use_shouldActivate))
      continue;
    // If the first willing module is already current, changed stays false and the module goes on
    // to process. The loop still ends, so a willing module further down the list cannot displace
    // it.
    if (!SameObject(self->m_CurrentInputModule, module)) {
      OrvexEngine_EventSystems_EventSystem_ChangeEventModule(self, reinterpret_cast<Module*>(module), nullptr);
      changed = true;
    }
    break;
  }
  // The fallback for when no module was willing and none is in charge. Willingness is not asked
  // here, so input still has a module to handle it.
  if (!Alive(self->m_CurrentInputModule)) {
    for (int32_t i = 0; i < orvex_engine::Count(modules); ++i) {
      TravikObject* module = orvex_engine::At(modules, i);
      if (module == nullptr || !Virtual<bool>(module, OrvexEngine_EventSystems_EventSystem_Update_use_isSupported)) continue;
      OrvexEngine_EventSystems_EventSystem_ChangeEventModule(self, reinterpret_cast<Module*>(module), nullptr);
      changed = true;
      break;
    }
  }
  // A module activated above waits until the next frame. For example, when B takes over from A,
  // this frame only deactivates A and activates B, and B first processes in the following Update.
  if (!changed && Alive(self->m_CurrentInputModule)) Virtual(self->m_CurrentInputModule, OrvexEngine_EventSystems_EventSystem_Update_use_process);
}

void OrvexEngine_EventSystems_EventSystem_ChangeEventModule(EventSystem* self, Module* module, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_ChangeEventModule_ResolveUsages();
  // Keeps a module from being deactivated and activated again when it is chosen a second time.
  if (SameObject(Checked(self)->m_CurrentInputModule, module)) return;
  // The old module is shut down before the new one starts, so the two are not active together
  // through this change.
  if (Alive(self->m_CurrentInputModule)) Virtual(self->m_CurrentInputModule, OrvexEngine_EventSystems_EventSystem_ChangeEventModule_use_deactivate);
  if (Alive(module)) Virtual(module, OrvexEngine_EventSystems_EventSystem_ChangeEventModule_use_activate);
  // Assigned last, so during both calls the event system still reports the old module as current.
  // A null module skips activation and leaves no module current.
  self->m_CurrentInputModule = module;
}

// The pointer record's state; a new press target keeps the one before it as the last press.
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_PointerEventData_get_pointerPress(Pointer* self, const MethodInfo*) { return Checked(self)->m_PointerPress; }
void OrvexEngine_EventSystems_PointerEventData_set_pointerPress(Pointer* self, OrvexEngine_GameObject_o* value, const MethodInfo*) {
  // Setting the same target again must not pass the line below, or the last press would become the
  // present one and the earlier target would be lost.
  if (SameObject(Checked(self)->m_PointerPress, value)) return;
  // Saved before it is overwritten. Press A, then B: the last press is A. Releasing with null then
  // makes it B, so the object just released can still be found.
  self->m_LastPress = self->m_PointerPress;
  self->m_PointerPress = value;
}
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_PointerEventData_get_pointerEnter(Pointer* self, const MethodInfo*) { return Checked(self)->m_PointerEnter; }
void OrvexEngine_EventSystems_PointerEventData_set_pointerEnter(Pointer* self, OrvexEngine_GameObject_o* value, const MethodInfo*) { Checked(self)->m_PointerEnter = value; }
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_PointerEventData_get_lastPress(Pointer* self, const MethodInfo*) { return Checked(self)->m_LastPress; }
// Overwrites the remembered target directly, without touching pointerPress. The next change of
// pointerPress replaces it again.
void OrvexEngine_EventSystems_PointerEventData_set_lastPress(Pointer* self, OrvexEngine_GameObject_o* value, const MethodInfo*) { Checked(self)->m_LastPress = value; }
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_PointerEventData_get_rawPointerPress(Pointer* self, const MethodInfo*) { return Checked(self)->m_RawPointerPress; }
void OrvexEngine_EventSystems_PointerEventData_set_rawPointerPress(Pointer* self, OrvexEngine_GameObject_o* value, const MethodInfo*) { Checked(self)->m_RawPointerPress = value; }
OrvexEngine_GameObject_o* OrvexEngine_EventSystems_PointerEventData_get_pointerDrag(Pointer* self, const MethodInfo*) { return Checked(self)->m_PointerDrag; }
void OrvexEngine_EventSystems_PointerEventData_set_pointerDrag(Pointer* self, OrvexEngine_GameObject_o* value, const MethodInfo*) { Checked(self)->m_PointerDrag = value; }
// The hit is a struct and is returned as a copy. Changing the copy leaves the record as it was
// until it is written back through the setter, and the same goes for the press hit below.
OrvexEngine_EventSystems_RaycastResult_t OrvexEngine_EventSystems_PointerEventData_get_pointerCurrentRaycast(Pointer* self, const MethodInfo*) { return Checked(self)->m_PointerCurrentRaycast; }
void OrvexEngine_EventSystems_PointerEventData_set_pointerCurrentRaycast(Pointer* self, OrvexEngine_EventSystems_RaycastResult_t value, const MethodInfo*) { Checked(self)->m_PointerCurrentRaycast = value; }
OrvexEngine_EventSystems_RaycastResult_t OrvexEngine_EventSystems_PointerEventData_get_pointerPressRaycast(Pointer* self, const MethodInfo*) { return Checked(self)->m_PointerPressRaycast; }
void OrvexEngine_EventSystems_PointerEventData_set_pointerPressRaycast(Pointer* self, OrvexEngine_EventSystems_RaycastResult_t value, const MethodInfo*) { Checked(self)->m_PointerPressRaycast = value; }
bool OrvexEngine_EventSystems_PointerEventData_get_eligibleForClick(Pointer* self, const MethodInfo*) { return Checked(self)->m_EligibleForClick; }
void OrvexEngine_EventSystems_PointerEventData_set_eligibleForClick(Pointer* self, bool value, const MethodInfo*) { Checked(self)->m_EligibleForClick = value; }
int32_t OrvexEngine_EventSystems_PointerEventData_get_pointerId(Pointer* self, const MethodInfo*) { return Checked(self)->m_PointerId; }
void OrvexEngine_EventSystems_PointerEventData_set_pointerId(Pointer* self, int32_t value, const MethodInfo*) { Checked(self)->m_PointerId = value; }
OrvexEngine_Vector2_t OrvexEngine_EventSystems_PointerEventData_get_position(Pointer* self, const MethodInfo*) { return Checked(self)->m_Position; }
void OrvexEngine_EventSystems_PointerEventData_set_position(Pointer* self, OrvexEngine_Vector2_t value, const MethodInfo*) { Checked(self)->m_Position = value; }
OrvexEngine_Vector2_t OrvexEngine_EventSystems_PointerEventData_get_delta(Pointer* self, const MethodInfo*) { return Checked(self)->m_Delta; }
void OrvexEngine_EventSystems_PointerEventData_set_delta(Pointer* self, OrvexEngine_Vector2_t value, const MethodInfo*) { Checked(self)->m_Delta = value; }
OrvexEngine_Vector2_t OrvexEngine_EventSystems_PointerEventData_get_pressPosition(Pointer* self, const MethodInfo*) { return Checked(self)->m_PressPosition; }
void OrvexEngine_EventSystems_PointerEventData_set_pressPosition(Pointer* self, OrvexEngine_Vector2_t value, const MethodInfo*) { Checked(self)->m_PressPosition = value; }
OrvexEngine_Vector3_t OrvexEngine_EventSystems_PointerEventData_get_worldPosition(Pointer* self, const MethodInfo*) { return Checked(self)->m_WorldPosition; }
void OrvexEngine_EventSystems_PointerEventData_set_worldPosition(Pointer* self, OrvexEngine_Vector3_t value, const MethodInfo*) { Checked(self)->m_WorldPosition = value; }
OrvexEngine_Vector3_t OrvexEngine_EventSystems_PointerEventData_get_worldNormal(Pointer* self, const MethodInfo*) { return Checked(self)->m_WorldNormal; }
void OrvexEngine_EventSystems_PointerEventData_set_worldNormal(Pointer* self, OrvexEngine_Vector3_t value, const MethodInfo*) { Checked(self)->m_WorldNormal = value; }
float OrvexEngine_EventSystems_PointerEventData_get_clickTime(Pointer* self, const MethodInfo*) { return Checked(self)->m_ClickTime; }
void OrvexEngine_EventSystems_PointerEventData_set_clickTime(Pointer* self, float value, const MethodInfo*) { Checked(self)->m_ClickTime = value; }
int32_t OrvexEngine_EventSystems_PointerEventData_get_clickCount(Pointer* self, const MethodInfo*) { return Checked(self)->m_ClickCount; }
void OrvexEngine_EventSystems_PointerEventData_set_clickCount(Pointer* self, int32_t value, const MethodInfo*) { Checked(self)->m_ClickCount = value; }
OrvexEngine_Vector2_t OrvexEngine_EventSystems_PointerEventData_get_scrollDelta(Pointer* self, const MethodInfo*) { return Checked(self)->m_ScrollDelta; }
void OrvexEngine_EventSystems_PointerEventData_set_scrollDelta(Pointer* self, OrvexEngine_Vector2_t value, const MethodInfo*) { Checked(self)->m_ScrollDelta = value; }
// On for a new record, since the constructor sets it; it has to be turned off explicitly.
bool OrvexEngine_EventSystems_PointerEventData_get_useDragThreshold(Pointer* self, const MethodInfo*) { return Checked(self)->m_UseDragThreshold; }
void OrvexEngine_EventSystems_PointerEventData_set_useDragThreshold(Pointer* self, bool value, const MethodInfo*) { Checked(self)->m_UseDragThreshold = value; }
bool OrvexEngine_EventSystems_PointerEventData_get_dragging(Pointer* self, const MethodInfo*) { return Checked(self)->m_Dragging; }
void OrvexEngine_EventSystems_PointerEventData_set_dragging(Pointer* self, bool value, const MethodInfo*) { Checked(self)->m_Dragging = value; }
int32_t OrvexEngine_EventSystems_PointerEventData_get_button(Pointer* self, const MethodInfo*) { return Checked(self)->m_Button; }
void OrvexEngine_EventSystems_PointerEventData_set_button(Pointer* self, int32_t value, const MethodInfo*) { Checked(self)->m_Button = value; }
// Tests the squared length, which is positive exactly when the length is, so no root is needed and
// the sign of the movement does not matter: a delta of (3, -4) gives 25 and counts as moving, (0,
// 0) does not. This ignores pixelDragThreshold.
bool OrvexEngine_EventSystems_PointerEventData_IsPointerMoving(Pointer* self, const MethodInfo*) {
  const OrvexEngine_Vector2_t d = Checked(self)->m_Delta;
  return d.x * d.x + d.y * d.y > 0.0f;
}
// The same test on the scroll delta, so scrolling along either axis and in either direction
// counts: (0, -1) gives 1 and answers true.
bool OrvexEngine_EventSystems_PointerEventData_IsScrolling(Pointer* self, const MethodInfo*) {
  const OrvexEngine_Vector2_t d = Checked(self)->m_ScrollDelta;
  return d.x * d.x + d.y * d.y > 0.0f;
}
