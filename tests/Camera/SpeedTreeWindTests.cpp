// The tree wind driver: the wind the zones blow at registered trees, the layout hashes recorded at
// start-up, and the wind-zone list the particles share.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/SpeedTreeWind.h"
#include "Runtime/Camera/WindZones.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// The manager and the zone list are global, so whatever a test adds to them has to be taken out
// again before the next one runs.
class SpeedTreeWind : public ::testing::Test {
 protected:
  void SetUp() override { InitializeSpeedTreeWind(); }
  void TearDown() override {
    // Nodes leave the global list before their holders are destroyed, so no linked zone refers to
    // a dead object.
    for (WindZoneListNode& node : m_Nodes) UnlinkWindZone(node);
    for (GameObject* object : m_Objects) DestroyObjectImmediate(object, true);
    SpeedTreeWindManager& manager = *GetSpeedTreeWindManager();
    // Both lists hold pointers to the tests' local variables, which are gone by now. Clearing
    // drops the pointers before another Update can follow them.
    manager.m_TreeWinds.clear();
    manager.m_LocalWinds.clear();
  }
  // The scale of 4 along z is deliberate: a forward axis taken from the matrix without normalising
  // would be four times too long.
  void AddZone(int32_t mode, const Vector3f& position, const Quaternionf& rotation, float main, float radius = 10.0f) {
    GameObject* holder = CreateGameObject("zone");
    holder->GetTransform()->SetLocalPositionRotationScale(position, rotation, Vector3f(1, 1, 4));
    holder->Activate();
    m_Objects.push_back(holder);
    m_Zones.push_back(WindZone{holder, mode, radius, main, 0.0f, 0.0f, 0.0f});
  }
  // Linking stores the addresses of nodes and zones, so it comes once, after the last AddZone. A
  // later push_back or resize could move them while they are still linked.
  void LinkAll() {
    m_Nodes.resize(m_Zones.size());
    for (size_t i = 0; i < m_Zones.size(); ++i) LinkWindZone(m_Nodes[i], m_Zones[i]);
  }
  std::vector<GameObject*> m_Objects;
  std::vector<WindZone> m_Zones;
  std::vector<WindZoneListNode> m_Nodes;
};

const Quaternionf kNone(0, 0, 0, 1);
const Quaternionf kQuarterAboutY(0.0f, 0.70710677f, 0.0f, 0.70710677f);  // forward becomes +x

TEST_F(SpeedTreeWind, ChangedTreesTakeTheDirectionalSumUnchangedOnesTheTimeOnly) {
  struct Row {
    const char* name;
    std::vector<std::pair<Quaternionf, float>> zones;
    Vector3f direction;
    float strength;
  };
  // In the last row 3 * (0, 0, 1) + 4 * (1, 0, 0) = (4, 0, 3), with length 5 and direction (0.8,
  // 0, 0.6). In the third the sum is zero and has no direction, so the tree keeps its own.
  const Row rows[] = {
      {"no zones: the tree's own direction, no strength", {}, Vector3f(1, 0, 0), 0.0f},
      {"one zone: its forward axis, normalised despite its scale", {{kQuarterAboutY, 2.0f}}, Vector3f(1, 0, 0), 2.0f},
      {"two zones blowing apart cancel", {{kNone, 1.5f}, {Quaternionf(0, 1, 0, 0), 1.5f}}, Vector3f(1, 0, 0), 0.0f},
      {"two zones add up", {{kNone, 3.0f}, {kQuarterAboutY, 4.0f}}, Vector3f(0.8f, 0, 0.6f), 5.0f},
  };
  // Time carries on across the rows, so every Update sees a later time than the one before.
  double time = 1.0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Called by hand so that a row starts without the previous row's zones and trees. It leaves
    // the fixture's vectors filled, and unless m_Objects is cleared the next TearDown would
    // destroy the same objects twice.
    TearDown();
    m_Zones.clear();
    m_Objects.clear();
    m_Nodes.clear();
    for (const auto& zone : row.zones) AddZone(kWindZoneDirectional, Vector3f(5, 5, 5), zone.first, zone.second);
    LinkAll();
    TreeWindState changed, unchanged;
    SpeedTreeWindManager& manager = *GetSpeedTreeWindManager();
    manager.m_TreeWinds.push_back(SpeedTreeWindEntry{&changed, true});
    manager.m_TreeWinds.push_back(SpeedTreeWindEntry{&unchanged, false});
    time += 1.0;
    manager.Update(time);
    EXPECT_NEAR(changed.targetDirection.x, row.direction.x, 1e-5f);
    EXPECT_NEAR(changed.targetDirection.z, row.direction.z, 1e-5f);
    EXPECT_NEAR(changed.targetStrength, row.strength, 1e-5f);
    EXPECT_EQ(changed.lastTime, time);
    EXPECT_FALSE(manager.m_TreeWinds[0].changed) << "the flag is cleared";
    // The unchanged tree takes the new time but keeps zero strength, although three of the rows
    // have zones.
    EXPECT_EQ(unchanged.lastTime, time);
    EXPECT_EQ(unchanged.targetStrength, 0.0f) << "no new wind";
    EXPECT_EQ(unchanged.vectors[kTreeWindGlobal].w, 0.0f) << "not advanced";
  }
}

