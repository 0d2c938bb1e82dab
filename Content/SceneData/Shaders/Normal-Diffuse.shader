// A plain diffuse surface: a texture tinted by a colour, lit by the main directional light and the
// ambient colour, and additively by each further pixel light; lights with shadow maps shade it by them, and
// its caster pass draws it into those maps (depth, or a point light's distance). On OpenGL ES 2 a
// comparing map is read through the shadow-sampler extension (a driver without it has none). On the
// deferred path its last pass writes the G-buffer instead: albedo, no specular, the world normal and the
// ambient start of the lighting buffer (OpenGL ES 3 and desktop OpenGL, where several targets are drawn at once).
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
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
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define SHADOW_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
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
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef SHADOW_NATIVE
#extension GL_EXT_shadow_samplers : enable
#ifndef GL_EXT_shadow_samplers
#undef SHADOW_NATIVE
#endif
#endif
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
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
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define SHADOW_SCREEN 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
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
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  gl_FragColor = vec4(albedo.rgb * light, albedo.a);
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define SHADOW_SCREEN 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define SHADOW_SCREEN 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
  mediump float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
  lowp vec3 light = glstate_lightmodel_ambient.rgb + _LightColor0.rgb * (diffuse * ShadowAttenuation(vWorld));
  fragColor = vec4(albedo.rgb * light, albedo.a);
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
    Pass {
      Name "FORWARD_DELTA"
      Tags { "LightMode" = "ForwardAdd" }
      ZWrite Off
      Blend One One
      Program "vp" {
        SubProgram "gles " {
          Keywords { "DIRECTIONAL" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef SHADOW_NATIVE
#extension GL_EXT_shadow_samplers : enable
#ifndef GL_EXT_shadow_samplers
#undef SHADOW_NATIVE
#endif
#endif
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#define SHADOW_SCREEN 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL_COOKIE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef SHADOW_NATIVE
#extension GL_EXT_shadow_samplers : enable
#ifndef GL_EXT_shadow_samplers
#undef SHADOW_NATIVE
#endif
#endif
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_DIRECTIONAL 1
#define SHADOW_SCREEN 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SPOT" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_SPOT 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SPOT" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_SPOT 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_SPOT 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef SHADOW_NATIVE
#extension GL_EXT_shadow_samplers : enable
#ifndef GL_EXT_shadow_samplers
#undef SHADOW_NATIVE
#endif
#endif
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "POINT" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_POINT 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "POINT" "SHADOWS_CUBE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_POINT 1
#define SHADOW_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "POINT_COOKIE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_POINT 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 100
#define LIGHT_POINT 1
#define SHADOW_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
varying highp vec2 vUV;
varying mediump vec3 vNormal;
varying highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = shadow2DEXT(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(textureCube(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture2D(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOW_SCREEN 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL_COOKIE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOW_SCREEN 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SPOT" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_SPOT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SPOT" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_SPOT 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_SPOT 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "POINT" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_POINT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "POINT" "SHADOWS_CUBE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_POINT 1
#define SHADOW_CUBE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "POINT_COOKIE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_POINT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_POINT 1
#define SHADOW_CUBE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
// Point-light maps of the OpenGL ES levels hold the distance packed into four 8-bit channels.
highp float DecodeDistance(highp vec4 stored) {
  return dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#define SHADOW_SCREEN 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL_COOKIE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#define SHADOW_SCREEN 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SPOT" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_SPOT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SPOT" "SHADOWS_DEPTH" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_SPOT 1
#define SHADOW_DEPTH 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_SPOT 1
#define SHADOW_DEPTH 1
#define SHADOW_NATIVE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "POINT" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_POINT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "POINT" "SHADOWS_CUBE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_POINT 1
#define SHADOW_CUBE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "POINT_COOKIE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_POINT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_POINT 1
#define SHADOW_CUBE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _MainTex_ST;
out highp vec2 vUV;
out mediump vec3 vNormal;
out highp vec3 vWorld;
void main() {
  vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The inverse transpose of the object's matrix carries normals into world space.
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  vWorld = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec2 vUV;
in mediump vec3 vNormal;
in highp vec3 vWorld;
#if defined(SHADOW_DEPTH)
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
#ifdef SHADOW_NATIVE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
highp float ShadowAttenuation(highp vec3 world) {
  highp vec4 coord = _World2Shadow * vec4(world, 1.0);
  // A spot light's map is a perspective view (a directional light's w is 1). Past the map's far plane
  // nothing was drawn: such points are lit, as a comparing sampler clamps them.
  coord.xyz /= coord.w;
  coord.z = min(coord.z, 1.0);
#ifdef SHADOW_NATIVE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  return mix(_LightShadowData.x, 1.0, lit);
}
#elif defined(SHADOW_SCREEN)
// The light's shadows were collected into a texture of the camera's size: the attenuation at the pixel.
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
highp float ShadowAttenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r; }
#elif defined(SHADOW_CUBE)
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
highp float DecodeDistance(highp vec4 stored) { return stored.r; }
highp float ShadowAttenuation(highp vec3 world) {
  // The map holds the nearest caster's distance from the light over the light's range, per direction.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float stored = DecodeDistance(texture(_ShadowMapTexture, fromLight));
  highp float lit = stored < length(fromLight) * _LightPositionRange.w ? 0.0 : 1.0;
  return mix(_LightShadowData.x, 1.0, lit);
}
#else
highp float ShadowAttenuation(highp vec3 world) { return 1.0; }
#endif
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  mediump vec3 n = normalize(vNormal);
#ifdef LIGHT_DIRECTIONAL
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
  highp float falloff = 1.0;
#else
  mediump vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vWorld);
  // In the light's space the light's range is one unit: the fall-off ends there.
  highp vec4 lightCoord = _LightMatrix0 * vec4(vWorld, 1.0);
  highp float reach = dot(lightCoord.xyz, lightCoord.xyz);
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's edge lies at half a unit from its axis in the cookie's coordinates.
  highp vec2 cone = lightCoord.xy / lightCoord.w;
  if (lightCoord.w <= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  mediump float diffuse = max(0.0, dot(n, toLight));
  fragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * falloff * ShadowAttenuation(vWorld)), 0.0);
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
    Pass {
      Name "SHADOWCASTER"
      Tags { "LightMode" = "ShadowCaster" }
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
#ifdef SHADOW_CUBE
uniform highp mat4 _Object2World;
varying highp vec3 vWorld;
#else
uniform highp vec4 orvex_LightShadowBias;
#endif
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef SHADOW_CUBE
  vWorld = (_Object2World * _glesVertex).xyz;
#else
  // A directional light's bias (its y is 1) moves the stored depth away in its orthographic clip space.
  gl_Position.z += orvex_LightShadowBias.x * orvex_LightShadowBias.y;
#endif
}
#endif
#ifdef FRAGMENT
#ifdef SHADOW_CUBE
uniform highp vec4 _LightPositionRange;
uniform highp vec4 orvex_LightShadowBias;
varying highp vec3 vWorld;
highp vec4 EncodeDistance(highp float d) {
  // Packed into four 8-bit channels; the cleared white reads as beyond every caster.
  highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(d, 0.999999));
  return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
void main() { gl_FragColor = EncodeDistance((length(vWorld - _LightPositionRange.xyz) + orvex_LightShadowBias.x) * _LightPositionRange.w); }
#else
void main() { gl_FragColor = vec4(0.0); }
#endif
#endif
"
        }
        SubProgram "gles " {
          Keywords { "SHADOWS_CUBE" }
          Bind "vertex" Vertex
"#version 100
#define SHADOW_CUBE 1
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
#ifdef SHADOW_CUBE
uniform highp mat4 _Object2World;
varying highp vec3 vWorld;
#else
uniform highp vec4 orvex_LightShadowBias;
#endif
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef SHADOW_CUBE
  vWorld = (_Object2World * _glesVertex).xyz;
#else
  // A directional light's bias (its y is 1) moves the stored depth away in its orthographic clip space.
  gl_Position.z += orvex_LightShadowBias.x * orvex_LightShadowBias.y;
#endif
}
#endif
#ifdef FRAGMENT
#ifdef SHADOW_CUBE
uniform highp vec4 _LightPositionRange;
uniform highp vec4 orvex_LightShadowBias;
varying highp vec3 vWorld;
highp vec4 EncodeDistance(highp float d) {
  // Packed into four 8-bit channels; the cleared white reads as beyond every caster.
  highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(d, 0.999999));
  return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
void main() { gl_FragColor = EncodeDistance((length(vWorld - _LightPositionRange.xyz) + orvex_LightShadowBias.x) * _LightPositionRange.w); }
#else
void main() { gl_FragColor = vec4(0.0); }
#endif
#endif
"
        }
        SubProgram "gles3 " {
          Bind "vertex" Vertex
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
#ifdef SHADOW_CUBE
uniform highp mat4 _Object2World;
out highp vec3 vWorld;
#else
uniform highp vec4 orvex_LightShadowBias;
#endif
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef SHADOW_CUBE
  vWorld = (_Object2World * _glesVertex).xyz;
#else
  // A directional light's bias (its y is 1) moves the stored depth away in its orthographic clip space.
  gl_Position.z += orvex_LightShadowBias.x * orvex_LightShadowBias.y;
#endif
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
#ifdef SHADOW_CUBE
uniform highp vec4 _LightPositionRange;
uniform highp vec4 orvex_LightShadowBias;
in highp vec3 vWorld;
highp vec4 EncodeDistance(highp float d) {
  // Packed into four 8-bit channels; the cleared white reads as beyond every caster.
  highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(d, 0.999999));
  return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
void main() { fragColor = EncodeDistance((length(vWorld - _LightPositionRange.xyz) + orvex_LightShadowBias.x) * _LightPositionRange.w); }
#else
void main() { fragColor = vec4(0.0); }
#endif
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_CUBE" }
          Bind "vertex" Vertex
"#version 300 es
#define SHADOW_CUBE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
#ifdef SHADOW_CUBE
uniform highp mat4 _Object2World;
out highp vec3 vWorld;
#else
uniform highp vec4 orvex_LightShadowBias;
#endif
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef SHADOW_CUBE
  vWorld = (_Object2World * _glesVertex).xyz;
#else
  // A directional light's bias (its y is 1) moves the stored depth away in its orthographic clip space.
  gl_Position.z += orvex_LightShadowBias.x * orvex_LightShadowBias.y;
#endif
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
#ifdef SHADOW_CUBE
uniform highp vec4 _LightPositionRange;
uniform highp vec4 orvex_LightShadowBias;
in highp vec3 vWorld;
highp vec4 EncodeDistance(highp float d) {
  // Packed into four 8-bit channels; the cleared white reads as beyond every caster.
  highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(d, 0.999999));
  return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
void main() { fragColor = EncodeDistance((length(vWorld - _LightPositionRange.xyz) + orvex_LightShadowBias.x) * _LightPositionRange.w); }
#else
void main() { fragColor = vec4(0.0); }
#endif
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
#ifdef SHADOW_CUBE
uniform highp mat4 _Object2World;
out highp vec3 vWorld;
#else
uniform highp vec4 orvex_LightShadowBias;
#endif
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef SHADOW_CUBE
  vWorld = (_Object2World * _glesVertex).xyz;
#else
  // A directional light's bias (its y is 1) moves the stored depth away in its orthographic clip space.
  gl_Position.z += orvex_LightShadowBias.x * orvex_LightShadowBias.y;
#endif
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
#ifdef SHADOW_CUBE
uniform highp vec4 _LightPositionRange;
uniform highp vec4 orvex_LightShadowBias;
in highp vec3 vWorld;
highp vec4 EncodeDistance(highp float d) { return vec4(d); }
void main() { fragColor = EncodeDistance((length(vWorld - _LightPositionRange.xyz) + orvex_LightShadowBias.x) * _LightPositionRange.w); }
#else
void main() { fragColor = vec4(0.0); }
#endif
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_CUBE" }
          Bind "vertex" Vertex
"#version 150
#define SHADOW_CUBE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
#ifdef SHADOW_CUBE
uniform highp mat4 _Object2World;
out highp vec3 vWorld;
#else
uniform highp vec4 orvex_LightShadowBias;
#endif
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
#ifdef SHADOW_CUBE
  vWorld = (_Object2World * _glesVertex).xyz;
#else
  // A directional light's bias (its y is 1) moves the stored depth away in its orthographic clip space.
  gl_Position.z += orvex_LightShadowBias.x * orvex_LightShadowBias.y;
#endif
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
#ifdef SHADOW_CUBE
uniform highp vec4 _LightPositionRange;
uniform highp vec4 orvex_LightShadowBias;
in highp vec3 vWorld;
highp vec4 EncodeDistance(highp float d) { return vec4(d); }
void main() { fragColor = EncodeDistance((length(vWorld - _LightPositionRange.xyz) + orvex_LightShadowBias.x) * _LightPositionRange.w); }
#else
void main() { fragColor = vec4(0.0); }
#endif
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
    Pass {
      Name "DEFERRED"
      Tags { "LightMode" = "Deferred" }
      // The G-buffer: albedo, specular (none), the world normal and the ambient-lit start of the lighting buffer.
      Program "vp" {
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
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
layout(location = 0) out lowp vec4 outAlbedo;
layout(location = 1) out lowp vec4 outSpecular;
layout(location = 2) out highp vec4 outNormal;
layout(location = 3) out highp vec4 outLight;
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  outAlbedo = vec4(albedo.rgb, 1.0);
  outSpecular = vec4(0.0);
  outNormal = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
  // The lighting buffer starts with the ambient light, as 2 to the minus light.
  outLight = vec4(exp2(-albedo.rgb * glstate_lightmodel_ambient.rgb), 1.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "normal" Normal
          Bind "texcoord" TexCoord0
"#version 330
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
  vNormal = (vec4(_glesNormal, 0.0) * _World2Object).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec2 vUV;
in mediump vec3 vNormal;
layout(location = 0) out lowp vec4 outAlbedo;
layout(location = 1) out lowp vec4 outSpecular;
layout(location = 2) out highp vec4 outNormal;
layout(location = 3) out highp vec4 outLight;
void main() {
  lowp vec4 albedo = texture(_MainTex, vUV) * _Color;
  outAlbedo = vec4(albedo.rgb, 1.0);
  outSpecular = vec4(0.0);
  outNormal = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
  // The lighting buffer starts with the ambient light, as 2 to the minus light.
  outLight = vec4(exp2(-albedo.rgb * glstate_lightmodel_ambient.rgb), 1.0);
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
