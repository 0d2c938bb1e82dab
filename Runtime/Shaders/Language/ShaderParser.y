/* The shader-language grammar. bison builds the LALR(1) tables; the actions build the parse tree
   through the helpers of ShaderParser.cpp. There is no error recovery: the first token the tables do
   not accept ends the parse with "syntax error". */
%define api.pure full
%define api.prefix {shaderyy}
%define api.token.prefix {TOK_}
%define parse.error simple
%expect 0
%token-table

%code requires {
#include <cstdint>
#include "Runtime/Shaders/Language/ShaderParserTree.h"
}

%code {
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Language/ShaderParserActions.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"

// The value stacks start with room for 200 entries and double up to 10000; past that the parse
// fails with "memory exhausted". They grow in the shader label, never on the C stack.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC ShaderParserStackAllocate
#define YYFREE ShaderParserStackFree

static int shaderyylex(SHADERYYSTYPE* value) {
  const int kind = ScanShaderToken();
  value->text = gShaderTokenValue.text;  // the whole slot: integer, float or text alike
  return kind;
}
static void shaderyyerror(const char* message) { ReportParseError(message); }
using namespace shader_parser;
}

%union {
  int32_t integer;
  float number;
  char* text;
  Shadeform::ParserValue value;
  uint32_t code;
}

%token <text> IDENTIFIER STRING BRACKETED_NAME
%token <number> NUMBER
%token <integer> CULL_MODE BLEND_FACTOR BLEND_OP COMPARISON STENCIL_OP COLOR_MASK VERTEX_COMPONENT FOG_MODE
%token <integer> TEXGEN_MODE TEXTURE_DIMENSION COMBINER_SOURCE COLOR_MATERIAL_MODE
%token PROPERTIES RANGE BINDCHANNELS TAGS LOD SHADER SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR
%token SEPARATESPECULAR OFFSET NAME ZWRITE ALPHATOMASK CULL MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION
%token SHININESS LIGHTING GPUPROGRAMID COLOR BIND ZTEST ALPHATEST FOG STENCIL COLORMASK COLORMATERIAL
%token BLEND BLENDOP PASS GRABPASS USEPASS PROGRAM SUBPROGRAM ON OFF
%token SETTEXTURE FLOAT VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER GPUPROGRAMINDEX
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY
%token REF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCIL_PASS FAIL ZFAIL PASSFRONT FAILFRONT
%token ZFAILFRONT PASSBACK FAILBACK ZFAILBACK

%type <value> value blend_factor_value blend_op_value comparison_value stencil_op_value cull_value
%type <value> mask_value flag_value
%type <integer> switch combiner_source combiner_scale scalar_kind vector_kind matrix_kind
%type <code> combiner combiner_operation

/* A text the parse gives up on before its action took it goes back to the token-text allocator. */
%destructor { FreeShaderTokenText($$); } <text>

%%

shader_file:
    SHADER STRING { SetShaderName($2); FreeShaderTokenText($2); $2 = nullptr; }
    '{' optional_properties body_items '}'
  ;

/* ---- properties ---- */

optional_properties:
    %empty
  | PROPERTIES '{' properties '}'
  ;

properties:
    %empty
  | properties property
  ;

property:
    attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vector_literal
      { AddProperty($2, $4, Shadeform::kParserPropertyColor); }
  | attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector_literal
      { AddProperty($2, $4, Shadeform::kParserPropertyVector); }
  | attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
      { SetLiteral($9, 0, 0, 0); AddProperty($2, $4, Shadeform::kParserPropertyFloat); }
  | attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector_literal
      { AddProperty($2, $4, Shadeform::kParserPropertyVector); }
  | attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
      { SetLiteral($14, $8, $10, 0); AddProperty($2, $4, Shadeform::kParserPropertyRange); }
  | attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING optional_texture_options
      { AddTextureProperty($2, $4, $6, $9); }
  ;

attributes:
    %empty
  | attributes BRACKETED_NAME { AddAttribute($2); }
  ;

