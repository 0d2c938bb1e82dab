// The rendering quality: the level a device generation gets, and applying a level to the engine's quality
// setting and the shaders' level-of-detail limits.
#include "EventCalls.h"
#include "Game.h"
#include "GameText.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

using QualitySelection = Game_Shell_QualityManager_o;
using QualityAction = OrvexEngine_Events_OrvexAction_o;

// The class record is filled in by SetQuality's usages, so they are resolved before the static
// fields are reached. The add accessor also depends on this for the action class it uses
// afterwards.
Game_Shell_QualityManager_StaticFields* QualitySelectionStatics() {
  Game_Shell_QualityManager_SetQuality_ResolveUsages();
  return static_cast<Game_Shell_QualityManager_StaticFields*>(Game_Shell_QualityManager_SetQuality_use_qualityClass->staticFields);
}

QualitySelection* CheckedQuality(QualitySelection* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self;
}

// The rows of the settings table a generation from 0 to 26 takes.
enum GenerationRow : uint8_t { kUnlisted, kRow1To9, kRow7And10, kRow11And12, kRow13To16, kRow17To20, kRow21To26 };
// Indexed directly by the generation. Generations 7 and 10 stand out from their neighbours with a
// row of their own, and 0 is unlisted. The elements are one byte wide, which the range check in
// LevelForGeneration relies on.
constexpr GenerationRow kGenerationRows[27] = {
    kUnlisted,   kRow1To9,    kRow1To9,    kRow1To9,    kRow1To9,    kRow1To9,    kRow1To9,    kRow7And10,  kRow1To9,
    kRow1To9,    kRow7And10,  kRow11And12, kRow11And12, kRow13To16,  kRow13To16,  kRow13To16,  kRow13To16,  kRow17To20,
    kRow17To20,  kRow17To20,  kRow17To20,  kRow21To26,  kRow21To26,  kRow21To26,  kRow21To26,  kRow21To26,  kRow21To26};

// Picks the field that holds the row's level, so the levels can be changed on the object without
// touching the table. An unlisted row leaves the switch and takes the general fallback.
int32_t LevelOfGenerationRow(const QualitySelection* self, GenerationRow row) {
  switch (row) {
    case kRow1To9: return self->levelGenerations1To9;
    case kRow7And10: return self->levelGenerations7And10;
    case kRow11And12: return self->levelGenerations11And12;
    case kRow13To16: return self->levelGenerations13To16;
    case kRow17To20: return self->levelGenerations17To20;
    case kRow21To26: return self->levelGenerations21To26;
    case kUnlisted: break;
  }
  return self->levelUnlisted;
}

// The save dictionary the level lives in; a missing one is a null-reference error.
Game_Shell_PlistDictionary_o* SaveDictionary() {
  Game_Shell_QualityManager_SetQuality_ResolveUsages();
  auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_QualityManager_SetQuality_use_saveInstance));
  // Both the manager and its dictionary are tested, so callers can use the result without a check.
  if (save == nullptr || save->Data == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return save->Data;
}

// These three values lie far beyond the table's last index, 26, so LevelForGeneration compares
// them one by one.
constexpr int32_t kUnknownPhone = 10001;
constexpr int32_t kUnknownPad = 10002;
constexpr int32_t kUnknownPod = 10003;

}  // namespace

