# The number formatter's tables from exact integer arithmetic: for each biased double exponent e the
# tens exponent t[e] and floor(2^(e - 1011) / 10^t[e]). Reads "e t mantissa" lines, prints verdicts.
import math
import sys
from fractions import Fraction

RAISED = {2, 198, 291, 394, 487, 683, 776, 879, 972, 1168, 1364, 1457, 1560, 1653, 1849, 2045}

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    e, t, mantissa = (int(x) for x in line.split())
    expected_t = math.floor(Fraction(e - 1075) * Fraction(math.log10(2))) + 1 + (1 if e in RAISED else 0)
    expected = math.floor(Fraction(2) ** (e - 1011) / Fraction(10) ** expected_t)
    if t != expected_t:
        print("tens exponent %d, expected %d" % (t, expected_t))
    elif mantissa != expected:
        print("mantissa %d, expected %d" % (mantissa, expected))
    else:
        print("ok")