vector_literal:
    '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { SetLiteral($2, $4, $6, $8); }
  | '(' NUMBER ',' NUMBER ',' NUMBER ')' { SetLiteral($2, $4, $6, 1); }
  ;

optional_texture_options:
    %empty
  | '{' texture_options '}'
  ;

texture_options:
    %empty
  | texture_options texture_option
  ;

texture_option:
    TEXTURE_DIMENSION
  | TEXGEN TEXGEN_MODE { AddWarning("Fixed function TexGen used; it doesn't do anything now"); }
  | MATRIX BRACKETED_NAME { WarnTextureMatrix($2); }
  | LIGHTMAPMODE
  ;

/* ---- shader body ---- */

body_items:
    %empty
  | body_items body_item
  ;

body_item:
    category
  | subshader
  | FALLBACK STRING { SetFallback($2); }
  | FALLBACK STRING ',' NUMBER { SetFallback($2); }
  | FALLBACK OFF { SetFallbackOff(); }
  | DEPENDENCY STRING '=' STRING { AddDependency($2, $4); }
  | CUSTOMEDITOR STRING { SetCustomEditor($2); }
  ;

category:
    CATEGORY '{' { PushScope(); } state_commands body_items '}' { PopScope(); }
  ;

subshader:
    SUBSHADER '{' { BeginSubShader(); } subshader_groups '}' { EndSubShader(); }
  ;

subshader_groups:
    subshader_group
  | subshader_groups subshader_group
  ;

subshader_group:
    state_commands pass_item
  ;

pass_item:
    pass
  | grab_pass
  | USEPASS STRING { AddUsePass($2); }
  ;

pass:
    PASS '{' { BeginPass(); } state_commands texture_stages '}' { EndPass(); }
  ;

grab_pass:
    GRABPASS '{' { BeginGrabPass(); } grab_items '}' { EndGrabPass(); }
  ;

grab_items:
    %empty
  | grab_items grab_item
  ;

grab_item:
    TAGS '{' tags '}' { AddGrabPassTags(); }
  | NAME STRING { SetGrabPassName($2); }
  | STRING { SetGrabPassTexture($1); }
  ;

tags:
    %empty
  | tags tag
  ;

tag:
    IDENTIFIER '=' IDENTIFIER { SetTag($1, $3); }
  | STRING '=' STRING { SetTag($1, $3); }
  ;

/* ---- state commands ---- */

state_commands:
    %empty
  | state_commands state_command
  ;

state_command:
    LOD NUMBER { Top().lod = ToInt32($2); }
  | NAME STRING { SetStateName($2); }
  | TAGS '{' tags '}' { AddStateTags(); }
  | BINDCHANNELS '{' bind_entries '}' { MergeBindings(); }
  | MATERIAL '{' material_commands '}'
  | FOG '{' fog_commands '}'
  | STENCIL '{' stencil_commands '}'
  | COLOR colour { Top().color = Colour(); }
  | LIGHTING switch { Top().lighting = $2 != 0; }
  | SEPARATESPECULAR switch { Top().separateSpecular = $2 != 0; }
  | ALPHATOMASK flag_value { Top().alphaToMask = $2; }
  | ZWRITE flag_value { Top().zWrite = $2; }
  | ZTEST comparison_value { Top().zTest = $2; }
  | ZTEST ON { Top().zTest = Shadeform::MakeParserValue(4); }
  | ZTEST OFF { Top().zTest = Shadeform::MakeParserValue(0); }
  | ALPHATEST comparison_value value { Top().alphaTestFunc = static_cast<int32_t>($2.value); Top().alphaTestRef = $3; }
  | ALPHATEST ON value { Top().alphaTestFunc = 4; Top().alphaTestRef = $3; }
  | ALPHATEST OFF { Top().alphaTestFunc = 0; }
  | CULL cull_value { Top().cull = $2; }
  | CULL OFF { Top().cull = Shadeform::MakeParserValue(0); }
  | COLORMASK mask_value { Top().colorMask = $2; }
  | COLORMATERIAL COLOR_MATERIAL_MODE { Top().colorMaterial = $2; }
  | BLEND blend_factor_value blend_factor_value ',' blend_factor_value blend_factor_value
      { SetBlend($2, $3, $5, $6); }
  | BLEND blend_factor_value blend_factor_value { SetBlend($2, $3, $2, $3); }
  | BLEND OFF { SetBlend(Shadeform::MakeParserValue(1), Shadeform::MakeParserValue(0), Shadeform::MakeParserValue(1), Shadeform::MakeParserValue(0)); }
  | BLENDOP blend_op_value ',' blend_op_value { Top().blendOp = $2; Top().blendOpAlpha = $4; }
  | BLENDOP blend_op_value { Top().blendOp = $2; Top().blendOpAlpha = $2; }
  | OFFSET value ',' value { Top().offsetFactor = $2; Top().offsetUnits = $4; }
  | GPUPROGRAMID NUMBER { Top().gpuProgramID = ToInt32($2); }
  | program_block
  ;

