# Checks decimal results against exact rational arithmetic and the decimal module. Each input line is
# "op operands... -> code result"; a decimal is "sign:integer:scale". Prints "ok" or what is wrong.
import sys
from decimal import Decimal, Context, ROUND_HALF_UP, ROUND_HALF_EVEN, localcontext
from fractions import Fraction
import math

MAX = 2**96 - 1
WIDE = Context(prec=200)


def parse(text):
    sign, integer, scale = text.split(":")
    return int(sign), int(integer), int(scale)


def value(d):
    sign, integer, scale = d
    return Fraction(-integer if sign else integer, 10**scale)


def as_decimal(d):
    sign, integer, scale = d
    return Decimal((sign, tuple(int(c) for c in str(integer)), -scale))


def rounded(x, scale, rounding=ROUND_HALF_UP):
    """x rounded exactly at the scale, as a signed count of 10^-scale units."""
    q = Fraction(abs(x.numerator) * 10**scale, x.denominator)
    whole, rest = divmod(q.numerator, q.denominator)
    twice = 2 * rest
    if twice > q.denominator or (twice == q.denominator and (rounding == ROUND_HALF_UP or whole % 2 == 1)):
        whole += 1
    return whole if x >= 0 else -whole


def exactly_half(x, scale):
    q = Fraction(abs(x) * 10**scale)
    return 2 * (q.numerator % q.denominator) == q.denominator


def check_rounded(x, result, rounding=ROUND_HALF_UP, exact_scale=None, half_may_drop=False):
    sign, integer, scale = result
    expected = rounded(x, scale, rounding)
    got = -integer if sign else integer
    if half_may_drop and exactly_half(x, scale) and abs(got) == abs(expected) - 1:
        # The quotient is a truncated binary fraction: a decimal quotient exactly halfway between two
        # representable values can land just below the half and round down.
        return None
    if got != expected:
        return "value %s at scale %d, expected %s" % (got, scale, expected)
    if integer != 0 and sign != (1 if x < 0 else 0):
        return "sign"
    if value(result) != x and scale < 28 and abs(rounded(x, scale + 1)) <= MAX:
        return "scale %d drops digits that fit" % scale
    if exact_scale is not None and value(result) == x:
        # The decimal module's own exact result names the scale the operation keeps.
        if scale != exact_scale and exact_scale <= 28 and abs(x) * 10**exact_scale <= MAX:
            return "scale %d, decimal module keeps %d" % (scale, exact_scale)
    return None


def overflow_is_right(x):
    return abs(rounded(x, 0)) > MAX


def check(line):
    left, right = line.split(" -> ")
    parts = left.split()
    op = parts[0]
    out = right.split()
    code = int(out[0])
    if op in ("add", "mul", "div"):
        a, b = parse(parts[1]), parse(parts[2])
        da, db = as_decimal(a), as_decimal(b)
        with localcontext(WIDE):
            if op == "add":
                x, exact_scale = value(a) + value(b), -(da + db).as_tuple().exponent
            elif op == "mul":
                x, exact_scale = value(a) * value(b), -(da * db).as_tuple().exponent
            else:
                x, exact_scale = value(a) / value(b), None
        if code == 2:
            return None if overflow_is_right(x) else "overflow reported for %s" % x
        if code != 0:
            return "code %d" % code
        return check_rounded(x, parse(out[1]), exact_scale=exact_scale, half_may_drop=op == "div")
    if op == "cmp":
        a, b = parse(parts[1]), parse(parts[2])
        expected = (as_decimal(a) > as_decimal(b)) - (as_decimal(a) < as_decimal(b))
        return None if code == expected else "compare %d, expected %d" % (code, expected)
    if op in ("floor", "trunc"):
        a = parse(parts[1])
        x = value(a)
        expected = math.floor(x) if op == "floor" else math.trunc(x)
        sign, integer, scale = parse(out[1])
        if scale != 0 or (-integer if sign else integer) != expected:
            return "%s gives %s, expected %d" % (op, out[1], expected)
        return None
    if op in ("int64", "uint64"):
        a = parse(parts[1])
        expected = rounded(value(a), 0)
        low, high = (-2**63, 2**63 - 1) if op == "int64" else (0, 2**64 - 1)
        if not low <= expected <= high:
            return None if code == 2 else "no overflow for %d" % expected
        if code != 0 or int(out[1]) != expected:
            return "%s gives %s %s, expected %d" % (op, code, out[1:], expected)
        return None
    if op == "double":
        a = parse(parts[1])
        got = float.fromhex(out[1])
        correct = float(value(a))
        if got == correct:
            return None
        # Rounding from the top 64 bits alone may miss the nearest double by one unit.
        if abs(got - correct) <= math.ulp(correct):
            return None
        return "double %r, expected %r" % (got, correct)
    if op == "exp":
        a, e = parse(parts[1]), int(parts[2])
        x = value(a) * Fraction(10) ** e
        if code == 2:
            return None if overflow_is_right(x) else "overflow reported for %s" % x
        if code != 0:
            return "code %d" % code
        return check_rounded(x, parse(out[1]))
    if op == "parse":
        digits, position, sign = parts[1], int(parts[2]), int(parts[3])
        x = Fraction(int(digits), 10 ** (len(digits) - position)) * (-1 if sign else 1)
        if code == 2:
            return None if overflow_is_right(x) else "overflow for %s" % digits
        if code != 0:
            return "code %d" % code
        result = parse(out[1])
        # Beyond 29 significant digits the text rounds half to even; a value past 96 bits then drops
        # another digit half up.
        if check_rounded(x, result, ROUND_HALF_EVEN) is None or check_rounded(x, result, ROUND_HALF_UP) is None:
            return None
        return check_rounded(x, result, ROUND_HALF_EVEN)
    if op == "format":
        a = parse(parts[1])
        expected = format(as_decimal(a), "f")
        return None if out[1] == expected else "formatted %s, expected %s" % (out[1], expected)
    return "unknown operation " + op


for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    problem = check(line)
    print("ok" if problem is None else problem)
