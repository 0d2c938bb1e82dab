// The lit frame's shader: a flat colour lit by the flat ambient probe and the main directional light in
// its base pass, and by one more light per additive pass, with the engine's light fall-off.
Shader "Lit/Quad" {
  Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Name "FORWARD"
      Tags { "LightMode" = "ForwardBase" }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 vWorld;
void main() {
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
varying highp vec3 vWorld;
// The quad faces the camera: its normal is -z everywhere.
const highp vec3 kNormal = vec3(0.0, 0.0, -1.0);
void main() {
  highp vec3 ambient = vec3(orvex_SHAr.w, orvex_SHAg.w, orvex_SHAb.w);
  highp float diffuse = max(0.0, dot(kNormal, normalize(_WorldSpaceLightPos0.xyz)));
  gl_FragColor = vec4(_Color.rgb * (ambient + _LightColor0.rgb * diffuse), 1.0);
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
uniform highp mat4 _Object2World;
out highp vec3 vWorld;
void main() {
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 orvex_SHAr;
uniform highp vec4 orvex_SHAg;
uniform highp vec4 orvex_SHAb;
in highp vec3 vWorld;
out highp vec4 fragColor;
// The quad faces the camera: its normal is -z everywhere.
const highp vec3 kNormal = vec3(0.0, 0.0, -1.0);
void main() {
  highp vec3 ambient = vec3(orvex_SHAr.w, orvex_SHAg.w, orvex_SHAb.w);
  highp float diffuse = max(0.0, dot(kNormal, normalize(_WorldSpaceLightPos0.xyz)));
  fragColor = vec4(_Color.rgb * (ambient + _LightColor0.rgb * diffuse), 1.0);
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
      Name "FORWARD_DELTA"
      Tags { "LightMode" = "ForwardAdd" }
      Blend One One
      ZWrite Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 vWorld;
void main() {
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec3 vWorld;
const highp vec3 kNormal = vec3(0.0, 0.0, -1.0);
// The fall-off of lights over the squared distance divided by the squared range.
highp float LightAttenuation(highp float x) {
  if (x > 1.0) return 0.0;
  highp float a = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) a *= (x - 0.64) / -0.36 + 1.0;
  return a;
}
void main() {
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - vWorld * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(kNormal, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(vWorld, 1.0)).xyz;
  highp float atten = _WorldSpaceLightPos0.w == 0.0 ? 1.0 : LightAttenuation(dot(lightCoord, lightCoord));
  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * diffuse * atten, 1.0);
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
uniform highp mat4 _Object2World;
out highp vec3 vWorld;
void main() {
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 vWorld;
out highp vec4 fragColor;
const highp vec3 kNormal = vec3(0.0, 0.0, -1.0);
// The fall-off of lights over the squared distance divided by the squared range.
highp float LightAttenuation(highp float x) {
  if (x > 1.0) return 0.0;
  highp float a = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) a *= (x - 0.64) / -0.36 + 1.0;
  return a;
}
void main() {
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - vWorld * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(kNormal, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(vWorld, 1.0)).xyz;
  highp float atten = _WorldSpaceLightPos0.w == 0.0 ? 1.0 : LightAttenuation(dot(lightCoord, lightCoord));
  fragColor = vec4(_Color.rgb * _LightColor0.rgb * diffuse * atten, 1.0);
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
