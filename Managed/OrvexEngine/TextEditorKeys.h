#pragma once
// The text editor's key table as key descriptions (read by Event.KeyboardEvent) with the operation each
// runs: the keys every platform shares, then the set of the desktop platforms or the set of the others.
#include <cstdint>

namespace text_editor_keys {

struct Binding {
  const char* key;
  int32_t operation;
};

// Arrows move and, with shift, select; delete and backspace, with shift too.
inline constexpr Binding kShared[11] = {
    {"left", 0},      {"right", 1},      {"up", 2},         {"down", 3},       {"#left", 18},     {"#right", 19},
    {"#up", 20},      {"#down", 21},     {"delete", 36},    {"backspace", 37}, {"#backspace", 37}};

// Command (%) for lines, the text and the clipboard, alt (&) for words and paragraphs, control (^) for the
// line-editing keys of terminals.
inline constexpr Binding kDesktop[37] = {
    {"%left", 10},     {"%right", 11},    {"&left", 12},     {"&right", 13},    {"&up", 15},       {"&down", 14},
    {"^left", 10},     {"^right", 11},    {"home", 6},       {"end", 7},        {"#home", 22},     {"#end", 23},
    {"%#left", 26},    {"%#right", 27},   {"#&up", 34},      {"#&down", 35},    {"#&left", 30},    {"#&right", 31},
    {"^#up", 34},      {"^#down", 35},    {"^#left", 26},    {"^#right", 27},   {"%#up", 22},      {"%#down", 23},
    {"%a", 44},        {"%x", 41},        {"%c", 42},        {"%v", 43},        {"^d", 36},        {"^h", 37},
    {"^b", 0},         {"^f", 1},         {"^a", 4},         {"^e", 5},         {"&delete", 39},   {"&backspace", 38},
    {"%backspace", 40}};

// Control (^) for words, paragraphs and the clipboard, command (%) for word ends and paragraphs, with the
// older insert and delete clipboard keys.
inline constexpr Binding kOther[26] = {
    {"home", 10},      {"end", 11},       {"^left", 12},     {"^right", 13},    {"^up", 15},       {"^down", 14},
    {"%left", 17},     {"%right", 16},    {"%up", 15},       {"%down", 14},     {"#%left", 32},    {"#%right", 33},
    {"#%up", 34},      {"#%down", 35},    {"#home", 28},     {"#end", 29},      {"^delete", 39},   {"^backspace", 38},
    {"%backspace", 40}, {"^a", 44},       {"^x", 41},        {"^c", 42},        {"^v", 43},        {"#delete", 41},
    {"^insert", 42},   {"#insert", 43}};

}  // namespace text_editor_keys
