/*
 * Keeps a mutex-guarded map from class names to service pointers; registering a name again
 * replaces its service, and the map owns none of them.
 */
#include "Platform/Kit/GameKit.h"

#include <map>
#include <mutex>

namespace {

std::mutex gClassesMutex;
std::map<std::string, KitGameKit*>& Classes() {
  static std::map<std::string, KitGameKit*> classes;
  return classes;
}

}  // namespace

void KitRegisterGameKitClass(const char* className, KitGameKit* service) {
  std::lock_guard<std::mutex> lock(gClassesMutex);
  if (service == nullptr)
    Classes().erase(className);
  else
    Classes()[className] = service;
}

KitGameKit* KitGameKitClassFromString(const char* className) {
  std::lock_guard<std::mutex> lock(gClassesMutex);
  auto found = Classes().find(className);
  // The lock ends with the lookup, so the service must outlive the caller's use.
  return found == Classes().end() ? nullptr : found->second;
}
