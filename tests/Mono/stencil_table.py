"""The stencil states of nested masks, worked out apart from the engine with numpy: for each mask depth
0 to 7, the mask's writing state, its restoring state, and the state of a plain graphic right below it.

One line per depth: depth, then three groups of six integers (reference, operation, comparison, colour
mask, read mask, write mask): the mask's, the restoring pass's and the child's.
Operations: keep 0, zero 1, replace 2; comparisons: equal 3, always 8.
"""
import numpy as np

KEEP, ZERO, REPLACE = 0, 1, 2
EQUAL, ALWAYS = 3, 8

depths = np.arange(8)
# A mask at depth d tests the d bits the masks above it set and adds one more; a graphic below it needs
# all d + 1 bits.
needed = np.left_shift(1, depths + 1) - 1
above = np.left_shift(1, depths) - 1
for d in depths:
    if d == 0:
        mask = (1, REPLACE, ALWAYS, 15, 255, 255)
        unmask = (1, ZERO, ALWAYS, 0, 255, 255)
    else:
        mask = (int(needed[d]), REPLACE, EQUAL, 15, int(above[d]), int(needed[d]))
        unmask = (int(above[d]), REPLACE, EQUAL, 0, int(above[d]), int(needed[d]))
    child = (int(needed[d]), KEEP, EQUAL, 15, int(needed[d]), 0)
    print(int(d), *mask, *unmask, *child)
