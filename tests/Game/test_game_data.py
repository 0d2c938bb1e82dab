#!/usr/bin/python3
"""The game's baked data folder, read apart from the engine (the independent serialized-file reader of
tests/Files/SerializedFiles and Python's wave module): the match scene's named objects, the pitch, goal
and rig geometry against the match's numbers, the meshes' winding against their normals, the sounds'
lengths, the build configurations' resources prefab, and a headless run of the scene without one error line.

    GAME_DATA_DIR=<build>/Data/Game ORVEX_PLAYER=<build>/Classes/orvex-player python3 -m unittest test_game_data
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "Files", "SerializedFiles"))
import serialized_reader  # noqa: E402

DATA = os.environ.get("GAME_DATA_DIR", "")
PLAYER = os.environ.get("ORVEX_PLAYER", "")
DECL = os.path.join(HERE, "..", "..", "Managed", "Game", "Game.decl")

# The match's pitch frame.
GOAL_LINE_X = 45.375
TOUCH_LINE_Z = 25.25
GOAL_MOUTH_Z = 3.75
GOAL_BACK_X = 47.3
BAR_Y = 3.0

GAME_OBJECT, TRANSFORM, MONO_BEHAVIOUR, RIGIDBODY, CHARACTER_JOINT = 1, 4, 114, 54, 144
BOX_COLLIDER, CAPSULE_COLLIDER, SPHERE_COLLIDER = 65, 136, 135
SPRITE_RENDERER, SKINNED_RENDERER, MESH_FILTER, AUDIO_CLIP, TEXTURE, SPRITE, MESH, MONO_SCRIPT = 212, 137, 33, 83, 28, 213, 43, 115
COLLIDERS = (BOX_COLLIDER, CAPSULE_COLLIDER, SPHERE_COLLIDER)
PARTICLE_SYSTEM = 198
RESOURCE_MANAGER = 147


def declared(class_name, pattern):
    """The members of a class of the game's declaration that match pattern (its first group)."""
    found, inside = [], False
    with open(DECL) as decl:
        for line in decl:
            m = re.match(r"(\s*)public (?:static |partial )*(?:class|enum) (\w+)", line)
            if m:
                inside = m.group(2) == class_name
                continue
            hit = re.match(pattern, line)
            if inside and hit:
                found.append(hit.groups())
    return found


def scene_names():
    """The object names the game's assembly declares (SceneNames), read from its declaration."""
    names, inside = {}, False
    with open(DECL) as decl:
        for line in decl:
            if re.match(r"\s*public static class ", line):
                inside = re.match(r"\s*public static class SceneNames\b", line) is not None
                continue
            m = re.match(r"\s*public const (\w+) : string = \"([^\"]*)\"", line)
            if inside and m:
                names[m.group(1)] = m.group(2)
    return names


class Files:
    def __init__(self):
        self.level = serialized_reader.read_file(os.path.join(DATA, "level2"))
        self.assets = serialized_reader.read_file(os.path.join(DATA, "sharedassets0.assets"))
        self.objects = {("level2", o.path_id): o for o in self.level.objects}
        self.objects.update({("sharedassets0.assets", o.path_id): o for o in self.assets.objects})

    def resolve(self, pptr, here="level2"):
        """The object a reference names from a file (file ID 0: that file; 1: its first external)."""
        if pptr["m_PathID"] == 0:
            return None
        if pptr["m_FileID"] == 0:
            return self.objects[(here, pptr["m_PathID"])]
        external = (self.level if here == "level2" else self.assets).externals[pptr["m_FileID"] - 1]
        return self.objects[(os.path.basename(external), pptr["m_PathID"])]

    def of_class(self, class_id, where=None):
        objects = (where or self.level).objects
        return [o for o in objects if o.class_id == class_id]

    def game_object(self, component):
        return self.resolve(component.fields["m_GameObject"])

    def components(self, game_object, class_id=None):
        out = []
        for entry in game_object.fields["m_Component"]:
            c = self.resolve(entry["second"])
            if class_id is None or c.class_id == class_id:
                out.append(c)
        return out

    def transform(self, game_object):
        return self.components(game_object, TRANSFORM)[0]

    def name(self, transform):
        return self.game_object(transform).fields["m_Name"]

    def parent(self, transform):
        return self.resolve(transform.fields["m_Father"])

    def children(self, transform):
        return [self.resolve(c) for c in transform.fields["m_Children"]]

    def world_position(self, transform):
        """Translation through the parents (rotation and scale applied)."""
        p = vec(transform.fields["m_LocalPosition"])
        t = self.parent(transform)
        while t is not None:
            p = add(rotate(quat(t.fields["m_LocalRotation"]), mul(p, vec(t.fields["m_LocalScale"]))), vec(t.fields["m_LocalPosition"]))
            t = self.parent(t)
        return p

    def script_class(self, behaviour):
        return self.resolve(behaviour.fields["m_Script"], "level2").fields["m_ClassName"]

    def behaviours(self, class_name):
        return [b for b in self.of_class(MONO_BEHAVIOUR) if self.script_class(b) == class_name]


