/*
 * Copies one constant from metadata bytes into the caller's storage, with the type kind choosing
 * the width. The caller must provide room for that width, or for a pointer with strings and
 * references.
 */
#include "vm/BlobReader.h"

#include <cstring>

#include "TravikRecords.h"
#include "vm/String.h"

namespace travik {
namespace vm {

int BlobReader::ReadConstant(uint8_t kind, const uint8_t* blob, void* value) {
  switch (kind) {
    case kTravikTypeBoolean: case kTravikTypeI1: case kTravikTypeU1:
      memcpy(value, blob, 1);
      return 0;
    case kTravikTypeChar: case kTravikTypeI2: case kTravikTypeU2:
      // memcpy puts no alignment demand on the blob address.
      memcpy(value, blob, 2);
      return 0;
    case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeR4:
      memcpy(value, blob, 4);
      return 0;
    case kTravikTypeI8: case kTravikTypeU8: case kTravikTypeR8:
      memcpy(value, blob, 8);
      return 0;
    case kTravikTypeString: {
      TravikString* string = nullptr;
      if (blob != nullptr) {
        uint32_t length;
        // Bytes 03 00 00 00 then "abc" give length 3 on a little-endian machine, with the text
        // starting at blob + 4.
        memcpy(&length, blob, sizeof(length));
        string = String::NewLen(reinterpret_cast<const char*>(blob + sizeof(length)), length);
      }
      memcpy(value, &string, sizeof(string));
      return 0;
    }
    case kTravikTypeClass: case kTravikTypeGenericInst: case kTravikTypeObject: case kTravikTypeSzArray: {
      void* null = nullptr;
      memcpy(value, &null, sizeof(null));
      return 0;
    }
    default:
      return -1;
  }
}

}  // namespace vm
}  // namespace travik
