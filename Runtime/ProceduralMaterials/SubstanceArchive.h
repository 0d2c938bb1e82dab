#pragma once
// A procedural package: the graph assembly its materials are generated from. Stored as its name, then
// "m_PackageData" (the assembly's bytes, aligned after). At load (or at the first ask, whichever of the
// archive and a material set up first), the bytes become the package data that its materials and their generation requests hold
// (reference counted: a material, or a request in flight, keeps it alive past the archive).
#include <cstdint>
#include <vector>

#include "Runtime/Objects/NamedObject.h"

class SubstancePackageData;

namespace Orvex {

class SubstanceArchive : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDSubstanceArchive;

  SubstanceArchive(MemLabel label, CreationMode mode);
  ~SubstanceArchive() override;

  int GetClassID() const override { return kClassIDSubstanceArchive; }
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The assembly; package data made from earlier bytes stays with those who hold it.
  void SetPackageBytes(std::vector<uint8_t> bytes);
  const std::vector<uint8_t>& GetPackageBytes() const { return m_PackageBytes; }
  // The archive's own reference: a holder takes one of its own (Retain).
  SubstancePackageData* GetPackageData();

 private:
  void DropPackageData();
  std::vector<uint8_t> m_PackageBytes;
  SubstancePackageData* m_PackageData = nullptr;
};

template <class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  // Bytes read again make new package data; what was made of the old stays with those who hold it.
  if constexpr (TransferFunction::IsReading()) DropPackageData();
  transfer.Transfer(m_PackageBytes, "m_PackageData");
  transfer.Align();
}

}  // namespace Orvex
