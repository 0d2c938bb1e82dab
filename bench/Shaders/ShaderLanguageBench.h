#pragma once
// The shader-language benchmarks of shaders_bench (ShaderLanguageBench.cpp).
class RatioReporter;
void RegisterShaderLanguageBenchmarks(int repetition);
void PrintShaderLanguageRatios(const RatioReporter& reporter);
