#pragma once
// What each of an object's transfer entries does with its back end. A listed back end runs the class's
// Transfer template as it is, except the two type-tree back ends, which wrap it in a root node named
// "Base" and typed with the class's registered name.
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/TransferBackEnds.h"

template <class T, class TransferFunction>
  requires kIsTransferBackEnd<TransferFunction>
void RunObjectTransfer(T& object, TransferFunction& transfer) {
  object.Transfer(transfer);
}

template <class T>
void RunObjectTransfer(T& object, TypeTreeGenerator& transfer) {
  transfer.BeginTransfer("Base", object.GetClassName(), &object, 0);
  object.Transfer(transfer);
  transfer.EndTransfer();
}

// Not stored: the stored data has no root of that name; stored as another type: only a converter can
// read it; otherwise the class reads its fields.
template <class T>
void RunObjectTransfer(T& object, TypeTreeMatchingReader& transfer) {
  TypeConverter converter = nullptr;
  const FieldMatch result = transfer.BeginTransfer("Base", object.GetClassName(), &converter, true);
  if (result == kFieldNotStored) return;
  if (result == kFieldStoredAsOtherType) {
    if (converter != nullptr) converter(&object, transfer);
  } else {
    object.Transfer(transfer);
  }
  transfer.EndTransfer();
}
