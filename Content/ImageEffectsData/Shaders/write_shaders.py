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
    precision = "precision highp float;\nprecision highp sampler3D;\n" if family != "glcore " else ""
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
    for entry in passes:
        uniforms, body, taps = entry[:3]
        state = entry[3] if len(entry) > 3 else ""
        text += "    Pass {\n      ZTest Always Cull Off\n      ZWrite Off\n%s      Program \"vp\" {\n" % (
            "      %s\n" % state if state else "")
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


FOUR_TAPS = "(texture(_MainTex, vUV0) + texture(_MainTex, vUV1) + texture(_MainTex, vUV2) + texture(_MainTex, vUV3))"
COLOR = "uniform highp vec4 _Color;\n"


def texel_taps(offsets):
    taps = " + ".join("texture(_MainTex, vUV0 + texel * vec2(%.1f, %.1f))" % o for o in offsets)
    return "  highp vec2 texel = abs(_MainTex_TexelSize.xy);\n  highp vec4 average = 0.25 * (%s);\n" % taps


write("SeparableBlur.shader", shader(
    "Hidden/ImageEffects/SeparableBlur",
    """A separable blur along _Offsets.xy (texture coordinates per tap): seven taps with the weights
0.0205, 0.0855, 0.232, 0.324, 0.232, 0.0855, 0.0205 at -3 to 3 steps. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Offsets ("Offsets", Vector) = (0, 0, 0, 0)'],
    [(MAIN + "uniform highp vec4 _Offsets;\n",
      "  highp vec4 sum = vec4(0.0);\n" + "".join(
          "  sum += texture(_MainTex, vUV0 + _Offsets.xy * %.1f) * %.6f;\n" % (i - 3, w) for i, w in enumerate(GAUSS7))
      + "  fragColor = sum;", 1)]))

write("ContrastComposite.shader", shader(
    "Hidden/ImageEffects/ContrastComposite",
    """The unsharp-mask composite of ContrastEnhanceEffect: with d the image minus _MainTexBlurred,
rgb = image + _Intensity * sign(d) * max(|d| - _Threshold, 0); alpha is the image's. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_MainTexBlurred ("Blurred", 2D) = "white" {}',
     '_Intensity ("Intensity", Float) = 0.5', '_Threshold ("Threshold", Float) = 0'],
    [(MAIN + "uniform sampler2D _MainTexBlurred;\nuniform highp float _Intensity;\nuniform highp float _Threshold;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n  highp vec3 d = c.rgb - texture(_MainTexBlurred, vUV0).rgb;\n"
      "  fragColor = vec4(c.rgb + _Intensity * sign(d) * max(abs(d) - _Threshold, vec3(0.0)), c.a);", 1)]))

