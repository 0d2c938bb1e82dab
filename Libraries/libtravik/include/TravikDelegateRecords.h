#pragma once
// The fields of the class library's delegate and asynchronous-call classes that the runtime reads and
// writes, each in its class's storage order; the core library declares the classes with exactly these
// layouts.
#include <cstdint>

#include "TravikRecords.h"

// System.Delegate.
struct TravikDelegate : TravikObject {
  void* methodPointer;  // code of the target method
  void* invoker;        // the method's invoker
  TravikObject* target;  // null for a static method
  const MethodInfo* method;
};

// System.MonoAsyncCall: one asynchronous delegate call.
struct TravikAsyncCall : TravikObject {
  TravikObject* exception;  // what the call (or its callback) raised; set by the worker
  TravikObject* callback;   // an AsyncCallback delegate, or null
  TravikObject* state;
  TravikObject* result;
  TravikArray* outArguments;  // System.Object[] of the by-reference arguments, or null
};

// System.Runtime.Remoting.Messaging.AsyncResult.
struct TravikAsyncResult : TravikObject {
  TravikObject* state;
  TravikObject* waitHandle;  // a ManualResetEvent made on demand by EndInvoke
  TravikObject* asyncDelegate;
  intptr_t argumentHandle;  // a 32-bit GC handle to the argument array
  TravikAsyncCall* call;
  uint8_t completed;
  uint8_t endInvokeCalled;
};

// System.Net.Sockets.Socket/SocketAsyncResult.
struct TravikSocketAsyncResult : TravikObject {
  intptr_t handle;  // low 32 bits: the class library's socket handle
  TravikArray* buffer;
  int32_t offset;
  int32_t size;
  int32_t socketFlags;
  int32_t transferred;
  uint8_t blocking;
  int32_t error;
  int32_t operation;
  TravikAsyncResult* asyncResult;
};
