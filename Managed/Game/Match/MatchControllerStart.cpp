// The match controller's start-up: the scene's objects found by name, the kinds read once from the
// competition, the stadium and its pitch tiles, the 22 players cloned from the first, the skill tables,
// the distance table and the first restart; and its subscriptions and clean-up.
#include <cmath>

#include "../Shell/ShellSupport.h"
#include "EventCalls.h"
#include "Game.h"
#include "MatchSteps.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Array.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

// Turns a loaded scene into a running match. Start works from top to bottom: the kind of
// competition becomes a set of flags, and those flags then decide the stadium, who takes part, the
// statistics sent and whether a skill challenge, a penalty or a kick-off comes first. Controls,
// game data, teams, players and ball must be in place before that first situation is set up. The
// replay recorder is shared through static globals, and the input event is static too, so
// UnsubscribeEvents has to undo what Start subscribed.
constexpr int32_t kTileColumns = 20;
constexpr int32_t kTileRows = 10;
// Both other masks contain the bits of this one: 19 is 16 + 3 and 7 is 4 + 3, so each passes the
// recorder the same bits plus one more.
constexpr int32_t kTrackPose = 3;
constexpr int32_t kTrackPoseAndSprite = 19;
constexpr int32_t kTrackBall = 7;

// Pastes the name onto Start's own prefix, so whatever uses it relies on Start's ResolveUsages
// having run; the constructor and UnsubscribeEvents therefore make that call for themselves.
#define USE(name) Game_Match_MatchController_Start_use_##name

OrvexEngine_GameObject_o* Find(TravikString* name) { return OrvexEngine_GameObject_Find(nullptr, name, nullptr); }

TravikString* SceneName(const char* constant) { return ConstantText(USE(namesClass), constant); }

// The object goes through Checked, so a scene object looked up this way is required, unlike the
// presentation objects in Start, which are tested for null.
template <class T>
T* ComponentOn(OrvexEngine_GameObject_o* object, TravikClass* klass) {
  return reinterpret_cast<T*>(OrvexEngine_GameObject_GetComponent(Checked(object), orvex_engine::TypeOf(klass), nullptr));
}

// A delegate of the event's class over one of the controller's parameterless handlers.
System_Delegate_o* Handler(TravikClass* delegateClass, const MethodInfo* method, Controller* target) {
  // The delegate is filled in field by field, without running a constructor. The code pointer, the
  // invoker and the method record all come from the same method and have to agree.
  auto* callback = reinterpret_cast<System_Delegate_o*>(travik_object_new(delegateClass));
  callback->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  callback->invokeEntry = reinterpret_cast<void*>(method->invoker);
  callback->method_ = const_cast<void*>(static_cast<const void*>(method));
  callback->target = reinterpret_cast<TravikObject*>(target);
  return callback;
}

Game_Match_GameInput_StaticFields* InputStatics() {
  return static_cast<Game_Match_GameInput_StaticFields*>(USE(inputClass)->staticFields);
}

game_shell::Map* NewParameters() {
  auto* parameters = reinterpret_cast<game_shell::Map*>(travik_object_new(USE(dictionaryClass)));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(parameters, nullptr);
  return parameters;
}

void Put(game_shell::Map* parameters, TravikString* key, TravikString* value) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(parameters, reinterpret_cast<TravikObject*>(key),
                                                                              reinterpret_cast<TravikObject*>(value), nullptr);
}

Game_Shell_AnalyticsManager_o* Analytics() {
  return Checked(reinterpret_cast<Game_Shell_AnalyticsManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, USE(analyticsInstance))));
}

// The label travels twice, once as a value in the dictionary under startKey and once as the
// event's own label argument.
void TrackStart(TravikString* label) {
  game_shell::Map* parameters = NewParameters();
  Put(parameters, USE(startKey), label);
  Game_Shell_AnalyticsManager_TrackEventWithLabel(
      Analytics(), USE(startEvent), reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(parameters),
      USE(startAction), label, nullptr);
}

