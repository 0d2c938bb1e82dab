// Passes that build on OpenGL ES 3: programs from sub-program data, render state from constants and
// properties, stencil faces, a shadow caster, a deferred pass (dropped) and a grab pass.
Shader "Orvex/Runtime Passes" {
  Properties {
    _Color ("Tint", Color) = (1, 0.5, 0.25, 1)
    _Cull ("Cull", Float) = 7
    _BlendOp ("Blend operation", Float) = 40
    _Mask ("Colour mask", Float) = 31
    _Ref ("Stencil reference", Float) = 5
  }
  SubShader {
    Tags { "Queue" = "Transparent-100" "DisableBatching" = "True" }
    LOD 200
    Pass {
      Name "Forward"
      Tags { "LightMode" = "ForwardBase" }
      Cull [_Cull]
      BlendOp [_BlendOp]
      ColorMask [_Mask]
      Blend SrcAlpha OneMinusSrcAlpha
      ZWrite Off
      Stencil { Ref [_Ref] Comp Equal }
      Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 "" } }
      Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 "" } }
    }
    Pass {
      Name "Caster"
      Tags { "LightMode" = "ShadowCaster" }
      Offset 1, 1
      Cull [_GlobalCull]
      Program "vp" {
        SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } GpuProgramIndex 2 "" }
        SubProgram "gles3 " { GpuProgramIndex 3 "" }
        SubProgram "gles3 " { Keywords { "SHADOWS_NATIVE" } GpuProgramIndex 4 "" }
      }
      Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 "" } }
    }
    Pass {
      Name "Deferred"
      Tags { "LightMode" = "Deferred" }
      Program "vp" { SubProgram "gles3 " { GpuProgramIndex 3 "" } }
      Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 "" } }
    }
    GrabPass { "_Grabbed" }
  }
  FallBack Off
}
