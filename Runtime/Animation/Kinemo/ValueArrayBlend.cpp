#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"

#include <cmath>

namespace kinemo {
namespace {

void AllocateWeights(uint32_t& count, OffsetPtr<float>& weights, uint32_t n, memory::Allocator& allocator) {
  count = n;
  weights.Set(n > 0 ? NewElements<float>(allocator, n) : nullptr);
}

template <class F>
void ForEachWeightClass(ValueArrayWeight* weights, F f) {
  f(weights->m_IntCount, weights->m_IntValues);
  f(weights->m_FloatCount, weights->m_FloatValues);
  f(weights->m_PositionCount, weights->m_PositionValues);
  f(weights->m_QuaternionCount, weights->m_QuaternionValues);
  f(weights->m_ScaleCount, weights->m_ScaleValues);
}

// Position, scale and float share every rule but the element type.
template <class E>
void AccumulateLinear(uint32_t count, const OffsetPtr<E>& output, const OffsetPtr<float>& weights,
                      const OffsetPtr<uint8_t>& outputMask, const OffsetPtr<E>& input,
                      const OffsetPtr<uint8_t>& inputMask, float w) {
  for (uint32_t i = 0; i < count; ++i) {
    if (inputMask[i] == 0) continue;
    if (outputMask[i] == 0) {
      weights[i] = 0;
      output[i] = E{};
      outputMask[i] = 1;
    }
    weights[i] += w;
    output[i] = output[i] + w * input[i];
  }
}

template <class E>
void FinishLinear(uint32_t count, const OffsetPtr<E>& output, const OffsetPtr<uint8_t>& outputMask,
                  const OffsetPtr<float>& weights, const OffsetPtr<E>& defaults) {
  for (uint32_t i = 0; i < count; ++i)
    if (outputMask[i] != 0 && weights[i] < 1.0f) output[i] = output[i] + (1.0f - weights[i]) * defaults[i];
}

// Override or additive blend of positions, scales (E = float4) and floats.
template <class E>
void LayerLinear(uint32_t count, const OffsetPtr<E>& defaults, const OffsetPtr<E>& layer,
                 const OffsetPtr<uint8_t>& layerMask, bool additive, const OffsetPtr<E>& output,
                 const OffsetPtr<uint8_t>& pending, float w) {
  for (uint32_t i = 0; i < count; ++i) {
    if (layerMask[i] == 0) continue;
    const E base = pending[i] != 0 ? defaults[i] : output[i];
    if (additive)
      output[i] = base + w * layer[i];
    else if (w < 1.0f)
      output[i] = base + w * (layer[i] - base);
    else  // w of 1 or more, or not a number
      output[i] = layer[i];
    pending[i] = 0;
  }
}

template <class E>
void SubtractLinear(uint32_t count, const OffsetPtr<E>& reference, const OffsetPtr<E>& values,
                    const OffsetPtr<uint8_t>& mask) {
  for (uint32_t i = 0; i < count; ++i)
    if (mask[i] != 0) values[i] = values[i] - reference[i];
}

template <class E>
void AddDifferenceLinear(uint32_t count, const OffsetPtr<E>& a, const OffsetPtr<E>& b, const OffsetPtr<E>& output,
                         const OffsetPtr<uint8_t>& mask, float t) {
  for (uint32_t i = 0; i < count; ++i)
    if (mask[i] != 0) output[i] = output[i] + t * (a[i] - b[i]);
}

}  // namespace

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator) {
  // The weights have exactly the mask's classes and counts.
  auto* weights = NewDefault<ValueArrayWeight>(allocator);
  const ValueClassCounts counts = CountValuesByClass(constant, false);
  AllocateWeights(weights->m_IntCount, weights->m_IntValues, counts.ints, allocator);
  AllocateWeights(weights->m_FloatCount, weights->m_FloatValues, counts.floats, allocator);
  AllocateWeights(weights->m_PositionCount, weights->m_PositionValues, counts.positions, allocator);
  AllocateWeights(weights->m_QuaternionCount, weights->m_QuaternionValues, counts.quaternions, allocator);
  AllocateWeights(weights->m_ScaleCount, weights->m_ScaleValues, counts.scales, allocator);
  return weights;
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator) {
  if (weights == nullptr) return;
  ForEachWeightClass(weights, [&](uint32_t, OffsetPtr<float>& values) {
    if (!values.IsNull()) allocator.Deallocate(values.Get());
  });
  allocator.Deallocate(weights);
}