write("Ramp.shader", shader(
    "Hidden/ImageEffects/Ramp",
    """The ramp remap of RampColorCorrectionEffect: each channel c becomes that channel of _RampTex sampled
at (c, 0.5); alpha is kept. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_RampTex ("Ramp", 2D) = "grey" {}'],
    [(MAIN + "uniform sampler2D _RampTex;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n"
      "  fragColor = vec4(texture(_RampTex, vec2(c.r, 0.5)).r, texture(_RampTex, vec2(c.g, 0.5)).g,\n"
      "                   texture(_RampTex, vec2(c.b, 0.5)).b, c.a);", 1)]))

LOOKUP = "uniform highp sampler3D _ClutTex;\nuniform highp float _Scale;\nuniform highp float _Offset;\n"
write("Lookup3D.shader", shader(
    "Hidden/ImageEffects/Lookup3D",
    """The 3D lookup of LookupColorCorrectionEffect: rgb becomes _ClutTex at rgb * _Scale + _Offset (the
centres of the lookup's first and last texels at 0 and 1); alpha is kept. Pass 0 looks the colour up as
it is; pass 1 (linear colour space) looks up its gamma form (power 1 / 2.2) and returns the result to
linear (power 2.2).""",
    ['_MainTex ("Base", 2D) = "white" {}', '_ClutTex ("Lookup", 3D) = "" {}', '_Scale ("Scale", Float) = 0.9375',
     '_Offset ("Offset", Float) = 0.03125'],
    [(MAIN + LOOKUP,
      "  highp vec4 c = texture(_MainTex, vUV0);\n"
      "  fragColor = vec4(texture(_ClutTex, c.rgb * _Scale + _Offset).rgb, c.a);", 1),
     (MAIN + LOOKUP,
      "  highp vec4 c = texture(_MainTex, vUV0);\n"
      "  highp vec3 g = pow(c.rgb, vec3(1.0 / 2.2));\n"
      "  fragColor = vec4(pow(texture(_ClutTex, g * _Scale + _Offset).rgb, vec3(2.2)), c.a);", 1)]))

write("GlowDownsample.shader", shader(
    "Hidden/ImageEffects/GlowDownsample",
    """The tinted quarter-size down-sample of LegacyGlowEffect: the mean of four bilinear samples one texel
diagonally off the pixel's centre (at a quarter size: the mean of the 4 x 4 texels under it), times
4 * _Color.a, its colour also times _Color.rgb (the effect hands a quarter of its tint's alpha). One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Color ("Color", Color) = (1, 1, 1, 0.25)'],
    [(MAIN + COLOR,
      texel_taps([(-1, -1), (-1, 1), (1, 1), (1, -1)]) +
      "  fragColor = average * vec4(_Color.rgb, 1.0) * (4.0 * _Color.a);", 1)]))

write("GlowBlur.shader", shader(
    "Hidden/ImageEffects/GlowBlur",
    """The cone blur of LegacyGlowEffect: the sum of the four taps of a multi-tap blit times _Color.a (a
quarter gives their mean; more brightens the glow). One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Color ("Color", Color) = (1, 1, 1, 0.25)'],
    [(MAIN + COLOR, "  fragColor = %s * _Color.a;" % FOUR_TAPS, 4)]))

write("GlowComposite.shader", shader(
    "Hidden/ImageEffects/GlowComposite",
    """The composite of LegacyGlowEffect: the glow's colour times _Color.a added to the target (blending
one, one); it adds no alpha. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Color ("Color", Color) = (1, 1, 1, 1)'],
    [(MAIN + COLOR, "  fragColor = vec4(texture(_MainTex, vUV0).rgb * _Color.a, 0.0);", 1, "Blend One One")]))

write("CreaseDepthFetch.shader", shader(
    "Hidden/ImageEffects/CreaseDepthFetch",
    """The depth fetch of CreaseShadingEffect: the window depth of _CameraDepthTexture at the pixel in every
channel. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}'],
    [("uniform highp sampler2D _CameraDepthTexture;\n",
      "  fragColor = vec4(texture(_CameraDepthTexture, vUV0).r);", 1)]))

write("CreaseApply.shader", shader(
    "Hidden/ImageEffects/CreaseApply",
    """The composite of CreaseShadingEffect: with full the depth copy _HrDepthTex and low its blurred
half-size copy _LrDepthTex, rgb = image * (1 - clamp(_Intensity * (low - full), 0, 1)): a pixel nearer
than its blurred surroundings darkens; alpha is kept. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_HrDepthTex ("Depth", 2D) = "white" {}', '_LrDepthTex ("Blurred depth", 2D) = "white" {}',
     '_Intensity ("Intensity", Float) = 0.5'],
    [(MAIN + "uniform sampler2D _HrDepthTex;\nuniform sampler2D _LrDepthTex;\nuniform highp float _Intensity;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n"
      "  highp float crease = texture(_LrDepthTex, vUV0).r - texture(_HrDepthTex, vUV0).r;\n"
      "  fragColor = vec4(c.rgb * (1.0 - clamp(_Intensity * crease, 0.0, 1.0)), c.a);", 1)]))

