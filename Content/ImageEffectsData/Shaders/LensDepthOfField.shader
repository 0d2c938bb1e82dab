// The disc form of LensDepthOfFieldEffect, _CurveParams = (1, focal size, aperture factor, focal depth)
// against the window depth d of _CameraDepthTexture (linear in an orthographic view). Pass 0 writes only
// alpha: the circle of confusion clamp((|d - focal| - size) * factor, 0, 1); 4 the foreground's,
// clamp((focal - d - size) * factor, 0, 1), into alpha beside the colour; 2 the mean of five taps
// _Offsets.xy texels apart, alpha their greatest; 13 writes only alpha: the greater of the circle and
// _FgOverlap's alpha; 6 copies; 11 and 17 blur on a disc of _Offsets.y texels, eight or twelve taps and the
// centre, each weighted by max(its alpha, _Offsets.z); 12 mixes the image toward _LowRez by its alpha;
// 18 the same toward the mean of four _LowRez samples half a texel diagonally off; 16 shows the circle in
// grey. The scatter form's passes (1, 3, 5, 7 to 10, 14, 15) are copies.
// Written by write_shaders.py.
Shader "Hidden/ImageEffects/LensDepthOfField" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _LowRez ("Low", 2D) = "white" {}
    _FgOverlap ("Foreground", 2D) = "black" {}
    _CurveParams ("Curve", Vector) = (1, 0.05, 1, 0.5)
    _Offsets ("Offsets", Vector) = (0, 1, 0.1, 1)
  }
  SubShader {
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      ColorMask A
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float d = texture(_CameraDepthTexture, vUV0).r;
  highp float coc = clamp((abs(d - _CurveParams.w) - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);
  fragColor = vec4(0.0, 0.0, 0.0, coc);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float d = texture(_CameraDepthTexture, vUV0).r;
  highp float coc = clamp((abs(d - _CurveParams.w) - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);
  fragColor = vec4(0.0, 0.0, 0.0, coc);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.xy;
  highp vec4 sum = vec4(0.0);
  highp float a = 0.0;
  for (int k = -2; k <= 2; ++k) {
    highp vec4 s = texture(_MainTex, vUV0 + t * float(k));
    sum += s * 0.2;
    a = max(a, s.a);
  }
  fragColor = vec4(sum.rgb, a);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.xy;
  highp vec4 sum = vec4(0.0);
  highp float a = 0.0;
  for (int k = -2; k <= 2; ++k) {
    highp vec4 s = texture(_MainTex, vUV0 + t * float(k));
    sum += s * 0.2;
    a = max(a, s.a);
  }
  fragColor = vec4(sum.rgb, a);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float d = texture(_CameraDepthTexture, vUV0).r;
  highp float fg = clamp((_CurveParams.w - d - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);
  fragColor = vec4(texture(_MainTex, vUV0).rgb, fg);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float d = texture(_CameraDepthTexture, vUV0).r;
  highp float fg = clamp((_CurveParams.w - d - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);
  fragColor = vec4(texture(_MainTex, vUV0).rgb, fg);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.y;
  highp vec4 c = texture(_MainTex, vUV0);
  highp float total = max(c.a, _Offsets.z);
  highp vec3 sum = c.rgb * total;
  for (int k = 0; k < 8; ++k) {
    highp float angle = 6.2831853 * float(k) / 8.0;
    highp vec4 s = texture(_MainTex, vUV0 + t * vec2(cos(angle), sin(angle)));
    highp float w = max(s.a, _Offsets.z);
    sum += s.rgb * w;
    total += w;
  }
  fragColor = vec4(sum / total, c.a);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.y;
  highp vec4 c = texture(_MainTex, vUV0);
  highp float total = max(c.a, _Offsets.z);
  highp vec3 sum = c.rgb * total;
  for (int k = 0; k < 8; ++k) {
    highp float angle = 6.2831853 * float(k) / 8.0;
    highp vec4 s = texture(_MainTex, vUV0 + t * vec2(cos(angle), sin(angle)));
    highp float w = max(s.a, _Offsets.z);
    sum += s.rgb * w;
    total += w;
  }
  fragColor = vec4(sum / total, c.a);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = vec4(mix(c.rgb, texture(_LowRez, vUV0).rgb, c.a), c.a);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  fragColor = vec4(mix(c.rgb, texture(_LowRez, vUV0).rgb, c.a), c.a);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      ColorMask A
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float d = texture(_CameraDepthTexture, vUV0).r;
  highp float coc = clamp((abs(d - _CurveParams.w) - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);
  fragColor = vec4(0.0, 0.0, 0.0, max(coc, texture(_FgOverlap, vUV0).a));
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float d = texture(_CameraDepthTexture, vUV0).r;
  highp float coc = clamp((abs(d - _CurveParams.w) - _CurveParams.y) * _CurveParams.z, 0.0, 1.0);
  fragColor = vec4(0.0, 0.0, 0.0, max(coc, texture(_FgOverlap, vUV0).a));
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUV0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float a = texture(_MainTex, vUV0).a;
  fragColor = vec4(a, a, a, 1.0);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp float a = texture(_MainTex, vUV0).a;
  fragColor = vec4(a, a, a, 1.0);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.y;
  highp vec4 c = texture(_MainTex, vUV0);
  highp float total = max(c.a, _Offsets.z);
  highp vec3 sum = c.rgb * total;
  for (int k = 0; k < 12; ++k) {
    highp float angle = 6.2831853 * float(k) / 12.0;
    highp vec4 s = texture(_MainTex, vUV0 + t * vec2(cos(angle), sin(angle)));
    highp float w = max(s.a, _Offsets.z);
    sum += s.rgb * w;
    total += w;
  }
  fragColor = vec4(sum / total, c.a);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec2 t = abs(_MainTex_TexelSize.xy) * _Offsets.y;
  highp vec4 c = texture(_MainTex, vUV0);
  highp float total = max(c.a, _Offsets.z);
  highp vec3 sum = c.rgb * total;
  for (int k = 0; k < 12; ++k) {
    highp float angle = 6.2831853 * float(k) / 12.0;
    highp vec4 s = texture(_MainTex, vUV0 + t * vec2(cos(angle), sin(angle)));
    highp float w = max(s.a, _Offsets.z);
    sum += s.rgb * w;
    total += w;
  }
  fragColor = vec4(sum / total, c.a);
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
    Pass {
      ZTest Always Cull Off
      ZWrite Off
      Program "vp" {
        SubProgram "gles3 " {
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
"#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec2 t = 0.5 * abs(_LowRez_TexelSize.xy);
  highp vec3 low = 0.25 * (texture(_LowRez, vUV0 + t * vec2(-1.0, -1.0)).rgb + texture(_LowRez, vUV0 + t * vec2(-1.0, 1.0)).rgb +
                          texture(_LowRez, vUV0 + t * vec2(1.0, 1.0)).rgb + texture(_LowRez, vUV0 + t * vec2(1.0, -1.0)).rgb);
  fragColor = vec4(mix(c.rgb, low, c.a), c.a);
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
out highp vec2 vUV0;
void main() {
  vUV0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CurveParams;
uniform highp vec4 _Offsets;
uniform sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform sampler2D _FgOverlap;
in highp vec2 vUV0;
out highp vec4 fragColor;
void main() {
  highp vec4 c = texture(_MainTex, vUV0);
  highp vec2 t = 0.5 * abs(_LowRez_TexelSize.xy);
  highp vec3 low = 0.25 * (texture(_LowRez, vUV0 + t * vec2(-1.0, -1.0)).rgb + texture(_LowRez, vUV0 + t * vec2(-1.0, 1.0)).rgb +
                          texture(_LowRez, vUV0 + t * vec2(1.0, 1.0)).rgb + texture(_LowRez, vUV0 + t * vec2(1.0, -1.0)).rgb);
  fragColor = vec4(mix(c.rgb, low, c.a), c.a);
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
