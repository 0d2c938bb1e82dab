// The crash-log service's JSON. Reading follows the service's lenient grammar: a member name's first
// character is taken for its opening quote whatever it is, commas may repeat, an unterminated string
// ends with the text, unknown escapes are dropped, a number word that does not parse is 0 and text
// after the first value is never looked at. Two departures keep outside text from hurting the process:
// objects and arrays nest at most kMaxDepth deep, and a \u escape that is not four hexadecimal digits
// makes the whole document unreadable (null) instead of raising out of the reader.
#include <charconv>
#include <cstring>
#include <string>

#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine/ManagedLists.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "mscorlib/System/NumberParsing.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace crash_log_json {

// Reads JSON text into managed maps, lists, strings and boxed numbers, and writes managed values
// back as JSON. Deserialize runs a recursive-descent Reader that moves one position over the
// UTF-16 units; an opening bracket recurses one level deeper, and a failure flag makes the levels
// above give up. Serialize runs a Writer that tests what kind of object it holds, recurses into
// lists and dictionaries and appends to a single string. Both entry points first resolve the
// managed classes they need and lend them to the worker by reference. The limit below bounds
// native recursion in both directions.
constexpr int kMaxDepth = 512;

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using ObjectList = System_Collections_Generic_List_1_System_Object_o;

// None stands both for the end of the text and for a word other than true, false or null; callers
// cannot tell the two apart.
enum class Token { None, ObjectOpen, ObjectClose, ArrayOpen, ArrayClose, Colon, Comma, String, Number, True, False, Null };

