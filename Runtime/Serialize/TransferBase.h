#pragma once
// What every transfer back end shares: the options word of the run, the caller's user data and the
// memory label of the object being transferred, in that order, plus the version and field queries that
// only the type-tree matching reader answers differently (the other back ends always see the class's
// current layout, so upgrade branches of transfer functions never run on them).
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"

// Options of one transfer run. A back end passes bits it does not interpret through unchanged; classes
// read them with GetFlags().
enum TransferFlagBits : uint32_t {
  kTransferFlagsNone = 0,
  // References are (file ID, path ID) pairs of the file being read or written instead of instance IDs.
  kTransferFileLocalReferences = 0x1,
  // TypeTreeGenerator: nodes carrying kMetaFlagNoIndexWhenAsked get index -1.
  kTransferOmitFlaggedIndices = 0x20,
  // The stored data has the other byte order.
  kTransferSwapEndianess = 0x200,
  // The reader builds a class's current tree to compare it with a stored one; no back end reads it.
  kTransferBuildingCurrentTypeTree = 0x2000,
  // Duplicating an object in memory: structural links (a game object's components, a component's game
  // object) and whatever else a copy must not share are left out by the classes.
  kTransferDuplicate = 0x4000,
  // References met while reading are taken from memory, from the objects being loaded, or produced
  // empty; they never start a load of their own.
  kTransferResolveWithoutLoad = 0x800000,
  // An animation clip flagged compressed leaves its packed rotation curves out of the stream and the tree.
  kTransferOmitCompressedRotationCurves = 0x2000000,
};

// Per-field meta flags, carried into type-tree nodes and read by the reference remapper.
enum TransferMetaFlagBits : uint32_t {
  kMetaFlagNone = 0,
  // Given to string bodies, object names and the two halves of a reference.
  kMetaFlagPlainPart = 0x1,
  // References the dependency collector follows.
  kMetaFlagCollectReference = 0x40,
  // With kTransferOmitFlaggedIndices the generator gives the node no index.
  kMetaFlagNoIndexWhenAsked = 0x1000,
  // The stream is padded to a multiple of 4 after this field.
  kMetaFlagAlignAfter = 0x4000,
  // Some field below this node is followed by alignment: its byte size is not its stored length.
  kMetaFlagAnyChildAligned = 0x8000,
};

class TransferBase {
 public:
  TransferBase(uint32_t flags, MemLabel label) : m_Flags(flags), m_UserData(nullptr), m_MemLabel(label) {}

  uint32_t GetFlags() const { return m_Flags; }
  void SetFlags(uint32_t flags) { m_Flags = flags; }
  bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
  bool NeedsInstanceIDRemapping() const { return HasFlag(kTransferFileLocalReferences); }
  bool IsDuplicating() const { return HasFlag(kTransferDuplicate); }
  bool ResolvesWithoutLoading() const { return HasFlag(kTransferResolveWithoutLoad); }

  void* GetUserData() const { return m_UserData; }
  void SetUserData(void* userData) { m_UserData = userData; }
  MemLabel GetMemLabel() const { return m_MemLabel; }

  // Only the generator and the matching reader record versions.
  void SetVersion(int version) { (void)version; }
  // Data read here always has the current layout.
  bool IsCurrentVersion() const { return true; }
  bool IsOldVersion(int version) const {
    (void)version;
    return false;
  }
  bool IsStoredVersionAtMost(int version) const {
    (void)version;
    return false;
  }
  // Every field of the current layout is present in the data.
  bool DidReadLastField() const { return true; }

 protected:
  uint32_t m_Flags;
  void* m_UserData;
  MemLabel m_MemLabel;
};
