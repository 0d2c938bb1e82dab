#pragma once
// The engine's side of an exception that escaped managed code altogether: the unhandled-exception
// handler of the engine assembly logs it, then calls this.
//
// The runtime reports an exception to that handler only when it escaped a thread's entry: an exception a
// script throws inside an engine callback is caught where the engine invoked it and logged there, once.
// So on the main thread the process ends (exit status 1, after the log entries are written); on any
// other thread this returns and the thread ends as the runtime decides.
void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler();

// How the main thread's case ends the process; tests replace it to watch it happen. Null restores the
// default (flush the standard streams, then exit with status 1).
using UnhandledExceptionExit = void (*)();
void SetUnhandledExceptionExit(UnhandledExceptionExit exitFunction);