// The stored choices become text and are kept in range on the way: a length choice outside 0 to 4
// is reported as 0, and a level is clamped, so -1 reads as level0 and 7 as level3.
void TrackSettings(Game_Shell_GameData_o* data) {
  game_shell::Map* parameters = NewParameters();
  Put(parameters, USE(keyTouch), data->MatchToggleA ? USE(touchOn) : USE(touchOff));
  const int32_t choice = data->MatchToggleB;
  const int32_t length = choice >= 0 && choice < 5 ? static_cast<int32_t>(kMatchLengths[choice]) : 0;
  Put(parameters, USE(keyLength), game_shell::Join(game_shell::Text(std::to_string(length)), USE(lengthUnit)));
  TravikString* const levels[4] = {USE(level0), USE(level1), USE(level2), USE(level3)};
  Put(parameters, USE(keyLevel), levels[data->MatchLevel < 0 ? 0 : (data->MatchLevel > 3 ? 3 : data->MatchLevel)]);
  Put(parameters, USE(keyPlayers), game_shell::Join(game_shell::Text(std::to_string(data->LocalPlayerCount)), USE(playersUnit)));
  Game_Shell_AnalyticsManager_TrackEvent(Analytics(), USE(settingsEvent),
                                         reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(parameters),
                                         nullptr);
}

// Start creates the full set of players whatever the mode; this picks the ones marked active. The
// tutorial uses eight indices, five-a-side ten and the skill challenge just index 9. The numbers
// are positions in the players array, so changing the order of that array changes who appears.
bool TakesPart(Controller* self, int32_t index) {
  if (self->isTutorial) return index == 5 || index == 6 || index == 8 || index == 9 || index == 10 || index == 11 || index == 13 || index == 14;
  if (self->isFiveASide) return index == 0 || index == 2 || index == 3 || index == 8 || index == 9 || index == 11 || index == 13 || index == 14 ||
                                index == 19 || index == 20;
  if (self->isSkillChallenge) return index == 9;
  return true;
}

// The chosen stadium stays; the others go. Its pitch is its first child (hidden: it is only the tiles'
// source) or, without children, the stadium itself.
OrvexEngine_Transform_o* ChooseStadium(Controller* self, OrvexEngine_Transform_o* parent, int32_t number) {
  // With no stadium of the wanted number the result stays null and each stadium found has been
  // switched off. If two share the number, the later one supplies the pitch.
  TravikArray* stadiums = OrvexEngine_Component_GetComponentsInChildren(AsComponent(parent), orvex_engine::TypeOf(USE(stadiumClass)), true, nullptr);
  OrvexEngine_Transform_o* pitch = nullptr;
  for (uint32_t i = 0; i < Checked(stadiums)->length; ++i) {
    auto* stadium = Elements<Game_Match_Stadium_o*>(stadiums)[i];
    OrvexEngine_GameObject_o* object = OrvexEngine_Component_get_gameObject(AsComponent(stadium), nullptr);
    if (stadium->number != number) {
      OrvexEngine_GameObject_SetActive(object, false, nullptr);
      continue;
    }
    OrvexEngine_Transform_o* own = TransformOf(stadium);
    if (OrvexEngine_Transform_get_childCount(own, nullptr) > 0) {
      pitch = OrvexEngine_Transform_GetChild(own, 0, nullptr);
      OrvexEngine_GameObject_SetActive(OrvexEngine_Component_get_gameObject(AsComponent(pitch), nullptr), false, nullptr);
    } else {
      pitch = own;
    }
  }
  (void)self;
  return pitch;
}

