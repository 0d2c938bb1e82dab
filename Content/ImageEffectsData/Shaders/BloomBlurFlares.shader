// The blur and streaks of BloomEffect. Pass 0 copies; 1 stretches: the mean of five taps -2 to 2 times
// _Offsets.xy * _StretchWidth apart (texture coordinates); 2 extracts streaks: max(sample - _Threshhold.x,
// 0) * _Threshhold.y, mixed from its luminance by _Saturation, times _TintColor; 3 the mean of three taps
// one texel along the direction _Offsets.xy; 4 blurs along _Offsets.xy (texture coordinates per tap) with
// five binomial taps (1, 4, 6, 4, 1) / 16.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/BloomBlurFlares" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Offsets ("Offsets", Vector) = (0, 0, 0, 0)
    _Threshhold ("Threshold", Vector) = (0.3, 1, 0, 0)
    _TintColor ("Tint", Color) = (1, 1, 1, 1)
    _Saturation ("Saturation", Float) = 0.75
    _StretchWidth ("Stretch", Float) = 2.5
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 sum = vec4(0.0);
  for (int k = -2; k <= 2; ++k) sum += texture(_MainTex, vUV0 + _Offsets.xy * _StretchWidth * float(k));
  fragColor = sum * 0.2;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 sum = vec4(0.0);
  for (int k = -2; k <= 2; ++k) sum += texture(_MainTex, vUV0 + _Offsets.xy * _StretchWidth * float(k));
  fragColor = sum * 0.2;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 b = max(texture(_MainTex, vUV0) - _Threshhold.x, vec4(0.0)) * _Threshhold.y;
  highp float l = dot(b.rgb, vec3(0.22, 0.707, 0.071));
  fragColor = vec4(mix(vec3(l), b.rgb, _Saturation), b.a) * _TintColor;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 b = max(texture(_MainTex, vUV0) - _Threshhold.x, vec4(0.0)) * _Threshhold.y;
  highp float l = dot(b.rgb, vec3(0.22, 0.707, 0.071));
  fragColor = vec4(mix(vec3(l), b.rgb, _Saturation), b.a) * _TintColor;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 step1 = _Offsets.xy * abs(_MainTex_TexelSize.xy);
  fragColor = (texture(_MainTex, vUV0 - step1) + texture(_MainTex, vUV0) + texture(_MainTex, vUV0 + step1)) / 3.0;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 step1 = _Offsets.xy * abs(_MainTex_TexelSize.xy);
  fragColor = (texture(_MainTex, vUV0 - step1) + texture(_MainTex, vUV0) + texture(_MainTex, vUV0 + step1)) / 3.0;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = (texture(_MainTex, vUV0 - 2.0 * _Offsets.xy) + 4.0 * texture(_MainTex, vUV0 - _Offsets.xy) +
               6.0 * texture(_MainTex, vUV0) + 4.0 * texture(_MainTex, vUV0 + _Offsets.xy) +
               texture(_MainTex, vUV0 + 2.0 * _Offsets.xy)) / 16.0;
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
uniform highp vec4 _Offsets;
uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
uniform highp float _StretchWidth;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = (texture(_MainTex, vUV0 - 2.0 * _Offsets.xy) + 4.0 * texture(_MainTex, vUV0 - _Offsets.xy) +
               6.0 * texture(_MainTex, vUV0) + 4.0 * texture(_MainTex, vUV0 + _Offsets.xy) +
               texture(_MainTex, vUV0 + 2.0 * _Offsets.xy)) / 16.0;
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
