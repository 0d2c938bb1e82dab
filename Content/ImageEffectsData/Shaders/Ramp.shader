// The ramp remap of RampColorCorrectionEffect: each channel c becomes that channel of _RampTex sampled
// at (c, 0.5); alpha is kept. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/Ramp" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _RampTex ("Ramp", 2D) = "grey" {}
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
uniform sampler2D _RampTex;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = vec4(texture(_RampTex, vec2(c.r, 0.5)).r, texture(_RampTex, vec2(c.g, 0.5)).g,
                   texture(_RampTex, vec2(c.b, 0.5)).b, c.a);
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
uniform sampler2D _RampTex;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = vec4(texture(_RampTex, vec2(c.r, 0.5)).r, texture(_RampTex, vec2(c.g, 0.5)).g,
                   texture(_RampTex, vec2(c.b, 0.5)).b, c.a);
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