bind_entries:
    bind_entry
  | bind_entries bind_entry
  ;

bind_entry:
    BIND STRING ',' VERTEX_COMPONENT { AddValidatedBinding($2, $4); }
  ;

material_commands:
    %empty
  | material_commands material_command
  ;

material_command:
    AMBIENT colour { Top().ambient = Colour(); }
  | DIFFUSE colour { Top().diffuse = Colour(); }
  | SPECULAR colour { Top().specular = Colour(); }
  | EMISSION colour { Top().emission = Colour(); }
  | SHININESS value { Top().shininess = $2; }
  ;

fog_commands:
    %empty
  | fog_commands fog_command
  ;

fog_command:
    COLOR colour { Top().fogColor = Colour(); }
  | MODE FOG_MODE { Top().fogMode = $2; }
  | DENSITY value { Top().fogDensity = $2; }
  | RANGE value ',' value { Top().fogStart = $2; Top().fogEnd = $4; }
  ;

stencil_commands:
    %empty
  | stencil_commands stencil_command
  ;

stencil_command:
    REF value { Top().stencilRef = $2; }
  | READMASK value { Top().stencilReadMask = $2; }
  | WRITEMASK value { Top().stencilWriteMask = $2; }
  | COMP comparison_value { Top().stencilComp = $2; }
  | COMPFRONT comparison_value { Top().stencilCompFront = $2; }
  | COMPBACK comparison_value { Top().stencilCompBack = $2; }
  | STENCIL_PASS stencil_op_value { Top().stencilPass = $2; }
  | PASSFRONT stencil_op_value { Top().stencilPassFront = $2; }
  | PASSBACK stencil_op_value { Top().stencilPassBack = $2; }
  | FAIL stencil_op_value { Top().stencilFail = $2; }
  | FAILFRONT stencil_op_value { Top().stencilFailFront = $2; }
  | FAILBACK stencil_op_value { Top().stencilFailBack = $2; }
  | ZFAIL stencil_op_value { Top().stencilZFail = $2; }
  | ZFAILFRONT stencil_op_value { Top().stencilZFailFront = $2; }
  | ZFAILBACK stencil_op_value { Top().stencilZFailBack = $2; }
  ;

/* ---- value forms ---- */

value:
    NUMBER { $$ = Shadeform::MakeParserValue($1); }
  | BRACKETED_NAME { $$ = PropertyValue($1); }
  ;

blend_factor_value: BLEND_FACTOR { $$ = Shadeform::MakeParserValue(static_cast<float>($1)); } | BRACKETED_NAME { $$ = PropertyValue($1); } ;
blend_op_value: BLEND_OP { $$ = Shadeform::MakeParserValue(static_cast<float>($1)); } | BRACKETED_NAME { $$ = PropertyValue($1); } ;
comparison_value: COMPARISON { $$ = Shadeform::MakeParserValue(static_cast<float>($1)); } | BRACKETED_NAME { $$ = PropertyValue($1); } ;
stencil_op_value: STENCIL_OP { $$ = Shadeform::MakeParserValue(static_cast<float>($1)); } | BRACKETED_NAME { $$ = PropertyValue($1); } ;
cull_value: CULL_MODE { $$ = Shadeform::MakeParserValue(static_cast<float>($1)); } | BRACKETED_NAME { $$ = PropertyValue($1); } ;

