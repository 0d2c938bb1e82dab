// GC handles, native memory, the unsupported remoting entry points, the random-number provider and the
// domain calls this runtime does not provide.
#include "icalls/mscorlib/System.Runtime.InteropServices/GCHandle.h"
#include "icalls/mscorlib/System.Runtime.Remoting/RemotingServices.h"
#include "icalls/mscorlib/System.Security.Cryptography/RNGCryptoServiceProvider.h"
#include "icalls/mscorlib/System/AppDomain.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace interop = travik::icalls::mscorlib::System::Runtime::InteropServices;
namespace remoting = travik::icalls::mscorlib::System::Runtime::Remoting;
using travik::icalls::mscorlib::System::AppDomain;
using travik::icalls::mscorlib::System::Security::Cryptography::RNGCryptoServiceProvider;

namespace {

void* Pointer(intptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

bool System_Runtime_InteropServices_GCHandle_CheckCurrentDomain(TravikObject*, int32_t handle, const MethodInfo*) {
  return interop::GCHandle::CheckCurrentDomain(handle);
}
void System_Runtime_InteropServices_GCHandle_FreeHandle(TravikObject*, int32_t handle, const MethodInfo*) {
  interop::GCHandle::FreeHandle(handle);
}
TravikObject* System_Runtime_InteropServices_GCHandle_GetTarget(TravikObject*, int32_t handle, const MethodInfo*) {
  return interop::GCHandle::GetTarget(handle);
}
int32_t System_Runtime_InteropServices_GCHandle_GetTargetHandle(TravikObject*, TravikObject* obj, int32_t handle,
                                                                int32_t type, const MethodInfo*) {
  return interop::GCHandle::GetTargetHandle(obj, handle, type);
}
intptr_t System_Runtime_InteropServices_GCHandle_GetAddrOfPinnedObject(TravikObject*, int32_t handle, const MethodInfo*) {
  return interop::GCHandle::GetAddrOfPinnedObject(handle);
}

intptr_t System_Runtime_InteropServices_Marshal_AllocHGlobal(TravikObject*, intptr_t cb, const MethodInfo*) {
  return reinterpret_cast<intptr_t>(interop::Marshal::AllocHGlobal(cb));
}
void System_Runtime_InteropServices_Marshal_FreeHGlobal(TravikObject*, intptr_t hglobal, const MethodInfo*) {
  interop::Marshal::FreeHGlobal(Pointer(hglobal));
}
void System_Runtime_InteropServices_Marshal_copy_from_unmanaged(TravikObject*, intptr_t source, int32_t startIndex,
                                                                System_Array_o* destination, int32_t length,
                                                                const MethodInfo*) {
  interop::Marshal::copy_from_unmanaged(Pointer(source), startIndex, reinterpret_cast<TravikArray*>(destination), length);
}
void System_Runtime_InteropServices_Marshal_copy_to_unmanaged(TravikObject*, System_Array_o* source, int32_t startIndex,
                                                              intptr_t destination, int32_t length, const MethodInfo*) {
  interop::Marshal::copy_to_unmanaged(reinterpret_cast<TravikArray*>(source), startIndex, Pointer(destination), length);
}
TravikString* System_Runtime_InteropServices_Marshal_PtrToStringAnsi(TravikObject*, intptr_t ptr, const MethodInfo*) {
  return interop::Marshal::PtrToStringAnsi(static_cast<const char*>(Pointer(ptr)));
}
uint8_t System_Runtime_InteropServices_Marshal_ReadByte(TravikObject*, intptr_t ptr, int32_t ofs, const MethodInfo*) {
  return interop::Marshal::ReadByte(Pointer(ptr), ofs);
}
int16_t System_Runtime_InteropServices_Marshal_ReadInt16(TravikObject*, intptr_t ptr, int32_t ofs, const MethodInfo*) {
  return interop::Marshal::ReadInt16(Pointer(ptr), ofs);
}
int32_t System_Runtime_InteropServices_Marshal_ReadInt32(TravikObject*, intptr_t ptr, int32_t ofs, const MethodInfo*) {
  return interop::Marshal::ReadInt32(Pointer(ptr), ofs);
}
void System_Runtime_InteropServices_Marshal_WriteByte(TravikObject*, intptr_t ptr, int32_t ofs, uint8_t val, const MethodInfo*) {
  interop::Marshal::WriteByte(Pointer(ptr), ofs, val);
}
void System_Runtime_InteropServices_Marshal_WriteInt16(TravikObject*, intptr_t ptr, int32_t ofs, int16_t val, const MethodInfo*) {
  interop::Marshal::WriteInt16(Pointer(ptr), ofs, val);
}
void System_Runtime_InteropServices_Marshal_WriteInt32(TravikObject*, intptr_t ptr, int32_t ofs, int32_t val, const MethodInfo*) {
  interop::Marshal::WriteInt32(Pointer(ptr), ofs, val);
}
void System_Runtime_InteropServices_Marshal_WriteInt64(TravikObject*, intptr_t ptr, int32_t ofs, int64_t val, const MethodInfo*) {
  interop::Marshal::WriteInt64(Pointer(ptr), ofs, val);
}

bool System_Runtime_Remoting_RemotingServices_IsTransparentProxy(TravikObject*, TravikObject* proxy, const MethodInfo*) {
  return remoting::RemotingServices::IsTransparentProxy(proxy);
}
TravikObject* System_Runtime_Remoting_RemotingServices_GetVirtualMethod(TravikObject*, TravikObject*, TravikObject*,
                                                                        const MethodInfo*) {
  remoting::RemotingServices::GetVirtualMethod();
}
void System_Runtime_Remoting_Activation_ActivationServices_EnableProxyActivation(TravikObject*, TravikObject*, bool,
                                                                                 const MethodInfo*) {
  remoting::Activation::ActivationServices::EnableProxyActivation();
}
TravikObject* System_Runtime_Remoting_Proxies_RealProxy_InternalGetTransparentProxy(
    System_Runtime_Remoting_Proxies_RealProxy_o*, TravikString*, const MethodInfo*) {
  remoting::Proxies::RealProxy::InternalGetTransparentProxy();
}
TravikObject* System_Runtime_Remoting_Proxies_RealProxy_InternalGetProxyType(TravikObject*, TravikObject*, const MethodInfo*) {
  remoting::Proxies::RealProxy::InternalGetProxyType();
}

void System_Security_Cryptography_RNGCryptoServiceProvider_ctor(System_Security_Cryptography_RNGCryptoServiceProvider_o* self,
                                                                const MethodInfo*) {
  RNGCryptoServiceProvider::RngOpen();
  self->_handle = reinterpret_cast<intptr_t>(RNGCryptoServiceProvider::RngInitialize(nullptr));
}
void System_Security_Cryptography_RNGCryptoServiceProvider_GetBytes(System_Security_Cryptography_RNGCryptoServiceProvider_o* self,
                                                                    TravikArray* data, const MethodInfo*) {
  if (data == nullptr) travik::vm::Exception::RaiseArgumentNullException("data");
  void* provider = RNGCryptoServiceProvider::RngGetBytes(Pointer(self->_handle), data);
  // Reporting success with unfilled bytes would hand out predictable "random" data.
  if (provider == nullptr)
    travik::vm::Exception::RaiseInvalidOperationException("The random-number device could not be read.");
  self->_handle = reinterpret_cast<intptr_t>(provider);
}
bool System_Security_Cryptography_RNGCryptoServiceProvider_RngOpen(TravikObject*, const MethodInfo*) {
  return RNGCryptoServiceProvider::RngOpen();
}
intptr_t System_Security_Cryptography_RNGCryptoServiceProvider_RngInitialize(TravikObject*, TravikArray* seed,
                                                                             const MethodInfo*) {
  return reinterpret_cast<intptr_t>(RNGCryptoServiceProvider::RngInitialize(seed));
}
intptr_t System_Security_Cryptography_RNGCryptoServiceProvider_RngGetBytes(TravikObject*, intptr_t handle, TravikArray* data,
                                                                           const MethodInfo*) {
  return reinterpret_cast<intptr_t>(RNGCryptoServiceProvider::RngGetBytes(Pointer(handle), data));
}
void System_Security_Cryptography_RNGCryptoServiceProvider_RngClose(TravikObject*, intptr_t handle, const MethodInfo*) {
  RNGCryptoServiceProvider::RngClose(Pointer(handle));
}

TravikString* System_AppDomain_InternalGetProcessGuid(TravikObject*, TravikString*, const MethodInfo*) {
  AppDomain::InternalGetProcessGuid();
}
System_Runtime_Remoting_Contexts_Context_o* System_AppDomain_InternalSetContext(TravikObject*,
                                                                               System_Runtime_Remoting_Contexts_Context_o*,
                                                                               const MethodInfo*) {
  AppDomain::InternalSetContext();
}
TravikObject* System_AppDomain_LoadAssemblyRaw(System_AppDomain_o*, TravikArray*, TravikArray*, TravikObject*, bool,
                                               const MethodInfo*) {
  AppDomain::LoadAssemblyRaw();
}

TravikString* System_AppDomain_getFriendlyName(System_AppDomain_o* self, const MethodInfo*) {
  return AppDomain::getFriendlyName(self);
}
System_Runtime_Remoting_Contexts_Context_o* System_AppDomain_InternalGetContext(TravikObject*, const MethodInfo*) {
  return reinterpret_cast<System_Runtime_Remoting_Contexts_Context_o*>(AppDomain::InternalGetContext());
}
System_Runtime_Remoting_Contexts_Context_o* System_AppDomain_InternalGetDefaultContext(TravikObject*, const MethodInfo*) {
  return reinterpret_cast<System_Runtime_Remoting_Contexts_Context_o*>(AppDomain::InternalGetDefaultContext());
}
TravikString* System_AppDomain_get_FriendlyName(System_AppDomain_o* self, const MethodInfo*) {
  return AppDomain::getFriendlyName(self);
}

using travik::icalls::mscorlib::System::SecurityOff;

bool System_Security_SecurityManager_get_SecurityEnabled(TravikObject*, const MethodInfo*) {
  return SecurityOff::get_SecurityEnabled();
}
intptr_t System_Security_Principal_WindowsIdentity_GetCurrentToken(TravikObject*, const MethodInfo*) {
  return SecurityOff::GetCurrentToken();
}
TravikString* System_Security_Principal_WindowsIdentity_GetTokenName(TravikObject*, intptr_t, const MethodInfo*) {
  return nullptr;
}
TravikArray* System_Security_Principal_WindowsIdentity__GetRoles(TravikObject*, intptr_t, const MethodInfo*) {
  return nullptr;
}
TravikString* Mono_Runtime_GetDisplayName(TravikObject*, const MethodInfo*) { return SecurityOff::GetDisplayName(); }
bool Mono_Security_Cryptography_KeyPairPersistence_CanSecure(TravikObject*, TravikString* root, const MethodInfo*) {
  return SecurityOff::KeyStoreNeverSecured(root);
}
bool Mono_Security_Cryptography_KeyPairPersistence_IsMachineProtected(TravikObject*, TravikString* path, const MethodInfo*) {
  return SecurityOff::KeyStoreNeverSecured(path);
}
bool Mono_Security_Cryptography_KeyPairPersistence_IsUserProtected(TravikObject*, TravikString* path, const MethodInfo*) {
  return SecurityOff::KeyStoreNeverSecured(path);
}
bool Mono_Security_Cryptography_KeyPairPersistence_ProtectMachine(TravikObject*, TravikString* path, const MethodInfo*) {
  return SecurityOff::KeyStoreNeverSecured(path);
}
bool Mono_Security_Cryptography_KeyPairPersistence_ProtectUser(TravikObject*, TravikString* path, const MethodInfo*) {
  return SecurityOff::KeyStoreNeverSecured(path);
}

void System_Runtime_InteropServices_UnmanagedFunctionPointerAttribute_ctor(
    System_Runtime_InteropServices_UnmanagedFunctionPointerAttribute_o* self, int32_t callingConvention, const MethodInfo*) {
  System_Attribute_ctor(reinterpret_cast<System_Attribute_o*>(self), nullptr);
  self->m_callingConvention = callingConvention;
}
