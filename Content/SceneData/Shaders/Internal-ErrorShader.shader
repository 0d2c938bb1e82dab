// The error shader: what a shader that cannot run on this device draws with instead, in a colour no
// content uses.
Shader "Hidden/InternalErrorShader" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Cull Off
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
void main() {
  gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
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
out lowp vec4 fragColor;
void main() {
  fragColor = vec4(1.0, 0.0, 1.0, 1.0);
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
out vec4 fragColor;
void main() {
  fragColor = vec4(1.0, 0.0, 1.0, 1.0);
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
