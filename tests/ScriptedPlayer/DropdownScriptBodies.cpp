// The dropdown scene's script body: the report prints the dropdown's state whenever it changes, so that
// a run shows the frame each injected touch opened, chose from or closed the list.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

bool Exists(OrvexEngine_GameObject_o* go) {
  return OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(go), nullptr);
}

}  // namespace

void Match_DropdownReport_LateUpdate(Match_DropdownReport_o* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_o* dropdown = self->dropdown;
  if (dropdown == nullptr) return;
  char line[96];
  std::snprintf(line, sizeof line, "value %d list %d blocker %d", OrvexEngine_UI_Dropdown_get_value(dropdown, nullptr),
                Exists(dropdown->m_Dropdown) ? 1 : 0, Exists(dropdown->m_Blocker) ? 1 : 0);
  const std::string shown = self->m_Shown != nullptr ? ScriptingStringToStdString(self->m_Shown).c_str() : std::string();
  if (shown == line) return;
  self->m_Shown = reinterpret_cast<TravikString*>(travik_string_new(line));
  std::printf("dropdown: %d %s\n", OrvexEngine_Time_get_frameCount(nullptr, nullptr), line);
  std::fflush(stdout);
}
