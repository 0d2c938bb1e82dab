// The keeper's Start: prints every field the baked scene gave it, "fields: <name> <value>", so the test
// compares what the player loaded with what the scene's description set. References print the name of
// the object they reach, or "null". The kit's Start does the same for the fields the builder set on it,
// "kit: <name> <value>"; its floating-point values print in their shortest exact form, so they read as
// the description wrote them.
#include <charconv>
#include <cstdio>
#include <initializer_list>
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

template <class Number>
std::string Shortest(Number value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, end.ptr);
}

std::string Floats(std::initializer_list<float> values) {
  std::string text;
  for (float value : values) text += " " + Shortest(value);
  return text;
}

// A script component by its class and its game object, as two behaviours of one game object differ only
// by class.
std::string ComponentOf(void* behaviour) {
  if (behaviour == nullptr) return "null";
  return std::string(ScriptingClassGetName(ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(behaviour)))) + " of " +
         NameOf(behaviour);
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

void Squad_Kit_Start(Squad_Kit_o* self, const MethodInfo*) {
  std::printf("kit: foot %u\n", static_cast<unsigned>(self->foot));
  std::printf("kit: small %d\n", static_cast<int>(self->small));
  std::printf("kit: wide %lld\n", static_cast<long long>(self->wide));
  std::printf("kit: weight %s\n", Shortest(self->weight).c_str());
  std::printf("kit: spot%s\n", Floats({self->spot.x, self->spot.y}).c_str());
  std::printf("kit: corner%s\n", Floats({self->corner.x, self->corner.y, self->corner.z, self->corner.w}).c_str());
  std::printf("kit: turn%s\n", Floats({self->turn.x, self->turn.y, self->turn.z, self->turn.w}).c_str());
  std::printf("kit: shade%s\n", Floats({self->shade.r, self->shade.g, self->shade.b, self->shade.a}).c_str());
  std::printf("kit: badge %u %u %u %u\n", self->badge.r, self->badge.g, self->badge.b, self->badge.a);
  std::printf("kit: pitch%s\n",
              Floats({self->pitch.m_XMin, self->pitch.m_YMin, self->pitch.m_Width, self->pitch.m_Height}).c_str());
  const OrvexEngine_Bounds_t& zone = self->zone;
  std::printf("kit: zone%s\n", Floats({zone.m_Center.x, zone.m_Center.y, zone.m_Center.z, zone.m_Extents.x,
                                        zone.m_Extents.y, zone.m_Extents.z}).c_str());
  std::string captains;
  if (self->captains == nullptr) captains = " null";
  for (uint32_t i = 0; self->captains != nullptr && i < ScriptingArrayGetLength(self->captains); ++i)
    captains += " " + NameOf(ScriptingArrayGetObjectAt(self->captains, static_cast<int>(i)));
  std::printf("kit: captains%s\n", captains.c_str());
  std::string flags;
  if (self->flags == nullptr) flags = " null";
  for (uint32_t i = 0; self->flags != nullptr && i < ScriptingArrayGetLength(self->flags); ++i)
    flags += " " + std::to_string(*static_cast<uint8_t*>(ScriptingArrayElementAddress(self->flags, static_cast<int>(i), 1)));
  std::printf("kit: flags%s\n", flags.c_str());
  // Quoted, so an element's own space shows where it belongs.
  std::string tags;
  if (self->tags == nullptr) tags = " null";
  for (int32_t i = 0; self->tags != nullptr && i < self->tags->_size; ++i)
    tags += " \"" + Text(ScriptingArrayGetStringAt(self->tags->_items, i)) + "\"";
  std::printf("kit: tags%s\n", tags.c_str());
  std::printf("kit: coach %s\n", ComponentOf(self->coach).c_str());
  std::printf("kit: helper %s\n", ComponentOf(self->helper).c_str());
  std::printf("kit: last %d\n", self->last);
  std::fflush(stdout);
}

void Squad_ValueEvent_ctor(Squad_ValueEvent_o* self, const MethodInfo*) { OrvexEngine_Events_OrvexEvent_1_ctor_System_Single(self, nullptr); }

// Two invocations, each listener printing what it gets: the event's value, or the value stored with it.
void Squad_Announcer_Start(Squad_Announcer_o* self, const MethodInfo*) {
  for (float value : {0.75f, 1.5f}) {
    std::printf("event: invoke%s\n", Floats({value}).c_str());
    if (self->changed != nullptr) OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(self->changed, value, nullptr);
  }
  std::fflush(stdout);
}

void Squad_Crowd_Cheer(Squad_Crowd_o*, float value, const MethodInfo*) { std::printf("event: Cheer%s\n", Floats({value}).c_str()); }
void Squad_Crowd_Count(Squad_Crowd_o*, int32_t value, const MethodInfo*) { std::printf("event: Count %d\n", value); }
void Squad_Crowd_Chant(Squad_Crowd_o*, TravikString* value, const MethodInfo*) { std::printf("event: Chant %s\n", Text(value).c_str()); }
void Squad_Crowd_Stand(Squad_Crowd_o*, bool value, const MethodInfo*) { std::printf("event: Stand %d\n", value ? 1 : 0); }
void Squad_Crowd_Wave(Squad_Crowd_o*, OrvexEngine_Object_o* value, const MethodInfo*) { std::printf("event: Wave %s\n", NameOf(value).c_str()); }
void Squad_Crowd_Point(Squad_Crowd_o*, OrvexEngine_Transform_o* value, const MethodInfo*) {
  std::printf("event: Point %s\n", NameOf(value).c_str());
}
void Squad_Crowd_Clap(Squad_Crowd_o*, const MethodInfo*) { std::printf("event: Clap\n"); }
