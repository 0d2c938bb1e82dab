// The luminance of ContrastStretchEffect: (L, L, 0, 1) with L the luminance (weights 0.22, 0.707,
// 0.071), red the running minimum and green the running maximum of the reduction. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/StretchLuminance" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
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
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float l = dot(texture(_MainTex, vUV0).rgb, vec3(0.22, 0.707, 0.071));
  fragColor = vec4(l, l, 0.0, 1.0);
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
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float l = dot(texture(_MainTex, vUV0).rgb, vec3(0.22, 0.707, 0.071));
  fragColor = vec4(l, l, 0.0, 1.0);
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
