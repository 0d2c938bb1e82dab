#!/usr/bin/python3
"""Stages the line-up's content folder: keeps the match scene alone, adds the test scripts' assembly to
the scripting manager's list and the start-up probe's prefabs to the resource table, switches the match camera's, the match
controller's and the overlay's behaviours off and, with "no-shadows", turns the sun's shadows off. With
"far-shadows" the three levels are written out here with the third's shadows reaching 150 m, as the
game's own levels have them, so that the shadowed frame stays shadowed whatever the game's levels become. With "match"
it keeps the match running and puts the match probe in the line-up's place.

    stage_lineup.py <content folder> shadows|no-shadows|far-shadows|match"""
import os
import sys


def edit(path, old, new):
    text = open(path).read()
    if old not in text:
        sys.exit("%s: no %r" % (path, old))
    open(path, "w").write(text.replace(old, new, 1))


def match_scene_only(folder):
    """The line-up plays the match scene on its own: the loader scene's and the menu scene's descriptions
    leave, the match scene becomes the build's one scene and its level file level0, as the line-up's
    descriptions name it."""
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".desc"):
            continue
        path = os.path.join(folder, name)
        text = open(path).read()
        if name == "loader.desc" or "\nfile level1\n" in "\n" + text:
            if "\nfile level2\n" in "\n" + text:
                sys.exit("%s: holds the match scene beside another scene" % path)
            os.remove(path)
        elif "level2" in text:
            open(path, "w").write(text.replace("level2", "level0"))
    edit(os.path.join(folder, "globalgamemanagers.desc"),
         "  scene Assets/Scenes/Loader.scene\n  scene Assets/Scenes/Menu.scene\n", "")


def main():
    folder, mode = sys.argv[1], sys.argv[2]
    match_scene_only(folder)
    edit(os.path.join(folder, "globalgamemanagers.desc"), "  assembly Game.dll\n",
         "  assembly Game.dll\n  assembly GameTestScripts.dll\n")
    edit(os.path.join(folder, "globalgamemanagers.desc"), "object 13 ResourceManager\n",
         "object 13 ResourceManager\n  entry probe/managers resources.assets 900\n"
         "  entry namedprefabmanager resources.assets 910\n")
    if mode == "match":
        # A whole match: the controller, the camera and the overlay run; the line-up's scripts give way
        # to the match probe.
        edit(os.path.join(folder, "lineup.desc"), "  script sharedassets0.assets 900\n", "  script sharedassets0.assets 920\n")
        edit(os.path.join(folder, "lineup.desc"), "object 9004 MonoBehaviour\n  gameObject level0 9000\n  script sharedassets0.assets 905\n", "")
        edit(os.path.join(folder, "lineup.desc"), "object 9005 MonoBehaviour\n  gameObject level0 9000\n  script sharedassets0.assets 907\n"
             "  field click sharedassets0.assets 400\n  field pressFrame 150\n", "")
        return
    # The line-up frames its own view: the match camera's follow and field of view stay out of it.
    edit(os.path.join(folder, "match.desc"), "  script sharedassets0.assets 13\n",
         "  script sharedassets0.assets 13\n  enabled 0\n")
    # The line-up places its own players: the match controller and the overlay stay out of it.
    edit(os.path.join(folder, "match.desc"), "  script sharedassets0.assets 10\n",
         "  script sharedassets0.assets 10\n  enabled 0\n")
    edit(os.path.join(folder, "match.desc"), "  script sharedassets0.assets 21\n",
         "  script sharedassets0.assets 21\n  enabled 0\n")
    if mode == "no-shadows":
        edit(os.path.join(folder, "match.desc"), "  shadows 2\n", "  shadows 0\n")
    elif mode == "far-shadows":
        # The engine's first three default levels, written out (a written level replaces the defaults
        # and starts as the first); only the third's shadow distance differs.
        edit(os.path.join(folder, "globalgamemanagers.desc"), "object 12 QualitySettings\n",
             "object 12 QualitySettings\n"
             "  level Fastest\n"
             "  level Fast\n  shadowDistance 20\n  blendWeights 2\n  textureQuality 0\n  lodBias 0.4\n"
             "  particleRaycastBudget 16\n"
             "  level Simple\n  pixelLightCount 1\n  shadows 1\n  shadowDistance 150\n  blendWeights 2\n"
             "  textureQuality 0\n  anisotropicTextures 1\n  lodBias 0.7\n  particleRaycastBudget 64\n")
    elif mode != "shadows":
        sys.exit("the mode is shadows, no-shadows, far-shadows or match")


if __name__ == "__main__":
    main()
