#pragma once
// The managed strings of the last texts a getter handed out, kept while those texts stay the same: a value
// polled every frame or event (an input field reads the keyboard's text and the composition string each
// late update; toolbars and scroll bars read their style's name on every event) then costs no managed
// string until it changes. Strings do not change, so one serves every read of its text, whoever asks.
// Each getter owns its own set; a set is for one thread at a time, unless the owner locks it.
#include <cstddef>
#include <string>
#include <string_view>

#include "Runtime/Mono/ScriptingApi.h"

template <size_t kEntries>
class KeptStrings {
 public:
  ScriptingStringPtr For(std::string_view text) {
    for (Entry& entry : m_Entries)
      if (entry.handle != 0 && entry.text == text)
        if (ScriptingObjectPtr kept = ScriptingGCHandleGetTarget(entry.handle)) return static_cast<ScriptingStringPtr>(kept);
    // A miss takes the slots in turn, so the texts read most recently stay.
    Entry& entry = m_Entries[m_Next];
    m_Next = (m_Next + 1) % kEntries;
    ScriptingStringPtr made = ScriptingStringNewLen(text.data(), text.size());
    if (entry.handle != 0) ScriptingGCHandleFree(entry.handle);
    entry.text.assign(text.data(), text.size());
    entry.handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(made));
    return made;
  }

 private:
  struct Entry {
    std::string text;
    ScriptingGCHandle handle = 0;
  };
  Entry m_Entries[kEntries];
  size_t m_Next = 0;
};

using KeptString = KeptStrings<1>;
