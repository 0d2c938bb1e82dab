// The canvas update registry: two queues of canvas elements, rebuilt once per frame from the canvases'
// will-render event, layout stages first (parents before children), then the rect masks' clipping, then
// the graphic stages. A stage loop re-reads the queue's count every step, so an element queued behind the
// running index during its own queue's stage is still rebuilt in it.
#include "GenericArguments.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "TravikRecords.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

using Registry = OrvexEngine_UI_CanvasUpdateRegistry_o;
using Statics = OrvexEngine_UI_CanvasUpdateRegistry_StaticFields;
using Queue = OrvexEngine_UI_IndexedSet_1_System_Object_o;

constexpr int32_t kPrelayout = 0;
constexpr int32_t kPostLayout = 2;
constexpr int32_t kPreRender = 3;
constexpr int32_t kLatePreRender = 4;

Queue* AsQueue(OrvexEngine_UI_IndexedSet_1_OrvexEngine_UI_ICanvasElement_o* queue) { return reinterpret_cast<Queue*>(queue); }
int32_t CountOf(Queue* queue) { return OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(queue, nullptr); }
TravikObject* ItemOf(Queue* queue, int32_t i) { return OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(queue, i, nullptr); }

// A call through the element's interface slot.
template <typename Result = void, typename... Args>
Result CallElement(TravikObject* element, const MethodInfo* interfaceMethod, Args... args) {
  if (element == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return travik::CallMethodBody<Result>(travik_object_get_virtual_method(element, interfaceMethod), element, args...);
}

Registry* Checked(Registry* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self;
}

Registry* Instance() { return OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr); }

// The error text with the element as its argument, logged.
void LogRefused(TravikString* format, TravikClass* objectClass, TravikObject* element) {
  TravikArray* args = travik_array_new(objectClass, 1);
  static_cast<TravikObject**>(TravikArrayElements(args))[0] = element;
  OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_EngineString_Format(nullptr, format, args, nullptr)),
                             nullptr);
}

// One stage over a queue: every valid element rebuilt, an element's managed error logged with its
// transform and the stage carried on.
void RunStage(Registry* self, Queue* queue, int32_t stage, const MethodInfo* rebuild, const MethodInfo* getTransform) {
  for (int32_t i = 0; i < CountOf(queue); ++i) {
    TravikObject* element = ItemOf(queue, i);
    if (!OrvexEngine_UI_CanvasUpdateRegistry_ObjectValidForUpdate(self, element, nullptr)) continue;
    try {
      CallElement(element, rebuild, stage);
    } catch (const TravikExceptionWrapper& wrapper) {
      auto* context = CallElement<OrvexEngine_Transform_o*>(element, getTransform);
      OrvexEngine_Debug_LogException_Context(nullptr, reinterpret_cast<System_Exception_o*>(wrapper.exception),
                                             reinterpret_cast<OrvexEngine_Object_o*>(context), nullptr);
    }
  }
}

}  // namespace

void OrvexEngine_UI_CanvasUpdateRegistry_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_CanvasUpdateRegistry_cctor_ResolveUsages();
  const MethodInfo* sort = OrvexEngine_UI_CanvasUpdateRegistry_cctor_use_sortLayoutList;
  auto* comparison = reinterpret_cast<System_Delegate_o*>(travik_object_new(OrvexEngine_UI_CanvasUpdateRegistry_cctor_use_comparisonClass));
  comparison->methodPointer = reinterpret_cast<void*>(sort->methodPointer);
  comparison->invokeEntry = reinterpret_cast<void*>(sort->invoker);
  comparison->method_ = const_cast<void*>(static_cast<const void*>(sort));
  static_cast<Statics*>(method->klass->staticFields)->s_SortLayoutFunction =
      reinterpret_cast<decltype(Statics::s_SortLayoutFunction)>(comparison);
}

// The subscription is never taken back: the registry lives as long as the process.
void OrvexEngine_UI_CanvasUpdateRegistry_ctor(Registry* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_ctor_ResolveUsages();
  Checked(self);
  for (const char* name : {"m_LayoutRebuildQueue", "m_GraphicRebuildQueue"}) {
    auto* queue = reinterpret_cast<Queue*>(travik_object_new(orvex_engine::FieldClass(self->klass, name)));
    OrvexEngine_UI_IndexedSet_1_ctor_System_Object(queue, nullptr);
    (name[2] == 'L' ? self->m_LayoutRebuildQueue : self->m_GraphicRebuildQueue) =
        reinterpret_cast<OrvexEngine_UI_IndexedSet_1_OrvexEngine_UI_ICanvasElement_o*>(queue);
  }
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  const MethodInfo* perform = OrvexEngine_UI_CanvasUpdateRegistry_ctor_use_performUpdate;
  auto* callback = reinterpret_cast<OrvexEngine_Canvas_WillRenderCanvases_o*>(
      travik_object_new(OrvexEngine_UI_CanvasUpdateRegistry_ctor_use_callbackClass));
  callback->methodPointer = reinterpret_cast<void*>(perform->methodPointer);
  callback->invokeEntry = reinterpret_cast<void*>(perform->invoker);
  callback->target = reinterpret_cast<TravikObject*>(self);
  callback->method_ = const_cast<void*>(static_cast<const void*>(perform));
  OrvexEngine_Canvas_add_willRenderCanvases(nullptr, callback, nullptr);
}

