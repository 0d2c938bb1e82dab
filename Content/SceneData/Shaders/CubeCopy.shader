// One level of a cube texture drawn into a face of a cube target: the texel of the same direction at
// level _Level (fractional levels blend the two around it when the texture filters trilinearly).
Shader "Hidden/CubeCopy" {
  Properties {
    _MainTex ("Cube", Cube) = "grey" {}
    _Level ("Level", Float) = 0
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 vDirection;
void main() {
  vDirection = _glesMultiTexCoord0.xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _MainTex;
uniform highp float _Level;
varying highp vec3 vDirection;
void main() {
  gl_FragColor = textureCube(_MainTex, vDirection);
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 vDirection;
void main() {
  vDirection = _glesMultiTexCoord0.xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 vDirection;
out lowp vec4 fragColor;
void main() {
  fragColor = textureLod(_MainTex, vDirection, _Level);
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
out highp vec3 vDirection;
void main() {
  vDirection = _glesMultiTexCoord0.xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 vDirection;
out vec4 fragColor;
void main() {
  fragColor = textureLod(_MainTex, vDirection, _Level);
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
