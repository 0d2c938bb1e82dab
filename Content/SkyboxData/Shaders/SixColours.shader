// The six-colour sky: one pass per cube face (+z, -z, +x, -x, +y, -y), each a flat colour of its own,
// drawn behind everything and never writing depth.
Shader "Skybox/Six Colours" {
  Properties {
    _PosZColor ("+Z Color", Color) = (1, 1, 1, 1)
    _NegZColor ("-Z Color", Color) = (1, 1, 1, 1)
    _PosXColor ("+X Color", Color) = (1, 1, 1, 1)
    _NegXColor ("-X Color", Color) = (1, 1, 1, 1)
    _PosYColor ("+Y Color", Color) = (1, 1, 1, 1)
    _NegYColor ("-Y Color", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "Queue" = "Background" "RenderType" = "Background" }
    Pass {
      ZWrite Off Cull Off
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
uniform lowp vec4 _PosZColor;
void main() {
  gl_FragColor = _PosZColor;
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
uniform lowp vec4 _PosZColor;
out lowp vec4 fragColor;
void main() {
  fragColor = _PosZColor;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
      }
    }
    Pass {
      ZWrite Off Cull Off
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
uniform lowp vec4 _NegZColor;
void main() {
  gl_FragColor = _NegZColor;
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
uniform lowp vec4 _NegZColor;
out lowp vec4 fragColor;
void main() {
  fragColor = _NegZColor;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
      }
    }
    Pass {
      ZWrite Off Cull Off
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
uniform lowp vec4 _PosXColor;
void main() {
  gl_FragColor = _PosXColor;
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
uniform lowp vec4 _PosXColor;
out lowp vec4 fragColor;
void main() {
  fragColor = _PosXColor;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
      }
    }
    Pass {
      ZWrite Off Cull Off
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
uniform lowp vec4 _NegXColor;
void main() {
  gl_FragColor = _NegXColor;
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
uniform lowp vec4 _NegXColor;
out lowp vec4 fragColor;
void main() {
  fragColor = _NegXColor;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
      }
    }
    Pass {
      ZWrite Off Cull Off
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
uniform lowp vec4 _PosYColor;
void main() {
  gl_FragColor = _PosYColor;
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
uniform lowp vec4 _PosYColor;
out lowp vec4 fragColor;
void main() {
  fragColor = _PosYColor;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
      }
    }
    Pass {
      ZWrite Off Cull Off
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
uniform lowp vec4 _NegYColor;
void main() {
  gl_FragColor = _NegYColor;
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
uniform lowp vec4 _NegYColor;
out lowp vec4 fragColor;
void main() {
  fragColor = _NegYColor;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "" }
        SubProgram "gles3 " { "" }
      }
    }
  }
}
