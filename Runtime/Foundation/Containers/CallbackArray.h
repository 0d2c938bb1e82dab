#pragma once
// A fixed, allocation-free list of functions that the owner of an event runs and other modules join,
// so that modules react to each other's events without calling each other.
//
// Every signature gives the same layout: kMaxCallback pointers followed by the count. The arrays are
// constant-initialised, so they may be registered into from any static initialiser. No lock guards
// them: registration happens on the main thread during start-up and must not overlap a run.
#include <cassert>
#include <cstdint>

// Reports that an array is full; out of line so this header stays free of the log report.
void ReportCallbackRegistrationFailed();

template <class Signature = void()>
class CallbackArray {
 public:
  using Function = Signature*;
  static constexpr uint32_t kMaxCallback = 64;

  constexpr CallbackArray() = default;

  // A full array reports the error and keeps its entries. The same function may be registered twice
  // and then runs twice.
  void Register(Function f) {
    assert(f != nullptr && "a null entry would be called when the array runs");
    if (m_Count >= kMaxCallback) {
      ReportCallbackRegistrationFailed();
      return;
    }
    m_Callbacks[m_Count++] = f;
  }

  // Removes the first occurrence; the others keep their order.
  void Unregister(Function f) {
    for (uint32_t i = 0; i < m_Count; ++i) {
      if (m_Callbacks[i] != f) continue;
      for (uint32_t j = i + 1; j < m_Count; ++j) m_Callbacks[j - 1] = m_Callbacks[j];
      m_Callbacks[--m_Count] = nullptr;
      return;
    }
  }

  // Runs the entries in registration order. The count is re-read each step so that an entry which
  // registers another lets it run in the same pass.
  template <class... Args>
  void Invoke(Args&&... args) const {
    for (uint32_t i = 0; i < m_Count; ++i) m_Callbacks[i](args...);
  }

  uint32_t size() const { return m_Count; }
  bool empty() const { return m_Count == 0; }
  Function operator[](uint32_t i) const {
    assert(i < m_Count);
    return m_Callbacks[i];
  }

 private:
  Function m_Callbacks[kMaxCallback] = {};
  uint32_t m_Count = 0;
};
