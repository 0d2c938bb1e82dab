/*
 * Mixes arrays of animated values (positions, rotations, scales, floats, ints) under per-value
 * masks, in two ways. A weighted blend runs ValueArrayBlendAccumulate once per input and then
 * ValueArrayBlendFinish once; the two share the weight record, which holds the sum gathered per
 * value, and the output mask, which tells whether a value was written yet. That mask has to be
 * clear before the first input. ValueArrayLayerBlend instead puts one layer at a time on a result,
 * with a pending mask marking the values that still stand on their defaults. The last two
 * functions form differences against a reference and add weighted differences to an output.
 */
#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"

#include <cmath>

namespace kinemo {
namespace {

// A count of 0 stores a null pointer, which DestroyValueArrayWeight skips. The entries get no
// value here; the accumulate step sets each one when its value is first written.
void AllocateWeights(uint32_t& count, OffsetPtr<float>& weights, uint32_t n, memory::Allocator& allocator) {
  count = n;
  weights.Set(n > 0 ? NewElements<float>(allocator, n) : nullptr);
}

// Keeps the walk over the five classes in one place, so that filling and freeing can't miss one.
// The record must not be null.
template <class F>
void ForEachWeightClass(ValueArrayWeight* weights, F f) {
  f(weights->m_IntCount, weights->m_IntValues);
  f(weights->m_FloatCount, weights->m_FloatValues);
  f(weights->m_PositionCount, weights->m_PositionValues);
  f(weights->m_QuaternionCount, weights->m_QuaternionValues);
  f(weights->m_ScaleCount, weights->m_ScaleValues);
}

// Position, scale and float share every rule but the element type.
// The loops take plain pointers first: the mask stores are bytes, which may alias anything, so pointers
// read through the records would be read again after every store.
template <class E>
void AccumulateLinear(uint32_t count, const OffsetPtr<E>& outputValues, const OffsetPtr<float>& weightValues,
                      const OffsetPtr<uint8_t>& outputFlags, const OffsetPtr<E>& inputValues,
                      const OffsetPtr<uint8_t>& inputFlags, float w) {
  // The count comes from the output, so the weights, both masks and the input need at least as
  // many entries per class.
  E* output = outputValues.Get();
  float* weights = weightValues.Get();
  uint8_t* outputMask = outputFlags.Get();
  const E* input = inputValues.Get();
  const uint8_t* inputMask = inputFlags.Get();
  for (uint32_t i = 0; i < count; ++i) {
    if (inputMask[i] == 0) continue;
    // The first input that selects a value clears its sum and weight, so leftovers of an earlier
    // blend don't matter as long as the mask was cleared. A value no input selects keeps its old
    // content and a mask of 0.
    if (outputMask[i] == 0) {
      weights[i] = 0;
      output[i] = E{};
      outputMask[i] = 1;
    }
    // Sums are not divided by the weight here. Inputs 4 at weight 0.25 and 8 at weight 0.5 leave a
    // sum of 5 and a weight of 0.75.
    weights[i] += w;
    output[i] = output[i] + w * input[i];
  }
}

// Gives the weight missing up to 1 to the default: a sum of 5 at weight 0.75 with default 2
// becomes 5 + 0.25 * 2 = 5.5. Sums whose weight is 1 or more stay as they are and are not scaled
// down.
template <class E>
void FinishLinear(uint32_t count, const OffsetPtr<E>& outputValues, const OffsetPtr<uint8_t>& outputFlags,
                  const OffsetPtr<float>& weightValues, const OffsetPtr<E>& defaultValues) {
  E* output = outputValues.Get();
  const uint8_t* outputMask = outputFlags.Get();
  const float* weights = weightValues.Get();
  const E* defaults = defaultValues.Get();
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
    // A value still pending has no result of a lower layer in the output, so the blend starts from
    // the default and ignores what the output holds.
    const E base = pending[i] != 0 ? defaults[i] : output[i];
    // With base 2, layer 6 and w 0.25, the additive blend gives 2 + 1.5 = 3.5 and the override
    // gives 2 + 0.25 * 4 = 3. Additive weights above 1 are not limited.
    if (additive)
      output[i] = base + w * layer[i];
    else if (w < 1.0f)
      output[i] = base + w * (layer[i] - base);
    else  // w of 1 or more, or not a number
      output[i] = layer[i];
    // Cleared even when w is 0: the output then holds the default, and the next layer builds on
    // it.
    pending[i] = 0;
  }
}

// Turns selected values into offsets from the reference, in place. Entries outside the mask stay
// absolute.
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

// The caller owns the record and has to release it with DestroyValueArrayWeight and the same
// allocator, since the record and each non-empty class are separate allocations.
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

// Null is accepted. The arrays go first, because their pointers lie in the record that is freed
// last.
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

// Adds one input at weight w. Linear values and rotations are summed, while an int can't be mixed
// and goes to the input with the largest weight.
void ValueArrayBlendAccumulate(ValueArray* output, ValueArrayWeight* weights, ValueArrayMask* outputMask,
                               const ValueArray* input, const ValueArrayMask* inputMask, float w) {
  AccumulateLinear(output->m_PositionCount, output->m_PositionValues, weights->m_PositionValues,
                   outputMask->m_PositionValues, input->m_PositionValues, inputMask->m_PositionValues, w);
  {
    float4* sums = output->m_QuaternionValues.Get();
    float* sumWeights = weights->m_QuaternionValues.Get();
    uint8_t* written = outputMask->m_QuaternionValues.Get();
    const float4* in = input->m_QuaternionValues.Get();
    const uint8_t* selected = inputMask->m_QuaternionValues.Get();
    for (uint32_t i = 0; i < output->m_QuaternionCount; ++i) {
      if (selected[i] == 0) continue;
      if (written[i] == 0) {
        sumWeights[i] = 0;
        sums[i] = float4(0, 0, 0, 0);
        written[i] = 1;
      }
      sumWeights[i] += w;
      // A quaternion and its negative are the same rotation, yet summing them would cancel out.
      // Each weighted input therefore passes through SignCorrected against the sum so far, which
      // also makes the result depend on the order of the inputs.
      sums[i] = sums[i] + SignCorrected(sums[i], w * in[i]);
    }
  }
  AccumulateLinear(output->m_ScaleCount, output->m_ScaleValues, weights->m_ScaleValues, outputMask->m_ScaleValues,
                   input->m_ScaleValues, inputMask->m_ScaleValues, w);
  AccumulateLinear(output->m_FloatCount, output->m_FloatValues, weights->m_FloatValues, outputMask->m_FloatValues,
                   input->m_FloatValues, inputMask->m_FloatValues, w);
  int32_t* ints = output->m_IntValues.Get();
  float* intWeights = weights->m_IntValues.Get();
  uint8_t* intWritten = outputMask->m_IntValues.Get();
  const int32_t* inInts = input->m_IntValues.Get();
  const uint8_t* intSelected = inputMask->m_IntValues.Get();
  for (uint32_t i = 0; i < output->m_IntCount; ++i) {
    if (intSelected[i] == 0) continue;
    if (intWritten[i] == 0) {
      // Starting at -1 rather than 0 lets an input of weight 0 still supply the value, so an int
      // marked as written doesn't stay at the placeholder 0.
      intWeights[i] = -1;
      ints[i] = 0;
      intWritten[i] = 1;
    }
    // On equal weights the earlier input stays.
    if (intWeights[i] < w) {
      // For ints the weight record holds the largest weight so far, not a sum. Weights 0.3, 0.5
      // and 0.5 pick the second input.
      intWeights[i] = w;
      ints[i] = inInts[i];
    }
  }
}

// Call it once after the last input: the weights are left unchanged, so a second call would add
// the share of the defaults again. Ints are final after accumulating and are not touched.
void ValueArrayBlendFinish(ValueArray* output, const ValueArrayMask* outputMask, const ValueArrayWeight* weights,
                           const ValueArray* defaults) {
  // Without defaults, a position of total weight 0.5 stays at half its size, while rotations are
  // still normalised below.
  if (defaults != nullptr) {
    FinishLinear(output->m_PositionCount, output->m_PositionValues, outputMask->m_PositionValues,
                 weights->m_PositionValues, defaults->m_PositionValues);
    float4* sums = output->m_QuaternionValues.Get();
    const uint8_t* written = outputMask->m_QuaternionValues.Get();
    const float* sumWeights = weights->m_QuaternionValues.Get();
    const float4* fill = defaults->m_QuaternionValues.Get();
    for (uint32_t i = 0; i < output->m_QuaternionCount; ++i) {
      if (written[i] == 0 || !(sumWeights[i] < 1.0f)) continue;
      sums[i] = sums[i] + SignCorrected(sums[i], (1.0f - sumWeights[i]) * fill[i]);
    }
    FinishLinear(output->m_ScaleCount, output->m_ScaleValues, outputMask->m_ScaleValues, weights->m_ScaleValues,
                 defaults->m_ScaleValues);
    FinishLinear(output->m_FloatCount, output->m_FloatValues, outputMask->m_FloatValues, weights->m_FloatValues,
                 defaults->m_FloatValues);
  }
  float4* rotations = output->m_QuaternionValues.Get();
  const uint8_t* rotationWritten = outputMask->m_QuaternionValues.Get();
  // The weighted sum of unit quaternions is generally not of unit length, so this runs with or
  // without defaults. Unwritten entries are skipped, as they may hold anything.
  for (uint32_t i = 0; i < output->m_QuaternionCount; ++i)
    if (rotationWritten[i] != 0) rotations[i] = Normalize(rotations[i]);
}

// Layers have to be applied from the lowest to the highest, since each one blends with what the
// output holds by then. The layer's counts drive the loops, so the other arrays must be at least
// as long.
void ValueArrayLayerBlend(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* pending, float w) {
  LayerLinear(layer->m_PositionCount, defaults->m_PositionValues, layer->m_PositionValues,
              layerMask->m_PositionValues, additive, output->m_PositionValues, pending->m_PositionValues, w);
  for (uint32_t i = 0; i < layer->m_QuaternionCount; ++i) {
    if (layerMask->m_QuaternionValues[i] == 0) continue;
    // Base is a copy, because the write through out below may change the entry it was read from.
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
    // Ints switch instead of blending: the layer wins only above 0.5, and at exactly 0.5 the base
    // stays. The additive flag plays no part, so an additive layer also replaces the int.
    output->m_IntValues[i] = w > 0.5f ? layer->m_IntValues[i] : base;
    pending->m_IntValues[i] = 0;
  }
}

// The conjugate of the reference stands on the left, which fits the additive layer blend: there
// the base is multiplied by the stored difference on its right, so reference *
// (conjugate(reference) * value) leads back to the value. Ints keep their absolute values.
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

// Adds t times the step from b to a: output 10, a 5, b 3 and t 0.5 give 11. Ints are left alone,
// and so is whatever the mask leaves out.
void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                     const ValueArrayMask* mask, float t) {
  AddDifferenceLinear(output->m_PositionCount, a->m_PositionValues, b->m_PositionValues, output->m_PositionValues,
                      mask->m_PositionValues, t);
  for (uint32_t i = 0; i < output->m_QuaternionCount; ++i) {
    if (mask->m_QuaternionValues[i] == 0) continue;
    // The rotation that leads from b to a, taken on the right side like the differences above. It
    // is weighted by t before it is applied, and the product is normalised so that repeated calls
    // don't let the length drift.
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
