// Lexical states left in force by a bracketed value: this text is for the scanner and does not parse.
Shader "Orvex/Scanner States" {
  SubShader {
    Pass {
      ZTest [_ZTest] less
      ColorMask [_Mask] 0 rgba 1.5
      Blend One Zero Color ColorS SubShaders 2d 2D3 [2x] [_a.b(c), d] - 5 +5 1e3 previous  alpha
      SetTexture [_T] { combine previous alpha * texture alpha, constant alpha + primary alpha }
      ColorMaterial ~!garbage emission
      Fog { Mode Exp2 Off Global Density 1 }
      Bind "n", texcoord7 Bind "m", attr9 Bind "o", attr10 Bind "p", color0
      #lines #line5 #warnings
      @ $ ^ ; : ? \ | ` ~
    }
  }
}
