// The class registry: names, bases, derivation, the callback table and its phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Foundation/LogCapture.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace {

bool Contains(const dynamic_array<int32_t>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Each list entry is expanded to its id alone, so the array follows ClassIDs.inc without being
// edited here. Undefining the macro straight after the include leaves the name free for another
// expansion.
TEST(ClassRegistry, EveryListedClassIsRegisteredIncludingTheAssetBundle) {
  // Walk the list itself: other tests of this executable register classes of their own outside it.
  const int listed[] = {
#define ORVEX_CLASS(id, name, base, abstract, flag) id,
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
  };
  // The count is written out, so adding or removing a class in the list means changing this number
  // too. The walk below covers only what is listed and could not notice a dropped entry.
  EXPECT_EQ(std::size(listed), 103u);
  for (int id : listed) EXPECT_NE(FindClassRecord(id), nullptr) << "class " << id;
  const ClassRecord* bundle = FindClassRecord(kClassIDAssetBundle);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(kClassIDAssetBundle, 142);
  EXPECT_STREQ(bundle->name, "AssetBundle");
  EXPECT_FALSE(bundle->isAbstract);
  EXPECT_TRUE(IsDerivedFrom(142, kClassIDNamedObject));
}

// One query with its expected answer. The two IDs may be any number of steps apart, and either may
// belong to no class, as 7 does.
struct DerivationCase {
  int classID;
  int baseID;
  bool derives;
};

class Derivation : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(Derivation, MatchesTheBaseChain) {
  EXPECT_EQ(IsDerivedFrom(GetParam().classID, GetParam().baseID), GetParam().derives)
      << GetParam().classID << " from " << GetParam().baseID;
}

// The pairs cover chains of several steps, such as 224 -> 4 and on through 2 and 18, and the same
// pair reversed (4 from 224), which must fail. Siblings are told apart: 3 and 6 both sit under 9,
// and 104 is below 3 only. Class 9 hangs directly under Object, so it does not derive from 18. An
// ID without a class derives from nothing, not even itself, as {7, 7, false} shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Derivation,
    ::testing::Values(DerivationCase{224, 4, true}, DerivationCase{224, 2, true}, DerivationCase{224, 18, true},
                      DerivationCase{4, 2, true}, DerivationCase{4, 18, true}, DerivationCase{4, 0, true},
                      DerivationCase{4, 224, false}, DerivationCase{1, 2, false}, DerivationCase{1, 18, true},
                      DerivationCase{142, 130, true}, DerivationCase{89, 27, true}, DerivationCase{5, 9, true},
                      DerivationCase{104, 3, true}, DerivationCase{104, 6, false}, DerivationCase{9, 18, false},
                      DerivationCase{95, 320, true}, DerivationCase{83, 271, true}, DerivationCase{7, 0, false},
                      DerivationCase{0, 7, false}, DerivationCase{7, 7, false}, DerivationCase{45, 8, true}));

TEST(ClassRegistry, EveryRegisteredClassDerivesFromItselfAndObject) {
  for (int id = 0; id < kClassIDCount; ++id) {
    // The walk includes the gaps between IDs. Registration is the expected answer to both queries,
    // so an unused ID must yield false even when compared with itself.
    const bool registered = FindClassRecord(id) != nullptr;
    EXPECT_EQ(IsDerivedFrom(id, id), registered) << id;
    EXPECT_EQ(IsDerivedFrom(id, kClassIDObject), registered) << id;
  }
}

// A leaf class lets class queries compare IDs: it must be registered and no other registered class may
// derive from it.
TEST(ClassRegistry, LeafClassesAreTheRegisteredOnesNoOtherClassDerivesFrom) {
  for (int base = 0; base < kClassIDCount; ++base) {
    // The expectation is worked out by brute force over every pair of IDs. It starts false for an
    // unused ID, so a gap never counts as a leaf, and the class itself is left out of the inner
    // walk because each registered class derives from itself.
    bool leaf = FindClassRecord(base) != nullptr;
    for (int derived = 0; derived < kClassIDCount; ++derived)
      if (derived != base && IsDerivedFrom(derived, base)) leaf = false;
    EXPECT_EQ(IsLeafClass(base), leaf) << base;
  }
  EXPECT_TRUE(IsLeafClass(kClassIDCamera));
  EXPECT_FALSE(IsLeafClass(kClassIDTransform));  // the rect transform derives from it
  EXPECT_FALSE(IsLeafClass(kClassIDRenderer));
  EXPECT_FALSE(IsLeafClass(7));  // no class
}

