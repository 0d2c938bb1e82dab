// The GUI event: a handle of the GUI module's event record. What is managed here is the master event the
// module fills before each pass, the flags derived from the record, the parser of key descriptions that key
// tables are written in, equality and hashing for events used as dictionary keys, and the text form.
#include <cwctype>
#include <string>

#include "EnumNames.h"
#include "OrvexEngine.h"
#include "HandleFinalizer.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

using orvex_engine::EnumName;
using orvex_engine::ReleaseThenFinalize;

namespace {

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// Event types as plain numbers. The mouse types run from 0 to 3 and IsMouseType tests them as a
// range, so just the two ends are named here.
constexpr int32_t kMouseDown = 0, kMouseDrag = 3, kKeyDown = 4, kKeyUp = 5, kValidateCommand = 13, kExecuteCommand = 14;
// Modifier bits that are OR-ed together in one integer: shift with control is 3, alt with the
// function-key flag is 68.
constexpr int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kCapsLock = 32, kFunctionKey = 64;

// The static constructor runs before the block is handed out, so s_Current, s_MasterEvent and
// s_KeyNames are not read ahead of the class's own initialisation.
OrvexEngine_Event_StaticFields* Statics(TravikClass* eventClass) {
  travik::vm::Runtime::RunStaticConstructor(eventClass);
  return static_cast<OrvexEngine_Event_StaticFields*>(eventClass->staticFields);
}

// Object::New and the constructor are two separate steps. The constructor is what calls Init for
// the display, so an object that has been through New alone must not be passed on.
OrvexEngine_Event_o* NewEvent(TravikClass* eventClass, int32_t displayIndex) {
  auto* event = reinterpret_cast<OrvexEngine_Event_o*>(travik::vm::Object::New(eventClass));
  OrvexEngine_Event_ctor_Display(event, displayIndex, nullptr);
  return event;
}

// For these two types the key code carries the event's identity: hashing, equality and the text
// form all branch on this test.
bool IsKeyType(int32_t type) { return type == kKeyDown || type == kKeyUp; }
// Both ends count: 0 and 3 pass, 4 (key down) and negative numbers do not.
bool IsMouseType(int32_t type) { return type >= kMouseDown && type <= kMouseDrag; }

// The value of an enumeration constant's name compared without regard to (ASCII) case.
bool EnumValue(TravikClass* enumClass, const std::u16string& name, int32_t* value) {
  // A null iterator starts the walk. GetFields moves it on with each call and ends the loop by
  // returning null.
  void* iterator = nullptr;
  while (FieldInfo* field = travik::vm::Class::GetFields(enumClass, &iterator)) {
    // An enumeration type also has an instance field that holds the value itself. The named
    // constants are its static fields, so the instance one is passed over.
    if (travik::vm::Field::IsInstance(field)) continue;
    const std::string candidate = field->name;
    // Equal lengths are needed before the loop, which uses one index for both strings.
    if (candidate.size() != name.size()) continue;
    bool same = true;
    // The loop stops at the first difference. A character of 128 or above counts as a difference
    // before tolower is given it, so only ASCII names can match: "pageup" finds a constant PageUp.
    for (size_t i = 0; i < name.size() && same; ++i)
      same = name[i] < 128 && std::tolower(static_cast<unsigned char>(candidate[i])) == std::tolower(static_cast<int>(name[i]));
    if (same) {
      // The first match in field order wins. The output is written only here, so after a false
      // result the caller's variable still holds what it held before.
      travik::vm::Field::StaticGetValue(field, value);
      return true;
    }
  }
  return false;
}

// An enumeration value as its constant's name, or as its number when no constant has it.
TravikObject* EnumText(TravikClass* enumClass, TravikClass* intClass, int32_t value) {
  // Both branches return an object, a string or a boxed integer, so the result can go straight
  // into a format call's argument array.
  if (const char* name = EnumName(enumClass, value)) return reinterpret_cast<TravikObject*>(travik_string_new(name));
  return travik_value_box(intClass, &value);
}

// The key names of key descriptions, entry by entry; the entries' actions are in KeyboardEvent.
constexpr const char* kKeyNames[49] = {
    "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[.]", "[/]", "[-]", "[+]", "[=]",
    "[equals]", "[enter]", "up", "down", "left", "right", "insert", "home", "end", "pgdown", "page up", "pgup",
    "page down", "backspace", "delete", "tab", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11",
    "f12", "f13", "f14", "f15", "[esc]", "return", "space"};

// Builds the name table on first use and keeps it in the class's statics for later calls. It maps
// a name to its boxed position in kKeyNames, and ApplyKeyName branches on ranges of that position:
// "up" is 17, "f1" is 31 and "space" is 48. Moving or inserting a name therefore means changing
// ApplyKeyName's ranges and tables too.
Map* KeyNames(OrvexEngine_Event_StaticFields* statics, TravikClass* mapClass, TravikClass* intClass) {
  if (statics->s_KeyNames == nullptr) {
    auto* map = reinterpret_cast<Map*>(travik::vm::Object::New(mapClass));
    // The capacity matches the number of names, as does the loop's limit below. The three 49s have
    // to change together.
    System_Collections_Generic_Dictionary_2_ctor_Capacity_System_Object_System_Object(map, 49, nullptr);
    // Add raises on a key that is already there, so the names in the array have to be distinct.
    for (int32_t entry = 0; entry < 49; ++entry)
      System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(
          map, reinterpret_cast<TravikObject*>(travik_string_new(kKeyNames[entry])), travik_value_box(intClass, &entry),
          nullptr);
    // The table is stored only once it is full. If filling it raises, the field stays null and the
    // next call starts again.
    statics->s_KeyNames = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(map);
  }
  return reinterpret_cast<Map*>(statics->s_KeyNames);
}

// One key-name entry: the character, the key code and what happens to the function-key flag.
void ApplyKeyName(OrvexEngine_Event_o* event, int32_t entry) {
  // kKeep leaves the function-key flag as it is, kAdd sets it and kRemove clears it. An entry that
  // says nothing else gets kAdd.
  enum class Function { kKeep, kAdd, kRemove };
  uint16_t character = 0;
  int32_t keyCode = 0;
  Function function = Function::kAdd;
  // The bracketed digits are worked out from the position: "[7]" is entry 7 and gives the
  // character '7' with key code 263.
  if (entry <= 9) {
    character = static_cast<uint16_t>(u'0' + entry);
    keyCode = 256 + entry;
    function = Function::kKeep;
  } else if (entry <= 16) {
    // Seven characters and seven codes for entries 10 to 16, indexed from 10. "[=]" and "[equals]"
    // are two names for code 272, and "[enter]" (entry 16, index 6) gives a newline with code 271.
    static constexpr char16_t kCharacters[] = {u'.', u'/', u'-', u'+', u'=', u'=', u'\n'};
    static constexpr int32_t kCodes[] = {266, 267, 269, 270, 272, 272, 271};
    character = kCharacters[entry - 10];
    keyCode = kCodes[entry - 10];
    function = Function::kKeep;
  } else if (entry <= 29) {
    // Thirteen codes for entries 17 to 29, in the order of kKeyNames. The repeated codes are the
    // two spellings of the page keys: "pgdown" (index 7) and "page down" (index 10) both give 281.
    // These entries keep character 0 and get the function-key flag.
    static constexpr int32_t kCodes[] = {273, 274, 276, 275, 277, 278, 279, 281, 280, 280, 281, 8, 127};
    keyCode = kCodes[entry - 17];
  } else if (entry == 30) {
    keyCode = 9;
    function = Function::kKeep;
  } else if (entry <= 45) {
    // The codes follow on from one another: "f1" is entry 31 and gives 282, "f15" is entry 45 and
    // gives 296.
    keyCode = 282 + (entry - 31);
  } else if (entry == 46) {
    keyCode = 27;
    function = Function::kKeep;
  } else {
    // Two entries are left, 47 ("return") and 48 ("space"). Both have a character, and both clear
    // the function-key flag.
    character = entry == 47 ? u'\n' : u' ';
    keyCode = entry == 47 ? 13 : 32;
    function = Function::kRemove;
  }
  // The character is written even when it is 0, so a named key without one does not keep an
  // earlier character.
  OrvexEngine_Event_set_character(event, character, nullptr);
  OrvexEngine_Event_set_keyCode(event, keyCode, nullptr);
  // The modifiers already hold the bits of the description's prefixes, so the flag is merged into
  // them and not written over them: "&f1" goes from 4 to 68.
  const int32_t modifiers = OrvexEngine_Event_get_modifiers(event, nullptr);
  if (function == Function::kAdd) OrvexEngine_Event_set_modifiers(event, modifiers | kFunctionKey, nullptr);
  if (function == Function::kRemove) OrvexEngine_Event_set_modifiers(event, modifiers & ~kFunctionKey, nullptr);
}

// Half of a surrogate pair is no letter by itself, so it is passed through unchanged. For the
// rest, towlower follows the C locale in force, which decides what happens to letters outside
// ASCII.
char16_t Lower(char16_t c) { return c < 0xD800 || c > 0xDFFF ? static_cast<char16_t>(std::towlower(c)) : c; }

}  // namespace