void SetValueArrayWeight(ValueArrayWeight* weights, float value) {
  ForEachWeightClass(weights, [&](uint32_t count, OffsetPtr<float>& values) {
    for (uint32_t i = 0; i < count; ++i) values[i] = value;
  });
}

void ValueArrayBlendAccumulate(ValueArray* output, ValueArrayWeight* weights, ValueArrayMask* outputMask,
                               const ValueArray* input, const ValueArrayMask* inputMask, float w) {
  AccumulateLinear(output->m_PositionCount, output->m_PositionValues, weights->m_PositionValues,
                   outputMask->m_PositionValues, input->m_PositionValues, inputMask->m_PositionValues, w);
  for (uint32_t i = 0; i < output->m_QuaternionCount; ++i) {
    if (inputMask->m_QuaternionValues[i] == 0) continue;
    float4& sum = output->m_QuaternionValues[i];
    if (outputMask->m_QuaternionValues[i] == 0) {
      weights->m_QuaternionValues[i] = 0;
      sum = float4(0, 0, 0, 0);
      outputMask->m_QuaternionValues[i] = 1;
    }
    weights->m_QuaternionValues[i] += w;
    sum = sum + SignCorrected(sum, w * input->m_QuaternionValues[i]);
  }
  AccumulateLinear(output->m_ScaleCount, output->m_ScaleValues, weights->m_ScaleValues, outputMask->m_ScaleValues,
                   input->m_ScaleValues, inputMask->m_ScaleValues, w);
  AccumulateLinear(output->m_FloatCount, output->m_FloatValues, weights->m_FloatValues, outputMask->m_FloatValues,
                   input->m_FloatValues, inputMask->m_FloatValues, w);
  for (uint32_t i = 0; i < output->m_IntCount; ++i) {
    if (inputMask->m_IntValues[i] == 0) continue;
    if (outputMask->m_IntValues[i] == 0) {
      weights->m_IntValues[i] = -1;
      output->m_IntValues[i] = 0;
      outputMask->m_IntValues[i] = 1;
    }
    // On equal weights the earlier input stays.
    if (weights->m_IntValues[i] < w) {
      weights->m_IntValues[i] = w;
      output->m_IntValues[i] = input->m_IntValues[i];
    }
  }
}

void ValueArrayBlendFinish(ValueArray* output, const ValueArrayMask* outputMask, const ValueArrayWeight* weights,
                           const ValueArray* defaults) {
  if (defaults != nullptr) {
    FinishLinear(output->m_PositionCount, output->m_PositionValues, outputMask->m_PositionValues,
                 weights->m_PositionValues, defaults->m_PositionValues);
    for (uint32_t i = 0; i < output->m_QuaternionCount; ++i) {
      const float weight = weights->m_QuaternionValues[i];
      if (outputMask->m_QuaternionValues[i] == 0 || !(weight < 1.0f)) continue;
      float4& sum = output->m_QuaternionValues[i];
      sum = sum + SignCorrected(sum, (1.0f - weight) * defaults->m_QuaternionValues[i]);
    }
    FinishLinear(output->m_ScaleCount, output->m_ScaleValues, outputMask->m_ScaleValues, weights->m_ScaleValues,
                 defaults->m_ScaleValues);
    FinishLinear(output->m_FloatCount, output->m_FloatValues, outputMask->m_FloatValues, weights->m_FloatValues,
                 defaults->m_FloatValues);
  }
  for (uint32_t i = 0; i < output->m_QuaternionCount; ++i)
    if (outputMask->m_QuaternionValues[i] != 0)
      output->m_QuaternionValues[i] = Normalize(output->m_QuaternionValues[i]);
}

