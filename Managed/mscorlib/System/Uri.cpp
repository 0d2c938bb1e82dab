// System.Uri: an absolute address kept as the text it was made from.
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

bool IsLetter(char16_t unit) { return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z'); }

// A scheme (a letter, then letters, digits, "+", "-" or ".") followed by a colon.
bool HasScheme(const char16_t* units, int32_t length) {
  if (length == 0 || !IsLetter(units[0])) return false;
  for (int32_t i = 1; i < length; ++i) {
    const char16_t unit = units[i];
    if (unit == ':') return true;
    if (!IsLetter(unit) && !(unit >= '0' && unit <= '9') && unit != '+' && unit != '-' && unit != '.') return false;
  }
  return false;
}

}  // namespace

void System_Uri_ctor(System_Uri_o* self, TravikString* uriString, const MethodInfo*) {
  if (uriString == nullptr) travik::vm::Exception::RaiseArgumentNullException("uriString");
  if (!HasScheme(TravikStringChars(uriString), uriString->length))
    travik::vm::Exception::Raise(
        travik::vm::Exception::Get("System", "UriFormatException", "Invalid URI: The format of the URI could not be determined."));
  self->source = uriString;
}

TravikString* System_Uri_get_OriginalString(System_Uri_o* self, const MethodInfo*) { return self->source; }
TravikString* System_Uri_ToString(System_Uri_o* self, const MethodInfo*) { return self->source; }
