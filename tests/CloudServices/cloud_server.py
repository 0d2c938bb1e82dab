"""The cloud services tests' own service, on 127.0.0.1 with a port the system picks.

Prints the port on its first line and serves until its standard input closes. Every POST is appended
to the --log file as one JSON line {"path", "headers", "body" (base64), "answer" (the scripted code it
gets), "port" (the client's), "time" (monotonic seconds)} before it is answered; the
answers follow --codes (comma-separated statuses, "drop" closes the connection without an answer,
"stall" answers 200 only after two seconds),
then 200 for ever. GET /file/NAME serves "content of NAME" with the ETag "\"v1\"", and 304 without a
body when the request's If-None-Match is that ETag. POST /form logs like any other post.
"""
import base64
import http.server
import json
import os
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None
    codes = []
    lock = threading.Lock()

    def log_message(self, *args):
        pass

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
        with Handler.lock:
            code = Handler.codes.pop(0) if Handler.codes else "200"
            record = {"path": self.path, "headers": {k: v for k, v in self.headers.items()},
                      "body": base64.b64encode(body).decode(), "answer": code, "port": self.client_address[1],
                      "time": time.monotonic()}
            with open(Handler.log_path, "a") as f:
                f.write(json.dumps(record) + "\n")
        if code == "drop":
            self.close_connection = True
            return
        if code == "stall":
            time.sleep(2)
            code = "200"
        self.answer(int(code), b"ok")

    def do_GET(self):
        parts = self.path.split("?")[0].strip("/").split("/")
        if parts[0] == "file" and len(parts) > 1:
            etag = '"v1"'
            if self.headers.get("If-None-Match") == etag:
                self.send_response(304)
                self.send_header("Etag", etag)
                self.end_headers()
                return
            self.answer(200, ("content of %s" % parts[1]).encode(), extra=[("Etag", etag)])
        else:
            self.answer(404, b"no such path")


def main():
    args = sys.argv[1:]
    Handler.log_path = args[args.index("--log") + 1]
    if "--codes" in args:
        text = args[args.index("--codes") + 1]
        Handler.codes = [c for c in text.split(",") if c]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.handle_error = lambda request, address: None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
