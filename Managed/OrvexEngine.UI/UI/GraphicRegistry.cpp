// For each canvas the set of graphics that draw on it; a canvas's set stays once made, empty or not.
// Also the pooled component lists the graphics' lookups borrow.
#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Registry = OrvexEngine_UI_GraphicRegistry_o;
using Statics = OrvexEngine_UI_GraphicRegistry_StaticFields;
using Set = OrvexEngine_UI_IndexedSet_1_System_Object_o;
using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// The field is typed by canvas and graphic set, but the dictionary calls here use the
// object-to-object form that reference types share, so the pointer is only recast.
Map* GraphicsMap(Registry* self) { return reinterpret_cast<Map*>(Checked(self)->m_Graphics); }

Registry* Instance() { return OrvexEngine_UI_GraphicRegistry_get_instance(nullptr, nullptr); }

// Null means the canvas has no set yet, which differs from a set that has become empty. The canvas
// must not be null, since a Dictionary lookup throws on a null key.
Set* SetOf(OrvexEngine_Canvas_o* canvas) {
  TravikObject* found = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(GraphicsMap(Instance()),
                                                                                      reinterpret_cast<TravikObject*>(canvas), &found, nullptr))
    return nullptr;
  return reinterpret_cast<Set*>(found);
}

Set* NewSet(TravikClass* setClass) {
  auto* set = reinterpret_cast<Set*>(travik_object_new(setClass));
  OrvexEngine_UI_IndexedSet_1_ctor_System_Object(set, nullptr);
  return set;
}

}  // namespace

void OrvexEngine_UI_GraphicRegistry_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_GraphicRegistry_cctor_ResolveUsages();
  // The shared empty set is made once here, so a lookup for an unknown canvas needs no allocation.
  static_cast<Statics*>(method->klass->staticFields)->s_EmptyList =
      reinterpret_cast<OrvexEngine_UI_IndexedSet_1_OrvexEngine_UI_Graphic_o*>(NewSet(OrvexEngine_UI_GraphicRegistry_cctor_use_setClass));
}

void OrvexEngine_UI_GraphicRegistry_ctor(Registry* self, const MethodInfo*) {
  // The class to allocate is read from the field's declared type, so the object is a dictionary of
  // the exact type the field expects even though it is built through the shared constructor.
  auto* map = reinterpret_cast<Map*>(travik_object_new(orvex_engine::FieldClass(Checked(self)->klass, "m_Graphics")));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  self->m_Graphics = reinterpret_cast<decltype(self->m_Graphics)>(map);
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// Creates the registry on first use and returns the same one afterwards. The static constructor
// runs first, and the instance is stored only once its own constructor has filled in the map, so
// callers do not see it without one.
Registry* OrvexEngine_UI_GraphicRegistry_get_instance(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_GraphicRegistry_get_instance_ResolveUsages();
  TravikClass* registryClass = OrvexEngine_UI_GraphicRegistry_get_instance_use_registryClass;
  travik::vm::Runtime::RunStaticConstructor(registryClass);
  auto* statics = static_cast<Statics*>(registryClass->staticFields);
  if (statics->s_Instance == nullptr) {
    auto* made = reinterpret_cast<Registry*>(travik_object_new(registryClass));
    OrvexEngine_UI_GraphicRegistry_ctor(made, nullptr);
    statics->s_Instance = made;
  }
  return statics->s_Instance;
}

void OrvexEngine_UI_GraphicRegistry_RegisterGraphicForCanvas(TravikObject*, OrvexEngine_Canvas_o* c, OrvexEngine_UI_Graphic_o* graphic,
                                                             const MethodInfo*) {
  OrvexEngine_UI_GraphicRegistry_RegisterGraphicForCanvas_ResolveUsages();
  // A graphic may have no canvas above it, and its callers pass that result on untested; it is
  // then simply not registered anywhere.
  if (!Alive(c)) return;
  if (Set* set = SetOf(c)) {
    // A graphic can be registered again on the same canvas, for example by OnEnable and later by
    // OnTransformParentChanged, so the add must not create a second entry.
    OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(set, reinterpret_cast<TravikObject*>(graphic), nullptr);
    return;
  }
  // A new set cannot hold a duplicate, so the plain Add will do. Adding the set to the map is
  // valid because SetOf has just found no entry; Dictionary's Add throws on a key that is already
  // there.
  Set* set = NewSet(OrvexEngine_UI_GraphicRegistry_RegisterGraphicForCanvas_use_setClass);
  OrvexEngine_UI_IndexedSet_1_Add_System_Object(set, reinterpret_cast<TravikObject*>(graphic), nullptr);
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(GraphicsMap(Instance()), reinterpret_cast<TravikObject*>(c),
                                                                          reinterpret_cast<TravikObject*>(set), nullptr);
}

// Removes the graphic but leaves the set in the map, so a later registration on this canvas reuses
// it. A dead canvas or one without a set is ignored.
void OrvexEngine_UI_GraphicRegistry_UnregisterGraphicForCanvas(TravikObject*, OrvexEngine_Canvas_o* c, OrvexEngine_UI_Graphic_o* graphic,
                                                               const MethodInfo*) {
  if (!Alive(c)) return;
  if (Set* set = SetOf(c)) OrvexEngine_UI_IndexedSet_1_Remove_System_Object(set, reinterpret_cast<TravikObject*>(graphic), nullptr);
}

// A canvas that never had a graphic gets the one shared empty set, which callers only read.
OrvexEngine_UI_IndexedSet_1_OrvexEngine_UI_Graphic_o* OrvexEngine_UI_GraphicRegistry_GetGraphicsForCanvas(TravikObject*, OrvexEngine_Canvas_o* canvas,
                                                                                                      const MethodInfo*) {
  if (Set* set = SetOf(canvas)) return reinterpret_cast<OrvexEngine_UI_IndexedSet_1_OrvexEngine_UI_Graphic_o*>(set);
  // Calling Instance first also guarantees that the static constructor has run, so s_EmptyList
  // exists by the time it is read.
  return static_cast<Statics*>(Instance()->klass->staticFields)->s_EmptyList;
}

// The method handle passed along selects the component version of the generic pool, whose code is
// shared between reference types. Each list taken here should go back through Release.
System_Collections_Generic_List_1_OrvexEngine_Component_o* OrvexEngine_UI_ComponentListPool_Get(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_ComponentListPool_Get_ResolveUsages();
  return reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Component_o*>(
      OrvexEngine_UI_ListPool_1_Get_System_Object(nullptr, OrvexEngine_UI_ComponentListPool_Get_use_componentsGet));
}

// Must pass the handle that matches the one in Get, so the list returns to the pool it came from.
// The caller must not use the list afterwards, because the next Get may hand it to someone else.
void OrvexEngine_UI_ComponentListPool_Release(TravikObject*, System_Collections_Generic_List_1_OrvexEngine_Component_o* list, const MethodInfo*) {
  OrvexEngine_UI_ComponentListPool_Release_ResolveUsages();
  OrvexEngine_UI_ListPool_1_Release_System_Object(nullptr, reinterpret_cast<ObjectList*>(list),
                                                  OrvexEngine_UI_ComponentListPool_Release_use_componentsRelease);
}
