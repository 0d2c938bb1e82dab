// Every property form and every render-state command of the shader language, in one shader.
Shader "Orvex/All States" {
  Properties {
    _Color ("Tint", Color) = (1, 0.5, 0.25, 1)
    [HDR] [Foo] [gamma] _Glow ("Glow", Color) = (1, 1, 1)
    [HideInInspector] [PerRendererData] _Offset ("Offset", Vector) = (0, 1, 2, 3)
    _Scale ("Scale", Float) = 2.5
    _Count ("Count", Int) = 3
    _Packed ("Packed", Float) = (4, 3, 2, 1)
    _Cutoff ("Alpha cutoff", Range (0, 1)) = 0.5
    [NoScaleOffset] [Normal] _BumpMap ("Normal map", 2D) = "bump" {}
    [sRGB] _Cube ("Reflection", Cube) = "black" { TexGen CubeReflect }
    _Volume ("Volume", 3D) = "gray" { Matrix [_VolumeMatrix] LightmapMode 2D }
    _Any ("Anything", Any) = "white" {}
    _MainTex ("Base", RECT) = "white" {}
    _ZTest ("Depth test", Float) = 4
    _SrcA ("Alpha source", Float) = 1
    _DstA ("Alpha destination", Float) = 0
    _Mask ("Colour mask", Float) = 15
  }

  Category {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    LOD 150
    Lighting On
    SeparateSpecular Off
    ZWrite Off

    SubShader {
      Tags { Queue = Geometry "IgnoreProjector" = "True" }
      LOD 300
      Cull Front
      Pass {
        Name "Base"
        Tags { "LightMode" = "Vertex" "Queue" = "Overlay" }
        Color [_Color]
        Material {
          Ambient (0.5, 0.5, 0.5, 1)
          Diffuse [_Color]
          Specular (1, 1, 1)
          Emission (0, 0, 0, 0)
          Shininess [_Shininess]
        }
        Fog { Mode Linear Color (0.1, 0.2, 0.3, 1) Density 0.05 Range 10, 100 }
        Stencil {
          Ref 2 ReadMask 127 WriteMask [_WriteMask]
          Comp Equal Pass Replace Fail Keep ZFail IncrWrap
          CompFront Less PassFront Zero FailFront Invert ZFailFront DecrSat
          CompBack [_BackComp] PassBack IncrSat FailBack DecrWrap ZFailBack [_BackZFail]
        }
        AlphaToMask On
        ZTest LEqual
        AlphaTest Greater [_Cutoff]
        ColorMask RGB
        ColorMaterial AmbientAndDiffuse
        Blend SrcAlpha OneMinusSrcAlpha
        BlendOp RevSub, Max
        Offset -1, [_Units]
        GpuProgramID 7
        BindChannels {
          Bind "vertex", vertex
          Bind "normal", normal
          Bind "texcoord", texcoord0
          Bind "color", color
          Bind "tangent", attr15
        }
        SetTexture [_MainTex] { combine texture * primary double }
        SetTexture [_BumpMap] { ConstantColor (1, 0, 0, 0.5) combine previous lerp(texture) constant, one - previous quad }
        SetTexture [_Cube] { combine texture * previous + constant Matrix [orvex_LightmapMatrix] }
        SetTexture [_Volume]
      }
      Pass {
        ZTest Off
        AlphaTest Off
        Cull Off
        ColorMask 0
        ColorMaterial Emission
        Blend Off
        BlendOp LogicalXor
        Lighting Off
        ZWrite [_ZWrite]
      }
      GrabPass { }
      GrabPass { "_Grab" Name "grab" Tags { "LightMode" = "Always" } }
      UsePass "Orvex/Other/BASE"
    }
  }

  SubShader {
    Pass {
      ZTest [_ZTest]
      Blend One Zero, [_SrcA] [_DstA]
      ColorMask [_Mask]
      AlphaTest On 0.25
      Blend ConstantColor OneMinusConstantAlpha
      Cull Back
    }
  }

  Dependency "BaseMapShader" = "Orvex/Base"
  CustomEditor "OrvexEditor"
  Fallback "Orvex/Diffuse", 1
}
