"""The web request tests' own server, on 127.0.0.1 with a port the system picks.

Prints the port on its first line and serves until its standard input closes. With --tls CERT KEY it
serves HTTPS with that (self-signed) certificate. Paths:
  /len/N        200, N pattern bytes with their length
  /nolen/N      200, N pattern bytes, no length (the connection closes after them)
  /chunked/N    200, N pattern bytes in chunks of 7
  /drip/N       200, N bytes one at a time, flushed each
  /redirect/C/N status C (301 or 302) to /redirect/C/N-1, and at 0 to /len/10
  /loop         302 to itself
  /status/C     status C with the body "status C" (no body for 304)
  /auth         200 "welcome" for user "ann" with password "s3cret" in Basic form, else 401 with a challenge
  /noauth401    401 without a challenge, body "plain 401"
  /text/C       200, "h\u00e9llo" in charset C (UTF-8 when Python knows no C), named in its content type
  /echo         200 with the method, the raw path, the request's headers and its body
  /bundle/N     the file named by the server's --file argument, in chunks of N bytes, flushed each
  /hold/N       the first N bytes of that file (announcing all of it), then nothing until the client leaves
  /static/NAME  200, the file NAME of the server's --dir folder (404 when it has none such), with its length
  /served       200, the number of /bundle and /hold requests answered so far, in decimal
"""
import http.server
import os
import ssl
import sys
import threading

PATTERN = bytes(range(256))


def pattern(n):
    return (PATTERN * (n // 256 + 1))[:n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    bundle_file = None
    static_dir = None
    bundle_requests = 0
    bundle_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def send_body(self, code, body, length=True, extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        request_body = self.rfile.read(length) if length else b""
        parts = self.path.split("?")[0].strip("/").split("/")
        head = parts[0]
        if head in ("bundle", "hold"):
            with Handler.bundle_lock:
                Handler.bundle_requests += 1
        if head == "served":
            with Handler.bundle_lock:
                count = Handler.bundle_requests
            self.send_body(200, b"%d" % count)
        elif head == "static":
            name = os.path.basename(parts[1]) if len(parts) > 1 else ""
            path = os.path.join(Handler.static_dir or "", name)
            if Handler.static_dir and name and os.path.isfile(path):
                with open(path, "rb") as f:
                    self.send_body(200, f.read())
            else:
                self.send_body(404, b"no such file")
        elif head == "len":
            self.send_body(200, pattern(int(parts[1])), extra=[("Content-Type", "application/octet-stream")])
        elif head == "nolen":
            self.send_body(200, pattern(int(parts[1])), length=False)
        elif head in ("chunked", "drip"):
            data = pattern(int(parts[1]))
            step = 7 if head == "chunked" else 1
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), step):
                piece = data[i:i + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif head == "redirect":
            code, left = int(parts[1]), int(parts[2])
            target = "/len/10" if left == 0 else "/redirect/%d/%d" % (code, left - 1)
            self.send_body(code, b"moved body", extra=[("Location", target)])
        elif head == "loop":
            self.send_body(302, b"again", extra=[("Location", "/loop")])
        elif head == "status":
            code = int(parts[1])
            if code == 304:
                self.send_response(304)
                self.end_headers()
            else:
                self.send_body(code, b"status %d" % code)
        elif head == "auth":
            if self.headers.get("Authorization") == "Basic YW5uOnMzY3JldA==":
                self.send_body(200, b"welcome")
            else:
                self.send_body(401, b"denied", extra=[("WWW-Authenticate", 'Basic realm="test"')])
        elif head == "noauth401":
            self.send_body(401, b"plain 401")
        elif head == "text":
            charset = parts[1]
            try:
                body = "h\u00e9llo".encode(charset, errors="replace")
            except LookupError:
                body = "h\u00e9llo".encode("utf-8")
            self.send_body(200, body, extra=[("Content-Type", 'text/plain; charset="%s"' % charset),
                                             ("X-Served-Charset", charset)])
        elif head == "echo":
            text = "%s %s\n" % (self.command, self.path)
            for name, value in self.headers.items():
                text += "%s: %s\n" % (name, value)
            self.send_body(200, text.encode() + b"\n" + request_body)
        elif head == "hold":
            with open(Handler.bundle_file, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:int(parts[1])])
            self.wfile.flush()
            self.rfile.read(1)
            self.close_connection = True
        elif head == "bundle":
            with open(Handler.bundle_file, "rb") as f:
                data = f.read()
            step = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for i in range(0, len(data), step):
                self.wfile.write(data[i:i + step])
                self.wfile.flush()
        else:
            self.send_body(404, b"no such path")

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = do_PATCH = handle_any


def main():
    args = sys.argv[1:]
    cert = key = None
    if "--tls" in args:
        i = args.index("--tls")
        cert, key = args[i + 1], args[i + 2]
    if "--file" in args:
        Handler.bundle_file = args[args.index("--file") + 1]
    if "--dir" in args:
        Handler.static_dir = args[args.index("--dir") + 1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # Clients that leave early (cancelled requests) are expected.
    server.handle_error = lambda request, address: None
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
