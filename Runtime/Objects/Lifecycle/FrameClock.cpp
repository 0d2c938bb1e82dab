/*
 * Gives the inline clock accessors their single shared record.
 */
#include "Runtime/Objects/Lifecycle/FrameClock.h"

// Constant-initialized, so even static constructors elsewhere find it ready.
constinit FrameClock gFrameClock;
