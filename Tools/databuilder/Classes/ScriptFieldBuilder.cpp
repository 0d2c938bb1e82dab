// A behaviour's script fields, set on its live managed instance so that the engine's own writer writes
// them: "field <name> <values...>". A field takes its kind's words: 0 or 1 for a bool; an integer in the
// type's range for integers and enums; a number for floats and doubles; one word for a string; 2, 3 or 4
// numbers for Vector2, Vector3, Vector4 and Quaternion; 4 for Rect (x, y, width, height) and Color; 4
// bytes for Color32; 6 for Bounds (centre, extent); the bits for a LayerMask; 4 integers for a RectOffset
// (left, right, top, bottom); "<file> <local ID>" of a
// described object, or "none", for an engine-object reference. An array or List takes its elements'
// words one after another (none for an empty one). A field of a nested record is named by its path:
// "record.field" for a record field, "list[2].field" for an element of a list or array of records; a
// missing record is made with its class's constructor, and a list grows to hold the element named.
// A GUI style keeps its data in its native record, so the path goes on with the style's own parts, named
// as its properties are: "skin.box.name", "m_CustomStyles[0].normal.textColor", "box.padding".
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/Object.h"
#include "Tools/databuilder/Classes/ScriptBinding.h"
#include "TravikRecords.h"

namespace databuilder {
namespace {

// The words of one property, taken in order by the value parsers.
struct Words {
  const Property& property;
  BuildContext& context;
  const std::string& fieldName;
  size_t next = 1;  // values[0] is the field's name

  bool Take(std::string* word) {
    if (next >= property.values.size()) {
      context.Error(property.line, "field '" + fieldName + "' needs more values");
      return false;
    }
    *word = property.values[next++];
    return true;
  }
  bool Fail(const std::string& word, const std::string& wanted) {
    context.Error(property.line, "field '" + fieldName + "' needs " + wanted + ", not '" + word + "'");
    return false;
  }
  bool Integer(int64_t minimum, int64_t maximum, int64_t* value) {
    std::string word;
    if (!Take(&word)) return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0 || parsed < minimum || parsed > maximum)
      return Fail(word, "an integer from " + std::to_string(minimum) + " to " + std::to_string(maximum));
    *value = parsed;
    return true;
  }
  bool Unsigned64(uint64_t* value) {
    std::string word;
    if (!Take(&word)) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(word.c_str(), &end, 10);
    if (word.empty() || word[0] == '-' || *end != '\0' || errno != 0)
      return Fail(word, "an integer from 0 to " + std::to_string(std::numeric_limits<uint64_t>::max()));
    *value = parsed;
    return true;
  }
  bool Number(double* value) {
    std::string word;
    if (!Take(&word)) return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(parsed)) return Fail(word, "a finite number");
    *value = parsed;
    return true;
  }
  bool Floats(float* values, int count) {
    for (int i = 0; i < count; ++i) {
      double value = 0;
      if (!Number(&value)) return false;
      if (std::fabs(value) > std::numeric_limits<float>::max()) return Fail(property.values[next - 1], "a float");
      values[i] = static_cast<float>(value);
    }
    return true;
  }
};

template <class T>
bool ParseIntegerWord(Words& words, T* value) {
  int64_t parsed;
  if (!words.Integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &parsed)) return false;
  *value = static_cast<T>(parsed);
  return true;
}

