"""Milliseconds since 1970-01-01 UTC of class-library date-times, by Python's datetime and zoneinfo.

    unix_clock_peer.py <zone> <cases file>

Each case line: "<ticks> <kind> <milliseconds>": a date-time as 100-nanosecond ticks since 0001-01-01 and
its kind (0 unspecified, 1 UTC, 2 local), and the milliseconds the engine gave. Local and unspecified
times are read in the zone (the earlier of a repeated hour); the milliseconds are a double, the ticks
since the epoch over 10 000, rounded to the nearest, ties to even (so past 2^53 ticks a part of a
millisecond may be lost before the rounding, as the class library's conversion loses it). Prints each case that differs; exits 1 when any does, 2 when there are none.
"""
import datetime
import sys
import zoneinfo

TICKS_PER_SECOND = 10_000_000
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
ORIGIN = datetime.datetime(1, 1, 1)


def expected(ticks, kind, zone):
    seconds, rest = divmod(ticks, TICKS_PER_SECOND)
    naive = ORIGIN + datetime.timedelta(seconds=seconds)
    moment = naive.replace(tzinfo=datetime.timezone.utc if kind == 1 else zone, fold=0)
    since = moment - EPOCH
    whole = (since.days * 86400 + since.seconds) * TICKS_PER_SECOND + rest
    return round(float(whole) / 10_000.0)


def main(argv):
    zone = zoneinfo.ZoneInfo(argv[1])
    cases = 0
    failures = 0
    for line in open(argv[2]):
        if not line.strip():
            continue
        ticks, kind, got = (int(v) for v in line.split())
        want = expected(ticks, kind, zone)
        cases += 1
        if want != got:
            failures += 1
            print("ticks %d kind %d: engine %d, datetime %d" % (ticks, kind, got, want))
    if cases == 0:
        print("no cases")
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
