// The reduction of ContrastStretchEffect: of four bilinear samples half a texel diagonally off the
// pixel's centre (at half the size: the 2 x 2 texels under it), the least red and the greatest green. One
// pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/StretchReduce" {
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
  highp vec2 texel = 0.5 * abs(_MainTex_TexelSize.xy);
  highp vec4 a = texture(_MainTex, vUV0 + texel * vec2(-1.0, -1.0));
  highp vec4 b = texture(_MainTex, vUV0 + texel * vec2(-1.0, 1.0));
  highp vec4 c = texture(_MainTex, vUV0 + texel * vec2(1.0, 1.0));
  highp vec4 d = texture(_MainTex, vUV0 + texel * vec2(1.0, -1.0));
  fragColor = vec4(min(min(a.r, b.r), min(c.r, d.r)), max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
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
  highp vec2 texel = 0.5 * abs(_MainTex_TexelSize.xy);
  highp vec4 a = texture(_MainTex, vUV0 + texel * vec2(-1.0, -1.0));
  highp vec4 b = texture(_MainTex, vUV0 + texel * vec2(-1.0, 1.0));
  highp vec4 c = texture(_MainTex, vUV0 + texel * vec2(1.0, 1.0));
  highp vec4 d = texture(_MainTex, vUV0 + texel * vec2(1.0, -1.0));
  fragColor = vec4(min(min(a.r, b.r), min(c.r, d.r)), max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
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