// An event made without a display belongs to display 0.
void OrvexEngine_Event_ctor(OrvexEngine_Event_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_Event_Init(self, 0, nullptr);
}
void OrvexEngine_Event_ctor_Display(OrvexEngine_Event_o* self, int32_t displayIndex, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_Event_Init(self, displayIndex, nullptr);
}
// Cleanup is handed over as a callback and not called here, so the helper decides when it runs
// relative to the rest of the finalization.
void OrvexEngine_Event_Finalize(OrvexEngine_Event_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_Event_Cleanup(self, nullptr); });
}

// Gives null after ForgetModuleEvents until the next MakeMasterEventCurrent, so a caller has to
// check the result, as GroupCurrentEvent does for the group controls.
OrvexEngine_Event_o* OrvexEngine_Event_get_current(TravikObject*, const MethodInfo*) {
  // This call comes before the first read of the function's use_ variables. The other functions
  // here that read such variables keep the same order.
  OrvexEngine_Event_get_current_ResolveUsages();
  return Statics(OrvexEngine_Event_get_current_use_eventClass)->s_Current;
}

// The GUI module calls this before it dispatches an event, then copies the event into the record the
// master event wraps: one record is shared by the module and the managed current event.
void OrvexEngine_Event_Internal_MakeMasterEventCurrent(TravikObject*, int32_t displayIndex, const MethodInfo*) {
  OrvexEngine_Event_Internal_MakeMasterEventCurrent_ResolveUsages();
  TravikClass* eventClass = OrvexEngine_Event_Internal_MakeMasterEventCurrent_use_eventClass;
  OrvexEngine_Event_StaticFields* statics = Statics(eventClass);
  // The master event is made once and then reused, so a reference a script has kept shows whatever
  // the current pass put into the record.
  if (statics->s_MasterEvent == nullptr) statics->s_MasterEvent = NewEvent(eventClass, displayIndex);
  OrvexEngine_Event_o* master = statics->s_MasterEvent;
  // The GUI module's shut-down frees the master event's record; a module started again makes a new one.
  if (master->m_Ptr == 0) OrvexEngine_Event_Init(master, displayIndex, nullptr);
  // A reused master may have been set up for another display by an earlier call, so the index is
  // written each time and not only by Init.
  OrvexEngine_Event_set_displayIndex(master, displayIndex, nullptr);
  statics->s_Current = master;
  // The pointer is read after the check for a missing record, since Init may just have supplied
  // it.
  OrvexEngine_Event_Internal_SetNativeEvent(master, master->m_Ptr, nullptr);
}

