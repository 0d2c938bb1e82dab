// Value array blending against a numpy model written apart from the runtime (blend_model.py): weighted
// sums with and without defaults, override and additive layers, reference differences and weighted
// differences, over fixed edge cases and seeded random scenarios.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"

namespace {

using kinemo::float4;
using kinemo::memory::KinemoAllocator;

// Two values of each blended class, plus a bool that blending must never touch.
struct Values {
  // The fourth component is not used as a coordinate in positions and scales; the helpers below
  // fill it with 0 and 1.
  float4 p[2], q[2], s[2];
  float f[2];
  int32_t i[2];
};
// The member order p, q, s, f, i matters, because scenarios initialize masks by position.
struct Flags {
  uint8_t p[2], q[2], s[2], f[2], i[2];
};

// Owns everything Make and Mask return and frees it at the end of its scope, so results can be
// passed straight into a runtime call. Weight arrays are not tracked; whoever creates one has to
// destroy it before this object goes.
class Arrays {
 public:
  Arrays() {
    const uint32_t types[] = {kinemo::kFloatType,      kinemo::kFloatType, kinemo::kIntType,   kinemo::kIntType,
                              kinemo::kPositionType,   kinemo::kPositionType, kinemo::kQuaternionType,
                              kinemo::kQuaternionType, kinemo::kScaleType, kinemo::kScaleType, kinemo::kBoolType};
    m_Constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 11, m_Allocator);
    // One running index per type, addressed by the type's numeric value. The two floats get 0 and
    // 1, and the single bool starts again at 0.
    uint32_t next[16] = {};
    for (uint32_t k = 0; k < 11; ++k) {
      m_Constant->m_ValueArray[k].m_Type = types[k];
      m_Constant->m_ValueArray[k].m_Index = next[types[k]]++;
    }
  }
  // Values and masks go before the constant they were created from.
  ~Arrays() {
    for (auto* v : m_Values) kinemo::DestroyValueArray(v, m_Allocator);
    for (auto* m : m_Masks) kinemo::DestroyValueArrayMask(m, m_Allocator);
    kinemo::DestroyValueArrayConstant(m_Constant, m_Allocator);
  }
  kinemo::ValueArray* Make(const Values& v) {
    auto* a = kinemo::CreateValueArray(m_Constant, m_Allocator);
    for (int k = 0; k < 2; ++k) {
      a->m_PositionValues[k] = v.p[k];
      a->m_QuaternionValues[k] = v.q[k];
      a->m_ScaleValues[k] = v.s[k];
      a->m_FloatValues[k] = v.f[k];
      a->m_IntValues[k] = v.i[k];
    }
    // Set in every array, so that a blend which clears bools fails the check in Accumulate.
    a->m_BoolValues[0] = true;
    m_Values.push_back(a);
    return a;
  }
  kinemo::ValueArrayMask* Mask(const Flags& f) {
    auto* m = kinemo::CreateValueArrayMask(m_Constant, m_Allocator);
    for (int k = 0; k < 2; ++k) {
      m->m_PositionValues[k] = f.p[k];
      m->m_QuaternionValues[k] = f.q[k];
      m->m_ScaleValues[k] = f.s[k];
      m->m_FloatValues[k] = f.f[k];
      m->m_IntValues[k] = f.i[k];
    }
    m_Masks.push_back(m);
    return m;
  }
  const kinemo::ValueArrayConstant* Constant() const { return m_Constant; }
  KinemoAllocator& Allocator() { return m_Allocator; }

 private:
  KinemoAllocator m_Allocator{kMemTempAlloc};
  kinemo::ValueArrayConstant* m_Constant;
  std::vector<kinemo::ValueArray*> m_Values;
  std::vector<kinemo::ValueArrayMask*> m_Masks;
};