SATURATE = ("  highp float lum = dot(rgb, vec3(0.22, 0.707, 0.071));\n"
            "  fragColor = vec4(mix(vec3(lum), rgb, _Saturation), c.a);")
CURVE_ROWS = ("  highp vec3 rgb = vec3(texture(_RgbTex, vec2(c.r, 0.125)).r, texture(_RgbTex, vec2(c.g, 0.375)).r,\n"
              "                      texture(_RgbTex, vec2(c.b, 0.625)).r);\n")
write("CurvesSimple.shader", shader(
    "Hidden/ImageEffects/CurvesSimple",
    """The curves of CurvesColorCorrectionEffect: red, green and blue each through its row (0, 1, 2) of the
256 x 4 _RgbTex at the channel's value, then saturation: mix(luminance, rgb, _Saturation) with the
luminance weights 0.22, 0.707, 0.071; alpha is kept. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_RgbTex ("Curves", 2D) = "white" {}', '_Saturation ("Saturation", Float) = 1'],
    [(MAIN + "uniform sampler2D _RgbTex;\nuniform highp float _Saturation;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n" + CURVE_ROWS + SATURATE, 1)]))

write("CurvesDepth.shader", shader(
    "Hidden/ImageEffects/CurvesDepth",
    """The depth-blended curves of CurvesColorCorrectionEffect: the near mapping through _RgbTex and the far
one through _RgbDepthTex (rows as CurvesSimple's), mixed by _ZCurve at the window depth of
_CameraDepthTexture, then saturation as CurvesSimple's. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_RgbTex ("Curves", 2D) = "white" {}', '_RgbDepthTex ("Far curves", 2D) = "white" {}',
     '_ZCurve ("Depth curve", 2D) = "white" {}', '_Saturation ("Saturation", Float) = 1'],
    [(MAIN + "uniform sampler2D _RgbTex;\nuniform sampler2D _RgbDepthTex;\nuniform sampler2D _ZCurve;\n"
      "uniform highp sampler2D _CameraDepthTexture;\nuniform highp float _Saturation;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n" + CURVE_ROWS +
      "  highp vec3 far = vec3(texture(_RgbDepthTex, vec2(c.r, 0.125)).r, texture(_RgbDepthTex, vec2(c.g, 0.375)).r,\n"
      "                      texture(_RgbDepthTex, vec2(c.b, 0.625)).r);\n"
      "  highp float z = texture(_ZCurve, vec2(texture(_CameraDepthTexture, vUV0).r, 0.5)).r;\n"
      "  rgb = mix(rgb, far, z);\n" + SATURATE, 1)]))

write("CurvesSelective.shader", shader(
    "Hidden/ImageEffects/CurvesSelective",
    """The selective replacement of CurvesColorCorrectionEffect: a pixel whose colour lies within 0.1 of
_FromColor (distance in rgb) becomes _ToColor's rgb; alpha is kept. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_FromColor ("From", Color) = (1, 1, 1, 1)', '_ToColor ("To", Color) = (1, 1, 1, 1)'],
    [(MAIN + "uniform highp vec4 _FromColor;\nuniform highp vec4 _ToColor;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n"
      "  fragColor = distance(c.rgb, _FromColor.rgb) < 0.1 ? vec4(_ToColor.rgb, c.a) : c;", 1)]))

LUMINANCE = "dot(%s, vec3(0.22, 0.707, 0.071))"
write("StretchLuminance.shader", shader(
    "Hidden/ImageEffects/StretchLuminance",
    """The luminance of ContrastStretchEffect: (L, L, 0, 1) with L the luminance (weights 0.22, 0.707,
0.071), red the running minimum and green the running maximum of the reduction. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}'],
    [(MAIN, "  highp float l = %s;\n  fragColor = vec4(l, l, 0.0, 1.0);" % (LUMINANCE % "texture(_MainTex, vUV0).rgb"), 1)]))

