// The camera's depth-normals texture: drawn with the subshader whose "RenderType" tag matches the
// material's, so only opaque renderers write it. Red and green hold the view-space normal, blue and alpha the
// linear depth (distance along the view axis over the far plane) in two 8-bit halves: depth = b + a / 255.
Shader "Hidden/Camera-DepthNormalTexture" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "normal" Normal
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec3 vNormal;
out highp float vDepth;
void main() {
  vNormal = mat3(glstate_matrix_modelview0) * _glesNormal;
  vDepth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
in highp vec3 vNormal;
in highp float vDepth;
void main() {
  // The view-space normal as its stereographic projection from (0, 0, -1), scaled into 0-1 (a normal facing
  // the camera gives 0.5, 0.5); the depth over the far plane split into two 8-bit halves.
  highp vec3 n = normalize(vNormal);
  highp vec2 encodedNormal = n.xy / (1.0 + n.z) * 0.5 + 0.5;
  highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(vDepth, 0.0, 0.999999));
  encodedDepth.x -= encodedDepth.y / 255.0;
  fragColor = vec4(encodedNormal, encodedDepth);
}
#endif
"
        }
        SubProgram "glcore " {
          Bind "vertex" Vertex
          Bind "normal" Normal
"#version 150
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec3 vNormal;
out highp float vDepth;
void main() {
  vNormal = mat3(glstate_matrix_modelview0) * _glesNormal;
  vDepth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
in highp vec3 vNormal;
in highp float vDepth;
void main() {
  // The view-space normal as its stereographic projection from (0, 0, -1), scaled into 0-1 (a normal facing
  // the camera gives 0.5, 0.5); the depth over the far plane split into two 8-bit halves.
  highp vec3 n = normalize(vNormal);
  highp vec2 encodedNormal = n.xy / (1.0 + n.z) * 0.5 + 0.5;
  highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(vDepth, 0.0, 0.999999));
  encodedDepth.x -= encodedDepth.y / 255.0;
  fragColor = vec4(encodedNormal, encodedDepth);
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
