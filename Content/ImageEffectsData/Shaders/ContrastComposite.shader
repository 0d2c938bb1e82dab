// The unsharp-mask composite of ContrastEnhanceEffect: with d the image minus _MainTexBlurred,
// rgb = image + _Intensity * sign(d) * max(|d| - _Threshold, 0); alpha is the image's. One pass.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/ContrastComposite" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _MainTexBlurred ("Blurred", 2D) = "white" {}
    _Intensity ("Intensity", Float) = 0.5
    _Threshold ("Threshold", Float) = 0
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
uniform sampler2D _MainTexBlurred;
uniform highp float _Intensity;
uniform highp float _Threshold;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec3 d = c.rgb - texture(_MainTexBlurred, vUV0).rgb;
  fragColor = vec4(c.rgb + _Intensity * sign(d) * max(abs(d) - _Threshold, vec3(0.0)), c.a);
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
uniform sampler2D _MainTexBlurred;
uniform highp float _Intensity;
uniform highp float _Threshold;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec3 d = c.rgb - texture(_MainTexBlurred, vUV0).rgb;
  fragColor = vec4(c.rgb + _Intensity * sign(d) * max(abs(d) - _Threshold, vec3(0.0)), c.a);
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
