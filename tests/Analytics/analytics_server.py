"""The analytics tests' configuration and event service, on 127.0.0.1 with a port the system picks.

Prints the port on its first line and serves until its standard input closes. GET of any path ending in
"/config.json" answers the --config file's text with the entity tag "\"c1\"", or 304 without a body when
the request's If-None-Match is that tag; every other GET is 404. Every request is appended to the --log
file as one JSON line {"method", "path", "headers", "body" (text), "answer"} before it is answered; POSTs
are answered 200.
"""
import http.server
import json
import sys
import threading

ETAG = '"c1"'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None
    config_path = None
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self, body, answer):
        with Handler.lock:
            with open(Handler.log_path, "a") as f:
                f.write(json.dumps({"method": self.command, "path": self.path,
                                    "headers": {k: v for k, v in self.headers.items()},
                                    "body": body.decode("utf-8", "replace"), "answer": answer}) + "\n")

    def answer(self, code, body=b"", extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body, 200)
        self.answer(200, b"ok")

    def do_GET(self):
        if not self.path.split("?")[0].endswith("/config.json"):
            self.record(b"", 404)
            self.answer(404)
            return
        if self.headers.get("If-None-Match") == ETAG:
            self.record(b"", 304)
            self.answer(304, b"", [("ETag", ETAG)])
            return
        with open(Handler.config_path, "rb") as f:
            text = f.read()
        self.record(b"", 200)
        self.answer(200, text, [("ETag", ETAG), ("Content-Type", "application/json")])


def main():
    args = sys.argv[1:]
    Handler.log_path = args[args.index("--log") + 1]
    Handler.config_path = args[args.index("--config") + 1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
