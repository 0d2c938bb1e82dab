Shader "Orvex/Line Breaks" {

  SubShader {
    Pass { }  }
}
