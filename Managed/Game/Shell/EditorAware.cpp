// Values for the device build with an override that applies only inside the editor.
#include "GameRecords.h"

using namespace game_records;

namespace {

bool InEditor() { return OrvexEngine_Application_get_isEditor(nullptr, nullptr); }
// Null and zero length count as the same, so GetText falls back for both.
bool Empty(TravikString* text) { return text == nullptr || travik_string_length(text) == 0; }
// Takes an untyped pointer because the wrapper types here are separate structs, all handed to the
// same base constructor.
void BaseCtor(void* self) { System_Object_ctor(static_cast<TravikObject*>(self), nullptr); }

}  // namespace

void Game_Shell_EditorAwareBool_ctor(Game_Shell_EditorAwareBool_o* self, const MethodInfo*) { BaseCtor(self); }
// The override needs both the editor and its flag. Outside the editor the flag is ignored, so one
// left on has no effect in a device build.
bool Game_Shell_EditorAwareBool_GetValue(Game_Shell_EditorAwareBool_o* self, const MethodInfo*) {
  Checked(self);
  return InEditor() && self->editorOverride ? self->editorValue : self->value;
}
// Writes the device value alone. While the override applies in the editor, GetValue goes on
// returning editorValue after this call.
void Game_Shell_EditorAwareBool_SetValue(Game_Shell_EditorAwareBool_o* self, bool value, const MethodInfo*) { Checked(self)->value = value; }

void Game_Shell_EditorAwareInt_ctor(Game_Shell_EditorAwareInt_o* self, const MethodInfo*) { BaseCtor(self); }
// The same choice as for the bool: with value 3, editorValue 9 and the flag on, the editor reads 9
// and a device reads 3.
int32_t Game_Shell_EditorAwareInt_GetValue(Game_Shell_EditorAwareInt_o* self, const MethodInfo*) {
  Checked(self);
  return InEditor() && self->editorOverride ? self->editorValue : self->value;
}
void Game_Shell_EditorAwareInt_SetValue(Game_Shell_EditorAwareInt_o* self, int32_t value, const MethodInfo*) { Checked(self)->value = value; }

void Game_Shell_EditorAwareText_ctor(Game_Shell_EditorAwareText_o* self, const MethodInfo*) {
  Game_Shell_EditorAwareText_ctor_ResolveUsages();
  TravikString* empty = Game_Shell_EditorAwareText_ctor_use_empty;
  Checked(self);
  // All eight texts start as the one empty string rather than null.
  self->fallback = self->value = self->valueB = self->valueC = self->valueD = self->valueE = self->valueF = self->editorText = empty;
  BaseCtor(self);
}
// An empty choice gives the fallback; an empty fallback then gives the empty text.
TravikString* Game_Shell_EditorAwareText_GetText(Game_Shell_EditorAwareText_o* self, const MethodInfo*) {
  Game_Shell_EditorAwareText_GetText_ResolveUsages();
  Checked(self);
  // An active override is final even when its text is empty: the next step is then the fallback,
  // not the device value.
  TravikString* chosen = InEditor() && self->editorOverride ? self->editorText : self->value;
  if (!Empty(chosen)) return chosen;
  // A null fallback is replaced by the empty text here, so callers need not test the result for
  // null.
  return self->fallback != nullptr ? self->fallback : Game_Shell_EditorAwareText_GetText_use_empty;
}
// Null is accepted and behaves like an empty text on the next read.
void Game_Shell_EditorAwareText_SetText(Game_Shell_EditorAwareText_o* self, TravikString* text, const MethodInfo*) { Checked(self)->value = text; }

// This type has no override and no fallback, in spite of its name; GetText hands back the stored
// reference, which is null after a null was set.
void Game_Shell_EditorAwareTextShort_ctor(Game_Shell_EditorAwareTextShort_o* self, const MethodInfo*) {
  Game_Shell_EditorAwareTextShort_ctor_ResolveUsages();
  TravikString* empty = Game_Shell_EditorAwareTextShort_ctor_use_empty;
  Checked(self);
  self->text = self->textB = self->textC = self->textD = self->textE = self->textF = empty;
  BaseCtor(self);
}
TravikString* Game_Shell_EditorAwareTextShort_GetText(Game_Shell_EditorAwareTextShort_o* self, const MethodInfo*) { return Checked(self)->text; }
void Game_Shell_EditorAwareTextShort_SetText(Game_Shell_EditorAwareTextShort_o* self, TravikString* text, const MethodInfo*) { Checked(self)->text = text; }

// A plain stored number with no editor choice; the type after it has the same shape and is kept
// separate.
void Game_Shell_EditorAwareValueA_ctor(Game_Shell_EditorAwareValueA_o* self, const MethodInfo*) { BaseCtor(self); }
int32_t Game_Shell_EditorAwareValueA_GetValue(Game_Shell_EditorAwareValueA_o* self, const MethodInfo*) { return Checked(self)->value; }
void Game_Shell_EditorAwareValueA_SetValue(Game_Shell_EditorAwareValueA_o* self, int32_t value, const MethodInfo*) { Checked(self)->value = value; }
void Game_Shell_EditorAwareValueB_ctor(Game_Shell_EditorAwareValueB_o* self, const MethodInfo*) { BaseCtor(self); }
int32_t Game_Shell_EditorAwareValueB_GetValue(Game_Shell_EditorAwareValueB_o* self, const MethodInfo*) { return Checked(self)->value; }
void Game_Shell_EditorAwareValueB_SetValue(Game_Shell_EditorAwareValueB_o* self, int32_t value, const MethodInfo*) { Checked(self)->value = value; }
