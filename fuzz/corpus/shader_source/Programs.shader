// Program blocks: every sub-program item, the platform filter and constant buffers.
Shader "Orvex/Programs" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
      Name "Forward"
      Tags { "LightMode" = "ForwardBase" }
      Program "vp" {
        SubProgram "gles " {
          Keywords { "DIRECTIONAL" "SHADOWS_OFF" }
          Bind "vertex" Vertex
          Bind "texcoord" TexCoord0
          Bind "normal" Normal
          Matrix 0 [glstate_matrix_mvp]
          Matrix 4 [_Object2World] 3
          MatrixHalf 8 [_World2Object]
          Vector 12 [_MainTex_ST]
          Vector 13 [_Color] 3
          Float 14 [_Cutoff]
          Int 15 [_Steps]
          ScalarInt 16 [_Index]
          ScalarBool 17 [_Flag]
          ScalarHalf 18 [_Half]
          ScalarShort 19 [_Short]
          VectorInt 20 [_Ints] 2
          VectorBool 21 [_Bools] 3
          VectorHalf 22 [_Halves] 4
          VectorShort 23 [_Shorts] 1
          GpuProgramIndex 12
"#version 100
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
"
        }
        SubProgram "gles3 " {
          GpuProgramIndex 13
          ConstBuffer "$Globals" 64
          Vector 0 [_Color]
          Matrix 16 [_Rotation]
          ConstBuffer "OrvexPerDraw" 128
          Vector 0 [_Other]
          BindCB "$Globals" 0
          BindCB "OrvexPerDraw" 1
          SetBuffer 2 [_Particles]
          "// uses the constant buffers"
        }
        SubProgram "d3d11 " {
          Keywords { "NEVER_KEPT" }
          GpuProgramIndex 99
          "d3d11 bytes"
        }
      }
      Program "fp" {
        SubProgram "gles gles3 " {
          Keywords { }
          SetTexture 0 [_MainTex] 2D 1
          SetTexture 3 [_Cube] CUBE
          SetTexture [_Noise] 3D
          Vector 0 [_Color]
          "#version 100
precision mediump float;
uniform sampler2D _MainTex;
void main() { gl_FragColor = texture2D(_MainTex, vec2(0.5)); }
"
        }
        SubProgram {
          GpuProgramIndex -3
          "no platform given"
        }
      }
      Program "gp" { }
    }
  }
  SubShader {
    Pass {
      Program "hp" { SubProgram "metal " { "hull" } }
      Program "dp" { SubProgram "gles " { GpuProgramIndex 4294967296 "domain" } }
    }
  }
  FallBack Off
}
