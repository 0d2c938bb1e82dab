Shader "Orvex/Minimal" { }
