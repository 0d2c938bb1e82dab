"""Runs a command under a virtual X server of its own: x_server.py "SERVER-ARGUMENTS" command...

The server picks a free display number itself and writes it to us (-displayfd), so runs started at the
same moment never share a server, as guessed free numbers can. Exits with the command's status."""
import os
import shlex
import subprocess
import sys


def main():
    server_arguments, command = shlex.split(sys.argv[1]), sys.argv[2:]
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", *server_arguments],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.wait()
        print("the X server did not start", file=sys.stderr)
        return 1
    try:
        return subprocess.run(command, env=dict(os.environ, DISPLAY=f":{number}")).returncode
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
