#pragma once
// Fills the director's script-playable hooks when the managed runtime starts, and empties them again.
void ConnectDirectorToScripting();
void DisconnectDirectorFromScripting();