mask_value:
    COLOR_MASK { $$ = Shadeform::MakeParserValue(static_cast<float>($1)); }
  | OFF { $$ = Shadeform::MakeParserValue(0); }
  | BRACKETED_NAME { $$ = PropertyValue($1); }
  ;

flag_value:
    ON { $$ = Shadeform::MakeParserValue(1); }
  | OFF { $$ = Shadeform::MakeParserValue(0); }
  | BRACKETED_NAME { $$ = PropertyValue($1); }
  ;

switch:
    ON { $$ = 1; }
  | OFF { $$ = 0; }
  ;

colour:
    '(' value ',' value ',' value ',' value ')' { SetColour($2, $4, $6, $8, -1); }
  | '(' value ',' value ',' value ')' { SetColour($2, $4, $6, Shadeform::MakeParserValue(1), -1); }
  | BRACKETED_NAME { SetVectorPropertyColour($1); }
  ;

/* ---- fixed-function texture stages ---- */

texture_stages:
    %empty
  | texture_stages texture_stage
  ;

texture_stage:
    SETTEXTURE BRACKETED_NAME { AddTextureStage($2); }
  | SETTEXTURE BRACKETED_NAME '{' stage_commands '}' { AddTextureStage($2); }
  ;

stage_commands:
    %empty
  | stage_commands stage_command
  ;

stage_command:
    CONSTANTCOLOR colour { SetStageConstantColor(); }
  | COMBINE combiner { SetStageCombiners($2, $2); }
  | COMBINE combiner ',' combiner { SetStageCombiners($2, $4 | 0x40004u); }
  | MATRIX BRACKETED_NAME { SetStageMatrix($2); }
  ;

combiner:
    combiner_operation combiner_scale { $$ = $1 | (static_cast<uint32_t>($2) << 24); }
  ;

combiner_scale:
    %empty { $$ = 1; }
  | DOUBLE { $$ = 2; }
  | QUAD { $$ = 4; }
  ;

combiner_operation:
    combiner_source { $$ = CombinerCode($1, 0, 0); }
  | combiner_source '*' combiner_source { $$ = CombinerCode($1, 1, $3); }
  | combiner_source '+' combiner_source { $$ = CombinerCode($1, 2, $3); }
  | combiner_source '-' combiner_source { $$ = CombinerCode($1, 4, $3); }
  | combiner_source LERP '(' COMBINER_SOURCE ')' combiner_source { $$ = CombinerCode($1, 0x80 + $4, $6); }
  | combiner_source '+' '-' combiner_source
      { AddWarning("Support for SetTexture combiner +- has been removed"); $$ = CombinerCode($1, 2, $4); }
  | combiner_source DOT3 combiner_source
      { AddWarning("Support for SetTexture combiner dot3 has been removed"); $$ = CombinerCode($1, 2, $3); }
  | combiner_source DOT3RGBA combiner_source
      { AddWarning("Support for SetTexture combiner dot3rgba has been removed"); $$ = CombinerCode($1, 2, $3); }
  | combiner_source '*' combiner_source '+' combiner_source { $$ = CombinerCode($1, 0xA0 + $3, $5); }
  | combiner_source '*' combiner_source '+' '-' combiner_source
      { AddWarning("Support for SetTexture combiner *+- has been removed"); $$ = CombinerCode($1, 0xA0 + $3, $6); }
  | combiner_source '*' combiner_source '-' combiner_source
      { AddWarning("Support for SetTexture combiner *- has been removed"); $$ = CombinerCode($1, 0xA0 + $3, $5); }
  ;

combiner_source:
    COMBINER_SOURCE { $$ = $1; }
  | ONE '-' COMBINER_SOURCE { $$ = $3 + 8; }
  ;

/* ---- programs ---- */

program_block:
    PROGRAM STRING '{' { BeginProgram(); } sub_programs '}' { EndProgram($2); }
  ;

