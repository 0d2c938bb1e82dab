// A row of indicator children: the first child is cloned until there are as many as asked for, the ones
// past the count (or every one for a single entry) are hidden, and the selected one takes the highlight
// colour.
#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace {

// Passes a live pointer straight through and raises the managed null-reference exception for a
// null one, so the check can sit inside a call's argument.
template <class T>
T* PoolChecked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

}  // namespace

void Game_Shell_ChildPool_EnsureChildren(Game_Shell_ChildPool_o* self, int32_t selected, int32_t count, const MethodInfo*) {
  Game_Shell_ChildPool_EnsureChildren_ResolveUsages();
  OrvexEngine_Transform_o* pool = OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(PoolChecked(self)), nullptr);
  const int32_t present = OrvexEngine_Transform_get_childCount(pool, nullptr);
  // Children are added here and not destroyed: with 2 present and count 5, the loop makes clones
  // for i = 2, 3 and 4, while with 5 present and count 2 it is skipped. Cloning needs a child at
  // index 0 to copy.
  if (count - present >= 1) {
    OrvexEngine_Transform_o* first = OrvexEngine_Transform_GetChild(pool, 0, nullptr);
    OrvexEngine_GameObject_o* original = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(first), nullptr);
    const OrvexEngine_Vector3_t scale = OrvexEngine_Transform_get_localScale(first, nullptr);
    for (int32_t i = present; i < count; ++i) {
      auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(
          OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(original), nullptr));
      OrvexEngine_Transform_o* placed = OrvexEngine_GameObject_get_transform(PoolChecked(clone), nullptr);
      // Parent first, scale second: the local scale is relative to the parent, so the first
      // child's scale is written once the clone sits under the pool.
      OrvexEngine_Transform_SetParent(placed, pool, false, nullptr);
      OrvexEngine_Transform_set_localScale(placed, scale, nullptr);
    }
  }
  System_Type_o* graphicType = orvex_engine::TypeOf(Game_Shell_ChildPool_EnsureChildren_use_graphicClass);
  // Counted again because the clones have raised the number since present was read.
  const int32_t children = OrvexEngine_Transform_get_childCount(pool, nullptr);
  for (int32_t i = 0; i < children; ++i) {
    auto* child = reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(pool, i, nullptr));
    OrvexEngine_GameObject_o* object = OrvexEngine_Component_get_gameObject(child, nullptr);
    // With 5 children and count 3, indices 0 to 2 stay visible and 3 and 4 are hidden; with count
    // 1 even index 0 is hidden.
    if (count < 2 || i >= count) {
      OrvexEngine_GameObject_SetActive(object, false, nullptr);
      continue;
    }
    OrvexEngine_GameObject_SetActive(object, true, nullptr);
    auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(OrvexEngine_Component_GetComponent_Type(child, graphicType, nullptr));
    // Each visible child needs a graphic, or this raises. A selected index outside the visible
    // ones leaves them all in the normal colour.
    OrvexEngine_UI_Graphic_set_color(PoolChecked(graphic), i == selected ? self->SelectedColour : self->NormalColour, nullptr);
  }
}
