// The JSON writer: a value is tried as a string, a map of strings to objects or to strings, another
// enumerable, a number, a boolean and null, in that order; anything else goes through the strategy.
// Strings escape only the two-character escapes of JSON (the solidus and other control characters stay
// as they are); doubles are written in their round-trip text, floats in seven significant digits.
#include <string>

#include "OrvexEngine/Json/JsonCodec.h"
#include "OrvexEngine.h"
#include "TravikInvoke.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace orvex_engine::json {

namespace {

// The interfaces and methods the writer dispatches through; resolved once by the entry point.
struct Usages {
  TravikClass* objectMap;
  TravikClass* textMap;
  // These are the methods as the interfaces declare them; the body to run is looked up on each
  // target when it is called.
  const MethodInfo* objectKeys;
  const MethodInfo* objectValues;
  const MethodInfo* textKeys;
  const MethodInfo* textValues;
  TravikClass* enumerable;
  const MethodInfo* getEnumerator;
  const MethodInfo* moveNext;
  const MethodInfo* current;
  const MethodInfo* tryConvert;
  // Compared by identity in Number, since decimal has no case of its own in the switch there.
  TravikClass* decimal;
  TravikString* roundTrip;
};

// Finds the target's own implementation of the declared interface method, and raises a null
// reference when the lookup gives none.
TravikObject* CallInterface(TravikObject* target, const MethodInfo* declared) {
  const MethodInfo* method = travik_object_get_virtual_method(target, declared);
  if (method == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return travik::CallMethodBody<TravikObject*>(method, target);
}

void Append(std::u16string* out, TravikString* text) {
  if (text != nullptr) out->append(TravikStringChars(text), static_cast<size_t>(text->length));
}

// Used for the digits of std::to_string, where each char widens to exactly one UTF-16 unit.
void Append(std::u16string* out, const std::string& text) { out->append(text.begin(), text.end()); }

// A null text comes out as a pair of quotation marks, not as the word null. The text a"b is
// written as "a\"b".
void Quoted(std::u16string* out, TravikString* text) {
  *out += u'"';
  if (text != nullptr) {
    const char16_t* units = TravikStringChars(text);
    for (int32_t i = 0; i < text->length; ++i) {
      const char16_t unit = units[i];
      switch (unit) {
        case '\b': *out += u"\\b"; break;
        case '\t': *out += u"\\t"; break;
        case '\n': *out += u"\\n"; break;
        case '\f': *out += u"\\f"; break;
        case '\r': *out += u"\\r"; break;
        case '"': *out += u"\\\""; break;
        case '\\': *out += u"\\\\"; break;
        default: *out += unit; break;
      }
    }
  }
  *out += u'"';
}

// Appends to a buffer that belongs to the caller and takes nothing back: once a method answers
// false, the buffer keeps the part already written and the caller has to discard it.
class Writer {
 public:
  Writer(TravikObject* strategy, const Usages& usages, std::u16string* out) : strategy_(strategy), usages_(usages), out_(out) {}

  // The order of the tests matters, since one value can satisfy several of them. The depth is the
  // number of levels around the value, and each container or conversion passes on one more.
  bool Value(TravikObject* value, int depth) {
    if (value == nullptr) {
      *out_ += u"null";
      return true;
    }
    TravikClass* klass = value->klass;
    // Has to precede the enumerable test: a string is enumerable too and would come out as an
    // array of characters.
    if (TravikTypeKind(klass->byValueType) == kTravikTypeString) {
      String(reinterpret_cast<TravikString*>(value));
      return true;
    }
    // Maps come before the enumerable test for the same reason, as a map also enumerates, giving
    // pairs, and would be written with square brackets.
    if (travik::vm::Object::IsInst(value, usages_.objectMap) != nullptr)
      return Object(CallInterface(value, usages_.objectKeys), CallInterface(value, usages_.objectValues), depth + 1);
    if (travik::vm::Object::IsInst(value, usages_.textMap) != nullptr)
      return Object(CallInterface(value, usages_.textKeys), CallInterface(value, usages_.textValues), depth + 1);
    // A rank other than zero marks an array, which the interface test on the next line would not
    // recognise.
    if (klass->rank != 0) return Elements(reinterpret_cast<TravikArray*>(value), depth + 1);
    if (travik::vm::Object::IsInst(value, usages_.enumerable) != nullptr) return Array(value, depth + 1);
    // False means only that the value is no number, and nothing has been written then, so the
    // tests below can go on.
    if (Number(value)) return true;
    if (TravikTypeKind(klass->byValueType) == kTravikTypeBoolean) {
      *out_ += *static_cast<bool*>(travik::vm::Object::Unbox(value)) ? u"true" : u"false";
      return true;
    }
    // What the strategy hands back is written in place of the value and may itself be a map, a
    // list or null. A refusal fails the whole text, not just this value.
    TravikObject* converted = nullptr;
    const MethodInfo* tryConvert = travik_object_get_virtual_method(strategy_, usages_.tryConvert);
    if (tryConvert == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    if (!travik::CallMethodBody<bool>(tryConvert, strategy_, value, &converted)) return false;
    // A strategy that hands back something it could not convert further would loop: the depth bounds it.
    return Value(converted, depth + 1);
  }

 private:
  bool Next(TravikObject* enumerator) {
    const MethodInfo* moveNext = travik_object_get_virtual_method(enumerator, usages_.moveNext);
    return travik::CallMethodBody<bool>(moveNext, enumerator);
  }
  TravikObject* Current(TravikObject* enumerator) { return CallInterface(enumerator, usages_.current); }
  TravikObject* Enumerator(TravikObject* enumerable) { return CallInterface(enumerable, usages_.getEnumerator); }

  // The depth already includes this object, so 512 is still written and 513 is refused before the
  // brace.
  bool Object(TravikObject* keys, TravikObject* values, int depth) {
    if (depth > kMaxDepth) return false;
    *out_ += u'{';
    TravikObject* keyWalk = Enumerator(keys);
    TravikObject* valueWalk = Enumerator(values);
    bool first = true;
    // The two walks advance together and the object ends with the shorter one; once the keys run
    // out the values are not advanced.
    while (Next(keyWalk) && Next(valueWalk)) {
      if (!first) *out_ += u',';
      first = false;
      // The key is written directly as a string rather than through Value, so a null key becomes
      // an empty name instead of the word null.
      String(reinterpret_cast<TravikString*>(Current(keyWalk)));
      *out_ += u':';
      if (!Value(Current(valueWalk), depth)) return false;
    }
    *out_ += u'}';
    return true;
  }

  // The enumerable is walked once and its elements are written as they come; 1, null and "a" give
  // [1,null,"a"].
  bool Array(TravikObject* enumerable, int depth) {
    if (depth > kMaxDepth) return false;
    *out_ += u'[';
    TravikObject* walk = Enumerator(enumerable);
    bool first = true;
    while (Next(walk)) {
      if (!first) *out_ += u',';
      first = false;
      if (!Value(Current(walk), depth)) return false;
    }
    *out_ += u']';
    return true;
  }

  // The class library's arrays are enumerables that list no interface: their elements in storage order
  // (row by row for several dimensions), values boxed.
  bool Elements(TravikArray* array, int depth) {
    // The limit is tested here as well, because arrays do not pass through Array.
    if (depth > kMaxDepth) return false;
    TravikClass* element = array->klass->elementClass;
    // Value needs an object with a class to dispatch on, so elements stored by value are boxed one
    // at a time, while references are read straight from their slots.
    const bool boxed = travik_class_is_valuetype(element) != 0;
    const uint32_t size = travik_class_array_element_size(array->klass);
    auto* data = static_cast<uint8_t*>(TravikArrayElements(array));
    *out_ += u'[';
    for (uint32_t i = 0; i < array->length; ++i) {
      if (i > 0) *out_ += u',';
      // Widened before multiplying, so the byte offset of a large array does not wrap at 32 bits.
      // A two by two array holding 1, 2, 3, 4 comes out flat, as [1,2,3,4].
      void* address = data + static_cast<size_t>(i) * size;
      TravikObject* item = boxed ? travik::vm::Object::Box(element, address) : *static_cast<TravikObject**>(address);
      if (!Value(item, depth)) return false;
    }
    *out_ += u']';
    return true;
  }

  void String(TravikString* text) { Quoted(out_, text); }

  bool Number(TravikObject* value) {
    // The data is read only in the case that matches its type, so taking the pointer first is no
    // claim that the value is a number.
    void* data = travik::vm::Object::Unbox(value);
    double asDouble;
    switch (TravikTypeKind(value->klass->byValueType)) {
      // The four wide integer types are written from their own type and not through a double,
      // which cannot hold every 64-bit value.
      case kTravikTypeI4: Append(out_, std::to_string(*static_cast<int32_t*>(data))); return true;
      case kTravikTypeU4: Append(out_, std::to_string(*static_cast<uint32_t*>(data))); return true;
      case kTravikTypeI8: Append(out_, std::to_string(*static_cast<int64_t*>(data))); return true;
      case kTravikTypeU8: Append(out_, std::to_string(*static_cast<uint64_t*>(data))); return true;
      // A float uses its own text: widened to a double, 0.1f would be written as
      // 0.10000000149011612.
      case kTravikTypeR4: Append(out_, System_Single_ToString(static_cast<float*>(data), nullptr)); return true;
      // The narrow integers share the double's path, since a double holds each of their values
      // exactly; a byte of 200 is written as 200.
      case kTravikTypeI1: asDouble = *static_cast<int8_t*>(data); break;
      case kTravikTypeU1: asDouble = *static_cast<uint8_t*>(data); break;
      case kTravikTypeI2: asDouble = *static_cast<int16_t*>(data); break;
      case kTravikTypeU2: asDouble = *static_cast<uint16_t*>(data); break;
      case kTravikTypeR8: asDouble = *static_cast<double*>(data); break;
      default:
        if (value->klass != usages_.decimal) return false;
        Append(out_, System_Decimal_ToString(static_cast<System_Decimal_t*>(data), nullptr));
        return true;
    }
    Append(out_, System_Double_ToString_Format(&asDouble, usages_.roundTrip, nullptr));
    return true;
  }

  // Consulted only for values that none of the other tests in Value takes.
  TravikObject* strategy_;
  // Refers to a local of the function that made the writer, which has to outlive it.
  const Usages& usages_;
  std::u16string* out_;
};

// The slots are resolved first and then copied, so a writer works from one complete set.
Usages ResolvedUsages() {
  OrvexEngine_Json_JsonCodec_Serialize_Strategy_ResolveUsages();
  return Usages{
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_objectMapClass, OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_textMapClass,
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_objectKeys,     OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_objectValues,
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_textKeys,       OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_textValues,
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_enumerableClass, OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_getEnumerator,
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_moveNext,       OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_current,
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_tryConvert,     OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_decimalClass,
      OrvexEngine_Json_JsonCodec_Serialize_Strategy_use_roundTrip};
}

}  // namespace

// The caller's depth counts towards the limit, so text nested inside other text cannot start again
// from zero. At depth 512 a number is still written but a list is refused.
bool AppendValue(std::u16string* out, TravikObject* value, int depth) {
  const Usages usages = ResolvedUsages();
  Writer writer(OrvexEngine_Json_JsonCodec_get_CurrentStrategy(nullptr, nullptr), usages, out);
  return writer.Value(value, depth);
}

void AppendString(std::u16string* out, TravikString* text) { Quoted(out, text); }

}  // namespace orvex_engine::json

// A null value gives the text null, while a null return means the value could not be written.
TravikString* OrvexEngine_Json_JsonCodec_Serialize_Strategy(TravikObject*, TravikObject* value, TravikObject* strategy,
                                                            const MethodInfo*) {
  const orvex_engine::json::Usages usages = orvex_engine::json::ResolvedUsages();
  std::u16string out;
  // Only a starting capacity; longer text grows the buffer.
  out.reserve(2000);
  orvex_engine::json::Writer writer(strategy, usages, &out);
  // The partial text is dropped with the local buffer, so the caller gets either the whole text or
  // nothing.
  if (!writer.Value(value, 0)) return nullptr;
  return travik::vm::String::NewUtf16(out.data(), static_cast<int32_t>(out.size()));
}

TravikString* OrvexEngine_Json_JsonCodec_Serialize(TravikObject*, TravikObject* value, const MethodInfo*) {
  return OrvexEngine_Json_JsonCodec_Serialize_Strategy(nullptr, value, OrvexEngine_Json_JsonCodec_get_CurrentStrategy(nullptr, nullptr),
                                                       nullptr);
}

// Created on first use and kept; two threads meeting here may each make one, and either is kept.
TravikObject* OrvexEngine_Json_JsonCodec_get_CurrentStrategy(TravikObject*, const MethodInfo*) {
  OrvexEngine_Json_JsonCodec_get_CurrentStrategy_ResolveUsages();
  TravikClass* klass = OrvexEngine_Json_JsonCodec_get_CurrentStrategy_use_strategyClass;
  auto* statics = static_cast<OrvexEngine_Json_JsonCodec_StaticFields*>(
      OrvexEngine_Json_JsonCodec_get_CurrentStrategy_use_codecClass->staticFields);
  // The acquiring load pairs with the releasing store below: a thread that sees the pointer also
  // sees the strategy fully constructed.
  TravikObject* current = __atomic_load_n(&statics->s_CurrentStrategy, __ATOMIC_ACQUIRE);
  if (current != nullptr) return current;
  auto* fresh = reinterpret_cast<OrvexEngine_Json_ReflectionWriteStrategy_o*>(travik::vm::Object::New(klass));
  // Must finish before the store below, which makes the strategy visible to other threads.
  OrvexEngine_Json_ReflectionWriteStrategy_ctor(fresh, nullptr);
  __atomic_store_n(&statics->s_CurrentStrategy, reinterpret_cast<TravikObject*>(fresh), __ATOMIC_RELEASE);
  // Returns the strategy made here even if another thread has stored its own in the meantime;
  // later calls get whichever was stored last.
  return fresh;
}
