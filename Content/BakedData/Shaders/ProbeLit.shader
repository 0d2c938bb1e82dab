// The baked frame's probe-lit shader: the spherical-harmonics light the renderer was given, up to the
// second order, evaluated at each point's normal.
Shader "Baked/ProbeLit" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Name "FORWARD"
      Tags { "LightMode" = "ForwardBase" }
      Cull Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 vObject;
void main() {
  vObject = _glesVertex.xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 orvex_SHBr;
uniform highp vec4 orvex_SHBg;
uniform highp vec4 orvex_SHBb;
uniform highp vec4 orvex_SHC;
varying highp vec3 vObject;
void main() {
  // The sphere is centred on its origin and never turned: its normal is the direction of the point.
  highp vec4 n = vec4(normalize(vObject), 1.0);
  highp vec3 light = vec3(dot(orvex_SHAr, n), dot(orvex_SHAg, n), dot(orvex_SHAb, n));
  highp vec4 quadratic = n.xyzz * n.yzzx;
  light += vec3(dot(orvex_SHBr, quadratic), dot(orvex_SHBg, quadratic), dot(orvex_SHBb, quadratic));
  light += orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
  gl_FragColor = vec4(light, 1.0);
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
out highp vec3 vObject;
void main() {
  vObject = _glesVertex.xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
uniform highp vec4 orvex_SHBr;
uniform highp vec4 orvex_SHBg;
uniform highp vec4 orvex_SHBb;
uniform highp vec4 orvex_SHC;
in highp vec3 vObject;
out highp vec4 fragColor;
void main() {
  // The sphere is centred on its origin and never turned: its normal is the direction of the point.
  highp vec4 n = vec4(normalize(vObject), 1.0);
  highp vec3 light = vec3(dot(orvex_SHAr, n), dot(orvex_SHAg, n), dot(orvex_SHAb, n));
  highp vec4 quadratic = n.xyzz * n.yzzx;
  light += vec3(dot(orvex_SHBr, quadratic), dot(orvex_SHBg, quadratic), dot(orvex_SHBb, quadratic));
  light += orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
  fragColor = vec4(light, 1.0);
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
