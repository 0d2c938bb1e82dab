// The player preferences' store file (a property list, or the text store of earlier players): any bytes
// parse without harm, the entries before damage are kept, and parsing is a function of the bytes alone.
#include <cstdint>
#include <string>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Settings/PlayerPrefs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  PlayerPrefs::DeleteAll();
  const bool whole = PlayerPrefs::ParseStore(bytes, size);
  const std::string first = PlayerPrefs::GetString("a", "-").c_str();
  const int32_t quality = PlayerPrefs::GetInt("OrvexGraphicsQuality", -1);
  PlayerPrefs::DeleteAll();
  FUZZ_CHECK(PlayerPrefs::ParseStore(bytes, size) == whole);
  FUZZ_CHECK(PlayerPrefs::GetString("a", "-").c_str() == first);
  FUZZ_CHECK(PlayerPrefs::GetInt("OrvexGraphicsQuality", -1) == quality);
  PlayerPrefs::DeleteAll();
  return 0;
}
