// The clear shader: a quad drawn over the whole target, one pass per set of planes it clears (bit 0
// colour, bit 1 depth, bit 2 stencil), for devices that cannot clear part of a target.
Shader "Hidden/InternalClear" {
  SubShader {
    // Pass 0 clears nothing.
    Pass {
      ZTest Always Cull Off
      ColorMask 0
      ZWrite Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 1 clears colour.
    Pass {
      ZTest Always Cull Off
      ColorMask RGBA
      ZWrite Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 2 clears depth.
    Pass {
      ZTest Always Cull Off
      ColorMask 0
      ZWrite On
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 3 clears colour and depth.
    Pass {
      ZTest Always Cull Off
      ColorMask RGBA
      ZWrite On
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 4 clears stencil.
    Pass {
      ZTest Always Cull Off
      ColorMask 0
      ZWrite Off
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 5 clears colour and stencil.
    Pass {
      ZTest Always Cull Off
      ColorMask RGBA
      ZWrite Off
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 6 clears depth and stencil.
    Pass {
      ZTest Always Cull Off
      ColorMask 0
      ZWrite On
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
    // Pass 7 clears colour, depth and stencil.
    Pass {
      ZTest Always Cull Off
      ColorMask RGBA
      ZWrite On
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out lowp vec4 fragColor;
void main() {
  fragColor = vColor;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "color" Color
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 vColor;
void main() {
  vColor = _glesColor;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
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
