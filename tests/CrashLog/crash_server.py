"""The crash-log tests' settings and report service, on 127.0.0.1 with a port the system picks.

Prints the port on its first line and serves until its standard input closes. Every GET answers the
--settings file's text (200); every POST is answered 200. Each request is appended to the --log file as
one JSON line {"method", "path", "headers", "body" (text)} before it is answered.
"""
import http.server
import json
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None
    settings_path = None
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self, body):
        with Handler.lock:
            with open(Handler.log_path, "a") as f:
                f.write(json.dumps({"method": self.command, "path": self.path,
                                    "headers": {k: v for k, v in self.headers.items()},
                                    "body": body.decode("utf-8", "replace")}) + "\n")

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        self.answer(b"ok")

    def do_GET(self):
        self.record(b"")
        with open(Handler.settings_path, "rb") as f:
            self.answer(f.read())


def main():
    args = sys.argv[1:]
    Handler.log_path = args[args.index("--log") + 1]
    Handler.settings_path = args[args.index("--settings") + 1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
