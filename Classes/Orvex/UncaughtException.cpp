/*
 * Installs a terminate handler that logs the exception in flight and its call stack, then passes
 * control to the handler it replaced, kept in s_Previous.
 */
#include "Classes/Orvex/UncaughtException.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include <cxxabi.h>
#include <execinfo.h>

namespace {

std::terminate_handler s_Previous = nullptr;

// The demangled name is allocated with malloc, hence free, which accepts null; on failure the raw
// name is used.
std::string TypeName(const std::type_info* type) {
  if (type == nullptr) return "unknown";
  int status = 0;
  char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : type->name();
  std::free(readable);
  return name;
}

[[noreturn]] void LogUncaughtException() {
  std::exception_ptr current = std::current_exception();
  // Empty when terminate was called with no exception in flight; nothing is logged then.
  if (current) {
    std::string reason;
    // Rethrowing is the way to reach what(). For throw 42 the reason stays empty and the type
    // reads "int".
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      reason = error.what();
    } catch (...) {
    }
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string stack;
    if (char** symbols = backtrace_symbols(frames, count)) {
      for (int i = 0; i < count; ++i) (stack += symbols[i]) += '\n';
      std::free(symbols);
    }
    std::fprintf(stderr, "Uncaught exception: %s: %s\n%s", TypeName(abi::__cxa_current_exception_type()).c_str(),
                 reason.c_str(), stack.c_str());
    std::fflush(stderr);
  }
  if (s_Previous != nullptr) s_Previous();
  // Reached if no handler was kept or it returned.
  std::abort();
}

}  // namespace

void OrvexInstallUncaughtExceptionHandler() {
  // Installing twice keeps the first handler as the one handed over to, not the logger itself.
  if (std::get_terminate() == &LogUncaughtException) return;
  s_Previous = std::set_terminate(&LogUncaughtException);
}
