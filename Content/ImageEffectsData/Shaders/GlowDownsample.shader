// The tinted quarter-size down-sample of LegacyGlowEffect: the mean of four bilinear samples one texel
// diagonally off the pixel's centre (at a quarter size: the mean of the 4 x 4 texels under it), times
// 4 * _Color.a, its colour also times _Color.rgb (the effect hands a quarter of its tint's alpha). One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/GlowDownsample" {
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
  highp vec2 texel = abs(_MainTex_TexelSize.xy);
  highp vec4 average = 0.25 * (texture(_MainTex, vUV0 + texel * vec2(-1.0, -1.0)) + texture(_MainTex, vUV0 + texel * vec2(-1.0, 1.0)) + texture(_MainTex, vUV0 + texel * vec2(1.0, 1.0)) + texture(_MainTex, vUV0 + texel * vec2(1.0, -1.0)));
  fragColor = average * vec4(_Color.rgb, 1.0) * (4.0 * _Color.a);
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
  highp vec2 texel = abs(_MainTex_TexelSize.xy);
  highp vec4 average = 0.25 * (texture(_MainTex, vUV0 + texel * vec2(-1.0, -1.0)) + texture(_MainTex, vUV0 + texel * vec2(-1.0, 1.0)) + texture(_MainTex, vUV0 + texel * vec2(1.0, 1.0)) + texture(_MainTex, vUV0 + texel * vec2(1.0, -1.0)));
  fragColor = average * vec4(_Color.rgb, 1.0) * (4.0 * _Color.a);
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
