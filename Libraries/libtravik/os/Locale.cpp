/*
 * Keeps one locale object in an atomic variable: Create swaps in a new one, Destroy swaps in none,
 * and both free what they displace. StringToDouble parses with it, while CurrentName works from
 * the environment and the C library alone.
 */
#include "os/Locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <atomic>


namespace travik {
namespace os {

namespace {

std::atomic<locale_t> g_Locale{static_cast<locale_t>(0)};

// A variable set to an empty text counts as unset, so an empty LC_ALL falls through to LANG.
const char* NonEmptyVariable(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && *value != 0 ? value : nullptr;
}

}  // namespace

void Locale::Create() {
  locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  // An environment that names a locale the system lacks still leaves the runtime a usable object.
  if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = g_Locale.exchange(locale);
  if (previous != static_cast<locale_t>(0)) freelocale(previous);
}

void Locale::Destroy() {
  locale_t previous = g_Locale.exchange(static_cast<locale_t>(0));
  if (previous != static_cast<locale_t>(0)) freelocale(previous);
}

std::string Locale::CurrentName() {
  const char* value = NonEmptyVariable("LC_ALL");
  if (value == nullptr) value = NonEmptyVariable("LANG");
  // With a null second argument setlocale only reports the locale and changes nothing.
  if (value == nullptr) value = setlocale(LC_ALL, nullptr);
  if (value == nullptr) return std::string();
  if (strcmp(value, "C") == 0 || strchr(value, ' ') != nullptr || strchr(value, '/') != nullptr) return std::string();
  return value;
}

double Locale::StringToDouble(const char* text, char** end) {
  const locale_t locale = g_Locale.load();
  // Before Create or after Destroy, parsing follows the C library's current locale.
  if (locale == static_cast<locale_t>(0)) return strtod(text, end);
  return strtod_l(text, end, locale);
}

}  // namespace os
}  // namespace travik
