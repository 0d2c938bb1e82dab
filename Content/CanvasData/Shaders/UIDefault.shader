// The canvas scene's "UI/Default": the texture times the vertex colour and the tint, blended over what is
// behind, and cut to the draw call's clip rectangle (canvas units) when it has one; masks' material
// copies set its stencil and colour-write properties. The canvas adds (1, 1, 1, 0) to the samples of an
// alpha-only texture (_TextureSampleAdd): a font's glyph coverage shapes the text's own colour.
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
      ZTest Always ZWrite Off Cull Off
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
varying lowp vec4 vColor;
varying highp vec2 vUV;
varying highp vec2 vCanvas;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
void main() {
  vColor = _glesColor * _Color;
  vUV = _glesMultiTexCoord0.xy;
  vCanvas = _glesVertex.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
varying lowp vec4 vColor;
varying highp vec2 vUV;
varying highp vec2 vCanvas;

uniform sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp float _UseClipRect;
uniform highp vec4 _ClipRect;
void main() {
  if (_UseClipRect > 0.5 && (vCanvas.x < _ClipRect.x || vCanvas.y < _ClipRect.y || vCanvas.x >= _ClipRect.z ||
                             vCanvas.y >= _ClipRect.w))
    discard;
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
out lowp vec4 vColor;
out highp vec2 vUV;
out highp vec2 vCanvas;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
void main() {
  vColor = _glesColor * _Color;
  vUV = _glesMultiTexCoord0.xy;
  vCanvas = _glesVertex.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT

in lowp vec4 vColor;
in highp vec2 vUV;
in highp vec2 vCanvas;
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp float _UseClipRect;
uniform highp vec4 _ClipRect;
void main() {
  if (_UseClipRect > 0.5 && (vCanvas.x < _ClipRect.x || vCanvas.y < _ClipRect.y || vCanvas.x >= _ClipRect.z ||
                             vCanvas.y >= _ClipRect.w))
    discard;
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
out lowp vec4 vColor;
out highp vec2 vUV;
out highp vec2 vCanvas;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
void main() {
  vColor = _glesColor * _Color;
  vUV = _glesMultiTexCoord0.xy;
  vCanvas = _glesVertex.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT

in lowp vec4 vColor;
in highp vec2 vUV;
in highp vec2 vCanvas;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp float _UseClipRect;
uniform highp vec4 _ClipRect;
void main() {
  if (_UseClipRect > 0.5 && (vCanvas.x < _ClipRect.x || vCanvas.y < _ClipRect.y || vCanvas.x >= _ClipRect.z ||
                             vCanvas.y >= _ClipRect.w))
    discard;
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
