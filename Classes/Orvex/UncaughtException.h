#pragma once
// The process's last word on an exception nothing caught: the logger writes "Uncaught exception: <type>:
// <message>" and the call stack to standard error, then hands over to the handler that was installed
// before it (the runtime's default ends the process).
//
// Installed once at start-up, before anything else runs.

void OrvexInstallUncaughtExceptionHandler();
