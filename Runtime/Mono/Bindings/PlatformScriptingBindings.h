#pragma once
// The platform interface's script side: the display list handed to the managed Display class and its
// displays-updated callback run by the deferred events. Installed and removed with the managed runtime by
// this file's registration unit.
void ConnectPlatformInterfaceToScripting();
void DisconnectPlatformInterfaceFromScripting();
