// The separable blur of FastBlurEffect. Pass 0 down-samples (one bilinear sample at the pixel's
// centre); passes 1 and 2 blur vertically and horizontally with seven taps (weights 0.0205, 0.0855,
// 0.232, 0.324, 0.232, 0.0855, 0.0205) _Parameter.x texels apart; passes 3 and 4 the same with five
// binomial taps (1, 4, 6, 4, 1) / 16.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/FastBlur" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Parameter ("Parameter", Vector) = (1, -1, 0, 0)
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(0.0, abs(_MainTex_TexelSize.y)) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -3.0) * 0.020500;
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.324000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * 3.0) * 0.020500;
  fragColor = sum;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(0.0, abs(_MainTex_TexelSize.y)) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -3.0) * 0.020500;
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.324000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * 3.0) * 0.020500;
  fragColor = sum;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(abs(_MainTex_TexelSize.x), 0.0) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -3.0) * 0.020500;
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.324000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * 3.0) * 0.020500;
  fragColor = sum;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(abs(_MainTex_TexelSize.x), 0.0) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -3.0) * 0.020500;
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.324000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.232000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.085500;
  sum += texture(_MainTex, vUV0 + stride * 3.0) * 0.020500;
  fragColor = sum;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(0.0, abs(_MainTex_TexelSize.y)) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.062500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.375000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.062500;
  fragColor = sum;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(0.0, abs(_MainTex_TexelSize.y)) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.062500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.375000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.062500;
  fragColor = sum;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(abs(_MainTex_TexelSize.x), 0.0) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.062500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.375000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.062500;
  fragColor = sum;
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Parameter;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 stride = vec2(abs(_MainTex_TexelSize.x), 0.0) * _Parameter.x;
  highp vec4 sum = vec4(0.0);
  sum += texture(_MainTex, vUV0 + stride * -2.0) * 0.062500;
  sum += texture(_MainTex, vUV0 + stride * -1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 0.0) * 0.375000;
  sum += texture(_MainTex, vUV0 + stride * 1.0) * 0.250000;
  sum += texture(_MainTex, vUV0 + stride * 2.0) * 0.062500;
  fragColor = sum;
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { "" }
        SubProgram "glcore " { "" }
      }
    }
  }
}
