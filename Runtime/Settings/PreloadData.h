#pragma once
// The assets loaded together with a file, and the files they depend on.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class PreloadData : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDPreloadData;

  PreloadData(MemLabel label, CreationMode mode);
  ~PreloadData() override;

  int GetClassID() const override { return kClassIDPreloadData; }
  bool HasNoObjectReferences() const override { return true; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  dynamic_array<int32_t> m_Assets;  // instance IDs
  dynamic_array<SharedConstString> m_Dependencies;
};

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if constexpr (requires { TransferFunction::IsRemapping(); }) {
    transfer.TransferPPtrArray(m_Assets.data(), m_Assets.size(), "m_Assets", 0);
  } else if constexpr (requires(SharedConstString& text) { transfer.ReadSharedString(text, kMemString); }) {
    // The streamed readers find every field in their data, so both lists are filled in place, with the
    // sizes and capacities the temporaries below would give them; each dependency's bytes go straight
    // into its shared string.
    int32_t count;
    transfer.ReadCount(count, MinimumStreamedSize<PPtr<Object>>());
    m_Assets.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t& instanceID : m_Assets) {
      PPtr<Object> asset;
      transfer.Transfer(asset, "data");
      instanceID = asset.GetInstanceID();
    }
    transfer.ReadCount(count, MinimumStreamedSize<EngineString>());
    m_Dependencies.clear();
    m_Dependencies.resize_initialized(static_cast<size_t>(count));
    for (SharedConstString& dependency : m_Dependencies) transfer.ReadSharedString(dependency, kMemString);
  } else {
    // Both lists are held in memory in a form the stream does not have; they go through temporaries that
    // start from the current contents, so a field that a reader does not find keeps them.
    dynamic_array<PPtr<Object>> assets(kMemTempAlloc);
    assets.reserve(m_Assets.size());
    for (int32_t instanceID : m_Assets) assets.emplace_back(PPtr<Object>(instanceID));
    transfer.Transfer(assets, "m_Assets");

    dynamic_array<EngineString> dependencies(kMemTempAlloc);
    dependencies.reserve(m_Dependencies.size());
    for (const SharedConstString& dependency : m_Dependencies) dependencies.emplace_back(dependency.c_str());
    transfer.Transfer(dependencies, "m_Dependencies");

    if constexpr (TransferFunction::IsReading()) {
      m_Assets.resize_uninitialized(assets.size());
      for (size_t i = 0; i < assets.size(); ++i) m_Assets[i] = assets[i].GetInstanceID();
      m_Dependencies.clear();
      m_Dependencies.resize_initialized(dependencies.size());
      for (size_t i = 0; i < dependencies.size(); ++i) m_Dependencies[i].assign(dependencies[i].c_str(), kMemString);
    }
  }
}