void ValueArrayLayerBlend(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* pending, float w) {
  LayerLinear(layer->m_PositionCount, defaults->m_PositionValues, layer->m_PositionValues,
              layerMask->m_PositionValues, additive, output->m_PositionValues, pending->m_PositionValues, w);
  for (uint32_t i = 0; i < layer->m_QuaternionCount; ++i) {
    if (layerMask->m_QuaternionValues[i] == 0) continue;
    const float4 base = pending->m_QuaternionValues[i] != 0 ? defaults->m_QuaternionValues[i]
                                                           : output->m_QuaternionValues[i];
    const float4& value = layer->m_QuaternionValues[i];
    float4& out = output->m_QuaternionValues[i];
    if (additive)
      out = QuaternionMultiply(base, QuaternionWeighted(value, w));  // the product itself is not normalised
    else if (w < 1.0f)
      out = Normalize(base + w * (SignCorrected(base, value) - base));
    else
      out = value;
    pending->m_QuaternionValues[i] = 0;
  }
  LayerLinear(layer->m_ScaleCount, defaults->m_ScaleValues, layer->m_ScaleValues, layerMask->m_ScaleValues, additive,
              output->m_ScaleValues, pending->m_ScaleValues, w);
  LayerLinear(layer->m_FloatCount, defaults->m_FloatValues, layer->m_FloatValues, layerMask->m_FloatValues, additive,
              output->m_FloatValues, pending->m_FloatValues, w);
  for (uint32_t i = 0; i < layer->m_IntCount; ++i) {
    if (layerMask->m_IntValues[i] == 0) continue;
    const int32_t base = pending->m_IntValues[i] != 0 ? defaults->m_IntValues[i] : output->m_IntValues[i];
    output->m_IntValues[i] = w > 0.5f ? layer->m_IntValues[i] : base;
    pending->m_IntValues[i] = 0;
  }
}

void ValueArraySubtractReference(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask) {
  SubtractLinear(values->m_PositionCount, reference->m_PositionValues, values->m_PositionValues,
                 mask->m_PositionValues);
  for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
    if (mask->m_QuaternionValues[i] != 0)
      values->m_QuaternionValues[i] = Normalize(
          QuaternionMultiply(QuaternionConjugate(reference->m_QuaternionValues[i]), values->m_QuaternionValues[i]));
  SubtractLinear(values->m_ScaleCount, reference->m_ScaleValues, values->m_ScaleValues, mask->m_ScaleValues);
  SubtractLinear(values->m_FloatCount, reference->m_FloatValues, values->m_FloatValues, mask->m_FloatValues);
}

void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                     const ValueArrayMask* mask, float t) {
  AddDifferenceLinear(output->m_PositionCount, a->m_PositionValues, b->m_PositionValues, output->m_PositionValues,
                      mask->m_PositionValues, t);
  for (uint32_t i = 0; i < output->m_QuaternionCount; ++i) {
    if (mask->m_QuaternionValues[i] == 0) continue;
    const float4 difference = QuaternionMultiply(QuaternionConjugate(b->m_QuaternionValues[i]), a->m_QuaternionValues[i]);
    output->m_QuaternionValues[i] =
        Normalize(QuaternionMultiply(output->m_QuaternionValues[i], QuaternionWeighted(difference, t)));
  }
  AddDifferenceLinear(output->m_ScaleCount, a->m_ScaleValues, b->m_ScaleValues, output->m_ScaleValues,
                      mask->m_ScaleValues, t);
  AddDifferenceLinear(output->m_FloatCount, a->m_FloatValues, b->m_FloatValues, output->m_FloatValues,
                      mask->m_FloatValues, t);
}

}  // namespace kinemo
