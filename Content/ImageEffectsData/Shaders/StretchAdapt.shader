// The adaptation of ContrastStretchEffect, _AdaptParams = (rate, minimum limit, maximum limit, 0): the
// earlier range (_MainTex) moved toward the frame's (_CurTex) by the rate, its minimum kept at most the
// minimum limit and its maximum at least the maximum limit. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/StretchAdapt" {
  Properties {
    _MainTex ("Earlier", 2D) = "black" {}
    _CurTex ("Current", 2D) = "black" {}
    _AdaptParams ("Parameters", Vector) = (0.02, 0.2, 0.6, 0)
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
uniform sampler2D _CurTex;
uniform highp vec4 _AdaptParams;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 range = mix(texture(_MainTex, vUV0).rg, texture(_CurTex, vec2(0.5)).rg, _AdaptParams.x);
  fragColor = vec4(min(range.x, _AdaptParams.y), max(range.y, _AdaptParams.z), 0.0, 1.0);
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
uniform sampler2D _CurTex;
uniform highp vec4 _AdaptParams;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 range = mix(texture(_MainTex, vUV0).rg, texture(_CurTex, vec2(0.5)).rg, _AdaptParams.x);
  fragColor = vec4(min(range.x, _AdaptParams.y), max(range.y, _AdaptParams.z), 0.0, 1.0);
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
