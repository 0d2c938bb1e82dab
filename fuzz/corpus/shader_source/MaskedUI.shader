Shader "Masked" {
  Properties {
    _StencilRef ("Reference", Float) = 0
    _StencilTest ("Comparison", Float) = 8
    _StencilPass ("Operation", Float) = 0
    _StencilReadBits ("Read", Float) = 255
    _StencilWriteBits ("Write", Float) = 255
    _ColorWrite ("Colour", Float) = 15
  }
  SubShader {
    Pass {
      ZTest Always ZWrite Off Cull Off
      Stencil { Ref [_StencilRef] Comp [_StencilTest] Pass [_StencilPass] ReadMask [_StencilReadBits] WriteMask [_StencilWriteBits] }
      ColorMask [_ColorWrite]
      Program "vp" { SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es" } }
    }
  }
}