write("StretchReduce.shader", shader(
    "Hidden/ImageEffects/StretchReduce",
    """The reduction of ContrastStretchEffect: of four bilinear samples half a texel diagonally off the
pixel's centre (at half the size: the 2 x 2 texels under it), the least red and the greatest green. One
pass.""",
    ['_MainTex ("Base", 2D) = "white" {}'],
    [(MAIN,
      "  highp vec2 texel = 0.5 * abs(_MainTex_TexelSize.xy);\n"
      "  highp vec4 a = texture(_MainTex, vUV0 + texel * vec2(-1.0, -1.0));\n"
      "  highp vec4 b = texture(_MainTex, vUV0 + texel * vec2(-1.0, 1.0));\n"
      "  highp vec4 c = texture(_MainTex, vUV0 + texel * vec2(1.0, 1.0));\n"
      "  highp vec4 d = texture(_MainTex, vUV0 + texel * vec2(1.0, -1.0));\n"
      "  fragColor = vec4(min(min(a.r, b.r), min(c.r, d.r)), max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);", 1)]))

write("StretchAdapt.shader", shader(
    "Hidden/ImageEffects/StretchAdapt",
    """The adaptation of ContrastStretchEffect, _AdaptParams = (rate, minimum limit, maximum limit, 0): the
earlier range (_MainTex) moved toward the frame's (_CurTex) by the rate, its minimum kept at most the
minimum limit and its maximum at least the maximum limit. One pass.""",
    ['_MainTex ("Earlier", 2D) = "black" {}', '_CurTex ("Current", 2D) = "black" {}', '_AdaptParams ("Parameters", Vector) = (0.02, 0.2, 0.6, 0)'],
    [(MAIN + "uniform sampler2D _CurTex;\nuniform highp vec4 _AdaptParams;\n",
      "  highp vec2 range = mix(texture(_MainTex, vUV0).rg, texture(_CurTex, vec2(0.5)).rg, _AdaptParams.x);\n"
      "  fragColor = vec4(min(range.x, _AdaptParams.y), max(range.y, _AdaptParams.z), 0.0, 1.0);", 1)]))

