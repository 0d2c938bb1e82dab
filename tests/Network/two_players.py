"""Two players in separate processes on 127.0.0.1, then a third: a server and a client connect, the
client reports its player index and batches and gets "OnConnectedToServer", and transforms moved on the
server reach the client frame by frame. Every state message the client receives is decoded with
net_model.py's own delta reading and must give exactly the values the client then applies; a third
player joins late and gets the initial state (128) first.

With --script, the players' views observe a script whose OnSerializeNetworkView packs an int, a bool, a
string and a vector; values set on the server reach the client's script the same way.

  two_players.py [--script] TEST_PROGRAM
Prints "ok" and exits 0, or exits 1 with what failed.
"""
import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_model  # noqa: E402

# Generous: the machine may be loaded. Everything waits on what the players report, never on time.
DEADLINE_SECONDS = 60.0


# The values a view of each kind carries, in order.
TRANSFORM_KINDS = ["float"] * 10
SCRIPT_KINDS = ["int", "bool", "string", "float", "float", "float"]


class Player:
    def __init__(self, program, argument, name, job="network_player"):
        env = dict(os.environ)
        env["ORVEX_TEST_CHILD_JOB"] = job
        env["ORVEX_TEST_CHILD_ARGUMENT"] = argument
        self.name = name
        self.process = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.seen = []
        self.errors = []
        threading.Thread(target=self._pump, args=(self.process.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._pump_errors, daemon=True).start()

    @staticmethod
    def _pump(stream, into):
        for line in stream:
            into.put(line.rstrip("\n"))
        into.put(None)

    def _pump_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\n"))

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def wait_for(self, predicate, what, deadline):
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%s: timed out waiting for %s; last lines %s; errors %s"
                                     % (self.name, what, self.seen[-8:], self.errors[-8:]))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("%s ended waiting for %s; last lines %s; errors %s"
                                     % (self.name, what, self.seen[-8:], self.errors[-8:]))
            self.seen.append(line)
            result = predicate(line)
            if result:
                return result

    def stop(self):
        try:
            self.send("quit")
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Receiver:
    """A client as the model sees it: decodes every "recv" line with its own image and checks the
    "applied" line that follows the message's effect."""

    def __init__(self, player, kinds):
        self.player = player
        self.kinds = kinds
        self.image = None
        self.ids = []
        self.expected = None

    def handle(self, line):
        if line.startswith("recv "):
            data = bytes.fromhex(line[5:])
            identifier = net_model.read_state(data, [], None)[0]
            if identifier == 128:
                # The initial state is coded against an empty image.
                previous = [net_model.parse_previous(kind, None) for kind in self.kinds]
            elif self.image is None:
                raise AssertionError("%s: update before any initial state" % self.player.name)
            else:
                previous = self.image
            _, send_time, view, values = net_model.read_state(data, self.kinds, previous)
            if view != (0, 1, 1):
                raise AssertionError("%s: state for view %s" % (self.player.name, view))
            if send_time is None:
                raise AssertionError("%s: state message without its send time" % self.player.name)
            self.ids.append(identifier)
            self.image = values
            self.expected = " ".join(net_model.value_text(kind, v) for kind, v in zip(self.kinds, values))
            return None
        if line.startswith("applied "):
            if self.expected is not None and line[8:] != self.expected:
                raise AssertionError("%s applied %s, the model decoded %s" % (self.player.name, line[8:],
                                                                            self.expected))
            return line[8:]
        return None


def applied(receiver, check):
    return lambda l: (lambda a: a is not None and check(a.split()))(receiver.handle(l))


def connect_client(program, port, name, kinds, job):
    """Starts a client and waits for its player ID: (player, receiver, fields, got the message)."""
    client = Player(program, str(port), name, job)
    receiver = Receiver(client, kinds)
    got_message = []

    def connected(line):
        if line == "message OnConnectedToServer":
            got_message.append(True)
        if line.startswith("connected "):
            return line.split()[1:]
        receiver.handle(line)
        return None

    return client, receiver, connected, got_message


