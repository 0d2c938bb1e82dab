"""check_wrapper_natives.py over small declaration sources and binding lists: it passes a consistent pair
and fails, naming the member, on a declared wrapper with no native and on a native no declaration names."""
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
    def run_check(self, decl, bound):
        with tempfile.TemporaryDirectory() as folder:
            decl_path = os.path.join(folder, "OrvexEngine.decl")
            bound_path = os.path.join(folder, "Bindings.inc")
            with open(decl_path, "w", encoding="utf-8") as out:
                out.write(decl)
            with open(bound_path, "w", encoding="utf-8") as out:
                out.write(bindings(bound))
            done = subprocess.run([sys.executable, "-B", SCRIPT, decl_path, bound_path], capture_output=True, text=True)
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
        ]
        for what, decl, bound, code, lines in cases:
            with self.subTest(what):
                returned, output = self.run_check(decl, bound)
                self.assertEqual(code, returned, output)
                for line in lines:
                    self.assertIn(line, output)
                if code == 0:
                    self.assertEqual("", output)


if __name__ == "__main__":
    unittest.main()
