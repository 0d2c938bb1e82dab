"""scripts/run-fuzz.sh against real libFuzzer programs.

The script runs in a copy of the project's layout whose fuzz/ folder holds a few small targets built here
with clang's libFuzzer: one that finds nothing, one whose seed crashes, one whose seed hangs, one whose
seed asks for more memory than the limit, one whose seed is slow but within the limit, and a source with
no binary, and one that fills its log before it crashes. The campaign must find every target in the folder
by itself, report each kind of finding as a finding, a slow input as none, and a target not built as an
error, and keep a log's last part only.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

ENTRY = 'extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {\n'
PRELUDE = "#include <chrono>\n#include <cstdint>\n#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include <unistd.h>\n"

# name -> (body of the entry point, committed seed); the seed is what reaches the fault at once.
TARGETS = {
    "calm": ("  return 0;\n", b"calm"),
    "crash": ("  if (size >= 4 && std::memcmp(data, \"boom\", 4) == 0) std::abort();\n  return 0;\n", b"boom"),
    "hang": ("  if (size >= 4 && std::memcmp(data, \"hang\", 4) == 0) for (;;) pause();\n  return 0;\n",
             b"hang"),
    "hungry": ("  if (size >= 4 && std::memcmp(data, \"feed\", 4) == 0) {\n"
               "    char* volatile block = static_cast<char*>(std::malloc(size_t(1) << 32));\n"
               "    if (block) block[0] = 1;\n    std::free(block);\n  }\n  return 0;\n", b"feed"),
    # Past libFuzzer's slow-unit report (10 s by default) but within the campaign's per-input limit.
    # Every input writes a report, as the engine does for each bad input; the seed crashes after many.
    "chatty": ("  static int runs = 0;\n  static char line[40960];\n  std::memset(line, 'x', sizeof(line) - 1);\n"
               "  std::fputs(line, stderr);\n  if (++runs == 400) std::abort();\n  return 0;\n", b"chat"),
    # libFuzzer's timer cuts a sleep short, so the input waits out the time itself.
    "slow": ("  if (size >= 4 && std::memcmp(data, \"slow\", 4) == 0) {\n"
             "    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(11);\n"
             "    while (std::chrono::steady_clock::now() < end) usleep(100000);\n  }\n  return 0;\n", b"slow"),
}


def summary(output):
    lines = output.split("fuzz summary", 1)[1].splitlines()[1:]
    rows = [line.strip().split(": ", 1) for line in lines if line.startswith("  ")]
    return {name: rest for name, rest in rows}


class RunFuzzTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="run-fuzz-")
        os.makedirs(os.path.join(cls.tree, "scripts"))
        shutil.copy(os.path.join(ROOT, "scripts", "run-fuzz.sh"), os.path.join(cls.tree, "scripts"))
        fuzz = os.path.join(cls.tree, "fuzz")
        binaries = os.path.join(cls.tree, "build", "fuzz")
        os.makedirs(binaries)
        for name, (body, seed) in TARGETS.items():
            source = os.path.join(fuzz, name + ".cpp")
            os.makedirs(os.path.join(fuzz, "corpus", name))
            with open(source, "w") as out:
                out.write(PRELUDE + ENTRY + body + "}\n")
            with open(os.path.join(fuzz, "corpus", name, "seed"), "wb") as out:
                out.write(seed)
            subprocess.run(["clang++", "-O1", "-fsanitize=fuzzer,address", source, "-o",
                            os.path.join(binaries, "fuzz_" + name)], check=True)
        # A target whose binary was never built, and a file that only declares the entry point.
        os.makedirs(os.path.join(fuzz, "corpus", "unbuilt"))
        with open(os.path.join(fuzz, "unbuilt.cpp"), "w") as out:
            out.write(PRELUDE + ENTRY + "  return 0;\n}\n")
        with open(os.path.join(fuzz, "Replay.cpp"), "w") as out:
            out.write(PRELUDE + 'extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);\n')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree)

    def campaign(self, seconds, *targets, **settings):
        env = dict(os.environ, FUZZ_JOBS="8", FUZZ_TIMEOUT="15", FUZZ_RSS_MB="1024", **settings)
        env.pop("ASAN_OPTIONS", None)
        run = subprocess.run(["bash", os.path.join(self.tree, "scripts", "run-fuzz.sh"),
                              os.path.join(self.tree, "build"), str(seconds), *targets],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
        return run.returncode, run.stdout

    def test_every_target_in_the_folder_with_its_finding(self):
        status, output = self.campaign(10)
        lines = summary(output)
        self.assertEqual(status, 1, output)
        self.assertEqual(sorted(lines), sorted(list(TARGETS) + ["unbuilt"]), output)
        findings = os.path.join(self.tree, "build", "findings")
        expected = {"chatty": "crash", "crash": "crash", "hang": "timeout", "hungry": "oom"}
        for name, kind in expected.items():
            with self.subTest(name):
                self.assertIn("FINDING", lines[name])
                self.assertTrue(any(f.startswith(kind + "-") for f in os.listdir(os.path.join(findings, name))),
                                os.listdir(os.path.join(findings, name)))
        for name in ("calm", "slow"):
            with self.subTest(name):
                self.assertRegex(lines[name], r"^[1-9][0-9]* executions in 10s, no finding$")
        self.assertTrue(any(f.startswith("slow-unit-") for f in os.listdir(os.path.join(findings, "slow"))))
        # 16 MB of reports: the log keeps the last part, with the crash's report and the statistics.
        self.assertRegex(lines["chatty"], r"^400 executions, FINDING")
        with open(os.path.join(findings, "chatty.log"), "rb") as log:
            chatty = log.read()
        self.assertLessEqual(len(chatty), 8 * 1024 * 1024)
        self.assertIn(b"deadly signal", chatty)
        self.assertEqual(lines["unbuilt"], "not built")
        self.assertIn("fuzz_unbuilt is missing", output)

    def test_a_clean_campaign_succeeds(self):
        status, output = self.campaign(1, "calm")
        self.assertEqual(status, 0, output)
        self.assertEqual(list(summary(output)), ["calm"])
        self.assertTrue(re.search(r"calm: [1-9][0-9]* executions in 1s, no finding", output), output)


if __name__ == "__main__":
    unittest.main()
