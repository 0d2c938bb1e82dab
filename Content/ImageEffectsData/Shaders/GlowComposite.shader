// The composite of LegacyGlowEffect: the glow's colour times _Color.a added to the target (blending
// one, one); it adds no alpha. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/GlowComposite" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Color ("Color", Color) = (1, 1, 1, 1)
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
uniform highp vec4 _Color;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = vec4(texture(_MainTex, vUV0).rgb * _Color.a, 0.0);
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
uniform highp vec4 _Color;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = vec4(texture(_MainTex, vUV0).rgb * _Color.a, 0.0);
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