write("StretchApply.shader", shader(
    "Hidden/ImageEffects/StretchApply",
    """The stretch of ContrastStretchEffect: rgb = (rgb - min) / (max - min) with the adapted range of
_AdaptTex (red the minimum, green the maximum); alpha is kept. One pass.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_AdaptTex ("Adapted", 2D) = "black" {}'],
    [(MAIN + "uniform sampler2D _AdaptTex;\n",
      "  highp vec4 c = texture(_MainTex, vUV0);\n"
      "  highp vec2 range = texture(_AdaptTex, vec2(0.5)).rg;\n"
      "  fragColor = vec4((c.rgb - range.x) / max(range.y - range.x, 0.0001), c.a);", 1)]))

CB = "uniform sampler2D _ColorBuffer;\nuniform highp float _Intensity;\n"
COPY_PASS = (MAIN, "  fragColor = texture(_MainTex, vUV0);", 1)
write("BloomScreenBlend.shader", shader(
    "Hidden/ImageEffects/BloomScreenBlend",
    """The down-sampling and compositing of BloomEffect (bloom = _MainTex, image = _ColorBuffer, _Intensity).
Pass 0 screen: 1 - (1 - image) * (1 - bloom * intensity); 1 add: image + bloom * intensity; 2 the mean of
four bilinear samples one texel diagonally off the pixel's centre; 3 bloom times the mask _ColorBuffer;
4, 5, 6 and 8 copy (one bilinear sample); 7 multiplies the target by the mask (blending destination
colour, zero); 9 adds bloom * intensity to the target (blending one, one); 10 keeps the greater of the
target and the bloom (blend operation max).""",
    ['_MainTex ("Base", 2D) = "white" {}', '_ColorBuffer ("Image", 2D) = "white" {}', '_Intensity ("Intensity", Float) = 0.5'],
    [(MAIN + CB, "  highp vec4 b = texture(_MainTex, vUV0) * _Intensity;\n"
                 "  fragColor = vec4(1.0) - (vec4(1.0) - texture(_ColorBuffer, vUV0)) * (vec4(1.0) - b);", 1),
     (MAIN + CB, "  fragColor = texture(_ColorBuffer, vUV0) + texture(_MainTex, vUV0) * _Intensity;", 1),
     (MAIN, texel_taps([(-1, -1), (-1, 1), (1, 1), (1, -1)]) + "  fragColor = average;", 1),
     (MAIN + CB, "  fragColor = texture(_MainTex, vUV0) * texture(_ColorBuffer, vUV0);", 1),
     COPY_PASS, COPY_PASS, COPY_PASS,
     (MAIN + CB, "  fragColor = texture(_ColorBuffer, vUV0);", 1, "Blend DstColor Zero"),
     COPY_PASS,
     (MAIN + CB, "  fragColor = texture(_MainTex, vUV0) * _Intensity;", 1, "Blend One One"),
     (MAIN, "  fragColor = texture(_MainTex, vUV0);", 1, "BlendOp Max Blend One One")]))

write("BloomBrightPass.shader", shader(
    "Hidden/ImageEffects/BloomBrightPass",
    """The thresholds of BloomEffect: max(sample - _Threshhold, 0) per channel; pass 0 with a scalar
threshold in every channel, pass 1 with a colour. Two passes.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Threshhold ("Threshold", Vector) = (0.5, 0.5, 0.5, 0.5)'],
    [(MAIN + "uniform highp vec4 _Threshhold;\n", "  fragColor = max(texture(_MainTex, vUV0) - _Threshhold, vec4(0.0));", 1),
     (MAIN + "uniform highp vec4 _Threshhold;\n", "  fragColor = max(texture(_MainTex, vUV0) - _Threshhold, vec4(0.0));", 1)]))

FLARE = ("uniform highp vec4 _Offsets;\nuniform highp vec4 _Threshhold;\nuniform highp vec4 _TintColor;\n"
         "uniform highp float _Saturation;\nuniform highp float _StretchWidth;\n")