// Sets the starting levels and limits. With them generation 10 gets level 0, generation 15 level 1
// and generation 21 level 2, while unlisted and unknown devices get 2.
void Game_Shell_QualityManager_ctor(QualitySelection* self, const MethodInfo*) {
  self->levelUnlisted = 2;
  self->levelUnknownPhone = 2;
  self->levelUnknownPod = 2;
  self->levelUnknownPad = 2;
  self->levelGenerations1To9 = 0;
  self->levelGenerations7And10 = 0;
  self->levelGenerations11And12 = 0;
  self->levelGenerations13To16 = 1;
  self->levelGenerations17To20 = 1;
  self->levelGenerations21To26 = 2;
  self->globalShaderLod = 200;
  // One shader limit for each level, picked by SetQuality: level 0 gets 0, levels 1 and 2 get 200.
  self->shaderLod0 = 0;
  self->shaderLod1 = 200;
  self->shaderLod2 = 200;
  self->levelSwitch0 = false;
  self->levelSwitch1 = true;
  self->levelSwitch2 = true;
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

// Delegates do not change in place: combining gives a new one, which has to be stored back. The
// field is static, so a handler stays registered until it is removed, whatever happens to the
// manager object.
void Game_Shell_QualityManager_add_QualityChanged(TravikObject*, QualityAction* value, const MethodInfo*) {
  auto* statics = QualitySelectionStatics();
  statics->s_QualityChanged = reinterpret_cast<QualityAction*>(
      orvex_engine::CombineCallback(reinterpret_cast<System_Delegate_o*>(statics->s_QualityChanged), reinterpret_cast<System_Delegate_o*>(value),
                                    Game_Shell_QualityManager_SetQuality_use_actionClass));
}

void Game_Shell_QualityManager_remove_QualityChanged(TravikObject*, QualityAction* value, const MethodInfo*) {
  auto* statics = QualitySelectionStatics();
  // Removing the last handler yields null, which SetQuality tests for before it raises the event.
  // A handler that is not registered changes nothing.
  statics->s_QualityChanged = reinterpret_cast<QualityAction*>(System_Delegate_Remove(
      nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_QualityChanged), reinterpret_cast<System_Delegate_o*>(value), nullptr));
}

// The one place where a level takes effect: the engine's setting, the shader limits, the stored
// value and the event, in that order. Awake, ApplyDeviceDefault and NextLevel all end here.
void Game_Shell_QualityManager_SetQuality(QualitySelection* self, int32_t level, const MethodInfo*) {
  Game_Shell_QualityManager_SetQuality_ResolveUsages();
  CheckedQuality(self);
  game_text::Log(game_text::Join({Game_Shell_QualityManager_SetQuality_use_applying, game_text::Number(level)}));
  OrvexEngine_QualitySettings_SetQualityLevel(nullptr, level, true, nullptr);
  OrvexEngine_Shader_set_globalMaximumLOD(nullptr, self->globalShaderLod, nullptr);
  OrvexEngine_Shader_o* shader = OrvexEngine_Shader_Find(nullptr, Game_Shell_QualityManager_SetQuality_use_shaderName, nullptr);
  // A level outside the three leaves the shader as it is.
  const int32_t limits[3] = {self->shaderLod0, self->shaderLod1, self->shaderLod2};
  // The range test has to come before limits is indexed. A level of 5 skips this step but is still
  // given to the engine and stored. The engine's own conversion decides whether the shader exists.
  if (level >= 0 && level <= 2 && OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(shader), nullptr))
    OrvexEngine_Shader_set_maximumLOD(shader, limits[level], nullptr);
  // The file takes the level with the next save.
  Game_Shell_PlistStore_SetInt(nullptr, SaveDictionary(), Game_Shell_QualityManager_SetQuality_use_qualityKey, level, nullptr);
  // Raised last, so handlers find the new level already applied and stored.
  if (QualityAction* handler = QualitySelectionStatics()->s_QualityChanged) OrvexEngine_Events_OrvexAction_Invoke(handler, nullptr);
}

// The first launch has no stored level and takes the device's; later ones apply the stored one as it is.
void Game_Shell_QualityManager_Awake(QualitySelection* self, const MethodInfo*) {
  Game_Shell_QualityManager_SetQuality_ResolveUsages();
  CheckedQuality(self);
  // -1 marks a missing entry, which works because the levels start at 0.
  const int32_t stored =
      Game_Shell_PlistStore_GetInt(nullptr, SaveDictionary(), Game_Shell_QualityManager_SetQuality_use_qualityKey, -1, nullptr);
  // SetQuality stores what it applies. Once that is saved, later launches take the other branch,
  // and a changed generation table no longer affects this player.
  if (stored == -1)
    Game_Shell_QualityManager_ApplyDeviceDefault(self, nullptr);
  else
    Game_Shell_QualityManager_SetQuality(self, stored, nullptr);
}

