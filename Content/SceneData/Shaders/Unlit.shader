// A flat colour with no lighting: what the first scene's quads draw with. The blend factors and the depth
// write come from the material, so one shader serves opaque and see-through surfaces; a see-through
// material also moves itself to a later queue.
Shader "Orvex/Unlit" {
  Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
    _SrcBlend ("Source blend", Float) = 1
    _DstBlend ("Destination blend", Float) = 0
    _ZWrite ("Depth write", Float) = 1
  }
  SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
      Blend [_SrcBlend] [_DstBlend]
      ZWrite [_ZWrite]
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() {
  gl_FragColor = _Color;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() {
  fragColor = _Color;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out vec4 fragColor;
void main() {
  fragColor = _Color;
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
