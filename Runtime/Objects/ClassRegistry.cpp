/*
 * Keeps one record per registered class ID and turns the base links between records into bit sets,
 * so that a derivation question costs one bit test. The containers must be created first; the
 * registration phase then runs the callbacks collected in the table, which enter the records, and
 * builds the matrix from them. The leaf and outside-hierarchy bits are computed last, because they
 * read the matrix. Lookups by ID or name need only the records, while derivation queries need a
 * built matrix. The callback table has a lifetime of its own: the clean-up phase frees it and
 * leaves the records readable.
 */
#include "Runtime/Objects/ClassRegistry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Orders names by their characters. The default order of const char* would compare addresses, and
// a lookup with a caller's own buffer would miss.
struct CStringLess {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// One bit for each ordered pair of classes: 327 IDs give 106929 bits, which round up to 3342
// words.
constexpr size_t kMatrixBits = static_cast<size_t>(kClassIDCount) * kClassIDCount;
constexpr size_t kMatrixWords = (kMatrixBits + 31) / 32;
static_assert(kMatrixWords == 3342);

struct ClassRegistryContainers {
  using ClassMap = std::map<int, ClassRecord, std::less<int>,
                            LabelledStlAllocator<std::pair<const int, ClassRecord>, kMemPermanent>>;
  ClassMap classes;
  // The keys are the pointers passed to RegisterClass, not copies, so a name must outlive the
  // registry.
  std::map<const char*, int, CStringLess> names;
  dynamic_array<uint32_t> registered{kMemBaseObject};
  dynamic_array<uint32_t> matrix{kMemBaseObject};
  // Every object produced looks its class up first; the map's nodes never move, so their addresses are
  // kept by class ID and the lookup is one load.
  const ClassRecord* byID[kClassIDCount] = {};
};

ClassRegistryContainers* gRegistry = nullptr;
ClassCallbackTable* gCallbacks = nullptr;

ClassRegistryContainers& Registry() {
  assert(gRegistry != nullptr && "the object model's static initialiser has not run");
  return *gRegistry;
}

// Bit 70, for example, is bit 6 of word 2. Clearing is explicit because a rebuild reuses words
// that still hold old bits.
void SetBit(dynamic_array<uint32_t>& words, size_t bit, bool value) {
  const uint32_t mask = 1u << (bit & 31);
  words[bit >> 5] = value ? (words[bit >> 5] | mask) : (words[bit >> 5] & ~mask);
}

// Sizes a bit set; new bits are zero and spare bits of the last word are cleared.
void ResizeBits(dynamic_array<uint32_t>& words, size_t bits) {
  words.resize_initialized((bits + 31) / 32, 0u);
  // For 327 bits the last of the 11 words keeps its low 7 bits, mask 0x7F.
  if (bits % 32 != 0) words.back() &= (1u << (bits % 32)) - 1;
}

// Reads the set made by the last matrix build, not the map: before the first build the set is
// empty, the word test fails and every ID counts as unregistered.
bool IsRegistered(int classID) {
  if (classID < 0 || classID >= kClassIDCount) return false;
  const dynamic_array<uint32_t>& bits = Registry().registered;
  const size_t word = static_cast<size_t>(classID) >> 5;
  return word < bits.size() && ((bits[word] >> (classID & 31)) & 1u);
}

}  // namespace

const uint32_t* gClassDerivationMatrix = nullptr;
int gClassDerivationMatrixCount = 0;
uint32_t gLeafClassBits[(kClassIDCount + 31) / 32] = {};
uint32_t gOutsideHierarchyClassBits[kClassBitsValueCount / 32] = {};

void CreateClassRegistryContainers() {
  assert(gRegistry == nullptr);
  gRegistry = NewObjectWithLabel<ClassRegistryContainers>(kMemBaseObject, __FILE__, __LINE__);
}

void DestroyClassRegistryContainers() {
  // The matrix pointer aims into the registry's own storage, so it is dropped before that storage
  // is freed. Record pointers handed out earlier die with the registry too.
  gClassDerivationMatrix = nullptr;
  gClassDerivationMatrixCount = 0;
  std::memset(gLeafClassBits, 0, sizeof(gLeafClassBits));
  std::memset(gOutsideHierarchyClassBits, 0, sizeof(gOutsideHierarchyClassBits));
  DeleteObjectWithLabel(gRegistry, kMemBaseObject);
  gRegistry = nullptr;
}

