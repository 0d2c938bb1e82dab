// The networking classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kNetworkClasses[] = {
    ImplementedClass<NetworkView>({}, {.initialization = &NetworkView::InitializeClass}),
    ImplementedClass<NetworkManager>(),
    ImplementedClass<MasterServerInterface>(),
};

const ClassRegistrationUnit gNetworkClasses(kNetworkClasses);

}  // namespace
