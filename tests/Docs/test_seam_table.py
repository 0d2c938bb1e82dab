"""Keeps the seam table of docs/seams.md in step with the code.

A seam is a process-wide slot that a lower folder declares and a higher floor (or a test) fills with its
functions. The scan finds seams by the shapes they are declared in; every seam it finds must be named in
the first column of the table under "## Seams" in docs/seams.md. A new seam therefore fails this check until
its row is written.
"""
import os
import re
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOURCE_FOLDERS = ("Runtime", "Libraries", "Platform", "Classes", "Tools")
SEAM_TABLE = os.path.join("docs", "seams.md")

# Setters and registrars of hooks, callbacks, factories and sinks. Only free functions (declared at the
# start of a line) and static members count: a setter on one instance (a job's function, a stream
# buffer's wait callback, an operation's coroutine callback) is an argument of that object, not a seam.
SETTER = re.compile(
    r"^(?:(?P<static>\s+static\s+)|(?=\w))[\w:<>*&\s]*?\b"
    r"(?P<name>(?:Set|Install|Register)\w*?"
    r"(?:Hooks?|Callbacks?|Factory|Sink|Resolver|Runner|Calls|Hashes|Handler|Function))\s*\(",
    re.M)
# Tables a higher floor writes into through a mutable reference (the const getters only read them).
TABLE_GETTER = re.compile(r"^(?!const\b)[\w:<>()\s]*&\s*(?P<name>Get\w*(?:Hooks|Callbacks|Queries|Targets))\s*\(\s*\)",
                          re.M)
# The managed runtime's flat interface: what generated or embedding code registers or installs.
FLAT_REGISTRAR = re.compile(r"\b(?P<name>travik_\w*(?:register|install|hook|callback)\w*)\s*\(")
MODULE_SLOT = re.compile(r"\b(?P<kind>[GS]et)(?P<slot>I[A-Z]\w*)\s*\(")
GLOBAL_CALLBACK = re.compile(r"^ORVEX_GLOBAL_CALLBACK(?:_GROUP)?\(\s*\d+\s*,\s*(?P<name>\w+)", re.M)
LOOP_SLOT = re.compile(r"^\s+(?:Hook|DisplayHook)\s+(?P<name>\w+)\s*;", re.M)

MODULE_SLOTS_HEADER = "Runtime/Foundation/Modules/ModuleSlots.h"
GLOBAL_CALLBACKS_LIST = "Runtime/Foundation/Containers/GlobalCallbacks.inc"
PLAYER_LOOP_HEADER = "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"

# Seams whose names follow none of the shapes above: (header, name as the table writes it, the
# declaration that must still be in the header). A renamed or removed one fails here too.
NAMED_SEAMS = (
    ("Libraries/libtravik/vm/Profiler.h", "Profiler::Install", r"static void Install\("),
    ("Libraries/libtravik/vm/InternalCalls.h", "InternalCalls::Add", r"static void Add\("),
    ("Libraries/libtravik/utils/StartupCallbacks.h", "StartupCallbacks::Register", r"static bool Register\("),
    ("Runtime/Objects/ClassRegistration.h", "ClassRegistrationUnit", r"class ClassRegistrationUnit\b"),
    ("Runtime/Mono/InternalCallRegistration.h", "InternalCallRegistrationUnit", r"class InternalCallRegistrationUnit\b"),
    ("Runtime/Foundation/Base/StaticInitializers.h", "RegisterStaticInitAndCleanup",
     r"void RegisterStaticInitAndCleanup\("),
    ("Runtime/Foundation/Files/FileSystem.h", "FileSystem::Mount", r"void Mount\(FileSystemHandler\*"),
    ("Runtime/Player/NativePlugins.h", "RegisterNativePlugin", r"void RegisterNativePlugin\("),
    ("Runtime/Settings/TimeManager.h", "TimeManager::SetClock", r"void SetClock\(ClockFunction"),
    ("Runtime/Foundation/Modules/ModuleCallbackRegistry.h", "GetModuleCallbackRegistry",
     r"ModuleCallbackRegistry& GetModuleCallbackRegistry\("),
    ("Runtime/Foundation/Modules/ModuleCallbackRegistry.h", "SetModuleRegistrationFunctions",
     r"void SetModuleRegistrationFunctions\("),
)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def headers(root):
    for folder in SOURCE_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(".h"):
                    yield os.path.join(base, name)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def seams_in_code(root):
    """Every seam the scan finds: {name as the table must name it: where it is declared}."""
    found = {}
    for path in headers(root):
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        text = strip_comments(read(path))
        for pattern in (SETTER, TABLE_GETTER, FLAT_REGISTRAR):
            for match in pattern.finditer(text):
                found.setdefault(match.group("name"), relative)
    slots_path = os.path.join(root, MODULE_SLOTS_HEADER)
    if os.path.exists(slots_path):
        slots = {}
        for match in MODULE_SLOT.finditer(strip_comments(read(slots_path))):
            slots.setdefault(match.group("slot"), set()).add(match.group("kind"))
        # A slot a module fills is named by its setter; one nothing fills by its getter.
        for slot, kinds in slots.items():
            found["SetI" + slot[1:] if "Set" in kinds else "GetI" + slot[1:]] = MODULE_SLOTS_HEADER
    for relative, pattern in ((GLOBAL_CALLBACKS_LIST, GLOBAL_CALLBACK), (PLAYER_LOOP_HEADER, LOOP_SLOT)):
        path = os.path.join(root, relative)
        if os.path.exists(path):
            for match in pattern.finditer(strip_comments(read(path))):
                found[match.group("name")] = relative
    return found