// The GUI module's shut-down calls this as it frees every event's record: the current event and the text
// editor's key table would otherwise hand scripts of the next module events that wrap nothing. The master
// event stays; the next module gives it a record when it first makes it current.
void OrvexEngine_Event_Internal_ForgetModuleEvents(TravikObject*, const MethodInfo*) {
  OrvexEngine_Event_Internal_ForgetModuleEvents_ResolveUsages();
  // Only the current event is dropped. The key-name table can stay, because it holds strings and
  // numbers and no events.
  Statics(OrvexEngine_Event_Internal_ForgetModuleEvents_use_eventClass)->s_Current = nullptr;
  OrvexEngine_TextEditor_ForgetKeyActions(nullptr, nullptr);
}

// The getter fills a local struct through a pointer and the caller gets a copy, so changing the
// result does not move the event's position.
OrvexEngine_Vector2_t OrvexEngine_Event_get_mousePosition(OrvexEngine_Event_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_Event_Internal_GetMousePosition(self, &value, nullptr);
  return value;
}
// A copy as well. EndScrollView reads it as the wheel's movement.
OrvexEngine_Vector2_t OrvexEngine_Event_get_delta(OrvexEngine_Event_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_Event_Internal_GetMouseDelta(self, &value, nullptr);
  return value;
}
// The bit is read from the record's modifiers at each call, so the answer follows the event when
// the master is reused for the next one.
bool OrvexEngine_Event_get_shift(OrvexEngine_Event_o* self, const MethodInfo*) {
  return (OrvexEngine_Event_get_modifiers(self, nullptr) & kShift) != 0;
}
bool OrvexEngine_Event_get_alt(OrvexEngine_Event_o* self, const MethodInfo*) {
  return (OrvexEngine_Event_get_modifiers(self, nullptr) & kAlt) != 0;
}
bool OrvexEngine_Event_get_isKey(OrvexEngine_Event_o* self, const MethodInfo*) {
  return IsKeyType(OrvexEngine_Event_get_type(self, nullptr));
}
bool OrvexEngine_Event_get_isMouse(OrvexEngine_Event_o* self, const MethodInfo*) {
  return IsMouseType(OrvexEngine_Event_get_type(self, nullptr));
}

