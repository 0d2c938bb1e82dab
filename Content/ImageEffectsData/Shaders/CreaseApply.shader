// The composite of CreaseShadingEffect: with full the depth copy _HrDepthTex and low its blurred
// half-size copy _LrDepthTex, rgb = image * (1 - clamp(_Intensity * (low - full), 0, 1)): a pixel nearer
// than its blurred surroundings darkens; alpha is kept. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/CreaseApply" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _HrDepthTex ("Depth", 2D) = "white" {}
    _LrDepthTex ("Blurred depth", 2D) = "white" {}
    _Intensity ("Intensity", Float) = 0.5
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
uniform sampler2D _HrDepthTex;
uniform sampler2D _LrDepthTex;
uniform highp float _Intensity;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp float crease = texture(_LrDepthTex, vUV0).r - texture(_HrDepthTex, vUV0).r;
  fragColor = vec4(c.rgb * (1.0 - clamp(_Intensity * crease, 0.0, 1.0)), c.a);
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
uniform sampler2D _HrDepthTex;
uniform sampler2D _LrDepthTex;
uniform highp float _Intensity;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp float crease = texture(_LrDepthTex, vUV0).r - texture(_HrDepthTex, vUV0).r;
  fragColor = vec4(c.rgb * (1.0 - clamp(_Intensity * crease, 0.0, 1.0)), c.a);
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
