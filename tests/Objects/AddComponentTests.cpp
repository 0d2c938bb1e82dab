// Adding components: the rule tables, every refusal and its exact text, required components created
// before the requested one, script attributes through a fake bridge, and game objects built from
// class-name lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ComponentTestHelpers.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"

namespace {

using namespace component_tests;

// Members are destroyed in reverse order of declaration, so keep goes while the bridge and the
// factories still exist. A new member that tracked objects depend on belongs above keep.
class AddComponentTest : public ::testing::Test {
 protected:
  // Gives an active game object with hide flags 0 and a lone Transform. The null pointer ends the
  // list of class names, so it must stay last.
  GameObject& Make(const char* name = "g") {
    return keep.Track(CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr));
  }
  Component* Add(GameObject& g, int classID, FakeClass* script = nullptr) {
    // The string starts with known text so that a test can tell a message that replaces the old
    // contents from one that is appended to them.
    error = "stale";
    return AddComponent(g, classID, AsScriptingClass(script), &error);
  }

  StandInFactories factories;
  FakeBridge bridge;
  Survivors keep;
  EngineString error;
};

// Copies the row into a standard vector, so that it compares with the literal lists and prints its
// elements when a check fails.
std::vector<int> Ints(const dynamic_array<int32_t>& row) { return std::vector<int>(row.begin(), row.end()); }

TEST_F(AddComponentTest, RulesOnABaseClassHoldForEveryDerivedClassAndMultiplesAreMatchedExactly) {
  EXPECT_EQ(Ints(FindRequiredComponents(kClassIDTextMesh)),
            (std::vector<int>{kClassIDTransform, kClassIDMeshRenderer}));
  // Collider's row reaches every collider; Joint's reaches CharacterJoint.
  EXPECT_EQ(Ints(FindRequiredComponents(kClassIDCharacterController)), std::vector<int>{kClassIDTransform});
  EXPECT_EQ(Ints(FindRequiredComponents(kClassIDCharacterJoint)), std::vector<int>{kClassIDRigidbody});
  EXPECT_EQ(Ints(FindConflictingComponents(kClassIDBoxCollider)),
            (std::vector<int>{kClassIDRigidbody2D, kClassIDCollider2D}));
  // Entered both ways, sorted.
  EXPECT_EQ(Ints(FindConflictingComponents(kClassIDRigidbody2D)),
            (std::vector<int>{kClassIDRigidbody, kClassIDCollider, kClassIDJoint}));
  EXPECT_TRUE(FindRequiredComponents(kClassIDTransform).empty());
  // An ID that belongs to no class gives an empty row, so callers need no check of their own
  // before asking.
  EXPECT_TRUE(FindConflictingComponents(-1).empty());
  EXPECT_TRUE(AllowsMultipleInclusion(kClassIDBoxCollider));
  // Permission for multiples does not pass between base and derived classes: BoxCollider has it
  // while its base Collider does not.
  EXPECT_FALSE(AllowsMultipleInclusion(kClassIDCollider));
  EXPECT_FALSE(AllowsMultipleInclusion(kClassIDMeshFilter));
}

TEST_F(AddComponentTest, RequiredComponentsAreCreatedFirstAndTheRequestedOneIsReturned) {
  GameObject& g = Make();
  Component* textMesh = Add(g, kClassIDTextMesh);
  ASSERT_NE(textMesh, nullptr);
  EXPECT_EQ(textMesh->GetCachedClassID(), kClassIDTextMesh);
  // The order matters as much as the contents. MeshRenderer, which TextMesh requires, stands
  // before it, and the Transform that is also required was there from the start and appears once.
  EXPECT_EQ(ClassesOf(g), (std::vector<int>{kClassIDTransform, kClassIDMeshRenderer, kClassIDTextMesh}));
  EXPECT_EQ(textMesh->GetGameObjectPtr(), &g);

  // A required class already present is not added again.
  GameObject& withCamera = Make("cam");
  // The camera is added by hand first. FlareLayer's requirement is then already met, so the list
  // ends with one Camera instead of two.
  ASSERT_NE(Add(withCamera, kClassIDCamera), nullptr);
  ASSERT_NE(Add(withCamera, kClassIDFlareLayer), nullptr);
  EXPECT_EQ(ClassesOf(withCamera), (std::vector<int>{kClassIDTransform, kClassIDCamera, kClassIDFlareLayer}));
}