// "[prefixes]rest": & alt, ^ control, % command, # shift, then a key name, one character or a key code's
// name. An unknown name is logged and leaves the key code 0.
OrvexEngine_Event_o* OrvexEngine_Event_KeyboardEvent(TravikObject*, TravikString* key, const MethodInfo*) {
  OrvexEngine_Event_KeyboardEvent_ResolveUsages();
  TravikClass* eventClass = OrvexEngine_Event_KeyboardEvent_use_eventClass;
  // Each call makes a new event, so a caller may change the one it gets without affecting another
  // made from the same text.
  OrvexEngine_Event_o* event = NewEvent(eventClass, 0);
  // The type is set ahead of the early return: null or empty text still gives a key-down event,
  // just one with no key chosen by the parser.
  OrvexEngine_Event_set_type(event, kKeyDown, nullptr);
  if (key == nullptr || key->length == 0) return event;
  const char16_t* chars = TravikStringChars(key);
  const int32_t length = key->length;
  int32_t at = 0;
  // Reads the leading prefixes. Their order does not matter and a repeated one changes nothing,
  // because the bits are OR-ed: "^#a" gives 2, then 3, and stops with "a" left. A prefix character
  // is never taken as the key itself, so "&" alone leaves an empty rest, which ends in the logged
  // error below.
  for (; at < length; ++at) {
    int32_t bit = 0;
    switch (chars[at]) {
      case u'&': bit = kAlt; break;
      case u'^': bit = kControl; break;
      case u'%': bit = kCommand; break;
      case u'#': bit = kShift; break;
      default: break;
    }
    if (bit == 0) break;
    OrvexEngine_Event_set_modifiers(event, OrvexEngine_Event_get_modifiers(event, nullptr) | bit, nullptr);
  }
  // A copy is taken because the text is lowered in place next, and the caller's string must not
  // change.
  std::u16string rest(chars + at, chars + length);
  // Lowering makes the key names independent of case: "F1" becomes "f1" and is found as entry 31.
  // A single letter is lowered too, so "A" and "a" describe the same key.
  for (char16_t& c : rest) c = Lower(c);
  TravikClass* intClass = OrvexEngine_Event_KeyboardEvent_use_intClass;
  Map* names = KeyNames(Statics(eventClass), OrvexEngine_Event_KeyboardEvent_use_mapClass, intClass);
  TravikString* restText = travik::vm::String::NewUtf16(rest.data(), static_cast<int32_t>(rest.size()));
  TravikObject* entry = nullptr;
  // The table is asked before the other two forms because its entries also set the character and
  // the function-key flag, which a match by key code name does not. "^return" ends with a newline,
  // code 13 and modifiers 2.
  if (System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(
          names, reinterpret_cast<TravikObject*>(restText), &entry, nullptr)) {
    ApplyKeyName(event, *static_cast<int32_t*>(travik::vm::Object::Unbox(entry)));
    return event;
  }
  if (rest.size() == 1) {
    // A single character serves as its own key code: "a" gives 97 for both.
    OrvexEngine_Event_set_character(event, rest[0], nullptr);
    OrvexEngine_Event_set_keyCode(event, rest[0], nullptr);
    // With any modifier held, the key is a shortcut and not typed text, so the character is taken
    // out again: "^a" keeps code 97 and modifiers 2 but has character 0.
    if (OrvexEngine_Event_get_modifiers(event, nullptr) != 0) OrvexEngine_Event_set_character(event, 0, nullptr);
    return event;
  }
  int32_t keyCode = 0;
  // The rest has been lowered by now, which EnumValue tolerates because it ignores case. A match
  // sets the key code alone and leaves the character and the flag untouched.
  if (!rest.empty() && EnumValue(OrvexEngine_Event_KeyboardEvent_use_keyCodeClass, rest, &keyCode)) {
    OrvexEngine_Event_set_keyCode(event, keyCode, nullptr);
  } else {
    // The message shows the lowered text without its prefixes, since that is what was looked up.
    // The event is still returned, with the modifiers it has gathered.
    TravikArray* args = travik_array_new(OrvexEngine_Event_KeyboardEvent_use_objectClass, 1);
    static_cast<TravikObject**>(TravikArrayElements(args))[0] = reinterpret_cast<TravikObject*>(restText);
    TravikString* message =
        OrvexEngine_EngineString_Format(nullptr, OrvexEngine_Event_KeyboardEvent_use_unknownKey, args, nullptr);
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(message), nullptr);
  }
  return event;
}