// The class library's white-space test, for the UTF-16 units JSON texts carry.
bool IsWhite(char16_t unit) {
  // U+200B and U+FEFF are not in this set, so a text that begins with U+FEFF starts with an
  // unknown word and reads as null.
  return (unit >= 9 && unit <= 13) || unit == ' ' || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
         (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F || unit == 0x205F ||
         unit == 0x3000;
}

// Where an unquoted word ends. Minus signs and dots are no breaks, so -1.5e3 stays one word, while
// 12] gives 12 and leaves the bracket for the next token.
bool IsWordBreak(char16_t unit) {
  return IsWhite(unit) || unit == '{' || unit == '}' || unit == '[' || unit == ']' || unit == ',' || unit == ':' || unit == '"';
}

// Filled by position in Deserialize, so the order of these fields must match the initializer
// there.
struct ReadClasses {
  TravikClass* map;
  TravikClass* list;
  TravikClass* int64;
  TravikClass* float64;
  TravikClass* boolean;
};

// Borrows the text and the class table, which must both outlive it. One instance reads one text,
// since the position and the failure flag are not reset.
class Reader {
 public:
  Reader(const char16_t* units, int32_t length, const ReadClasses& classes) : units_(units), length_(length), classes_(classes) {}

  // One value; null with failed() set when the text cannot be read safely.
  TravikObject* Value(int depth) { return ValueOf(NextToken(), depth); }
  // Needed beside the null result because null is also an ordinary value: the literal null and
  // malformed containers give null without setting this.
  bool failed() const { return failed_; }

 private:
  bool AtEnd() const { return position_ >= length_; }
  // Callers check AtEnd first; there is no bounds test here.
  char16_t Peek() const { return units_[position_]; }

  void SkipWhite() {
    while (!AtEnd() && IsWhite(Peek())) ++position_;
  }

  std::u16string Word() {
    std::u16string word;
    while (!AtEnd() && !IsWordBreak(Peek())) word += units_[position_++];
    return word;
  }

  // Closing brackets, commas and words are consumed here. Opening brackets, quotes, colons and
  // numbers are left in place, so whoever handles those tokens must step past them; otherwise the
  // same token comes back on the next call.
  Token NextToken() {
    SkipWhite();
    if (AtEnd()) return Token::None;
    switch (Peek()) {
      case '{': return Token::ObjectOpen;
      case '}': ++position_; return Token::ObjectClose;
      case '[': return Token::ArrayOpen;
      case ']': ++position_; return Token::ArrayClose;
      case ',': ++position_; return Token::Comma;
      case '"': return Token::String;
      case ':': return Token::Colon;
      default: break;
    }
    if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Token::Number;
    // The whole word is consumed even when it is unknown. In {"a":nope,"b":1} member a therefore
    // becomes null and reading goes on at the comma, whereas an array that meets such a word ends
    // as null.
    const std::u16string word = Word();
    if (word == u"true") return Token::True;
    if (word == u"false") return Token::False;
    if (word == u"null") return Token::Null;
    return Token::None;
  }

  TravikObject* ValueOf(Token token, int depth) {
    switch (token) {
      case Token::String: return String();
      case Token::Number: return Number();
      case Token::ObjectOpen: return Object(depth + 1);
      case Token::ArrayOpen: return Array(depth + 1);
      case Token::True:
      case Token::False: {
        bool value = token == Token::True;
        return travik::vm::Object::Box(classes_.boolean, &value);
      }
      // Null and None end here, and so does a misplaced comma or closing bracket, which NextToken
      // has already consumed: {"a":,"b":1} gives a null a and then b = 1.
      default: return nullptr;
    }
  }

  TravikObject* Fail() {
    failed_ = true;
    return nullptr;
  }

  // Expects the position on the opening brace. A cut-off or malformed object is dropped whole and
  // gives null without the failure flag, so an enclosing container takes it as a null value and
  // reads on from where this one stopped.
  TravikObject* Object(int depth) {
    // The outermost container has depth 1, so 512 open containers are accepted and the 513th fails
    // the document.
    if (depth > kMaxDepth) return Fail();
    ++position_;
    auto* map = reinterpret_cast<Map*>(travik_object_new(classes_.map));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
    for (;;) {
      // Kept because NextToken may consume the start of a name. In {1a":2} the token is a number,
      // but reading again from here takes 1 as the opening quote and yields the name a with the
      // value 2.
      const int32_t before = position_;
      switch (NextToken()) {
        case Token::None: return nullptr;
        case Token::Comma: continue;
        case Token::ObjectClose: return reinterpret_cast<TravikObject*>(map);
        default: break;
      }
      // Whatever started the member, its name is read from there as a string.
      position_ = before;
      // The saved position lies before any white space, and without this step String would take a
      // blank for the opening quote.
      SkipWhite();
      TravikObject* name = String();
      if (failed_) return nullptr;
      if (name == nullptr) return nullptr;
      if (NextToken() != Token::Colon) return nullptr;
      // NextToken leaves the colon in place; left there, it would be read as the member's value.
      ++position_;
      TravikObject* value = Value(depth);
      // Tested before storing: the null of a failed read looks like a real null, and the loop
      // would otherwise carry on in the middle of a broken escape.
      if (failed_) return nullptr;
      // Setting rather than adding lets a repeated name replace the earlier value: {"a":1,"a":2}
      // keeps 2.
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, name, value, nullptr);
    }
  }

  // Malformed items can leave extra entries. For [{"a" 1},2] the inner object gives up at the 1,
  // and the array then collects null, 1, null for the stray brace, and 2.
  TravikObject* Array(int depth) {
    if (depth > kMaxDepth) return Fail();
    ++position_;
    ObjectList* list = orvex_engine::NewList(classes_.list);
    for (;;) {
      const Token token = NextToken();
      switch (token) {
        case Token::None: return nullptr;
        case Token::ArrayClose: return reinterpret_cast<TravikObject*>(list);
        case Token::Comma: continue;
        // The colon must be stepped over here, since ValueOf would return null without moving and
        // the loop would never end. [1:2] becomes 1, null, 2.
        case Token::Colon: ++position_; orvex_engine::Add(list, nullptr); continue;
        default: break;
      }
      TravikObject* value = ValueOf(token, depth);
      if (failed_) return nullptr;
      orvex_engine::Add(list, value);
    }
  }

  // Must be called with the position before the end of the text, because the first unit is skipped
  // unseen. It also serves member names, so escapes work there too.
  TravikObject* String() {
    ++position_;  // the opening quote, or whatever stood there
    std::u16string text;
    while (!AtEnd()) {
      const char16_t unit = units_[position_++];
      if (unit == '"') break;
      if (unit != '\\') {
        text += unit;
        continue;
      }
      if (AtEnd()) break;
      const char16_t escaped = units_[position_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/': text += escaped; break;
        case 'b': text += u'\b'; break;
        case 'f': text += u'\f'; break;
        case 'n': text += u'\n'; break;
        case 'r': text += u'\r'; break;
        case 't': text += u'\t'; break;
        case 'u': {
          uint32_t code = 0;
          for (int i = 0; i < 4; ++i) {
            // At the end of the text the zero unit stands in as a non-digit, so a cut-off escape
            // fails like a malformed one.
            const char16_t digit = AtEnd() ? u'\0' : units_[position_++];
            int value = -1;
            if (digit >= '0' && digit <= '9') value = digit - '0';
            else if (digit >= 'a' && digit <= 'f') value = digit - 'a' + 10;
            else if (digit >= 'A' && digit <= 'F') value = digit - 'A' + 10;
            if (value < 0) return Fail();
            code = code * 16 + uint32_t(value);
          }
          text += static_cast<char16_t>(code);
          break;
        }
        default: break;  // any other escaped character is dropped
      }
    }
    return reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size())));
  }

  // The spelling picks the type: 12 is boxed as a 64-bit integer, while 12.0 and 1e3 become
  // doubles. A bad word keeps that choice, so 12x gives integer 0 and 1.x gives double 0.
  TravikObject* Number() {
    const std::u16string word = Word();
    if (word.find_first_of(u".eE") == std::u16string::npos) {
      int64_t value = 0;
      if (!classlib::ParseInt64(word.data(), int32_t(word.size()), classlib::kNumberStyleAny, &value)) value = 0;
      return travik::vm::Object::Box(classes_.int64, &value);
    }
    double value = 0;
    if (!classlib::ParseDouble(word.data(), int32_t(word.size()), classlib::kNumberStyleAny, &value)) value = 0;
    return travik::vm::Object::Box(classes_.float64, &value);
  }

  const char16_t* units_;
  int32_t length_;
  int32_t position_ = 0;
  bool failed_ = false;
  const ReadClasses& classes_;
};

