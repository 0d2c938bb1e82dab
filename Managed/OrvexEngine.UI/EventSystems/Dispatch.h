#pragma once
// The dispatcher's Execute for one handler kind, for the event system and the input modules' bodies,
// which send each kind through its function.
#include "OrvexEngine.UI.h"
#include "TravikApi.h"

namespace orvex_engine::ui {

// Execute of the kind's interface on the target with the record and the kind's function.
bool ExecuteKind(TravikClass* handlerInterface, OrvexEngine_GameObject_o* target, OrvexEngine_EventSystems_BaseEventData_o* eventData,
                 void* function);
// ExecuteHierarchy of the kind's interface from root: the object that handled it, or null.
OrvexEngine_GameObject_o* ExecuteHierarchyKind(TravikClass* handlerInterface, OrvexEngine_GameObject_o* root,
                                               OrvexEngine_EventSystems_BaseEventData_o* eventData, void* function);
// GetEventHandler of the interface for root: the nearest object up from root with a handler, or null.
OrvexEngine_GameObject_o* EventHandlerOf(TravikClass* handlerInterface, OrvexEngine_GameObject_o* root);

}  // namespace orvex_engine::ui