write("BloomBlurFlares.shader", shader(
    "Hidden/ImageEffects/BloomBlurFlares",
    """The blur and streaks of BloomEffect. Pass 0 copies; 1 stretches: the mean of five taps -2 to 2 times
_Offsets.xy * _StretchWidth apart (texture coordinates); 2 extracts streaks: max(sample - _Threshhold.x,
0) * _Threshhold.y, mixed from its luminance by _Saturation, times _TintColor; 3 the mean of three taps
one texel along the direction _Offsets.xy; 4 blurs along _Offsets.xy (texture coordinates per tap) with
five binomial taps (1, 4, 6, 4, 1) / 16.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_Offsets ("Offsets", Vector) = (0, 0, 0, 0)', '_Threshhold ("Threshold", Vector) = (0.3, 1, 0, 0)',
     '_TintColor ("Tint", Color) = (1, 1, 1, 1)', '_Saturation ("Saturation", Float) = 0.75', '_StretchWidth ("Stretch", Float) = 2.5'],
    [COPY_PASS,
     (MAIN + FLARE, "  highp vec4 sum = vec4(0.0);\n"
                    "  for (int k = -2; k <= 2; ++k) sum += texture(_MainTex, vUV0 + _Offsets.xy * _StretchWidth * float(k));\n"
                    "  fragColor = sum * 0.2;", 1),
     (MAIN + FLARE, "  highp vec4 b = max(texture(_MainTex, vUV0) - _Threshhold.x, vec4(0.0)) * _Threshhold.y;\n"
                    "  highp float l = dot(b.rgb, vec3(0.22, 0.707, 0.071));\n"
                    "  fragColor = vec4(mix(vec3(l), b.rgb, _Saturation), b.a) * _TintColor;", 1),
     (MAIN + FLARE, "  highp vec2 step1 = _Offsets.xy * abs(_MainTex_TexelSize.xy);\n"
                    "  fragColor = (texture(_MainTex, vUV0 - step1) + texture(_MainTex, vUV0) + texture(_MainTex, vUV0 + step1)) / 3.0;", 1),
     (MAIN + FLARE, "  fragColor = (texture(_MainTex, vUV0 - 2.0 * _Offsets.xy) + 4.0 * texture(_MainTex, vUV0 - _Offsets.xy) +\n"
                    "               6.0 * texture(_MainTex, vUV0) + 4.0 * texture(_MainTex, vUV0 + _Offsets.xy) +\n"
                    "               texture(_MainTex, vUV0 + 2.0 * _Offsets.xy)) / 16.0;", 1)]))

write("BloomLensFlare.shader", shader(
    "Hidden/ImageEffects/BloomLensFlare",
    """The ghost flares of BloomEffect, added to the target (blending one, one): four samples mirrored
through the centre at the scales 1, 0.5, 1.5 and -0.75 (the last not mirrored), tinted _TintA to _TintD.
One pass.""",
    ['_MainTex ("Base", 2D) = "black" {}', '_TintA ("A", Color) = (1, 1, 1, 1)', '_TintB ("B", Color) = (1, 1, 1, 1)',
     '_TintC ("C", Color) = (1, 1, 1, 1)', '_TintD ("D", Color) = (1, 1, 1, 1)'],
    [(MAIN + "uniform highp vec4 _TintA;\nuniform highp vec4 _TintB;\nuniform highp vec4 _TintC;\nuniform highp vec4 _TintD;\n",
      "  highp vec2 d = vec2(0.5) - vUV0;\n"
      "  fragColor = texture(_MainTex, vec2(0.5) + d) * _TintA + texture(_MainTex, vec2(0.5) + d * 0.5) * _TintB +\n"
      "              texture(_MainTex, vec2(0.5) + d * 1.5) * _TintC + texture(_MainTex, vec2(0.5) - d * 0.75) * _TintD;", 1,
      "Blend One One")]))

AA_UNIFORMS = MAIN + "uniform highp float _ParamA;\nuniform highp float _ParamB;\nuniform highp float _ParamC;\n"


def aa_body(diagonal, weight, alpha="c.a"):
    """The antialiasing family: the pixel moved toward the mean of four neighbours (one texel across or
    diagonally) by a weight of the luminance edge between opposite neighbours."""
    offsets = [(1, 1), (-1, -1), (-1, 1), (1, -1)] if diagonal else [(0, 1), (0, -1), (1, 0), (-1, 0)]
    body = "  highp vec2 t = abs(_MainTex_TexelSize.xy);\n  highp vec4 c = texture(_MainTex, vUV0);\n"
    for name, (x, y) in zip(("n0", "n1", "n2", "n3"), offsets):
        body += "  highp vec4 %s = texture(_MainTex, vUV0 + t * vec2(%.1f, %.1f));\n" % (name, x, y)
    lum = "vec3(0.22, 0.707, 0.071)"
    body += "  highp float edge = max(abs(dot(n0.rgb - n1.rgb, %s)), abs(dot(n2.rgb - n3.rgb, %s)));\n" % (lum, lum)
    body += "  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);\n"
    body += "  highp float weight = %s;\n" % weight
    body += "  fragColor = vec4(mix(c.rgb, average.rgb, weight), %s);" % alpha
    return body


AA_MODES = {
    0: ("Hidden/ImageEffects/AntialiasingEdgeBlur", "weight 0.5 * clamp(4 * edge, 0, 1), neighbours across",
        [(False, "0.5 * clamp(4.0 * edge, 0.0, 1.0)")]),
    1: ("Hidden/ImageEffects/AntialiasingTuned", "weight clamp((edge - _ParamA) * _ParamC, 0, _ParamB), neighbours across",
        [(False, "clamp((edge - _ParamA) * _ParamC, 0.0, _ParamB)")]),
    2: ("Hidden/ImageEffects/AntialiasingSoft", "weight 0.5 everywhere, neighbours across", [(False, "0.5")]),
    3: ("Hidden/ImageEffects/AntialiasingDiagonal", "weight 0.5 * clamp(2 * edge, 0, 1), diagonal neighbours",
        [(True, "0.5 * clamp(2.0 * edge, 0.0, 1.0)")]),
    4: ("Hidden/ImageEffects/AntialiasingThreshold",
        "weight 0.5 * clamp((edge - _ParamA) * _ParamB, 0, 1); pass 0 neighbours across, pass 1 diagonal",
        [(False, "0.5 * clamp((edge - _ParamA) * _ParamB, 0.0, 1.0)"), (True, "0.5 * clamp((edge - _ParamA) * _ParamB, 0.0, 1.0)")]),
    5: ("Hidden/ImageEffects/AntialiasingSimple", "weight 0.5 * clamp(edge, 0, 1), neighbours across",
        [(False, "0.5 * clamp(edge, 0.0, 1.0)")]),
}
for mode, (name, text, passes) in AA_MODES.items():
    write("Antialiasing%d.shader" % mode, shader(
        name,
        """Mode %d of AntialiasingEffect: each pixel moves toward the mean of four neighbours one texel off
(across or diagonally), by a weight of the luminance edge (weights 0.22, 0.707, 0.071) between the
opposite neighbours: %s; alpha is kept.""" % (mode, text),
        ['_MainTex ("Base", 2D) = "white" {}', '_ParamA ("A", Float) = 0.2', '_ParamB ("B", Float) = 18', '_ParamC ("C", Float) = 4'],
        [(AA_UNIFORMS, aa_body(diagonal, weight), 1) for diagonal, weight in passes]))

write("Antialiasing6.shader", shader(
    "Hidden/ImageEffects/AntialiasingMasked",
    """Mode 6 of AntialiasingEffect, in two blits. Pass 0 writes the pixel with the edge mask clamp(4 * edge,
0, 1) (edge as in the other modes, neighbours across) in its alpha; passes 1 and 2 read that texture and
move each pixel toward its neighbours' mean by half the mask (1) or the whole mask (2); alpha 1.""",
    ['_MainTex ("Base", 2D) = "white" {}'],
    [(AA_UNIFORMS, aa_body(False, "0.0", alpha="clamp(4.0 * edge, 0.0, 1.0)"), 1),
     (AA_UNIFORMS, aa_body(False, "0.5 * c.a", alpha="1.0"), 1),
     (AA_UNIFORMS, aa_body(False, "c.a", alpha="1.0"), 1)]))

