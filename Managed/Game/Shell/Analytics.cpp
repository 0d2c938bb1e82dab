// The analytics facade: every event goes to the engine's analytics service and, as an event hit, to the
// tracker made from the scene's prefab; the developer switches log them and keep the editor's from going out.
#include "EventCalls.h"
#include "Game.h"
#include "GameText.h"
#include "ManagedLists.h"
#include "OrvexEngine.Analytics.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using game_text::Join;
using game_text::Log;

namespace {

using Facade = Game_Shell_AnalyticsManager_o;
using EventHit = Game_Shell_AnalyticsEventHit_o;
using EventParameters = System_Collections_Generic_Dictionary_2_System_String_System_Object_o;

// Uses the engine's own conversion to bool instead of a pointer test, so the engine decides
// whether the object still counts as existing. It serves both the tracker and its prefab.
bool TrackerAlive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }

// The constructor is the one shared by dictionaries of reference types, hence the casts. The exact
// class comes from the argument, so each caller passes the one from its own resolved usages.
EventParameters* NewEventParameters(TravikClass* parametersClass) {
  auto* parameters = orvex_engine::New<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o>(parametersClass);
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(parameters, nullptr);
  return reinterpret_cast<EventParameters*>(parameters);
}

// Stores through the indexer, so a key that is already there gets the new value instead of raising
// an exception as Add would.
void PutParameter(EventParameters* parameters, TravikString* key, TravikString* value) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
      reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(parameters),
      reinterpret_cast<TravikObject*>(key), reinterpret_cast<TravikObject*>(value), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The tracker's stand-in and its hits.

