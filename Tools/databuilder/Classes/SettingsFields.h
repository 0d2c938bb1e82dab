/*
 * Turns the text values of a property into typed values and stores them in an object's fields.
 * ApplySettingsField searches a class's table for the key, and the type of the matching member
 * pointer then selects the parser and the accepted range. ParseFloat reads one value by its index,
 * so it serves single fields as well as lists, and ParseColorBytes is built on it. A failed parse
 * returns false and leaves the target field unchanged.
 */
#pragma once
// Properties of the settings managers that set one plain field each, found by the field's serialized
// name in a table of the class's own.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {

// One table row: the key as written in the description and the member it sets. A field of another
// type needs a new variant alternative and a matching branch in ApplySettingsField.
template <class T>
struct SettingsField {
  const char* key;
  std::variant<bool T::*, int32_t T::*, uint32_t T::*, float T::*, EngineString T::*> member;
};

inline bool ParseFloat(const Property& property, BuildContext& context, size_t index, float* value) {
  const std::string& text = property.values[index];
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an old value would
  // make a good number fail.
  errno = 0;
  const float parsed = std::strtof(text.c_str(), &end);
  // The whole text must be consumed: "1.5x" stops at the x and is refused. "1e50" overflows a
  // float and sets errno, while "inf" and "nan" parse without error and are caught by isfinite.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(parsed)) {
    context.Error(property.line, "'" + property.key + "' needs a finite number, not '" + text + "'");
    return false;
  }
  *value = parsed;
  return true;
}

// Four whole numbers from 0 to 255 (red, green, blue, alpha).
inline bool ParseColorBytes(const Property& property, BuildContext& context, uint8_t (&bytes)[4]) {
  if (property.values.size() != 4) {
    context.Error(property.line, "'" + property.key + "' takes four bytes");
    return false;
  }
  for (size_t i = 0; i < 4; ++i) {
    float channel = 0.0f;
    if (!ParseFloat(property, context, i, &channel)) return false;
    // The range tests come first so that the cast to int only sees values it can hold. 127.5
    // truncates to 127, differs from the original and is refused.
    if (channel < 0.0f || channel > 255.0f || channel != static_cast<float>(static_cast<int>(channel))) {
      context.Error(property.line, "'" + property.key + "' takes whole numbers from 0 to 255");
      return false;
    }
    bytes[i] = static_cast<uint8_t>(channel);
  }
  return true;
}

// Sets the field the property names; nullopt-like false with found = false when the table lacks it.
template <class T, size_t N>
bool ApplySettingsField(T& target, const SettingsField<T> (&fields)[N], const Property& property,
                        BuildContext& context, bool* found) {
  *found = false;
  // Callers need both results: found stays false for an unknown key, which is not reported here,
  // while found true with a false return means the key matched but its value was bad.
  for (const SettingsField<T>& field : fields) {
    if (property.key != field.key) continue;
    *found = true;
    if (!SingleValue(property, context)) return false;
    return std::visit(
        [&](auto member) {
          using Value = std::remove_reference_t<decltype(target.*member)>;
          int64_t number = 0;
          if constexpr (std::is_same_v<Value, bool>) {
            // Only 0 and 1 are accepted for a bool; words such as "true" are not among the values.
            if (!ParseInteger(property, context, 0, 1, &number)) return false;
            target.*member = number != 0;
          } else if constexpr (std::is_same_v<Value, int32_t>) {
            if (!ParseInteger(property, context, INT32_MIN, INT32_MAX, &number)) return false;
            target.*member = static_cast<int32_t>(number);
          } else if constexpr (std::is_same_v<Value, uint32_t>) {
            if (!ParseInteger(property, context, 0, UINT32_MAX, &number)) return false;
            target.*member = static_cast<uint32_t>(number);
          } else if constexpr (std::is_same_v<Value, float>) {
            float value = 0.0f;
            if (!ParseFloat(property, context, 0, &value)) return false;
            target.*member = value;
          } else {
            target.*member = property.values[0].c_str();
          }
          return true;
        },
        field.member);
  }
  return false;
}

}  // namespace databuilder
