#include <clocale>

#include "TravikApi.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Runtime.h"
#include "vm/Thread.h"

using travik::vm::Runtime;

extern "C" {

void travik_set_data_dir(const char* path) { Runtime::SetDataDir(path); }
void travik_set_config_dir(const char* path) { Runtime::SetConfigDir(path); }
void travik_set_commandline_arguments(int argc, const char* const* argv, const char*) { Runtime::SetCommandLine(argc, argv); }

void travik_init(const char* domainName) {
  setlocale(LC_ALL, "");
  Runtime::Init(domainName, "v2.0.50727");
}

void travik_shutdown(const char*) { Runtime::Shutdown(); }

const TravikImage* travik_get_corlib() { return travik::vm::Image::GetCorlib(); }
void* travik_domain_get() { return travik::vm::Domain::GetCurrent(); }

TravikObject* travik_runtime_invoke(const MethodInfo* method, void* instance, void** args, TravikException** exception) {
  return Runtime::Invoke(method, instance, args, exception);
}

TravikObject* travik_runtime_invoke_array(const MethodInfo* method, void* instance, TravikObject** args, int count,
                                          TravikException** exception) {
  return Runtime::InvokeArray(method, instance, args, count, exception);
}

void travik_runtime_object_init(TravikObject* object) { Runtime::ObjectInit(object); }
void travik_runtime_object_init_exception(TravikObject* object, TravikException** exception) {
  Runtime::ObjectInitException(object, exception);
}

TravikException* travik_exception_from_name_msg(const TravikImage* image, const char* namespaceName, const char* name,
                                                const char* message) {
  return travik::vm::Exception::FromNameMsg(image, namespaceName, name, message);
}

void travik_raise_exception(TravikException* exception) { travik::vm::Exception::Raise(exception); }
void travik_unhandled_exception(TravikException* exception) { Runtime::UnhandledException(exception); }

TravikThread* travik_thread_current() { return travik::vm::Thread::Current(); }
TravikThread* travik_thread_attach(void* domain) {
  return travik::vm::Thread::Attach(static_cast<travik::vm::TravikDomain*>(domain));
}
void travik_thread_detach(TravikThread* thread) { travik::vm::Thread::Detach(thread); }
}