Registry* OrvexEngine_UI_CanvasUpdateRegistry_get_instance(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_get_instance_ResolveUsages();
  TravikClass* registryClass = OrvexEngine_UI_CanvasUpdateRegistry_get_instance_use_registryClass;
  travik::vm::Runtime::RunStaticConstructor(registryClass);
  auto* statics = static_cast<Statics*>(registryClass->staticFields);
  if (statics->s_Instance == nullptr) {
    auto* made = reinterpret_cast<Registry*>(travik_object_new(registryClass));
    OrvexEngine_UI_CanvasUpdateRegistry_ctor(made, nullptr);
    statics->s_Instance = made;
  }
  return statics->s_Instance;
}

bool OrvexEngine_UI_CanvasUpdateRegistry_ObjectValidForUpdate(Registry*, TravikObject* element, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_ObjectValidForUpdate_ResolveUsages();
  if (element == nullptr) return false;
  if (!orvex_engine::IsAssignableInstance(element, OrvexEngine_UI_CanvasUpdateRegistry_ObjectValidForUpdate_use_engineObjectClass))
    return true;
  return OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(element), nullptr);
}

// From the end, so that a removal (which moves the last item into the slot) never skips an item.
void OrvexEngine_UI_CanvasUpdateRegistry_CleanInvalidItems(Registry* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_CleanInvalidItems_ResolveUsages();
  Checked(self);
  const MethodInfo* notices[] = {OrvexEngine_UI_CanvasUpdateRegistry_CleanInvalidItems_use_layoutComplete,
                                 OrvexEngine_UI_CanvasUpdateRegistry_CleanInvalidItems_use_graphicComplete};
  Queue* queues[] = {AsQueue(self->m_LayoutRebuildQueue), AsQueue(self->m_GraphicRebuildQueue)};
  for (int q = 0; q < 2; ++q) {
    for (int32_t i = CountOf(queues[q]) - 1; i >= 0; --i) {
      TravikObject* element = ItemOf(queues[q], i);
      if (element == nullptr) {
        OrvexEngine_UI_IndexedSet_1_RemoveAt_System_Object(queues[q], i, nullptr);
      } else if (CallElement<bool>(element, OrvexEngine_UI_CanvasUpdateRegistry_CleanInvalidItems_use_isDestroyed)) {
        OrvexEngine_UI_IndexedSet_1_RemoveAt_System_Object(queues[q], i, nullptr);
        CallElement(element, notices[q]);
      }
    }
  }
}

void OrvexEngine_UI_CanvasUpdateRegistry_PerformUpdate(Registry* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_PerformUpdate_ResolveUsages();
  Checked(self);
  const MethodInfo* rebuild = OrvexEngine_UI_CanvasUpdateRegistry_PerformUpdate_use_rebuild;
  const MethodInfo* getTransform = OrvexEngine_UI_CanvasUpdateRegistry_PerformUpdate_use_getTransform;
  OrvexEngine_UI_CanvasUpdateRegistry_CleanInvalidItems(self, nullptr);

  self->m_PerformingLayoutUpdate = true;
  Queue* layout = AsQueue(self->m_LayoutRebuildQueue);
  auto* statics = static_cast<Statics*>(self->klass->staticFields);
  OrvexEngine_UI_IndexedSet_1_Sort_System_Object(layout, reinterpret_cast<System_Comparison_1_System_Object_o*>(statics->s_SortLayoutFunction),
                                                 nullptr);
  for (int32_t stage = kPrelayout; stage <= kPostLayout; ++stage) RunStage(self, layout, stage, rebuild, getTransform);
  for (int32_t i = 0; i < CountOf(layout); ++i)
    CallElement(ItemOf(layout, i), OrvexEngine_UI_CanvasUpdateRegistry_PerformUpdate_use_layoutComplete);
  OrvexEngine_UI_IndexedSet_1_Clear_System_Object(layout, nullptr);
  self->m_PerformingLayoutUpdate = false;

  OrvexEngine_UI_ClipperRegistry_Cull(OrvexEngine_UI_ClipperRegistry_get_instance(nullptr, nullptr), nullptr);

  self->m_PerformingGraphicUpdate = true;
  Queue* graphic = AsQueue(self->m_GraphicRebuildQueue);
  for (int32_t stage = kPreRender; stage <= kLatePreRender; ++stage) RunStage(self, graphic, stage, rebuild, getTransform);
  for (int32_t i = 0; i < CountOf(graphic); ++i)
    CallElement(ItemOf(graphic, i), OrvexEngine_UI_CanvasUpdateRegistry_PerformUpdate_use_graphicComplete);
  OrvexEngine_UI_IndexedSet_1_Clear_System_Object(graphic, nullptr);
  self->m_PerformingGraphicUpdate = false;
}

