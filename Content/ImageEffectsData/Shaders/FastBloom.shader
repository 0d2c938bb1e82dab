// The one-material bloom of FastBloomEffect, _Parameter = (blur step in texels, 0, threshold,
// intensity). Pass 0 composites: the source plus intensity times _Bloom; pass 1 thresholds while it
// down-samples: max(sample - threshold, 0) of one bilinear sample at the pixel's centre; passes 2 and 3
// blur vertically and horizontally with seven taps (as FastBlur's passes 1 and 2), passes 4 and 5 with
// five binomial taps.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/FastBloom" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Bloom ("Bloom", 2D) = "black" {}
    _Parameter ("Parameter", Vector) = (1, 0, 0.25, 0.75)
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
uniform highp vec4 _Parameter;
uniform sampler2D _Bloom;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0) + _Parameter.w * texture(_Bloom, vUV0);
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
uniform sampler2D _Bloom;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0) + _Parameter.w * texture(_Bloom, vUV0);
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
  fragColor = max(texture(_MainTex, vUV0) - _Parameter.z, vec4(0.0));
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
  fragColor = max(texture(_MainTex, vUV0) - _Parameter.z, vec4(0.0));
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
