/*
 * Keeps the package's bytes and builds the shared package data from them on demand, dropping it
 * whenever the bytes change so that the next ask rebuilds it.
 */
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

namespace Orvex {

SubstanceArchive::SubstanceArchive(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

SubstanceArchive::~SubstanceArchive() { DropPackageData(); }

void SubstanceArchive::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  GetPackageData();
}

void SubstanceArchive::SetPackageBytes(std::vector<uint8_t> bytes) {
  m_PackageBytes = std::move(bytes);
  DropPackageData();
}

SubstancePackageData* SubstanceArchive::GetPackageData() {
  if (m_PackageData == nullptr) m_PackageData = new SubstancePackageData(m_PackageBytes);
  return m_PackageData;
}

void SubstanceArchive::DropPackageData() {
  if (m_PackageData == nullptr) return;
  // Gives up the archive's own reference only; materials and requests holding theirs keep the
  // data.
  m_PackageData->Release();
  m_PackageData = nullptr;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(SubstanceArchive)

}  // namespace Orvex
