#pragma once
#include "TravikRecords.h"

namespace travik {
namespace icalls {

// Classes of the core library the natives make objects of, looked up once each.
TravikClass* ByteClass();
TravikClass* StringClass();
TravikClass* ObjectClass();

}  // namespace icalls
}  // namespace travik
