// The depth-blended curves of CurvesColorCorrectionEffect: the near mapping through _RgbTex and the far
// one through _RgbDepthTex (rows as CurvesSimple's), mixed by _ZCurve at the window depth of
// _CameraDepthTexture, then saturation as CurvesSimple's. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/CurvesDepth" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _RgbTex ("Curves", 2D) = "white" {}
    _RgbDepthTex ("Far curves", 2D) = "white" {}
    _ZCurve ("Depth curve", 2D) = "white" {}
    _Saturation ("Saturation", Float) = 1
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
uniform sampler2D _RgbTex;
uniform sampler2D _RgbDepthTex;
uniform sampler2D _ZCurve;
uniform highp sampler2D _CameraDepthTexture;
uniform highp float _Saturation;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec3 rgb = vec3(texture(_RgbTex, vec2(c.r, 0.125)).r, texture(_RgbTex, vec2(c.g, 0.375)).r,
                      texture(_RgbTex, vec2(c.b, 0.625)).r);
  highp vec3 far = vec3(texture(_RgbDepthTex, vec2(c.r, 0.125)).r, texture(_RgbDepthTex, vec2(c.g, 0.375)).r,
                      texture(_RgbDepthTex, vec2(c.b, 0.625)).r);
  highp float z = texture(_ZCurve, vec2(texture(_CameraDepthTexture, vUV0).r, 0.5)).r;
  rgb = mix(rgb, far, z);
  highp float lum = dot(rgb, vec3(0.22, 0.707, 0.071));
  fragColor = vec4(mix(vec3(lum), rgb, _Saturation), c.a);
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
uniform sampler2D _RgbTex;
uniform sampler2D _RgbDepthTex;
uniform sampler2D _ZCurve;
uniform highp sampler2D _CameraDepthTexture;
uniform highp float _Saturation;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec3 rgb = vec3(texture(_RgbTex, vec2(c.r, 0.125)).r, texture(_RgbTex, vec2(c.g, 0.375)).r,
                      texture(_RgbTex, vec2(c.b, 0.625)).r);
  highp vec3 far = vec3(texture(_RgbDepthTex, vec2(c.r, 0.125)).r, texture(_RgbDepthTex, vec2(c.g, 0.375)).r,
                      texture(_RgbDepthTex, vec2(c.b, 0.625)).r);
  highp float z = texture(_ZCurve, vec2(texture(_CameraDepthTexture, vUV0).r, 0.5)).r;
  rgb = mix(rgb, far, z);
  highp float lum = dot(rgb, vec3(0.22, 0.707, 0.071));
  fragColor = vec4(mix(vec3(lum), rgb, _Saturation), c.a);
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