// Filled by position in Serialize, so a field added or moved here needs the same change in the
// initializer. The enumerator methods serve lists as well as the key and value collections of
// dictionaries.
struct WriteUsages {
  TravikClass* list;
  TravikClass* listInterface;
  TravikClass* objectMap;
  TravikClass* textMap;
  const MethodInfo* objectKeys;
  const MethodInfo* objectValues;
  const MethodInfo* textKeys;
  const MethodInfo* textValues;
  const MethodInfo* getEnumerator;
  const MethodInfo* moveNext;
  const MethodInfo* current;
  const MethodInfo* toString;
  TravikClass* decimal;
};

// Through the class library's virtual call: it sets the class up on first use and opens boxes for their
// value types' own methods.
TravikObject* CallVirtual(TravikObject* target, const MethodInfo* declared) {
  if (target == nullptr || travik::vm::Object::GetVirtualMethod(target, declared) == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return classlib::CallVirtual<TravikObject*>(target, declared);
}

// Appends to a string owned by the caller. If writing raises, that string holds a partial text.
class Writer {
 public:
  Writer(const WriteUsages& usages, std::u16string* out) : usages_(usages), out_(out) {}

  // The order of the tests matters: exact library classes take the direct walks, other
  // implementations go through their interfaces, and whatever is left is written as a number or as
  // the quoted result of its ToString.
  void Value(TravikObject* value, int depth) {
    // Also ends the recursion for a list or map that contains itself. A value inside 512
    // containers is still written; one level more raises.
    if (depth > kMaxDepth) travik::vm::Exception::RaiseArgumentException("value", "The value nests too deeply to be written.");
    if (value == nullptr) {
      *out_ += u"null";
      return;
    }
    TravikClass* klass = value->klass;
    switch (TravikTypeKind(klass->byValueType)) {
      case kTravikTypeString: String(reinterpret_cast<TravikString*>(value)); return;
      case kTravikTypeBoolean: *out_ += *static_cast<bool*>(travik::vm::Object::Unbox(value)) ? u"true" : u"false"; return;
      default: break;
    }
    // Exact class match, because List reads the fields directly; other list types are enumerated
    // below.
    if (klass == usages_.list) return List(reinterpret_cast<ObjectList*>(value), depth + 1);
    if (travik::vm::Object::IsInst(value, usages_.listInterface) != nullptr) return Elements(value, depth + 1);
    // The class library's own dictionaries (what the service and its reader make) are walked directly.
    if (std::strcmp(travik_class_get_name(klass), "Dictionary`2") == 0 && travik::vm::Object::IsInst(value, usages_.objectMap) != nullptr)
      return Pairs(reinterpret_cast<Map*>(value), depth + 1);
    if (std::strcmp(travik_class_get_name(klass), "Dictionary`2") == 0 && travik::vm::Object::IsInst(value, usages_.textMap) != nullptr)
      return Pairs(reinterpret_cast<Map*>(value), depth + 1);
    if (travik::vm::Object::IsInst(value, usages_.objectMap) != nullptr)
      return Object(CallVirtual(value, usages_.objectKeys), CallVirtual(value, usages_.objectValues), depth + 1);
    if (travik::vm::Object::IsInst(value, usages_.textMap) != nullptr)
      return Object(CallVirtual(value, usages_.textKeys), CallVirtual(value, usages_.textValues), depth + 1);
    if (Primitive(value)) return;
    String(reinterpret_cast<TravikString*>(CallVirtual(value, usages_.toString)));
  }

 private:
  // Calls the class library directly because the helper above returns objects, while this method
  // returns a bool.
  bool Next(TravikObject* walk) { return classlib::CallVirtual<bool>(walk, usages_.moveNext); }

  void List(ObjectList* list, int depth) {
    *out_ += u'[';
    // Size and items are read afresh on each turn, since writing an element may run managed
    // ToString code.
    for (int32_t i = 0; i < list->_size; ++i) {
      if (i > 0) *out_ += u',';
      Value(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i], depth);
    }
    *out_ += u']';
  }

  void Elements(TravikObject* enumerable, int depth) {
    *out_ += u'[';
    TravikObject* walk = CallVirtual(enumerable, usages_.getEnumerator);
    for (bool first = true; Next(walk); first = false) {
      if (!first) *out_ += u',';
      Value(CallVirtual(walk, usages_.current), depth);
    }
    *out_ += u']';
  }

  // Takes each key for a string as it stands, unlike Object, which converts keys through ToString.
  void Pairs(Map* map, int depth) {
    *out_ += u'{';
    auto* walk = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
        System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(map, nullptr));
    for (bool first = true; System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(walk, nullptr); first = false) {
      const auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(walk, nullptr);
      if (!first) *out_ += u',';
      String(reinterpret_cast<TravikString*>(pair.key));
      *out_ += u':';
      Value(pair.value, depth);
    }
    *out_ += u'}';
  }

  // Keys and values come from two separate collections walked in step, so the pairing relies on
  // both enumerating in the same order. The walk stops when either one ends.
  void Object(TravikObject* keys, TravikObject* values, int depth) {
    *out_ += u'{';
    TravikObject* keyWalk = CallVirtual(keys, usages_.getEnumerator);
    TravikObject* valueWalk = CallVirtual(values, usages_.getEnumerator);
    for (bool first = true; Next(keyWalk) && Next(valueWalk); first = false) {
      if (!first) *out_ += u',';
      TravikObject* key = CallVirtual(keyWalk, usages_.current);
      String(key != nullptr ? reinterpret_cast<TravikString*>(CallVirtual(key, usages_.toString)) : nullptr);
      *out_ += u':';
      Value(CallVirtual(valueWalk, usages_.current), depth);
    }
    *out_ += u'}';
  }

  template <typename T>
  void Shortest(T value) {
    // The shortest text that reads back as the same value fits well within 64 characters, so the
    // error code is not examined. A double of 1.0 is written as 1, which Reader then reads as an
    // integer.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out_->append(text, result.ptr);
  }

  // Returns false with nothing written when the object is neither a number nor a character. The
  // data address is read only after the kind or the class has matched.
  bool Primitive(TravikObject* value) {
    void* data = travik::vm::Object::Unbox(value);
    switch (TravikTypeKind(value->klass->byValueType)) {
      case kTravikTypeChar: String(static_cast<char16_t*>(data), 1); return true;
      // Stays a float: 0.1f is written as 0.1, while widening it to double first would give
      // 0.10000000149011612.
      case kTravikTypeR4: Shortest(*static_cast<float*>(data)); return true;
      case kTravikTypeR8: Shortest(*static_cast<double*>(data)); return true;
      case kTravikTypeI1: Shortest(int64_t{*static_cast<int8_t*>(data)}); return true;
      case kTravikTypeU1: Shortest(uint64_t{*static_cast<uint8_t*>(data)}); return true;
      case kTravikTypeI2: Shortest(int64_t{*static_cast<int16_t*>(data)}); return true;
      case kTravikTypeU2: Shortest(uint64_t{*static_cast<uint16_t*>(data)}); return true;
      case kTravikTypeI4: Shortest(int64_t{*static_cast<int32_t*>(data)}); return true;
      case kTravikTypeU4: Shortest(uint64_t{*static_cast<uint32_t*>(data)}); return true;
      case kTravikTypeI8: Shortest(*static_cast<int64_t*>(data)); return true;
      case kTravikTypeU8: Shortest(*static_cast<uint64_t*>(data)); return true;
      default: break;
    }
    if (value->klass != usages_.decimal) return false;
    // Goes through double, so digits beyond double precision are rounded.
    Shortest(System_Decimal_ToDouble(nullptr, *static_cast<System_Decimal_t*>(data), nullptr));
    return true;
  }

  void String(TravikString* text) {
    if (text == nullptr) {
      *out_ += u"null";
      return;
    }
    String(TravikStringChars(text), text->length);
  }

  void String(const char16_t* units, int32_t length) {
    static const char16_t kHex[] = u"0123456789abcdef";
    *out_ += u'"';
    for (int32_t i = 0; i < length; ++i) {
      const char16_t unit = units[i];
      switch (unit) {
        case '"': *out_ += u"\\\""; continue;
        case '\\': *out_ += u"\\\\"; continue;
        case '\b': *out_ += u"\\b"; continue;
        case '\f': *out_ += u"\\f"; continue;
        case '\n': *out_ += u"\\n"; continue;
        case '\r': *out_ += u"\\r"; continue;
        case '\t': *out_ += u"\\t"; continue;
        default: break;
      }
      if (unit >= 32 && unit <= 126) {
        *out_ += unit;
        continue;
      }
      const char16_t escape[] = {u'\\', u'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15]};
      out_->append(escape, 6);
    }
    *out_ += u'"';
  }

  const WriteUsages& usages_;
  std::u16string* out_;
};

}  // namespace crash_log_json

