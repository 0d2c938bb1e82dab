"""Network instantiation among players in separate processes on 127.0.0.1: a server and two clients,
then later joiners. A client makes an instance of the prefab every player knows (a root and a child half
a unit along x, one view each) with two view IDs of its own batch, and sends the call to the server; a
client destroys its instance by the root's view ID. Every player reports the views of the instances it
holds, and each report must be what this script's model of the rules gives:

- the server makes the instance and relays the call to every other player, and keeps it for joiners;
- a joiner makes every kept instance when it joins;
- a destroy reaches the server and, from it, every player but its sender; it is not kept, so a joiner
  still makes a destroyed instance until the kept calls are removed (a client's removal request).
The server takes four clients: one leaves before the last joins.

  instantiate_players.py TEST_PROGRAM
Prints "ok" and exits 0, or exits 1 with what failed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from two_players import Player, DEADLINE_SECONDS  # noqa: E402

BATCH_SIZE = 50
CHILD_OFFSET = 0.5


class Model:
    def __init__(self):
        self.kept = []  # (root ID, child ID, x) in the order made
        self.instances = {}  # player name -> {root ID: (child ID, x)}

    def join(self, name):
        self.instances[name] = {root: (child, x) for root, child, x in self.kept}

    def instantiate(self, root, child, x):
        for held in self.instances.values():
            held[root] = (child, x)
        self.kept.append((root, child, x))

    def destroy(self, root):
        for held in self.instances.values():
            held.pop(root, None)

    def remove_kept(self):
        self.kept = []

    def views(self, name):
        items = []
        for root, (child, x) in self.instances[name].items():
            items.append((root, x))
            items.append((child, x + CHILD_OFFSET))
        return "views" + "".join(" %d@%s" % (number, "%g" % x) for number, x in sorted(items))


def view_set(line):
    return set(line.split()[1:])


class Peer:
    """A player and the views it reported."""

    def __init__(self, player):
        self.player = player
        self.name = player.name
        self.views = "views"
        self.unread = []  # views reported while something else was awaited

    def note(self, line):
        if line.startswith("views"):
            self.unread.append(line)

    def expect(self, text, deadline):
        """Waits until the player reports the views; every report on the way holds only views of the
        previous report or of the expected one (an instance made or destroyed whole, in any order)."""
        allowed = view_set(self.views) | view_set(text)

        def match(line):
            if not line.startswith("views"):
                return False
            if not view_set(line) <= allowed:
                raise AssertionError("%s reported %r on the way from %r to %r" % (self.name, line, self.views, text))
            self.views = line
            return line == text

        while self.unread:
            match(self.unread.pop(0))
        if self.views != text:
            self.player.wait_for(match, text, deadline)


def join_client(program, port, name, deadline, started):
    player = Player(program, str(port), name)
    started.append(player)
    peer = Peer(player)

    def connected(line):
        peer.note(line)
        return line.startswith("connected ") and line.split()[1:]

    fields = player.wait_for(connected, "its batches", deadline)
    batches = [int(field) for field in fields[2:]]
    if not batches:
        raise AssertionError("%s connected without a batch of view IDs: %s" % (name, fields))
    # The first ID of batch 0 is the unassigned one: each client's instances take IDs from the second on.
    return peer, batches[0] * BATCH_SIZE + 1


def main(program):
    deadline = time.monotonic() + DEADLINE_SECONDS
    started = []
    model = Model()
    peers = []

    def check():
        for peer in peers:
            peer.expect(model.views(peer.name), deadline)

    try:
        server_player = Player(program, "server", "server")
        started.append(server_player)
        port = server_player.wait_for(lambda l: l.startswith("port ") and int(l.split()[1]), "its port", deadline)
        server = Peer(server_player)
        peers.append(server)
        model.join("server")
        a, a_ids = join_client(program, port, "a", deadline, started)
        peers.append(a)
        model.join("a")
        b, b_ids = join_client(program, port, "b", deadline, started)
        peers.append(b)
        model.join("b")

        a.player.send("instantiate 1 %d %d" % (a_ids, a_ids + 1))
        model.instantiate(a_ids, a_ids + 1, 1.0)
        check()
        b.player.send("instantiate 2 %d %d" % (b_ids, b_ids + 1))
        model.instantiate(b_ids, b_ids + 1, 2.0)
        check()
        server.player.wait_for(lambda l: server.note(l) or l == "buffered 2", "the two kept calls", deadline)

        c, _ = join_client(program, port, "c", deadline, started)
        peers.append(c)
        model.join("c")
        check()

        a.player.send("destroy %d" % a_ids)
        model.destroy(a_ids)
        check()

        d, _ = join_client(program, port, "d", deadline, started)
        peers.append(d)
        model.join("d")
        check()

        b.player.send("remove")
        model.remove_kept()
        server.player.wait_for(lambda l: server.note(l) or l == "buffered 0", "the kept calls removed", deadline)
        # The server takes four clients: c leaves to make room.
        c.player.stop()
        started.remove(c.player)
        peers.remove(c)
        e, _ = join_client(program, port, "e", deadline, started)
        peers.append(e)
        model.join("e")
        # The joiner makes nothing; its first report is the instance made after it joined.
        b.player.send("instantiate 3 %d %d" % (b_ids + 2, b_ids + 3))
        model.instantiate(b_ids + 2, b_ids + 3, 3.0)
        check()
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