// Nine significant digits are enough to bring a float back exactly, so the model starts from the
// same numbers as the runtime.
std::string Json(const float4& v) {
  std::ostringstream out;
  out.precision(9);
  out << "[" << v.x << "," << v.y << "," << v.z << "," << v.w << "]";
  return out.str();
}
std::string Json(const Values& v) {
  std::ostringstream out;
  out.precision(9);
  out << "{\"p\":[" << Json(v.p[0]) << "," << Json(v.p[1]) << "],\"q\":[" << Json(v.q[0]) << "," << Json(v.q[1])
      << "],\"s\":[" << Json(v.s[0]) << "," << Json(v.s[1]) << "],\"f\":[" << v.f[0] << "," << v.f[1]
      << "],\"i\":[" << v.i[0] << "," << v.i[1] << "]}";
  return out.str();
}
std::string Json(const Flags& f) {
  std::ostringstream out;
  // The int conversion is needed because a stream prints uint8_t as a character.
  auto pair = [&](const uint8_t* x) { out << "[" << int{x[0]} << "," << int{x[1]} << "]"; };
  out << "{\"p\":";
  pair(f.p);
  out << ",\"q\":";
  pair(f.q);
  out << ",\"s\":";
  pair(f.s);
  out << ",\"f\":";
  pair(f.f);
  out << ",\"i\":";
  pair(f.i);
  out << "}";
  return out.str();
}
std::string Number(float x) {
  std::ostringstream out;
  out.precision(9);
  out << x;
  return out.str();
}

// Adds 28 numbers: 8 each for positions, quaternions and scales, then 2 floats and 2 ints. The
// model has to print in this order, and EdgeCasesHoldTheirValues indexes into it.
void Append(std::vector<double>& out, const kinemo::ValueArray* a) {
  for (const auto* arr : {&a->m_PositionValues, &a->m_QuaternionValues, &a->m_ScaleValues})
    for (int k = 0; k < 2; ++k) {
      const float4& v = (*arr)[k];
      out.insert(out.end(), {v.x, v.y, v.z, v.w});
    }
  for (int k = 0; k < 2; ++k) out.push_back(a->m_FloatValues[k]);
  for (int k = 0; k < 2; ++k) out.push_back(a->m_IntValues[k]);
}
// Adds 10 more numbers, so Accumulate and Layers give 38 per scenario while Subtract and
// AddDifference give 28.
void Append(std::vector<double>& out, const kinemo::ValueArrayMask* m) {
  for (const auto* arr : {&m->m_PositionValues, &m->m_QuaternionValues, &m->m_ScaleValues, &m->m_FloatValues,
                          &m->m_IntValues})
    for (int k = 0; k < 2; ++k) out.push_back((*arr)[k]);
}

constexpr Flags kAll = {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};

struct Input {
  float w;
  Flags mask;
  Values values;
  // Read only by Layers; Accumulate ignores it.
  bool additive = false;
};

// One scenario: its JSON line for the model and what the runtime makes of it.
struct Scenario {
  std::string name;
  std::string json;
  std::vector<double> result;
};

// Adds the inputs in the order given and finishes once after the last. The order counts: with
// equal weights the int of the earlier input is kept.
Scenario Accumulate(const std::string& name, const std::vector<Input>& inputs, const Values* defaults) {
  Arrays arrays;
  Values zero{};
  auto* output = arrays.Make(zero);
  auto* outputMask = arrays.Mask(kAll);
  // The output mask starts empty, so the flags found in the result come from the inputs.
  kinemo::ClearValueArrayMask(outputMask);
  auto* weights = kinemo::CreateValueArrayWeight(arrays.Constant(), arrays.Allocator());
  std::string json = "{\"op\":\"accumulate\",\"inputs\":[";
  for (size_t k = 0; k < inputs.size(); ++k) {
    const Input& in = inputs[k];
    kinemo::ValueArrayBlendAccumulate(output, weights, outputMask, arrays.Make(in.values), arrays.Mask(in.mask), in.w);
    // The std::string makes this a string concatenation, since two literals cannot be joined with
    // a plus.
    json += (k ? "," : "") + std::string("{\"w\":") + Number(in.w) + ",\"mask\":" + Json(in.mask) +
            ",\"values\":" + Json(in.values) + "}";
  }
  kinemo::ValueArrayBlendFinish(output, outputMask, weights, defaults ? arrays.Make(*defaults) : nullptr);
  json += "],\"defaults\":" + (defaults ? Json(*defaults) : std::string("null")) + "}";
  // Arrays does not track the weights, so they are released here, while the constant and allocator
  // still exist.
  kinemo::DestroyValueArrayWeight(weights, arrays.Allocator());
  EXPECT_TRUE(output->m_BoolValues[0]) << name << ": blending touched a bool";
  Scenario s{name, json, {}};
  Append(s.result, output);
  Append(s.result, outputMask);
  return s;
}

