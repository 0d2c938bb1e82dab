/*
 * Converts a managed query to UTF-8, passes it to one of two OS-layer lookups and returns the
 * answers as managed strings and arrays. Both entry points go through Resolve and differ just in
 * the lookup they hand it. No state is kept between calls.
 */
#include "icalls/System/System.Net/Dns.h"

#include <string>
#include <vector>

#include "icalls/CoreClasses.h"
#include "os/Socket.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace Net {

namespace {

TravikArray* StringArray(const std::vector<std::string>& texts) {
  TravikArray* array = vm::Array::New(StringClass(), static_cast<int32_t>(texts.size()));
  TravikString** slots = static_cast<TravikString**>(TravikArrayElements(array));
  for (size_t i = 0; i < texts.size(); ++i) slots[i] = vm::String::New(texts[i].c_str());
  return array;
}

// The signature both lookups share, which lets Resolve take either: the query in, then the
// official name, aliases, addresses and an error code out.
typedef os::WaitResult (*Lookup)(const std::string&, std::string&, std::vector<std::string>&, std::vector<std::string>&,
                                 int32_t&);

bool Resolve(Lookup lookup, TravikString* query, TravikString** hostName, TravikArray** aliases, TravikArray** addresses) {
  // A null query is looked up as an empty text, so TravikStringChars is not called on null.
  const std::string text = query == nullptr ? std::string() : utils::StringUtils::Utf16ToUtf8(TravikStringChars(query));
  std::string official;
  std::vector<std::string> aliasList;
  std::vector<std::string> addressList;
  int32_t error = 0;
  // The error code goes no further: callers learn of a failure through the boolean alone. The
  // outputs below are written either way.
  const bool found = lookup(text, official, aliasList, addressList, error) == os::kWaitSuccess;
  *hostName = vm::String::New(official.c_str());
  *aliases = StringArray(std::vector<std::string>());
  *addresses = StringArray(addressList);
  return found;
}

}  // namespace

bool Dns::GetHostByName_internal(TravikString* name, TravikString** hostName, TravikArray** aliases,
                                 TravikArray** addresses) {
  return Resolve(&os::Socket::GetHostByName, name, hostName, aliases, addresses);
}

bool Dns::GetHostByAddr_internal(TravikString* address, TravikString** hostName, TravikArray** aliases,
                                 TravikArray** addresses) {
  return Resolve(&os::Socket::GetHostByAddr, address, hostName, aliases, addresses);
}

}  // namespace Net
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
