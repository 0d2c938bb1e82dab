#include "vm/Domain.h"

#include <cstring>

#include "gc/GarbageCollector.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/Thread.h"

namespace travik {
namespace vm {

namespace {
TravikDomain* g_Domain = nullptr;
}

TravikDomain* Domain::GetCurrent() {
  // Scanned fixed memory: the record holds the domain's managed objects.
  if (g_Domain == nullptr)
    g_Domain = static_cast<TravikDomain*>(gc::GarbageCollector::AllocateFixed(sizeof(TravikDomain), nullptr));
  return g_Domain;
}

TravikObject* Domain::CreateDefaultContext(TravikDomain* domain) {
  TravikClass* klass = Class::FromName(Image::GetCorlib(), "System.Runtime.Remoting.Contexts", "Context");
  if (klass == nullptr) return nullptr;
  TravikObject* context = Object::New(klass);
  int32_t ids[2] = {domain->domainId, 0};
  memcpy(Object::Unbox(context), ids, sizeof(ids));
  domain->defaultContext = context;
  return context;
}

void Domain::SetCurrentContext(TravikObject* context) {
  if (TravikThread* thread = Thread::Current()) thread->currentContext = context;
}

TravikObject* Domain::GetCurrentContext() {
  TravikThread* thread = Thread::Current();
  return thread != nullptr ? thread->currentContext : nullptr;
}

}  // namespace vm
}  // namespace travik