const ClassRecord* RegisterClass(int classID, int baseClassID, const char* name, int size, ClassFactory factory,
                                 bool isAbstract, bool secondFlag, ClassProducer producer) {
  assert(classID >= 0 && classID < kClassIDCount && name != nullptr);
  ClassRegistryContainers& registry = Registry();
  auto existing = registry.classes.find(classID);
  if (existing != registry.classes.end()) return &existing->second;

  // The base is resolved once, here. If it is not registered yet the link stays null for good, and
  // the class derives from nothing but itself in the matrix.
  const ClassRecord* base = baseClassID < 0 ? nullptr : FindClassRecord(baseClassID);
  // A class without a factory gets this producer as well, so a non-null producer does not mean
  // that the class can be produced.
  if (producer == nullptr) producer = &ProduceThroughFactory;
  ClassRecord record{base, factory, producer, classID, name, size, isAbstract, secondFlag, false};
  ClassRecord& inserted = registry.classes.emplace(classID, record).first->second;
  if (classID >= 0 && classID < kClassIDCount) registry.byID[classID] = &inserted;
  registry.names[name] = classID;
  return &inserted;
}

const ClassRecord* FindClassRecord(int classID) {
  if (classID < 0 || classID >= kClassIDCount) return nullptr;
  return Registry().byID[classID];
}

void MarkClass(int classID) {
  ClassRegistryContainers& registry = Registry();
  auto it = registry.classes.find(classID);
  if (it != registry.classes.end()) it->second.marked = true;
}

const char* ClassIDToName(int classID) {
  const ClassRecord* record = FindClassRecord(classID);
  return record != nullptr ? record->name : "";
}

int ClassNameToID(const char* name) {
  // Tested before the search, since the map's comparison would pass the null to strcmp.
  if (name == nullptr) return -1;
  ClassRegistryContainers& registry = Registry();
  auto it = registry.names.find(name);
  return it != registry.names.end() && std::strcmp(it->first, name) == 0 ? it->second : -1;
}

int ClassNameToID(const EngineString& name) { return ClassNameToID(name.c_str()); }

// Needs a built matrix and a base ID within range. A class registered after the last build is in
// the map but has no bits yet, so it is left out.
void FindAllDerivedClasses(int baseClassID, dynamic_array<int32_t>& result, bool onlyNonAbstract) {
  // The class-ID map is ordered, so the result comes out ascending.
  for (const auto& [classID, record] : Registry().classes) {
    if (!IsDerivedFrom(classID, baseClassID)) continue;
    if (onlyNonAbstract && record.isAbstract) continue;
    result.push_back(classID);
  }
}

// Works from scratch on each call, so it can be repeated after further registrations. Until it is,
// new classes are missing from the derivation answers.
void BuildClassDerivationMatrix() {
  ClassRegistryContainers& registry = Registry();
  gClassDerivationMatrixCount = kClassIDCount;
  ResizeBits(registry.registered, static_cast<size_t>(kClassIDCount));
  ResizeBits(registry.matrix, kMatrixBits);

  for (int i = 0; i < kClassIDCount; ++i) SetBit(registry.registered, static_cast<size_t>(i), false);
  for (const auto& entry : registry.classes) SetBit(registry.registered, static_cast<size_t>(entry.first), true);

  const ClassRecord* records[kClassIDCount] = {};
  for (const auto& entry : registry.classes) records[entry.first] = &entry.second;

  for (int i = 0; i < kClassIDCount; ++i) {
    const ClassRecord* derived = IsRegistered(i) ? records[i] : nullptr;
    for (int j = 0; j < kClassIDCount; ++j) {
      bool derives = false;
      if (derived != nullptr && IsRegistered(j)) {
        const ClassRecord* base = records[j];
        // Each class has a single record, so comparing addresses identifies the class. The walk
        // starts at the class itself, which sets its own bit: class 4 against base 1 is bit 4 *
        // 327 + 1 = 1309, word 40, bit 29.
        for (const ClassRecord* walk = derived; walk != nullptr; walk = walk->base) {
          if (walk == base) {
            derives = true;
            break;
          }
        }
      }
      SetBit(registry.matrix, static_cast<size_t>(i) * kClassIDCount + static_cast<size_t>(j), derives);
    }
  }
  // Published only now because the resize may have moved the storage, and before the loops below
  // because IsDerivedFrom reads through this pointer.
  gClassDerivationMatrix = registry.matrix.data();

  std::memset(gLeafClassBits, 0, sizeof(gLeafClassBits));
  for (int base = 0; base < kClassIDCount; ++base) {
    // An unregistered ID is never a leaf. The class's own bit is skipped below, as every
    // registered class derives from itself.
    bool leaf = IsRegistered(base);
    for (int derived = 0; leaf && derived < kClassIDCount; ++derived)
      if (derived != base && IsDerivedFrom(derived, base)) leaf = false;
    if (leaf) gLeafClassBits[base >> 5] |= 1u << (base & 31);
  }

  std::memset(gOutsideHierarchyClassBits, 0, sizeof(gOutsideHierarchyClassBits));
  // Unregistered IDs below the class count have clear matrix rows, so they get the bit too.
  for (int id = 0; id < kClassIDCount; ++id)
    if (id != kClassIDGameObject && !IsDerivedFrom(id, kClassIDComponent))
      gOutsideHierarchyClassBits[id >> 5] |= 1u << (id & 31);
}

