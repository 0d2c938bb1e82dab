#pragma once
// The definitions of every back end in TransferBackEndList.h.
#include <type_traits>

#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Runtime/Serialize/TransferBackEndList.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

// A back end added to the list without its header stops the build here.
#define ORVEX_ASSERT_BACK_END_DEFINED(unused, BackEnd) \
  static_assert(sizeof(BackEnd) > 0, #BackEnd " is listed but its header is not included above");
ORVEX_TRANSFER_BACK_ENDS(ORVEX_ASSERT_BACK_END_DEFINED, )
#undef ORVEX_ASSERT_BACK_END_DEFINED

// True for the listed back ends only.
template <class TransferFunction>
inline constexpr bool kIsTransferBackEnd =
#define ORVEX_IS_BACK_END(unused, BackEnd) std::is_same_v<TransferFunction, BackEnd> ||
    ORVEX_TRANSFER_BACK_ENDS(ORVEX_IS_BACK_END, ) false;
#undef ORVEX_IS_BACK_END
