// The GUI styles' quads: the texture times the vertex colour, cut to the GUI clip rectangle by the clip
// texture (transparent outside the texels the clip matrix maps the rectangle onto), blended over what is
// behind it.
Shader "Hidden/Internal-GUITextureClip" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
  }
  SubShader {
    Tags { "Queue" = "Transparent" }
    Pass {
      ZTest Always Cull Off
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
  lowp vec4 color = texture2D(_MainTex, vUV) * vColor;
  color.a *= texture2D(_GUIClipTexture, vClipUV).a;
  gl_FragColor = color;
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
  lowp vec4 color = texture(_MainTex, vUV) * vColor;
  color.a *= texture(_GUIClipTexture, vClipUV).a;
  fragColor = color;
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
  lowp vec4 color = texture(_MainTex, vUV) * vColor;
  color.a *= texture(_GUIClipTexture, vClipUV).a;
  fragColor = color;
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
