"""Two players in separate processes on 127.0.0.1, then a third: a server and a client connect, the
client reports its player index and batches and gets "OnConnectedToServer", and transforms moved on the
server reach the client frame by frame. Every state message the client receives is decoded with
net_model.py's own delta reading and must give exactly the values the client then applies; a third
player joins late and gets the initial state (128) first.

  two_players.py TEST_PROGRAM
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


class Player:
    def __init__(self, program, argument, name):
        env = dict(os.environ)
        env["ORVEX_TEST_CHILD_JOB"] = "network_player"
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

    def __init__(self, player):
        self.player = player
        self.image = None
        self.ids = []
        self.expected = None

    def handle(self, line):
        if line.startswith("recv "):
            data = bytes.fromhex(line[5:])
            identifier, send_time, view, values = net_model.read_state_message(
                data, 10, [0.0] * 10 if self.image is None else self.image)
            if identifier == 128:
                values = net_model.read_state_message(data, 10, [0.0] * 10)[3]
            elif self.image is None:
                raise AssertionError("%s: update before any initial state" % self.player.name)
            if view != (0, 1, 1):
                raise AssertionError("%s: state for view %s" % (self.player.name, view))
            if send_time is None:
                raise AssertionError("%s: state message without its send time" % self.player.name)
            self.ids.append(identifier)
            self.image = values
            self.expected = " ".join(net_model.float_text(v) for v in values)
            return None
        if line.startswith("applied "):
            if self.expected is not None and line[8:] != self.expected:
                raise AssertionError("%s applied %s, the model decoded %s" % (self.player.name, line[8:],
                                                                            self.expected))
            return line[8:]
        return None


def main(program):
    deadline = time.monotonic() + DEADLINE_SECONDS
    players = []
    try:
        server = Player(program, "server", "server")
        players.append(server)
        port = server.wait_for(lambda l: l.startswith("port ") and int(l.split()[1]), "its port", deadline)

        client = Player(program, str(port), "client")
        players.append(client)
        receiver = Receiver(client)
        got_message = []

        def connected(line):
            if line == "message OnConnectedToServer":
                got_message.append(True)
            if line.startswith("connected "):
                return line.split()[1:]
            receiver.handle(line)
            return None

        fields = client.wait_for(connected, "its player ID", deadline)
        if fields != ["1", "0", "0", "1"]:
            raise AssertionError("client: player, server and batches %s, expected 1 0 0 1" % fields)
        if not got_message:
            raise AssertionError("client: no OnConnectedToServer before its player ID")
        server.wait_for(lambda l: l == "message OnPlayerConnected 1", "OnPlayerConnected 1", deadline)

        def applied(receiver, check):
            return lambda l: (lambda a: a is not None and check(a.split()))(receiver.handle(l))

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
        late = Receiver(third)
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


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except AssertionError as failure:
        print(failure)
        sys.exit(1)
