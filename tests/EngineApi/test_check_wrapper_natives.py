"""check_wrapper_natives.py over small declaration sources and binding lists: it passes a consistent pair
and fails, naming the member, on a declared wrapper with no native, on a native no declaration names and on
a member two lines register; the lists may be split over the .inc files of a folder."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_wrapper_natives.py")

DECL = """assembly OrvexEngine
namespace OrvexEngine
  public sealed class Probe
    public static method Ping(value: int) : int icall   # a comment
    private static method INTERNAL_CALL_Move(by: ref Vector3) icall
    public static property ready : bool
      get icall
      set
    public class Inner
      public method Touch() icall
"""

BOUND = [
    "OrvexEngine.Probe::Ping",
    "OrvexEngine.Probe::INTERNAL_CALL_Move(OrvexEngine.Vector3&)",
    "OrvexEngine.Probe::get_ready",
    "OrvexEngine.Probe/Inner::Touch",
]


def bindings(names):
    return "// binding list\n" + "".join('ORVEX_SCRIPTING_BINDING("%s", &Native%d)\n' % (n, i) for i, n in enumerate(names))


class CheckWrapperNatives(unittest.TestCase):
    def run_check(self, decl, bound, lists=None, partly=None):
        """bound: the names of one list file; lists: {file name: names} of a folder of lists instead;
        partly: the names of a list of an area whose classes are only partly declared."""
        with tempfile.TemporaryDirectory() as folder:
            decl_path = os.path.join(folder, "OrvexEngine.decl")
            with open(decl_path, "w", encoding="utf-8") as out:
                out.write(decl)
            if lists is None:
                bound_path = os.path.join(folder, "Bindings.inc")
                with open(bound_path, "w", encoding="utf-8") as out:
                    out.write(bindings(bound))
            else:
                bound_path = os.path.join(folder, "Bindings")
                os.mkdir(bound_path)
                for name, names in lists.items():
                    with open(os.path.join(bound_path, name), "w", encoding="utf-8") as out:
                        out.write(bindings(names))
            extra = []
            if partly is not None:
                partly_path = os.path.join(folder, "Partly.inc")
                with open(partly_path, "w", encoding="utf-8") as out:
                    out.write(bindings(partly))
                extra = ["--partly", partly_path]
            done = subprocess.run([sys.executable, "-B", SCRIPT, decl_path, bound_path] + extra, capture_output=True,
                                  text=True)
            return done.returncode, done.stdout

    def test_cases(self):
        cases = [
            # (what, declaration source, registered names, expected code, lines expected in the output)
            ("consistent", DECL, BOUND, 0, []),
            ("wrapper without native", DECL, BOUND[1:], 1, ["no native registered for OrvexEngine.Probe::Ping"]),
            ("nested wrapper without native", DECL, BOUND[:3], 1,
             ["no native registered for OrvexEngine.Probe/Inner::Touch"]),
            ("native without declaration", DECL, BOUND + ["OrvexEngine.Probe::set_ready", "OrvexEngine.Gone::Left"], 1,
             ["no declaration names the registered native OrvexEngine.Gone::Left",
              "no declaration names the registered native OrvexEngine.Probe::set_ready"]),
            ("both ways at once", DECL, BOUND[1:] + ["OrvexEngine.Gone::Left"], 1,
             ["no native registered for OrvexEngine.Probe::Ping",
              "no declaration names the registered native OrvexEngine.Gone::Left"]),
            ("no internal calls at all", "assembly OrvexEngine\nnamespace OrvexEngine\n  public class Empty\n", [], 1,
             ["no engine internal calls found in"]),
            ("member registered twice", DECL, BOUND + ["OrvexEngine.Probe::Ping"], 1,
             ["more than one native registered for OrvexEngine.Probe::Ping"]),
        ]
        for what, decl, bound, code, lines in cases:
            with self.subTest(what):
                returned, output = self.run_check(decl, bound)
                self.assertEqual(code, returned, output)
                for line in lines:
                    self.assertIn(line, output)
                if code == 0:
                    self.assertEqual("", output)

    def test_lists_of_a_folder(self):
        cases = [
            # (what, {list file: registered names}, expected code, lines expected in the output)
            ("split over two lists", {"ProbeBindings.inc": BOUND[:2], "InnerBindings.inc": BOUND[2:]}, 0, []),
            ("a list missing", {"ProbeBindings.inc": BOUND[:2]}, 1,
             ["no native registered for OrvexEngine.Probe::get_ready",
              "no native registered for OrvexEngine.Probe/Inner::Touch"]),
            ("files other than lists are not read", {"ProbeBindings.inc": BOUND[:2], "InnerBindings.cpp": BOUND[2:]}, 1,
             ["no native registered for OrvexEngine.Probe::get_ready"]),
            ("one member in two lists", {"ProbeBindings.inc": BOUND, "InnerBindings.inc": BOUND[3:]}, 1,
             ["more than one native registered for OrvexEngine.Probe/Inner::Touch"]),
        ]
        for what, lists, code, lines in cases:
            with self.subTest(what):
                returned, output = self.run_check(DECL, None, lists)
                self.assertEqual(code, returned, output)
                for line in lines:
                    self.assertIn(line, output)
                if code == 0:
                    self.assertEqual("", output)

    def test_partly_declared_area(self):
        cases = [
            # (what, the whole list, the partly declared list, expected code, lines expected in the output)
            ("wrappers satisfied by the partial list, its other natives passed over", BOUND[:2],
             BOUND[2:] + ["OrvexEngine.NotYet::Later"], 0, []),
            ("a wrapper neither list has", BOUND[:2], BOUND[2:3] + ["OrvexEngine.NotYet::Later"], 1,
             ["no native registered for OrvexEngine.Probe/Inner::Touch"]),
            ("a declared member in both lists", BOUND, BOUND[:1], 1,
             ["more than one native registered for OrvexEngine.Probe::Ping"]),
            ("the whole list still reports its undeclared natives", BOUND + ["OrvexEngine.Gone::Left"], [], 1,
             ["no declaration names the registered native OrvexEngine.Gone::Left"]),
        ]
        for what, bound, partly, code, lines in cases:
            with self.subTest(what):
                returned, output = self.run_check(DECL, bound, partly=partly)
                self.assertEqual(code, returned, output)
                for line in lines:
                    self.assertIn(line, output)
                self.assertNotIn("NotYet", output)
                if code == 0:
                    self.assertEqual("", output)


if __name__ == "__main__":
    unittest.main()
