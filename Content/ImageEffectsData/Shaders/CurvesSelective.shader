// The selective replacement of CurvesColorCorrectionEffect: a pixel whose colour lies within 0.1 of
// _FromColor (distance in rgb) becomes _ToColor's rgb; alpha is kept. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/CurvesSelective" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _FromColor ("From", Color) = (1, 1, 1, 1)
    _ToColor ("To", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _FromColor;
uniform highp vec4 _ToColor;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = distance(c.rgb, _FromColor.rgb) < 0.1 ? vec4(_ToColor.rgb, c.a) : c;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _FromColor;
uniform highp vec4 _ToColor;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = distance(c.rgb, _FromColor.rgb) < 0.1 ? vec4(_ToColor.rgb, c.a) : c;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
  }
}