// Applies the layers from the bottom up onto one output. The pending mask is shared by all of them
// and carries what earlier layers have left open to the later ones.
Scenario Layers(const std::string& name, const Values& defaults, const std::vector<Input>& layers) {
  Arrays arrays;
  Values zero{};
  auto* output = arrays.Make(zero);
  auto* pending = arrays.Mask(kAll);
  kinemo::SetValueArrayMask(pending, 1);
  auto* defaultValues = arrays.Make(defaults);
  std::string json = "{\"op\":\"layer\",\"defaults\":" + Json(defaults) + ",\"layers\":[";
  for (size_t k = 0; k < layers.size(); ++k) {
    const Input& in = layers[k];
    kinemo::ValueArrayLayerBlend(defaultValues, arrays.Make(in.values), arrays.Mask(in.mask), in.additive, output,
                                 pending, in.w);
    json += (k ? "," : "") + std::string("{\"w\":") + Number(in.w) + ",\"additive\":" +
            (in.additive ? "true" : "false") + ",\"mask\":" + Json(in.mask) + ",\"values\":" + Json(in.values) + "}";
  }
  // Up to here 1 means pending. After the inversion, values that no layer touched end as 0 in the
  // result.
  kinemo::ValueArrayMaskInvert(pending);
  json += "]}";
  Scenario s{name, json, {}};
  Append(s.result, output);
  Append(s.result, pending);
  return s;
}

Scenario Subtract(const std::string& name, const Values& reference, const Values& values, const Flags& mask) {
  Arrays arrays;
  // The subtraction works in place, so the output starts as a copy of the values, and the JSON
  // carries the original ones.
  auto* out = arrays.Make(values);
  kinemo::ValueArraySubtractReference(arrays.Make(reference), out, arrays.Mask(mask));
  Scenario s{name,
             "{\"op\":\"subtract\",\"reference\":" + Json(reference) + ",\"values\":" + Json(values) +
                 ",\"mask\":" + Json(mask) + "}",
             {}};
  Append(s.result, out);
  return s;
}

Scenario AddDifference(const std::string& name, const Values& a, const Values& b, const Values& output,
                       const Flags& mask, float t) {
  Arrays arrays;
  // The weighted difference is added onto this array, so it starts from the scenario's output
  // rather than from zero.
  auto* out = arrays.Make(output);
  kinemo::ValueArrayAddWeightedDifference(arrays.Make(a), arrays.Make(b), out, arrays.Mask(mask), t);
  Scenario s{name,
             "{\"op\":\"adddiff\",\"a\":" + Json(a) + ",\"b\":" + Json(b) + ",\"output\":" + Json(output) +
                 ",\"mask\":" + Json(mask) + ",\"t\":" + Number(t) + "}",
             {}};
  Append(s.result, out);
  return s;
}

float4 UnitQuaternion(std::mt19937& random) {
  std::uniform_real_distribution<float> d(-1, 1);
  float4 q(d(random), d(random), d(random), d(random));
  const float n = std::sqrt(kinemo::Dot(q, q));
  return (1.0f / n) * q;
}

Values RandomValues(std::mt19937& random) {
  std::uniform_real_distribution<float> d(-4, 4);
  std::uniform_int_distribution<int32_t> n(-50, 50);
  Values v;
  for (int k = 0; k < 2; ++k) {
    v.p[k] = float4(d(random), d(random), d(random), 0);
    v.q[k] = UnitQuaternion(random);
    v.s[k] = float4(d(random), d(random), d(random), 1);
    v.f[k] = d(random);
    v.i[k] = n(random);
  }
  return v;
}

// Each flag is set with a chance of 0.7, which gives mixed masks but leaves most values taking
// part.
Flags RandomFlags(std::mt19937& random) {
  std::bernoulli_distribution b(0.7);
  Flags f;
  for (uint8_t* x : {f.p, f.q, f.s, f.f, f.i}) x[0] = b(random), x[1] = b(random);
  return f;
}

