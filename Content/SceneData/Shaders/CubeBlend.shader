// The blend of two cube textures into one face of a cube target: each texel of the drawn level is A's and
// B's texel of the same direction and level, mixed by _value (0 all A, 1 all B).
Shader "Hidden/CubeBlend" {
  Properties {
    _TexA ("Cube A", Cube) = "grey" {}
    _TexB ("Cube B", Cube) = "grey" {}
    _value ("Blend", Float) = 0.5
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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
varying highp vec3 vDirection;
void main() {
  gl_FragColor = mix(textureCube(_TexA, vDirection), textureCube(_TexB, vDirection), _value);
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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
in highp vec3 vDirection;
out lowp vec4 fragColor;
void main() {
  fragColor = mix(textureLod(_TexA, vDirection, _Level), textureLod(_TexB, vDirection, _Level), _value);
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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
in highp vec3 vDirection;
out vec4 fragColor;
void main() {
  fragColor = mix(textureLod(_TexA, vDirection, _Level), textureLod(_TexB, vDirection, _Level), _value);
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
