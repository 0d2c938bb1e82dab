// The GUI's unblended quads: the texture times the vertex colour written as it is, inside the GUI clip
// rectangle only.
Shader "Hidden/Internal-GUITextureBlit" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
  }
  SubShader {
    Tags { "Queue" = "Transparent" }
    Pass {
      ZTest Always Cull Off
      ZWrite Off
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
uniform highp mat4 _Object2World;
uniform highp mat4 _GUIClipTextureMatrix;
varying lowp vec4 vColor;
varying highp vec2 vUV;
varying highp vec2 vClipUV;
void main() {
  vColor = _glesColor;
  vUV = _glesMultiTexCoord0.xy;
  vClipUV = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
varying lowp vec4 vColor;
varying highp vec2 vUV;
varying highp vec2 vClipUV;
void main() {
  if (texture2D(_GUIClipTexture, vClipUV).a < 0.5) discard;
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
uniform highp mat4 _Object2World;
uniform highp mat4 _GUIClipTextureMatrix;
out lowp vec4 vColor;
out highp vec2 vUV;
out highp vec2 vClipUV;
void main() {
  vColor = _glesColor;
  vUV = _glesMultiTexCoord0.xy;
  vClipUV = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
in lowp vec4 vColor;
in highp vec2 vUV;
in highp vec2 vClipUV;
out lowp vec4 fragColor;
void main() {
  if (texture(_GUIClipTexture, vClipUV).a < 0.5) discard;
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
uniform highp mat4 _Object2World;
uniform highp mat4 _GUIClipTextureMatrix;
out lowp vec4 vColor;
out highp vec2 vUV;
out highp vec2 vClipUV;
void main() {
  vColor = _glesColor;
  vUV = _glesMultiTexCoord0.xy;
  vClipUV = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
in lowp vec4 vColor;
in highp vec2 vUV;
in highp vec2 vClipUV;
out vec4 fragColor;
void main() {
  if (texture(_GUIClipTexture, vClipUV).a < 0.5) discard;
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
