"""Remote-notification payloads and what a reader must make of them, written apart from the engine over
Python's plistlib and datetime.

  payload_peer.py write <folder>   writes <case>.plist (binary and XML alternately) and <case>.expected:
                                   alert body, has action, badge, sound name, the sorted user-info keys
                                   (comma-separated) and, for a date entry "when", its DateTime ticks
"""
import datetime
import os
import plistlib
import sys

WHEN = datetime.datetime(2024, 2, 29, 13, 14, 15, 123456)

CASES = {
    "alert_text": {"aps": {"alert": "Hello", "badge": 3, "sound": "ping.caf"}},
    "alert_dictionary": {"aps": {"alert": {"body": "B\u00f6dy", "show-view": False}, "badge": 0}},
    "alert_without_body": {"aps": {"alert": {"loc-key": "K"}}},
    "aps_only": {"aps": {}},
    "user_info": {"aps": {"alert": "x"}, "id": 7, "tags": ["a", "b"], "when": WHEN, "blob": b"\x01\x02",
                  "nested": {"deep": 1.5}},
    "no_aps": {"only": "info"},
}


def expected(payload):
    aps = payload.get("aps", {})
    alert = aps.get("alert")
    body, has_action = "", 1
    if isinstance(alert, dict):
        body = alert.get("body", "")
        if "show-view" in alert:
            has_action = 1 if alert["show-view"] else 0
    elif isinstance(alert, str):
        body = alert
    keys = sorted(k for k in payload if k != "aps")
    ticks = ""
    if "when" in payload:
        delta = payload["when"] - datetime.datetime(1, 1, 1)
        ticks = str((delta.days * 86400 + delta.seconds) * 10000000 + delta.microseconds * 10)
    return "\n".join([body, str(has_action), str(aps.get("badge", 0)), aps.get("sound", ""), ",".join(keys), ticks])


def write(folder):
    for i, (name, payload) in enumerate(sorted(CASES.items())):
        # The XML form keeps whole seconds of a date only.
        fmt = plistlib.FMT_BINARY if i % 2 == 0 or "when" in payload else plistlib.FMT_XML
        with open(os.path.join(folder, name + ".plist"), "wb") as f:
            plistlib.dump(payload, f, fmt=fmt)
        with open(os.path.join(folder, name + ".expected"), "w", encoding="utf-8") as f:
            f.write(expected(payload) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
        sys.exit(0)
    sys.exit(__doc__)