def missing_named_declarations(root):
    missing = []
    for relative, name, declaration in NAMED_SEAMS:
        path = os.path.join(root, relative)
        if not os.path.exists(path) or re.search(declaration, strip_comments(read(path))) is None:
            missing.append("%s (%s)" % (name, relative))
    return missing


def table_names(table_text):
    """The backticked names in the first column of the table under "## Seams"."""
    section = re.search(r"^## Seams\n(.*?)(?=^## |\Z)", table_text, flags=re.M | re.S)
    if section is None:
        return set()
    names = set()
    rows = [line for line in section.group(1).splitlines() if line.startswith("|")]
    for row in rows[2:]:  # past the header and its rule
        first = row.split("|")[1]
        for token in re.findall(r"`([^`]+)`", first):
            names.add(token.strip())
    return names


def is_named(name, names):
    # A static member may be written with its class or namespace in front.
    return any(token == name or token.endswith("::" + name) for token in names)


def unlisted_seams(root):
    names = table_names(read(os.path.join(root, SEAM_TABLE)))
    unlisted = ["%s (%s)" % (name, where) for name, where in sorted(seams_in_code(root).items())
                if not is_named(name, names)]
    unlisted += ["%s (%s)" % (name, where) for where, name, _ in NAMED_SEAMS if not is_named(name, names)]
    return unlisted


class SeamTableTest(unittest.TestCase):
    def test_every_seam_in_the_code_has_a_row(self):
        unlisted = unlisted_seams(ROOT)
        self.assertEqual(unlisted, [], "seams missing from docs/seams.md:\n  " + "\n  ".join(unlisted))

    def test_seams_outside_the_naming_shapes_are_still_declared(self):
        missing = missing_named_declarations(ROOT)
        self.assertEqual(missing, [], "seams the check names by hand are gone or renamed; update the check and "
                         "the table:\n  " + "\n  ".join(missing))

    def test_the_scan_sees_every_kind_of_seam(self):
        # Guards the patterns themselves: a scan that silently found nothing would pass any table.
        found = seams_in_code(ROOT)
        for name in ("SetIAudio", "GetIVRDevice", "LogMessageCallbacks", "RendererTypeCallbacks", "guiRepaint",
                     "SetScreenManagerFactory", "GetQualityApplyTargets", "travik_codegen_register_metadata",
                     "SetMemoryCallbacks", "RegisterMessageHandler"):
            self.assertIn(name, found)
        # Per-instance setters are arguments of their object, not seams.
        for name in ("SetReaderWaitCallback", "SetCoroutineCallback", "SetFunction", "SetDefaultHandler"):
            self.assertNotIn(name, found)


class SeamTableFixtureTest(unittest.TestCase):
    """The check on a small tree of its own, so its verdicts are seen both ways."""

    def make_tree(self, header, table):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        os.makedirs(os.path.join(root, "Runtime", "Foundation"))
        with open(os.path.join(root, "Runtime", "Foundation", "Widget.h"), "w", encoding="utf-8") as f:
            f.write(header)
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, SEAM_TABLE), "w", encoding="utf-8") as f:
            f.write(table)
        return root

    HEADER = ("#pragma once\n"
              "// SetCommentedHooks(a) in a comment is no declaration.\n"
              "void SetWidgetHooks(const WidgetHooks& hooks);\n"
              "WidgetTargets& GetWidgetTargets();\n"
              "const WidgetHooks& GetWidgetHooks();\n"
              "class Gadget {\n"
              " public:\n"
              "  static void SetGadgetFactory(GadgetFactory factory);\n"
              "  void SetDoneCallback(DoneCallback callback);\n"
              "};\n")
    TABLE_HEAD = "# X\n\n## Seams\n\n| seam | declared in |\n|---|---|\n"

    def test_a_seam_without_a_row_is_reported(self):
        root = self.make_tree(self.HEADER, self.TABLE_HEAD + "| `SetWidgetHooks` | x |\n\n## Next\n\n"
                              "| `GetWidgetTargets` | a later table does not count |\n")
        unlisted = [entry.split(" ")[0] for entry in unlisted_seams(root) if "Widget.h" in entry]
        self.assertEqual(unlisted, ["GetWidgetTargets", "SetGadgetFactory"])

    def test_a_full_table_passes(self):
        root = self.make_tree(self.HEADER, self.TABLE_HEAD + "| `SetWidgetHooks`, `GetWidgetTargets` | x |\n"
                              "| `Gadget::SetGadgetFactory` | x |\n")
        self.assertEqual([entry for entry in unlisted_seams(root) if "Widget.h" in entry], [])

    def test_no_section_lists_nothing(self):
        root = self.make_tree(self.HEADER, "# X\n\n| `SetWidgetHooks` | x |\n")
        self.assertIn("SetWidgetHooks (Runtime/Foundation/Widget.h)", unlisted_seams(root))


if __name__ == "__main__":
    sys.exit(unittest.main())
