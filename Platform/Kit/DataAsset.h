#pragma once
// Named data sets of the application's asset catalog, as the platform hands them out: one object per
// data set, holding the set's bytes. Our catalog is a folder of the bundle ("DataAssets" by default), one
// file per data set, named by its path below that folder ("level/intro" is "DataAssets/level/intro").
//
// A name is a catalog name, never a way out of the catalog: a name with an empty, "." or ".." component,
// a leading '/', a backslash or a NUL names no data set.
//
// Any thread; each object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KitDataAsset {
 public:
  // Null when the catalog has no such data set (also a folder, or a name that is not a catalog name).
  static std::shared_ptr<KitDataAsset> WithName(std::string_view name);

  const std::string& Name() const { return m_Name; }
  // The set's bytes; an empty set has none.
  const std::vector<uint8_t>& Data() const { return m_Data; }
  // Copies length bytes from location; false when that range is not inside the data.
  bool GetBytes(void* buffer, uint64_t location, uint64_t length) const;

 private:
  std::string m_Name;
  std::vector<uint8_t> m_Data;
};

// The catalog's folder; empty (the default) is the "DataAssets" folder of the current directory until the
// player names its bundle's.
void KitSetDataAssetFolder(std::string_view folder);
std::string KitGetDataAssetFolder();

// Whether the system has data assets at all (older systems do not). True unless a test plays an older one.
bool KitHasDataAssetClass();
void KitSetHasDataAssetClass(bool available);

// Whether the name is a catalog name (see above).
bool KitIsDataAssetName(std::string_view name);
