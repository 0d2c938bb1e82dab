"""Remote procedure calls among players in separate processes on 127.0.0.1: a server and two clients,
then two later joiners. The clients call one procedure with every target mode; each call every player
reports is decoded here (the kit's call: the send time, 11, the name, the bit count, then the view ID,
the mode bits, the target and the int argument) and the calls each player got are checked against this
script's own model of the server's routing: to the others and to everybody by the senders' order,
buffered calls kept for joiners (sent with the time of their join), the server's own calls kept but not
forwarded, a call for one player relayed to it alone without its target, and the kept calls removed on
a client's request.

  rpc_players.py TEST_PROGRAM
Prints "ok" and exits 0, or exits 1 with what failed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_model  # noqa: E402
from two_players import Player, DEADLINE_SECONDS  # noqa: E402

SERVER, OTHERS, ALL, PLAYER = 0, 1, 2, 3
BUFFERED = 4


def decode_call(hex_text):
    """(send time, name, view, mode, target or None, argument) of a call line."""
    reader = net_model.BitReader(bytes.fromhex(hex_text))
    first = reader.read_uint(8)
    send_time = None
    if first == 27:
        send_time = reader.read_uint(64)
        first = reader.read_uint(8)
    if first != 11:
        raise AssertionError("a call line without the call identifier: %s" % hex_text)
    name = reader.read_string()
    bits = reader.read_uint(32)
    start = reader.bit
    view = reader.read_view_id()
    mode = reader.read_uint(3)
    target = None
    if mode & 3 == PLAYER:
        if reader.read_bit():
            target = net_model.read_value(reader, "int")
    argument = net_model.read_value(reader, "int")
    if reader.bit - start > bits:
        raise AssertionError("a call read past its %d bits" % bits)
    return send_time, name, view, mode, target, argument


class Model:
    """The server's routing as this script reads the rules."""

    def __init__(self):
        self.players = {}  # index -> name, in joining order
        self.buffer = []  # (argument, mode)
        self.expected = {}  # name -> list of (argument, mode) it must receive, in order

    def join(self, index, name):
        self.players[index] = name
        self.expected[name] = [entry for entry in self.buffer]

    def call(self, sender, mode, argument, target=None):
        kind = mode & 3
        if kind in (OTHERS, ALL):
            for name in self.players.values():
                if name != sender:
                    self.expected[name].append((argument, mode))
        if kind == PLAYER and target is not None:
            self.expected[self.players[target]].append((argument, mode))
        if mode & BUFFERED:
            self.buffer.append((argument, mode))

    def remove_all(self):
        self.buffer = []


class Client:
    def __init__(self, program, port, name, deadline):
        self.name = name
        self.player = Player(program, str(port), name)
        self.calls = []
        fields = self.player.wait_for(self.take, "its player ID", deadline)
        self.index = int(fields[0])
        self.joined = None

    def take(self, line):
        if line.startswith("call "):
            send_time, name, view, mode, target, argument = decode_call(line[5:])
            if name != "Kick" or view != (0, 1, 1):
                raise AssertionError("%s got a call %s for %s" % (self.name, name, view))
            if mode & 3 == PLAYER and target is not None:
                raise AssertionError("%s got a targeted call still carrying its target" % self.name)
            self.calls.append((argument, mode, send_time))
            return None
        if line.startswith("connected "):
            return line.split()[1:]
        return None

    def wait_for_call(self, argument, deadline):
        while not any(call[0] == argument for call in self.calls):
            self.player.wait_for(lambda l: self.take(l) is None and l.startswith("call "), "call %d" % argument,
                                 deadline)

    def received(self):
        return [(argument, mode) for argument, mode, _ in self.calls]


def main(program):
    deadline = time.monotonic() + DEADLINE_SECONDS
    started = []
    model = Model()
    fence = [1000]

    def barrier(sender, clients):
        """A call to the others, always forwarded: once every other client has it, each has all the
        server forwarded before it."""
        fence[0] += 1
        sender.player.send("rpc %d %d" % (OTHERS, fence[0]))
        model.call(sender.name, OTHERS, fence[0])
        for client in clients:
            if client is not sender:
                client.wait_for_call(fence[0], deadline)

    def check(clients):
        for client in clients:
            if client.received() != model.expected[client.name]:
                raise AssertionError("%s received %s, the model routes %s" % (client.name, client.received(),
                                                                            model.expected[client.name]))

    try:
        server = Player(program, "server", "server")
        started.append(server)
        port = server.wait_for(lambda l: l.startswith("port ") and int(l.split()[1]), "its port", deadline)
        a = Client(program, port, "a", deadline)
        started.append(a.player)
        model.join(a.index, "a")
        b = Client(program, port, "b", deadline)
        started.append(b.player)
        model.join(b.index, "b")
        clients = [a, b]

        # Each sender's calls reach the server in their order; a barrier between two senders keeps the
        # server's order of the two the order here.
        for sender, calls in [(a, [(ALL | BUFFERED, 42, None), (SERVER, 5, None), (PLAYER, 7, b.index)]),
                              (b, [(SERVER | BUFFERED, 6, None), (OTHERS, 8, None), (PLAYER, 9, None)])]:
            for mode, argument, target in calls:
                sender.player.send("rpc %d %d%s" % (mode, argument, "" if target is None else " %d" % target))
                model.call(sender.name, mode, argument, target)
            barrier(sender, clients)
        check(clients)
        server.wait_for(lambda l: l == "buffered %d" % len(model.buffer), "the kept calls", deadline)

        joining = time.monotonic() * 1000.0
        c = Client(program, port, "c", deadline)
        started.append(c.player)
        model.join(c.index, "c")
        clients.append(c)
        barrier(a, clients)
        check(clients)
        kept = [call for call in c.calls if call[0] in (42, 6)]
        if len(kept) != 2 or any(call[2] is None or call[2] < joining - 1 for call in kept):
            raise AssertionError("c: kept calls %s, expected two sent at its join (%d)" % (kept, joining))

        b.player.send("remove")
        model.remove_all()
        server.wait_for(lambda l: l == "buffered 0", "the kept calls removed", deadline)
        d = Client(program, port, "d", deadline)
        started.append(d.player)
        model.join(d.index, "d")
        clients.append(d)
        barrier(b, clients)
        check(clients)
    finally:
        for player in reversed(started):
            player.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except AssertionError as failure:
        print(failure)
        sys.exit(1)
