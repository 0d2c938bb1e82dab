/* A text with a byte-order mark, nested comments /* like this */* and this */, directives
   and every kind of line break. */
Shader "Orvex/Lexical" // a line comment
{
#line 100
  Properties {
    [Some Attribute (2)] _A ("A 'quoted'", float) = -.5
    _B ("Multi
line
description", Range(-1, 2.)) = 1.
  }
#warning shaders should say why
  SUBSHADER {
    tags { "A" = "1" a = b }
    pass { ztest [_ZTest] cull back }
    pass { colormask [_Mask] blend one one }
  }
}