def vec(d):
    return (d["x"], d["y"], d["z"])


def quat(d):
    return (d["x"], d["y"], d["z"], d["w"])


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(a, b):
    return tuple(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def rotate(q, v):
    x, y, z, w = q
    u = (x, y, z)
    t = tuple(2 * c for c in cross(u, v))
    return add(add(v, tuple(w * c for c in t)), cross(u, t))


def mesh_geometry(mesh):
    """Positions, normals and triangles of a mesh whose first stream holds its float positions and normals."""
    vd = mesh.fields["m_VertexData"]
    channels = vd["m_Channels"]
    stride = sum(4 * c["dimension"] for c in channels if c["stream"] == 0 and c["dimension"] > 0)
    data, count = vd["m_DataSize"], vd["m_VertexCount"]
    assert channels[0]["stream"] == 0 and channels[1]["stream"] == 0 and channels[0]["format"] == 0
    assert len(data) >= stride * count, (len(data), stride, count)

    def channel(i):
        c = channels[i]
        return [struct.unpack_from("<%df" % c["dimension"], data, v * stride + c["offset"]) for v in range(count)]

    positions, normals = channel(0), channel(1)
    indices = struct.unpack("<%dH" % (len(mesh.fields["m_IndexBuffer"]) // 2), mesh.fields["m_IndexBuffer"])
    triangles = []
    for sm in mesh.fields["m_SubMeshes"]:
        first = sm["firstByte"] // 2
        triangles += [indices[first + k:first + k + 3] for k in range(0, sm["indexCount"], 3)]
    return positions, normals, triangles


class GameData(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not DATA or not os.path.isdir(DATA):
            raise AssertionError("GAME_DATA_DIR names no baked game data folder: %r" % DATA)
        cls.f = Files()
        cls.names = scene_names()

    def named(self, name):
        return [g for g in self.f.of_class(GAME_OBJECT) if g.fields["m_Name"] == name]

    def test_every_name_the_start_ups_look_up_is_an_object_of_the_scene(self):
        looked_up = ["MatchController", "Ball", "FirstPlayer", "Stadiums", "ReplaySystem", "Controls", "CameraHolder",
                     "PresentationA", "PresentationB", "Pitch", "Boundary", "MarkerChild"]
        for key in looked_up:
            self.assertIn(key, self.names)
            self.assertTrue(self.named(self.names[key]), "no object named %r (%s)" % (self.names[key], key))
        # The two effects, played from code.
        for key in ("BounceEffect", "PresentationEffect"):
            effect = self.named(self.names[key])
            self.assertEqual(1, len(effect), key)
            system = self.f.components(effect[0], PARTICLE_SYSTEM)
            self.assertEqual(1, len(system), key)
            self.assertFalse(system[0].fields["playOnAwake"], key)
        ball = self.f.behaviours("Ball")[0]
        self.assertEqual(PARTICLE_SYSTEM, self.f.resolve(ball.fields["bounceEffect"]).class_id)
        for anchor in ("CameraAnchorA", "CameraAnchorB"):
            self.assertEqual(1, len(self.named(anchor)))

    def test_stadiums_sit_under_one_parent_each_with_its_pitch_sprite_first(self):
        parent = self.f.transform(self.named(self.names["Stadiums"])[0])
        numbers = {}
        for child in self.f.children(parent):
            stadium = [b for b in self.f.components(self.f.game_object(child), MONO_BEHAVIOUR)
                       if self.f.script_class(b) == "Stadium"]
            self.assertEqual(1, len(stadium))
            number = stadium[0].fields["number"]
            numbers[number] = self.f.game_object(child).fields["m_IsActive"]
            pitch = self.f.children(child)[0]
            renderer = self.f.components(self.f.game_object(pitch), SPRITE_RENDERER)[0]
            sprite = self.f.resolve(renderer.fields["m_Sprite"])
            rect, ppu = sprite.fields["m_Rect"], sprite.fields["m_PixelsToUnits"]
            width, depth = rect["width"] / ppu, rect["height"] / ppu
            # The sprite covers the pitch with its goals; the start-up cuts it into 20 x 10 tiles.
            self.assertGreater(width / 2, GOAL_BACK_X)
            self.assertGreater(depth / 2, TOUCH_LINE_Z)
            # Lying flat: its local y axis turned onto world z.
            up = rotate(quat(pitch.fields["m_LocalRotation"]), (0, 1, 0))
            self.assertAlmostEqual(1.0, up[2], places=5)
        self.assertEqual({0, 1, 2, 3, 4, 5, 10}, set(numbers))
        self.assertEqual([1], [n for n, active in numbers.items() if active])

    def test_the_pitch_texture_draws_its_lines_where_the_match_has_them(self):
        texture = [t for t in self.f.of_class(TEXTURE, self.f.assets) if t.fields["m_Name"] == "Pitch1"][0]
        w, h = texture.fields["m_Width"], texture.fields["m_Height"]
        pixels = texture.fields["image data"]
        self.assertEqual(4, texture.fields["m_TextureFormat"])  # RGBA32
        sprite = [s for s in self.f.of_class(SPRITE, self.f.assets) if s.fields["m_Name"] == "Pitch1"][0]
        ppu = sprite.fields["m_PixelsToUnits"]
        world_w, world_d = w / ppu, h / ppu

        def texel(x, z):
            i = int((x + world_w / 2) / world_w * w)
            j = int((z + world_d / 2) / world_d * h)
            o = 4 * (j * w + i)
            return tuple(pixels[o:o + 4])

        def is_line(c):
            return c[0] > 200 and c[1] > 200 and c[2] > 200

        def is_grass(c):
            return c[1] > c[0] + 40 and c[1] > c[2] + 40

        # Lines at the goal lines, touch lines and halfway line; the goals' floor between the posts.
        for x, z in ((GOAL_LINE_X, 10), (-GOAL_LINE_X, -10), (20, TOUCH_LINE_Z), (-20, -TOUCH_LINE_Z), (0, 15),
                     (46.3, 0), (-46.3, 3.5)):
            self.assertTrue(is_line(texel(x, z)), (x, z, texel(x, z)))
        # Grass inside, behind the goal lines outside the mouths, and beyond the touch lines.
        for x, z in ((20, 10), (-30, -5), (46.3, 5), (-46.3, -4.2), (10, 26.2), (-35, -26.2)):
            self.assertTrue(is_grass(texel(x, z)), (x, z, texel(x, z)))
        # Two shades of stripes.
        shades = {texel(x, 10) for x in range(-40, 41, 3) if is_grass(texel(x, 10))}
        self.assertEqual(2, len(shades))

    def test_goals_carry_frames_and_nets_under_their_prefixes_and_a_wobble_over_eight_net_parts(self):
        frame, net = self.names["GoalFramePrefix"], self.names["NetPrefix"]
        wobbles = self.f.behaviours("NetWobble")
        self.assertEqual(2, len(wobbles))
        signs = set()
        for wobble in wobbles:
            goal = self.f.transform(self.f.game_object(wobble))
            x = self.f.world_position(goal)[0]
            self.assertAlmostEqual(GOAL_LINE_X, abs(x), places=4)
            signs.add(x > 0)
            children = self.f.children(goal)
            frames = [c for c in children if self.f.name(c).startswith(frame)]
            nets = [c for c in children if self.f.name(c).startswith(net)]
            self.assertEqual(3, len(frames))
            for part in frames + nets:
                self.assertTrue([c for c in self.f.components(self.f.game_object(part)) if c.class_id in COLLIDERS])
            posts = sorted(self.f.world_position(c)[2] for c in frames if abs(self.f.world_position(c)[1] - BAR_Y) > 1)
            self.assertEqual(2, len(posts))
            self.assertAlmostEqual(-GOAL_MOUTH_Z, posts[0], places=4)
            self.assertAlmostEqual(GOAL_MOUTH_Z, posts[1], places=4)
            self.assertTrue(any(abs(self.f.world_position(c)[1] - BAR_Y) < 1e-4 for c in frames))
            backs = [abs(self.f.world_position(c)[0]) for c in nets if "Back" in self.f.name(c)]
            self.assertTrue(backs and all(abs(b - GOAL_BACK_X) < 1e-4 for b in backs), backs)
            slots = ("shiftedA", "shiftedB", "heightA", "heightB", "widthA", "widthB", "widthC", "widthD")
            parts = [self.f.resolve(wobble.fields[s]) for s in slots]
            self.assertEqual(8, len({p.path_id for p in parts}))
            # The ball finds the wobble on the parent of the net part it hits.
            for p in parts:
                self.assertTrue(self.f.name(p).startswith(net))
                self.assertEqual(goal.path_id, self.f.parent(p).path_id)
        self.assertEqual({True, False}, signs)

    def test_pitch_and_boundary_colliders_are_named_as_the_ball_tests(self):
        pitch = self.named(self.names["Pitch"])
        self.assertEqual(1, len(pitch))
        box = self.f.components(pitch[0], BOX_COLLIDER)[0]
        top = box.fields["m_Center"]["y"] + box.fields["m_Size"]["y"] / 2
        self.assertAlmostEqual(0.0, top, places=5)
        self.assertGreater(box.fields["m_Size"]["x"] / 2, GOAL_BACK_X)
        walls = self.named(self.names["Boundary"])
        self.assertEqual(4, len(walls))
        for wall in walls:
            self.assertTrue(self.f.components(wall, BOX_COLLIDER))

    def test_the_camera_sees_four_edge_markers_with_renderers(self):
        camera = self.f.behaviours("MatchCamera")[0]
        edges = {}
        for key, axis, sign in (("markerMinusX", 0, -1), ("markerPlusX", 0, 1), ("markerMinusZ", 2, -1), ("markerPlusZ", 2, 1)):
            marker = self.f.resolve(camera.fields[key])
            self.assertTrue(self.f.components(marker, 23))  # a MeshRenderer
            p = self.f.world_position(self.f.transform(marker))
            self.assertEqual(sign, math.copysign(1, p[axis]))
            edges[key] = p
        self.assertGreater(abs(edges["markerPlusX"][0]), GOAL_LINE_X)
        self.assertGreater(abs(edges["markerPlusZ"][2]), TOUCH_LINE_Z)

    def test_the_player_holds_four_rigs_of_eleven_jointed_parts(self):
        player = self.f.behaviours("PlayerCharacter")
        self.assertEqual(1, len(player))
        p = player[0].fields
        rigs = [self.f.resolve(p[k]) for k in ("outfieldModel", "keeperModel", "altOutfieldModel", "altKeeperModel")]
        self.assertEqual(4, len({r.path_id for r in rigs}))
        slot_fields = ["pelvis", "leftThigh", "leftShin", "rightThigh", "rightShin", "leftUpperArm", "leftForearm",
                       "rightUpperArm", "rightForearm", "head", "chest"]
        for index, rig in enumerate(rigs):
            keeper = index % 2 == 1
            body = self.f.transform(self.f.game_object(rig))
            bodies = [self.f.resolve(rig.fields[k]) for k in slot_fields]
            transforms = [self.f.transform(self.f.game_object(b)) for b in bodies]
            self.assertEqual(11, len({b.path_id for b in bodies}))
            for slot, (b, t) in enumerate(zip(bodies, transforms), start=1):
                g = self.f.game_object(b)
                self.assertTrue([c for c in self.f.components(g) if c.class_id in COLLIDERS])
                joints = self.f.components(g, CHARACTER_JOINT)
                if slot == 1:
                    self.assertEqual([], joints)
                    self.assertEqual(body.path_id, self.f.parent(t).path_id)
                    continue
                # Each joint holds to the rigid body of the part its transform hangs under.
                self.assertEqual(1, len(joints))
                parent_body = self.f.components(self.f.game_object(self.f.parent(t)), RIGIDBODY)[0]
                self.assertEqual(parent_body.path_id, self.f.resolve(joints[0].fields["m_ConnectedBody"]).path_id)
                low, high = joints[0].fields["m_LowTwistLimit"]["limit"], joints[0].fields["m_HighTwistLimit"]["limit"]
                self.assertLessEqual(low, high)
            # Slots 1, 3, 5 and 11: the root, both limbs and the upper body the player moves by name.
            names = [self.f.game_object(b).fields["m_Name"] for b in bodies]
            self.assertEqual(("Pelvis", "LeftShin", "RightShin", "Chest"), (names[0], names[2], names[4], names[10]))
            self.assertGreater(self.f.world_position(transforms[10])[1], 0.5)
            feet = [self.f.world_position(self.f.resolve(rig.fields[k])) for k in ("FootA", "FootB")]
            for foot in feet:
                self.assertLess(foot[1], 0.15)
            renderer = self.f.resolve(rig.fields["Renderer"])
            self.assertEqual(SKINNED_RENDERER, renderer.class_id)
            self.assertEqual(5 if keeper else 4, len(renderer.fields["m_Materials"]))
            bones = [self.f.resolve(b) for b in renderer.fields["m_Bones"]]
            self.assertEqual([t.path_id for t in transforms], [b.path_id for b in bones])
            mesh = self.f.resolve(renderer.fields["m_Mesh"])
            self.assertEqual(5 if keeper else 4, len(mesh.fields["m_SubMeshes"]))
            # Each bind pose undoes its bone's rest place below the body.
            root = self.f.world_position(body)
            for pose, bone in zip(mesh.fields["m_BindPose"], bones):
                rest = sub(self.f.world_position(bone), root)
                for axis, key in enumerate(("e03", "e13", "e23")):
                    self.assertAlmostEqual(-rest[axis], pose[key], places=4)
            # Every vertex sits on one bone, near that bone's part.
            positions, _, _ = mesh_geometry(mesh)
            skin = mesh.fields["m_Skin"]
            self.assertEqual(len(positions), len(skin))
            for v, influence in zip(positions, skin):
                self.assertEqual(1.0, influence["weight[0]"])
                bone = bones[influence["boneIndex[0]"]]
                self.assertLess(math.dist(v, sub(self.f.world_position(bone), root)), 0.6)

    def test_the_controller_names_every_animation_state_and_drives_the_bodies_bones(self):
        controller = [c for c in self.f.of_class(91, self.f.assets) if c.fields["m_Name"] == "PlayerAnimator"]
        self.assertEqual(1, len(controller))
        c = controller[0].fields
        names = {entry["second"] for entry in c["m_TOS"]}
        members = [m[0] for m in declared("PlayerAnimState", r"\s{4}(\w+)\s*$")]
        self.assertEqual(13, len(members))
        literals = dict(declared("AnimatorNames", r"\s*public const (\w+) : string = \"([^\"]*)\""))
        # Every state's trigger and state, the two get-ups, the mirror, the variants and the celebrations.
        for name in members + [literals[k] for k in ("GetUpFaceDown", "GetUpFaceUp", "DiveMirror", "CelebrationVariant",
                                                     "HoldVariant")]:
            self.assertIn(name, names)
        for variant in (1, 2):
            self.assertIn(literals["CelebrationPrefix"] + str(variant), names)
        # The random variant behaviour sits on the idle state and writes the hold variant.
        ranges = c["m_StateMachineBehaviourVectorDescription"]["m_StateMachineBehaviourRanges"]
        # Keyed by the state's full path: its layer and its name.
        self.assertEqual([zlib.crc32(b"Base/Idle")], [r["first"]["m_StateID"] for r in ranges])
        behaviour = self.f.resolve(c["m_StateMachineBehaviours"][0], "sharedassets0.assets")
        self.assertEqual("RandomVariantBehaviour", self.f.resolve(behaviour.fields["m_Script"], "sharedassets0.assets").fields["m_ClassName"])
        self.assertEqual(literals["HoldVariant"], behaviour.fields["ParameterName"])
        self.assertGreaterEqual(len(behaviour.fields["Variants"]), 1)
        # The clips animate transforms below the player that every body has, and the throw calls its release.
        player = self.f.transform(self.f.game_object(self.f.behaviours("PlayerCharacter")[0]))

        def paths(t, prefix):
            out = set()
            for child in self.f.children(t):
                path = prefix + self.f.name(child)
                out.add(path)
                out |= paths(child, path + "/")
            return out

        below = {zlib.crc32(p.encode()) for p in paths(player, "")}
        events = {}
        for ref in c["m_AnimationClips"]:
            clip = self.f.resolve(ref, "sharedassets0.assets")
            bindings = clip.fields["m_ClipBindingConstant"]["genericBindings"]
            self.assertTrue(bindings, clip.fields["m_Name"])
            for b in bindings:
                self.assertIn(b["path"], below, clip.fields["m_Name"])
            events[clip.fields["m_Name"]] = [e["functionName"] for e in clip.fields["m_Events"]]
        self.assertEqual(["OnThrowRelease"], events["Throw"])
        self.assertIn(("OnThrowRelease",), declared("PlayerCharacter", r"\s*public method (OnThrowRelease)\("))

    def test_the_panel_animator_fades_the_canvas_group_and_calls_the_transition_handlers(self):
        controller = [c for c in self.f.of_class(91, self.f.assets) if c.fields["m_Name"] == "PanelAnimator"]
        self.assertEqual(1, len(controller))
        c = controller[0].fields
        names = {entry["second"] for entry in c["m_TOS"]}
        for name in ("Open", "Closed"):
            self.assertIn(name, names)
        handlers = set(m[0] for m in declared("UiPanel", r"\s*public method (OnTransition\w+)\("))
        self.assertEqual({"OnTransitionStarted", "OnTransitionFinished"}, handlers)
        alpha = zlib.crc32(b"m_Alpha")
        for ref in c["m_AnimationClips"]:
            clip = self.f.resolve(ref, "sharedassets0.assets")
            # One curve: the canvas group (class 225) of the panel's own object, its alpha.
            self.assertEqual([(zlib.crc32(b""), alpha, 225)],
                             [(b["path"], b["attribute"], b["classID"]) for b in clip.fields["m_ClipBindingConstant"]["genericBindings"]])
            events = [(e["time"], e["functionName"]) for e in clip.fields["m_Events"]]
            self.assertEqual([(0.0, "OnTransitionStarted"), (0.25, "OnTransitionFinished")], events, clip.fields["m_Name"])

    def test_formula_meshes_wind_their_triangles_toward_their_normals(self):
        for mesh in self.f.of_class(MESH, self.f.assets):
            positions, normals, triangles = mesh_geometry(mesh)
            self.assertTrue(triangles, mesh.fields["m_Name"])
            for a, b, c in triangles:
                face = cross(sub(positions[b], positions[a]), sub(positions[c], positions[a]))
                if dot(face, face) < 1e-12:
                    continue  # a pole's or a seam's empty triangle
                n = add(add(normals[a], normals[b]), normals[c])
                self.assertGreater(dot(face, n), 0, (mesh.fields["m_Name"], a, b, c))

    def test_the_build_configurations_are_a_resources_prefab_whose_active_entry_is_one_of_them(self):
        managers = serialized_reader.read_file(os.path.join(DATA, "globalgamemanagers"))
        resources = serialized_reader.read_file(os.path.join(DATA, "resources.assets"))
        table = [o for o in managers.objects if o.class_id == RESOURCE_MANAGER][0].fields["m_Container"]
        # The table keys paths lower-cased, as its look-up lower-cases the path a script gives.
        named = [e["second"] for e in table if e["first"] == "Config/AppConfigSet".lower()]
        self.assertEqual(len(named), 1)
        self.assertEqual(os.path.basename(managers.externals[named[0]["m_FileID"] - 1]), "resources.assets")
        by_id = {o.path_id: o for o in resources.objects}
        prefab = by_id[named[0]["m_PathID"]]
        self.assertEqual(prefab.class_id, GAME_OBJECT)
        behaviours = [by_id[c["second"]["m_PathID"]] for c in prefab.fields["m_Component"]
                      if by_id[c["second"]["m_PathID"]].class_id == MONO_BEHAVIOUR]
        self.assertEqual(len(behaviours), 1)
        config_set = behaviours[0]
        reference = config_set.fields["m_Script"]
        self.assertEqual(os.path.basename(resources.externals[reference["m_FileID"] - 1]), "sharedassets0.assets")
        script = self.f.objects[("sharedassets0.assets", reference["m_PathID"])]
        self.assertEqual((script.fields["m_Namespace"], script.fields["m_ClassName"]), ("Game.Shell", "AppConfigSet"))
        entries = config_set.fields["entries"]
        # The record's stored fields are the declaration's, in its order.
        declared_fields = [m[0] for m in declared("AppConfig", r"\s+public field (\w+) :")]
        for entry in entries:
            self.assertEqual(list(entry.keys()), declared_fields)
        active = [e for e in entries if e["Name"] == config_set.fields["activeEntry"]]
        self.assertGreaterEqual(len(active), 1)
        # The start-up reads these: a crash key (an empty one is reported as an error) and a version.
        self.assertNotEqual(active[0]["CrashReportKey"], "")
        self.assertNotEqual(active[0]["Version"], "")

    def test_the_sounds_open_as_waves_of_their_clips_lengths(self):
        clips = self.f.of_class(AUDIO_CLIP, self.f.assets)
        self.assertGreaterEqual(len(clips), 9)
        for clip in clips:
            resource = clip.fields["m_Resource"]
            path = os.path.join(DATA, resource["m_Source"])
            self.assertEqual(os.path.getsize(path), resource["m_Size"])
            with wave.open(path) as w:
                self.assertEqual((1, 2, clip.fields["m_Frequency"]), (w.getnchannels(), w.getsampwidth(), w.getframerate()))
                self.assertAlmostEqual(clip.fields["m_Length"], w.getnframes() / w.getframerate(), places=5)
                frames = w.readframes(w.getnframes())
            peak = max(abs(s) for s in struct.unpack("<%dh" % (len(frames) // 2), frames))
            self.assertGreater(peak, 1000, resource["m_Source"])


class HeadlessRun(unittest.TestCase):
    # The scripting manager's look-ups of engine-assembly entries that it does not declare yet.
    KNOWN = re.compile(r"^Unable to find (type|method) .*OrvexEngine")

    def test_the_match_scene_runs_headless_without_one_error(self):
        if not PLAYER:
            raise AssertionError("ORVEX_PLAYER names no player")
        with tempfile.TemporaryDirectory() as home:
            run = subprocess.run([PLAYER, "-headless", "-data", DATA, "-frames", "30", "-unpaced", "-virtual-clock"],
                                 capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=home), cwd=home)
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)
        out = run.stdout + run.stderr
        self.assertIn("Initialize engine version", out)
        driver = out.find("Renderer: "), out.find("OPENGL LOG: Creating")
        if driver[0] >= 0 and driver[1] > driver[0]:
            out = out[:driver[0]] + out[driver[1]:]
        lines = [l for l in out.splitlines() if not self.KNOWN.match(l)]
        bad = [l for l in lines if re.search(r"rror|xception|arning", l)]
        self.assertEqual([], bad, "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