TEST_F(SpeedTreeWind, LocalWindsAddTheSphericalZonesThatReachTheirBounds) {
  // The zone is sqrt(13) = 3.6 from the point it blows at, within its radius of 10. The next one
  // is at least 49 from the bounds, so its strength of 7 must not show up in the sum.
  AddZone(kWindZoneSpherical, Vector3f(0, 0, -3), kNone, 2.0f, 10.0f);
  AddZone(kWindZoneSpherical, Vector3f(0, 0, 50), kNone, 7.0f, 10.0f);  // too far
  AddZone(kWindZoneSpherical, Vector3f(0, 0, 0), kNone, 9.0f, 0.0f);    // a radius of 0 reaches nothing
  LinkAll();
  SpeedTreeLocalWind local;
  local.changed = true;
  local.bounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 1));
  GetSpeedTreeWindManager()->m_LocalWinds.push_back(&local);
  GetSpeedTreeWindManager()->Update(30.0);
  // From the zone at z = −3 towards (0, 1 + 0.5 × 2, 0): direction (0, 2, 3) / |(0, 2, 3)|.
  const float n = std::sqrt(13.0f);
  EXPECT_NEAR(local.wind.targetDirection.y, 2.0f / n, 1e-5f);
  EXPECT_NEAR(local.wind.targetDirection.z, 3.0f / n, 1e-5f);
  // The full strength of 2 arrives, and neither 7 nor 9 from the other zones is mixed in.
  EXPECT_NEAR(local.wind.targetStrength, 2.0f, 1e-5f) << "no fall-off with distance";
}

TEST_F(SpeedTreeWind, LayoutHashesAreThoseOfTheirZeroFilledSheets) {
  struct Row {
    WindPropertyLayout layout;
    std::vector<const char*> vectors;
    size_t room;
  };
  const Row rows[] = {
      {kWindLayoutFull,
       {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
        "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
        "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble",
        "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"},
       16},
      {kWindLayoutSimple, {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"}, 4},
  };
  for (const Row& row : rows) {
    ShaderPropertySheet sheet(kMemTerrain);
    // The room is the number of vectors plus one for the float: 15 + 1 = 16 for the full layout
    // and 3 + 1 = 4 for the simple one.
    sheet.ReserveProperties(row.room);
    FastPropertyName enabled;
    enabled.Init("_WindEnabled");
    sheet.SetFloat(enabled.index, false, 0.0f);
    for (const char* name : row.vectors) {
      FastPropertyName id;
      id.Init(name);
      sheet.SetVector(id.index, Vector4f(0, 0, 0, 0), false);
    }
    // The hash is computed only once the last property is in, and before GetHash reads it.
    sheet.ComputeHash();
    EXPECT_EQ(GetWindPropertyLayoutHash(row.layout), sheet.GetHash()) << row.room;
  }
  EXPECT_NE(GetWindPropertyLayoutHash(kWindLayoutFull), GetWindPropertyLayoutHash(kWindLayoutSimple));
  EXPECT_STREQ(FastPropertyName::GetName(GetWindAnimationPropertyID()), "_ST_WindAnimation");
  EXPECT_STREQ(FastPropertyName::GetName(GetTreeWindVectorPropertyID(kTreeWindFrondRipple)), "_ST_WindFrondRipple");
}

TEST(WindZoneList, ZonesJoinAtTheEndAndLeaveWherever) {
  WindZone a, b, c;
  WindZoneListNode na, nb, nc;
  // Counts are compared with this starting value. The walk below covers the whole list, however,
  // so its order matches only while no other zone is linked.
  const size_t before = CountWindZones();
  LinkWindZone(na, a);
  LinkWindZone(nb, b);
  LinkWindZone(nc, c);
  LinkWindZone(na, a);  // moves to the end
  std::vector<WindZone*> order;
  // The list is a ring whose head carries no zone of its own, so the walk starts after the head
  // and stops on coming back to it.
  for (WindZoneListNode* n = GetWindZoneList().next; n != &GetWindZoneList(); n = n->next) order.push_back(n->zone);
  EXPECT_EQ(order, (std::vector<WindZone*>{&b, &c, &a}));
  UnlinkWindZone(nc);
  UnlinkWindZone(nc);  // twice is harmless
  EXPECT_EQ(CountWindZones(), before + 2);
  // The nodes are local variables, so they have to leave the global list before the test returns.
  UnlinkWindZone(na);
  UnlinkWindZone(nb);
  EXPECT_EQ(CountWindZones(), before);
}

}  // namespace
