# Closest hits of rays on an oriented box over a floor box, in float64 with numpy, apart from the engine's
# code. Arguments: the box's centre (3), half extents (3) and rotation quaternion (x y z w), the floor's
# centre (3) and half extents (3), then rays as origin (3) and direction (3) each. Prints one line per
# ray: "miss", or the hit box ("box" or "floor"), the point, the normal and the distance.
import sys

import numpy as np

values = [float(v) for v in sys.argv[1:]]
box_centre, box_half, (qx, qy, qz, qw) = np.array(values[0:3]), np.array(values[3:6]), values[6:10]
floor_centre, floor_half = np.array(values[10:13]), np.array(values[13:16])
rays = np.array(values[16:]).reshape(-1, 6)

box_axes = np.array([
    [1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)],
    [2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)],
    [2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)],
])


def slab(origin, direction, centre, half, axes):
    """Entry distance and world normal of the ray into the box, or None."""
    local_origin = axes.T @ (origin - centre)
    local_direction = axes.T @ direction
    enter, leave, enter_axis, enter_sign = -np.inf, np.inf, None, 0.0
    for axis in range(3):
        if abs(local_direction[axis]) < 1e-12:
            if abs(local_origin[axis]) > half[axis]:
                return None
            continue
        near = (-half[axis] - local_origin[axis]) / local_direction[axis]
        far = (half[axis] - local_origin[axis]) / local_direction[axis]
        sign = -1.0 if near < far else 1.0
        if near > far:
            near, far = far, near
        if near > enter:
            enter, enter_axis, enter_sign = near, axis, sign
        leave = min(leave, far)
    if enter_axis is None or enter > leave or enter < 0:
        return None
    normal = np.zeros(3)
    normal[enter_axis] = enter_sign
    return enter, axes @ normal


for ray in rays:
    origin, direction = ray[:3], ray[3:] / np.linalg.norm(ray[3:])
    found = []
    for name, centre, half, axes in (("box", box_centre, box_half, box_axes), ("floor", floor_centre, floor_half, np.eye(3))):
        hit = slab(origin, direction, centre, half, axes)
        if hit is not None:
            found.append((hit[0], name, hit[1]))
    if not found:
        print("miss")
        continue
    distance, name, normal = min(found, key=lambda f: f[0])
    point = origin + direction * distance
    print(name, *("%.9g" % v for v in (*point, *normal, distance)))
