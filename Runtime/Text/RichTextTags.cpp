/*
 * Finds the markup tags in a text of 16-bit units and applies them to a stack of text formats.
 * ParseRichTextTags walks the text once, lets Scanner match tag words and read their values, and
 * records each tag's position, length, kind and values in text order. The list is kept only if its
 * opening and closing tags nest properly; otherwise it comes back empty and the markup counts as
 * plain text. Code that walks the text then hands each tag to PushFormat in list order and reads
 * the current format from the top of the stack.
 */
#include "Runtime/Text/RichTextTags.h"

#include <cstdio>
#include <limits>
#include <string>

#include "Runtime/Foundation/Math/HtmlColor.h"

namespace {

// In the order they are tried: a word that is a prefix of a later one ("b") is tried first and only
// matches when followed by what ends a tag name.
constexpr const char* kWords[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
// Runs parallel to kWords. The quad attributes have only the closing bit, so as tags of their own
// they match no opened tag and the balance check drops the list.
constexpr int32_t kWordKinds[] = {kTagBold, kTagItalic, kTagColor, kTagSize, kTagMaterial, kTagQuad,
                                  kTagClosing, kTagClosing, kTagClosing, kTagClosing};
// Positions in kWords, to be changed together with it.
enum WordIndex { kWordColor = 2, kWordSize = 3, kWordMaterial = 4, kWordQuad = 5, kWordX = 6, kWordY, kWordWidth, kWordHeight };

// Folds ASCII capitals, so the words in the table have to be lower case.
uint16_t Folded(uint16_t unit) {
  const uint16_t low = unit & 0xFF;
  return (low >= 'A' && low <= 'Z') ? static_cast<uint16_t>(low + ('a' - 'A')) : low;
}

struct Scanner {
  const uint16_t* text;
  int32_t length;
  uint16_t At(int32_t i) const { return i >= 0 && i < length ? text[i] : 0; }
  // False past the end, but i must not be negative.
  bool Is(int32_t i, char c) const { return i < length && text[i] == static_cast<uint16_t>(c); }

  // The word at position at, or -1; end receives the position after it.
  int MatchWord(int32_t at, bool opening, bool attribute, int32_t& end) const {
    for (int w = 0; w < static_cast<int>(std::size(kWords)); ++w) {
      const std::string_view word = kWords[w];
      int32_t k = at;
      bool same = true;
      for (char c : word) {
        if (k >= length || Folded(text[k]) != static_cast<uint16_t>(c)) {
          same = false;
          break;
        }
        ++k;
      }
      if (!same) continue;
      // An attribute counts only with its '=', otherwise the later words are tried.
      if (attribute) {
        if (Is(k, '=')) return end = k, w;
        continue;
      }
      // A '=' may follow the name only in an opening tag and a blank only after quad; '>' ends any
      // name. So b does not match the start of "bold".
      if ((opening && Is(k, '=')) || (w == kWordQuad && Is(k, ' ')) || Is(k, '>')) return end = k, w;
    }
    return -1;
  }

  // "=value" up to '>' (or a blank too, for quad attributes), quotes stripped; at moves past the value.
  bool Value(int32_t& at, bool stopAtBlank, std::string& value) const {
    value.clear();
    if (!Is(at, '=')) return false;
    ++at;
    // Stops on the '>' without passing it, because the callers look for it to find the tag's end.
    while (at < length && text[at] != '>' && !(stopAtBlank && text[at] == ' ')) {
      const uint16_t unit = text[at++];
      value.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    }
    // Needs something between the quotes: "red" in quotes becomes red, while a bare pair of quotes
    // stays as it is.
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
      value = value.substr(1, value.size() - 2);
    return true;
  }
};

float ScanFloat(const std::string& value) {
  float result = 0;
  std::sscanf(value.c_str(), "%f", &result);
  return result;
}

void ReadQuadAttributes(const Scanner& scan, int32_t& at, RichTextTag& tag) {
  std::string value;
  while (at < scan.length && !scan.Is(at, '>')) {
    int32_t end = 0;
    const int w = scan.MatchWord(at, true, true, end);
    if (w < 0) {
      ++at;
      continue;
    }
    // Stands on the '=', which Value always passes, so the loop moves forward even when the value
    // is empty.
    at = end;
    scan.Value(at, true, value);
    switch (w) {
      case kWordColor:
        // The kind bits are added to the quad's own, and PushFormat applies only the values whose
        // bit is set.
        tag.kind |= kTagColor;
        ParseHtmlColor(value.c_str(), tag.color);
        break;
      case kWordSize:
        tag.kind |= kTagSize;
        tag.size = ParseTagDigits(value.c_str());
        break;
      case kWordMaterial:
        tag.kind |= kTagMaterial;
        tag.material = ParseTagDigits(value.c_str());
        break;
      case kWordX: tag.x = ScanFloat(value); break;
      case kWordY: tag.y = ScanFloat(value); break;
      case kWordWidth: tag.width = ScanFloat(value); break;
      case kWordHeight: tag.height = ScanFloat(value); break;
      default: break;
    }
  }
}

// Each closing tag has to match the innermost open one in all its kind bits. Opening b, then i,
// then closing b fails, since i is still on top.
bool AreTagsBalanced(const dynamic_array<RichTextTag>& tags) {
  dynamic_array<int32_t> open(kMemTempAlloc);
  for (const RichTextTag& tag : tags) {
    if ((tag.kind & kTagClosing) == 0) {
      open.push_back(tag.kind);
      continue;
    }
    if (open.empty() || open.back() != (tag.kind & ~kTagClosing)) return false;
    open.pop_back();
  }
  return open.empty();
}

}  // namespace

// Reads leading digits only: "12px" gives 12, and "-5" or an empty text 0. Values too large stop
// at the 32-bit maximum, before the 64-bit sum could overflow.
int32_t ParseTagDigits(const char* text) {
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

// The stack must already hold a base entry. An opening tag copies the top and changes its own
// fields, so an i inside a b gives style 3, and closing it restores 1.
void PushFormat(dynamic_array<TextFormat>& stack, const RichTextTag& tag) {
  if (tag.kind & kTagClosing) {
    // Balanced tags never pop the bottom entry; a tag list made elsewhere may.
    if (stack.size() > 1) stack.pop_back();
    return;
  }
  TextFormat format = stack.back();
  if (tag.kind & kTagBold) format.style |= 1;
  if (tag.kind & kTagItalic) format.style |= 2;
  if (tag.kind & kTagColor) format.color = tag.color;
  if (tag.kind & kTagSize) format.size = tag.size;
  if (tag.kind & kTagMaterial) format.material = tag.material;
  stack.push_back(format);
}

dynamic_array<RichTextTag> ParseRichTextTags(const uint16_t* text, int32_t length) {
  dynamic_array<RichTextTag> tags(kMemTempAlloc);
  const Scanner scan{text, length};
  std::string value;
  // The position moves on by one unit even after a tag, so a '<' inside a tag's value is tried as
  // a tag too.
  for (int32_t i = 0; i < length; ++i) {
    if (!scan.Is(i, '<') || i + 1 >= length) continue;
    const bool closing = scan.Is(i + 1, '/');
    int32_t at = i + (closing ? 2 : 1);
    int32_t end = 0;
    const int w = scan.MatchWord(at, !closing, false, end);
    // Not a known tag, so the '<' stays ordinary text.
    if (w < 0) continue;
    at = end;
    RichTextTag tag;
    tag.start = i;
    tag.kind = kWordKinds[w] | (closing ? kTagClosing : 0);
    if (!closing) {
      if (w == kWordColor) {
        if (scan.Value(at, false, value)) ParseHtmlColor(value.c_str(), tag.color);
      } else if (w == kWordSize) {
        if (scan.Value(at, false, value)) tag.size = ParseTagDigits(value.c_str());
      } else if (w == kWordMaterial) {
        if (scan.Value(at, false, value)) tag.material = ParseTagDigits(value.c_str());
      } else if (w == kWordQuad) {
        ReadQuadAttributes(scan, at, tag);
      }
    }
    while (at < length && !scan.Is(at, '>')) ++at;
    // Without a closing '>' the tag runs to the end of the text.
    tag.length = (at < length ? at : length - 1) - i + 1;
    tags.push_back(tag);
    // A quad has no closing tag in the text; one written there finds nothing to close and makes
    // the list unbalanced.
    if (tag.kind & kTagQuad && !closing) {
      // It closes what it opened, attribute bits included, so that the balance check pairs the two.
      RichTextTag close = tag;
      close.kind = tag.kind | kTagClosing;
      // With the same start and no length, it is taken right after the quad and skips no
      // characters.
      close.length = 0;
      tags.push_back(close);
    }
  }
  if (!AreTagsBalanced(tags)) tags.clear();
  return tags;
}
