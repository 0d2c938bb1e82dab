// The text editor's word moves over a 10,000-character text of words, digits, apostrophes, punctuation and
// spaces, right to the end and back to the start, against a plain C++ loop of the same character classes
// over the same units (aim: at most 3x: ours reads the text through its content and goes through the index
// setters on every move).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "BuildPaths.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "gc/GCHandle.h"
#include "icalls/mscorlib/System/CharacterTables.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

std::u16string gText;
OrvexEngine_TextEditor_o* gEditor = nullptr;

std::u16string MakeText(size_t size) {
  static const char16_t* kFragments[] = {u"word", u"don't", u"x9", u"\u00e9t\u00e9", u"...", u"?!", u"(a)", u"42"};
  std::mt19937 random(125);
  // A letter first: a word move left stops one past a leading symbol, never reaching 0.
  std::u16string text = u"a";
  while (text.size() < size) {
    text += kFragments[random() % 8];
    text += random() % 5 == 0 ? u"  " : u" ";
  }
  text.resize(size);
  return text;
}

// The peer: letters, digits and the apostrophe are one class, read from the same Unicode table.
bool LetterLike(char16_t c) {
  const uint8_t category = travik::icalls::mscorlib::System::kCategoryData[c];
  return category <= 4 || category == 8 || c == u'\'';
}

void EditorWordMoves(benchmark::State& state) {
  const int32_t length = static_cast<int32_t>(gText.size());
  int64_t moves = 0;
  for (auto _ : state) {
    OrvexEngine_TextEditor_MoveTextStart(gEditor, nullptr);
    while (gEditor->m_CursorIndex < length) {
      OrvexEngine_TextEditor_MoveWordRight(gEditor, nullptr);
      ++moves;
    }
    while (gEditor->m_CursorIndex > 0) {
      OrvexEngine_TextEditor_MoveWordLeft(gEditor, nullptr);
      ++moves;
    }
  }
  state.SetItemsProcessed(moves);
}

void PlainLoopWordMoves(benchmark::State& state) {
  const char16_t* text = gText.data();
  const int32_t length = static_cast<int32_t>(gText.size());
  int64_t moves = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    int32_t p = 0;
    while (p < length) {
      while (p < length && !LetterLike(text[p])) ++p;
      while (p < length && LetterLike(text[p])) ++p;
      ++moves;
    }
    while (p > 0) {
      int32_t q = p - 1;
      while (q > 0 && !LetterLike(text[q])) --q;
      while (q >= 0 && LetterLike(text[q])) --q;
      p = q + 1;
      ++moves;
    }
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(moves);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "editor word moves over 10,000 characters vs a plain loop (aim <= 3)", "EditorWordMoves",
                       "PlainLoopWordMoves");
  RecordAim(reporter, "text editor word moves over 10,000 characters", "<= 3", "EditorWordMoves", "PlainLoopWordMoves",
            "plain C++ loop");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"text_editor_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(travik_domain_get(), "OrvexEngine");
  TravikClass* editorClass = travik_class_from_name(travik_assembly_get_image(assembly), "OrvexEngine", "TextEditor");
  gText = MakeText(10000);
  gEditor = reinterpret_cast<OrvexEngine_TextEditor_o*>(travik::vm::Object::New(editorClass));
  // The editor stays alive for the whole run: the collector does not scan this program's globals, so the
  // handle is taken before the constructor and the text allocate.
  travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(gEditor), false);
  OrvexEngine_TextEditor_ctor(gEditor, nullptr);
  OrvexEngine_TextEditor_set_text(
      gEditor, travik::vm::String::NewUtf16(gText.data(), static_cast<int32_t>(gText.size())), nullptr);
  for (auto* b : {benchmark::RegisterBenchmark("EditorWordMoves", EditorWordMoves),
                  benchmark::RegisterBenchmark("PlainLoopWordMoves", PlainLoopWordMoves)})
    b->Repetitions(5);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
