// A separable blur along _Offsets.xy (texture coordinates per tap): seven taps with the weights
// 0.0205, 0.0855, 0.232, 0.324, 0.232, 0.0855, 0.0205 at -3 to 3 steps. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/SeparableBlur" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Offsets ("Offsets", Vector) = (0, 0, 0, 0)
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
uniform highp vec4 _Offsets;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + _Offsets.xy * -3.0) * 0.020500;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * -2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * -1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 0.0) * 0.324000;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 3.0) * 0.020500;
  fragColor = sum;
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
uniform highp vec4 _Offsets;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + _Offsets.xy * -3.0) * 0.020500;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * -2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * -1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 0.0) * 0.324000;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + _Offsets.xy * 3.0) * 0.020500;
  fragColor = sum;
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
