#pragma once
// The frame loop of a player process for the multi-process network tests: a network manager in slot 13
// with one game object whose network view observes what the subject gives it, run frame by frame. It
// reports on its standard output, one line at a time: "port N" (server), "message NAME [ARGUMENT]" for
// the network script messages, "connected PLAYER SERVER BATCH..." (client), "recv HEX" for every state
// message it receives, "moved VALUES" after a command changed the subject and "applied VALUES" whenever
// the received state changed them (client), "call HEX" for every remote procedure call it receives and
// "buffered N" when the server's count of kept calls changes, and "views ID@X..." whenever the views of
// the network instances it holds change (allocated IDs in order, each with its position on the x axis).
// It takes commands on its standard input: the subject's own, "rpc MODE VALUE [TARGET]" (a client's
// call "Kick" to the view with the mode bits, a target player when given and an int), "instantiate X ID
// ID" (a client's instance of the prefab every player knows, a root and a child half a unit along x, at
// x with the two view IDs: made here, then the call to the server), "destroy ID" (the instance of the
// view destroyed here, then the call to the server), "remove" (every kept call) and "quit". The engine
// is brought up by the caller.
#include <functional>
#include <string>

class Component;
class GameObject;

namespace network_player_loop {

struct Subject {
  // The component the view observes, made on the inactive game object.
  std::function<Component*(GameObject&)> observe;
  // Applies one command line; false when the line is not one of the subject's.
  std::function<bool(const std::string&)> command;
  // The observed values as text, each after a space.
  std::function<std::string()> values;
};

// argument: "server", or the server's port for a client. The process's exit status.
int Run(const char* argument, const Subject& subject);

}  // namespace network_player_loop
