"""The shell tests' server document and remote settings server, on 127.0.0.1 with a port the system picks.

Prints the port on its first line and serves until its standard input closes. The first path segment
names how a request is answered, whatever follows it:
  /on/...      200, a server document whose save switch is true, and remote settings set A
  /off/...     200, a server document whose save switch is false, and remote settings set B
  /slow/...    as /on, after a quarter of a second
  /never/...   nothing until the client goes away
  /html/...    200, an HTML page
  /empty/...   200, no body
  /count/NAME  200, the number of requests answered under /NAME so far, in decimal
  /ads/...     200, a server document with advertising lists and limits and two promotions whose images
               this server serves (the second with cache names that leave the cache folder)
  /img/NAME/WxH.png  200, a W x H PNG made with PIL: a 1 x 1 one is the colour (200, 30, 90), larger
               ones a gradient; counted under img-NAME as well
"""
import http.server
import io
import plistlib
import sys
import threading
import time

DOCUMENTS = {
    "on": {"save": {"newFormat": True}, "unlockAll": False, "banner": "hello"},
    "off": {"save": {"newFormat": False}, "unlockAll": True},
}
SETTINGS = {
    "on": {"switch": True, "group": {"level": 7}, "word": "TRUE", "odd": "maybe"},
    "off": {"switch": False, "added": 12},
}



def ads_document(port):
    base = "http://127.0.0.1:%d/img/" % port
    return {
        "save": {"newFormat": True},
        "adMobile": True,
        "adMobileInterstitialUnit": "walk-i",
        "adMobileRewardedUnit": "walk-r",
        "adSettings": {"interstitialScreens": "Results, MainMenu,Cup", "interstitialExcluded": "cup",
                       "bannerScreens": "MainMenu", "bannersEnabled": False},
        "adLimits": {"interstitialInterval": 3, "videoInterval": 9, "interstitialDelay": 0, "bannerDelay": 0},
        "promotions": {
            "enabled": True, "screens": "*", "interval": 600,
            "items": [
                {"enabled": True, "name": "Walk", "link": "https://example.invalid/app",
                 "landscapeFile": "walk_land.png", "portraitFile": "walk_port.png",
                 "landscapeUrl": base + "land/300x200.png", "portraitUrl": base + "port/1x1.png"},
                {"enabled": True, "name": "Escape", "link": "https://example.invalid/other",
                 "landscapeFile": "../escape.png", "portraitFile": "sub/escape.png",
                 "landscapeUrl": base + "bad/2x2.png", "portraitUrl": base + "bad/2x2.png"},
            ],
        },
    }


def png(width, height):
    from PIL import Image
    if width == 1 and height == 1:
        image = Image.new("RGBA", (1, 1), (200, 30, 90, 255))
    else:
        image = Image.new("RGBA", (width, height))
        image.putdata([(x * 255 // max(1, width - 1), y * 255 // max(1, height - 1), 128, 255)
                       for y in range(height) for x in range(width)])
    out = io.BytesIO()
    image.save(out, format="PNG")
    return out.getvalue()


counts = {}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body, kind="application/xml"):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("?")[0].strip("/").split("/")
        name = parts[0]
        if name == "count":
            with lock:
                self.reply(str(counts.get(parts[1], 0)).encode(), "text/plain")
            return
        with lock:
            counts[name] = counts.get(name, 0) + 1
        variant = "on" if name in ("slow", "never") else name
        if name == "never":
            # Held until the client closes the connection.
            while self.rfile.read(1):
                pass
            return
        if name == "slow":
            time.sleep(0.25)
        if name == "img":
            with lock:
                counts["img-" + parts[1]] = counts.get("img-" + parts[1], 0) + 1
            width, height = (int(v) for v in parts[2].split(".")[0].split("x"))
            self.reply(png(width, height), "image/png")
            return
        if name == "ads":
            self.reply(plistlib.dumps(ads_document(self.server.server_address[1]), fmt=plistlib.FMT_XML))
            return
        if name == "html":
            self.reply(b"<!DOCTYPE html><html><body><p>Service unavailable</p></body></html>", "text/html")
        elif name == "empty":
            self.reply(b"")
        elif variant in DOCUMENTS:
            table = SETTINGS if "settings" in parts else DOCUMENTS
            self.reply(plistlib.dumps(table[variant], fmt=plistlib.FMT_XML))
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