// Reads one value of the kind into its native form; false (with an error) on bad words.
template <ScriptFieldValueKind kKind>
bool ParseValue(Words& words, typename ScriptValue<kKind>::Native& value, ScriptingClassPtr valueClass) {
  if constexpr (kKind == kScriptValueBool) {
    int64_t parsed;
    if (!words.Integer(0, 1, &parsed)) return false;
    value = static_cast<uint8_t>(parsed);
    return true;
  } else if constexpr (kKind == kScriptValueUInt64) {
    return words.Unsigned64(&value);
  } else if constexpr (kKind == kScriptValueFloat || kKind == kScriptValueDouble) {
    double parsed = 0;
    if (!words.Number(&parsed)) return false;
    if (kKind == kScriptValueFloat && std::fabs(parsed) > std::numeric_limits<float>::max())
      return words.Fail(words.property.values[words.next - 1], "a float");
    value = static_cast<typename ScriptValue<kKind>::Native>(parsed);
    return true;
  } else if constexpr (kKind == kScriptValueString) {
    std::string word;
    if (!words.Take(&word)) return false;
    value.assign(word.c_str());
    return true;
  } else if constexpr (kKind == kScriptValueColor32) {
    for (uint8_t& byte : value.bytes)
      if (!ParseIntegerWord(words, &byte)) return false;
    return true;
  } else if constexpr (kKind == kScriptValueBounds) {
    return words.Floats(value.center.values, 3) && words.Floats(value.extent.values, 3);
  } else if constexpr (kKind == kScriptValueLayerMask) {
    return ParseIntegerWord(words, &value.bits);
  } else if constexpr (kKind == kScriptValueRectOffset) {
    return ParseIntegerWord(words, &value.left) && ParseIntegerWord(words, &value.right) && ParseIntegerWord(words, &value.top) &&
           ParseIntegerWord(words, &value.bottom);
  } else if constexpr (kKind == kScriptValueObjectReference) {
    std::string file;
    if (!words.Take(&file)) return false;
    if (file == "none") {
      value.instanceID = 0;
      return true;
    }
    std::string localID;
    if (!words.Take(&localID)) return false;
    const int32_t id = words.context.ReferenceTo(file, localID, words.property.line);
    if (id == 0) return false;
    ScriptingObjectPtr wrapper = GetScriptingWrapperForInstanceID(id);
    ScriptingClassPtr targetClass = wrapper != nullptr ? ScriptingObjectGetClass(wrapper) : nullptr;
    if (targetClass == nullptr || (targetClass != valueClass && !ScriptingClassIsSubclassOf(targetClass, valueClass))) {
      words.context.Error(words.property.line, "field '" + words.fieldName + "' holds a " +
                                                   ScriptingClassGetName(valueClass) + ", and " + file + " " + localID +
                                                   " is not one");
      return false;
    }
    value.instanceID = id;
    return true;
  } else if constexpr (requires { value.values; }) {
    return words.Floats(value.values, static_cast<int>(sizeof(value.values) / sizeof(float)));
  } else {
    return ParseIntegerWord(words, &value);
  }
}

template <ScriptFieldValueKind kKind>
bool SetValue(Words& words, char* address, ScriptingClassPtr valueClass, bool isArray, ArrayFieldAccessor& array) {
  using V = ScriptValue<kKind>;
  const ScriptValueContext context{valueClass, 0};
  if (!isArray) {
    typename V::Native value = MakeScriptValue<kKind>();
    if (!ParseValue<kKind>(words, value, valueClass)) return false;
    V::Store(address, value, context);
  } else {
    dynamic_array<typename V::Native> values(kMemTempAlloc);
    while (words.next < words.property.values.size())
      if (!ParseValue<kKind>(words, values.emplace_back(MakeScriptValue<kKind>()), valueClass)) return false;
    ScriptArrayHolder holder;
    NativeVectorToScriptArray<kKind>(values, holder, context);
    array.SetArray(holder);
  }
  if (words.next != words.property.values.size()) {
    words.context.Error(words.property.line, "field '" + words.fieldName + "' has more values than it takes");
    return false;
  }
  return true;
}

using Setter = bool (*)(Words&, char*, ScriptingClassPtr, bool, ArrayFieldAccessor&);

Setter SetterOf(ScriptFieldValueKind kind) {
  switch (kind) {
#define ORVEX_SCRIPT_FIELD_SETTER(kind) \
  case kind: return &SetValue<kind>;
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueBool)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueSInt8)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueUInt8)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueSInt16)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueUInt16)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueSInt32)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueUInt32)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueSInt64)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueUInt64)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueFloat)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueDouble)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueString)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueVector2)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueVector3)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueVector4)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueRect)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueQuaternion)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueBounds)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueColor)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueColor32)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueLayerMask)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueRectOffset)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueEnumInt)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueEnumByte)
    ORVEX_SCRIPT_FIELD_SETTER(kScriptValueObjectReference)
