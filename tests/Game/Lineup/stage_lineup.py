#!/usr/bin/python3
"""Stages the line-up's content folder: adds the test scripts' assembly to the scripting manager's list
and the start-up probe's prefabs to the resource table, switches the match camera's, the match
controller's and the overlay's behaviours off and, with "no-shadows", turns the sun's shadows off. With
"far-shadows" the sun's shadows reach the whole line-up: at the game's highest level (the third) they end
20 m from the camera, short of every player in this view, so that frame draws no shadow map at all; here
that level's shadow distance is the farthest default level's, its other settings as they are.

    stage_lineup.py <content folder> shadows|no-shadows|far-shadows"""
import os
import sys


def edit(path, old, new):
    text = open(path).read()
    if old not in text:
        sys.exit("%s: no %r" % (path, old))
    open(path, "w").write(text.replace(old, new, 1))


def main():
    folder, mode = sys.argv[1], sys.argv[2]
    edit(os.path.join(folder, "globalgamemanagers.desc"), "  assembly Game.dll\n",
         "  assembly Game.dll\n  assembly GameTestScripts.dll\n")
    edit(os.path.join(folder, "globalgamemanagers.desc"), "object 13 ResourceManager\n",
         "object 13 ResourceManager\n  entry probe/managers resources.assets 900\n"
         "  entry namedprefabmanager resources.assets 910\n")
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
        sys.exit("the mode is shadows, no-shadows or far-shadows")


if __name__ == "__main__":
    main()
