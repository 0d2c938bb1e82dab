// The keeper's Start: prints every field the baked scene gave it, "fields: <name> <value>", so the test
// compares what the player loaded with what the scene's description set. References print the name of
// the object they reach, or "null".
#include <cstdio>
#include <string>

#include "FieldScripts.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace {

std::string Text(TravikString* text) {
  return text != nullptr ? std::string(ScriptingStringToStdString(text).c_str()) : std::string("null");
}

std::string NameOf(void* object) {
  if (object == nullptr) return "null";
  return Text(OrvexEngine_Object_get_name(static_cast<OrvexEngine_Object_o*>(object), nullptr));
}

}  // namespace

void Squad_Keeper_Start(Squad_Keeper_o* self, const MethodInfo*) {
  std::printf("fields: shirt %d\n", self->shirt);
  std::printf("fields: reach %.9g\n", self->reach);
  std::printf("fields: ready %d\n", self->ready ? 1 : 0);
  std::printf("fields: nickname %s\n", Text(self->nickname).c_str());
  std::printf("fields: stance %.9g %.9g %.9g\n", self->stance.x, self->stance.y, self->stance.z);
  std::string saves;
  if (self->saves == nullptr) saves = " null";
  for (uint32_t i = 0; self->saves != nullptr && i < ScriptingArrayGetLength(self->saves); ++i)
    saves += " " + std::to_string(*static_cast<int32_t*>(ScriptingArrayElementAddress(self->saves, static_cast<int>(i), 4)));
  std::printf("fields: saves%s\n", saves.c_str());
  std::string chants;
  if (self->chants == nullptr) chants = " null";
  for (int32_t i = 0; self->chants != nullptr && i < self->chants->_size; ++i)
    chants += " " + Text(ScriptingArrayGetStringAt(self->chants->_items, i));
  std::printf("fields: chants%s\n", chants.c_str());
  std::printf("fields: partner %s\n", NameOf(self->partner).c_str());
  std::printf("fields: rival %s\n", NameOf(self->rival).c_str());
  std::printf("fields: spare %s\n", NameOf(self->spare).c_str());
  std::printf("fields: untouched %d\n", self->untouched);
  std::fflush(stdout);
}