// Times 37 OR-ed with every modifier, caps lock included: lookups clear caps lock first.
int32_t OrvexEngine_Event_GetHashCode(OrvexEngine_Event_o* self, const MethodInfo*) {
  // Events that are neither key nor mouse events all start from 1, so they differ only by
  // modifiers: with none held the result is 37.
  int32_t hash = 1;
  const int32_t type = OrvexEngine_Event_get_type(self, nullptr);
  if (IsKeyType(type)) {
    // Only the low 16 bits of the key code count. Codes that differ above them share a hash, which
    // costs a comparison in Equals but gives no wrong answer.
    hash = static_cast<uint16_t>(OrvexEngine_Event_get_keyCode(self, nullptr));
  } else if (IsMouseType(type)) {
    OrvexEngine_Vector2_t position = OrvexEngine_Event_get_mousePosition(self, nullptr);
    hash = OrvexEngine_Vector2_GetHashCode(&position, nullptr);
  }
  // The product is taken unsigned so that a large position hash wraps round instead of overflowing
  // a signed integer. Key code 97 with control gives 3589, then 3591 after the OR. The event type
  // is not mixed in, so key down and key up of one key share a hash and Equals tells them apart.
  const uint32_t scaled = static_cast<uint32_t>(hash) * 37u;
  return static_cast<int32_t>(scaled | static_cast<uint32_t>(OrvexEngine_Event_get_modifiers(self, nullptr)));
}

