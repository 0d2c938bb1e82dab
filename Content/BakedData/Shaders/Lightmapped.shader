// The baked frame's lightmapped shader: the lightmap's alpha as grey, at the lightmap UVs (the first UV
// set) scaled and offset by the renderer's lightmap scale-offset.
Shader "Baked/Lightmapped" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Name "FORWARD"
      Tags { "LightMode" = "ForwardBase" }
      Cull Off
      Program "vp" {
        SubProgram "gles " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 100
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvex_LightmapST;
varying highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D orvex_Lightmap;
varying highp vec2 vUV;
void main() {
  highp float light = texture2D(orvex_Lightmap, vUV).a;
  gl_FragColor = vec4(light, light, light, 1.0);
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
uniform highp vec4 orvex_LightmapST;
out highp vec2 vUV;
void main() {
  vUV = _glesMultiTexCoord0.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D orvex_Lightmap;
in highp vec2 vUV;
out highp vec4 fragColor;
void main() {
  highp float light = texture(orvex_Lightmap, vUV).a;
  fragColor = vec4(light, light, light, 1.0);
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
