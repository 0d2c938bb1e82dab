#!/usr/bin/python3
"""The mass data of a 2D body made of box fixtures, computed apart from Box2D.

Input lines: "hx hy cx cy angle density" (half extents, centre in the body, angle in radians). Prints
"M cx cy I": the total mass of the fixtures with density, their centre of mass in the body, and their
rotational inertia about the body origin (0 0 0 0 when no fixture carries density). A box of mass m has
the inertia m (w^2 + h^2) / 12 about its own centre whatever its angle; the parallel-axis theorem moves
it to the origin.
"""
import sys

total = 0.0
moment_x = moment_y = 0.0
inertia = 0.0
for line in sys.stdin:
    if not line.strip():
        continue
    hx, hy, cx, cy, _angle, density = map(float, line.split())
    if density == 0.0:
        continue
    mass = density * (2 * hx) * (2 * hy)
    total += mass
    moment_x += mass * cx
    moment_y += mass * cy
    inertia += mass * ((2 * hx) ** 2 + (2 * hy) ** 2) / 12.0 + mass * (cx * cx + cy * cy)
if total > 0.0:
    print("%.9g %.9g %.9g %.9g" % (total, moment_x / total, moment_y / total, inertia))
else:
    print("0 0 0 0")