bool OrvexEngine_Event_Equals(OrvexEngine_Event_o* self, TravikObject* obj, const MethodInfo*) {
  if (obj == nullptr) return false;
  if (obj == reinterpret_cast<TravikObject*>(self)) return true;
  // The classes must be the same one, and the cast below relies on that.
  if (obj->klass != reinterpret_cast<TravikObject*>(self)->klass) return false;
  auto* other = reinterpret_cast<OrvexEngine_Event_o*>(obj);
  const int32_t type = OrvexEngine_Event_get_type(self, nullptr);
  if (type != OrvexEngine_Event_get_type(other, nullptr)) return false;
  // The exclusive or leaves just the bits in which the two differ. Caps lock is then masked out: 2
  // against 34 leaves 32, which counts as equal, while 2 against 3 leaves 1, which does not.
  const int32_t modifiers = OrvexEngine_Event_get_modifiers(self, nullptr) ^ OrvexEngine_Event_get_modifiers(other, nullptr);
  if ((modifiers & ~kCapsLock) != 0) return false;
  // The character plays no part: two key events with the same type, key code and modifiers are
  // equal even if one has a character and the other has none.
  if (IsKeyType(type)) return OrvexEngine_Event_get_keyCode(self, nullptr) == OrvexEngine_Event_get_keyCode(other, nullptr);
  if (IsMouseType(type))
    return OrvexEngine_Vector2_op_Equality(nullptr, OrvexEngine_Event_get_mousePosition(self, nullptr),
                                           OrvexEngine_Event_get_mousePosition(other, nullptr), nullptr);
  // Events of the remaining types equal only themselves, through the identity test at the top. Two
  // repaint events with the same modifiers are different keys to a dictionary.
  return false;
}

TravikString* OrvexEngine_Event_ToString(OrvexEngine_Event_o* self, const MethodInfo*) {
  OrvexEngine_Event_ToString_ResolveUsages();
  TravikClass* intClass = OrvexEngine_Event_ToString_use_intClass;
  const int32_t type = OrvexEngine_Event_get_type(self, nullptr);
  TravikObject* typeText = EnumText(OrvexEngine_Event_ToString_use_typeClass, intClass, type);
  // Modifier and key code texts are made on demand, since some branches below use neither. The
  // type's text is made up front because each branch needs it.
  auto modifiersText = [&] {
    return EnumText(OrvexEngine_Event_ToString_use_modifiersClass, intClass, OrvexEngine_Event_get_modifiers(self, nullptr));
  };
  auto keyCodeText = [&] {
    return EnumText(OrvexEngine_Event_ToString_use_keyCodeClass, intClass, OrvexEngine_Event_get_keyCode(self, nullptr));
  };
  // Puts the values into an object array in the order given, so that order has to match the
  // numbered places in the pattern.
  auto format = [&](TravikString* pattern, std::initializer_list<TravikObject*> values) {
    TravikArray* args = travik_array_new(OrvexEngine_Event_ToString_use_objectClass, static_cast<uint32_t>(values.size()));
    int i = 0;
    for (TravikObject* value : values) static_cast<TravikObject**>(TravikArrayElements(args))[i++] = value;
    return OrvexEngine_EngineString_Format(nullptr, pattern, args, nullptr);
  };
  if (IsKeyType(type)) {
    // The character is widened to an integer and boxed as one, so 'a' appears in the text as 97.
    int32_t character = OrvexEngine_Event_get_character(self, nullptr);
    if (character != 0)
      return format(OrvexEngine_Event_ToString_use_keyWithCharacter,
                    {typeText, travik_value_box(intClass, &character), modifiersText(), keyCodeText()});
    return format(OrvexEngine_Event_ToString_use_keyFormat, {typeText, modifiersText(), keyCodeText()});
  }
  if (IsMouseType(type)) {
    OrvexEngine_Vector2_t position = OrvexEngine_Event_get_mousePosition(self, nullptr);
    return format(OrvexEngine_Event_ToString_use_mouseFormat,
                  {typeText, travik_value_box(OrvexEngine_Event_ToString_use_vectorClass, &position), modifiersText()});
  }
  // The two command events are told apart by their command name, so that is shown in place of the
  // modifiers.
  if (type == kExecuteCommand || type == kValidateCommand)
    return format(OrvexEngine_Event_ToString_use_commandFormat,
                  {typeText, reinterpret_cast<TravikObject*>(OrvexEngine_Event_get_commandName(self, nullptr))});
  // The remaining types have nothing more to show than their type.
  return format(OrvexEngine_Event_ToString_use_typeOnly, {typeText});
}
