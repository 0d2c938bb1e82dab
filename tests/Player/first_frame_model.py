"""The first scene's picture computed from its description alone, compared with a screenshot of it.

    first_frame_model.py <content folder> <screenshot.png> [<expected.png>]

Reads every *.desc of the content folder (the data builder's input), finds the cameras and mesh renderers
of "level0", and draws them with numpy: pinhole cameras looking down +z (the descriptions give positions
only), flat-coloured triangles covering the pixels whose centres they contain, front faces clockwise as
the camera sees them, a depth test that passes equal depths, and the blend factors the materials name.
Cameras draw in depth order, each clearing the whole screen; cameras of equal depth must see the same
picture, so their order does not matter.

Pixels no blended surface touched must equal the screenshot exactly, blended ones within 1 per channel.
Every corner must land on a pixel corner: that is what makes the edges exact. Exits 1 on any difference,
printing where; writes the computed picture when asked, to look at beside the screenshot.
"""
import math
import os
import re
import shlex
import sys

import numpy as np
from PIL import Image

QUEUE_NAMES = {"Background": 1000, "Geometry": 2000, "AlphaTest": 2450, "Transparent": 3000, "Overlay": 4000}
LAST_OPAQUE_QUEUE = 2500
DEFAULT_BACKGROUND = (49, 77, 121, 5)


def fail(message):
    print("first frame: " + message)
    sys.exit(1)


def read_descriptions(folder):
    """{(file, local ID): {"class": name, "props": [(key, [values])], "folder": description folder}}"""
    objects = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".desc"):
            continue
        current_file = None
        current = None
        with open(os.path.join(folder, name), encoding="utf-8") as text:
            for line in text:
                words = shlex.split(line, comments=True)
                if not words:
                    continue
                if words[0] == "file":
                    current_file, current = words[1], None
                elif words[0] == "object":
                    current = {"class": words[2], "props": []}
                    objects[(current_file, int(words[1]))] = current
                else:
                    current["props"].append((words[0], words[1:]))
    return objects


def values(obj, key):
    return [v for k, v in obj["props"] if k == key]


def one(obj, key, default=None):
    found = values(obj, key)
    return found[-1] if found else default


def reference(obj, key):
    v = one(obj, key)
    return None if v is None else (v[0], int(v[1]))


class Scene:
    def __init__(self, folder, level):
        self.folder = folder
        self.objects = read_descriptions(folder)
        self.level = level
        self.transform_of = {}
        for key, obj in self.objects.items():
            if obj["class"] == "Transform":
                for k, _ in obj["props"]:
                    if k not in ("gameObject", "parent", "position"):
                        fail("the model knows transforms by position only, not '%s'" % k)
                self.transform_of[reference(obj, "gameObject")] = key

    def of_class(self, name):
        return [(key, obj) for key, obj in self.objects.items() if key[0] == self.level and obj["class"] == name]

    def parent_game_object(self, game_object):
        parent = reference(self.objects[self.transform_of[game_object]], "parent")
        return None if parent is None else reference(self.objects[parent], "gameObject")

    def active_in_hierarchy(self, game_object):
        while game_object is not None:
            if one(self.objects[game_object], "active", ["0"])[0] != "1":
                return False
            game_object = self.parent_game_object(game_object)
        return True

    def world_position(self, game_object):
        position = np.zeros(3)
        transform = self.transform_of[game_object]
        while transform is not None:
            obj = self.objects[transform]
            position += np.array([float(x) for x in one(obj, "position", ["0", "0", "0"])])
            transform = reference(obj, "parent")
        return position

    def component(self, game_object, class_name):
        for key, obj in self.objects.items():
            if obj["class"] == class_name and reference(obj, "gameObject") == game_object:
                return obj
        return None


