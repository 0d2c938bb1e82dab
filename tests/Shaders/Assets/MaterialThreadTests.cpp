// Jobs read the snapshots of material state they acquired while the main thread keeps changing the
// materials: each job sees the values of its snapshot, never a later write, and each snapshot is freed
// once, by its last holder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Shaders/Assets/ShaderAssetTestSupport.h"

using namespace shader_asset_tests;

namespace {

class MaterialThreadTest : public AssetFixture {};

}  // namespace

TEST_F(MaterialThreadTest, JobsReadTheirSnapshotsWhileMaterialsChange) {
  Shader* lit = NewShader(LitShaderText());
  const int32_t cutoff = GetPropertyNameID("_Cutoff");
  constexpr int kMaterials = 500;
  std::vector<Material*> materials;
  std::vector<SharedMaterialData*> snapshots;
  for (int i = 0; i < kMaterials; ++i) {
    Material* m = Track(Material::CreateMaterial(lit, 0));
    m->SetFloat(cutoff, static_cast<float>(i));
    materials.push_back(m);
    snapshots.push_back(m->AcquireSharedMaterialData());
  }
  std::atomic<bool> start{false};
  std::atomic<int> wrongValues{0};
  std::vector<std::thread> jobs;
  for (int j = 0; j < 4; ++j) {
    jobs.emplace_back([&, j] {
      while (!start.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int round = 0; round < 20; ++round) {
        for (int i = j; i < kMaterials; i += 4) {
          const ShaderPropertySheet& sheet = snapshots[i]->properties;
          const int32_t offset = sheet.FindFloat(cutoff);
          if (offset < 0 || sheet.ValueAt<float>(offset) != static_cast<float>(i)) wrongValues.fetch_add(1);
        }
      }
    });
  }
  start.store(true, std::memory_order_release);
  for (int round = 1; round <= 3; ++round)
    for (int i = 0; i < kMaterials; ++i) materials[i]->SetFloat(cutoff, static_cast<float>(i + 1000 * round));
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(wrongValues.load(), 0);
  for (int i = 0; i < kMaterials; ++i) {
    EXPECT_EQ(materials[i]->GetFloat(cutoff), static_cast<float>(i + 3000));
    // The material moved to its own copy at the first write: the job's reference is the last one.
    EXPECT_EQ(snapshots[i]->GetRefCount(), 1);
    snapshots[i]->Release();
  }
}