// Both values of a class are equal, while the position axes differ: f = 4 gives (4, 8, 12, 0), so
// swapped axes would show.
Values Constant(float f, int32_t i, float4 q) {
  Values v;
  for (int k = 0; k < 2; ++k) {
    v.p[k] = float4(f, 2 * f, 3 * f, 0);
    v.q[k] = q;
    v.s[k] = float4(f, f, f, 1);
    v.f[k] = f;
    v.i[k] = i;
  }
  return v;
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all;
  // The squared length of (0.2, 0, 0, 1) is 1.04, so dividing by its root gives a unit rotation
  // about x, roughly (0.196, 0, 0, 0.981).
  const float4 q = (1.0f / std::sqrt(1.04f)) * float4(0.2f, 0, 0, 1);
  const Values four = Constant(4, 9, kinemo::QuaternionIdentity());
  // b holds the negated quaternion, which is the same rotation as a's. Adding the two without
  // minding the sign would cancel to zero at equal weights.
  const Values a = Constant(1, 5, q), b = Constant(-2, 7, -1.0f * q);
  all.push_back(Accumulate("one input of weight 0.25 on default 4", {{0.25f, kAll, a}}, &four));
  // The weights add up to 1.4, so the defaults have no share left. The floats give 0.7 * 1 + 0.7 *
  // -2 = -0.7, without division by the sum.
  all.push_back(Accumulate("two inputs of 0.7: no defaults, no scaling", {{0.7f, kAll, a}, {0.7f, kAll, b}}, &four));
  all.push_back(Accumulate("ints at 0.5 and 0.5: the first wins", {{0.5f, kAll, a}, {0.5f, kAll, b}}, nullptr));
  all.push_back(Accumulate("ints at 0.3 and 0.6: the second wins", {{0.3f, kAll, a}, {0.6f, kAll, b}}, nullptr));
  all.push_back(Accumulate("q then -q at equal weights", {{0.4f, kAll, a}, {0.4f, kAll, b}}, nullptr));
  // The mask differs by class: the second position, first quaternion, first float and second int
  // take part, and no scale does.
  all.push_back(Accumulate("a clear input flag neither resets nor marks",
                           {{0.5f, {{0, 1}, {1, 0}, {0, 0}, {1, 0}, {0, 1}}, a}}, &four));
  all.push_back(Accumulate("every weight 0 and no defaults", {{0.0f, kAll, a}}, nullptr));
  all.push_back(Layers("override at 1 hides what lies below", four, {{0.3f, kAll, a}, {1.0f, kAll, b}}));
  all.push_back(Layers("override at 0.5 over nothing: halfway from the default", four, {{0.5f, kAll, a}}));
  all.push_back(Layers("additive at 0 keeps the base", four, {{0.8f, kAll, a}, {0.0f, kAll, b, true}}));
  // Ints are not mixed but chosen: at exactly 0.5 the default 9 stays, and just above it the next
  // scenario expects the layer's 5.
  all.push_back(Layers("int layer at 0.5 keeps the base", four, {{0.5f, kAll, a}}));
  all.push_back(Layers("int layer at 0.51 takes the layer", four, {{0.51f, kAll, a}}));
  all.push_back(Layers("values no layer touches stay pending", four,
                       {{0.7f, {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}}, a}}));
  all.push_back(Subtract("a reference equal to the values", a, a, kAll));
  all.push_back(AddDifference("t 0 keeps every rotation", a, b, four, kAll, 0.0f));
  // The fixed seed repeats the same engine sequence on every run. Adding or moving a draw changes
  // all the scenarios after it.
  std::mt19937 random(90);
  // Weights may pass 1, so the scenarios cover single weights above 1 as well as sums well beyond
  // it.
  std::uniform_real_distribution<float> weight(0, 1.2f);
  for (int n = 0; n < 40; ++n) {
    const std::string tag = " " + std::to_string(n);
    std::vector<Input> inputs;
    for (int k = 0; k < 3; ++k) inputs.push_back({weight(random), RandomFlags(random), RandomValues(random)});
    const Values defaults = RandomValues(random);
    // Odd rounds pass defaults and even rounds pass null.
    all.push_back(Accumulate("random sum" + tag, inputs, n % 2 ? &defaults : nullptr));
    // The inputs just summed are reused as layers with the same weights, masks and values; only
    // the additive marks are drawn anew.
    for (auto& in : inputs) in.additive = std::bernoulli_distribution(0.4)(random);
    all.push_back(Layers("random layers" + tag, defaults, inputs));
    all.push_back(Subtract("random reference" + tag, RandomValues(random), RandomValues(random), RandomFlags(random)));
    all.push_back(AddDifference("random difference" + tag, RandomValues(random), RandomValues(random),
                                RandomValues(random), RandomFlags(random),
                                std::uniform_real_distribution<float>(-3, 3)(random)));
  }
  return all;
}

