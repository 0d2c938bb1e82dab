#pragma once
#include <vector>

#include "TravikRecords.h"

namespace travik {
namespace vm {

class Image {
 public:
  // The image named "mscorlib.dll"; null before the metadata is initialised.
  static const TravikImage* GetCorlib();
  static const TravikImage* GetByName(const char* name);
  // Top-level types only; the first of two equal names in image order wins.
  static TravikClass* ClassFromName(const TravikImage* image, const char* namespaceName, const char* name);
  // Every type of the image in image order, except "<Module>".
  static void GetTypes(const TravikImage* image, bool unused, std::vector<TravikClass*>* types);
};

}  // namespace vm
}  // namespace travik
