#pragma once
// The managed string of the last text a getter handed out, kept while the text stays the same: a value
// polled every frame (an input field reads the keyboard's text and the composition string each late
// update) then costs no managed string until it changes. Strings do not change, so one serves every read
// of that text. Each getter owns its own; main thread only, as those reads are.
#include <string>
#include <string_view>

#include "Runtime/Mono/ScriptingApi.h"

class KeptString {
 public:
  ScriptingStringPtr For(std::string_view text) {
    if (m_Handle != 0 && m_Text == text)
      if (ScriptingObjectPtr kept = ScriptingGCHandleGetTarget(m_Handle)) return static_cast<ScriptingStringPtr>(kept);
    ScriptingStringPtr made = ScriptingStringNewLen(text.data(), text.size());
    if (m_Handle != 0) ScriptingGCHandleFree(m_Handle);
    m_Text.assign(text.data(), text.size());
    m_Handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(made));
    return made;
  }

 private:
  std::string m_Text;
  ScriptingGCHandle m_Handle = 0;
};