// Cuts the pitch sprite into 20 by 10 pieces and lays each one flat where it sat in the whole
// picture. The grid is centred on the world's origin in x and z; the pitch's own position supplies
// the height alone.
void BuildTiles(OrvexEngine_Transform_o* parent, OrvexEngine_Transform_o* pitch) {
  auto* source = ComponentOf<OrvexEngine_SpriteRenderer_o>(pitch, USE(spriteRendererClass));
  OrvexEngine_Sprite_o* sprite = OrvexEngine_SpriteRenderer_get_sprite(Checked(source), nullptr);
  const OrvexEngine_Bounds_t bounds = OrvexEngine_Sprite_get_bounds(Checked(sprite), nullptr);
  const V3 scale = OrvexEngine_Transform_get_localScale(pitch, nullptr);
  const float w = bounds.m_Extents.x * 2.0f * scale.x, h = bounds.m_Extents.y * 2.0f * scale.y;
  const float cellW = w / kTileColumns, cellH = h / kTileRows;
  // Tiles are placed by their centres, so the first sits half a cell in from the edge: for a width
  // of 100 a cell is 5 wide, x0 is -47.5 and column 19 ends up at 47.5.
  const float x0 = cellW * 0.5f - w * 0.5f, z0 = cellH * 0.5f - h * 0.5f;
  const float y = PositionOf(pitch).y;
  // At 50 pixels per unit this is 2: a cell 40 pixels wide measures 0.4 units at 100 per unit, and
  // doubling gives the 0.8 it filled in the pitch sprite. The 0.01 added to each scale below makes
  // neighbouring tiles overlap slightly instead of just touching.
  const float unitScale = 100.0f / OrvexEngine_Sprite_get_pixelsPerUnit(sprite, nullptr);
  OrvexEngine_Rect_t rect = OrvexEngine_Sprite_get_rect(sprite, nullptr);
  const float texW = OrvexEngine_Rect_get_width(&rect, nullptr) / kTileColumns;
  const float texH = OrvexEngine_Rect_get_height(&rect, nullptr) / kTileRows;
  OrvexEngine_Texture2D_o* texture = OrvexEngine_Sprite_get_texture(sprite, nullptr);
  OrvexEngine_Material_o* material = OrvexEngine_Renderer_get_sharedMaterial(reinterpret_cast<OrvexEngine_Renderer_o*>(source), nullptr);
  const int32_t order = OrvexEngine_Renderer_get_sortingOrder(reinterpret_cast<OrvexEngine_Renderer_o*>(source), nullptr);
  TravikString* prefix = SceneName("TilePrefix");
  TravikString* separator = SceneName("TileSeparator");
  // A quarter turn about x lays the sprite on the ground with its upper edge towards positive z,
  // which is why texture row j can be paired with z0 + j * cellH.
  const OrvexEngine_Quaternion_t flat = OrvexEngine_Quaternion_Euler(nullptr, 90.0f, 0.0f, 0.0f, nullptr);
  for (int32_t i = 0; i < kTileColumns; ++i) {
    for (int32_t j = 0; j < kTileRows; ++j) {
      TravikString* name = game_shell::Join(game_shell::Join(prefix, game_shell::Text(std::to_string(i))), separator,
                                            game_shell::Text(std::to_string(j)));
      auto* tile = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(USE(gameObjectClass)));
      OrvexEngine_GameObject_ctor(tile, name, nullptr);
      OrvexEngine_Transform_o* t = OrvexEngine_GameObject_get_transform(tile, nullptr);
      OrvexEngine_Transform_SetParent(t, parent, true, nullptr);
      OrvexEngine_Transform_set_position(t, V3{x0 + i * cellW, y, z0 + j * cellH}, nullptr);
      OrvexEngine_Transform_set_rotation(t, flat, nullptr);
      // A cell sprite has 100 pixels per unit: the tile's scale makes up for the pitch sprite's own.
      OrvexEngine_Transform_set_localScale(t, V3{scale.x * unitScale + 0.01f, scale.y * unitScale + 0.01f, scale.z + 0.01f}, nullptr);
      auto* renderer = reinterpret_cast<OrvexEngine_SpriteRenderer_o*>(
          OrvexEngine_GameObject_AddComponent(tile, orvex_engine::TypeOf(USE(spriteRendererClass)), nullptr));
      OrvexEngine_Renderer_set_sortingOrder(reinterpret_cast<OrvexEngine_Renderer_o*>(renderer), order, nullptr);
      // The cell is counted from the sprite's own corner in the texture, not from the texture's: a
      // sprite that starts at x = 100 and is 2000 wide has column 3 at 100 + 3 * 100 = 400.
      OrvexEngine_Rect_t cell{};
      cell.m_XMin = OrvexEngine_Rect_get_x(&rect, nullptr) + i * texW;
      cell.m_YMin = OrvexEngine_Rect_get_y(&rect, nullptr) + j * texH;
      cell.m_Width = texW;
      cell.m_Height = texH;
      OrvexEngine_SpriteRenderer_set_sprite(renderer, OrvexEngine_Sprite_Create(nullptr, texture, cell, V2{0.5f, 0.5f}, nullptr), nullptr);
      OrvexEngine_Renderer_set_material(reinterpret_cast<OrvexEngine_Renderer_o*>(renderer), material, nullptr);
    }
  }
}

