#pragma once
// The runtime shader benchmarks of shaders_bench (RuntimeShaderBench.cpp).
class RatioReporter;
void RegisterRuntimeShaderBenchmarks(int repetition);
void PrintRuntimeShaderRatios(const RatioReporter& reporter);
