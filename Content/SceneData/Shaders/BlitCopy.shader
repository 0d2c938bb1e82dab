// The texture copy of blits: one pass drawing the source texture over the target, unlit and untested, with
// the texture's scale and offset.
Shader "Hidden/BlitCopy" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying highp vec2 vUV;
void main() {
  gl_FragColor = texture2D(_MainTex, vUV);
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in highp vec2 vUV;
out lowp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV);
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
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in highp vec2 vUV;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
  }
}
