/*
 * Keeps one hook table, all null before any constructor runs.
 */
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"

PlayerLoopCallbacks& GetPlayerLoopCallbacks() {
  static constinit PlayerLoopCallbacks callbacks{};
  return callbacks;
}
