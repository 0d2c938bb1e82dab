#pragma once
// A byte range of a file, as serialized data describes it (an audio clip's samples live in one). The
// range comes from a data file, so it is checked against the file before anything is read.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"

struct StreamedResource {
  EngineString m_Source;  // path of the file that holds the bytes
  uint64_t m_Offset = 0;
  uint64_t m_Size = 0;

  friend bool operator==(const StreamedResource&, const StreamedResource&) = default;

  static const char* GetTypeString() { return "StreamedResource"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Source, "m_Source");
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
  }
};

// True when [offset, offset + size) lies inside the source file; otherwise an error naming the file,
// the range and the file's length is reported.
bool IsStreamedResourceWithinFile(const StreamedResource& resource);

// Queues a read of the resource's bytes into buffer (at least m_Size bytes). A range outside its file
// is reported and the command fails at once (status 2) without a read; the answer says whether the
// command was queued.
bool RequestStreamedResourceRead(const StreamedResource& resource, void* buffer, AsyncReadCommand& command);
