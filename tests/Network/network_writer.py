"""Writes stored network managers and views with Python's struct module, apart from the engine's writers.

`python3 network_writer.py files OUTDIR` writes serialized files of format 15, each holding at local ID 1
a NetworkManager (m_DebugLevel 2, m_Sendrate 30.5, and m_AssetToPrefab with three entries whose GUIDs
are (1, 2, 3, 4) -> path 5, (9, 9, 9, 9) -> path 6 and (1, 2, 3, 4) again -> path 7) and at local ID 2 a
NetworkView (enabled, m_StateSynchronization 2, no observed component, m_ViewID 77 of type 1), and at
local ID 3 a MasterServerInterface, which stores nothing:
  network-le, network-be   with type trees, little- and big-endian
  network-matching         little-endian, with a stored tree in another order: the manager's rate before
                           its level with a field the class does not know between them, the view's ID
                           before its synchronisation mode and no m_Observed, and a master server
                           client's tree with a field the class does not know
`python3 network_writer.py built` prints, in hexadecimal, the stored bytes of the manager and of the view
of Content/TestData/network.desc (local IDs 1 and 4 of network.assets), one per line.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

NETWORK_VIEW = 148
NETWORK_MANAGER = 149
MASTER_SERVER = 155
Stream = fixture_writer.Stream
ALIGN = 0x4000
PREFABS = [((1, 2, 3, 4), 5), ((9, 9, 9, 9), 6), ((1, 2, 3, 4), 7)]


def pptr_nodes(depth, type_name, name):
    return [(depth, type_name, name, 12, 0, 1, 0), (depth + 1, "int", "m_FileID", 4, 0, 1, 0),
            (depth + 1, "SInt64", "m_PathID", 8, 0, 1, 0)]


def prefab_nodes(depth):
    return ([(depth, "map", "m_AssetToPrefab", -1, 0, 1, 0), (depth + 1, "Array", "Array", -1, 1, 1, 0),
             (depth + 2, "int", "size", 4, 0, 1, 0), (depth + 2, "pair", "data", -1, 0, 1, 0),
             (depth + 3, "GUID", "first", 16, 0, 1, 0)] +
            [(depth + 4, "unsigned int", "data[%d]" % i, 4, 0, 1, 0) for i in range(4)] +
            pptr_nodes(depth + 3, "PPtr<GameObject>", "second"))


MANAGER_TREE = ([(0, "NetworkManager", "Base", -1, 0, 1, 0x8000), (1, "int", "m_DebugLevel", 4, 0, 1, 0),
                 (1, "float", "m_Sendrate", 4, 0, 1, 0)] + prefab_nodes(1))
MANAGER_TREE_MATCHING = ([(0, "NetworkManager", "Base", -1, 0, 1, 0x8000), (1, "float", "m_Sendrate", 4, 0, 1, 0),
                          (1, "int", "m_Unknown", 4, 0, 1, 0), (1, "int", "m_DebugLevel", 4, 0, 1, 0)] +
                         prefab_nodes(1))
VIEW_HEAD = ([(0, "NetworkView", "Base", -1, 0, 1, 0x8000)] + pptr_nodes(1, "PPtr<GameObject>", "m_GameObject") +
             [(1, "UInt8", "m_Enabled", 1, 0, 1, ALIGN)])
VIEW_ID_NODES = [(1, "NetworkViewID", "m_ViewID", 8, 0, 1, 16), (2, "unsigned int", "m_ID", 4, 0, 1, 0),
                 (2, "unsigned int", "m_Type", 4, 0, 1, 0)]
VIEW_TREE = (VIEW_HEAD + [(1, "int", "m_StateSynchronization", 4, 0, 1, 0)] +
             pptr_nodes(1, "PPtr<Component>", "m_Observed") + VIEW_ID_NODES)
VIEW_TREE_MATCHING = VIEW_HEAD + VIEW_ID_NODES + [(1, "int", "m_StateSynchronization", 4, 0, 1, 0)]
MASTER_TREE = [(0, "MasterServerInterface", "Base", -1, 0, 1, 0x8000)]
MASTER_TREE_MATCHING = MASTER_TREE + [(1, "int", "m_Unknown", 4, 0, 1, 0)]


def put_prefabs(s, prefabs):
    s.put("i", len(prefabs))
    for guid, path in prefabs:
        s.put("4I", *guid)
        s.pptr(0, path)


def manager(order, level, rate, prefabs, matching=False):
    s = Stream(order)
    if matching:
        s.put("f", rate)
        s.put("i", 12345)
        s.put("i", level)
    else:
        s.put("i", level)
        s.put("f", rate)
    put_prefabs(s, prefabs)
    return bytes(s.data)


def view(order, game_object, mode, observed, view_id, matching=False):
    s = Stream(order)
    s.pptr(*game_object)
    s.put("B", 1)
    s.align()
    if matching:
        s.put("2I", view_id, 1)
        s.put("i", mode)
    else:
        s.put("i", mode)
        s.pptr(*observed)
        s.put("2I", view_id, 1)
    return bytes(s.data)


def master_unknown(order):
    s = Stream(order)
    s.put("i", 12345)
    return bytes(s.data)


def write_files(outdir):
    for name, order, matching in (("network-le", "<", False), ("network-be", ">", False),
                                  ("network-matching", "<", True)):
        objects = [(1, NETWORK_MANAGER, manager(order, 2, 30.5, PREFABS, matching)),
                   (2, NETWORK_VIEW, view(order, (0, 0), 2, (0, 0), 77, matching)),
                   (3, MASTER_SERVER, master_unknown(order) if matching else b"")]
        trees = {NETWORK_MANAGER: MANAGER_TREE_MATCHING if matching else MANAGER_TREE,
                 NETWORK_VIEW: VIEW_TREE_MATCHING if matching else VIEW_TREE,
                 MASTER_SERVER: MASTER_TREE_MATCHING if matching else MASTER_TREE}
        contents = fixture_writer.serialized_file(15, order, True, objects, [], tree_table=trees)
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(contents)


if __name__ == "__main__":
    if sys.argv[1] == "files":
        write_files(sys.argv[2])
    else:
        print(manager("<", 2, 30.5, []).hex())
        print(view("<", (0, 2), 2, (0, 3), 77).hex())