DOF = (MAIN + "uniform highp sampler2D _CameraDepthTexture;\nuniform highp vec4 _CurveParams;\nuniform highp vec4 _Offsets;\n"
       "uniform sampler2D _LowRez;\nuniform highp vec4 _LowRez_TexelSize;\nuniform sampler2D _FgOverlap;\n")
COC = ("  highp float d = texture(_CameraDepthTexture, vUV0).r;\n"
       "  highp float coc = clamp((abs(d - _CurveParams.w) - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);\n")
FG = ("  highp float d = texture(_CameraDepthTexture, vUV0).r;\n"
      "  highp float fg = clamp((_CurveParams.w - d - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);\n")


def disc(taps):
    body = ("  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.y;\n  highp vec4 c = texture(_MainTex, vUV0);\n"
            "  highp float total = max(c.a, _Offsets.z);\n  highp vec3 sum = c.rgb * total;\n")
    body += ("  for (int k = 0; k < %d; ++k) {\n    highp float angle = 6.2831853 * float(k) / %.1f;\n"
             "    highp vec4 s = texture(_MainTex, vUV0 + t * vec2(cos(angle), sin(angle)));\n"
             "    highp float w = max(s.a, _Offsets.z);\n    sum += s.rgb * w;\n    total += w;\n  }\n" % (taps, taps))
    body += "  fragColor = vec4(sum / total, c.a);"
    return body


