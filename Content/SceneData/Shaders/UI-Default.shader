// The UI's default: the image's texture times its vertex colour and the material's tint, blended over
// what is behind it. The canvas adds (1, 1, 1, 0) to the samples of an alpha-only texture
// (_TextureSampleAdd), so that a font's glyph coverage shapes the text's own colour instead of black. The
// stencil and colour-write properties are the ones masks set on their material copies; their defaults
// leave the stencil untouched and every channel written.
Shader "UI/Default" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _StencilRef ("Stencil reference", Float) = 0
    _StencilTest ("Stencil comparison", Float) = 8
    _StencilPass ("Stencil operation", Float) = 0
    _StencilReadBits ("Stencil read mask", Float) = 255
    _StencilWriteBits ("Stencil write mask", Float) = 255
    _ColorWrite ("Colour write mask", Float) = 15
  }
  SubShader {
    Tags { "Queue" = "Transparent" }
    Pass {
      ZTest LEqual ZWrite Off Cull Off
      Blend SrcAlpha OneMinusSrcAlpha
      Stencil {
        Ref [_StencilRef]
        Comp [_StencilTest]
        Pass [_StencilPass]
        ReadMask [_StencilReadBits]
        WriteMask [_StencilWriteBits]
      }
      ColorMask [_ColorWrite]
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
uniform lowp vec4 _Color;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() {
  vColor = _glesColor * _Color;
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() {
  gl_FragColor = (texture2D(_MainTex, vUV) + _TextureSampleAdd) * vColor;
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
uniform lowp vec4 _Color;
out lowp vec4 vColor;
out highp vec2 vUV;
void main() {
  vColor = _glesColor * _Color;
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
in lowp vec4 vColor;
in highp vec2 vUV;
out lowp vec4 fragColor;
void main() {
  fragColor = (texture(_MainTex, vUV) + _TextureSampleAdd) * vColor;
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
uniform lowp vec4 _Color;
out lowp vec4 vColor;
out highp vec2 vUV;
void main() {
  vColor = _glesColor * _Color;
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
in lowp vec4 vColor;
in highp vec2 vUV;
out vec4 fragColor;
void main() {
  fragColor = (texture(_MainTex, vUV) + _TextureSampleAdd) * vColor;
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
