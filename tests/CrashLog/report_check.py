"""Reads the crash-log tests' request log with Python's json and checks the posted reports.

Usage: report_check.py LOG EXPECTED, EXPECTED a JSON list of objects of the members each posted report
must have (in the order of the posts). Every report must be a JSON object of exactly the ten members in
their order, all strings. Prints "ok" or what differs.
"""
import json
import sys

MEMBERS = ["identity", "message", "stackTrace", "logType", "operatingSystem", "deviceModel", "deviceType",
           "graphicsDeviceId", "version", "count"]


def main():
    log_path, expected_path = sys.argv[1:3]
    with open(expected_path) as f:
        expected = json.load(f)
    posts = []
    with open(log_path) as f:
        for line in f:
            request = json.loads(line)
            if request["method"] == "POST":
                posts.append(request)
    errors = []
    if len(posts) != len(expected):
        errors.append("%d reports posted, %d expected" % (len(posts), len(expected)))
    for i, (post, want) in enumerate(zip(posts, expected)):
        report = json.loads(post["body"])
        if list(report) != MEMBERS:
            errors.append("report %d members %r" % (i, list(report)))
        if not all(isinstance(v, str) for v in report.values()):
            errors.append("report %d has values that are no strings" % i)
        for key, value in want.items():
            if key == "path":
                if post["path"] != value:
                    errors.append("report %d went to %r" % (i, post["path"]))
            elif report.get(key) != value:
                errors.append("report %d %s: %r, expected %r" % (i, key, report.get(key), value))
        if post["headers"].get("Content-Type") != "application/json":
            errors.append("report %d content type %r" % (i, post["headers"].get("Content-Type")))
    print("\n".join(errors) if errors else "ok")


if __name__ == "__main__":
    main()
