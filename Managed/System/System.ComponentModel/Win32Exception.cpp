// Win32 error messages, the stopwatch's time stamp and the socket exception that carries a Winsock code.
#include "System.h"
#include "icalls/System/System.ComponentModel/Win32Exception.h"
#include "icalls/System/System.Diagnostics/Stopwatch.h"

using travik::icalls::System::System::ComponentModel::Win32Exception;

// Turns Win32 error codes into exceptions and messages, and reads the stopwatch's clock. Message
// lookup and clock go straight to the runtime's internal calls. The socket exception builds on the
// Win32 one, so its code and text are set by the same constructor.
TravikString* System_ComponentModel_Win32Exception_W32ErrorMessage(TravikObject*, int32_t error_code, const MethodInfo*) {
  return Win32Exception::W32ErrorMessage(error_code);
}

void System_ComponentModel_Win32Exception_ctor(System_ComponentModel_Win32Exception_o* self, int32_t error,
                                               const MethodInfo*) {
  // The base constructor runs first, so the message assigned below stands whatever that
  // constructor left in the field.
  System_Exception_ctor(self, nullptr);
  // The number is kept beside the text, because callers read it back through get_NativeErrorCode.
  self->native_error_code = error;
  self->message = Win32Exception::W32ErrorMessage(error);
}

int32_t System_ComponentModel_Win32Exception_get_NativeErrorCode(System_ComponentModel_Win32Exception_o* self,
                                                                  const MethodInfo*) {
  return self->native_error_code;
}

int64_t System_Diagnostics_Stopwatch_GetTimestamp(TravikObject*, const MethodInfo*) {
  return travik::icalls::System::System::Diagnostics::Stopwatch::GetTimestamp();
}

// The code comes from an engine-style internal call that nothing registers, so this raises
// System.MissingMethodException naming it.
void System_Net_Sockets_SocketException_ctor(System_Net_Sockets_SocketException_o* self, const MethodInfo*) {
  System_ComponentModel_Win32Exception_ctor(self, System_Net_Sockets_SocketException_WSAGetLastError_internal(nullptr, nullptr),
                                            nullptr);
}

void System_Net_Sockets_SocketException_ctor_Int32(System_Net_Sockets_SocketException_o* self, int32_t error,
                                                   const MethodInfo*) {
  // A known code needs no lookup of the last error; the base constructor stores it and finds its
  // text.
  System_ComponentModel_Win32Exception_ctor(self, error, nullptr);
}
