#pragma once
// The runtime as the engine embeds it: flat functions, each forwarding to one runtime operation. Managed
// exceptions never leave these functions except through travik_raise_exception; the invoke and
// constructor calls hand them back through their exception slot.
#include <cstdint>

#include "TravikApiThreading.h"
#include "TravikRecords.h"

extern "C" {

void travik_set_data_dir(const char* path);
void travik_set_config_dir(const char* path);
void travik_set_commandline_arguments(int argc, const char* const* argv, const char* baseFolder);
// Starts the runtime with the root domain named `domainName`; a missing or damaged metadata file or core
// library ends the process with a message on the standard error.
void travik_init(const char* domainName);
void travik_shutdown(const char* unused);

const TravikImage* travik_get_corlib();
void* travik_domain_get();

TravikObject* travik_runtime_invoke(const MethodInfo* method, void* instance, void** args, TravikException** exception);
TravikObject* travik_runtime_invoke_array(const MethodInfo* method, void* instance, TravikObject** args, int count,
                                          TravikException** exception);
void travik_runtime_object_init(TravikObject* object);
void travik_runtime_object_init_exception(TravikObject* object, TravikException** exception);

TravikException* travik_exception_from_name_msg(const TravikImage* image, const char* namespaceName, const char* name,
                                                const char* message);
[[noreturn]] void travik_raise_exception(TravikException* exception);
void travik_unhandled_exception(TravikException* exception);

TravikThread* travik_thread_current();
TravikThread* travik_thread_attach(void* domain);
void travik_thread_detach(TravikThread* thread);
}