#undef ORVEX_SCRIPT_FIELD_SETTER
    default: return nullptr;
  }
}

// A field of the class or of one of its bases.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const std::string& name) {
  for (ScriptingClassPtr owner = klass; owner != nullptr; owner = ScriptingClassGetParent(owner))
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(owner, name.c_str())) return field;
  return nullptr;
}

// One step of a field path: a name and, for an element of a list or array, its index (-1 for none).
struct PathStep {
  std::string name;
  int64_t index = -1;
};

bool SplitPath(const std::string& path, std::vector<PathStep>* steps) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t dot = path.find('.', start);
    std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    PathStep step;
    const size_t bracket = part.find('[');
    if (bracket != std::string::npos) {
      if (part.back() != ']' || bracket + 2 > part.size() - 1) return false;
      const std::string digits = part.substr(bracket + 1, part.size() - bracket - 2);
      if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
      step.index = std::stoll(digits);
      part = part.substr(0, bracket);
    }
    if (part.empty()) return false;
    step.name = part;
    steps->push_back(step);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return !steps->empty();
}

// A new record of the class, built by its constructor.
ScriptingObjectPtr NewRecord(ScriptingClassPtr klass) {
  ScriptingObjectPtr record = ScriptingObjectNew(klass);
  if (record != nullptr) ScriptingRuntimeObjectInitLogException(record);
  return record;
}

bool IsStyleClass(ScriptingClassPtr klass) {
  IIMGUI* gui = GetIIMGUI();
  return klass != nullptr && gui != nullptr && klass == gui->GetGUIStyleClass();
}

// Walks the path's records from the instance to the one holding the last step's field, making records
// and growing lists on the way; a record of a value type is walked in place in its holder. A walk that
// reaches a GUI style stops there: *styleSteps is the index of the first step inside it (else 0). False
// (with an error) when a step names no record field.
bool ResolveRecord(const std::vector<PathStep>& steps, const Property& property, BuildContext& context,
                   ScriptFieldBase* holder, ScriptingClassPtr* holderClass, size_t* styleSteps) {
  const std::string& path = property.values[0];
  *styleSteps = 0;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (IsStyleClass(*holderClass)) {
      *styleSteps = i;
      return true;
    }
    const PathStep& step = steps[i];
    ScriptingFieldPtr field = FindField(*holderClass, step.name);
    ScriptingClassPtr fieldClass = field != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(field)) : nullptr;
    if (fieldClass == nullptr) {
      context.Error(property.line, "field '" + path + "': class '" + ScriptingClassGetName(*holderClass) + "' has no field '" + step.name + "'");
      return false;
    }
    const bool isArray = IsArrayLikeField(fieldClass);
    if (isArray != (step.index >= 0)) {
      context.Error(property.line, "field '" + path + "': '" + step.name + (isArray ? "' is a list: name one of its elements" : "' is not a list"));
      return false;
    }
    if (!isArray) {
      // A struct of fields, not a number, a flag or an enum (whose type kinds are their own).
      const bool valueRecord = ScriptingClassIsValueType(fieldClass) && !ScriptingClassIsEnum(fieldClass) &&
                               ScriptingTypeGetKind(ScriptingClassGetType(fieldClass)) == kTravikTypeValueType;
      if ((ScriptingClassIsValueType(fieldClass) && !valueRecord) || fieldClass == GetScriptingManager().GetCommonClasses().systemString) {
        context.Error(property.line, "field '" + path + "': '" + step.name + "' is no record");
        return false;
      }
      if (valueRecord) {
        *holder = ScriptFieldBase{0, holder->FieldAddress(ScriptingFieldGetOffset(field))};
        *holderClass = fieldClass;
        continue;
      }
      ScriptingClassPtr madeClass = nullptr;
      *holder = ScriptFieldBase{1, GetOrCreateManagedFieldObject(field, *holder, true, &madeClass).pointer};
      *holderClass = madeClass;
      continue;
    }
    ArrayFieldAccessor array;
    array.Init(*holder, *holderClass, field);
    ScriptingClassPtr elementClass = array.GetElementClass();
    if (elementClass == nullptr || ScriptingClassIsValueType(elementClass) || elementClass == GetScriptingManager().GetCommonClasses().systemString) {
      context.Error(property.line, "field '" + path + "': the elements of '" + step.name + "' are no records");
      return false;
    }
    ScriptArrayHolder current = array.GetArray();
    const int32_t count = current.array != nullptr ? current.count : 0;
    if (step.index >= count) {
      const int32_t grown = static_cast<int32_t>(step.index) + 1;
      ScriptingArrayPtr elements = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), grown);
      for (int32_t e = 0; e < grown; ++e)
        *ScriptingArrayRefAddress(elements, e) = e < count ? ScriptingArrayGetObjectAt(current.array, e) : NewRecord(elementClass);
      array.SetArray(ScriptArrayHolder{elements, grown});
      current = array.GetArray();
    }
    ScriptingObjectPtr* slot = ScriptingArrayRefAddress(current.array, static_cast<int>(step.index));
    if (*slot == nullptr) *slot = NewRecord(elementClass);
    *holder = ScriptFieldBase{1, *slot};
    *holderClass = elementClass;
  }
  if (IsStyleClass(*holderClass)) *styleSteps = steps.size() - 1;
  return true;
}

