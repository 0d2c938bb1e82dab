#pragma once
// Shader property names as integers. Every name a shader, material, renderer or GPU program uses is
// turned into one 32-bit ID once, so that per-draw code compares integers. The two top bits select a
// table: 0 a registered name (numbered in order of first registration), 01 a built-in vector, 10 a
// built-in matrix, 11 a built-in texture, each with its fixed index in the low 30 bits (the list in
// BuiltinShaderProperties.inc). -1 is a record never initialised.
//
// Registration takes no lock: it runs on the main thread (start-up, shader and material loads, script
// calls); other threads may read names and IDs only while nothing registers.
#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kPropertyNameUninitialized = -1;
inline constexpr uint32_t kBuiltinVectorFlag = 0x40000000u;
inline constexpr uint32_t kBuiltinMatrixFlag = 0x80000000u;
inline constexpr uint32_t kBuiltinTextureFlag = 0xC0000000u;
inline constexpr uint32_t kBuiltinFlagMask = 0xC0000000u;
inline constexpr uint32_t kBuiltinIndexMask = 0x3FFFFFFFu;

struct FastPropertyName {
  int32_t index = kPropertyNameUninitialized;

  // Sets index from a NUL-terminated name. Before the registry has started the record is queued and
  // keeps its value until the start-up replays the queue: the record and the name must stay valid until
  // then, which static records and string literals do.
  void Init(const char* name);
  // The same once the registry has started, for a name of `length` bytes holding no NUL (the bytes
  // need no terminator).
  void InitRegistered(const char* name, size_t length);

  bool IsBuiltin() const { return index != -1 && static_cast<uint32_t>(index) > kBuiltinIndexMask; }
  bool IsBuiltinVector() const { return (static_cast<uint32_t>(index) & kBuiltinFlagMask) == kBuiltinVectorFlag; }
  bool IsBuiltinMatrix() const {
    return index != -1 && (static_cast<uint32_t>(index) & kBuiltinFlagMask) == kBuiltinMatrixFlag;
  }
  bool IsBuiltinTexture() const {
    return index != -1 && (static_cast<uint32_t>(index) & kBuiltinFlagMask) == kBuiltinTextureFlag;
  }
  int32_t BuiltinIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(index) & kBuiltinIndexMask); }

  // The name of an ID, valid while the registry lives; "<noninit>" for -1 and for any ID nobody holds.
  // An alias never comes back: its ID names the primary spelling.
  static const char* GetName(int32_t id);
  const char* GetName() const { return GetName(index); }

  bool operator==(const FastPropertyName&) const = default;
};

namespace property_name_detail {
// Counts the registry's start-ups and shut-downs: an ID is only good in the numbering it was handed out
// in, and a restart renumbers every registered name.
extern std::atomic<uint32_t> gNumbering;
}  // namespace property_name_detail

// The ID of one fixed name, for code that asks for it again and again (a function's static record). It is
// looked up on first use and again after every start-up of the registry, so it always names its own
// spelling; a static holding a plain ID would keep one from an earlier numbering. -1 while the registry
// is down, as GetPropertyNameID answers. Reads from other threads follow the registry's own rule.
class CachedPropertyID {
 public:
  explicit constexpr CachedPropertyID(const char* name) : m_Name(name) {}
  int32_t Get() const {
    // The numbering and the ID travel in one word, so a thread never pairs an ID with the wrong numbering.
    const uint64_t held = m_Held.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(held >> 32) == property_name_detail::gNumbering.load(std::memory_order_relaxed))
      return static_cast<int32_t>(static_cast<uint32_t>(held));
    return Resolve();
  }

 private:
  int32_t Resolve() const;
  const char* m_Name;
  // Numbering << 32 | ID; numbering 0 is the time before the first start-up, when every name is -1.
  mutable std::atomic<uint64_t> m_Held{0xFFFFFFFFu};
};

// The ID of a name, registering it now, for a caller whose record does not outlive the call: nothing is
// queued, so before start-up (and after shut-down) the answer is -1.
int32_t GetPropertyNameID(const char* name);
// The same for the first `length` bytes of `name`, which hold no NUL.
int32_t GetPropertyNameID(const char* name, size_t length);

// The 28-bit hash animation bindings store for a material property: CRC-32 of the name, top four bits
// cleared.
uint32_t ComputePropertyNameHash(const char* name);
// The ID of a known name with that hash, or -1 (also before start-up). With colliding names the one
// last in byte-wise name order wins.
int32_t FindPropertyIDByHash(uint32_t hash);

// The built-in tables, looked up by exact, case-sensitive name (aliases included); true with the index.
bool FindBuiltinVectorName(const char* name, int32_t* index);
bool FindBuiltinMatrixName(const char* name, int32_t* index);
bool FindBuiltinTextureName(const char* name, int32_t* index);
bool FindBuiltinObjectMatrixName(const char* name, int32_t* index);
// The primary name of a built-in index, or null past the table's end.
const char* GetBuiltinVectorName(int32_t index);
const char* GetBuiltinMatrixName(int32_t index);
const char* GetBuiltinTextureName(int32_t index);
const char* GetBuiltinObjectMatrixName(int32_t index);
int32_t GetBuiltinVectorCount();
int32_t GetBuiltinMatrixCount();
int32_t GetBuiltinTextureCount();
int32_t GetBuiltinObjectMatrixCount();

// The registry's start-up builds its tables and replays the queue of records initialised before it, in
// their order; shut-down frees every name and restarts the numbering, so a second start-up in the same
// process hands out the same IDs again to the queued (static) records. Both run from the static
// initialiser list (order 0); tests call them directly.
void InitializePropertyNameRegistry();
void CleanupPropertyNameRegistry();
bool IsPropertyNameRegistryInitialized();
// How many records wait for (or were replayed by) the start-up.
int32_t GetPropertyNameStartupQueueCount();
// Tests: forgets the queued records (they keep the IDs they hold), so a restart starts from no names.
void ClearPropertyNameStartupQueue();
