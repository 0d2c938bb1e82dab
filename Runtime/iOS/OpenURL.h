#pragma once
// Hands an address to the system's opener, as scripts ask with Application.OpenURL. The address comes
// from script code and may come from downloaded data, so only web and mail addresses are opened, and the
// opener gets it as one argument of its own: it never passes through a shell.
#include <string_view>

// True for an address whose scheme (letters, digits, "+", "-", "." up to the first ":", compared without
// regard to case) is http, https or mailto, and that holds no NUL character.
bool IsOpenableURL(std::string_view url);

// Checks the address, then starts "xdg-open" (looked up on PATH) with the address as its only argument
// and returns at once. A refused address, or an opener that cannot be started, is logged as an error and
// gives false. The opener's exit is awaited on a thread of its own; an opener that fails is logged too.
bool OpenURL(std::string_view url);

// Waits until every opener started so far has exited and its failure, if any, has been logged.
void WaitForURLOpeners();