// The instance ID of a described texture or font for a style's reference, 0 for "none"; false (with an
// error) for anything else.
bool StyleReference(Words& words, const char* className, int32_t* instanceID) {
  std::string file;
  if (!words.Take(&file)) return false;
  if (file == "none") {
    *instanceID = 0;
    return true;
  }
  std::string localID;
  if (!words.Take(&localID)) return false;
  const int32_t id = words.context.ReferenceTo(file, localID, words.property.line);
  if (id == 0) return false;
  Object* object = LookupObjectInMemory(id);
  if (object == nullptr || std::string(object->GetClassName()) != className) {
    words.context.Error(words.property.line, "field '" + words.fieldName + "' holds a " + className + ", and " + file + " " +
                                                 localID + " is not one");
    return false;
  }
  *instanceID = id;
  return true;
}

bool StyleFlag(Words& words, bool* flag) {
  int64_t value = 0;
  if (!words.Integer(0, 1, &value)) return false;
  *flag = value != 0;
  return true;
}

bool StyleInteger(Words& words, int64_t maximum, int32_t* value) {
  int64_t parsed = 0;
  if (!words.Integer(maximum < 0 ? std::numeric_limits<int32_t>::min() : 0, maximum < 0 ? std::numeric_limits<int32_t>::max() : maximum,
                     &parsed))
    return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// Sets one part of a style's native record, named by the rest of the path: "name" (one word), a state
// ("normal" to "onFocused") with ".background" (a texture or none) or ".textColor" (4 numbers), an offset
// ("border", "margin", "padding", "overflow": 4 integers), "font" (a font or none), "fontSize", the enums
// "fontStyle" (0-3), "alignment" (0-8), "clipping" (0-1) and "imagePosition" (0-3), the flags "wordWrap",
// "richText", "stretchWidth" and "stretchHeight", "contentOffset" (2 numbers), "fixedWidth" and
// "fixedHeight".
bool SetStylePart(Words& words, GUIStyle& style, const std::vector<PathStep>& steps, size_t at) {
  const std::string& path = words.fieldName;
  std::string part;
  for (size_t i = at; i < steps.size(); ++i) {
    if (steps[i].index >= 0) {
      words.context.Error(words.property.line, "field '" + path + "': a style's '" + steps[i].name + "' is not a list");
      return false;
    }
    part += (i == at ? "" : ".") + steps[i].name;
  }
  const struct {
    const char* name;
    GUIStyleState GUIStyle::*state;
  } kStates[] = {{"normal", &GUIStyle::normal},     {"hover", &GUIStyle::hover},       {"active", &GUIStyle::active},
                 {"focused", &GUIStyle::focused},   {"onNormal", &GUIStyle::onNormal}, {"onHover", &GUIStyle::onHover},
                 {"onActive", &GUIStyle::onActive}, {"onFocused", &GUIStyle::onFocused}};
  const struct {
    const char* name;
    RectOffset GUIStyle::*offset;
  } kOffsets[] = {{"border", &GUIStyle::border}, {"margin", &GUIStyle::margin}, {"padding", &GUIStyle::padding}, {"overflow", &GUIStyle::overflow}};
  bool done = false;
  bool set = false;
  for (const auto& entry : kStates) {
    const std::string name = entry.name;
    if (part == name + ".background") {
      set = StyleReference(words, "Texture2D", &(style.*entry.state).background.instanceID);
      done = true;
    } else if (part == name + ".textColor") {
      float channels[4];
      set = words.Floats(channels, 4);
      if (set) (style.*entry.state).textColor = ColorRGBAf{channels[0], channels[1], channels[2], channels[3]};
      done = true;
    }
  }
  for (const auto& entry : kOffsets) {
    if (part != entry.name) continue;
    RectOffset& offset = style.*entry.offset;
    set = ParseIntegerWord(words, &offset.left) && ParseIntegerWord(words, &offset.right) && ParseIntegerWord(words, &offset.top) &&
          ParseIntegerWord(words, &offset.bottom);
    done = true;
  }
  if (!done) {
    done = true;
    if (part == "name") {
      std::string word;
      set = words.Take(&word);
      if (set) style.name.assign(word.c_str());
    } else if (part == "font") {
      set = StyleReference(words, "Font", &style.font.instanceID);
    } else if (part == "fontSize") set = StyleInteger(words, -1, &style.fontSize);
    else if (part == "fontStyle") set = StyleInteger(words, 3, &style.fontStyle);
    else if (part == "alignment") set = StyleInteger(words, 8, &style.alignment);
    else if (part == "clipping") set = StyleInteger(words, 1, &style.textClipping);
    else if (part == "imagePosition") set = StyleInteger(words, 3, &style.imagePosition);
    else if (part == "wordWrap") set = StyleFlag(words, &style.wordWrap);
    else if (part == "richText") set = StyleFlag(words, &style.richText);
    else if (part == "stretchWidth") set = StyleFlag(words, &style.stretchWidth);
    else if (part == "stretchHeight") set = StyleFlag(words, &style.stretchHeight);
    else if (part == "contentOffset") {
      float offset[2];
      set = words.Floats(offset, 2);
      if (set) style.contentOffset = Vector2f(offset[0], offset[1]);
    } else if (part == "fixedWidth") set = words.Floats(&style.fixedWidth, 1);
    else if (part == "fixedHeight") set = words.Floats(&style.fixedHeight, 1);
    else done = false;
  }
  if (!done) {
    words.context.Error(words.property.line, "field '" + path + "': a style has no part '" + part + "'");
    return false;
  }
  if (!set) return false;
  if (words.next != words.property.values.size()) {
    words.context.Error(words.property.line, "field '" + path + "' has more values than it takes");
    return false;
  }
  return true;
}

}  // namespace