def main(program):
    deadline = time.monotonic() + DEADLINE_SECONDS
    players = []
    try:
        server = Player(program, "server", "server")
        players.append(server)
        port = server.wait_for(lambda l: l.startswith("port ") and int(l.split()[1]), "its port", deadline)

        client, receiver, connected, got_message = connect_client(program, port, "client", TRANSFORM_KINDS,
                                                                   "network_player")
        players.append(client)
        fields = client.wait_for(connected, "its player ID", deadline)
        if fields != ["1", "0", "0", "1"]:
            raise AssertionError("client: player, server and batches %s, expected 1 0 0 1" % fields)
        if not got_message:
            raise AssertionError("client: no OnConnectedToServer before its player ID")
        server.wait_for(lambda l: l == "message OnPlayerConnected 1", "OnPlayerConnected 1", deadline)

        for x, y, z in [(1.0, 2.0, 3.0), (1.0, 2.5, 3.0), (-4.0, 2.5, 0.125)]:
            server.send("move %r %r %r" % (x, y, z))
            want = server.wait_for(lambda l: l.startswith("moved ") and l.split()[1:4], "the move", deadline)
            client.wait_for(applied(receiver, lambda v: v[:3] == want), "the position %s" % want, deadline)
        # A move below the position threshold is not sent: with the rotation that follows, the client
        # still has the last sent position.
        server.send("move -4 2.5 0.125001")
        server.wait_for(lambda l: l.startswith("moved "), "the small move", deadline)
        server.send("rotate 0 0.70710677 0 0.70710677")
        turned = server.wait_for(lambda l: l.startswith("moved ") and l.split()[4:8], "the rotation", deadline)
        client.wait_for(applied(receiver, lambda v: v[3:7] == turned), "the rotation", deadline)
        if client.seen[-1].split()[1:4] != ["-4", "2.5", "0.125"]:
            raise AssertionError("client: position after the small move %s" % client.seen[-1])
        if receiver.ids[0] != 128 or 128 in receiver.ids[1:] or 127 not in receiver.ids:
            raise AssertionError("client: state messages %s, expected 128 first, then 127" % receiver.ids)

        third = Player(program, str(port), "third")
        players.append(third)
        late = Receiver(third, TRANSFORM_KINDS)
        fields = third.wait_for(lambda l: late.handle(l) or (l.startswith("connected ") and l.split()[1:]),
                                "its player ID", deadline)
        if fields[:2] != ["2", "0"]:
            raise AssertionError("third: player and server %s, expected 2 0" % fields)
        third.wait_for(applied(late, lambda v: v[3:7] == turned), "the server's current state", deadline)
        if late.ids[0] != 128:
            raise AssertionError("third: first state message %d, expected 128" % late.ids[0])
    finally:
        for player in reversed(players):
            player.stop()
    print("ok")
    return 0


# What the server's script is set to, one frame after another: each row changes one kind of value (the
# count, the flag, the label, the vector), so every update carries a different set of changed bits.
SCRIPT_STEPS = [
    ["42", "1", "kick-off", "1.5", "-2", "0.25"],
    ["43", "1", "kick-off", "1.5", "-2", "0.25"],
    ["43", "0", "kick-off", "1.5", "-2", "0.25"],
    ["43", "0", "half-time", "1.5", "-2", "0.25"],
    ["43", "0", "half-time", "1.5", "-7.75", "0.25"],
    ["-1", "1", "full-time", "0", "0", "0"],
]


def main_script(program):
    job = "network_script_player"
    deadline = time.monotonic() + DEADLINE_SECONDS
    players = []
    try:
        server = Player(program, "server", "server", job)
        players.append(server)
        port = server.wait_for(lambda l: l.startswith("port ") and int(l.split()[1]), "its port", deadline)
        client, receiver, connected, _ = connect_client(program, port, "client", SCRIPT_KINDS, job)
        players.append(client)
        fields = client.wait_for(connected, "its player ID", deadline)
        if fields != ["1", "0", "0", "1"]:
            raise AssertionError("client: player, server and batches %s, expected 1 0 0 1" % fields)
        for step in SCRIPT_STEPS:
            server.send("set " + " ".join(step))
            want = server.wait_for(lambda l: l.startswith("moved ") and l.split()[1:], "the values", deadline)
            if want != step:
                raise AssertionError("server: script values %s after setting %s" % (want, step))
            client.wait_for(applied(receiver, lambda v: v == want), "the values %s" % want, deadline)
        if receiver.ids[0] != 128 or 128 in receiver.ids[1:] or 127 not in receiver.ids:
            raise AssertionError("client: state messages %s, expected 128 first, then 127" % receiver.ids)

        third = Player(program, str(port), "third", job)
        players.append(third)
        late = Receiver(third, SCRIPT_KINDS)
        fields = third.wait_for(lambda l: late.handle(l) or (l.startswith("connected ") and l.split()[1:]),
                                "its player ID", deadline)
        if fields[:2] != ["2", "0"]:
            raise AssertionError("third: player and server %s, expected 2 0" % fields)
        third.wait_for(applied(late, lambda v: v == SCRIPT_STEPS[-1]), "the server's current values", deadline)
        if late.ids[0] != 128:
            raise AssertionError("third: first state message %d, expected 128" % late.ids[0])
    finally:
        for player in reversed(players):
            player.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    try:
        if sys.argv[1] == "--script":
            sys.exit(main_script(sys.argv[2]))
        sys.exit(main(sys.argv[1]))
    except AssertionError as failure:
        print(failure)
        sys.exit(1)