// Null is accepted and skipped, so callers can hand over optional parts such as markers, shadows
// and rig bodies without testing them first.
void TrackObject(Game_Match_ReplaySystem_o* replay, void* component, int32_t flags) {
  if (component == nullptr) return;
  Game_Match_ReplaySystem_Track(replay, TransformOf(component), flags, nullptr);
}

// Level 0 and any value outside 1 to 3 share the lowest base. Start adds the team's rating on top
// of it.
float DifficultyBase(int32_t level) {
  switch (level) {
    case 1: return 0.25f;
    case 2: return 0.38f;
    case 3: return 0.5f;
    default: return 0.2f;
  }
}

TravikArray* NewArray(TravikClass* element, int32_t length) { return travik_array_new(element, static_cast<uint32_t>(length)); }

}  // namespace

void Game_Match_MatchController_ctor(Controller* self, const MethodInfo*) {
  Checked(self);
  // Start sizes the players array and runs its loops by this count, so it has to be set before
  // Start runs.
  self->playerCount = kPlayerCount;
  self->messageState = 1;
  // Index 0 is a real player, so a holder of nobody needs another value; UpdateTutorial tests
  // ballHolder against -1 before it asks for a side.
  self->ballHolder = self->lastKicker = self->receiver = self->lastToucher = self->lastPasser = self->passPreview = -1;
  self->celebratingPlayer = -1;
  self->tappedPlayer = -1;
  self->practiceRun = -1;
  // The element classes used below belong to Start's usages, and the constructor comes before
  // Start, so they are resolved here as well.
  Game_Match_MatchController_Start_ResolveUsages();
  self->slotVectors = NewArray(USE(vector2Class), 5);
  self->scoredFlags = NewArray(USE(boolClass), 3);
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

// Tabulates the length of a vector whose sides are i / 10 and j / 10. Cell [30, 40] holds the root
// of 3 * 3 + 4 * 4, which is 5, at flat position 30 * 450 + 40 = 13540. Both indices run from 0 to
// 449, so the table covers 0 to 44.9 on each axis; a reader has to pass non-negative indices below
// 450. Each call allocates a new table of 202,500 floats.
void Game_Match_MatchController_BuildDistanceTable(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_BuildDistanceTable_ResolveUsages();
  constexpr int32_t n = 450;
  const int32_t lengths[2] = {n, n};
  Checked(self)->distanceTable = travik::vm::Array::NewMultiDimensional(
      travik_array_class_get(Game_Match_MatchController_BuildDistanceTable_use_floatClass, 2), lengths, nullptr);
  float* cells = Elements<float>(self->distanceTable);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const float a = i * 0.1f, b = j * 0.1f;
      cells[i * n + j] = std::sqrt(a * a + b * b);
    }
}