void Game_Shell_AnalyticsTracker_LogEvent(Game_Shell_AnalyticsTracker_o* self, EventHit* hit, const MethodInfo*) {
  // Keeps each hit in the order of arrival and logs its category. The list holds the hit object
  // itself, so a change made to it afterwards would show up in the list.
  Game_Shell_AnalyticsTracker_LogEvent_ResolveUsages();
  if (self == nullptr || hit == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The list is made with the first hit; a tracker that received none has a null list.
  if (self->hits == nullptr)
    self->hits = reinterpret_cast<decltype(self->hits)>(orvex_engine::NewList(Game_Shell_AnalyticsTracker_LogEvent_use_hitsClass));
  orvex_engine::Add(orvex_engine::AsObjectList(self->hits), reinterpret_cast<TravikObject*>(hit));
  Log(Join({Game_Shell_AnalyticsTracker_LogEvent_use_text, hit->category}));
}

// The three texts start as objects rather than null, so a setter that is given null leaves
// something usable behind.
void Game_Shell_AnalyticsEventHit_ctor(EventHit* self, const MethodInfo*) {
  self->category = travik_string_new("");
  self->action = travik_string_new("");
  self->label = travik_string_new("");
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// A null text leaves the previous one.
EventHit* Game_Shell_AnalyticsEventHit_SetEventCategory(EventHit* self, TravikString* text, const MethodInfo*) {
  // The setters return the hit so that calls can be chained, and raise on a null one before
  // touching it.
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (text != nullptr) self->category = text;
  return self;
}
EventHit* Game_Shell_AnalyticsEventHit_SetEventAction(EventHit* self, TravikString* text, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (text != nullptr) self->action = text;
  return self;
}
EventHit* Game_Shell_AnalyticsEventHit_SetEventLabel(EventHit* self, TravikString* text, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (text != nullptr) self->label = text;
  // Marks the label as given even when the text was null and the previous label stays, so the flag
  // tells that the setter ran, not that the text changed.
  self->hasLabel = true;
  return self;
}
EventHit* Game_Shell_AnalyticsEventHit_SetEventValue(EventHit* self, int64_t number, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->value = number;
  // The flag tells a value of 0 that was given from no value at all, which the number alone could
  // not.
  self->hasValue = true;
  return self;
}

void Game_Shell_AnalyticsEnabler_ctor(Game_Shell_AnalyticsEnabler_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_DebugSettings_ctor(Game_Shell_DebugSettings_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The facade.

void Game_Shell_AnalyticsManager_ctor(Facade* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

// The single way out for the Track methods. It logs if asked, checks whether anything may go out,
// sends to the engine's service and last to the tracker. The two flags say whether label and value
// were given; without them a caller's null and 0 are mere fillers.
void Game_Shell_AnalyticsManager_Send(Facade* self, TravikString* name, EventParameters* parameters, TravikString* action,
                                      TravikString* label, int64_t value, bool hasLabel, bool hasValue, const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  auto* settings = reinterpret_cast<Game_Shell_DebugSettings_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AnalyticsManager_Send_use_settings));
  // Logging comes before the checks below, so an event that is held back in the editor still
  // appears in the log.
  if (settings != nullptr && settings->LogAnalytics) {
    Log(Join({Game_Shell_AnalyticsManager_Send_use_nameLine, name}));
    Log(Join({Game_Shell_AnalyticsManager_Send_use_parametersLine,
              parameters != nullptr ? System_Object_ToString(reinterpret_cast<TravikObject*>(parameters), nullptr) : nullptr}));
    Log(Join({Game_Shell_AnalyticsManager_Send_use_actionLine, action}));
    // A label or value that was not given is left out, so the log shows no filler as if it were
    // data.
    if (hasLabel) Log(Join({Game_Shell_AnalyticsManager_Send_use_labelLine, label}));
    if (hasValue) Log(Join({Game_Shell_AnalyticsManager_Send_use_valueLine, game_text::Number(value)}));
  }
  // In the editor events stay back unless the settings exist and allow them; missing settings
  // count as a no. Outside the editor this switch is not consulted.
  if (OrvexEngine_Application_get_isEditor(nullptr, nullptr) && (settings == nullptr || !settings->SendAnalyticsInEditor)) return;
  // After quitting began there is no enabler, and nothing goes out.
  if (Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AnalyticsManager_Send_use_enabler) == nullptr) return;
  (void)Game_Shell_AnalyticsManager_CustomEvent(nullptr, name, parameters, nullptr);
  // The tracker is optional. Without one the event has already reached the engine's service, and
  // only the hit is dropped.
  if (!TrackerAlive(self->Tracker)) return;
  auto* hit = orvex_engine::New<EventHit>(Game_Shell_AnalyticsManager_Send_use_hitClass);
  Game_Shell_AnalyticsEventHit_ctor(hit, nullptr);
  // The event's name becomes the hit's category. The parameters are not part of the hit; they go
  // to the engine's service alone.
  Game_Shell_AnalyticsEventHit_SetEventCategory(hit, name, nullptr);
  Game_Shell_AnalyticsEventHit_SetEventAction(hit, action, nullptr);
  // Label and value are set only if given, because their setters also raise hasLabel and hasValue
  // on the hit.
  if (hasLabel) Game_Shell_AnalyticsEventHit_SetEventLabel(hit, label, nullptr);
  if (hasValue) Game_Shell_AnalyticsEventHit_SetEventValue(hit, value, nullptr);
  Game_Shell_AnalyticsTracker_LogEvent(self->Tracker, hit, nullptr);
}

namespace {

// One action text for every caller that gives none.
TravikString* FixedAction() {
  // Callers read this text before Send itself has run, so Send's usages have to be resolved here
  // first.
  Game_Shell_AnalyticsManager_Send_ResolveUsages();
  return Game_Shell_AnalyticsManager_Send_use_defaultAction;
}

}  // namespace

// The fixed action fills the hit's action, and both flags are false, so the null label and the 0
// are ignored.
void Game_Shell_AnalyticsManager_TrackEvent(Facade* self, TravikString* name, EventParameters* parameters, const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send(self, name, parameters, FixedAction(), nullptr, 0, false, false, nullptr);
}
// Sets the label flag whatever the label is: a null one still marks the hit as labelled, with the
// text from its constructor.
void Game_Shell_AnalyticsManager_TrackEventWithLabel(Facade* self, TravikString* name, EventParameters* parameters, TravikString* action,
                                                     TravikString* label, const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send(self, name, parameters, action, label, 0, true, false, nullptr);
}
// Passes null for the parameters, which Send accepts: it tests them before turning them into text
// for the log.
void Game_Shell_AnalyticsManager_TrackSimpleEvent(Facade* self, TravikString* name, const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send(self, name, nullptr, FixedAction(), nullptr, 0, false, false, nullptr);
}
void Game_Shell_AnalyticsManager_TrackEventWithAction(Facade* self, TravikString* name, EventParameters* parameters, TravikString* action,
                                                      const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send(self, name, parameters, action, nullptr, 0, false, false, nullptr);
}
// Sets only the value flag, so a value of 0 is sent as a real value.
void Game_Shell_AnalyticsManager_TrackEventWithValue(Facade* self, TravikString* name, EventParameters* parameters, TravikString* action,
                                                     int64_t value, const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send(self, name, parameters, action, nullptr, value, false, true, nullptr);
}
// Both flags are set, so the hit carries label and value even when they are null and 0.
void Game_Shell_AnalyticsManager_TrackEventFull(Facade* self, TravikString* name, EventParameters* parameters, TravikString* action,
                                                TravikString* label, int64_t value, const MethodInfo*) {
  Game_Shell_AnalyticsManager_Send(self, name, parameters, action, label, value, true, true, nullptr);
}

// The text serves twice, as the one parameter for the engine's service and as the hit's action.
// Without a text no event is made, while the event's name is always the same.
void Game_Shell_AnalyticsManager_TrackNamedValue(Facade* self, TravikString* text, const MethodInfo*) {
  Game_Shell_AnalyticsManager_TrackNamedValue_ResolveUsages();
  if (text == nullptr) return;
  EventParameters* parameters = NewEventParameters(Game_Shell_AnalyticsManager_TrackNamedValue_use_parametersClass);
  PutParameter(parameters, Game_Shell_AnalyticsManager_TrackNamedValue_use_key, text);
  Game_Shell_AnalyticsManager_Send(self, Game_Shell_AnalyticsManager_TrackNamedValue_use_eventName, parameters, text, nullptr, 0, false,
                                   false, nullptr);
}

// Sends one event with three parameters: text, detail and number. A null text sends nothing, but a
// null detail is replaced by the default one.
void Game_Shell_AnalyticsManager_TrackCategoryValue(Facade* self, TravikString* text, TravikString* detail, int32_t number,
                                                    const MethodInfo*) {
  Game_Shell_AnalyticsManager_TrackCategoryValue_ResolveUsages();
  if (text == nullptr) return;
  // The default detail belongs to Send's usages, not to this method's, so both sets have to be
  // resolved before it is read.
  Game_Shell_AnalyticsManager_Send_ResolveUsages();
  TravikString* const shown = detail != nullptr ? detail : Game_Shell_AnalyticsManager_Send_use_defaultDetail;
  EventParameters* parameters = NewEventParameters(Game_Shell_AnalyticsManager_TrackCategoryValue_use_parametersClass);
  PutParameter(parameters, Game_Shell_AnalyticsManager_TrackCategoryValue_use_firstKey, text);
  PutParameter(parameters, Game_Shell_AnalyticsManager_TrackCategoryValue_use_secondKey, shown);
  // The number travels as text and only among the parameters. With 7 the third parameter is its
  // text form, while the hit gets no value.
  PutParameter(parameters, Game_Shell_AnalyticsManager_TrackCategoryValue_use_thirdKey, game_text::Number(number));
  TravikString* const name = Game_Shell_AnalyticsManager_TrackCategoryValue_use_eventName;
  // The event's name is also the hit's action, and the detail is its label. The hit therefore
  // holds neither the text nor the number.
  Game_Shell_AnalyticsManager_TrackEventWithLabel(self, name, parameters, name, shown, nullptr);
}

// The engine's analytics service: no session runs on this host, which the service answers with 1.
int32_t Game_Shell_AnalyticsManager_CustomEvent_Name(TravikObject*, TravikString* name, const MethodInfo*) {
  return Game_Shell_AnalyticsManager_CustomEvent(nullptr, name, nullptr, nullptr);
}
// The parameters may be null, as they are for an event that has only a name.
int32_t Game_Shell_AnalyticsManager_CustomEvent(TravikObject*, TravikString* name, EventParameters* parameters, const MethodInfo*) {
  return OrvexEngine_Analytics_Analytics_CustomEvent(nullptr, name, reinterpret_cast<TravikObject*>(parameters), nullptr);
}

void Game_Shell_AnalyticsManager_Start(Facade* self, const MethodInfo*) { Game_Shell_AnalyticsManager_CreateTracker(self, nullptr); }

// Makes the tracker from the prefab, at most one at a time: a living tracker is kept, so a second
// call changes nothing. Without a prefab there is no tracker, and Send goes no further than the
// engine's service.
void Game_Shell_AnalyticsManager_CreateTracker(Facade* self, const MethodInfo*) {
  Game_Shell_AnalyticsManager_CreateTracker_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (TrackerAlive(self->Tracker) || !TrackerAlive(self->TrackerPrefab)) return;
  Game_Shell_AppConfig_o* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
  // The configuration is needed only once a tracker is really to be made, so a scene without a
  // prefab gets by without it.
  if (config == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Game_Shell_AnalyticsTracker_o* prefab = self->TrackerPrefab;
  // The values are written to the prefab before it is cloned, so the copy has them from the moment
  // it exists. The prefab keeps them too.
  prefab->appVersion = config->Version;
  // All three tracking codes take the same id from the configuration.
  prefab->trackingCodeA = config->AnalyticsTrackingId;
  prefab->trackingCodeB = config->AnalyticsTrackingId;
  prefab->trackingCodeC = config->AnalyticsTrackingId;
  prefab->productName = config->ProductName;
  prefab->bundleIdentifier = config->BundleText;
  // The whole game object is cloned, not only the tracker component, so whatever else sits on the
  // prefab comes along.
  auto* copy = reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate_Clone(
      nullptr,
      reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(prefab), nullptr)),
      nullptr));
  if (copy == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The component is looked up on the copy, since hits must go to the new tracker and not to the
  // prefab. Until this is set, Send makes no hits.
  self->Tracker = reinterpret_cast<Game_Shell_AnalyticsTracker_o*>(
      OrvexEngine_GameObject_GetComponent(copy, orvex_engine::TypeOf(Game_Shell_AnalyticsManager_CreateTracker_use_trackerClass), nullptr));
}
