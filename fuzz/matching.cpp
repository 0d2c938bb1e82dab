// The type-tree matching reader on every class with a serialized layout (the game's script components and
// typeless data too), under a stored tree taken from the input. Input: class selector, a byte of options
// (bit 0: big-endian tree and data, bits 1-3: block size, bits 4-7: tree format), for the game's
// behaviours the class's name (GameBehaviours.h), the tree's byte count as four bytes (little-endian),
// the stored tree, then the object's data. A stored tree that reads is valid; a read
// that reports success stayed inside its range and gives an object whose bytes read back and write
// again the same, and a second object read under the same tree (by the same reader) comes out as the first.
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "GameBehaviours.h"
#include "SerializedClasses.h"

namespace {

constexpr int kFormats[16] = {15, 15, 15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2};

template <class T>
void Check(T& object, const TypeTree& stored, const std::vector<uint8_t>& bytes, bool swapped, uint64_t blockSize) {
  TypeTreeMatchingReader reader;
  const serialize_test::ReadOutcome outcome =
      MatchingRead(stored.Root(), bytes, object, swapped ? uint32_t{kTransferSwapEndianess} : 0u, blockSize, &reader);
  FUZZ_CHECK(outcome.position <= bytes.size() || outcome.failed);
  // A second object read under the same tree, by the same reader opened again, replays what the tree
  // remembered of the first one's lookups; it must come out the same.
  WithFresh<T>([&](T& again) {
    const serialize_test::ReadOutcome second = MatchingRead(
        stored.Root(), bytes, again, swapped ? uint32_t{kTransferSwapEndianess} : 0u, blockSize, &reader);
    FUZZ_CHECK(second.failed == outcome.failed && second.position == outcome.position);
    if (!outcome.failed) FUZZ_CHECK(WrittenBytes(again) == WrittenBytes(object));
  });
  if (outcome.failed) return;
  const std::vector<uint8_t> written = WrittenBytes(object);
  WithFresh<T>([&](T& reread) {
    const serialize_test::ReadOutcome back = StreamedRead(written, reread, false, blockSize);
    FUZZ_CHECK(!back.failed && back.position == written.size());
    if (RewritesExactly(reread)) FUZZ_CHECK(WrittenBytes(reread) == written);
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  StartGameScriptsForFuzzing("fuzz_matching");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const auto which = static_cast<SerializedClass>(data[0] % static_cast<uint8_t>(SerializedClass::kCount));
  const bool swapped = (data[1] & 1) != 0;
  const uint64_t blockSize = BlockSizeFromByte(static_cast<uint8_t>((data[1] >> 1) & 7));
  const int format = kFormats[data[1] >> 4];
  size_t at = 2;
  MonoScript* script = nullptr;
  if (which == SerializedClass::kGameBehaviour) {
    script = TakeGameScript(data, size, at);
    if (script == nullptr || size - at < 4) return 0;
  }
  uint32_t treeSize;
  std::memcpy(&treeSize, data + at, 4);
  const uint8_t* const treeBegin = data + at + 4;
  const uint8_t* const end = data + size;
  if (treeSize > static_cast<size_t>(end - treeBegin)) return 0;
  TypeTree stored(kMemTypeTree);
  // Exactly the tree's bytes, so a read past them is the tree reader's fault, caught by the sanitizer.
  const std::vector<uint8_t> treeBytes(treeBegin, treeBegin + treeSize);
  const uint8_t* treeCursor = treeBytes.data();
  if (!stored.Read(treeCursor, treeBytes.data() + treeBytes.size(), format, swapped)) return 0;
  FUZZ_CHECK(stored.Validate());
  const std::vector<uint8_t> bytes(treeBegin + treeSize, end);
  if (script != nullptr) {
    WithGameScript(script, [&] {
      WithFresh<GameBehaviour>([&](GameBehaviour& value) { Check(value, stored, bytes, swapped, blockSize); });
    });
    return 0;
  }
  WithFreshOfClass(which, [&](auto& value) { Check(value, stored, bytes, swapped, blockSize); });
  return 0;
}