void Game_Match_MatchController_Start(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_Start_ResolveUsages();
  Checked(self);
  // 1-2: the replay recorder into the match state, the control records.
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(USE(globalsClass));
  globals->replaySystem = ComponentOn<Game_Match_ReplaySystem_o>(Find(SceneName("ReplaySystem")), USE(replayClass));
  self->controls = ComponentOn<Game_Match_PlayerControls_o>(Find(SceneName("Controls")), USE(controlsClass));
  // The records exist before the first restart, whichever start-up the engine runs first.
  if (Elements<Game_Match_PlayerControlsEntry_o*>(Checked(Checked(self->controls)->Records))[0] == nullptr)
    Game_Match_PlayerControls_CreateEntries(self->controls, nullptr);
  // 3-4: the application manager, no menu music, the two event handlers.
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, USE(appInstance));
  auto* audio = Checked(reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, USE(audioInstance))));
  Game_Shell_GameAudio_StopMusic(audio, nullptr);
  Game_Shell_AdManager_AddListener(nullptr, Handler(USE(actionClass), USE(pauseHandler), self), nullptr);
  // Combine returns a delegate instead of changing the old one, so the result must be written
  // back. As the event is a static field, it keeps this controller reachable until
  // UnsubscribeEvents removes the handler.
  InputStatics()->ControllerDisconnected = reinterpret_cast<Game_Match_InputEvent_o*>(System_Delegate_Combine(
      nullptr, reinterpret_cast<System_Delegate_o*>(InputStatics()->ControllerDisconnected), Handler(USE(inputEventClass), USE(messageHandler), self),
      nullptr));
  // 5-6:
  Game_Shell_GameData_o* data = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  self->gameData = data;
  auto* app = Checked(reinterpret_cast<Game_Shell_AppManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, USE(appGet))));
  Game_Shell_AppManager_SetCurrentScreen(app, USE(screenName), nullptr);
  // Five entries are filled from the initial table; IsHumanControlled searches the first four of
  // them.
  self->controlledPlayers = NewArray(USE(intClass), 5);
  for (int32_t i = 0; i < 5; ++i) Elements<int32_t>(self->controlledPlayers)[i] = kInitialControlled[i];
  // 7: a scene started on its own plays the first competition that is an ordinary match.
  if (!Present(data->CurrentCompetition)) {
    game_shell::Log(USE(noCompetition));
    // The default stays in place if the list is missing or has no unranked entry of kind 0;
    // otherwise the first such entry replaces it.
    data->CurrentCompetition = self->defaultCompetition;
    System_Collections_Generic_List_1_Game_Shell_Competition_o* list = data->Competitions;
    for (int32_t i = 0; list != nullptr && i < list->_size; ++i) {
      auto* entry = Elements<Game_Shell_Competition_o*>(reinterpret_cast<TravikArray*>(list->_items))[i];
      if (entry != nullptr && entry->Kind == 0 && !entry->Ranked) {
        data->CurrentCompetition = entry;
        break;
      }
    }
    // These values stand in for the menu choices: level 3 gives the highest skill base, 0.5,
    // choice 0 the first match length, and a single local player makes severalLocalPlayers false
    // further down.
    data->ComputerOnly = false;
    data->MatchLevel = 3;
    data->MatchToggleA = false;
    data->MatchToggleB = 0;
    data->LocalPlayerCount = 1;
    // A scene started on its own has no slots from the menus yet.
    if (data->PlayerSlots == nullptr || data->PlayerSlots->length == 0) Game_Shell_GameData_CreatePlayerSlots(data, nullptr);
    // A slot holding 0 is passed over by IsHumanControlled, so the one local player needs a
    // non-zero value here to be able to steer anybody.
    At<int32_t>(Checked(data->PlayerSlots), 0) = 1;
    self->skipIntro = true;
  }
  // 8: the kinds, read once.
  Game_Shell_Competition_o* competition = Checked(data->CurrentCompetition);
  // One value sets all six flags, so at most one of them is true. With another kind, such as 5,
  // all are false: no start event is sent, no winner is required and the match opens with a
  // kick-off. Ranked is read separately and does not depend on the kind.
  const int32_t kind = competition->Kind;
  self->isTutorial = kind == 1;
  self->isOrdinary = kind == 0;
  self->isFiveASide = kind == 4;
  self->isShootOut = kind == 3;
  self->isCupMatch = kind == 2;
  self->isSkillChallenge = kind == 6;
  self->isRanked = competition->Ranked;
  self->replayEnabled = competition->ReplayEnabled;
  self->severalLocalPlayers = data->LocalPlayerCount > 1;
  // 9-10: analytics.
  if (self->isOrdinary)
    TrackStart(self->isRanked ? USE(labelRanked) : (self->severalLocalPlayers ? USE(labelSeveral) : USE(labelSingle)));
  else if (self->isTutorial)
    TrackStart(USE(labelTutorial));
  else if (self->isShootOut)
    TrackStart(USE(labelShootOut));
  else if (self->isSkillChallenge)
    TrackStart(USE(labelChallenge));
  else if (self->isCupMatch && Game_Shell_CupRules_IsTournament(nullptr, competition->CurrentCup, nullptr))
    TrackStart(USE(labelTournament));
  if (self->isOrdinary || self->isTutorial || self->isCupMatch) TrackSettings(data);
  // 11-12:
  if (self->isTutorial || self->isShootOut || self->isSkillChallenge) self->skipIntro = true;
  if (!Present(data->FirstTeam)) {
    auto* teams = reinterpret_cast<TravikArray*>(Checked(data->Teams)->_items);
    // The test comes before either team is written, so a list that is too short leaves both fields
    // as they were. With two or more entries both fields are replaced, the second team included.
    if (data->Teams->_size < 2) travik::vm::Exception::RaiseArgumentOutOfRangeException("index");
    data->FirstTeam = Elements<Game_Shell_Team_o*>(teams)[0];
    data->SecondTeam = Elements<Game_Shell_Team_o*>(teams)[1];
  }
  // 13-14: the stadium and its tiles.
  Game_Shell_Team_o* stadiumTeam = Checked(data->ModeStarted ? data->FirstTeam : data->SecondTeam);
  // Ordinary stadiums are numbered 1 to 5 from the team's number: team 7 gets 7 % 5 + 1 = 3 and
  // team 10 gets 1. The numbers 0 and 10 lie outside that range and go to five-a-side and the
  // skill challenge.
  const int32_t stadiumNumber = self->isSkillChallenge ? 10 : (self->isFiveASide ? 0 : stadiumTeam->number % 5 + 1);
  OrvexEngine_Transform_o* stadiums = OrvexEngine_GameObject_get_transform(Checked(Find(SceneName("Stadiums"))), nullptr);
  OrvexEngine_Transform_o* pitch = ChooseStadium(self, stadiums, stadiumNumber);
  BuildTiles(stadiums, Checked(pitch));
  // 15: the players, the first one's clones.
  auto* first = ComponentOn<Player>(Find(SceneName("FirstPlayer")), USE(playerClass));
  Checked(first);
  self->players = NewArray(USE(playerClass), self->playerCount);
  TravikString* playerPrefix = USE(playerPrefix);
  for (int32_t j = 0; j < self->playerCount; ++j) {
    Player* player = j == 0 ? first
                            : reinterpret_cast<Player*>(OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(first), nullptr));
    Elements<Player*>(self->players)[j] = Checked(player);
  }
  // This is a second pass so that the clones are taken from the first player before its index,
  // name and enabled state are changed, and so that the array is complete when ResetState runs.
  for (int32_t j = 0; j < self->playerCount; ++j) {
    Player* p = PlayerAt(self, j);
    p->index = j;
    // The start values lie 0.015 apart: player 0 begins at 0 and player 10 at 0.15. Timers that
    // run at the same pace then come due at different moments, not all in one frame.
    p->positioningTimer = p->blinkTimer = j * 0.015f;
    p->team = j < kSideSize ? 1 : 2;
    p->targetAngle = p->team == 1 ? 0.0f : 180.0f;
    p->active = TakesPart(self, j);
    OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(AsComponent(p), nullptr)),
                                game_shell::Join(game_shell::Join(playerPrefix, game_shell::Text(std::to_string(p->team))), USE(playerSeparator),
                                                 game_shell::Text(std::to_string(j))),
                                nullptr);
    // Called after index, team, target angle and activity are filled in, so those fields already
    // hold this match's values during the reset.
    Game_Match_PlayerCharacter_ResetState(p, nullptr);
    // The scene keeps the players' behaviour off until the match is wired for them.
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(p), true, nullptr);
    if (self->replayEnabled) {
      Game_Match_ReplaySystem_o* replay = Checked(globals->replaySystem);
      TrackObject(replay, p, kTrackPose);
      TrackObject(replay, p->marker, kTrackPose);
      TrackObject(replay, p->arrow, kTrackPoseAndSprite);
      TrackObject(replay, p->ringObject, kTrackPoseAndSprite);
    }
  }
  // 16: the ball, the camera, the skill tables.
  self->ball = ComponentOn<Game_Match_Ball_o>(Find(SceneName("Ball")), USE(ballClass));
  // The ball is ready before the first restart puts it on its spot, whichever start-up runs first.
  if (Checked(self->ball)->body == nullptr) Game_Match_Ball_Start(self->ball, nullptr);
  // The holder carries the camera's controller itself or on its camera child.
  self->matchCamera = reinterpret_cast<Game_Match_MatchCamera_o*>(
      OrvexEngine_GameObject_GetComponentInChildren(Checked(self->cameraHolder), orvex_engine::TypeOf(USE(cameraClass)), false, nullptr));
  // The camera begins 1.4 times as high and as far away as its normal view, centred on x = 0.
  OrvexEngine_Transform_set_position(OrvexEngine_GameObject_get_transform(self->cameraHolder, nullptr),
                                     V3{0.0f, Checked(self->matchCamera)->normalHeight * 1.4f, self->matchCamera->normalDistance * 1.4f}, nullptr);
  OrvexEngine_GameObject_SetActive(Checked(self->cameraAnchorA), false, nullptr);
  OrvexEngine_GameObject_SetActive(Checked(self->cameraAnchorB), false, nullptr);
  // The order pairs with the rating picked in the loop: teamSkillB takes rating1, teamSkillC
  // rating2 and teamSkill rating3. Holding the addresses of the fields lets one loop allocate and
  // fill all three.
  TravikArray** skills[3] = {&self->teamSkillB, &self->teamSkillC, &self->teamSkill};
  const float base = DifficultyBase(data->MatchLevel);
  // Sides count from 1, so slot 0 is a null filler here, and entry 0 of each skill table is left
  // unwritten.
  Game_Shell_Team_o* teams[3] = {nullptr, Checked(data->FirstTeam), Checked(data->SecondTeam)};
  for (int32_t k = 0; k < 3; ++k) {
    *skills[k] = NewArray(USE(floatClass), 3);
    for (int32_t side = 1; side <= 2; ++side) {
      const int32_t rating = k == 0 ? teams[side]->rating1 : (k == 1 ? teams[side]->rating2 : teams[side]->rating3);
      // On level 1 a rating of 50 gives 0.25 + 0.5 * 0.6 = 0.55. On level 3 a rating of 100 gives
      // 1.1, so a skill is not limited to 1.
      Elements<float>(*skills[k])[side] = base + rating / 100.0f * 0.6f;
    }
  }
  // 17:
  if (self->isOrdinary)
    self->mustHaveWinner = !self->isRanked;
  else if (self->isCupMatch)
    self->mustHaveWinner = Game_Shell_TournamentManager_IsCupAvailable(nullptr, competition->CurrentCup, data->FirstTeam, nullptr);
  else
    self->mustHaveWinner = false;
  // 18:
  auto* source = ComponentOf<OrvexEngine_AudioSource_o>(self, USE(audioSourceClass));
  audio->OneShotSource = source;
  if (Present(audio->MusicSource)) OrvexEngine_AudioSource_set_volume(audio->MusicSource, 1.0f, nullptr);
  globals->logText = travik_string_new("");
  TravikArray** counters[7] = {&self->score, &self->possession, &self->shotCounts, &self->passCounts, &self->receptionCounts, &self->cornerCounts,
                               &self->penaltyCounts};
  // The loop writes through the addresses of the fields, so each counter gets an array of its own.
  // Three entries allow the side numbers 1 and 2 to be used as indices, as in the skill tables.
  for (TravikArray** counter : counters) *counter = NewArray(USE(intClass), 3);
  // A non-zero step makes Update run the presentation in place of play. It goes back to 0 below
  // when the intro is skipped.
  self->sequenceStep = 1;
  const int32_t choice = data->MatchToggleB;
  // The rate spreads 90 over the chosen length, so a length of 3 would give 30. A choice outside 0
  // to 4 falls back to the first length, which keeps the index inside the table.
  self->clockRate = 90.0f / kMatchLengths[choice >= 0 && choice < 5 ? choice : 0];
  Game_Match_MatchController_BuildDistanceTable(self, nullptr);
  self->presentationA = Find(SceneName("PresentationA"));
  self->presentationB = Find(SceneName("PresentationB"));
  OrvexEngine_GameObject_o* effect = Find(SceneName("PresentationEffect"));
  // The lookup is guarded because ComponentOn requires its object, while a scene may do without
  // this effect; the sequence tests the field again before playing it.
  if (effect != nullptr) self->presentationEffect = ComponentOn<OrvexEngine_ParticleSystem_o>(effect, USE(particlesClass));
  Game_Match_MatchController_SetupTeams(self, nullptr);
  Game_Shell_MatchHud_SetScoreboardVisible(Checked(self->overlay), false, nullptr);
  // 19:
  if (self->isSkillChallenge) {
    Game_Match_MatchController_SetupSkillChallenge(self, nullptr);
  } else if (self->isShootOut) {
    self->period = 5;
    Game_Match_MatchController_SetupPenalty(self, nullptr);
    Game_Shell_MatchHud_SetScoreboardVisible(self->overlay, true, nullptr);
    // A non-zero count makes IsSetPieceActive true, so IsBallInPlay answers false for as long as
    // the count stands.
    self->shootOutCount = 1;
    for (int32_t j = 0; j < self->playerCount; ++j) {
      Player* p = PlayerAt(self, j);
      // A shoot-out skips the intro, and step 20 then copies homePosition into position. Both are
      // set to the target here; with a different home position that copy would move the players
      // away again.
      p->position = p->target;
      p->homePosition = p->target;
    }
  } else {
    Game_Match_MatchController_ResetForKickOff(self, nullptr);
  }
  // 20:
  if (self->skipIntro) {
    // With the presentation left out nobody walks on, so the players are put on their home
    // positions directly and the first Update goes on to play.
    self->sequenceStep = 0;
    for (int32_t j = 0; j < self->playerCount; ++j) PlayerAt(self, j)->position = PlayerAt(self, j)->homePosition;
    if (self->presentationA != nullptr) OrvexEngine_GameObject_SetActive(self->presentationA, false, nullptr);
    if (self->presentationB != nullptr) OrvexEngine_GameObject_SetActive(self->presentationB, false, nullptr);
  }
  // 21: the bodies, the ball and its markers, the camera holder into the replay.
  if (self->replayEnabled) {
    Game_Match_ReplaySystem_o* replay = Checked(globals->replaySystem);
    for (int32_t j = 0; j < self->playerCount; ++j) {
      Game_Shell_CharacterRig_o* model = PlayerAt(self, j)->model;
      if (model == nullptr || model->Parts == nullptr) continue;
      for (uint32_t k = 0; k < model->Parts->length; ++k) TrackObject(replay, Elements<OrvexEngine_Rigidbody_o*>(model->Parts)[k], kTrackPose);
    }
    TrackObject(replay, self->ball, kTrackBall);
    TrackObject(replay, self->ball->shadowA, kTrackPose);
    TrackObject(replay, self->ball->shadowB, kTrackPose);
    // The holder is a game object and not a component, so it goes to Track directly, without the
    // null test of TrackObject.
    Game_Match_ReplaySystem_Track(replay, OrvexEngine_GameObject_get_transform(self->cameraHolder, nullptr), kTrackPose, nullptr);
  }
}