TEST_F(AddComponentTest, ClassesThatAllowMultiplesAreAcceptedAgain) {
  GameObject& g = Make();
  FakeClass& mover = bridge.Script("Mover");
  for (int i = 0; i < 2; ++i) {
    // The first round would pass for a single-instance class too. It is the second round that
    // shows the repeat is accepted.
    EXPECT_NE(Add(g, kClassIDBoxCollider), nullptr) << error.c_str();
    EXPECT_NE(Add(g, kClassIDMonoBehaviour, &mover), nullptr) << error.c_str();
  }
  EXPECT_EQ(g.CountDerivedComponents(kClassIDBoxCollider), 2u);
  EXPECT_EQ(g.CountDerivedComponents(kClassIDMonoBehaviour), 2u);
  EXPECT_EQ(static_cast<FakeScript*>(g.QueryComponentByExactClassID(kClassIDMonoBehaviour))->klass, &mover);
}

// Every refusal: what the game object holds first, what is asked, and the text. The game object is
// named "g"; nothing may be created by a refused request.
struct RefusalCase {
  const char* label;
  // May be empty, in which case the test skips it and the game object holds just its Transform.
  std::function<void(GameObject&, FakeBridge&)> prepare;
  // Called twice per case, first with a string and then with null, so it must give the same
  // refusal again and must pass a null error pointer on unharmed.
  std::function<Component*(GameObject&, FakeBridge&, EngineString*)> add;
  const char* text;
};

Component* AddClass(GameObject& g, int classID, EngineString* error) {
  return AddComponent(g, classID, nullptr, error);
}

// The class ID is captured by value because the returned function runs long after this call has
// ended.
std::function<Component*(GameObject&, FakeBridge&, EngineString*)> Asking(int classID) {
  return [classID](GameObject& g, FakeBridge&, EngineString* error) { return AddClass(g, classID, error); };
}
std::function<void(GameObject&, FakeBridge&)> Having(std::vector<int> classes) {
  return [classes](GameObject& g, FakeBridge&) {
    // Classes are added in the order given, so one that needs another must come after it. A failed
    // assertion leaves this lambda but not the test that called it.
    for (int c : classes) ASSERT_NE(AddClass(g, c, nullptr), nullptr);
  };
}
// A script whose class the case shapes.
std::function<Component*(GameObject&, FakeBridge&, EngineString*)> AskingScript(
    std::function<void(FakeClass&, FakeBridge&)> shape) {
  // The shaping function runs on each call, hence twice per case, so it should assign the fields
  // it needs rather than add to what an earlier run left.
  return [shape](GameObject& g, FakeBridge& bridge, EngineString* error) {
    FakeClass& k = bridge.Script("Mover");
    shape(k, bridge);
    return AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&k), error);
  };
}
// The status selects the refusal text, and the editor flag splits one status in two: -4 with the
// flag gives the editor script message, while -4 without it gives the abstract class message.
std::function<Component*(GameObject&, FakeBridge&, EngineString*)> ScriptWithStatus(int status, bool editor = false) {
  return AskingScript([status, editor](FakeClass& k, FakeBridge&) {
    k.status = status;
    k.editorScript = editor;
  });
}

