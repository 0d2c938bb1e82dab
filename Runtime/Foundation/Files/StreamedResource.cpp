/*
 * Checks a resource's byte range against the current length of its source file and queues an
 * asynchronous read only if the range fits. The check runs on the calling thread at request time,
 * and a refusal shows both in the return value and in the command's status.
 */
#include "Runtime/Foundation/Files/StreamedResource.h"

#include <cinttypes>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Files/PathFunctions.h"

bool IsStreamedResourceWithinFile(const StreamedResource& resource) {
  // A missing file and an empty one both have length 0; only the second can hold an empty range.
  if (!FileExists(resource.m_Source.c_str())) {
    const EngineString message = FormatString("Could not open file %s for read", resource.m_Source.c_str());
    ORVEX_LOG_ERROR(message.c_str());
    return false;
  }
  // For a 100-byte file, offset 90 with size 20 fails because only 10 bytes remain, while offset
  // 100 with size 0 passes.
  const uint64_t fileLength = GetFileLength(resource.m_Source.c_str());
  // Written so that no sum can wrap around.
  if (resource.m_Offset <= fileLength && resource.m_Size <= fileLength - resource.m_Offset) return true;
  const EngineString message =
      FormatString("Streamed resource range (offset %" PRIu64 ", size %" PRIu64
                   ") runs past the end of its file '%s' (%" PRIu64 " bytes); nothing was read.",
                   resource.m_Offset, resource.m_Size, resource.m_Source.c_str(), fileLength);
  ORVEX_LOG_ERROR(message.c_str());
  return false;
}

bool RequestStreamedResourceRead(const StreamedResource& resource, void* buffer, AsyncReadCommand& command) {
  command.path.assign(resource.m_Source.c_str(), resource.m_Source.size());
  command.offset = resource.m_Offset;
  command.size = resource.m_Size;
  command.buffer = buffer;
  command.kind = kAsyncReadBytes;
  if (!IsStreamedResourceWithinFile(resource)) {
    // The release store makes the fields written above visible to a thread that reads this status
    // with acquire order.
    command.status.store(kAsyncReadFailed, std::memory_order_release);
    return false;
  }
  return AsyncReadRequest(command);
}
