// Mode 6 of AntialiasingEffect, in two blits. Pass 0 writes the pixel with the edge mask clamp(4 * edge,
// 0, 1) (edge as in the other modes, neighbours across) in its alpha; passes 1 and 2 read that texture and
// move each pixel toward its neighbours' mean by half the mask (1) or the whole mask (2); alpha 1.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/AntialiasingMasked" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = 0.0;
  fragColor = vec4(mix(c.rgb, average.rgb, weight), clamp(4.0 * edge, 0.0, 1.0));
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = 0.0;
  fragColor = vec4(mix(c.rgb, average.rgb, weight), clamp(4.0 * edge, 0.0, 1.0));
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = 0.5 * c.a;
  fragColor = vec4(mix(c.rgb, average.rgb, weight), 1.0);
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = 0.5 * c.a;
  fragColor = vec4(mix(c.rgb, average.rgb, weight), 1.0);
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = c.a;
  fragColor = vec4(mix(c.rgb, average.rgb, weight), 1.0);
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
uniform highp float _ParamA;
uniform highp float _ParamB;
uniform highp float _ParamC;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy);
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec4 n0 = texture(_MainTex, vUV0 + t * vec2(0.0, 1.0));
  highp vec4 n1 = texture(_MainTex, vUV0 + t * vec2(0.0, -1.0));
  highp vec4 n2 = texture(_MainTex, vUV0 + t * vec2(1.0, 0.0));
  highp vec4 n3 = texture(_MainTex, vUV0 + t * vec2(-1.0, 0.0));
  highp float edge = max(abs(dot(n0.rgb - n1.rgb, vec3(0.22, 0.707, 0.071))), abs(dot(n2.rgb - n3.rgb, vec3(0.22, 0.707, 0.071))));
  highp vec4 average = 0.25 * (n0 + n1 + n2 + n3);
  highp float weight = c.a;
  fragColor = vec4(mix(c.rgb, average.rgb, weight), 1.0);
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