def shader_model(scene, shader_key):
    shader = scene.objects[shader_key]
    text = open(os.path.join(scene.folder, one(shader, "source")[0]), encoding="utf-8").read()
    # Only a flat colour is modelled: every fragment stage must write _Color and nothing else.
    writes = re.findall(r"(?:gl_FragColor|fragColor) = ([^;]*);", text)
    if not writes or any(w != "_Color" for w in writes):
        fail("the model draws flat _Color shaders only")
    queue = re.search(r'"Queue" = "(\w+)"', text)
    defaults = {name: float(v) for name, v in re.findall(r'(\w+) \("[^"]*", Float\) = ([-\d.]+)', text)}
    blend = re.search(r"Blend \[(\w+)\] \[(\w+)\]", text)
    zwrite = re.search(r"ZWrite \[(\w+)\]", text)
    return {
        "queue": QUEUE_NAMES[queue.group(1)] if queue else 2000,
        "defaults": defaults,
        "blend": (blend.group(1), blend.group(2)) if blend else None,
        "zwrite": zwrite.group(1) if zwrite else None,
    }


def material_model(scene, material_key):
    material = scene.objects[material_key]
    shader = shader_model(scene, reference(material, "shader"))
    floats = dict(shader["defaults"])
    colour = [1.0, 1.0, 1.0, 1.0]
    for v in values(material, "float"):
        floats[v[0]] = float(v[1])
    for v in values(material, "color"):
        if v[0] == "_Color":
            colour = [float(x) for x in v[1:]]
    custom = int(one(material, "renderQueue", ["-1"])[0])
    factors = (1, 0)
    if shader["blend"] is not None:
        factors = (int(floats[shader["blend"][0]]), int(floats[shader["blend"][1]]))
    if factors not in ((1, 0), (5, 10)):
        fail("the model blends with One Zero or SrcAlpha OneMinusSrcAlpha only, not %s" % (factors,))
    zwrite = shader["zwrite"] is None or floats[shader["zwrite"]] != 0
    return {"colour": np.array(colour), "queue": custom if custom >= 0 else shader["queue"],
            "blended": factors == (5, 10), "zwrite": zwrite}


def renderers(scene):
    drawn = []
    for _, renderer in scene.of_class("MeshRenderer"):
        game_object = reference(renderer, "gameObject")
        if one(renderer, "enabled", ["1"])[0] != "1" or not scene.active_in_hierarchy(game_object):
            continue
        mesh = scene.objects[reference(scene.component(game_object, "MeshFilter"), "mesh")]
        vertices = np.array([[float(x) for x in v] for v in values(mesh, "vertex")])
        submeshes = values(mesh, "submesh")
        position = scene.world_position(game_object)
        for slot, m in enumerate(values(renderer, "material")):
            submesh = submeshes[min(slot, len(submeshes) - 1)]
            if submesh[0] != "0":
                fail("the model draws triangle lists only")
            indices = [int(i) for i in submesh[1:]]
            triangles = [vertices[indices[i:i + 3]] + position for i in range(0, len(indices), 3)]
            centre = (vertices.min(axis=0) + vertices.max(axis=0)) / 2 + position
            drawn.append({"material": material_model(scene, (m[0], int(m[1]))), "triangles": triangles,
                          "centre": centre})
    return drawn