// Order of the checks is tested through requests that break more than one rule. The first case
// asks for the abstract Collider on an object being destroyed, and the text must be about the
// destruction. Rows share one bridge but each gets a fresh game object.
const RefusalCase kRefusals[] = {
    {"destroying, before any other rule", [](GameObject& g, FakeBridge&) { g.WillDestroyGameObject(); },
     Asking(kClassIDCollider), "Can't add component to object that is being destroyed."},
    {"not a component",
     {},
     Asking(kClassIDMaterial),
     "Can't add component because 'Material' is not derived from Component."},
    {"conflicts with an existing component", Having({kClassIDMeshFilter}), Asking(kClassIDTextMesh),
     "Can't add component 'TextMesh' to g because it conflicts with the existing 'MeshFilter' derived component!"},
    {"rigidbody beside a 2D body", Having({kClassIDRigidbody2D}), Asking(kClassIDRigidbody),
     "Can't add component 'Rigidbody' to g because it conflicts with the existing 'Rigidbody2D' derived component!"},
    {"collider beside a 2D body", Having({kClassIDRigidbody2D}), Asking(kClassIDBoxCollider),
     "Can't add component 'BoxCollider' to g because it conflicts with the existing 'Rigidbody2D' derived component!"},
    {"a required class conflicts with an existing one", Having({kClassIDSpriteRenderer}), Asking(kClassIDTextMesh),
     "Can't add component 'MeshRenderer' to g because it conflicts with the existing 'SpriteRenderer' derived "
     "component!"},
    {"conflicts with a pending requirement",
     {},
     AskingScript([](FakeClass& k, FakeBridge& b) {
       // Neither body is on the game object yet. Rigidbody is accepted as pending, then
       // Rigidbody2D clashes with it, so the text leaves out the word "existing". Nothing may be
       // created, which means the whole list is checked before the first component is made.
       k.required = {&b.Native(kClassIDRigidbody), &b.Native(kClassIDRigidbody2D)};
     }),
     "Can't add component 'Rigidbody2D' to g because it conflicts with the 'Rigidbody' derived component!"},
    {"a second of a single class", Having({kClassIDMeshFilter}), Asking(kClassIDMeshFilter),
     "Can't add component 'MeshFilter' to g because such a component is already added to the game object!"},
    {"a second transform",
     {},
     Asking(kClassIDTransform),
     "Can't add component 'Transform' to g because such a component is already added to the game object!"},
    {"generated prefab",
     [](GameObject& g, FakeBridge&) {
       // The prefab refusal is prepared with both settings, persistence and the hide flags. The
       // test clears the persistence again at the end of its round.
       g.SetIsPersistent(true);
       g.SetHideFlags(8);
     },
     Asking(kClassIDMeshFilter),
     "Can't add component 'MeshFilter' to g because the game object is a generated prefab and can only be modified "
     "through an AssetPostprocessor."},
    {"abstract",
     {},
     Asking(kClassIDCollider),
     "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
     "'Collider' instead."},
    {"a script required an abstract class",
     {},
     AskingScript([](FakeClass& k, FakeBridge& b) { k.required = {&b.Native(kClassIDCollider)}; }),
     "Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or 'SphereCollider' or "
     "'CapsuleCollider' or 'CharacterController' to the game object 'g' first."},
    {"script file name",
     {},
     ScriptWithStatus(-3),
     "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the "
     "script!"},
    {"editor script",
     {},
     ScriptWithStatus(-4, true),
     "Can't add script behaviour Mover because it is an editor script. To attach a script it needs to be outside the "
     "'Editor' folder."},
    {"interface", {}, ScriptWithStatus(-5), "Can't add script behaviour Mover. The script can't be an interface!"},
    {"abstract script",
     {},
     ScriptWithStatus(-4),
     "Can't add script behaviour Mover. The script class can't be abstract!"},
    {"not compiled",
     {},
     ScriptWithStatus(-1),
     "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and try "
     "again."},
    {"generic",
     {},
     ScriptWithStatus(-6),
     "Can't add script behaviour Mover. Generic MonoBehaviours are not supported!"},
    {"no script component",
     {},
     ScriptWithStatus(-2),
     "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
    {"the forbidding type itself is present",
     [](GameObject& g, FakeBridge& b) {
       FakeClass& single = b.Script("Single");
       single.disallowing = &single;
       // The first instance is accepted even though the class forbids itself, because the rule
       // looks at components already present.
       ASSERT_NE(AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&single), nullptr), nullptr);
     },
     [](GameObject& g, FakeBridge& b, EngineString* error) {
       FakeClass& again = b.Script("Single");
       // The class is read back from the component on the game object, so the second request is
       // for that very class and does not depend on what the bridge returns for a repeated name.
       again.disallowing = static_cast<FakeScript*>(g.QueryComponentByExactClassID(kClassIDMonoBehaviour))->klass;
       return AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(again.disallowing), error);
     },
     "Can't add 'Single' to g because a 'Single' is already added to the game object!"},
    {"a class derived from the forbidding type is present",
     [](GameObject& g, FakeBridge& b) {
       FakeClass& single = b.Script("Single");
       FakeClass& walker = b.Script("Walker", &single);
       walker.disallowing = &single;
       // Walker forbids its own base class, yet it is accepted here because no Single or class
       // derived from it is present yet.
       ASSERT_NE(AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&walker), nullptr), nullptr);
     },
     [](GameObject& g, FakeBridge& b, EngineString* error) {
       FakeClass* walker = static_cast<FakeScript*>(g.QueryComponentByExactClassID(kClassIDMonoBehaviour))->klass;
       // Runner and Walker are siblings under Single. Runner forbids Single, and the Walker
       // already present counts as one. The text names Walker as the obstacle and adds a second
       // sentence naming Single, since the class found is not the forbidding type itself.
       FakeClass& runner = b.Script("Runner", walker->base);
       runner.disallowing = walker->base;
       return AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&runner), error);
     },
     "Can't add 'Runner' to g because a 'Walker' is already added to the game object!\nA GameObject can only contain "
     "one 'Single' component."},
    {"by name: no such class",
     {},
     [](GameObject& g, FakeBridge&, EngineString* error) { return AddComponentByName(g, "OrvexEngine.Flux", error); },
     "Can't add component because class 'Flux' doesn't exist!"},
    {"by name: an asset class",
     {},
     [](GameObject& g, FakeBridge&, EngineString* error) { return AddComponentByName(g, "Material", error); },
     "Can't add component because 'Material' is not derived from Component."},
    {"unchecked: a second plain transform",
     {},
     [](GameObject& g, FakeBridge&, EngineString* error) {
       // Going straight to the unchecked call skips the rule that words the "second transform"
       // case above, so the refusal comes from the creation step with a text of its own.
       return AddComponentUnchecked(g, kClassIDTransform, nullptr, error);
     },
     "Can't add a Transform component because one is already added."},
    {"unchecked: a class without a factory",
     {},
     [](GameObject& g, FakeBridge&, EngineString* error) {
       // The guard lives inside the lambda, so the factory is missing during both calls of the
       // case and the change does not reach other rows.
       ScopedNoClassFactory none{kClassIDLensFlare};
       return AddComponentUnchecked(g, kClassIDLensFlare, nullptr, error);
     },
     "Can't add component because the component 'LensFlare' can't be produced."},
};