int32_t OrvexEngine_UI_CanvasUpdateRegistry_ParentCount(TravikObject*, OrvexEngine_Transform_o* child, const MethodInfo*) {
  if (!OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(child), nullptr)) return 0;
  int32_t count = 0;
  for (OrvexEngine_Transform_o* t = OrvexEngine_Transform_get_parent(child, nullptr);
       OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(t), nullptr);
       t = OrvexEngine_Transform_get_parent(t, nullptr))
    ++count;
  return count;
}

int32_t OrvexEngine_UI_CanvasUpdateRegistry_SortLayoutList(TravikObject*, TravikObject* x, TravikObject* y, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_SortLayoutList_ResolveUsages();
  const MethodInfo* getTransform = OrvexEngine_UI_CanvasUpdateRegistry_SortLayoutList_use_getTransform;
  return OrvexEngine_UI_CanvasUpdateRegistry_ParentCount(nullptr, CallElement<OrvexEngine_Transform_o*>(x, getTransform), nullptr) -
         OrvexEngine_UI_CanvasUpdateRegistry_ParentCount(nullptr, CallElement<OrvexEngine_Transform_o*>(y, getTransform), nullptr);
}

void OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForLayoutRebuild(TravikObject*, TravikObject* element, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForLayoutRebuild(Instance(), element, nullptr);
}
bool OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForLayoutRebuild(TravikObject*, TravikObject* element, const MethodInfo*) {
  return OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForLayoutRebuild(Instance(), element, nullptr);
}
bool OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForLayoutRebuild(Registry* self, TravikObject* element,
                                                                                       const MethodInfo*) {
  Queue* layout = AsQueue(Checked(self)->m_LayoutRebuildQueue);
  if (OrvexEngine_UI_IndexedSet_1_Contains_System_Object(layout, element, nullptr)) return false;
  return OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(layout, element, nullptr);
}

void OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForGraphicRebuild(TravikObject*, TravikObject* element, const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForGraphicRebuild(Instance(), element, nullptr);
}
bool OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForGraphicRebuild(TravikObject*, TravikObject* element, const MethodInfo*) {
  return OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForGraphicRebuild(Instance(), element, nullptr);
}
bool OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForGraphicRebuild(Registry* self, TravikObject* element,
                                                                                        const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForGraphicRebuild_ResolveUsages();
  if (Checked(self)->m_PerformingGraphicUpdate) {
    LogRefused(OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForGraphicRebuild_use_duringGraphics,
               OrvexEngine_UI_CanvasUpdateRegistry_InternalRegisterCanvasElementForGraphicRebuild_use_objectClass, element);
    return false;
  }
  return OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(AsQueue(self->m_GraphicRebuildQueue), element, nullptr);
}

void OrvexEngine_UI_CanvasUpdateRegistry_UnRegisterCanvasElementForRebuild(TravikObject*, TravikObject* element, const MethodInfo*) {
  Registry* registry = Instance();
  OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForLayoutRebuild(registry, element, nullptr);
  OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForGraphicRebuild(registry, element, nullptr);
}

// The notice goes out whether or not the element was queued.
void OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForLayoutRebuild(Registry* self, TravikObject* element,
                                                                                         const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForLayoutRebuild_ResolveUsages();
  if (Checked(self)->m_PerformingLayoutUpdate) {
    LogRefused(OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForLayoutRebuild_use_duringRebuild,
               OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForLayoutRebuild_use_objectClass, element);
    return;
  }
  CallElement(element, OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForLayoutRebuild_use_layoutComplete);
  OrvexEngine_UI_IndexedSet_1_Remove_System_Object(AsQueue(self->m_LayoutRebuildQueue), element, nullptr);
}

void OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForGraphicRebuild(Registry* self, TravikObject* element,
                                                                                          const MethodInfo*) {
  OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForGraphicRebuild_ResolveUsages();
  if (Checked(self)->m_PerformingGraphicUpdate) {
    LogRefused(OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForGraphicRebuild_use_duringRebuild,
               OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForGraphicRebuild_use_objectClass, element);
    return;
  }
  CallElement(element, OrvexEngine_UI_CanvasUpdateRegistry_InternalUnRegisterCanvasElementForGraphicRebuild_use_graphicComplete);
  OrvexEngine_UI_IndexedSet_1_Remove_System_Object(AsQueue(self->m_GraphicRebuildQueue), element, nullptr);
}

bool OrvexEngine_UI_CanvasUpdateRegistry_IsRebuildingLayout(TravikObject*, const MethodInfo*) {
  return Instance()->m_PerformingLayoutUpdate;
}
bool OrvexEngine_UI_CanvasUpdateRegistry_IsRebuildingGraphics(TravikObject*, const MethodInfo*) {
  return Instance()->m_PerformingGraphicUpdate;
}
