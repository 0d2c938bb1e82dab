// The match's ground sprites (the pitch, the markers and shadows): the sprite's texture times its vertex
// colour, blended over what is behind it, but behind what stands on the ground: tested against depth, as
// the default sprite shader is not.
Shader "Game/Ground" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
  }
  SubShader {
    Tags { "Queue" = "Transparent" }
    Pass {
      ZTest LEqual Cull Off
      ZWrite Off
      Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
          Bind "texcoord" TexCoord0
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() {
  vColor = _glesColor;
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() {
  gl_FragColor = texture2D(_MainTex, vUV) * vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
out highp vec2 vUV;
void main() {
  vColor = _glesColor;
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in lowp vec4 vColor;
in highp vec2 vUV;
out lowp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV) * vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
out highp vec2 vUV;
void main() {
  vColor = _glesColor;
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in lowp vec4 vColor;
in highp vec2 vUV;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV) * vColor;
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
