// The cloud services' classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/ConnectSettings.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kCloudServicesClasses[] = {
    ImplementedClass<CloudWebServicesManager>(),
    ImplementedClass<OrvexAnalyticsManager>(),
    ImplementedClass<OrvexConnectSettings>(),
};

const ClassRegistrationUnit gCloudServicesClasses(kCloudServicesClasses);

}  // namespace
