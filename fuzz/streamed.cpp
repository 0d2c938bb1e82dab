// The streamed and byte-swapped readers over the block cache, on every class with a serialized layout,
// the game's script components and typeless data. Input: class selector, a byte of options (bit 0:
// big-endian data, bits 1-3: block size), for the game's behaviours the class's name (GameBehaviours.h),
// then the stream. A read that reports success stayed inside its range and gives an
// object whose bytes read back and write again the same; the matching reader, under the tree the
// generator declares, reads the same bytes to the same object.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "GameBehaviours.h"
#include "SerializedClasses.h"

namespace {

template <class T>
void Use(const T&) {}

void Use(const SpriteRenderer& renderer) {
  for (int colorSpace : {0, 1}) (void)sprite_render::VertexColorIn(renderer.GetColor(), colorSpace);
}

template <class T>
void Check(T& object, const std::vector<uint8_t>& bytes, bool swapped, uint64_t blockSize) {
  const serialize_test::ReadOutcome outcome = StreamedRead(bytes, object, swapped, blockSize);
  if (outcome.failed) return;
  Use(object);
  FUZZ_CHECK(outcome.position <= bytes.size());
  const std::vector<uint8_t> written = WrittenBytes(object);

  WithFresh<T>([&](T& reread) {
    const serialize_test::ReadOutcome back = StreamedRead(written, reread, false, blockSize);
    FUZZ_CHECK(!back.failed && back.position == written.size());
    if (RewritesExactly(reread)) FUZZ_CHECK(WrittenBytes(reread) == written);
  });

  WithFresh<T>([&](T& matched) {
    const TypeTree tree = GeneratedTree(matched);
    const serialize_test::ReadOutcome back =
        MatchingRead(tree.Root(), bytes, matched, swapped ? uint32_t{kTransferSwapEndianess} : 0u, blockSize);
    FUZZ_CHECK(!back.failed);
    if (ReadsAlikeThroughBothReaders(object)) FUZZ_CHECK(WrittenBytes(matched) == written);
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  StartGameScriptsForFuzzing("fuzz_streamed");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto which = static_cast<SerializedClass>(data[0] % static_cast<uint8_t>(SerializedClass::kCount));
  const bool swapped = (data[1] & 1) != 0;
  const uint64_t blockSize = BlockSizeFromByte(static_cast<uint8_t>(data[1] >> 1));
  size_t at = 2;
  if (which == SerializedClass::kGameBehaviour) {
    MonoScript* script = TakeGameScript(data, size, at);
    if (script == nullptr) return 0;
    const std::vector<uint8_t> bytes(data + at, data + size);
    WithGameScript(script, [&] { WithFresh<GameBehaviour>([&](GameBehaviour& value) { Check(value, bytes, swapped, blockSize); }); });
    return 0;
  }
  const std::vector<uint8_t> bytes(data + at, data + size);
  WithFreshOfClass(which, [&](auto& value) { Check(value, bytes, swapped, blockSize); });
  return 0;
}
