// The kit colours of variants 2 and 3, chosen against the team's own main colours.
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Both other channels must be low: (1, 0.2, 0.1) passes, while the orange (1, 0.5, 0) does not.
bool MainlyRed(Colour c) { return c.r > 0.7f && c.g < 0.3f && c.b < 0.3f; }
bool NearWhite(Colour c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

// The first output gets its own shade and the other two share one.
void Fill(Colour first, Colour rest, Colour* a, Colour* b, Colour* c) {
  *a = first;
  *b = rest;
  *c = rest;
}

}  // namespace

// One mainly red kit colour is enough to switch the accents from red to blue, so they stand out
// against it.
void Game_Match_PlayerCharacter_PickAccentColours(TravikObject*, Game_Shell_Team_o* team, Colour* first, Colour* second,
                                                  Colour* third, const MethodInfo*) {
  Checked(team);
  if (MainlyRed(team->kitMainA) || MainlyRed(team->kitMainB))
    Fill(Colour{0, 0, 0.75f, 1}, Colour{0, 0, 1, 1}, first, second, third);
  else
    Fill(Colour{0.75f, 0, 0, 1}, Colour{1, 0, 0, 1}, first, second, third);
}

// If either kit colour is near white the shades are dark greys; otherwise light grey and white.
void Game_Match_PlayerCharacter_PickShadeColours(TravikObject*, Game_Shell_Team_o* team, Colour* first, Colour* second,
                                                 Colour* third, const MethodInfo*) {
  Checked(team);
  if (NearWhite(team->kitMainA) || NearWhite(team->kitMainB))
    Fill(Colour{0.2f, 0.2f, 0.2f, 1}, Colour{0.3f, 0.3f, 0.3f, 1}, first, second, third);
  else
    Fill(Colour{0.75f, 0.75f, 0.75f, 1}, White(), first, second, third);
}
