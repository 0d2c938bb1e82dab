#pragma once
// The layout utility's trees as the GUI tests meet them: every group and its margin (a native record its
// finalizer would free, which no collection runs in a test), the master event and the none and space
// styles, freed at a test's end. Fixtures keep the cache in use before every OnGUI call of the test
// scripts (gui_test::g_BeforeEachCall), so trees a later layout event replaces are kept too.
#include <cstdint>
#include <set>
#include <vector>

#include "BridgeTestSupport.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace gui_test {

inline TravikClass* RecordClass(const char* name) { return reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", name)); }

// The managed objects a test made or reached, held against the collector and their native records freed
// at the end: styles, the groups' own margins, the master event and the none and space styles.
class LayoutRecords {
 public:
  template <class T>
  T* Keep(T* object) {
    if (object != nullptr && m_Seen.insert(reinterpret_cast<TravikObject*>(object)).second)
      m_Handles.push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(object), 1));
    return object;
  }
  // Every group of the tree (and its margin), so trees replaced by a later layout event are freed too.
  void KeepTree(OrvexEngine_GUILayoutEntry_o* entry) {
    if (entry == nullptr || !travik_class_is_subclass_of(entry->klass, RecordClass("GUILayoutGroup"), false)) return;
    auto* group = reinterpret_cast<OrvexEngine_GUILayoutGroup_o*>(entry);
    Keep(group);
    Keep(group->m_Margin);
    auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(group->entries);
    for (int32_t i = 0; i < list->_size; ++i)
      KeepTree(reinterpret_cast<OrvexEngine_GUILayoutEntry_o*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]));
  }
  void KeepCache(OrvexEngine_GUILayoutUtility_LayoutCache_o* cache) {
    if (cache == nullptr) return;
    KeepTree(cache->topLevel);
    KeepTree(cache->windows);
  }
  // Every cache the utility stores by ID (of behaviours and of windows) and the one in use.
  void KeepStoredCaches() {
    auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(RecordClass("GUILayoutUtility")->staticFields);
    if (statics == nullptr) return;
    KeepCache(statics->current);
    for (auto* stored : {statics->s_StoredLayouts, statics->s_StoredWindows}) {
      if (stored == nullptr || stored->_table == nullptr || stored->_table->_values == nullptr) continue;
      auto** values = static_cast<TravikObject**>(TravikArrayElements(stored->_table->_values));
      const int32_t used = stored->_table->_used;
      for (int32_t i = 0; i < used && i < static_cast<int32_t>(stored->_table->_values->length); ++i)
        KeepCache(reinterpret_cast<OrvexEngine_GUILayoutUtility_LayoutCache_o*>(values[i]));
    }
  }
  void Release() {
    TravikClass* eventClass = RecordClass("Event");
    TravikClass* styleClass = RecordClass("GUIStyle");
    TravikClass* offsetClass = RecordClass("RectOffset");
    auto* events = static_cast<OrvexEngine_Event_StaticFields*>(eventClass->staticFields);
    auto* styles = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields);
    auto* layout = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(RecordClass("GUILayoutUtility")->staticFields);
    Keep(events->s_MasterEvent);
    Keep(styles->s_None);
    if (layout != nullptr) Keep(layout->s_SpaceStyle);
    events->s_MasterEvent = events->s_Current = nullptr;
    styles->s_None = nullptr;
    if (layout != nullptr) layout->s_SpaceStyle = nullptr;
    for (uint32_t handle : m_Handles) {
      TravikObject* object = travik_gchandle_get_target(handle);
      if (object->klass == eventClass) {
        OrvexEngine_Event_Cleanup(reinterpret_cast<OrvexEngine_Event_o*>(object), nullptr);
      } else if (object->klass == styleClass) {
        OrvexEngine_GUIStyle_Cleanup(reinterpret_cast<OrvexEngine_GUIStyle_o*>(object), nullptr);
      } else if (object->klass == offsetClass) {
        auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(object);
        if (offset->m_SourceStyle == nullptr) OrvexEngine_RectOffset_Cleanup(offset, nullptr);
      }
      travik_gchandle_free(handle);
    }
    m_Handles.clear();
    m_Seen.clear();
  }

 private:
  std::vector<uint32_t> m_Handles;
  std::set<TravikObject*> m_Seen;
};

// The cache the layout utility has in use, or null before its first use.
inline OrvexEngine_GUILayoutUtility_LayoutCache_o* LayoutCacheInUse() {
  auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(RecordClass("GUILayoutUtility")->staticFields);
  return statics != nullptr ? statics->current : nullptr;
}

}  // namespace gui_test