// Destroying an object moves the structure count unless its class bit says no game object's components
// or children can change: the bit must be clear for game objects and every class derived from Component,
// and for the class-bit values no class can have.
TEST(ClassRegistry, OutsideHierarchyClassesAreNeitherGameObjectsNorComponents) {
  // For an unused ID in this range both conditions hold, so the expected answer is true. Only the
  // values from kClassIDCount upwards, checked next, must have the bit clear without belonging to
  // the hierarchy.
  for (int id = 0; id < kClassIDCount; ++id)
    EXPECT_EQ(IsOutsideHierarchyClass(id), id != kClassIDGameObject && !IsDerivedFrom(id, kClassIDComponent)) << id;
  for (int id = kClassIDCount; id < kClassBitsValueCount; ++id) EXPECT_FALSE(IsOutsideHierarchyClass(id)) << id;
  EXPECT_TRUE(IsOutsideHierarchyClass(kClassIDEditorExtension));
  EXPECT_FALSE(IsOutsideHierarchyClass(kClassIDGameObject));
  EXPECT_FALSE(IsOutsideHierarchyClass(kClassIDRectTransform));  // a component two steps down
  EXPECT_FALSE(IsOutsideHierarchyClass(kClassIDMonoBehaviour));
}

// The class factories mark their objects with the list's answer, which must be the one the registry
// builds from the registered classes.
TEST(ClassRegistry, TheListsAnswerOnOutsideHierarchyClassesIsTheRegistrys) {
  // Gaps are compared as well, so the two answers must also agree for IDs that have no class.
  for (int id = 0; id < kClassIDCount; ++id) EXPECT_EQ(IsOutsideHierarchyClassID(id), IsOutsideHierarchyClass(id)) << id;
}

TEST(ClassRegistry, NamesAreExactAndCaseSensitive) {
  EXPECT_STREQ(ClassIDToName(7), "");
  EXPECT_STREQ(ClassIDToName(4), "Transform");
  EXPECT_STREQ(ClassIDToName(303), "OrvexAnalyticsManager");
  EXPECT_EQ(ClassNameToID("Transform"), 4);
  EXPECT_EQ(ClassNameToID("transform"), -1);
  // One name is a prefix of a real class name and the next extends it by a letter, so a comparison
  // that stops at the shorter length fails here. A miss is -1 and not 0, because 0 is the ID of
  // Object.
  EXPECT_EQ(ClassNameToID("Transfor"), -1);
  EXPECT_EQ(ClassNameToID("Transforms"), -1);
  EXPECT_EQ(ClassNameToID(EngineString("RectTransform")), 224);
  EXPECT_EQ(ClassNameToID(""), -1);
}

TEST(ClassRegistry, SuperClassIDsEndAtObject) {
  // Each pair is a class and its direct base, so 142 needs three steps to reach the root: 130, 18,
  // 0. Object itself and the unused ID 7 both give 0, which means a result of 0 does not prove
  // that the class exists.
  const int cases[][2] = {{224, 4}, {18, 0}, {0, 0}, {7, 0}, {130, 18}, {142, 130}, {5, 6}, {6, 9}, {3, 9}, {9, 0},
                          {1, 18}, {23, 25}, {48, 49}};
  for (const auto& c : cases) EXPECT_EQ(Object::GetSuperClassID(c[0]), c[1]) << c[0];
}

TEST(ClassRegistry, RecordsCarryTheListedFlags) {
  EXPECT_TRUE(FindClassRecord(kClassIDObject)->isAbstract);
  // The record ends the chain with a null base, while GetSuperClassID answers 0 for the same
  // class. Code that follows base pointers has to stop on null.
  EXPECT_EQ(FindClassRecord(kClassIDObject)->base, nullptr);
  EXPECT_TRUE(FindClassRecord(kClassIDBehaviour)->isAbstract);
  EXPECT_FALSE(FindClassRecord(kClassIDComponent)->isAbstract);
  EXPECT_TRUE(FindClassRecord(kClassIDCamera)->secondFlag);
  EXPECT_FALSE(FindClassRecord(kClassIDTransform)->secondFlag);
  EXPECT_EQ(FindClassRecord(kClassIDEditorExtension)->size, static_cast<int>(sizeof(EditorExtension)));
  EXPECT_NE(FindClassRecord(kClassIDEditorExtension)->factory, nullptr);
  // A class can be registered and still have no factory, so a found record does not mean that an
  // object can be made from it.
  EXPECT_EQ(FindClassRecord(kClassIDNamedObject)->factory, nullptr);
}