bool StartScriptingManager(Object& manager, int, BuildContext&) {
  static_cast<MonoManager&>(manager).AfterLoad(0);
  return true;
}

bool FindScriptClass(Object& script, int, BuildContext&) {
  static_cast<MonoScript&>(script).Rebuild();
  return true;
}

bool BindBehaviourScript(Object& object, int line, BuildContext& context) {
  auto& behaviour = static_cast<MonoBehaviour&>(object);
  MonoScript* script = behaviour.GetScript().Get();
  if (script == nullptr) return true;  // a behaviour without script has no fields
  if (script->GetClass() == nullptr) {
    context.Error(line, "the script's class '" + std::string(script->GetFullClassName().c_str()) + "' is not in assembly '" +
                            script->m_AssemblyName.c_str() + "'");
    return false;
  }
  behaviour.RebuildScript(script->GetClass());
  if (behaviour.GetInstance() == nullptr) {
    context.Error(line, "the script's class '" + std::string(script->GetFullClassName().c_str()) + "' cannot be made");
    return false;
  }
  return true;
}

bool ApplyScriptField(Object& object, const Property& property, BuildContext& context) {
  auto& behaviour = static_cast<MonoBehaviour&>(object);
  if (property.values.empty()) {
    context.Error(property.line, "'field' takes a field name and its values");
    return false;
  }
  const std::string& path = property.values[0];
  ScriptingObjectPtr instance = behaviour.GetInstance();
  ScriptingClassPtr klass = behaviour.GetClass();
  if (instance == nullptr || klass == nullptr) {
    context.Error(property.line, "a behaviour without script has no field '" + path + "'");
    return false;
  }
  std::vector<PathStep> steps;
  if (!SplitPath(path, &steps) || steps.back().index >= 0) {
    context.Error(property.line, "'" + path + "' is no field path (names joined by '.', a list element as 'name[index]')");
    return false;
  }
  ScriptFieldBase holder{1, instance};
  size_t styleSteps = 0;
  if (!ResolveRecord(steps, property, context, &holder, &klass, &styleSteps)) return false;
  if (styleSteps > 0) {
    GUIStyle* style = ScriptFieldNativeOf<GUIStyle>(reinterpret_cast<ScriptingObjectPtr>(holder.pointer));
    if (style == nullptr) {
      context.Error(property.line, "field '" + path + "': the style has no native record");
      return false;
    }
    Words words{property, context, path};
    return SetStylePart(words, *style, steps, styleSteps);
  }
  const std::string& name = steps.back().name;
  ScriptingFieldPtr field = FindField(klass, name);
  ScriptFieldBuildInfo info;
  ScriptFieldCommandList scratch;
  const ScriptFieldBuildContext buildContext{klass, &GetCoreScriptingClasses(), 0, kScriptFieldsStreamedWriter};
  const std::string className = ScriptingClassGetName(klass);
  if (field == nullptr || !InitScriptFieldBuildInfo(info, field, klass, buildContext, scratch)) {
    context.Error(property.line, "class '" + className + "' has no serialized field '" + name + "'");
    return false;
  }
  const bool isArray = IsArrayLikeField(info.fieldClass);
  ArrayFieldAccessor array;
  ScriptingClassPtr valueClass = info.fieldClass;
  uint32_t valueKind = info.typeKind;
  if (isArray) {
    array.Init(holder, klass, field);
    valueClass = array.GetElementClass();
    ScriptingTypePtr elementType = valueClass != nullptr ? ScriptingClassGetType(valueClass) : nullptr;
    valueKind = elementType != nullptr ? static_cast<uint32_t>(ScriptingTypeGetKind(elementType)) : 0;
  }
  const ScriptFieldValueKind kind =
      valueClass != nullptr ? ClassifyScriptFieldValue(valueClass, valueKind, field, GetCoreScriptingClasses()) : kScriptValueNone;
  const Setter setter = SetterOf(kind);
  if (kind == kScriptValueGUIStyle) {
    context.Error(property.line, "field '" + path + "' is a style: set its parts by path ('" + path + ".name', '" + path + ".normal.textColor', ...)");
    return false;
  }
  if (setter == nullptr) {
    context.Error(property.line, "the data builder cannot set field '" + name + "' of class '" + className + "' (a " +
                                     (valueClass != nullptr ? ScriptingClassGetName(valueClass) : "type it cannot find") +
                                     (isArray ? " array" : "") + ")");
    return false;
  }
  Words words{property, context, path};
  char* address = holder.FieldAddress(ScriptingFieldGetOffset(field));
  return setter(words, address, valueClass, isArray, array);
}

}  // namespace databuilder
