/*
 * Prepares a loaded material for generation and stores the values set on its inputs. AfterLoad
 * first fills the output records and image slots, then links alpha sources between those records,
 * and last queues a computation if the material is usable. ApplyInputValue normalises a value,
 * compares it with the stored one and notes in the input flags and m_Flags what must be generated
 * again. Both paths work on m_Data, whose flags carry the outcome.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

// Bounds the loops over value.scalar, so a result must not exceed 4. Type 9 gives 9 - 6 = 3; type
// 5, the image input, gives 0 and so has no scalars compared or copied.
int SubstanceComponentCount(int internalType) {
  if (internalType >= 0 && internalType <= 3) return internalType + 1;
  if (internalType == 4) return 1;
  if (internalType >= 8 && internalType <= 10) return internalType - 6;
  return 0;
}

bool IsSubstanceIntegerType(int internalType) { return internalType == 4 || (internalType >= 8 && internalType <= 10); }

void ReleaseSubstanceInputImages(ProceduralMaterialData& block) {
  for (SubstanceInputImage& image : block.inputImages) {
    // clear() alone would keep the capacity. textureInstanceID is kept, so SetupInputImages still
    // sees the slot as belonging to the same texture.
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    image.width = image.height = 0;
  }
}

namespace Orvex {

namespace {

bool IsConstantInput(const SubstanceInput& input) {
  return input.name == "$outputsize" || input.name == "$randomseed";
}

// Truncation toward zero of a float that may lie outside int32 (or be NaN), saturating.
float TruncateToInt(float v) {
  // NaN is the one value that differs from itself. It has to go first, as it would fail both range
  // tests and reach the cast, which is undefined for it.
  if (!(v == v)) return 0.0f;
  // As a float this constant is 2147483648, so the largest value that passes on to the cast is
  // 2147483520, which fits int32.
  if (v >= 2147483647.0f) return 2147483647.0f;
  if (v <= -2147483648.0f) return -2147483648.0f;
  return static_cast<float>(static_cast<int32_t>(v));
}

}  // namespace

ProceduralMaterial::ProceduralMaterial(MemLabel label, CreationMode mode) : Material(label, mode) {}

// ReleaseBeforeDestroy makes the same call, so ReleaseGeneratedData must cope with running a
// second time.
ProceduralMaterial::~ProceduralMaterial() { ReleaseGeneratedData(); }

void ProceduralMaterial::ReleaseBeforeDestroy() {
  Super::ReleaseBeforeDestroy();
  ReleaseGeneratedData();
  // Dropping generated data marks every input for the next generation.
  for (SubstanceInput& input : m_Data.m_Inputs) input.flags |= SubstanceInput::kDirty;
  m_Data.m_Flags |= ProceduralMaterialData::kRegenerateAll;
}

void ProceduralMaterial::ApplyPrototypeNameRule() {
  // A name already present is kept, which makes the call harmless to repeat on reading and on
  // writing.
  if (m_Data.m_PrototypeName.empty()) m_Data.m_PrototypeName = GetName();
}

void ProceduralMaterial::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  m_Data.materialInstanceID = GetInstanceID();
  // The order matters: ResolveAlphaSources searches the records made here, and the IsBroken() test
  // below depends on the flag this call may set.
  SetupOutputs();
  ResolveAlphaSources();
  // Without a processing system (the player creates none) nothing is generated at load.
  SubstanceSystem* system = GetSubstanceSystem();
  if (system == nullptr) return;
  const int32_t behavior = m_Data.m_LoadingBehavior;
  // Of the behaviours 0 to 5, this leaves 1 and 4 to be computed at load. The pending count is set
  // before queueing, so the request is already counted when the system gets it.
  if (behavior != 0 && behavior != 2 && behavior != 3 && behavior != 5 && !IsBroken()) {
    m_PendingRequests = 1;
    system->QueueSubstance(*this, SubstanceSystem::kQueueCompute);
  }
  system->AddAnimatedMaterial(*this);
}

void ProceduralMaterial::SetupOutputs() {
  if (m_Textures.empty()) {
    m_Data.m_Flags |= ProceduralMaterialData::kBroken;
    return;
  }
  SubstanceArchive* package = m_SubstancePackage.Get();
  if (package == nullptr) {
    m_SubstancePackage = PPtr<SubstanceArchive>();
    // Behaviour 3 can go on without a package, since its textures are still turned into output
    // records below.
    if (m_Data.m_LoadingBehavior != 3) {
      m_Data.m_Flags |= ProceduralMaterialData::kBroken;
      return;
    }
  } else {
    SetPackageData(package->GetPackageData());
  }
  SetupInputImages();
  m_Data.outputs.resize(m_Textures.size());
  for (size_t k = 0; k < m_Textures.size(); ++k) {
    ProceduralTexture* texture = m_Textures[k].Get();
    // The first missing texture ends the setup. With three textures and the second missing, record
    // 0 is filled, record 1 is reset and record 2 stays as resize left it.
    if (texture == nullptr) {
      m_Textures[k] = PPtr<ProceduralTexture>();
      m_Data.outputs[k].Reset();
      m_Data.m_Flags |= ProceduralMaterialData::kBroken;
      return;
    }
    m_Data.outputs[k] = texture->FromTexture();
    texture->SetMaterialIfMissing(this);
  }
}

void ProceduralMaterial::SetupInputImages() {
  // Counts image inputs, not all inputs: internal types 0, 5, 4, 5 use slots 0 and 1. The order of
  // m_Inputs therefore decides which slot belongs to which input.
  size_t i = 0;
  for (SubstanceInput& input : m_Data.m_Inputs) {
    if (input.internalType != 5) continue;
    // A reference to a missing texture is emptied before its ID is read, so the slot does not keep
    // the ID of a texture that is gone.
    if (input.value.texture.Get() == nullptr) input.value.texture = PPtr<Texture2D>();
    if (m_Data.inputImages.size() < i + 1) m_Data.inputImages.resize(i + 1);
    SubstanceInputImage& image = m_Data.inputImages[i++];
    const int32_t id = input.value.texture.GetInstanceID();
    if (image.textureInstanceID != id) {
      image = SubstanceInputImage();
      image.textureInstanceID = id;
    }
  }
}

void ProceduralMaterial::ResolveAlphaSources() {
  for (ProceduralTextureOutput& output : m_Data.outputs) {
    // The upper 32 bits hold the package UID of the alpha source, and nonzero means already
    // resolved. With PackageUID 3 and lower bits 7 the result is (3 << 32) | 7. The first output
    // of the wanted type wins.
    if (output.AlphaSource == 0 || (output.m_AlphaSourceUID >> 32) != 0) continue;
    for (const ProceduralTextureOutput& source : m_Data.outputs)
      if (source.Type == output.AlphaSource) {
        output.m_AlphaSourceUID = (output.m_AlphaSourceUID & 0xFFFFFFFFull) | (static_cast<uint64_t>(source.PackageUID()) << 32);
        break;
      }
  }
}

SubstanceInput* ProceduralMaterial::FindInput(const char* name) {
  for (SubstanceInput& input : m_Data.m_Inputs)
    if (input.name == name) return &input;
  // A second pass, so that a matching name wins over an equal label on an earlier input. The
  // pointer returned goes into m_Inputs and is valid until that vector is resized.
  for (SubstanceInput& input : m_Data.m_Inputs)
    if (input.label == name) return &input;
  return nullptr;
}

void ProceduralMaterial::CheckFrozen(const char* operation) const {
  if ((m_Data.m_Flags & ProceduralMaterialData::kFrozen) == 0) return;
  RaiseInvalidOperationException(
      "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
      GetName(), operation);
}

bool ProceduralMaterial::CheckBakeAndDiscard() const {
  if (IsPlaying() && m_Data.m_LoadingBehavior == 3) {
    ORVEX_LOG_WARNING_OBJECT(
        FormatString("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName()).c_str(),
        GetInstanceID());
    return false;
  }
  return true;
}

void ProceduralMaterial::ApplyInputValue(SubstanceInput& input, const SubstanceValue& given) {
  SubstanceValue value = given;
  const int count = SubstanceComponentCount(input.internalType);
  bool changed = false;
  // The lookup ignores the fraction, so 2.7 finds the item with value 2; a value without an item
  // becomes the first item's. An enum input with no items is treated as a plain number below.
  if (input.type == SubstanceInput::kTypeEnum && !input.enumValues.empty()) {
    const float truncated = TruncateToInt(value.scalar[0]);
    bool found = false;
    for (const SubstanceEnumItem& item : input.enumValues) found = found || static_cast<float>(item.value) == truncated;
    if (!found) value.scalar[0] = static_cast<float>(input.enumValues[0].value);
  } else {
    const bool integer = IsSubstanceIntegerType(input.internalType);
    const bool clamp = (input.flags & SubstanceInput::kClamp) != 0;
    for (int c = 0; c < count; ++c) {
      float& v = value.scalar[c];
      if (integer) {
        // For values from zero up this rounds halves upward: 2.5 becomes 3.0 and stays 3. The
        // bounds are truncated as well, so a clamped value is still whole: a maximum of 7.9 limits
        // to 7.
        v = TruncateToInt(v + 0.5f);
        if (clamp) {
          const float lo = TruncateToInt(input.minimum), hi = TruncateToInt(input.maximum);
          if (v < lo) v = lo;
          else if (v > hi) v = hi;
        }
      } else if (clamp) {
        if (v < input.minimum) v = input.minimum;
        else if (v > input.maximum) v = input.maximum;
      }
    }
  }
  if (input.type == SubstanceInput::kTypeTexture) {
    if (!(input.value.texture == value.texture)) input.value.texture = value.texture;
    // Setting the same texture again counts as a change too, though SetupInputImages then keeps
    // the pixels already read.
    changed = true;
    SetupInputImages();
  } else {
    // Compared after normalising: with a clamped maximum of 1 and 1 stored, setting 5 changes
    // nothing and marks nothing.
    for (int c = 0; c < count; ++c) changed = changed || input.value.scalar[c] != value.scalar[c];
    if (changed) std::memcpy(input.value.scalar, value.scalar, sizeof(float) * count);
  }
  if (changed) {
    input.flags |= SubstanceInput::kChanged;
    // These two behaviours use the disk cache. The stale flag stops ProceduralMaterialCache from
    // reading files that belong to the old values and from writing new ones under the same hash.
    if (m_Data.m_LoadingBehavior == 4 || m_Data.m_LoadingBehavior == 5) {
      m_Data.m_Flags |= ProceduralMaterialData::kCacheStale | ProceduralMaterialData::kRegenerateAll;
      for (SubstanceInput& other : m_Data.m_Inputs) other.flags |= SubstanceInput::kDirty;
    }
  }
  if ((m_Data.m_Flags & ProceduralMaterialData::kConstSizeAndSeed) != 0 && IsConstantInput(input)) {
    // The link fixed this input: the next link leaves it variable. Relinking is the processing system's.
    m_Data.m_Flags &= ~ProceduralMaterialData::kConstSizeAndSeed;
    m_Data.m_Flags &= ~ProceduralMaterialData::kLinked;
    for (SubstanceInput& other : m_Data.m_Inputs) other.flags |= SubstanceInput::kDirty;
    m_Data.m_Flags |= ProceduralMaterialData::kRegenerateAll;
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ProceduralMaterial)

}  // namespace Orvex