TEST_F(AddComponentTest, EveryRefusalHasItsTextAndCreatesNothing) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.label);
    GameObject& g = Make();
    if (c.prepare) c.prepare(g, bridge);
    // Taken after the preparation, so that components the case adds on purpose are not mistaken
    // for ones a refused request created.
    const std::vector<int> before = ClassesOf(g);
    // The starting text must be gone afterwards: the exact comparison below fails if a refusal
    // appends to the string instead of replacing it.
    EngineString text("stale");
    EXPECT_EQ(c.add(g, bridge, &text), nullptr);
    EXPECT_STREQ(text.c_str(), c.text);
    EXPECT_EQ(ClassesOf(g), before);
    // The same check without an error string refuses just the same.
    EXPECT_EQ(c.add(g, bridge, nullptr), nullptr);
    EXPECT_EQ(ClassesOf(g), before);
    // Undoes the persistence set by the generated prefab case, so that its game object does not
    // leave the loop still marked persistent.
    g.SetIsPersistent(false);
  }
}

TEST_F(AddComponentTest, AScriptsDeclaredRequirementsAreAddedBeforeItAndSatisfiedOnesAreSkipped) {
  GameObject& g = Make();
  FakeClass& body = bridge.Native(kClassIDRigidbody, "orvexengine");  // the namespace is matched without case
  FakeClass& helper = bridge.Script("Helper");
  FakeClass& missing = bridge.ScriptWithoutAsset("Missing");
  FakeClass& transform = bridge.Native(kClassIDTransform);
  FakeClass& player = bridge.Script("Player");
  // Traced in order: null is skipped, the Transform is already present, Rigidbody is queued, the
  // script without an asset is skipped, Helper is queued, and the second Rigidbody is dropped
  // because one is already pending. With Player added last, the game object ends with four
  // components.
  player.required = {nullptr, &transform, &body, &missing, &helper, &body};
  Component* added = Add(g, kClassIDMonoBehaviour, &player);
  ASSERT_NE(added, nullptr) << error.c_str();
  EXPECT_EQ(ClassesOf(g),
            (std::vector<int>{kClassIDTransform, kClassIDRigidbody, kClassIDMonoBehaviour, kClassIDMonoBehaviour}));
  // The class list shows two MonoBehaviours that look alike, so the script classes are compared to
  // prove that the helper comes before the script that asked for it.
  EXPECT_EQ(static_cast<FakeScript&>(g.GetComponentAtIndex(2)).klass, &helper);
  EXPECT_EQ(static_cast<FakeScript*>(added)->klass, &player);
  EXPECT_EQ(&g.GetComponentAtIndex(3), added);
}

