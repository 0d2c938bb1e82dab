// Animation runtime constants (value constants, value arrays, blend trees, a blend tree behind an owner's
// stored size, skeletons, skeleton poses and avatar constants) from outside bytes through the streamed, the byte-swapped and the matching reader
// (under the record's own generated tree). The first byte picks the record, the second the byte order
// (bit 0), the block size (bit 1: 12 bytes, else 4096) and the matching reader (bit 2); the rest is the
// stream. Properties: no input makes the readers allocate more than a fixed multiple of what it holds,
// and what a read keeps writes back to bytes that read and write again to themselves; an avatar constant
// the load-time check trusts runs through the retarget and IK steps a character runs each frame, whatever
// its human maps (the test data's walker maps two bones). Seeds:
// tests/Animation/kinemo_writer.py's streams behind their two selector bytes, and the skeleton seeds of
// tests/Animation/avatar_writer.py.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/AvatarIKPass.h"
#include "Runtime/Animation/Kinemo/AvatarMotion.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/BlendTreeRecords.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/Kinemo/ValueRecords.h"

namespace {

// A node of a blend tree is the largest record per stream byte: 64 bytes, its pointer, its three data
// records and their slack for 84 bytes of stream, under 3 per byte; a list of one-element neighbour lists
// comes nearest to 4. The margin above that still catches any count taken unchecked.
constexpr uint64_t kBytesPerStreamByte = 6;
constexpr uint64_t kFixedAllowance = 1024;

// Counts what the readers ask for, alignment slack included.
class CountingAllocator final : public kinemo::memory::Allocator {
 public:
  void* Allocate(size_t size, size_t alignment) override {
    m_Asked += size + alignment;
    return m_Chain.Allocate(size, alignment);
  }
  void Deallocate(void* pointer) override { m_Chain.Deallocate(pointer); }
  uint64_t Asked() const { return m_Asked; }

 private:
  kinemo::memory::ChainedAllocator m_Chain;
  uint64_t m_Asked = 0;
};

// An owner's blend tree behind its stored size, read into the owner's own chained allocator.
struct TreeOwner {
  uint32_t m_TreeSize = 0;
  kinemo::BlendTreeConstant* m_Tree = nullptr;
  kinemo::memory::ChainedAllocator allocator;
  static const char* GetTypeString() { return "TreeOwner"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    kinemo::TransferConstantWithSize(transfer, m_TreeSize, m_Tree, allocator, "m_TreeSize", "m_Tree");
  }
  uint64_t Reserved() const {
    uint64_t bytes = 0;
    for (auto* block = allocator.FirstBlock(); block != nullptr; block = block->next) bytes += block->capacity;
    return bytes;
  }
};

void ReadOwner(const std::vector<uint8_t>& bytes, bool swapped, uint64_t blockSize) {
  TreeOwner owner;
  serialize_test::BufferBlocks blocks(bytes, blockSize);
  if (swapped) {
    SwappedStreamedReader reader(kTransferSwapEndianess, kMemTempAlloc);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    reader.Transfer(owner, "Base");
    reader.GetCachedReader().End();
  } else {
    StreamedReader reader(0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    reader.Transfer(owner, "Base");
    reader.GetCachedReader().End();
  }
  // The reservation takes at most 8 bytes per byte of input; the ordinary blocks behind it hold what the
  // records ask for, each at worst about half used, and the last one may be almost empty.
  const uint64_t asked = kBytesPerStreamByte * bytes.size() + kFixedAllowance;
  FUZZ_CHECK(owner.Reserved() <= kinemo::kMaximumLayoutBytesPerStreamByte * bytes.size() + 2 * asked + 2 * 4096);
}


template <class T>
void Use(const T&) {}

// The retarget (human pose to skeleton, goals and feet) and the IK pass, with a hint, on default poses.
void Use(const kinemo::AvatarConstant& constant) {
  if (!kinemo::AvatarConstantIsValid(constant)) return;
  kinemo::memory::ChainedAllocator allocator;
  kinemo::AvatarInput* input = kinemo::CreateAvatarInput(constant, allocator);
  kinemo::AvatarMemory* memory = kinemo::CreateAvatarMemory(constant, allocator);
  kinemo::AvatarWorkspace* workspace = kinemo::CreateAvatarWorkspace(constant, allocator);
  kinemo::AvatarOutput* output = kinemo::CreateAvatarOutput(constant, true, true, allocator);
  for (kinemo::HumanPose* pose : {output->m_Pose, output->m_IKPose})
    if (pose != nullptr) kinemo::HumanPoseInit(*pose);
  kinemo::AvatarHumanPoseToSkeleton(constant, *input, *output, *memory, *workspace, true);
  kinemo::AvatarIKPass(constant, *input, *output, *memory, *workspace, true);
}

template <class T>
void ReadRecord(const std::vector<uint8_t>& bytes, bool swapped, bool matching, uint64_t blockSize) {
  CountingAllocator allocator;
  T record;
  kinemo_test::ReadResult result;
  if (matching) {
    T described;
    const TypeTree tree = serialize_test::GenerateTree(described);
    result = kinemo_test::ReadConstantMatching(tree.Root(), bytes, record, allocator, swapped, blockSize);
  } else {
    result = swapped ? kinemo_test::ReadConstant<SwappedStreamedReader>(bytes, record, allocator, blockSize)
                     : kinemo_test::ReadConstant<StreamedReader>(bytes, record, allocator, blockSize);
  }
  FUZZ_CHECK(allocator.Asked() <= kBytesPerStreamByte * bytes.size() + kFixedAllowance);
  if (result.failed) return;
  Use(record);
  const std::vector<uint8_t> written = kinemo_test::WriteConstant(record, allocator);
  CountingAllocator again;
  T reread;
  FUZZ_CHECK(!kinemo_test::ReadConstant<StreamedReader>(written, reread, again).failed);
  FUZZ_CHECK(kinemo_test::WriteConstant(reread, again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartFoundationForFuzzing(), true);
  (void)started;
  if (size < 2) return 0;
  const std::vector<uint8_t> bytes(data + 2, data + size);
  const bool swapped = (data[1] & 1) != 0;
  const uint64_t blockSize = (data[1] & 2) != 0 ? 12 : 4096;
  const bool matching = (data[1] & 4) != 0;
  switch (data[0] % 7) {
    case 0:
      ReadRecord<kinemo::ValueArrayConstant>(bytes, swapped, matching, blockSize);
      break;
    case 1:
      ReadRecord<kinemo::ValueArray>(bytes, swapped, matching, blockSize);
      break;
    case 2:
      ReadRecord<kinemo::BlendTreeConstant>(bytes, swapped, matching, blockSize);
      break;
    case 3:
      ReadOwner(bytes, swapped, blockSize);
      break;
    case 4:
      ReadRecord<kinemo::Skeleton>(bytes, swapped, matching, blockSize);
      break;
    case 5:
      ReadRecord<kinemo::SkeletonPose>(bytes, swapped, matching, blockSize);
      break;
    default:
      ReadRecord<kinemo::AvatarConstant>(bytes, swapped, matching, blockSize);
      break;
  }
  return 0;
}
