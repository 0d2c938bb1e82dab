// The lights' halos: the halo fall-off texture's alpha times the halo's vertex colour, added to what is
// behind it.
Shader "Hidden/Internal-Halo" {
  SubShader {
    Tags { "Queue" = "Transparent" }
    Pass {
      ZWrite Off Cull Off
      Blend One One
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
uniform sampler2D _HaloFalloff;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() {
  gl_FragColor = vColor * texture2D(_HaloFalloff, vUV).a;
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
uniform sampler2D _HaloFalloff;
in lowp vec4 vColor;
in highp vec2 vUV;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor * texture(_HaloFalloff, vUV).a;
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
uniform sampler2D _HaloFalloff;
in lowp vec4 vColor;
in highp vec2 vUV;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(_HaloFalloff, vUV).a;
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