DOF_COPY = (DOF, "  fragColor = texture(_MainTex, vUV0);", 1)
dof_passes = [DOF_COPY] * 19
dof_passes[0] = (DOF, COC + "  fragColor = vec4(0.0, 0.0, 0.0, coc);", 1, "ColorMask A")
dof_passes[2] = (DOF, "  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.xy;\n  highp vec4 sum = vec4(0.0);\n  highp float a = 0.0;\n"
                      "  for (int k = -2; k <= 2; ++k) {\n    highp vec4 s = texture(_MainTex, vUV0 + t * float(k));\n"
                      "    sum += s * 0.2;\n    a = max(a, s.a);\n  }\n  fragColor = vec4(sum.rgb, a);", 1)
dof_passes[4] = (DOF, FG + "  fragColor = vec4(texture(_MainTex, vUV0).rgb, fg);", 1)
dof_passes[11] = (DOF, disc(8), 1)
dof_passes[12] = (DOF, "  highp vec4 c = texture(_MainTex, vUV0);\n"
                       "  fragColor = vec4(mix(c.rgb, texture(_LowRez, vUV0).rgb, c.a), c.a);", 1)
dof_passes[13] = (DOF, COC + "  fragColor = vec4(0.0, 0.0, 0.0, max(coc, texture(_FgOverlap, vUV0).a));", 1, "ColorMask A")
dof_passes[16] = (DOF, "  highp float a = texture(_MainTex, vUV0).a;\n  fragColor = vec4(a, a, a, 1.0);", 1)
dof_passes[17] = (DOF, disc(12), 1)
dof_passes[18] = (DOF, "  highp vec4 c = texture(_MainTex, vUV0);\n  highp vec2 t = 0.5 * abs(_LowRez_TexelSize.xy);\n"
                       "  highp vec3 low = 0.25 * (texture(_LowRez, vUV0 + t * vec2(-1.0, -1.0)).rgb + texture(_LowRez, vUV0 + t * vec2(-1.0, 1.0)).rgb +\n"
                       "                          texture(_LowRez, vUV0 + t * vec2(1.0, 1.0)).rgb + texture(_LowRez, vUV0 + t * vec2(1.0, -1.0)).rgb);\n"
                       "  fragColor = vec4(mix(c.rgb, low, c.a), c.a);", 1)
write("LensDepthOfField.shader", shader(
    "Hidden/ImageEffects/LensDepthOfField",
    """The disc form of LensDepthOfFieldEffect, _CurveParams = (1, focal size, aperture factor, focal depth)
against the window depth d of _CameraDepthTexture (linear in an orthographic view). Pass 0 writes only
alpha: the circle of confusion clamp((|d - focal| - size) * factor, 0, 1); 4 the foreground's,
clamp((focal - d - size) * factor, 0, 1), into alpha beside the colour; 2 the mean of five taps
_Offsets.xy texels apart, alpha their greatest; 13 writes only alpha: the greater of the circle and
_FgOverlap's alpha; 6 copies; 11 and 17 blur on a disc of _Offsets.y texels, eight or twelve taps and the
centre, each weighted by max(its alpha, _Offsets.z); 12 mixes the image toward _LowRez by its alpha;
18 the same toward the mean of four _LowRez samples half a texel diagonally off; 16 shows the circle in
grey. The scatter form's passes (1, 3, 5, 7 to 10, 14, 15) are copies.""",
    ['_MainTex ("Base", 2D) = "white" {}', '_LowRez ("Low", 2D) = "white" {}', '_FgOverlap ("Foreground", 2D) = "black" {}',
     '_CurveParams ("Curve", Vector) = (1, 0.05, 1, 0.5)', '_Offsets ("Offsets", Vector) = (0, 1, 0.1, 1)'],
    dof_passes))
