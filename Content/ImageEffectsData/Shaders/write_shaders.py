#!/usr/bin/env python3
"""Writes the image effects' shaders (Hidden/ImageEffects/*.shader beside this script) from their
passes' fragment bodies: every pass is a full-screen blit pass (no depth test or write, both sides),
written for the "gles3 " and "glcore " program families. README.md beside it documents each pass.
Run it again after changing a pass; the written files are committed."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

VERTEX = """in highp vec4 _glesVertex;
{attributes}uniform highp mat4 glstate_matrix_mvp;
{varyings_out}void main() {{
{assign}  gl_Position = glstate_matrix_mvp * _glesVertex;
}}"""

# A pass: (uniform declarations, body of main writing fragColor); taps is the number of texture
# coordinate sets the vertex stage hands on (vUV0 .. vUV3).
def program(family, uniforms, body, taps):
    version = "#version 150" if family == "glcore " else "#version 300 es"
    attributes = "".join("in highp vec4 _glesMultiTexCoord%d;\n" % i for i in range(taps))
    varyings_out = "".join("out highp vec2 vUV%d;\n" % i for i in range(taps))
    varyings_in = "".join("in highp vec2 vUV%d;\n" % i for i in range(taps))
    assign = "".join("  vUV%d = _glesMultiTexCoord%d.xy;\n" % (i, i) for i in range(taps))
    vertex = VERTEX.format(attributes=attributes, varyings_out=varyings_out, assign=assign)
    precision = "precision highp float;\n" if family != "glcore " else ""
    fragment = "%s%s%sout highp vec4 fragColor;\nvoid main() {\n%s\n}" % (precision, uniforms, varyings_in, body)
    binds = "".join('          Bind "texcoord%s" TexCoord%d\n' % ("" if i == 0 else str(i), i) for i in range(taps))
    return ('        SubProgram "%s" {\n          Bind "vertex" Vertex\n%s"%s\n#ifdef VERTEX\n%s\n#endif\n'
            '#ifdef FRAGMENT\n%s\n#endif\n"\n        }\n' % (family, binds, version, vertex, fragment))


def shader(name, comment, properties, passes):
    lines = ["// " + line if line else "//" for line in comment.strip().split("\n")]
    text = "\n".join(lines) + "\n// Written by write_shaders.py.\n"
    text += 'Shader "%s" {\n  Properties {\n' % name
    for prop in properties:
        text += "    %s\n" % prop
    text += "  }\n  SubShader {\n"
    for uniforms, body, taps in passes:
        text += "    Pass {\n      ZTest Always Cull Off\n      ZWrite Off\n      Program \"vp\" {\n"
        for family in ("gles3 ", "glcore "):
            text += program(family, uniforms, body, taps)
        text += '      }\n      Program "fp" {\n        SubProgram "gles3 " { "" }\n        SubProgram "glcore " { "" }\n      }\n    }\n'
    text += "  }\n}\n"
    return text


MAIN = "uniform sampler2D _MainTex;\nuniform highp vec4 _MainTex_TexelSize;\n"
PARAM = "uniform highp vec4 _Parameter;\n"

GAUSS7 = [0.0205, 0.0855, 0.232, 0.324, 0.232, 0.0855, 0.0205]
BINOMIAL5 = [1 / 16, 4 / 16, 6 / 16, 4 / 16, 1 / 16]


def line_blur(weights, vertical, scale="_Parameter.x"):
    """Taps along one axis, step `scale` texels, centred on the pixel."""
    half = len(weights) // 2
    axis = "vec2(0.0, abs(_MainTex_TexelSize.y))" if vertical else "vec2(abs(_MainTex_TexelSize.x), 0.0)"
    body = "  highp vec2 stride = %s * %s;\n  highp vec4 sum = vec4(0.0);\n" % (axis, scale)
    for i, w in enumerate(weights):
        body += "  sum += texture(_MainTex, vUV0 + stride * %.1f) * %.6f;\n" % (i - half, w)
    body += "  fragColor = sum;"
    return body


def write(file_name, text):
    with open(os.path.join(HERE, file_name), "w") as out:
        out.write(text)


write("FastBlur.shader", shader(
    "Hidden/ImageEffects/FastBlur",
    """The separable blur of FastBlurEffect. Pass 0 down-samples (one bilinear sample at the pixel's
centre); passes 1 and 2 blur vertically and horizontally with seven taps (weights 0.0205, 0.0855,
0.232, 0.324, 0.232, 0.0855, 0.0205) _Parameter.x texels apart; passes 3 and 4 the same with five
binomial taps (1, 4, 6, 4, 1) / 16.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Parameter ("Parameter", Vector) = (1, -1, 0, 0)'],
    [(MAIN, "  fragColor = texture(_MainTex, vUV0);", 1),
     (MAIN + PARAM, line_blur(GAUSS7, True), 1),
     (MAIN + PARAM, line_blur(GAUSS7, False), 1),
     (MAIN + PARAM, line_blur(BINOMIAL5, True), 1),
     (MAIN + PARAM, line_blur(BINOMIAL5, False), 1)]))

write("BlurCone.shader", shader(
    "Hidden/ImageEffects/BlurCone",
    """The cone blur of BlurEffect: one pass averaging the four taps of a multi-tap blit (texture
coordinate sets 0 to 3, each the pixel's coordinate moved by one of the blit's offsets in texels).""",
    ['_MainTex ("Base", 2D) = "white" {}'],
    [(MAIN, "  fragColor = 0.25 * (texture(_MainTex, vUV0) + texture(_MainTex, vUV1) +\n"
             "                      texture(_MainTex, vUV2) + texture(_MainTex, vUV3));", 4)]))

write("FastBloom.shader", shader(
    "Hidden/ImageEffects/FastBloom",
    """The one-material bloom of FastBloomEffect, _Parameter = (blur step in texels, 0, threshold,
intensity). Pass 0 composites: the source plus intensity times _Bloom; pass 1 thresholds while it
down-samples: max(sample - threshold, 0) of one bilinear sample at the pixel's centre; passes 2 and 3
blur vertically and horizontally with seven taps (as FastBlur's passes 1 and 2), passes 4 and 5 with
five binomial taps.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Bloom ("Bloom", 2D) = "black" {}',
     '_Parameter ("Parameter", Vector) = (1, 0, 0.25, 0.75)'],
    [(MAIN + PARAM + "uniform sampler2D _Bloom;\n",
      "  fragColor = texture(_MainTex, vUV0) + _Parameter.w * texture(_Bloom, vUV0);", 1),
     (MAIN + PARAM, "  fragColor = max(texture(_MainTex, vUV0) - _Parameter.z, vec4(0.0));", 1),
     (MAIN + PARAM, line_blur(GAUSS7, True), 1),
     (MAIN + PARAM, line_blur(GAUSS7, False), 1),
     (MAIN + PARAM, line_blur(BINOMIAL5, True), 1),
     (MAIN + PARAM, line_blur(BINOMIAL5, False), 1)]))
