// The collection of a directional light's shadows into a camera-sized texture: one full-screen quad whose
// normals carry the far-plane corners in camera space. Each pixel rebuilds its world point from the camera
// depth texture, finds its cascade and compares with the shadow map; the result is the light's shadow
// attenuation in every channel (the shadow strength where shadowed, 1 where lit). One pass: hard shadows;
// soft shadows fall back to it, as no pass carries a filter tag.
Shader "Hidden/Internal-PrePassCollectShadows" {
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 300 es
#define NATIVE_COMPARE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_SPLIT_SPHERES" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 300 es
#define SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 300 es
#define NATIVE_COMPARE 1
#define SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_NATIVE" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 150
#define NATIVE_COMPARE 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_SPLIT_SPHERES" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 150
#define SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
"#version 150
#define NATIVE_COMPARE 1
#define SPLIT_SPHERES 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
out highp vec3 vRay;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  vRay = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform highp sampler2D _CameraDepthTexture;
#ifdef NATIVE_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvex_ShadowSplitSpheres0;
uniform highp vec4 orvex_ShadowSplitSpheres1;
uniform highp vec4 orvex_ShadowSplitSpheres2;
uniform highp vec4 orvex_ShadowSplitSpheres3;
uniform highp vec4 orvex_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 vUV;
in highp vec3 vRay;
void main() {
  // The far-plane ray scaled by the pixel's linear depth gives its camera-space point (z forward).
  highp float depth = texture(_CameraDepthTexture, vUV).r;
  highp vec3 viewPos = vRay / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec4 worldPos = _CameraToWorld * vec4(viewPos, 1.0);
#ifdef SPLIT_SPHERES
  // Stable fit: the first sphere holding the point picks its cascade.
  highp vec3 d0 = worldPos.xyz - orvex_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = worldPos.xyz - orvex_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = worldPos.xyz - orvex_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = worldPos.xyz - orvex_ShadowSplitSpheres3.xyz;
  highp vec4 dist2 = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
  highp vec4 weights = vec4(lessThan(dist2, orvex_ShadowSplitSqRadii));
  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
  // Close fit: the view-depth slice holding the point picks its cascade.
  highp vec4 z = vec4(viewPos.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
  // Past the last cascade every weight is 0: the coordinate is 0, which no stored depth lies in front of.
  highp vec4 coord = (_World2Shadow * worldPos) * weights.x + (_World2Shadow1 * worldPos) * weights.y +
                     (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
#ifdef NATIVE_COMPARE
  highp float lit = texture(_ShadowMapTexture, coord.xyz);
#else
  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
#endif
  fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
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
