// The deferred lighting of a camera: pass 0 draws one light, a volume mesh or a screen quad, reading the
// G-buffer's albedo and normals and the camera depth; pass 1 copies the lighting buffer into the camera's
// target where an object was drawn. Without HDR the lighting buffer holds each channel as 2 to the minus
// light: lights blend by multiplying (destination colour, zero) and the copy takes minus the logarithm.
Shader "Hidden/Internal-DeferredShading" {
  Properties {
    _LightTexture0 ("", any) = "" {}
    _LightTextureB0 ("", 2D) = "" {}
    _SrcBlend ("", Float) = 1
    _DstBlend ("", Float) = 1
  }
  SubShader {
    Pass {
      ZWrite Off
      Blend [_SrcBlend] [_DstBlend]
      Program "vp" {
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 vRay;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The camera-space point, z forward: a quad's corners carry theirs as texture coordinates.
  highp vec3 viewPos = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  vRay = mix(viewPos, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 vRay;
out highp vec4 fragColor;
void main() {
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  // The ray to the far plane scaled by the pixel's linear depth is its camera-space point.
  highp vec3 ray = vRay * (_ProjectionParams.z / vRay.z);
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp vec3 viewPos = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 world = (_CameraToWorld * vec4(viewPos, 1.0)).xyz;
  lowp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  // A directional light's render position is the direction it shines in.
  highp vec3 toLight = -normalize(_LightPos.xyz);
  highp float falloff = 1.0;
#else
  highp vec3 fromLight = world - _LightPos.xyz;
  highp vec3 toLight = normalize(-fromLight);
  // _LightPos.w is one over the squared range: the fall-off ends at the range.
  highp float reach = dot(fromLight, fromLight) * _LightPos.w;
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's coordinates lie around (0.5, 0.5); its edge is half a unit from there, and w is negative
  // in front of the light.
  highp vec4 coord = _LightMatrix0 * vec4(world, 1.0);
  highp vec2 cone = coord.xy / coord.w - vec2(0.5);
  if (coord.w >= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  highp float diffuse = max(0.0, dot(n, toLight));
  highp vec3 light = albedo * _LightColor.rgb * (diffuse * falloff);
  fragColor = vec4(exp2(-light), 1.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "POINT" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_POINT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 vRay;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The camera-space point, z forward: a quad's corners carry theirs as texture coordinates.
  highp vec3 viewPos = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  vRay = mix(viewPos, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 vRay;
out highp vec4 fragColor;
void main() {
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  // The ray to the far plane scaled by the pixel's linear depth is its camera-space point.
  highp vec3 ray = vRay * (_ProjectionParams.z / vRay.z);
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp vec3 viewPos = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 world = (_CameraToWorld * vec4(viewPos, 1.0)).xyz;
  lowp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  // A directional light's render position is the direction it shines in.
  highp vec3 toLight = -normalize(_LightPos.xyz);
  highp float falloff = 1.0;
#else
  highp vec3 fromLight = world - _LightPos.xyz;
  highp vec3 toLight = normalize(-fromLight);
  // _LightPos.w is one over the squared range: the fall-off ends at the range.
  highp float reach = dot(fromLight, fromLight) * _LightPos.w;
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's coordinates lie around (0.5, 0.5); its edge is half a unit from there, and w is negative
  // in front of the light.
  highp vec4 coord = _LightMatrix0 * vec4(world, 1.0);
  highp vec2 cone = coord.xy / coord.w - vec2(0.5);
  if (coord.w >= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  highp float diffuse = max(0.0, dot(n, toLight));
  highp vec3 light = albedo * _LightColor.rgb * (diffuse * falloff);
  fragColor = vec4(exp2(-light), 1.0);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "SPOT" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#define LIGHT_SPOT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 vRay;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The camera-space point, z forward: a quad's corners carry theirs as texture coordinates.
  highp vec3 viewPos = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  vRay = mix(viewPos, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 vRay;
out highp vec4 fragColor;
void main() {
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  // The ray to the far plane scaled by the pixel's linear depth is its camera-space point.
  highp vec3 ray = vRay * (_ProjectionParams.z / vRay.z);
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp vec3 viewPos = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 world = (_CameraToWorld * vec4(viewPos, 1.0)).xyz;
  lowp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  // A directional light's render position is the direction it shines in.
  highp vec3 toLight = -normalize(_LightPos.xyz);
  highp float falloff = 1.0;
#else
  highp vec3 fromLight = world - _LightPos.xyz;
  highp vec3 toLight = normalize(-fromLight);
  // _LightPos.w is one over the squared range: the fall-off ends at the range.
  highp float reach = dot(fromLight, fromLight) * _LightPos.w;
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's coordinates lie around (0.5, 0.5); its edge is half a unit from there, and w is negative
  // in front of the light.
  highp vec4 coord = _LightMatrix0 * vec4(world, 1.0);
  highp vec2 cone = coord.xy / coord.w - vec2(0.5);
  if (coord.w >= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  highp float diffuse = max(0.0, dot(n, toLight));
  highp vec3 light = albedo * _LightColor.rgb * (diffuse * falloff);
  fragColor = vec4(exp2(-light), 1.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "DIRECTIONAL" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 vRay;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The camera-space point, z forward: a quad's corners carry theirs as texture coordinates.
  highp vec3 viewPos = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  vRay = mix(viewPos, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 vRay;
out highp vec4 fragColor;
void main() {
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  // The ray to the far plane scaled by the pixel's linear depth is its camera-space point.
  highp vec3 ray = vRay * (_ProjectionParams.z / vRay.z);
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp vec3 viewPos = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 world = (_CameraToWorld * vec4(viewPos, 1.0)).xyz;
  lowp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  // A directional light's render position is the direction it shines in.
  highp vec3 toLight = -normalize(_LightPos.xyz);
  highp float falloff = 1.0;
#else
  highp vec3 fromLight = world - _LightPos.xyz;
  highp vec3 toLight = normalize(-fromLight);
  // _LightPos.w is one over the squared range: the fall-off ends at the range.
  highp float reach = dot(fromLight, fromLight) * _LightPos.w;
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's coordinates lie around (0.5, 0.5); its edge is half a unit from there, and w is negative
  // in front of the light.
  highp vec4 coord = _LightMatrix0 * vec4(world, 1.0);
  highp vec2 cone = coord.xy / coord.w - vec2(0.5);
  if (coord.w >= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  highp float diffuse = max(0.0, dot(n, toLight));
  highp vec3 light = albedo * _LightColor.rgb * (diffuse * falloff);
  fragColor = vec4(exp2(-light), 1.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "POINT" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_POINT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 vRay;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The camera-space point, z forward: a quad's corners carry theirs as texture coordinates.
  highp vec3 viewPos = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  vRay = mix(viewPos, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 vRay;
out highp vec4 fragColor;
void main() {
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  // The ray to the far plane scaled by the pixel's linear depth is its camera-space point.
  highp vec3 ray = vRay * (_ProjectionParams.z / vRay.z);
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp vec3 viewPos = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 world = (_CameraToWorld * vec4(viewPos, 1.0)).xyz;
  lowp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  // A directional light's render position is the direction it shines in.
  highp vec3 toLight = -normalize(_LightPos.xyz);
  highp float falloff = 1.0;
#else
  highp vec3 fromLight = world - _LightPos.xyz;
  highp vec3 toLight = normalize(-fromLight);
  // _LightPos.w is one over the squared range: the fall-off ends at the range.
  highp float reach = dot(fromLight, fromLight) * _LightPos.w;
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's coordinates lie around (0.5, 0.5); its edge is half a unit from there, and w is negative
  // in front of the light.
  highp vec4 coord = _LightMatrix0 * vec4(world, 1.0);
  highp vec2 cone = coord.xy / coord.w - vec2(0.5);
  if (coord.w >= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  highp float diffuse = max(0.0, dot(n, toLight));
  highp vec3 light = albedo * _LightColor.rgb * (diffuse * falloff);
  fragColor = vec4(exp2(-light), 1.0);
}
#endif
"
        }
        SubProgram "glcore " {
          Keywords { "SPOT" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 150
#define LIGHT_SPOT 1
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 vRay;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The camera-space point, z forward: a quad's corners carry theirs as texture coordinates.
  highp vec3 viewPos = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  vRay = mix(viewPos, _glesMultiTexCoord0.xyz, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 vRay;
out highp vec4 fragColor;
void main() {
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  // The ray to the far plane scaled by the pixel's linear depth is its camera-space point.
  highp vec3 ray = vRay * (_ProjectionParams.z / vRay.z);
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp vec3 viewPos = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 world = (_CameraToWorld * vec4(viewPos, 1.0)).xyz;
  lowp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  // A directional light's render position is the direction it shines in.
  highp vec3 toLight = -normalize(_LightPos.xyz);
  highp float falloff = 1.0;
#else
  highp vec3 fromLight = world - _LightPos.xyz;
  highp vec3 toLight = normalize(-fromLight);
  // _LightPos.w is one over the squared range: the fall-off ends at the range.
  highp float reach = dot(fromLight, fromLight) * _LightPos.w;
  highp float falloff = reach < 1.0 ? 1.0 / (1.0 + 25.0 * reach) : 0.0;
#ifdef LIGHT_SPOT
  // The cone's coordinates lie around (0.5, 0.5); its edge is half a unit from there, and w is negative
  // in front of the light.
  highp vec4 coord = _LightMatrix0 * vec4(world, 1.0);
  highp vec2 cone = coord.xy / coord.w - vec2(0.5);
  if (coord.w >= 0.0 || dot(cone, cone) >= 0.25) falloff = 0.0;
#endif
#endif
  highp float diffuse = max(0.0, dot(n, toLight));
  highp vec3 light = albedo * _LightColor.rgb * (diffuse * falloff);
  fragColor = vec4(exp2(-light), 1.0);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "" }
        SubProgram "gles3 " { Keywords { "POINT" } "" }
        SubProgram "gles3 " { Keywords { "SPOT" } "" }
        SubProgram "glcore " { Keywords { "DIRECTIONAL" } "" }
        SubProgram "glcore " { Keywords { "POINT" } "" }
        SubProgram "glcore " { Keywords { "SPOT" } "" }
      }
    }
    Pass {
      ZTest Always Cull Off ZWrite Off
      Stencil {
        Ref [_StencilNonBackground]
        ReadMask [_StencilNonBackground]
        Comp Equal
      }
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _LightBuffer;
in highp vec2 vUV;
out highp vec4 fragColor;
void main() {
  fragColor = vec4(-log2(max(texture(_LightBuffer, vUV).rgb, vec3(1.0 / 1024.0))), 1.0);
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
out highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _LightBuffer;
in highp vec2 vUV;
out highp vec4 fragColor;
void main() {
  fragColor = vec4(-log2(max(texture(_LightBuffer, vUV).rgb, vec3(1.0 / 1024.0))), 1.0);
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