TEST(ClassRegistry, FindAllDerivedClassesCanSkipAbstractClasses) {
  dynamic_array<int32_t> concrete;
  FindAllDerivedClasses(kClassIDComponent, concrete, true);
  // The class asked about is part of its own result when it passes the abstract filter; 2 is
  // Component itself.
  EXPECT_TRUE(Contains(concrete, 2));
  EXPECT_TRUE(Contains(concrete, 4));
  EXPECT_TRUE(Contains(concrete, 20));
  EXPECT_TRUE(Contains(concrete, 114));
  // Classes 8 and 25 derive from Component but are abstract, so they are absent here and present
  // in the unfiltered list below. Class 1, the game object, is absent for another reason: it does
  // not derive from Component.
  EXPECT_FALSE(Contains(concrete, 8));
  EXPECT_FALSE(Contains(concrete, 25));
  EXPECT_FALSE(Contains(concrete, 1));
  EXPECT_TRUE(std::is_sorted(concrete.begin(), concrete.end()));

  dynamic_array<int32_t> all;
  FindAllDerivedClasses(kClassIDComponent, all, false);
  EXPECT_TRUE(Contains(all, 8));
  EXPECT_TRUE(Contains(all, 25));
  // Behaviour, Renderer, Collider2D, Collider, Joint, GUIElement, AudioBehaviour and DirectorPlayer.
  EXPECT_EQ(all.size(), concrete.size() + 8);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

TEST(ClassRegistry, CastsTestDerivation) {
  ScopedObjects objects;
  // The rect transform is two steps below Component, so the cast has to test derivation; comparing
  // the class ID with Component's would reject it.
  Object* transform = objects.Add(NewRegisteredObject<TestObjectOfClass<kClassIDRectTransform>>());
  Object* gameObject = objects.Add(NewRegisteredObject<TestObjectOfClass<kClassIDGameObject>>());
  Object* script = objects.Add(NewRegisteredObject<TestObjectOfClass<kClassIDMonoBehaviour>>());
  EXPECT_EQ(CastToComponent(transform), transform);
  EXPECT_EQ(CastToComponent(gameObject), nullptr);
  EXPECT_EQ(CastToGameObject(gameObject), gameObject);
  EXPECT_EQ(CastToGameObject(transform), nullptr);
  EXPECT_EQ(CastToMonoBehaviour(script), script);
  // The same object passes two casts, because a script is a component too. A successful cast
  // therefore does not settle the exact class.
  EXPECT_EQ(CastToComponent(script), script);
  EXPECT_EQ(CastToMonoBehaviour(transform), nullptr);
  EXPECT_EQ(CastToComponent(nullptr), nullptr);
  EXPECT_EQ(std::string(transform->GetClassName()), "RectTransform");
}

TEST(ClassRegistry, RegisteringAnIDTwiceKeepsTheFirstRecord) {
  const ClassRecord* first = FindClassRecord(kClassIDTransform);
  // The base, size and both flags are chosen to differ from the real registration, so a record
  // that was overwritten or merged would show in the checks below.
  const ClassRecord* again = RegisterClass(kClassIDTransform, kClassIDObject, "Transform", 1, nullptr, true, true);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->base->classID, kClassIDComponent);
  EXPECT_FALSE(again->isAbstract);
  // The mark is set on the record shared by the whole process, and nothing here takes it back, so
  // later tests may find the transform class marked.
  MarkClass(kClassIDTransform);
  EXPECT_TRUE(FindClassRecord(kClassIDTransform)->marked);
  MarkClass(7);  // unregistered: nothing
  EXPECT_EQ(FindClassRecord(7), nullptr);
}

// Phase recording for the callback-table tests.
std::vector<int> gCalls;
template <int ID>
void Record() {
  gCalls.push_back(ID);
}
template <int ID>
void RecordCleanup() {
  // The sign tells cleanup apart from the other phases. Registration, initialization and
  // post-initialization would all log the same positive number, so a test that uses several of
  // them clears the log in between or gives each callback its own number.
  gCalls.push_back(-ID);
}

TEST(ClassCallbackTable, ADuplicateIsReportedAndTheLaterCallbacksWin) {
  ClassCallbackTable table;
  gCalls.clear();
  LogCapture capture;
  table.Register(5, &Record<1>, &Record<1>, nullptr, nullptr);
  EXPECT_TRUE(capture.All().empty());
  table.Register(5, &Record<2>, nullptr, nullptr, &RecordCleanup<2>);
  EXPECT_TRUE(capture.Contains("ClassID: 5 is already registered. ClassID's have to be unique"));
  EXPECT_EQ(capture.LevelOf("ClassID: 5"), kConsoleLevelError);
  table.RunRegistration();
  table.RunInitialization();
  table.RunCleanup();
  // The second entry replaces the first as a whole, null callbacks included. Registration logs 2,
  // initialization logs nothing because its callback is now null although the first entry had one,
  // and cleanup logs -2.
  EXPECT_EQ(gCalls, (std::vector<int>{2, -2}));
}