def draw_camera(camera, drawn, width, height, image, touched):
    depth = np.full((height, width), np.inf)
    image[:, :] = np.array(camera["background"][:3], dtype=np.float64)
    touched[:, :] = False
    scale = 1.0 / math.tan(math.radians(camera["fov"]) / 2)
    aspect = width / height
    px, py = np.meshgrid(np.arange(width) + 0.5, np.arange(height) + 0.5)

    def to_pixels(point):
        v = point - camera["position"]
        x_ndc = v[0] * scale / aspect / v[2]
        y_ndc = v[1] * scale / v[2]
        return np.array([(x_ndc + 1) / 2 * width, (1 - y_ndc) / 2 * height]), v[2]

    distance = lambda d: float(np.sum((d["centre"] - camera["position"]) ** 2))
    opaque = sorted((d for d in drawn if d["material"]["queue"] <= LAST_OPAQUE_QUEUE),
                    key=lambda d: (d["material"]["queue"], distance(d)))
    transparent = sorted((d for d in drawn if d["material"]["queue"] > LAST_OPAQUE_QUEUE),
                         key=lambda d: (d["material"]["queue"], -distance(d)))
    for d in opaque + transparent:
        material = d["material"]
        for triangle in d["triangles"]:
            projected = [to_pixels(p) for p in triangle]
            corners = [p for p, _ in projected]
            view_depth = np.mean([z for _, z in projected])
            if min(z for _, z in projected) <= camera["near"] or max(z for _, z in projected) >= camera["far"]:
                fail("the model draws triangles wholly between the clip planes only")
            for c in corners:
                if np.max(np.abs(c - np.round(c))) > 1e-9:
                    fail("a corner falls at %s, not on a pixel corner" % (c,))
            # Clockwise as the camera sees it (y up) is counter-clockwise in rows downwards: a positive area.
            (x0, y0), (x1, y1), (x2, y2) = corners
            area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
            if area <= 0:
                continue
            inside = np.ones((height, width), dtype=bool)
            for (ax, ay), (bx, by) in ((corners[0], corners[1]), (corners[1], corners[2]), (corners[2], corners[0])):
                inside &= (bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0
            inside &= view_depth <= depth
            if material["blended"]:
                alpha = material["colour"][3]
                result = np.round(material["colour"][:3] * 255 * alpha + image * (1 - alpha))
                image[inside] = result[inside]
                touched |= inside
            else:
                image[inside] = np.round(material["colour"][:3] * 255)
            if material["zwrite"]:
                depth[inside] = view_depth


def main():
    folder, screenshot = sys.argv[1], sys.argv[2]
    scene = Scene(folder, "level0")
    cameras = []
    for _, camera in scene.of_class("Camera"):
        game_object = reference(camera, "gameObject")
        if one(camera, "enabled", ["1"])[0] != "1" or one(camera, "targetDisplay", ["0"])[0] != "0":
            continue
        if not scene.active_in_hierarchy(game_object):
            continue
        if one(camera, "orthographic", ["0"])[0] != "0":
            fail("the model draws perspective cameras only")
        cameras.append({
            "depth": float(one(camera, "depth", ["0"])[0]),
            "fov": float(one(camera, "fieldOfView", ["60"])[0]),
            "near": float(one(camera, "nearClipPlane", ["0.3"])[0]),
            "far": float(one(camera, "farClipPlane", ["1000"])[0]),
            "background": [int(x) for x in one(camera, "backgroundColor", DEFAULT_BACKGROUND)],
            "position": scene.world_position(game_object),
        })
    if not cameras:
        fail("level0 has no camera drawing to the first display")
    shot = Image.open(screenshot)
    width, height = shot.size
    actual = np.asarray(shot.convert("RGB")).astype(np.int64)
    drawn = renderers(scene)
    last_depth = max(c["depth"] for c in cameras)
    pictures = []
    for camera in [c for c in cameras if c["depth"] == last_depth]:
        image = np.zeros((height, width, 3))
        touched = np.zeros((height, width), dtype=bool)
        draw_camera(camera, drawn, width, height, image, touched)
        pictures.append((image.astype(np.int64), touched))
    expected, blended = pictures[0]
    for image, _ in pictures[1:]:
        if not np.array_equal(image, expected):
            fail("cameras of equal depth see different pictures: their order would show")
    if len(sys.argv) > 3:
        Image.fromarray(expected.astype(np.uint8), "RGB").save(sys.argv[3])
    difference = np.abs(actual - expected).max(axis=2)
    exact_wrong = np.argwhere((difference > 0) & ~blended)
    blended_wrong = np.argwhere((difference > 1) & blended)
    for name, wrong in (("unblended", exact_wrong), ("blended", blended_wrong)):
        if len(wrong):
            row, column = wrong[0]
            fail("%d %s pixels differ; the first at row %d, column %d: %s, computed %s" %
                 (len(wrong), name, row, column, actual[row, column].tolist(), expected[row, column].tolist()))
    colours = len(np.unique(expected.reshape(-1, 3), axis=0))
    print("first frame: %dx%d equal to the model (%d colours, %d blended pixels)" %
          (width, height, colours, int(blended.sum())))


if __name__ == "__main__":
    main()