TEST_F(AddComponentTest, ARectTransformReplacesAPlainTransform) {
  GameObject& g = Make();
  Transform* old = g.GetTransform();
  // The ID is saved beforehand because the old transform is gone after the replacement and its
  // pointer must not be followed.
  const int32_t oldID = old->GetInstanceID();
  Component* rect = Add(g, kClassIDRectTransform);
  ASSERT_NE(rect, nullptr) << error.c_str();
  // Exactly one entry: the new transform takes the place of the old one instead of being appended
  // after it, and the game object's own transform accessor must follow.
  EXPECT_EQ(ClassesOf(g), std::vector<int>{kClassIDRectTransform});
  EXPECT_EQ(g.GetTransform(), rect);
  EXPECT_EQ(LookupInMap(oldID), nullptr);
}

TEST_F(AddComponentTest, ACreationFailureKeepsWhatWasCreatedBeforeAndReportsTheFailure) {
  GameObject& g = Make();
  {
    // TextMesh loses its factory: its MeshRenderer is still created first.
    ScopedClassFactory<StandIn<kClassIDTextMesh>> restoreAfter(kClassIDTextMesh);
    // FindClassRecord returns a pointer to const, hence the cast. The factory is cleared after the
    // guard above is set up, and the inner block limits how long the guard lives.
    const_cast<ClassRecord*>(FindClassRecord(kClassIDTextMesh))->factory = nullptr;
    EXPECT_EQ(Add(g, kClassIDTextMesh), nullptr);
  }
  // A failure during creation appends to what the string held, so the helper's starting text
  // remains in front. The rule refusals in the table replace it instead.
  EXPECT_STREQ(error.c_str(), "staleCan't add component because the component 'TextMesh' can't be produced.");
  // There is no rollback: the MeshRenderer made for the TextMesh stays on the game object, so a
  // null result does not mean that nothing changed.
  EXPECT_EQ(ClassesOf(g), (std::vector<int>{kClassIDTransform, kClassIDMeshRenderer}));
}

TEST_F(AddComponentTest, NamesMayCarryTheEnginePrefixAndNameScriptClasses) {
  GameObject& g = Make();
  FakeClass& player = bridge.Script("Player");
  // The engine prefix is dropped before the lookup, so the prefixed name finds the same class as
  // plain "MeshFilter" would.
  EXPECT_NE(AddComponentByName(g, "OrvexEngine.MeshFilter", &error), nullptr);
  // "Player" is the name of a script class, so the lookup goes through the bridge and the result
  // is a MonoBehaviour carrying that class.
  Component* script = AddComponentByName(g, "Player", &error);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(static_cast<FakeScript*>(script)->klass, &player);
  EXPECT_EQ(ClassesOf(g), (std::vector<int>{kClassIDTransform, kClassIDMeshFilter, kClassIDMonoBehaviour}));
}

TEST_F(AddComponentTest, GameObjectsAreBuiltFromNameListsAndFailuresAreLoggedWithoutStopping) {
  // Must exist before the game object is built, because the failure is logged during that call and
  // the returned pointer gives no sign of it.
  LogCapture log;
  // The unknown name stands in the middle on purpose: MeshFilter after it must still be added,
  // which shows that a failure skips one entry and does not end the list.
  GameObject* g = CreateGameObjectWithComponents("built", "Transform", "Flux", "MeshFilter", nullptr);
  ASSERT_NE(g, nullptr);
  keep.Track(g);
  EXPECT_STREQ(g->GetName(), "built");
  EXPECT_TRUE(g->IsActive());
  EXPECT_EQ(ClassesOf(*g), (std::vector<int>{kClassIDTransform, kClassIDMeshFilter}));
  EXPECT_TRUE(log.Contains("Can't add component because class 'Flux' doesn't exist!"));

  GameObject* hidden = CreateGameObjectWithHideFlags("hidden", false, 1, "Transform", "MeshFilter", nullptr);
  keep.Track(hidden);
  EXPECT_FALSE(hidden->IsActive());
  EXPECT_EQ(hidden->GetHideFlags(), 1);
  // Index 0 is the Transform, so this reads the MeshFilter. The hide flags passed for the game
  // object must reach its listed components too.
  EXPECT_EQ(hidden->GetComponentAtIndex(1).GetHideFlags(), 1);

  // A null name with no class list still gives a usable object: it gets the default name, is
  // active and has a Transform that was not asked for.
  GameObject* unnamed = CreateGameObject(nullptr);
  keep.Track(unnamed);
  EXPECT_STREQ(unnamed->GetName(), "New Game Object");
  EXPECT_TRUE(unnamed->IsActive());
  EXPECT_EQ(ClassesOf(*unnamed), std::vector<int>{kClassIDTransform});
}

}  // namespace
