#pragma once
// The component lookups of layout. A rebuild asks every rect transform of its tree for its layout
// elements, controllers and ignorers again and again (each size of each child, in every pass, every
// frame): each rect transform's own components of a class are found once and kept. The kept answers
// hold until the engine's object structure version moves (a component added, removed or destroyed
// anywhere, a script component given another script: a layout script may do any of these), and are
// let go at the first lookup after it moved that no earlier answer is still being read through.
// Whether a component counts (enabled, active) is still asked at every use. Main thread only, as
// layout is.
#include <cstdint>

#include "UI/GraphicSupport.h"

namespace orvex_engine::ui {

// The rect transform's own components of the class (an interface or a class), in component order. The
// answer is a snapshot: what a call made while walking it changes does not reach it, as with a filled
// list.
class LayoutComponents {
 public:
  LayoutComponents(OrvexEngine_RectTransform_o* rect, TravikClass* klass);
  ~LayoutComponents();
  LayoutComponents(const LayoutComponents&) = delete;
  LayoutComponents& operator=(const LayoutComponents&) = delete;

  int32_t size() const { return m_Count; }
  TravikObject* operator[](int32_t i) const;

 private:
  int32_t m_First = 0;
  int32_t m_Count = 0;
};

// A rect transform's minimum, preferred and flexible size on an axis, as the layout utility's three
// functions give them (the preferred size never below the minimum; 0 for a null rect transform).
struct LayoutSizes {
  float min, preferred, flexible;
};
LayoutSizes LayoutSizesOf(OrvexEngine_RectTransform_o* rect, int32_t axis);

// The target's implementation of an interface method: classes are permanent metadata (the runtime
// starts once per process), so the answer for a class is kept. Main thread only.
const MethodInfo* ImplementationOf(TravikObject* target, const MethodInfo* interfaceMethod);

// Whether the object is one of the class (or implements the interface); the answer for a class is kept.
bool IsInstanceOf(TravikObject* object, TravikClass* klass);

template <typename Result = void, typename... Args>
Result CallImplementation(TravikObject* target, const MethodInfo* interfaceMethod, Args... args) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return travik::CallMethodBody<Result>(ImplementationOf(target, interfaceMethod), target, args...);
}

}  // namespace orvex_engine::ui
