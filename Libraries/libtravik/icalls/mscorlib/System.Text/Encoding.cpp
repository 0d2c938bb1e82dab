/*
 * Turns the platform's character-set name into the class library's code by normalising it and
 * searching a table. The code goes back through the caller's pointer, and the name is returned
 * just when it was asked for and no entry matched.
 */
#include "icalls/mscorlib/System.Text/Encoding.h"

#include <cstring>
#include <string>

#include "os/Locale.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Text {

namespace {

struct CodePageName {
  int32_t code;
  const char* name;
};

// Normalised character-set names by the code the class library gives them.
const CodePageName kCodePageNames[] = {
    {1, "ascii"}, {1, "us_ascii"}, {1, "us"}, {1, "ansi_x3.4_1968"}, {1, "ansi_x3.4_1986"}, {1, "cp367"},
    {1, "csascii"}, {1, "ibm367"}, {1, "iso_ir_6"}, {1, "iso646_us"}, {1, "iso_646.irv:1991"},
    {2, "utf_7"}, {2, "csunicode11utf7"}, {2, "unicode_1_1_utf_7"}, {2, "unicode_2_0_utf_7"},
    {2, "x_unicode_1_1_utf_7"}, {2, "x_unicode_2_0_utf_7"},
    {3, "utf_8"}, {3, "unicode_1_1_utf_8"}, {3, "unicode_2_0_utf_8"}, {3, "x_unicode_1_1_utf_8"},
    {3, "x_unicode_2_0_utf_8"},
    {4, "utf_16"}, {4, "UTF_16LE"}, {4, "ucs_2"}, {4, "unicode"}, {4, "iso_10646_ucs2"},
    {5, "unicodefffe"}, {5, "utf_16be"},
    {6, "iso_8859_1"},
};

const int32_t kUtf8Flag = 0x10000000;

}  // namespace

TravikString* Encoding::InternalCodePage(int32_t* codePage) {
  // The argument carries the request in and the result out, so it must be read before -1
  // overwrites it.
  const bool wanted = *codePage != 0;
  *codePage = -1;
  const char* name = os::Locale::GetCharacterSetName();
  std::string normalised(name);
  // Lower case and underscores bring the name to the table's spelling: "ISO-8859-1" becomes
  // "iso_8859_1" and gets code 6.
  for (char& c : normalised) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
  }
  for (const CodePageName& entry : kCodePageNames) {
    if (normalised == entry.name) {
      *codePage = entry.code;
      break;
    }
  }
  // "UTF-8" finds code 3 and ends as 0x10000003. An unlisted name containing utf_8 stays at -1,
  // which already has every bit set, so the test below still sees it as unmatched.
  if (normalised.find("utf_8") != std::string::npos) *codePage |= kUtf8Flag;
  // The caller gets the name as the platform spelled it, not the normalised copy.
  if (wanted && *codePage == -1) return vm::String::New(name);
  return nullptr;
}

}  // namespace Text
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
