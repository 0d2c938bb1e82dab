// The general conversions of boxed values (System.Convert over object) and the parses they run.
#include <cmath>
#include <string>

#include "mscorlib.h"
#include "mscorlib/System/NumberParsing.h"
#include "vm/CoreClassTable.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using travik::vm::g_CoreClasses;

constexpr int32_t kIntegerStyle = classlib::kAllowLeadingWhite | classlib::kAllowTrailingWhite | classlib::kAllowLeadingSign;

[[noreturn]] void RaiseCast(TravikObject* value, const char* to) {
  const std::string message = std::string("Invalid cast from '") + value->klass->namespaceName + "." + value->klass->name + "' to '" + to + "'.";
  travik::vm::Exception::RaiseInvalidCastException(message.c_str());
}

template <class T>
T Unboxed(TravikObject* value) {
  return *static_cast<T*>(travik::vm::Object::Unbox(value));
}

// The number a boxed numeric value holds, or false when it holds none.
bool NumberOf(TravikObject* value, TravikClass* decimalClass, double* number, bool* integral) {
  TravikClass* k = value->klass;
  *integral = true;
  if (k == g_CoreClasses.int32Class) *number = Unboxed<int32_t>(value);
  else if (k == g_CoreClasses.int16Class) *number = Unboxed<int16_t>(value);
  else if (k == g_CoreClasses.int64Class) *number = static_cast<double>(Unboxed<int64_t>(value));
  else if (k == g_CoreClasses.byteClass) *number = Unboxed<uint8_t>(value);
  else if (k == g_CoreClasses.sbyteClass) *number = Unboxed<int8_t>(value);
  else if (k == g_CoreClasses.uint16Class) *number = Unboxed<uint16_t>(value);
  else if (k == g_CoreClasses.uint32Class) *number = Unboxed<uint32_t>(value);
  else if (k == g_CoreClasses.uint64Class) *number = static_cast<double>(Unboxed<uint64_t>(value));
  else if (k == g_CoreClasses.singleClass) { *number = Unboxed<float>(value); *integral = false; }
  else if (k == g_CoreClasses.doubleClass) { *number = Unboxed<double>(value); *integral = false; }
  else if (k == decimalClass) { *number = System_Decimal_ToDouble(nullptr, Unboxed<System_Decimal_t>(value), nullptr); *integral = false; }
  else return false;
  return true;
}

TravikString* AsText(TravikObject* value) { return value->klass == g_CoreClasses.stringClass ? reinterpret_cast<TravikString*>(value) : nullptr; }

}  // namespace

TravikString* System_Int16_ToString(int16_t* self, const MethodInfo*) {
  const std::string text = std::to_string(*self);
  return travik::vm::String::NewLen(text.data(), static_cast<uint32_t>(text.size()));
}

int32_t System_Int32_Parse(TravikObject*, TravikString* s, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  int64_t value = 0;
  if (!classlib::ParseInt64(TravikStringChars(s), s->length, kIntegerStyle, &value))
    travik::vm::Exception::RaiseFormatException("Input string was not in a correct format.");
  if (value < INT32_MIN || value > INT32_MAX) travik::vm::Exception::RaiseOverflowException("Value was either too large or too small for an Int32.");
  return static_cast<int32_t>(value);
}

float System_Single_Parse(TravikObject*, TravikString* s, int32_t style, TravikObject*, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  double value = 0;
  if (!classlib::ParseDouble(TravikStringChars(s), s->length, style, &value))
    travik::vm::Exception::RaiseFormatException("Input string was not in a correct format.");
  const float single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) travik::vm::Exception::RaiseOverflowException("Value was either too large or too small for a Single.");
  return single;
}

int32_t System_Convert_ToInt32_Object(TravikObject*, TravikObject* value, const MethodInfo*) {
  System_Convert_ToInt32_Object_ResolveUsages();
  if (value == nullptr) return 0;
  if (TravikString* text = AsText(value)) return System_Int32_Parse(nullptr, text, nullptr);
  if (value->klass == g_CoreClasses.booleanClass) return Unboxed<bool>(value) ? 1 : 0;
  if (value->klass == g_CoreClasses.charClass) return Unboxed<char16_t>(value);
  double number = 0;
  bool integral = true;
  if (!NumberOf(value, System_Convert_ToInt32_Object_use_decimalClass, &number, &integral)) RaiseCast(value, "System.Int32");
  if (!integral) number = std::nearbyint(number);  // the default rounding mode: halves to the even neighbour
  if (!(number >= INT32_MIN && number <= INT32_MAX)) travik::vm::Exception::RaiseOverflowException("Value was either too large or too small for an Int32.");
  return static_cast<int32_t>(number);
}

bool System_Convert_ToBoolean_Object(TravikObject*, TravikObject* value, const MethodInfo*) {
  System_Convert_ToBoolean_Object_ResolveUsages();
  if (value == nullptr) return false;
  if (TravikString* text = AsText(value)) {
    std::u16string word(TravikStringChars(text), static_cast<size_t>(text->length));
    const auto white = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0; };
    while (!word.empty() && white(word.back())) word.pop_back();
    size_t first = 0;
    while (first < word.size() && white(word[first])) ++first;
    word = word.substr(first);
    for (char16_t& c : word)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (word == u"true") return true;
    if (word == u"false") return false;
    travik::vm::Exception::RaiseFormatException("String was not recognized as a valid Boolean.");
  }
  if (value->klass == g_CoreClasses.booleanClass) return Unboxed<bool>(value);
  double number = 0;
  bool integral = true;
  if (!NumberOf(value, System_Convert_ToBoolean_Object_use_decimalClass, &number, &integral)) RaiseCast(value, "System.Boolean");
  return number != 0;
}

double System_Convert_ToDouble_Object(TravikObject*, TravikObject* value, const MethodInfo*) {
  System_Convert_ToDouble_Object_ResolveUsages();
  if (value == nullptr) return 0;
  if (TravikString* text = AsText(value)) {
    double number = 0;
    if (!classlib::ParseDouble(TravikStringChars(text), text->length,
                               kIntegerStyle | classlib::kAllowDecimalPoint | classlib::kAllowExponent | classlib::kAllowThousands, &number))
      travik::vm::Exception::RaiseFormatException("Input string was not in a correct format.");
    return number;
  }
  if (value->klass == g_CoreClasses.booleanClass) return Unboxed<bool>(value) ? 1 : 0;
  double number = 0;
  bool integral = true;
  if (!NumberOf(value, System_Convert_ToDouble_Object_use_decimalClass, &number, &integral)) RaiseCast(value, "System.Double");
  return number;
}
