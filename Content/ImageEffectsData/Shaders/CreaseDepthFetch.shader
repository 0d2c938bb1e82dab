// The depth fetch of CreaseShadingEffect: the window depth of _CameraDepthTexture at the pixel in every
// channel. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/CreaseDepthFetch" {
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
uniform highp sampler2D _CameraDepthTexture;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = vec4(texture(_CameraDepthTexture, vUV0).r);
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
uniform highp sampler2D _CameraDepthTexture;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = vec4(texture(_CameraDepthTexture, vUV0).r);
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