// Test classes 321 to 326 (no engine class uses them): 321 -> 323 -> 325 -> Object, 322 -> Object.
template <int ID, int Base>
void RegisterTestClassStub() {
  // A base that is not registered yet is registered first, by recursion: 321 calls for 323, which
  // calls for 325, so the log reads 325, 323, 321. A base of 0 ends the recursion.
  if (Base != 0 && FindClassRecord(Base) == nullptr) {
    if constexpr (Base == 323) RegisterTestClassStub<323, 325>();
    if constexpr (Base == 325) RegisterTestClassStub<325, 0>();
  }
  // The slot is the ID minus 321, so 323 takes index 2 and 325 takes index 4. An ID outside 321 to
  // 325 would read past the array.
  static const char* const kNames[] = {"OrderTestA", "OrderTestB", "OrderTestC", "", "OrderTestD"};
  // Only the first registration is logged. When the table walk later reaches a class already
  // pulled in as a base, RegisterClass runs again, keeps the first record and leaves no second
  // entry in the log.
  if (FindClassRecord(ID) == nullptr) gCalls.push_back(ID);
  RegisterClass(ID, Base, kNames[ID - 321], 8, nullptr, true, false);
}

TEST(ClassCallbackTable, PhasesWalkInClassIDOrderAndBasesRegisterFirst) {
  // Registered classes stay for the life of the process. On a repeated run the stubs would find
  // them in place and log nothing, so the order could not be checked.
  if (FindClassRecord(321) != nullptr) GTEST_SKIP() << "the test classes are already registered in this process";
  ClassCallbackTable table;
  gCalls.clear();
  // The entries are added out of ID order, and each phase has a null callback somewhere except
  // registration. The expected lists thus show both the sorting and the skipping.
  table.Register(325, &RegisterTestClassStub<325, 0>, &Record<325>, &Record<325>, nullptr);
  table.Register(321, &RegisterTestClassStub<321, 323>, &Record<321>, nullptr, &RecordCleanup<321>);
  table.Register(322, &RegisterTestClassStub<322, 0>, &Record<322>, &Record<322>, &RecordCleanup<322>);
  table.Register(323, &RegisterTestClassStub<323, 325>, nullptr, &Record<323>, &RecordCleanup<323>);

  table.RunRegistration();
  // The walk starts at 321, which pulls in 325 and then 323 before itself. It goes on to 322, and
  // its visits to 323 and 325 find them registered and add nothing.
  EXPECT_EQ(gCalls, (std::vector<int>{325, 323, 321, 322}));
  gCalls.clear();
  table.RunInitialization();
  EXPECT_EQ(gCalls, (std::vector<int>{321, 322, 325}));
  gCalls.clear();
  table.RunPostInitialization();
  EXPECT_EQ(gCalls, (std::vector<int>{322, 323, 325}));
  gCalls.clear();
  table.RunCleanup();
  // Cleanup also runs in ascending ID order, not in reverse; 325 has no cleanup callback.
  EXPECT_EQ(gCalls, (std::vector<int>{-321, -322, -323}));

  // The derivation and leaf queries below answer from the matrix, so it has to be rebuilt after
  // the late registrations before they can be asked about the new classes.
  BuildClassDerivationMatrix();
  EXPECT_EQ(FindClassRecord(321)->base, FindClassRecord(323));
  EXPECT_TRUE(IsDerivedFrom(321, 325));
  EXPECT_TRUE(IsDerivedFrom(321, 0));
  EXPECT_FALSE(IsDerivedFrom(322, 325));
  EXPECT_FALSE(IsDerivedFrom(325, 321));
  EXPECT_TRUE(IsDerivedFrom(kClassIDRectTransform, kClassIDComponent));  // the engine classes are unchanged
  // Classes registered late change which classes are leaves once the matrix is rebuilt.
  EXPECT_TRUE(IsLeafClass(321));
  EXPECT_TRUE(IsLeafClass(322));
  EXPECT_FALSE(IsLeafClass(323));
  EXPECT_FALSE(IsLeafClass(325));
}

TEST(ClassCallbackTable, RegistrationCallbacksMayAddEntriesThatTheSameWalkRuns) {
  // The callback is passed as a lambda without captures, which can name a static but not the local
  // table. Hence the detour through this pointer.
  static ClassCallbackTable* s_Table = nullptr;
  ClassCallbackTable table;
  s_Table = &table;
  gCalls.clear();
  table.Register(10, [] { s_Table->Register(300, &Record<300>, nullptr, nullptr, nullptr); }, nullptr, nullptr,
                 nullptr);
  table.RunRegistration();
  EXPECT_EQ(gCalls, (std::vector<int>{300}));
  // The size is the highest registered ID plus one, as the table is indexed by class ID. Entry 300
  // is added while the walk stands at 10, so the walk must reread the table's bounds to reach it.
  EXPECT_EQ(table.Size(), 301u);
  // The table is a local, so the static must not keep its address after the test.
  s_Table = nullptr;
}

}  // namespace