void Game_Match_MatchController_UnsubscribeEvents(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_Start_ResolveUsages();
  Game_Shell_AdManager_RemoveListener(nullptr, Handler(USE(actionClass), USE(pauseHandler), self), nullptr);
  // A newly built delegate is enough here, because delegates are matched by method and target, not
  // by identity. Handler and controller must be the same as in Start, or nothing is taken off the
  // event.
  InputStatics()->ControllerDisconnected = reinterpret_cast<Game_Match_InputEvent_o*>(System_Delegate_Remove(
      nullptr, reinterpret_cast<System_Delegate_o*>(InputStatics()->ControllerDisconnected), Handler(USE(inputEventClass), USE(messageHandler), self),
      nullptr));
}

// The comparison is with exactly zero, so slow motion at any other scale does not count as a
// pause.
bool Game_Match_MatchController_IsTimePaused(TravikObject*, const MethodInfo*) { return TimeScale() == 0.0f; }

void Game_Match_MatchController_ReleaseMatchAssets(Controller* self, const MethodInfo*) {
  // Dropping the flag first keeps the next AdvanceReplayFrame from moving the recorder on for a
  // frame recorded before the release.
  Checked(self)->replayFramePending = false;
  OrvexEngine_Resources_UnloadUnusedAssets(nullptr, nullptr);
  System_GC_Collect(nullptr, nullptr);
}

void Game_Match_MatchController_OpenPauseFromEvent(Controller* self, const MethodInfo*) {
  Game_Shell_MatchHud_OpenPauseMenu(Checked(Checked(self)->overlay), true, nullptr);
}

void Game_Match_MatchController_ShowEventMessage(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_ShowEventMessage_ResolveUsages();
  Game_Shell_MatchHud_StartMessage(Checked(Checked(self)->overlay), Game_Match_MatchController_ShowEventMessage_use_title,
                                   Game_Match_MatchController_ShowEventMessage_use_body, false, nullptr);
}

#undef USE
