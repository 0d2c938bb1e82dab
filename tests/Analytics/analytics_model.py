"""An independent model of the analytics session's rules, checked against what the service received.

Usage: analytics_model.py check LOG SCENARIO
       analytics_model.py advertising LOG
       analytics_model.py bodies LOG

SCENARIO is JSON: {"timeout": ms, "device": {"os", "appVersion", "sdkVersion", "debugBuild"}, "scene":
{"index", "count", "name"}, "steps": [{"at": ms, "do": "start" | "custom" | "pause" | "resume" | "quit",
"name", "params"}, ...], "runs": number of starts that reach the configuration service}. The model plays
the steps over a persisted state of its own and prints "ok" when the events the service received (every
POST's "events" array, ordered by time) are exactly the modelled ones, and the configuration requests
carry the identification headers, the first without an entity tag and the later ones with the served one.
"advertising" prints the received device events that answer an advertising request, one a line, sorted.
"bodies" prints the text of every POST's body as it came, one a line.
"""
import json
import sys


def play(scenario):
    device = scenario["device"]
    timeout = scenario["timeout"]
    stored = {}
    events = []
    state = 0
    last_active = 0
    last_report = 0
    running = 0

    def text_changed(key):
        current = device.get(key)
        if current is None:
            return False
        return stored.get(key) is None or stored[key] != current

    def begin(now, fresh):
        nonlocal running, last_active
        if fresh:
            running = 0
            events.append({"type": "sessionStart", "t": now})
            if not stored.get("firstRunSent"):
                stored["firstRunSent"] = True
                events.append({"type": "firstRun", "t": now})
        changed = []
        app = text_changed("appVersion")
        osc = text_changed("os")
        sdk = text_changed("sdkVersion")
        debug = bool(device["debugBuild"]) != bool(stored.get("debugBuild", False))
        if app or osc or sdk or debug:
            for key, flag in (("appVersion", app), ("os", osc), ("sdkVersion", sdk), ("debugBuild", debug)):
                if flag:
                    changed.append(key)
            event = {"type": "deviceInfo", "t": now, "changed": changed, "debugBuild": bool(device["debugBuild"]),
                     "os": device.get("os")}
            if device.get("appVersion") is not None:
                event["appVersion"] = device["appVersion"]
            events.append(event)
            for key in ("sdkVersion", "os", "debugBuild", "appVersion"):
                if device.get(key) is not None or key != "appVersion":
                    stored[key] = device.get(key)
        last_active = now

    def pause(now):
        nonlocal state, running, last_report, last_active
        state = 2
        base = last_report if last_report > 0 else last_active
        seconds = (now - base) // 1000
        if seconds >= 1:
            running += seconds
            events.append({"type": "runningTime", "t": now, "seconds": running})
            last_report = now
        last_active = now

    for step in scenario["steps"]:
        now, what = step["at"], step["do"]
        if what == "start":
            if state == 1:
                continue
            state = 1
            fresh = last_active == 0 or now - last_active > timeout
            begin(now, fresh)
            scene = scenario["scene"]
            events.append({"type": "custom", "t": now, "name": "sceneLoad",
                           "params": {"index": scene["index"], "count": scene["count"], "name": scene["name"]}})
        elif what == "custom" and state == 1:
            event = {"type": "custom", "t": now, "name": step["name"]}
            if step.get("params") is not None:
                event["params"] = step["params"]
            events.append(event)
        elif what == "pause" and state == 1:
            pause(now)
        elif what == "resume" and state == 2:
            last_report = 0
            state = 1
            begin(now, now - last_active > timeout)
        elif what == "quit" and state != 0:
            if state == 1:
                pause(now)
            state = 0
    return events


def received(log_path):
    posted, configs = [], []
    with open(log_path) as f:
        for line in f:
            request = json.loads(line)
            if request["method"] == "POST":
                body = json.loads(request["body"])
                posted.extend((json.loads(body["session"]) if isinstance(body["session"], str) else body["session"], e)
                              for e in body["events"])
            else:
                configs.append(request)
    return posted, configs


def project(event, model):
    """The received event's members that the model speaks of."""
    return {key: event.get(key) for key in model}


def check(log_path, scenario_path):
    with open(scenario_path) as f:
        scenario = json.load(f)
    expected = play(scenario)
    posted, configs = received(log_path)
    errors = []
    # Blocks may go out in any order; events of one time keep no order between blocks either.
    def order(event):
        return (event["t"], event["type"], str(event.get("name")))
    expected.sort(key=order)
    got = sorted((e for _, e in posted), key=order)
    if len(got) != len(expected):
        errors.append("%d events received, %d modelled: %r" % (len(got), len(expected), [e["type"] for e in got]))
    for i, (event, model) in enumerate(zip(got, expected)):
        if project(event, model) != model:
            errors.append("event %d: %r, modelled %r" % (i, project(event, model), model))
    users = {header["userId"] for header, _ in posted}
    if len(users) > 1:
        errors.append("several user ids: %r" % users)
    if len(configs) != scenario["runs"]:
        errors.append("%d configuration requests, %d starts" % (len(configs), scenario["runs"]))
    for i, request in enumerate(configs):
        headers = request["headers"]
        for name in ("platform", "sdkVersion", "userId"):
            if name not in headers:
                errors.append("configuration request %d lacks %s" % (i, name))
        if users and headers.get("userId") not in users:
            errors.append("configuration request %d names user %r" % (i, headers.get("userId")))
        tag = headers.get("If-None-Match")
        if i == 0 and (tag is not None or request["answer"] != 200):
            errors.append("the first request sent the tag %r and got %r" % (tag, request["answer"]))
        if i > 0 and (tag != '"c1"' or request["answer"] != 304):
            errors.append("request %d sent the tag %r and got %r" % (i, tag, request["answer"]))
    print("\n".join(errors) if errors else "ok")


def advertising(log_path):
    posted, _ = received(log_path)
    lines = [json.dumps({key: event.get(key) for key in ("type", "adsId", "adsTracking", "changed")}, sort_keys=True)
             for _, event in posted if "adsTracking" in event]
    print("\n".join(sorted(lines)))


def bodies(log_path):
    with open(log_path) as f:
        for line in f:
            request = json.loads(line)
            if request["method"] == "POST":
                print(request["body"])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "advertising":
        advertising(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "bodies":
        bodies(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
