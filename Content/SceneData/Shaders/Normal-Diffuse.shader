// A plain diffuse surface: a texture tinted by a colour, lit by the main directional light and the
// ambient colour.
Shader "Diffuse" {
  Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
    _MainTex ("Base", 2D) = "white" {}
  }
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Name "FORWARD"
      Tags { "LightMode" = "ForwardBase" }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump float diffuse = max(0.0, dot(normalize(vNormal), normalize(_WorldSpaceLightPos0.xyz)));
  gl_FragColor = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb + _LightColor0.rgb * diffuse), albedo.a);
}
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
out lowp vec4 fragColor;
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump float diffuse = max(0.0, dot(normalize(vNormal), normalize(_WorldSpaceLightPos0.xyz)));
  fragColor = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb + _LightColor0.rgb * diffuse), albedo.a);
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
out vec4 fragColor;
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump float diffuse = max(0.0, dot(normalize(vNormal), normalize(_WorldSpaceLightPos0.xyz)));
  fragColor = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb + _LightColor0.rgb * diffuse), albedo.a);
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
