"""An independent model of the dispatcher's batch texts and request headers, checked against the posts
the test service logged.

    cloud_model.py check LOG SCENARIO

SCENARIO is JSON: {"header": text, "headerKey", "eventsKey", "maxEventsPerRequest": n,
"blocks": [[event text, ...], ...] in the order they are sent, "retries": [attempts of each body]
(optional, 1 each by default), "expired": [expired_session_dropped of each body] (optional, 0 each),
"continuous": [continuous_request of each body] (optional, unchecked when absent)}.
Prints "ok" and exits 0, or prints every mismatch and exits 1.
"""
import base64
import json
import re
import sys


def event_array(events):
    return "[" + ",".join(e for e in events if e) + "]"


def batch_body(header, events, header_key, events_key):
    out = "{"
    if header:
        out += '"%s":%s,' % (header_key, header)
    out += '"%s":%s}' % (events_key, event_array(events))
    return out


def expected_bodies(scenario):
    n = scenario["maxEventsPerRequest"]
    bodies = []
    for block in scenario["blocks"]:
        step = n if n > 0 else max(len(block), 1)
        for start in range(0, len(block), step):
            chunk = block[start:start + step]
            bodies.append((batch_body(scenario.get("header", ""), chunk, scenario.get("headerKey", "header"),
                                      scenario.get("eventsKey", "events")), len(chunk)))
    return bodies


def check(log_path, scenario):
    with open(log_path) as f:
        posts = [json.loads(line) for line in f if line.endswith("\n")]
    expected = expected_bodies(scenario)
    retries = scenario.get("retries", [1] * len(expected))
    expired = scenario.get("expired", [0] * len(expected))
    continuous = scenario.get("continuous")
    errors = []
    if len(posts) != sum(retries):
        errors.append("%d posts, expected %d" % (len(posts), sum(retries)))
        # How they came tells a retry after a failure from a second sender or a second connection.
        start = posts[0].get("time", 0) if posts else 0
        for n, post in enumerate(posts):
            headers = {k.lower(): v for k, v in post["headers"].items()}
            errors.append("  post %d: +%.3f s from port %s, data_retry_count %s, answered %s, %d body bytes" % (
                n, post.get("time", 0) - start, post.get("port"), headers.get("data_retry_count"),
                post.get("answer"), len(base64.b64decode(post["body"]))))
    i = 0
    for index, (body, count) in enumerate(expected):
        block_id = None
        for attempt in range(1, retries[index] + 1):
            if i >= len(posts):
                errors.append("body %d attempt %d missing" % (index, attempt))
                break
            post = posts[i]
            i += 1
            headers = {k.lower(): v for k, v in post["headers"].items()}
            got = base64.b64decode(post["body"]).decode("utf-8", "replace")
            where = "body %d attempt %d" % (index, attempt)
            if got != body:
                errors.append("%s: %r, expected %r" % (where, got, body))
            wanted = {"event_count": str(count), "data_retry_count": str(attempt),
                      "expired_session_dropped": str(expired[index]), "content-type": "application/json",
                      "accept": "*/*"}
            if continuous is not None:
                wanted["continuous_request"] = str(continuous[index])
            for name, value in wanted.items():
                if headers.get(name) != value:
                    errors.append("%s: %s %r, expected %r" % (where, name, headers.get(name), value))
            bid = headers.get("data_block_id", "")
            if not re.fullmatch(r"[0-9a-f]{32}", bid):
                errors.append("%s: data_block_id %r" % (where, bid))
            if block_id is not None and bid != block_id:
                errors.append("%s: data_block_id changed between attempts" % where)
            block_id = bid
    return errors


def main():
    if len(sys.argv) != 4 or sys.argv[1] != "check":
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[3]) as f:
        scenario = json.load(f)
    errors = check(sys.argv[2], scenario)
    if errors:
        print("\n".join(errors))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
