// Stored meshes through every reader: the streamed reader, the byte-swapped one, and the matching
// reader under the current layout's tree or under the tree of the version-5 layout (six vertex arrays,
// submeshes with a strip flag). Input: a byte of options (bits 0-1: reader, bit 2: big-endian data for
// the matching reader, bits 3-5: block size), then the stored mesh. Whatever a read gives must be safe
// to use: bounds, indices of every submesh and the load-time preparation run on it, and what it writes
// reads back without failing.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Meshes/OldMeshLayout.h"
#include "SerializedClasses.h"

namespace {

void UseMesh(Mesh& mesh) {
  mesh.RecalculateBounds();
  dynamic_array<uint32_t> indices(kMemTempAlloc);
  for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s) {
    mesh.GetIndices(s, indices);
    for (uint32_t index : indices) FUZZ_CHECK(index <= 0xFFFF);
  }
  mesh.GetPrimitiveCount();
  if (mesh.GetVertexCount() > 0 && mesh.GetVertexCount() <= Mesh::kMaxVertexCount) {
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.GetVertices(positions.data());
  }
  mesh.UploadMeshData(false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int reader = data[0] & 3;
  const bool swapped = (data[0] & 4) != 0;
  const uint64_t blockSize = BlockSizeFromByte(static_cast<uint8_t>(data[0] >> 3));
  const std::vector<uint8_t> bytes(data + 1, data + size);
  Mesh mesh(kMemBaseObject, CreationMode::Register);
  serialize_test::ReadOutcome outcome{};
  if (reader < 2) {
    outcome = StreamedRead(bytes, mesh, reader == 1, blockSize);
  } else {
    const uint32_t flags = swapped ? uint32_t{kTransferSwapEndianess} : 0u;
    if (reader == 2) {
      Mesh layout(kMemBaseObject, CreationMode::Register);
      const TypeTree tree = GeneratedTree(layout);
      outcome = MatchingRead(tree.Root(), bytes, mesh, flags, blockSize);
    } else {
      OldMeshLayout old;
      const TypeTree tree = serialize_test::GenerateTree(old);
      outcome = MatchingRead(tree.Root(), bytes, mesh, flags, blockSize);
    }
  }
  if (outcome.failed) {
    UseMesh(mesh);
    return 0;
  }
  const std::vector<uint8_t> written = WrittenBytes(mesh);
  Mesh reread(kMemBaseObject, CreationMode::Register);
  const serialize_test::ReadOutcome back = StreamedRead(written, reread, false, blockSize);
  FUZZ_CHECK(!back.failed && back.position == written.size());
  if (RewritesExactly(reread)) FUZZ_CHECK(WrittenBytes(reread) == written);
  // Last: an unreadable mesh drops its bytes here, and would then write its records without them.
  UseMesh(mesh);
  return 0;
}
