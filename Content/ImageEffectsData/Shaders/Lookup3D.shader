// The 3D lookup of LookupColorCorrectionEffect: rgb becomes _ClutTex at rgb * _Scale + _Offset (the
// centres of the lookup's first and last texels at 0 and 1); alpha is kept. Pass 0 looks the colour up as
// it is; pass 1 (linear colour space) looks up its gamma form (power 1 / 2.2) and returns the result to
// linear (power 2.2).
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/Lookup3D" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _ClutTex ("Lookup", 3D) = "" {}
    _Scale ("Scale", Float) = 0.9375
    _Offset ("Offset", Float) = 0.03125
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
uniform highp sampler3D _ClutTex;
uniform highp float _Scale;
uniform highp float _Offset;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = vec4(texture(_ClutTex, c.rgb * _Scale + _Offset).rgb, c.a);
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
uniform highp sampler3D _ClutTex;
uniform highp float _Scale;
uniform highp float _Offset;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = vec4(texture(_ClutTex, c.rgb * _Scale + _Offset).rgb, c.a);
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
uniform highp sampler3D _ClutTex;
uniform highp float _Scale;
uniform highp float _Offset;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec3 g = pow(c.rgb, vec3(1.0 / 2.2));
  fragColor = vec4(pow(texture(_ClutTex, g * _Scale + _Offset).rgb, vec3(2.2)), c.a);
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
uniform highp sampler3D _ClutTex;
uniform highp float _Scale;
uniform highp float _Offset;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec3 g = pow(c.rgb, vec3(1.0 / 2.2));
  fragColor = vec4(pow(texture(_ClutTex, g * _Scale + _Offset).rgb, vec3(2.2)), c.a);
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