void Game_Shell_QualityManager_ApplyDeviceDefault(QualitySelection* self, const MethodInfo*) {
  Game_Shell_QualityManager_ApplyDeviceDefault_ResolveUsages();
  const int32_t generation = OrvexEngine_iOS_Device_get_generation(nullptr, nullptr);
  Game_Shell_QualityManager_SetQuality(self, Game_Shell_QualityManager_LevelForGeneration(self, generation, nullptr), nullptr);
  // Logs the level the engine reports afterwards, which need not be the one that was asked for.
  game_text::Log(game_text::Join({Game_Shell_QualityManager_ApplyDeviceDefault_use_applied,
                                  game_text::Number(Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr))}));
}

// Steps 0, 1, 2 and back to 0; a level above 2 also returns to 0. The choice is stored like any
// other, since it goes through SetQuality.
void Game_Shell_QualityManager_NextLevel(QualitySelection* self, const MethodInfo*) {
  const int32_t current = Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr);
  Game_Shell_QualityManager_SetQuality(self, current >= 2 ? 0 : current + 1, nullptr);
}

int32_t Game_Shell_QualityManager_GetQualityLevel(TravikObject*, const MethodInfo*) {
  return OrvexEngine_QualitySettings_GetQualityLevel(nullptr, nullptr);
}

// The enumeration's member k is its field k + 1, after the value field; a level it has no member for has
// no name.
TravikString* Game_Shell_QualityManager_GetQualityName(TravikObject*, const MethodInfo*) {
  Game_Shell_QualityManager_GetQualityName_ResolveUsages();
  const int32_t level = Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr);
  // Without this test a level of -1 would match the enumeration's value field in the loop below
  // and return that field's name.
  if (level < 0) return nullptr;
  // The iterator is the runtime's own bookmark. It has to start as null and be passed unchanged
  // from call to call.
  void* iterator = nullptr;
  int32_t index = -1;
  while (FieldInfo* field = travik_class_get_fields(Game_Shell_QualityManager_GetQualityName_use_levelClass, &iterator)) {
    // The comparison uses the index before it is raised. For level 1 the value field compares as
    // -1, the first member as 0 and the second as 1, whose name is returned.
    if (index++ == level) return travik_string_new(travik_field_get_name(field));
  }
  return nullptr;
}

// Answers for the level the engine has now, not for the stored one. Levels outside 0 to 2 count as
// off.
bool Game_Shell_QualityManager_GetLevelSwitch(QualitySelection* self, const MethodInfo*) {
  CheckedQuality(self);
  switch (Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr)) {
    case 0: return self->levelSwitch0;
    case 1: return self->levelSwitch1;
    case 2: return self->levelSwitch2;
    default: return false;
  }
}

int32_t Game_Shell_QualityManager_LevelForGeneration(QualitySelection* self, int32_t generation, const MethodInfo*) {
  Game_Shell_QualityManager_LevelForGeneration_ResolveUsages();
  CheckedQuality(self);
  // The size in bytes equals the number of entries, 27, just because an entry is one byte; a wider
  // enumeration would let the index run past the end. Generation 8 reads kRow1To9 and so gives
  // levelGenerations1To9.
  if (generation >= 0 && generation < static_cast<int32_t>(sizeof(kGenerationRows))) return LevelOfGenerationRow(self, kGenerationRows[generation]);
  if (generation == kUnknownPhone) return self->levelUnknownPhone;
  if (generation == kUnknownPad) return self->levelUnknownPad;
  if (generation == kUnknownPod) return self->levelUnknownPod;
  // Reached by a number neither in the table nor among the three unknown kinds, 27 for example. It
  // gets the same level as generation 0, but with an error in the log.
  game_text::LogError(game_text::Join({Game_Shell_QualityManager_LevelForGeneration_use_unknown, game_text::Number(generation)}));
  return self->levelUnlisted;
}
