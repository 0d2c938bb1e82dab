// One blurred level of a cube texture: the mean of the texels at level _Level within _Radius steps of
// the direction across the face's plane, one step being _Texel * _Scale of the face's half width, so a
// level of half the size averages its source's neighbourhood.
Shader "Hidden/CubeBlur" {
  Properties {
    _MainTex ("Cube", Cube) = "grey" {}
    _Level ("Level", Float) = 0
    _Texel ("Texel", Float) = 1
    _Scale ("Scale", Float) = 1
    _Radius ("Radius", Float) = 3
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
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
varying highp vec3 vDirection;
void main() {
  highp vec3 d = normalize(vDirection);
  highp vec3 a = abs(d);
  // Two axes across the face the direction points into.
  highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  highp vec3 v = normalize(cross(d, u));
  u = cross(v, d);
  highp float stepSize = _Texel * _Scale;
  highp vec4 sum = vec4(0.0);
  highp float count = 0.0;
  for (int i = -3; i <= 3; ++i) {
    for (int j = -3; j <= 3; ++j) {
      if (abs(float(i)) > _Radius || abs(float(j)) > _Radius) continue;
      highp vec3 t = d + (float(i) * u + float(j) * v) * stepSize;
      sum += textureCube(_MainTex, t);
      count += 1.0;
    }
  }
  gl_FragColor = sum / max(count, 1.0);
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
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 vDirection;
out lowp vec4 fragColor;
void main() {
  highp vec3 d = normalize(vDirection);
  highp vec3 a = abs(d);
  // Two axes across the face the direction points into.
  highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  highp vec3 v = normalize(cross(d, u));
  u = cross(v, d);
  highp float stepSize = _Texel * _Scale;
  highp vec4 sum = vec4(0.0);
  highp float count = 0.0;
  for (int i = -3; i <= 3; ++i) {
    for (int j = -3; j <= 3; ++j) {
      if (abs(float(i)) > _Radius || abs(float(j)) > _Radius) continue;
      highp vec3 t = d + (float(i) * u + float(j) * v) * stepSize;
      sum += textureLod(_MainTex, t, _Level);
      count += 1.0;
    }
  }
  fragColor = sum / max(count, 1.0);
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
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 vDirection;
out vec4 fragColor;
void main() {
  highp vec3 d = normalize(vDirection);
  highp vec3 a = abs(d);
  // Two axes across the face the direction points into.
  highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  highp vec3 v = normalize(cross(d, u));
  u = cross(v, d);
  highp float stepSize = _Texel * _Scale;
  highp vec4 sum = vec4(0.0);
  highp float count = 0.0;
  for (int i = -3; i <= 3; ++i) {
    for (int j = -3; j <= 3; ++j) {
      if (abs(float(i)) > _Radius || abs(float(j)) > _Radius) continue;
      highp vec3 t = d + (float(i) * u + float(j) * v) * stepSize;
      sum += textureLod(_MainTex, t, _Level);
      count += 1.0;
    }
  }
  fragColor = sum / max(count, 1.0);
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