// Sends all scenarios to the model in a single run, one JSON object per line, and matches the
// answers by line number.
TEST(ValueArrayBlend, EveryScenarioMatchesTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<Scenario> scenarios = Scenarios();
  std::string input;
  for (const Scenario& s : scenarios) input += s.json + "\n";
  std::ifstream script(std::string(build_paths::kTestsSourceDir) + "/Animation/blend_model.py");
  ASSERT_TRUE(script.good());
  const std::string source((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(source, input, &lines));
  // Has to stop the test on a mismatch, as the loop below indexes lines by scenario.
  ASSERT_EQ(lines.size(), scenarios.size());
  for (size_t k = 0; k < scenarios.size(); ++k) {
    std::istringstream numbers(lines[k]);
    std::vector<double> expected;
    // Reading ends at the first token that is not a number, and the size check below then reports
    // the short line with its scenario's name.
    for (double x; numbers >> x;) expected.push_back(x);
    const Scenario& s = scenarios[k];
    ASSERT_EQ(expected.size(), s.result.size()) << s.name;
    // The tolerance grows with the expected number: about 2e-5 near zero and about 1e-3 at 50.
    for (size_t n = 0; n < expected.size(); ++n)
      EXPECT_NEAR(s.result[n], expected[n], 2e-5 * (1 + std::fabs(expected[n]))) << s.name << " number " << n;
  }
}

// The cases above pinned by value as well, so a fault shared by the model and the runtime shows too.
TEST(ValueArrayBlend, EdgeCasesHoldTheirValues) {
  // The same inputs as in Scenarios. Names are left empty, since only the result numbers are used
  // here.
  const float4 q = (1.0f / std::sqrt(1.04f)) * float4(0.2f, 0, 0, 1);
  const Values four = Constant(4, 9, kinemo::QuaternionIdentity());
  const Values a = Constant(1, 5, q), b = Constant(-2, 7, -1.0f * q);
  // Floats are number 24, ints 26 of a result; position x number 0, the first quaternion 8 to 11.
  auto sum = Accumulate("", {{0.25f, kAll, a}}, &four).result;
  // One input at 0.25 leaves 0.75 for the default: 0.25 + 3 = 3.25.
  EXPECT_FLOAT_EQ(sum[24], 0.25f * 1 + 0.75f * 4);
  sum = Accumulate("", {{0.7f, kAll, a}, {0.7f, kAll, b}}, &four).result;
  EXPECT_FLOAT_EQ(sum[24], 0.7f * 1 + 0.7f * -2);
  // Equal weights keep the first int, 5; in the next check the heavier second input brings 7.
  EXPECT_EQ(Accumulate("", {{0.5f, kAll, a}, {0.5f, kAll, b}}, nullptr).result[26], 5);
  EXPECT_EQ(Accumulate("", {{0.3f, kAll, a}, {0.6f, kAll, b}}, nullptr).result[26], 7);
  sum = Accumulate("", {{0.4f, kAll, a}, {0.4f, kAll, b}}, nullptr).result;
  // A quaternion and its negative are the same rotation, so the components are compared without
  // their sign. The product check below then makes sure that x and w still agree in sign, which
  // the inverse rotation would fail.
  EXPECT_NEAR(std::fabs(sum[8]), q.x, 1e-6);
  EXPECT_NEAR(std::fabs(sum[11]), q.w, 1e-6);
  EXPECT_GT(sum[8] * sum[11], 0);  // the same rotation as q, not a blend towards anything else
  // Every weight 0 and no defaults: the identity, not NaN.
  sum = Accumulate("", {{0.0f, kAll, a}}, nullptr).result;
  EXPECT_EQ(sum[8], 0.0f);
  EXPECT_EQ(sum[9], 0.0f);
  EXPECT_EQ(sum[10], 0.0f);
  EXPECT_EQ(sum[11], 1.0f);
  EXPECT_EQ(Layers("", four, {{0.5f, kAll, a}}).result[26], 9);
  EXPECT_EQ(Layers("", four, {{0.51f, kAll, a}}).result[26], 5);
}

}  // namespace