sub_programs:
    %empty
  | sub_programs sub_program
  ;

sub_program:
    SUBPROGRAM STRING { BeginSubProgram($2); $2 = nullptr; } '{' sub_program_items '}' { EndSubProgram(); }
  | SUBPROGRAM '{' { BeginSubProgram(nullptr); } sub_program_items '}' { EndSubProgram(); }
  ;

sub_program_items:
    %empty
  | sub_program_items sub_program_item
  ;

scalar_kind: SCALARINT { $$ = 1; } | SCALARBOOL { $$ = 2; } | SCALARHALF { $$ = 3; } | SCALARSHORT { $$ = 4; } ;
vector_kind: VECTORINT { $$ = 1; } | VECTORBOOL { $$ = 2; } | VECTORHALF { $$ = 3; } | VECTORSHORT { $$ = 4; } ;
matrix_kind: MATRIX { $$ = 0; } | MATRIXHALF { $$ = 3; } ;

sub_program_item:
    STRING { SetProgramText($1); }
  | GPUPROGRAMINDEX NUMBER { SetGpuProgramIndex($2); }
  | BIND STRING VERTEX_COMPONENT { AddProgramBinding($2, $3); }
  | FLOAT NUMBER BRACKETED_NAME { AddValueParam($3, 0, $2, 1); }
  | VECTOR NUMBER BRACKETED_NAME { AddValueParam($3, 0, $2, 4); }
  | VECTOR NUMBER BRACKETED_NAME NUMBER { AddValueParam($3, 0, $2, $4); }
  | scalar_kind NUMBER BRACKETED_NAME { AddValueParam($3, $1, $2, 1); }
  | vector_kind NUMBER BRACKETED_NAME NUMBER { AddValueParam($3, $1, $2, $4); }
  | matrix_kind NUMBER BRACKETED_NAME { AddMatrixParam($3, $1, $2, 4); }
  | matrix_kind NUMBER BRACKETED_NAME NUMBER { AddMatrixParam($3, $1, $2, $4); }
  | SETTEXTURE NUMBER BRACKETED_NAME TEXTURE_DIMENSION NUMBER { AddTextureParam($3, $2, $4, $5); }
  | SETTEXTURE NUMBER BRACKETED_NAME TEXTURE_DIMENSION { AddTextureParam($3, $2, $4, $2); }
  | SETTEXTURE BRACKETED_NAME TEXTURE_DIMENSION { AddNextTextureParam($2, $3); }
  | KEYWORDS '{' { ClearProgramKeywords(); } keyword_names '}'
  | CONSTBUFFER STRING NUMBER { AddConstantBuffer($2, $3); }
  | BINDCB STRING NUMBER { AddConstantBufferBinding($2, $3); }
  | SETBUFFER NUMBER BRACKETED_NAME { AddBufferParam($3, $2); }
  ;

keyword_names:
    %empty
  | keyword_names STRING { AddProgramKeyword($2); }
  ;

%%

int RunShaderParser() { return shaderyyparse(); }

const char* GetShaderTokenName(int kind) {
  if (kind == 0) return "END";
  if (kind < 256) return "CHAR";
  const int symbol = YYTRANSLATE(kind);
  return symbol > 2 ? yytname[symbol] : "UNKNOWN";
}

int GetShaderTokenValueKind(int kind) {
  switch (kind) {
    case TOK_IDENTIFIER:
    case TOK_STRING:
    case TOK_BRACKETED_NAME: return kShaderTokenText;
    case TOK_NUMBER: return kShaderTokenNumber;
    case TOK_CULL_MODE: case TOK_BLEND_FACTOR: case TOK_BLEND_OP: case TOK_COMPARISON: case TOK_STENCIL_OP:
    case TOK_COLOR_MASK: case TOK_VERTEX_COMPONENT: case TOK_FOG_MODE: case TOK_TEXGEN_MODE:
    case TOK_TEXTURE_DIMENSION: case TOK_COMBINER_SOURCE: case TOK_COLOR_MATERIAL_MODE: return kShaderTokenInteger;
    default: return kShaderTokenNoValue;
  }
}