void ClassCallbackTable::Register(int classID, ClassCallback registration, ClassCallback initialization,
                                  ClassCallback postInitialization, ClassCallback cleanup) {
  assert(classID >= 0);
  const size_t index = static_cast<size_t>(classID);
  // Growing fills the skipped IDs with null callbacks, which the phases pass over. The entry
  // reference is taken afterwards, since growth may move the entries.
  if (m_Entries.size() <= index) m_Entries.resize_initialized(index + 1, ClassCallbacks{});
  ClassCallbacks& entry = m_Entries[index];
  if (entry.registration != nullptr || entry.initialization != nullptr || entry.postInitialization != nullptr ||
      entry.cleanup != nullptr) {
    char message[kMessageBufferSize];
    std::snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique",
                  classID);
    ORVEX_LOG_REPORT(kLogModeFatal, message, 0);
  }
  entry.registration = registration;
  entry.initialization = initialization;
  entry.postInitialization = postInitialization;
  entry.cleanup = cleanup;
}

// A callback registered during the walk runs in it only if its class ID is higher than the current
// one; lower IDs have already been passed.
void ClassCallbackTable::RunRegistration() {
  for (size_t i = 0; i < m_Entries.size(); ++i)
    if (ClassCallback callback = m_Entries[i].registration) callback();
}

void ClassCallbackTable::RunInitialization() {
  for (size_t i = 0; i < m_Entries.size(); ++i)
    if (ClassCallback callback = m_Entries[i].initialization) callback();
}

void ClassCallbackTable::RunPostInitialization() {
  for (size_t i = 0; i < m_Entries.size(); ++i)
    if (ClassCallback callback = m_Entries[i].postInitialization) callback();
}

void ClassCallbackTable::RunCleanup() {
  for (size_t i = 0; i < m_Entries.size(); ++i)
    if (ClassCallback callback = m_Entries[i].cleanup) callback();
}

void RegisterClassCallbacks(int classID, ClassCallback registration, ClassCallback initialization,
                            ClassCallback postInitialization, ClassCallback cleanup) {
  if (gCallbacks == nullptr) gCallbacks = NewObjectWithLabel<ClassCallbackTable>(kMemBaseObject, __FILE__, __LINE__);
  gCallbacks->Register(classID, registration, initialization, postInitialization, cleanup);
}

void RegisterAllClasses() {
  if (gCallbacks != nullptr) gCallbacks->RunRegistration();
  // Runs even without a callback table, so the matrix exists after this phase whatever was
  // registered.
  BuildClassDerivationMatrix();
}

void InitializeAllClasses() {
  if (gCallbacks != nullptr) gCallbacks->RunInitialization();
}

void PostInitializeAllClasses() {
  if (gCallbacks != nullptr) gCallbacks->RunPostInitialization();
}

void CleanupAllClasses() {
  if (gCallbacks == nullptr) return;
  gCallbacks->RunCleanup();
  DeleteObjectWithLabel(gCallbacks, kMemBaseObject);
  // Makes a second clean-up return at once and lets the next registration start with an empty
  // table.
  gCallbacks = nullptr;
}
