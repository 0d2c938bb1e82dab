#pragma once
// The class registry: every engine class's ID, name, base and factory, and a precomputed derivation
// matrix that answers "does class c derive from class b" with one bit test.
//
// Classes do not register at static initialisation: a subsystem's registration unit only makes its
// classes known while the program loads, and each class contributes callbacks (ClassRegistration.h)
// that the player runs in four phases. After the registration phase the registry is read-only and is
// read from any thread without a lock.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ClassID.h"

class Object;
enum class CreationMode : int;
template <MemLabel Label>
class LabelledString;
using EngineString = LabelledString<kMemString>;

// Allocates and constructs an object under the label (16-byte alignment); null on failure.
using ClassFactory = Object* (*)(MemLabel label, CreationMode mode);
struct ClassRecord;
// ProduceObject's common way for a class with a factory: an object of the record's class with a
// runtime ID, entered in the map at once; null when its allocation fails. A class registered with the
// C++ type it builds does it in one body for that type, as long as the record's factory is still that
// type's.
using ClassProducer = Object* (*)(const ClassRecord& record, MemLabel label);

struct ClassRecord {
  const ClassRecord* base;  // null for Object and for a class whose base was not registered
  ClassFactory factory;     // null for classes that cannot be produced
  ClassProducer producer;   // never null: through the factory, when nothing better was registered
  int classID;
  const char* name;  // static
  int size;          // instance size in bytes
  bool isAbstract;
  // Read by nothing in the engine, yet kept: both belong to the registry's interface. RegisterClass takes
  // the second flag and stores it with the class (true for the classes whose line in ClassIDs.inc says so),
  // and MarkClass, which the network view's initialisation calls, sets the mark.
  bool secondFlag;
  bool marked;
};

// Enters a class; a class ID already registered keeps its first record, which is returned. Without a
// producer the class's objects are produced through its factory.
const ClassRecord* RegisterClass(int classID, int baseClassID, const char* name, int size, ClassFactory factory,
                                 bool isAbstract, bool secondFlag, ClassProducer producer = nullptr);
// The producer of classes that registered none: the record's factory, then the ID, the class bits and
// the map entry.
Object* ProduceThroughFactory(const ClassRecord& record, MemLabel label);
const ClassRecord* FindClassRecord(int classID);
void MarkClass(int classID);

const char* ClassIDToName(int classID);  // "" when unregistered
int ClassNameToID(const char* name);     // -1 when no class has exactly that name
int ClassNameToID(const EngineString& name);

// Appends, in ascending class ID, every registered class derived from baseClassID (itself included),
// skipping abstract classes when asked.
void FindAllDerivedClasses(int baseClassID, dynamic_array<int32_t>& result, bool onlyNonAbstract);

// The derivation matrix: bit (c * kClassIDCount + b) is set when b is c or one of its ancestors. Valid
// from the registration phase on.
extern const uint32_t* gClassDerivationMatrix;
extern int gClassDerivationMatrixCount;

inline bool IsDerivedFrom(int classID, int baseClassID) {
  assert(classID >= 0 && classID < kClassIDCount && baseClassID >= 0 && baseClassID < kClassIDCount);
  assert(gClassDerivationMatrix != nullptr);
  const unsigned bit = static_cast<unsigned>(classID * kClassIDCount + baseClassID);
  return (gClassDerivationMatrix[bit >> 5] >> (bit & 31)) & 1u;
}

// Bit c is set when class c is registered and no other registered class derives from it: a class then
// derives from c exactly when it is c, so a search for c compares IDs without the matrix. Valid with the
// matrix; all clear before it.
extern uint32_t gLeafClassBits[(kClassIDCount + 31) / 32];

inline bool IsLeafClass(int classID) {
  assert(classID >= 0 && classID < kClassIDCount);
  return (gLeafClassBits[static_cast<unsigned>(classID) >> 5] >> (classID & 31)) & 1u;
}

// Bit c is set when class c is neither GameObject nor derived from Component: destroying an object of
// it changes no game object's components or children. Valid with the matrix; all clear before it. It
// covers every value an object's class bits can hold, so that reading an object's needs no bound test;
// the values no class can have stay clear.
constexpr int kClassBitsValueCount = 2048;
static_assert(kClassIDCount <= kClassBitsValueCount);
extern uint32_t gOutsideHierarchyClassBits[kClassBitsValueCount / 32];

inline bool IsOutsideHierarchyClass(int classID) {
  const unsigned id = static_cast<unsigned>(classID) & (kClassBitsValueCount - 1);
  return (gOutsideHierarchyClassBits[id >> 5] >> (id & 31)) & 1u;
}

// The same pointer when the object's class derives from GameObject, Component or MonoBehaviour; else
// null. Null stays null.
Object* CastToGameObject(Object* object);
Object* CastToComponent(Object* object);
Object* CastToMonoBehaviour(Object* object);

// Class callbacks and the four phases.

using ClassCallback = void (*)();

struct ClassCallbacks {
  ClassCallback registration;
  ClassCallback initialization;
  ClassCallback postInitialization;
  ClassCallback cleanup;
};

// The callbacks of every class ID, walked in ascending class ID by each phase, so the order in which
// classes registered their callbacks does not matter. The global table is one instance; tests build
// their own.
class ClassCallbackTable {
 public:
  static constexpr int kMessageBufferSize = 512;

  ClassCallbackTable() : m_Entries(kMemPermanent) {}

  // A class ID with callbacks already set reports "ClassID: %d is already registered. ClassID's have to
  // be unique" as an error; the new callbacks are stored all the same.
  void Register(int classID, ClassCallback registration, ClassCallback initialization,
                ClassCallback postInitialization, ClassCallback cleanup);

  // Registration callbacks may register further callbacks: the walk re-reads the size each step.
  void RunRegistration();
  void RunInitialization();
  void RunPostInitialization();
  void RunCleanup();

  size_t Size() const { return m_Entries.size(); }
  const ClassCallbacks& Entry(int classID) const { return m_Entries[static_cast<size_t>(classID)]; }

 private:
  dynamic_array<ClassCallbacks> m_Entries;
};

// The global table, created on the first call.
void RegisterClassCallbacks(int classID, ClassCallback registration, ClassCallback initialization,
                            ClassCallback postInitialization, ClassCallback cleanup);
// Phase 1: the registration callbacks, then the registered set and the derivation matrix.
void RegisterAllClasses();
// Phase 2 and phase 3: initialisation and post-initialisation callbacks.
void InitializeAllClasses();
void PostInitializeAllClasses();
// Phase 4: the clean-up callbacks, then the table is freed (a later registration creates a new one).
void CleanupAllClasses();

// Rebuilds the registered set and the derivation matrix from the registered classes; the end of phase 1.
void BuildClassDerivationMatrix();

// The registry's containers; created and freed by the object model's static initialiser.
void CreateClassRegistryContainers();
void DestroyClassRegistryContainers();
