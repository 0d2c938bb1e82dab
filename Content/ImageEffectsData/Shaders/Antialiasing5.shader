// Mode 5 of AntialiasingEffect: each pixel moves toward the mean of four neighbours one texel off
// (across or diagonally), by a weight of the luminance edge (weights 0.22, 0.707, 0.071) between the
// opposite neighbours: weight 0.5 * clamp(edge, 0, 1), neighbours across; alpha is kept.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/AntialiasingSimple" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _ParamA ("A", Float) = 0.2
    _ParamB ("B", Float) = 18
    _ParamC ("C", Float) = 4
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = 0.5 * clamp(edge, 0.0, 1.0);
  fragColor = vec4(mix(c.rgb, average.rgb, weight), c.a);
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = 0.5 * clamp(edge, 0.0, 1.0);
  fragColor = vec4(mix(c.rgb, average.rgb, weight), c.a);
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
