// The texture-stage combiners the other texts leave out, with the command forms they leave out.
Shader "Orvex/Combiners" {
  SubShader {
    Pass {
      ZTest On
      Cull [_Cull]
      // "Off" leaves the colour-mask state in force: the blend command returns to the main state, in
      // which the texture stages are read.
      ColorMask Off
      Blend Off
      SetTexture [_A] { combine texture + primary }
      SetTexture [_B] { combine previous - one - texture alpha double }
      SetTexture [_C] { combine texture +- primary }
      SetTexture [_D] { combine texture dot3 primary }
      SetTexture [_E] { combine texture dot3rgba primary quad }
      SetTexture [_F] { combine texture * primary +- constant }
      SetTexture [_G] { combine texture * primary - constant alpha, previous }
      SetTexture [_H] { ConstantColor [_StageColor] combine constant }
    }
  }
  Fallback "Orvex/Unlit"
}
