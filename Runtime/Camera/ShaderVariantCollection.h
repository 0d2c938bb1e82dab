#pragma once
// A stored list of shader variants to warm up ahead of gameplay: for each shader, the (keyword set,
// pass type) pairs whose GPU programs should be created and used once (see ShaderVariantWarmup.h). The
// graphics settings name the collections warmed up at graphics start. Main thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"

struct ShaderVariant {
  // The keyword names separated by spaces, as a material stores its keywords: keyword indices are
  // given out as names are first seen, so a stored set of bits would mean other keywords elsewhere.
  EngineString keywords;
  int32_t passType = 0;  // a pass light mode, 0 to 11

  static const char* GetTypeString() { return "VariantInfo"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(keywords, "keywords");
    transfer.Transfer(passType, "passType");
  }
  ShaderKeywordSet GetKeywordSet() const {
    ShaderKeywordSet set;
    SetShaderKeywordsFromString(keywords.view(), set);
    return set;
  }
};

class ShaderVariantCollection : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDShaderVariantCollection;
  // Walked in instance ID order.
  using ShaderMap = std::map<PPtr<Shader>, std::vector<ShaderVariant>, ShaderReferenceLess>;

  ShaderVariantCollection(MemLabel label, CreationMode mode);
  ~ShaderVariantCollection() override;

  int GetClassID() const override { return kClassIDShaderVariantCollection; }
  void Reset() override;
  // A load is a new collection to warm up.
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(shaders, "m_Shaders");
  }

  // Warms every listed variant up once per load (ShaderVariantWarmup); later calls do nothing.
  void WarmUp();

  ShaderMap shaders;
  bool warmedUp = false;  // not stored
};
