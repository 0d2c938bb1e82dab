// The cone blur of LegacyGlowEffect: the sum of the four taps of a multi-tap blit times _Color.a (a
// quarter gives their mean; more brightens the glow). One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/GlowBlur" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Color ("Color", Color) = (1, 1, 1, 0.25)
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "texcoord1" TexCoord1
          Bind "texcoord2" TexCoord2
          Bind "texcoord3" TexCoord3
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec4 _glesMultiTexCoord1;
in highp vec4 _glesMultiTexCoord2;
in highp vec4 _glesMultiTexCoord3;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
out highp vec2 vUV1;
out highp vec2 vUV2;
out highp vec2 vUV3;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  vUV1 = _glesMultiTexCoord1.xy;
  vUV2 = _glesMultiTexCoord2.xy;
  vUV3 = _glesMultiTexCoord3.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Color;
in highp vec2 vUV0;
in highp vec2 vUV1;
in highp vec2 vUV2;
in highp vec2 vUV3;
out highp vec4 fragColor;
void main() {
  fragColor = (texture(_MainTex, vUV0) + texture(_MainTex, vUV1) + texture(_MainTex, vUV2) + texture(_MainTex, vUV3)) * _Color.a;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "texcoord1" TexCoord1
          Bind "texcoord2" TexCoord2
          Bind "texcoord3" TexCoord3
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec4 _glesMultiTexCoord1;
in highp vec4 _glesMultiTexCoord2;
in highp vec4 _glesMultiTexCoord3;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
out highp vec2 vUV1;
out highp vec2 vUV2;
out highp vec2 vUV3;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  vUV1 = _glesMultiTexCoord1.xy;
  vUV2 = _glesMultiTexCoord2.xy;
  vUV3 = _glesMultiTexCoord3.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Color;
in highp vec2 vUV0;
in highp vec2 vUV1;
in highp vec2 vUV2;
in highp vec2 vUV3;
out highp vec4 fragColor;
void main() {
  fragColor = (texture(_MainTex, vUV0) + texture(_MainTex, vUV1) + texture(_MainTex, vUV2) + texture(_MainTex, vUV3)) * _Color.a;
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
