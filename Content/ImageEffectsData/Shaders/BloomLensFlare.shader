// The ghost flares of BloomEffect, added to the target (blending one, one): four samples mirrored
// through the centre at the scales 1, 0.5, 1.5 and -0.75 (the last not mirrored), tinted _TintA to _TintD.
// One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/BloomLensFlare" {
  Properties {
    _MainTex ("Base", 2D) = "black" {}
    _TintA ("A", Color) = (1, 1, 1, 1)
    _TintB ("B", Color) = (1, 1, 1, 1)
    _TintC ("C", Color) = (1, 1, 1, 1)
    _TintD ("D", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Blend One One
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
uniform highp vec4 _TintA;
uniform highp vec4 _TintB;
uniform highp vec4 _TintC;
uniform highp vec4 _TintD;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 d = vec2(0.5) - vUV0;
  fragColor = texture(_MainTex, vec2(0.5) + d) * _TintA + texture(_MainTex, vec2(0.5) + d * 0.5) * _TintB +
              texture(_MainTex, vec2(0.5) + d * 1.5) * _TintC + texture(_MainTex, vec2(0.5) - d * 0.75) * _TintD;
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
uniform highp vec4 _TintA;
uniform highp vec4 _TintB;
uniform highp vec4 _TintC;
uniform highp vec4 _TintD;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 d = vec2(0.5) - vUV0;
  fragColor = texture(_MainTex, vec2(0.5) + d) * _TintA + texture(_MainTex, vec2(0.5) + d * 0.5) * _TintB +
              texture(_MainTex, vec2(0.5) + d * 1.5) * _TintC + texture(_MainTex, vec2(0.5) - d * 0.75) * _TintD;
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