TravikObject* OrvexEngine_CrashLog_CrashLogJson_Deserialize(TravikObject*, TravikString* json, const MethodInfo*) {
  // Must run before the class variables below are read.
  OrvexEngine_CrashLog_CrashLogJson_Deserialize_ResolveUsages();
  if (json == nullptr) return nullptr;
  const crash_log_json::ReadClasses classes{
      OrvexEngine_CrashLog_CrashLogJson_Deserialize_use_mapClass, OrvexEngine_CrashLog_CrashLogJson_Deserialize_use_listClass,
      OrvexEngine_CrashLog_CrashLogJson_Deserialize_use_longClass, OrvexEngine_CrashLog_CrashLogJson_Deserialize_use_doubleClass,
      OrvexEngine_CrashLog_CrashLogJson_Deserialize_use_boolClass};
  crash_log_json::Reader reader(TravikStringChars(json), json->length, classes);
  // A null result can mean a null literal, an empty text or an unreadable one; the caller gets no
  // distinction.
  TravikObject* value = reader.Value(0);
  return reader.failed() ? nullptr : value;
}

TravikString* OrvexEngine_CrashLog_CrashLogJson_Serialize(TravikObject*, TravikObject* value, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogJson_Serialize_ResolveUsages();
#define ORVEX_CRASH_USE(name) OrvexEngine_CrashLog_CrashLogJson_Serialize_use_##name
  const crash_log_json::WriteUsages usages{ORVEX_CRASH_USE(listClass),     ORVEX_CRASH_USE(listInterface), ORVEX_CRASH_USE(objectMapClass),
                                           ORVEX_CRASH_USE(textMapClass),  ORVEX_CRASH_USE(objectKeys),    ORVEX_CRASH_USE(objectValues),
                                           ORVEX_CRASH_USE(textKeys),      ORVEX_CRASH_USE(textValues),    ORVEX_CRASH_USE(getEnumerator),
                                           ORVEX_CRASH_USE(moveNext),      ORVEX_CRASH_USE(current),       ORVEX_CRASH_USE(toString),
                                           ORVEX_CRASH_USE(decimalClass)};
#undef ORVEX_CRASH_USE
  std::u16string out;
  crash_log_json::Writer writer(usages, &out);
  // A null value gives the four-letter text null, not a null string.
  writer.Value(value, 0);
  return travik::vm::String::NewUtf16(out.data(), static_cast<int32_t>(out.size()));
}
