// The JSON reader. Its departures from strict JSON are part of its contract, as the analytics texts
// were written for them: commas are optional and may repeat, lead or trail; a member name's opening
// character is skipped unchecked; text after the first value is never examined; numbers take the
// invariant culture's permissive grammar (a sign may trail); an unknown escape drops both characters.
#include <cstring>
#include <string>

#include "OrvexEngine/Json/JsonCodec.h"
#include "OrvexEngine.h"
#include "mscorlib.h"
#include "mscorlib/System/NumberParsing.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace orvex_engine::json {

namespace {

// None stands both for the end of the text and for a unit that begins no token; the callers take
// either as a failure.
enum class Token { None, ObjectOpen, ObjectClose, ArrayOpen, ArrayClose, Comma, Colon, String, Number, True, False, Null };

// Just these four units count as white space between tokens. Any other kind of space begins no
// token and comes out as None.
bool IsWhite(char16_t unit) { return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r'; }
// Wider than what may begin a number: NextToken starts one only at a minus or a digit, so +5 and
// .5 are no values, while a plus or a point later in the run belongs to the number.
bool IsNumberUnit(char16_t unit) {
  return (unit >= '0' && unit <= '9') || unit == '+' || unit == '-' || unit == '.' || unit == 'e' || unit == 'E';
}

// The classes the reader makes; resolved once by the entry point.
struct Classes {
  TravikClass* object;
  TravikClass* array;
  TravikClass* int64;
  TravikClass* float64;
  TravikClass* boolean;
};

// A recursive descent over the units that serves one read. The first failure clears ok_, and
// Object and Array test it after each nested read, so the whole descent unwinds without reading
// further. A null result alone does not mean failure, because JSON null reads as nullptr too.
class Reader {
 public:
  Reader(const char16_t* units, int32_t length, const Classes& classes) : units_(units), length_(length), classes_(classes) {
    text_.reserve(2000);
  }

  // Looks ahead without consuming, so the branch taken still finds its own opening token. The
  // depth is the number of containers already open: for [[1]] the outer array is read at depth 1
  // and the inner one at 2.
  TravikObject* Value(int depth) {
    switch (LookAhead()) {
      case Token::String: return String();
      case Token::Number: return Number();
      case Token::ObjectOpen: return Object(depth + 1);
      case Token::ArrayOpen: return Array(depth + 1);
      case Token::True:
      case Token::False: {
        const bool value = NextToken() == Token::True;
        return travik::vm::Object::Box(classes_.boolean, const_cast<bool*>(&value));
      }
      case Token::Null: NextToken(); return nullptr;
      default: return Fail();
    }
  }

  bool ok() const { return ok_; }

 private:
  TravikObject* Fail() {
    ok_ = false;
    return nullptr;
  }

  void SkipWhite() {
    while (position_ < length_ && IsWhite(units_[position_])) ++position_;
  }

  // The length is tested first, so the comparison stays inside the text. Only a prefix is compared
  // and what follows the word is not looked at: [truefalse] reads as two elements.
  bool Keyword(const char16_t* word, int32_t size) const {
    return length_ - position_ >= size && memcmp(units_ + position_, word, static_cast<size_t>(size) * sizeof(char16_t)) == 0;
  }

  // Punctuation and keywords are consumed whole, but of a string or a number only the first unit
  // is. That is why callers look ahead for those two and leave the text to String and Number.
  Token NextToken() {
    SkipWhite();
    if (position_ >= length_) return Token::None;
    const char16_t unit = units_[position_++];
    switch (unit) {
      case '{': return Token::ObjectOpen;
      case '}': return Token::ObjectClose;
      case '[': return Token::ArrayOpen;
      case ']': return Token::ArrayClose;
      case ',': return Token::Comma;
      case ':': return Token::Colon;
      case '"': return Token::String;
      default: break;
    }
    if (unit == '-' || (unit >= '0' && unit <= '9')) return Token::Number;
    // Steps back so that the keywords are compared from their first letter; on None the position
    // stays on the unit that was not recognised.
    --position_;
    if (Keyword(u"false", 5)) return position_ += 5, Token::False;
    if (Keyword(u"true", 4)) return position_ += 4, Token::True;
    if (Keyword(u"null", 4)) return position_ += 4, Token::Null;
    return Token::None;
  }

  // White space skipped on the way is given back as well, which is why String and Number skip it
  // again themselves.
  Token LookAhead() {
    const int32_t saved = position_;
    const Token token = NextToken();
    position_ = saved;
    return token;
  }

  // The depth already counts this object, so the 512th nested container is still read and the
  // 513th fails before anything is allocated.
  TravikObject* Object(int depth) {
    if (depth > kMaxDepth) return Fail();
    auto* object = reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(travik::vm::Object::New(classes_.object));
    OrvexEngine_Json_JsonObject_ctor(object, nullptr);
    NextToken();
    for (;;) {
      switch (LookAhead()) {
        case Token::None: return Fail();
        // Drops one comma and looks again, wherever it stands: {,,"a":1,} has the single member a.
        case Token::Comma: NextToken(); continue;
        case Token::ObjectClose: NextToken(); return object;
        default: break;
      }
      // Any token other than a comma, a closing brace or None gets here and is read as a name with
      // its first unit dropped, so {1a":2} also gives a member a.
      TravikString* name = reinterpret_cast<TravikString*>(String());
      if (!ok_) return nullptr;
      if (NextToken() != Token::Colon) return Fail();
      TravikObject* value = Value(depth);
      // The flag is tested rather than the value, since null is a legal member value.
      if (!ok_) return nullptr;
      OrvexEngine_Json_JsonObject_set_Item(object, name, value, nullptr);
    }
  }

  // Elements need no separator: [1 2,,3] has three. A closing brace in here reaches Value, which
  // takes it for no value and fails the read.
  TravikObject* Array(int depth) {
    if (depth > kMaxDepth) return Fail();
    auto* array = reinterpret_cast<OrvexEngine_Json_JsonArray_o*>(travik::vm::Object::New(classes_.array));
    OrvexEngine_Json_JsonArray_ctor(array, nullptr);
    NextToken();
    for (;;) {
      switch (LookAhead()) {
        case Token::None: return Fail();
        case Token::Comma: NextToken(); continue;
        case Token::ArrayClose: NextToken(); return array;
        default: break;
      }
      TravikObject* value = Value(depth);
      if (!ok_) return nullptr;
      System_Collections_ArrayList_Add(reinterpret_cast<System_Collections_ArrayList_o*>(array), value, nullptr);
    }
  }

  // Four hexadecimal digits (white space around them inside the four allowed); false when they are not.
  bool Hex4(uint32_t* value) {
    if (length_ - position_ < 4) return false;
    const bool parsed = classlib::ParseUInt32(units_ + position_, 4, classlib::kNumberStyleHex, value);
    // Moves past the four units whether or not they parsed; after a failure the caller stops, so
    // the position no longer matters.
    position_ += 4;
    return parsed;
  }

  TravikObject* String() {
    // Callers come here only after LookAhead has seen a token, so at least one unit is left after
    // the white space and the step below stays inside the text.
    SkipWhite();
    ++position_;  // the opening quotation mark, or whatever stands there
    // One buffer serves all strings, because a member's name has already become a string object
    // before its value is read.
    text_.clear();
    for (;;) {
      if (position_ >= length_) return Fail();
      const char16_t unit = units_[position_++];
      if (unit == '"') break;
      if (unit != '\\') {
        text_ += unit;
        continue;
      }
      if (position_ >= length_) return Fail();
      const char16_t escaped = units_[position_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/': text_ += escaped; break;
        case 'b': text_ += u'\b'; break;
        case 'f': text_ += u'\f'; break;
        case 'n': text_ += u'\n'; break;
        case 'r': text_ += u'\r'; break;
        case 't': text_ += u'\t'; break;
        case 'u': {
          uint32_t code = 0;
          // Text that ends inside the escape gives null, four units that are no number give the
          // empty string; both clear the flag.
          if (length_ - position_ < 4) return Fail();
          if (!Hex4(&code)) return Empty();
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            // Six units are the backslash, the u and four digits.
            if (length_ - position_ < 6 || units_[position_] != '\\' || units_[position_ + 1] != 'u') return Empty();
            position_ += 2;
            if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return Empty();
            text_ += static_cast<char16_t>(code);
            text_ += static_cast<char16_t>(low);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            // A low surrogate with no high one before it is no character: the text is refused.
            return Empty();
          } else {
            text_ += static_cast<char16_t>(code);
          }
          break;
        }
        default: break;  // an unknown escape drops both characters
      }
    }
    return travik::vm::String::NewUtf16(text_.data(), static_cast<int32_t>(text_.size()));
  }

  // A failed escape: the flag goes false and the string read gives the empty text.
  TravikObject* Empty() {
    ok_ = false;
    return travik::vm::String::NewUtf16(u"", 0);
  }

  TravikObject* Number() {
    SkipWhite();
    const int32_t start = position_;
    while (position_ < length_ && IsNumberUnit(units_[position_])) ++position_;
    const int32_t size = position_ - start;
    bool floating = false;
    // The spelling picks the type, not the value: 12 becomes a boxed 64-bit integer, 12.0 and 1e3
    // become doubles. An integer text the integer parser refuses fails the read and is not tried
    // as a double.
    for (int32_t i = start; i < position_; ++i)
      if (units_[i] == '.' || units_[i] == 'e' || units_[i] == 'E') floating = true;
    if (floating) {
      double value = 0;
      // Assigning the flag cannot hide an earlier failure, because Value is entered only while the
      // flag is still true.
      ok_ = classlib::ParseDouble(units_ + start, size, classlib::kNumberStyleAny, &value);
      return travik::vm::Object::Box(classes_.float64, &value);
    }
    int64_t value = 0;
    ok_ = classlib::ParseInt64(units_ + start, size, classlib::kNumberStyleAny, &value);
    return travik::vm::Object::Box(classes_.int64, &value);
  }

  // Points into the string being parsed and owns nothing, so that string has to outlive the
  // reader.
  const char16_t* units_;
  int32_t length_;
  int32_t position_ = 0;
  bool ok_ = true;
  // Held by reference to the entry point's local, which outlives the reader.
  const Classes& classes_;
  // The string accumulator, kept across the strings of one read.
  std::u16string text_;
};

}  // namespace

}  // namespace orvex_engine::json

// Null text succeeds with a null value, as the text null does, while empty text fails. Callers
// must go by the answer: after a failure the value can still be set, as a bad escape in a
// top-level string leaves the empty string there.
bool OrvexEngine_Json_JsonCodec_TryParse(TravikObject*, TravikString* json, TravikObject** value, const MethodInfo*) {
  OrvexEngine_Json_JsonCodec_TryParse_ResolveUsages();
  *value = nullptr;
  if (json == nullptr) return true;
  const orvex_engine::json::Classes classes{
      OrvexEngine_Json_JsonCodec_TryParse_use_objectClass, OrvexEngine_Json_JsonCodec_TryParse_use_arrayClass,
      OrvexEngine_Json_JsonCodec_TryParse_use_longClass, OrvexEngine_Json_JsonCodec_TryParse_use_doubleClass,
      OrvexEngine_Json_JsonCodec_TryParse_use_boolClass};
  orvex_engine::json::Reader reader(TravikStringChars(json), json->length, classes);
  *value = reader.Value(0);
  return reader.ok();
}
