// Paths handed to the "res:" handler (any text a script or a data file names): the first byte is the
// prefix's length, the prefix follows, the rest is the path. The data-set name is a tail of the path
// that starts with no '/', and a name the catalog accepts stays inside the catalog folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Platform/Kit/DataAsset.h"
#include "Runtime/iOS/AssetCatalogFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t prefixLength = std::min<size_t>(data[0], input.size());
  const std::string_view prefix = input.substr(0, prefixLength);
  const std::string_view path = input.substr(prefixLength);

  const std::string_view name = StripPathPrefix(path, prefix);
  FUZZ_CHECK(name.size() <= path.size());
  FUZZ_CHECK(path.substr(path.size() - name.size()) == name);
  FUZZ_CHECK(name.empty() || name.front() != '/');
  FUZZ_CHECK(StripPathPrefix(path, prefix) == name);

  if (!KitIsDataAssetName(name)) return 0;
  FUZZ_CHECK(name.find('\0') == std::string_view::npos);
  const std::filesystem::path joined = (std::filesystem::path("/catalog") / std::string(name)).lexically_normal();
  const std::string text = joined.string();
  FUZZ_CHECK(text.size() > 9 && text.compare(0, 9, "/catalog/") == 0);
  return 0;
}
