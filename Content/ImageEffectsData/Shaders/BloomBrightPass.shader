// The thresholds of BloomEffect: max(sample - _Threshhold, 0) per channel; pass 0 with a scalar
// threshold in every channel, pass 1 with a colour. Two passes.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/BloomBrightPass" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Threshhold ("Threshold", Vector) = (0.5, 0.5, 0.5, 0.5)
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
uniform highp vec4 _Threshhold;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = max(texture(_MainTex, vUV0) - _Threshhold, vec4(0.0));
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
uniform highp vec4 _Threshhold;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = max(texture(_MainTex, vUV0) - _Threshhold, vec4(0.0));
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
uniform highp vec4 _Threshhold;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = max(texture(_MainTex, vUV0) - _Threshhold, vec4(0.0));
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
uniform highp vec4 _Threshhold;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = max(texture(_MainTex, vUV0) - _Threshhold, vec4(0.0));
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
