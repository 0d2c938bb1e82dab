// The players' decisions on the program's own managed code: 22 players on their rigs, the ball, the
// control records and the game data, placed on fixed positions; the engine's draws are scripted where a
// case needs them, and recorded for the independent model of the holder's steps.
#include "DecisionWorld.h"

namespace {

using namespace decision_test;
using game_test::FrameTime;

// ---------------------------------------------------------------------------------------------------
// Shared operations: the table distance, the control slots.

TEST_F(DecisionTest, TableDistancesTruncateEachAxisAndSaturateWithoutLeavingTheTable) {
  // Quiet NaN and infinity feed the conversion edge cases: NaN must land on index 0, and infinity
  // of either sign on the table's last index.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x1, z1, x2, z2;
    int i, j;
  };
  // Each row gives two points and the cells i and j expected for |x1-x2| and |z1-z2| in tenths:
  // 0.19 is 1.9 cells and gives 1, 0.25 gives 2. The limit is not symmetric. A difference of 50
  // along x pushes both indices to 449, while the same difference along z leaves i at 10.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},
      {0.19f, 0, 0, 0.25f, 1, 2},            // rounded down per axis
      {-3.0f, 4.0f, 0, 0, 30, 40},
      {50, 1, 0, 0, 449, 449},               // 449 along x takes j to 449 too
      {1, 50, 0, 0, 10, 449},
      {nan, 2, 0, 0, 0, 20},                  // NaN converts to 0
      {0, nan, 0, 0, 0, 0},
      {1e30f, 0, 0, 0, 449, 449},             // saturating conversion, then the table's limit
      {0, inf, 0, 0, 0, 449},
      {-inf, 0, 0, 0, 449, 449},
      {3e9f, 0, -3e9f, 0, 449, 449},
  };
  for (const Case& k : cases) {
    // The expected distance is rebuilt from the indices with the same float arithmetic, so it can
    // be compared exactly. A result interpolated between cells, or rounded to the nearest one,
    // would fail.
    const float x = static_cast<float>(k.i) * 0.1f, z = static_cast<float>(k.j) * 0.1f;
    EXPECT_EQ(std::sqrt(x * x + z * z), Distance(k.x1, k.z1, k.x2, k.z2)) << k.x1 << " " << k.z1;
  }
  EXPECT_NEAR(63.5f, Distance(50, 1, 0, 0), 0.01f);
  EXPECT_EQ(0, game_match::TruncateSaturating(nan));
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), game_match::TruncateSaturating(1e30f));
  EXPECT_EQ(std::numeric_limits<int32_t>::min(), game_match::TruncateSaturating(-1e30f));
  EXPECT_EQ(-2, game_match::TruncateSaturating(-2.9f));
}

// Index -1 means nobody. Slot 0 keeps player 5, but its stop point and charge are wiped, so an old
// run or a half-charged kick cannot carry over. The switch timer restarts only when control really
// moves, as it does with player 7 in the second call.
TEST_F(DecisionTest, PassingControlOnToNobodyOnlyResetsTheSlot) {
  HumanOn(5);
  StopPoint(0) = V2{3, 4};
  RecordAt(0)->Charge = 0.4f;
  c->controls->CurrentIndex = 0;
  // A nonzero start value lets the test tell a timer that was left alone (1.5) from one that was
  // restarted (0).
  c->switchTimer = 1.5f;
  Game_Match_MatchController_PassControlTo(c, -1, 0, true, nullptr);
  EXPECT_EQ(5, Controlled(0));
  EXPECT_EQ(0.0f, StopPoint(0).x);
  EXPECT_EQ(0.0f, RecordAt(0)->Charge);
  EXPECT_EQ(1.5f, c->switchTimer);
  Game_Match_MatchController_PassControlTo(c, 7, 0, false, nullptr);
  EXPECT_EQ(7, Controlled(0));
  EXPECT_EQ(0.0f, c->switchTimer);
}

// Slots 0 and 1 both belong to side 1 here, holding players 5 and 6. Offering 6 changes nothing
// because slot 1 has him already; without that rule two people would steer one player.
TEST_F(DecisionTest, GivingControlSkipsAComputerOnlyMatchAndAPlayerASlotHasAlready) {
  HumanOn(5);
  Slot(1) = 1;
  Controlled(1) = 6;
  Game_Match_MatchController_GiveControlTo(c, 6, false, nullptr);
  EXPECT_EQ(5, Controlled(0));
  Game_Match_MatchController_GiveControlTo(c, 12, false, nullptr);  // side 2 has no local slot
  EXPECT_EQ(5, Controlled(0));
  EXPECT_EQ(6, Controlled(1));
  Game_Match_MatchController_GiveControlTo(c, 7, false, nullptr);
  EXPECT_EQ(7, Controlled(0));
  // Player 8 would be as acceptable as 7 was just before, so this flag alone is what keeps slot 0
  // on 7.
  gameData->ComputerOnly = true;
  Game_Match_MatchController_GiveControlTo(c, 8, false, nullptr);
  EXPECT_EQ(7, Controlled(0));
}

// Three slots of side 1 share the candidates 9 and 10. Candidate 9 takes slot 0, the scan then
// passes over slot 1 and gives him slot 2 as well; candidate 10 finds slot 1 still free. Slot 3 is
// not in use and ends at -1.
TEST_F(DecisionTest, AssigningSlotsSkipsTheSlotAfterAMatch) {
  gameData->ComputerOnly = false;
  Slot(0) = Slot(1) = Slot(2) = 1;
  TravikArray* candidates = Ints(2, 0);
  static_cast<int32_t*>(TravikArrayElements(candidates))[0] = 9;
  static_cast<int32_t*>(TravikArrayElements(candidates))[1] = 10;
  Game_Match_MatchController_AssignControlSlots(c, candidates, nullptr);
  EXPECT_EQ(9, Controlled(0));
  EXPECT_EQ(10, Controlled(1));
  EXPECT_EQ(9, Controlled(2));
  EXPECT_EQ(-1, Controlled(3));
  // The game data's slots are untouched: the scan empties a copy.
  EXPECT_EQ(1, Slot(0));
}

// ---------------------------------------------------------------------------------------------------
// The pass target.

TEST_F(DecisionTest, AtRestTheStickWalkOnlyWidensTheAcceptance) {
  Clear();
  struct Case {
    float dx;
    int expected;
  };
  // A mate 1.95 away is inside the first pass's 2; 9.9 inside its 10; 11 only in the second's 12.5
  // (j = 5); 22.4 inside 22.5; 22.6 beyond everything.
  const Case cases[] = {{1.95f, 6}, {9.9f, 6}, {11.0f, 6}, {22.4f, 6}, {22.6f, -1}};
  // No stick is pushed, so the search point stays on the passer and just the accepted distance
  // grows. The distances sit on both sides of the limits, and 22.6 fails because the widest
  // acceptance is 22.5.
  for (const Case& k : cases) {
    Clear();
    Place(5, 0, 0);
    Place(6, k.dx, 0);
    EXPECT_EQ(k.expected, Game_Match_MatchController_FindPassTarget(c, 5, nullptr)) << k.dx;
  }
  // The first match in index order wins, the passer himself never.
  Clear();
  // Player 7 is nearer (1 against 1.5), yet 3 is the answer: within one acceptance the search
  // takes the lowest index and does not compare distances. Once 3 has fallen he is passed over and
  // 7 follows.
  Place(5, 0, 0);
  Place(7, 1, 0);
  Place(3, 1.5f, 0);
  EXPECT_EQ(3, Game_Match_MatchController_FindPassTarget(c, 5, nullptr));
  players[3]->fallen = 1;  // cannot act
  EXPECT_EQ(7, Game_Match_MatchController_FindPassTarget(c, 5, nullptr));
}

TEST_F(DecisionTest, TheStickWalkFindsTheFirstMateNearItsGrowingSteps) {
  Clear();
  HumanOn(5);
  c->controls->CurrentIndex = 0;
  RecordAt(0)->Direction = V2{2, 0};  // normalised before the walk
  Place(5, 0, 0);
  // After j steps the point is at j x 2.5 + 0.09999999 x j(j + 1)/2: 2.6, 5.3, 8.1, 11.0, 14.0 ...
  // 16.2 is 5.2 from the fourth point (outside its 5) and 2.2 from the fifth (inside its 6).
  Place(6, 16.2f, 0);
  // At the fifth point, x = 14.0, player 6 is 2.2 away and player 7 is sqrt(2.2² + 7²), about 7.3,
  // which is outside the acceptance of 6. Only 6 qualifies at the step that ends the walk.
  Place(7, 16.2f, 7.0f);  // 7.3 from the fifth point: later in index order and farther
  EXPECT_EQ(6, Game_Match_MatchController_FindPassTarget(c, 5, nullptr));
  // Behind the passer the walk runs away faster than either acceptance grows.
  Clear();
  // The same distance of 4 would be accepted with the stick at rest, since the first pass reaches
  // 10. The stick still points along +x, so a mate behind the passer is out of reach.
  Place(5, 0, 0);
  Place(6, -4, 0);
  EXPECT_EQ(-1, Game_Match_MatchController_FindPassTarget(c, 5, nullptr));
  // Touch control answers the tapped team mate, whatever the stick.
  gameData->MatchToggleA = true;
  // Player 9 was given no place near the passer or the stick's line, so the answer can only come
  // from the tap and not from a distance test.
  c->tappedPlayer = 9;
  EXPECT_EQ(9, Game_Match_MatchController_FindPassTarget(c, 5, nullptr));
}

// ---------------------------------------------------------------------------------------------------
// The dispatch.

TEST_F(DecisionTest, EveryPlayersStepRunsTheCrossHeaderForTheReceiverAndReadsTheReceiverAgain) {
  Clear();
  // The receiver is set up to head the ball: he stands just short of it, the ball is 3.0 high, and
  // his shot state and action timer are already running.
  Place(9, 40, 1);
  players[9]->shot = 2;
  players[9]->actionTimer = 0.4f;
  BallAt(40.3f, 3.0f, 1);
  // The path has to be computed again after the ball is placed, because the receiving code works
  // from the predicted points. This holds for each later test that moves the ball and then lets a
  // player receive or chase it.
  Game_Match_Ball_UpdatePredictedPath(ball, nullptr);
  c->crossFlag = true;
  c->receiver = 9;
  // Player 3's own step: he is neither holder nor receiver, yet the header is the receiver's.
  players[3]->positioningTimer = 0;
  Game_Match_MatchController_UpdatePlayer(c, 3, nullptr);
  ASSERT_EQ(1u, Kicks().size());
  EXPECT_EQ(game_match::kDriveKick, Kicks()[0].form);
  EXPECT_EQ(9, Kicks()[0].kicker);
  EXPECT_EQ(11, c->receiver);  // the opposing keeper, named by the header
  EXPECT_FALSE(c->crossFlag);
  // The keeper named by the header is the receiver now: his own step runs the receiver's, not the path
  // watch, which only a keeper without a named receiver runs.
  Place(11, 44, 0);
  players[11]->target = V3{44, 0, 3};
  // Any positive delay would do: it must not run out in one frame, yet the small countdown still
  // has to be visible in the last check. The countdown shows that the receiver's step ran, and the
  // unchanged target z of 3 that the path watch did not.
  c->keeperDelay = 5;
  Game_Match_MatchController_UpdatePlayer(c, 11, nullptr);
  EXPECT_EQ(3.0f, players[11]->target.z);
  EXPECT_LT(c->keeperDelay, 5.0f);
}

// ---------------------------------------------------------------------------------------------------
// Off-ball positioning. Side 1 attacks +x (side sign -1), so its x is its forward value.

TEST_F(DecisionTest, BeforeTheFirstKickOutfieldPlayersOnlySlideAcross) {
  Clear();
  Place(6, 0, 0);
  // Positioning is decided once per 0.3 of accumulated time, and the remainder is kept: 0.31
  // becomes 0.01. Carrying it over keeps the average rate steady. Tests that want a decision
  // therefore start just above the period.
  players[6]->positioningTimer = 0.31f;
  players[6]->target.x = 7;
  // With the ball 5 away the player follows its z in part: 10 / 50 x 15 = 3. His target x must
  // stay at the 7 set above, which shows that no forward or backward move is made yet.
  BallAt(5, 0.25f, 10);
  Script({0.2f});
  Game_Match_MatchController_PositionOffBall(c, 6, nullptr);
  EXPECT_EQ(7.0f, players[6]->target.x);
  EXPECT_NEAR(3.0f, players[6]->target.z, 1e-6f);  // z + ball z / 50 x 15
  EXPECT_NEAR(0.01f, players[6]->positioningTimer, 1e-6f);
  // Far from the ball: home z with a random spread, taken only beyond 2.5 of the current target.
  Place(6, 0, 0);
  // The previous decision used up the timer, so it has to be filled again before each further call
  // that is meant to decide something.
  players[6]->positioningTimer = 0.31f;
  BallAt(30, 0.25f, 0);
  Script({0.2f, 0.0f});  // spread -2.5: not beyond 2.5
  Game_Match_MatchController_PositionOffBall(c, 6, nullptr);
  EXPECT_EQ(0.0f, players[6]->target.z);
  // Below the timer's period nothing is decided.
  players[6]->positioningTimer = 0.29f;
  // This is the ball position that produced a target z of 3 at the start of the test. With the
  // timer at 0.29 the target stays 0, so the timer alone holds the decision back.
  BallAt(5, 0.25f, 10);
  Game_Match_MatchController_PositionOffBall(c, 6, nullptr);
  EXPECT_EQ(0.0f, players[6]->target.z);
}

TEST_F(DecisionTest, ForwardsKeepLevelWithTheBackLineUnlessALooseBallIsBeyondIt) {
  struct Case {
    int holder;
    float ballX;
    float expected;
  };
  // Side 2's back line (12-15) at 10, 12, 8 and 11: L = 12, so a target at 20 goes back to 11.5.
  const Case cases[] = {{-1, 20, 20}, {-1, 5, 11.5f}, {14, 20, 11.5f}};
  // The limit is half a unit short of the deepest defender, 12 - 0.5 = 11.5. A loose ball at 20 is
  // beyond the line and lifts it, a loose ball at 5 does not, and with defender 14 on the ball the
  // limit applies even with the ball at 20.
  for (const Case& k : cases) {
    Clear();
    const float line[] = {10, 12, 8, 11};
    for (int i = 0; i < 4; ++i) Place(12 + i, line[i], -5.0f + 3.0f * static_cast<float>(i));
    Place(9, 5, 0);
    // The target starts at 20, past the line, so an unchanged 20 means that the limit was not
    // applied and 11.5 that it was.
    players[9]->target.x = 20;
    players[9]->positioningTimer = 0.31f;
    c->ballHolder = k.holder;
    BallAt(k.ballX, 0.25f, 0);
    Game_Match_MatchController_PositionOffBall(c, 9, nullptr);
    EXPECT_EQ(k.expected, players[9]->target.x) << k.holder << " " << k.ballX;
  }
}

TEST_F(DecisionTest, ATargetInsideTheBandsWindowIsNeverCorrected) {
  struct Case {
    bool attacking;
    float target, expected;
  };
  // Back line, ball at the centre, r = 1: attacking w = 1 (band 0 + offset), window -4..21;
  // defending w = -21 (band -20 - offset), window -41..-16.
  const Case cases[] = {{true, -3, -3}, {true, -4.5f, 1}, {true, 20, 20}, {true, 21.5f, 1},
                        {false, -17, -17}, {false, -15, -21}, {false, -40, -40}, {false, -42, -21}};
  // The window reaches 5 behind w and 20 ahead of it when attacking (1 - 5 = -4, 1 + 20 = 21), and
  // the reverse when defending (-21 - 20 = -41, -21 + 5 = -16). A target inside is left exactly as
  // it was; one outside is set to w itself, not to the window's edge.
  for (const Case& k : cases) {
    Clear();
    Place(2, 0, 0);
    Place(3, -30, 5);
    players[2]->target.x = k.target;
    players[2]->positioningTimer = 0.31f;
    // The side of the last kicker decides whether player 2 counts as attacking: 3 is a mate, 14 an
    // opponent. Nobody holds the ball in these cases.
    c->lastKicker = k.attacking ? 3 : 14;
    BallAt(0, 0.25f, 0);
    // Draws left over from the previous case would be taken first and shift the offset r, so the
    // queue is emptied before the new value goes in.
    TheDraws().scripted.clear();
    Script({0.2f});
    Game_Match_MatchController_PositionOffBall(c, 2, nullptr);
    EXPECT_NEAR(k.expected, players[2]->target.x, 1e-5f) << k.attacking << " " << k.target;
  }
}

TEST_F(DecisionTest, KeepersStandOnTheirLineAndShadeTowardsTheBall) {
  struct Case {
    float ballX, ballZ, expected;
  };
  // With z at 10 the shade doubles from 1.5 to 3.0 when the ball comes from the centre to near his
  // goal, and it mirrors for a negative z. A ball near the goal but only 4 across leaves him in
  // the middle.
  const Case cases[] = {{0, 10, 1.5f}, {-40, 10, 3.0f}, {-40, -10, -3.0f}, {-40, 4, 0}};
  for (const Case& k : cases) {
    Clear();
    Place(0, -44, 0);
    players[0]->target.x = -40;
    // A timer of 0.16 is enough here, though an outfield player decides nothing even at 0.29:
    // keepers decide on a shorter period.
    players[0]->positioningTimer = 0.16f;
    BallAt(k.ballX, 0.25f, k.ballZ);
    Game_Match_MatchController_PositionOffBall(c, 0, nullptr);
    EXPECT_EQ(-44.0f, players[0]->target.x);
    EXPECT_NEAR(k.expected, players[0]->target.z, 1e-6f) << k.ballX << " " << k.ballZ;
  }
  // A diving keeper keeps his target.
  players[0]->dive = 1;
  // The timer is due again and the ball is still where it was, so the dive is the one thing that
  // stops the target from being computed anew.
  players[0]->positioningTimer = 0.16f;
  players[0]->target.z = 2;
  Game_Match_MatchController_PositionOffBall(c, 0, nullptr);
  EXPECT_EQ(2.0f, players[0]->target.z);
}

TEST_F(DecisionTest, AReleasedStickLeavesTheHumansPlayerWalkingOnToTheStopPoint) {
  Clear();
  HumanOn(6);
  Place(6, 0, 0);
  BallAt(30, 0.25f, 0);
  // A pushed stick sets two points: the running target 12.5 ahead, and the stop point just 1.25
  // ahead, which is used when the stick is let go.
  RecordAt(0)->Direction = V2{1, 0};
  Game_Match_MatchController_PositionOffBall(c, 6, nullptr);
  EXPECT_EQ(12.5f, players[6]->target.x);
  EXPECT_EQ(1.25f, StopPoint(0).x);
  // He is moved by hand to 0.5, short of the stop point at 1.25. That separates the two outcomes
  // below: walking on to the stop point gives 1.25, stopping on the spot gives 0.5.
  players[6]->position.x = 0.5f;
  players[6]->sprintFlag = true;
  RecordAt(0)->Direction = V2{0, 0};
  Game_Match_MatchController_PositionOffBall(c, 6, nullptr);
  EXPECT_EQ(1.25f, players[6]->target.x);
  EXPECT_FALSE(players[6]->sprintFlag);
  // With no stop point he stops where he is.
  StopPoint(0) = V2{0, 0};
  Game_Match_MatchController_PositionOffBall(c, 6, nullptr);
  EXPECT_EQ(0.5f, players[6]->target.x);
}

// ---------------------------------------------------------------------------------------------------
// The holder's movement.

TEST_F(DecisionTest, AHolderWithNoSafeStepAsksForAPassEvenWithNoMateAhead) {
  Clear();
  Place(5, 0, 0);
  c->ballHolder = 5;
  // A cooldown at zero makes the holder choose a new step in this call. The tests that want to
  // keep this choice out of play set it to 1.
  c->dribbleCooldown = 0;
  c->possessionTime = 0;
  // A ring of opponents 4 around him: every candidate point has one within 3.5 that is nearer it.
  for (int i = 0; i < 8; ++i) {
    // Eight opponents stand 45 degrees apart (0.78539816 is a quarter of pi). With no step to
    // take, the holder keeps his target, and the return value of 1 is the request that the
    // decision step receives as its third argument.
    const float a = static_cast<float>(i) * 0.78539816f;
    Place(12 + i, 4.0f * std::cos(a), 4.0f * std::sin(a));
  }
  Script({0.9f, 0.9f, 0.9f});
  EXPECT_EQ(1, Game_Match_MatchController_MoveBallHolder(c, 5, nullptr));
  EXPECT_EQ(0.0f, players[5]->target.x);
  // The cooldown is restarted even when no step was found, so the search is not repeated in every
  // frame.
  EXPECT_NEAR(0.333f, c->dribbleCooldown, 1e-6f);
  // Without the ring the first candidate (20 ahead, 0 across) is free: a quarter of it ahead.
  Clear();
  Place(5, 0, 0);
  c->dribbleCooldown = 0;
  EXPECT_EQ(0, Game_Match_MatchController_MoveBallHolder(c, 5, nullptr));
  EXPECT_EQ(5.0f, players[5]->target.x);
  EXPECT_TRUE(players[5]->sprintFlag);
}

TEST_F(DecisionTest, TheSidestepGrowsWithDifficulty) {
  // The sidestep is absent at level 0 and then 1.25 x (level + 1): 2.5, 3.75 and 5. The forward
  // part stays 5 at each level.
  const float expected[] = {0, -2.5f, -3.75f, -5};
  for (int level = 0; level <= 3; ++level) {
    Clear();
    gameData->MatchLevel = level;
    Place(5, 0, 0);
    // The opponent's larger z sends the step to the negative side, hence the signs of the expected
    // values.
    Place(13, 1, 2);  // just ahead, at a larger z: step to the smaller z
    c->ballHolder = 5;
    c->dribbleCooldown = 0;
    c->possessionTime = 0;
    EXPECT_EQ(0, Game_Match_MatchController_MoveBallHolder(c, 5, nullptr));
    EXPECT_EQ(5.0f, players[5]->target.x);
    EXPECT_EQ(expected[level], players[5]->target.z) << level;
  }
}

TEST_F(DecisionTest, AKeeperInHisAreaKeepsTheBallForASecondAndAHalf) {
  struct Case {
    float held;
    bool asks;
  };
  // The limit is 1.5. A held time of 1.49 lies within one frame (about 0.017) of it and already
  // asks, while 1.4 is still several frames short.
  const Case cases[] = {{1.4f, false}, {1.49f, true}};
  for (const Case& k : cases) {
    Clear();
    Place(0, -44, 0);
    c->ballHolder = 0;
    c->possessionTime = k.held;
    // The running cooldown keeps the choice of a new dribbling step out of this test, so the
    // request reflects how long the ball was held.
    c->dribbleCooldown = 1;
    const int32_t request = Game_Match_MatchController_MoveBallHolder(c, 0, nullptr);
    EXPECT_EQ(k.asks, request != 0) << k.held;
  }
}

TEST_F(DecisionTest, WhileAHumanHoldsAKickButtonTheHolderRunsStraight) {
  Clear();
  HumanOn(5);
  Place(5, 0, 0);
  c->ballHolder = 5;
  c->dribbleCooldown = 1;
  RecordAt(0)->Direction = V2{0, 1};
  // Button values in these records: 1 is the frame of the press, larger values mean it is still
  // held, -1 is the release and 0 is idle. While it is held the stick is read as aim, so its z of
  // 1 must not turn the run.
  RecordAt(0)->Button1 = 3;
  Game_Match_MatchController_MoveBallHolder(c, 5, nullptr);
  EXPECT_EQ(0.0f, players[5]->target.z);
  RecordAt(0)->Button1 = 1;  // the press itself steers and sets the long stop point
  Game_Match_MatchController_MoveBallHolder(c, 5, nullptr);
  EXPECT_EQ(12.5f, players[5]->target.z);
  // The y of a stop point is the pitch's z. The press puts it 90 ahead, so that letting the stick
  // go during a charge does not bring the holder to a halt; with the button idle it is back to
  // 2.5.
  EXPECT_EQ(90.0f, StopPoint(0).y);
  RecordAt(0)->Button1 = 0;
  Game_Match_MatchController_MoveBallHolder(c, 5, nullptr);
  EXPECT_EQ(2.5f, StopPoint(0).y);
}

// ---------------------------------------------------------------------------------------------------
// The holder's decisions.

TEST_F(DecisionTest, AShotFromThirtyOrMoreBecomesALongBallExceptInTheChallenge) {
  struct Case {
    float x;
    bool challenge;
    int form;
    float kickX;
  };
  // The goal line is at x = 45. From 15.1 the distance is 29.9 and the drive goes at the line;
  // from 15 it is exactly 30 and the ball is lofted to 42.5, which is 2.5 short. In the challenge
  // a drive is kept even from 35.
  const Case cases[] = {{15.1f, false, game_match::kDriveKick, 45}, {15, false, game_match::kLoftKick, 42.5f},
                        {10, true, game_match::kDriveKick, 45}};
  for (const Case& k : cases) {
    Clear();
    // The record of kicks is emptied for each case, so that the count of one below belongs to this
    // case alone.
    Kicks().clear();
    c->isSkillChallenge = k.challenge;
    Place(5, k.x, 0);
    BallAt(k.x, 0.25f, 0);
    c->ballHolder = 5;
    // A shot state of 1 with some action time on it means that the shot is already under way; the
    // call then only has to settle its form and let the ball go.
    players[5]->shot = 1;
    players[5]->actionTimer = 0.2f;
    Game_Match_MatchController_DecideBallHolder(c, 5, 0, nullptr);
    ASSERT_EQ(1u, Kicks().size()) << k.x;
    EXPECT_EQ(k.form, Kicks()[0].form) << k.x;
    EXPECT_NEAR(k.kickX, Kicks()[0].x, 1e-4f) << k.x;
    EXPECT_EQ(-1, c->ballHolder);
    // A drive at goal names the opposing keeper, 11, as receiver so that his receiving step runs.
    // A long ball is meant for nobody.
    EXPECT_EQ(k.form == game_match::kDriveKick ? 11 : -1, c->receiver);
  }
}

TEST_F(DecisionTest, AComputerForwardNeverTakesTheLongPass) {
  struct Case {
    int holder, role;
    int expected;
  };
  // Mates ahead at 10 (player 10) and 30 (player 7); the first draw asks for the long option.
  const Case cases[] = {{9, 4, 10}, {8, 3, 7}};
  // The first draw is the same in both cases, so role 4 against role 3 makes the difference: the
  // first settles for the mate 10 away, the other finds the one 30 away.
  for (const Case& k : cases) {
    Clear();
    // All ten are sent behind the holder first, and the holder and the two mates are then placed
    // again. The order matters, because a later placement replaces the earlier one.
    for (int i = 1; i <= 10; ++i) Place(i, -30, -20.0f + static_cast<float>(i));  // behind him: no candidates
    Place(k.holder, -20, 0);
    players[k.holder]->role = k.role;
    Place(10, -10, 0);
    Place(7, 10, 0);
    BallAt(-20, 0.25f, 0);
    c->ballHolder = k.holder;
    TheDraws().scripted.clear();
    Script({0.0f});
    // The third argument is the pass request that the holder's movement returns; 1 makes him look
    // for a pass now. The shots in the other tests pass 0.
    Game_Match_MatchController_DecideBallHolder(c, k.holder, 1, nullptr);
    EXPECT_EQ(k.expected, c->receiver) << k.holder;
    EXPECT_EQ(k.holder, c->lastKicker);
  }
}

TEST_F(DecisionTest, AHumanPassWithNoMateAlongTheStickGoesFifteenAlongItWithTheCharge) {
  Clear();
  HumanOn(5);
  Place(5, 0, 0);
  // The ball is half a unit from the player on purpose: the expected kick x of 0.5 shows that the
  // fifteen units are measured from the ball and not from his feet.
  BallAt(0.5f, 0.25f, 0);
  c->ballHolder = 5;
  RecordAt(0)->Direction = V2{0, 1};
  // A kick is played on release, and the charge collected until then is added to its power.
  RecordAt(0)->Button1 = -1;
  RecordAt(0)->Charge = 0.333f;
  Script({0.5f});
  Game_Match_MatchController_DecideBallHolder(c, 5, 0, nullptr);
  ASSERT_EQ(1u, Kicks().size());
  EXPECT_EQ(game_match::kPlainKick, Kicks()[0].form);
  EXPECT_NEAR(0.5f, Kicks()[0].x, 1e-5f);
  EXPECT_NEAR(15.0f, Kicks()[0].z, 1e-5f);
  EXPECT_NEAR(0.375f + 0.8f, Kicks()[0].power, 1e-5f);
  // Nobody was picked out, so this does not count as a pass for side 1 and no receiver is named.
  EXPECT_EQ(0, Count(c->passCounts, 1));
  EXPECT_EQ(-1, c->receiver);
}

TEST_F(DecisionTest, TheAwkwardStanceCatchesASidewaysFacingOnlyForSideTwo) {
  struct Case {
    int team;
    float facing;
    bool awkward;
  };
  // Side 1 attacks +x and is awkward only when facing is below zero. Side 2 attacks -x and is
  // awkward from zero upwards, so a player facing exactly sideways (x = 0) is penalised on side 2
  // alone.
  const Case cases[] = {{1, -0.5f, true}, {1, 0, false}, {1, 0.5f, false}, {2, -0.5f, false}, {2, 0, true}, {2, 0.5f, true}};
  for (const Case& k : cases) {
    Clear();
    Kicks().clear();
    const int holder = k.team == 1 ? 5 : 16;
    const float x = k.team == 1 ? 30.0f : -30.0f;  // 15 from the goal each attacks
    Place(holder, x, 0);
    BallAt(x, 0.25f, 0);
    c->ballHolder = holder;
    c->possessionTime = 0;
    players[holder]->direction = V2{k.facing, 0};
    players[holder]->shot = 1;
    players[holder]->actionTimer = 0.2f;
    Game_Match_MatchController_DecideBallHolder(c, holder, 0, nullptr);
    ASSERT_EQ(1u, Kicks().size());
    // The distance to goal is 15 in each case, so the drop in power from 0.8 to 0.6 comes from the
    // stance alone.
    EXPECT_NEAR(k.awkward ? 0.6f : 0.8f, Kicks()[0].power, 1e-6f) << k.team << " " << k.facing;
  }
}

// ---------------------------------------------------------------------------------------------------
// Receiving and goalkeeping.

TEST_F(DecisionTest, AKeeperCatchesSlowBallsOrBySkillAndNeverAboveHisReach) {
  struct Case {
    float speed, y, skill;
    std::vector<float> draws;
    int holder;
    bool attempted;
  };
  // The catch and the parry each use a draw, but only when there is something to decide. A speed
  // of 30 is caught without one. At 40 the chance is 0.9 x 0.4 = 0.36, so 0.3 catches and 0.4 does
  // not, and the parry then draws 0.95. At a height of 3.2 the catch is ruled out and one parry
  // draw remains.
  const Case cases[] = {
      {30, 1, 0.5f, {}, 11, true},
      {40, 1, 0.9f, {0.3f}, 11, true},         // 0.3 below 0.9 x 0.4
      {40, 1, 0.9f, {0.4f, 0.95f}, -1, true},  // not caught; the parry misses
      {30, 3.2f, 0.5f, {0.95f}, -1, true},     // too high to catch, a parry attempt
      {30, 3.7f, 0.5f, {}, -1, false},         // above 3.6: nothing
  };
  for (const Case& k : cases) {
    Clear();
    TheDraws().scripted.clear();
    for (float d : k.draws) TheDraws().scripted.push_back(d);
    // Index 2 is side 2, the side of keeper 11: the per-side arrays are read by side number, 1 or
    // 2.
    static_cast<float*>(TravikArrayElements(c->teamSkillB))[2] = k.skill;
    Place(11, 44, 0);
    BallAt(44.5f, k.y, 0);
    ballBody->SetVelocity(Vector3f(10, 0, 0));
    Game_Match_Ball_UpdatePredictedPath(ball, nullptr);
    // The speed being judged is set apart from the body's velocity, so the predicted path is the
    // same for each speed under test.
    ball->horizontalSpeed = k.speed;
    c->receiver = 11;
    c->ballHolder = -1;
    c->keeperDelay = 1;
    // The value 1 serves as a marker: an attempt sets the possession time to 0, even a failed one,
    // and a ball that is out of reach leaves it alone.
    c->possessionTime = 1;
    Game_Match_MatchController_ReceiveBall(c, 11, nullptr);
    EXPECT_EQ(k.holder, c->ballHolder) << k.speed << " " << k.y;
    EXPECT_EQ(k.attempted ? 0.0f : 1.0f, c->possessionTime) << k.speed << " " << k.y;
    // An empty queue proves that the scripted draws were all used. A skipped test would leave one
    // over and shift the draws of whatever comes next.
    EXPECT_TRUE(TheDraws().scripted.empty()) << k.speed << " " << k.y;
  }
}

TEST_F(DecisionTest, AnOutfieldReceiverTakesTheBallInOnlyBelowFourAndAHalf) {
  for (float y : {4.6f, 4.4f}) {
    Clear();
    Place(6, 0, 0);
    players[6]->header = 1;
    BallAt(0.3f, y, 0);
    Game_Match_Ball_UpdatePredictedPath(ball, nullptr);
    c->receiver = 6;
    c->lastKicker = 3;
    c->ballHolder = -1;
    Game_Match_MatchController_ReceiveBall(c, 6, nullptr);
    const bool taken = y < 4.5f;
    EXPECT_EQ(taken ? 6 : -1, c->ballHolder) << y;
    // Taking the ball in turns the last kicker into the last passer and counts a reception for his
    // side. A ball that is too high changes none of the three.
    EXPECT_EQ(taken ? 3 : -1, c->lastPasser) << y;
    EXPECT_EQ(taken ? 1 : 0, Count(c->receptionCounts, 1)) << y;
  }
}

TEST_F(DecisionTest, TheKeepersDiveStartsOnlyWhenTheMeetingPointIsWithinTheFirstTwentyFivePoints) {
  struct Case {
    float ballX;
    bool dives;
  };
  // The ball runs 1 a frame towards the keeper at -44: the first point within 1.25 is 25 (dive from
  // point 24) or 30 (point 29).
  const Case cases[] = {{-20, true}, {-15, false}};
  // At -60 a second and 60 frames a second the ball moves 1 per frame, so the 5 units between the
  // two starts put the meeting point 5 path points later, past the limit.
  for (const Case& k : cases) {
    Clear();
    Place(0, -44, 0);
    BallAt(k.ballX, 0.25f, 0);
    ballBody->SetVelocity(Vector3f(-60, 0, 0));
    Game_Match_Ball_UpdatePredictedPath(ball, nullptr);
    c->receiver = 0;
    // A delay of zero means that his reaction time is over. In both cases he sprints to the
    // meeting point on his line; just the dive depends on how soon the ball arrives.
    c->keeperDelay = 0;
    Game_Match_MatchController_ReceiveBall(c, 0, nullptr);
    EXPECT_EQ(k.dives ? 1 : 0, players[0]->dive) << k.ballX;
    EXPECT_TRUE(players[0]->sprintFlag);
    EXPECT_NEAR(-44.0f, players[0]->target.x, 1e-4f);
  }
}

// ---------------------------------------------------------------------------------------------------
// The loose-ball chase and pressing.

TEST_F(DecisionTest, ALooseBallBeyondTheChaseLineIsChasedByNobodyAndTiesGoToTheLowerIndex) {
  // The two positions lie on either side of the chase line. At 45.8 each side sends one player, 4
  // for side 1 and 16 for side 2. At 46 the targets all stay where the players were placed.
  for (float x : {45.8f, 46.0f}) {
    Clear();
    Place(5, 40, 2);
    Place(4, 40, -2);  // as near as 5: the lower index chases
    Place(16, 42, 3);
    BallAt(x, 0.25f, 0);
    Game_Match_Ball_UpdatePredictedPath(ball, nullptr);
    Game_Match_MatchController_ChaseLooseBall(c, nullptr);
    const bool chased = x < 45.9f;
    EXPECT_EQ(chased ? x : 40.0f, players[4]->target.x) << x;
    EXPECT_EQ(40.0f, players[5]->target.x) << x;
    EXPECT_EQ(chased ? x : 42.0f, players[16]->target.x) << x;
    EXPECT_EQ(chased, players[16]->sprintFlag) << x;
  }
}

TEST_F(DecisionTest, PressingWaitsFiveSecondsAtTheEasiestLevelAndClosesInTwiceAsFastAtTheHardest) {
  struct Case {
    int level;
    float possession;
    bool presses;
    float pressing;
    bool sprint;
  };
  const float dt = 1.0f / 60.0f;
  // One call adds one frame of pressing time at level 0 and two frames at level 3, where the wait
  // for the possession time is gone and the presser sprints.
  const Case cases[] = {{0, 4.9f, false, 0, false}, {0, 5.0f, true, dt, false}, {3, 0, true, 2 * dt, true}};
  for (const Case& k : cases) {
    Clear();
    gameData->MatchLevel = k.level;
    static_cast<float*>(TravikArrayElements(c->teamSkillC))[1] = 1.5f;  // the skill test always passes
    Place(13, 0, 0);
    Place(9, -5, 0);  // 5 goal-side of side 2's holder, who attacks -x
    c->ballHolder = 13;
    c->possessionTime = k.possession;
    Game_Match_MatchController_PressBallHolder(c, nullptr);
    EXPECT_NEAR(k.pressing, players[9]->pressingTime, 1e-6f) << k.level << " " << k.possession;
    EXPECT_EQ(k.sprint, players[9]->sprintFlag) << k.level;
    // The target slides from the presser's place to the holder as pressing time grows to 2.5.
    // After one frame at level 0, f is 1 - 0.0167 / 2.5 = 0.9933 and the target is -4.967; the
    // doubled rate gives -4.933.
    const float f = 1.0f - k.pressing / 2.5f;
    EXPECT_NEAR(k.presses ? -5.0f * f : -5.0f, players[9]->target.x, 1e-5f) << k.level << " " << k.possession;
  }
}

TEST_F(DecisionTest, AHumanDefenderWithoutButtonOneIsNeverMovedAndTheFallbackPressesTheLaterOfEqualDistances) {
  Clear();
  // Side 2 attacks -x, so its holder at 0 has his pursuers ahead of him at negative x. Everyone at
  // x = 30, and 6 and 7 at x = 3, are on the wrong side, which leaves the search for a goal-side
  // presser empty and brings in the fallback.
  for (int i = 1; i <= 10; ++i) Place(i, 30, -20.0f + 2.0f * static_cast<float>(i));  // behind the holder
  Place(6, 3, 4);
  Place(7, 3, -4);
  Place(13, 0, 0);
  c->ballHolder = 13;
  gameData->MatchLevel = 2;
  static_cast<float*>(TravikArrayElements(c->teamSkillC))[1] = 1.5f;
  Game_Match_MatchController_PressBallHolder(c, nullptr);
  // Players 6 and 7 are both exactly 5 away (3, 4, 5), and the later index wins. The chase for a
  // loose ball settles its ties the other way round, so the two comparisons must not be merged.
  EXPECT_GT(players[7]->pressingTime, 0.0f);
  EXPECT_EQ(0.0f, players[6]->pressingTime);
  // A human's defender: not pressing without button 1, and side 1's pressing times are cleared.
  HumanOn(7);
  // A mate gets some pressing time so that the clearing of the whole side can be seen, and player
  // 7's target goes back to his place so that any move would show.
  players[3]->pressingTime = 1;
  players[7]->target = V3{3, 0, -4};
  Game_Match_MatchController_PressBallHolder(c, nullptr);
  EXPECT_EQ(3.0f, players[7]->target.x);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(0.0f, players[i]->pressingTime) << i;
  // With button 1 down the human's player presses as a computer player would.
  RecordAt(0)->Button1 = 2;
  Game_Match_MatchController_PressBallHolder(c, nullptr);
  EXPECT_GT(players[7]->pressingTime, 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Ball contests.

TEST_F(DecisionTest, WinningTheBallFromAHolderNeedsTimeInReachByDifficulty) {
  const int expected[] = {6, 4, 2, 1};
  for (int level = 0; level <= 3; ++level) {
    Clear();
    gameData->MatchLevel = level;
    Place(13, 0, 0);
    Place(5, 0.6f, 0);
    BallAt(0.2f, 0.25f, 0);
    ball->timeSinceKick = 1;
    ball->horizontalSpeed = 0;
    c->ballHolder = c->lastKicker = 13;
    int calls = 0;
    // The cap of 20 ends the loop if the ball is never won; the count then differs from the
    // expected one and the test fails instead of hanging.
    while (c->ballHolder != 5 && calls < 20) {
      Game_Match_MatchController_ContestBall(c, 5, nullptr);
      ++calls;
    }
    EXPECT_EQ(expected[level], calls) << level;
    EXPECT_EQ(5, c->lastKicker);
    // Winning the ball from an opponent is not a reception, so no passer may be left on record.
    EXPECT_EQ(-1, c->lastPasser);
  }
}

TEST_F(DecisionTest, ASlideInTheBoxGivesAPenaltyNineTimesInTenButNeverInTheTutorialOrFiveASide) {
  struct Case {
    float draw;
    bool tutorial, fiveASide;
    float holderZ;
    int awarded;
  };
  // The draw has to be below 0.9, so 0.85 awards and 0.95 does not. The next two rows have a draw
  // that would award, but the tutorial and five-a-side switch it off. In the last row the foul
  // happens at z = 15, outside the box.
  const Case cases[] = {{0.85f, false, false, 0, 1}, {0.95f, false, false, 0, 0}, {0.1f, true, false, 0, 0},
                        {0.1f, false, true, 0, 0}, {0.1f, false, false, 15, 0}};
  for (const Case& k : cases) {
    Clear();
    TheDraws().scripted.clear();
    Script({0.5f, k.draw});  // the holder's evade, then the penalty test
    c->isTutorial = k.tutorial;
    c->isFiveASide = k.fiveASide;
    c->penaltyAwarded = 0;
    Place(13, -35, k.holderZ);
    // The sliding player belongs to side 1 and the holder attacks that side's goal at -x, so x =
    // -35 is in front of the goal being defended.
    Place(5, -35.5f, k.holderZ);
    players[5]->slide = 1;
    players[5]->actionTimer = 0.5f;
    BallAt(-35.2f, 0.25f, k.holderZ);
    ball->timeSinceKick = 1;
    c->ballHolder = c->lastKicker = 13;
    Game_Match_MatchController_ContestBall(c, 5, nullptr);
    EXPECT_EQ(k.awarded, c->penaltyAwarded) << k.draw << " " << k.tutorial << k.fiveASide << " " << k.holderZ;
    EXPECT_EQ(-1, c->ballHolder);  // a slide only knocks the ball loose
  }
}

TEST_F(DecisionTest, AFastBallKnocksOutfieldPlayersOverAndTheKeeperTakesIt) {
  Clear();
  Place(5, 0, 0);
  BallAt(0.3f, 0.25f, 0);
  // The ball comes in at 45. After the knock its z velocity is 2, a fifth of the 10 it had: the
  // player takes most of the pace out of it.
  ballBody->SetVelocity(Vector3f(-45, 0, 10));
  ball->horizontalSpeed = 45;
  ball->timeSinceKick = 0.5f;
  c->lastKicker = 14;
  Game_Match_MatchController_ContestBall(c, 5, nullptr);
  EXPECT_EQ(1, players[5]->fallen);
  EXPECT_EQ(-1, c->ballHolder);
  // The two records part here. The player who was hit is the last toucher, but he did not play the
  // ball, so the last kicker is cleared rather than set to him.
  EXPECT_EQ(5, c->lastToucher);
  EXPECT_EQ(-1, c->lastKicker);
  EXPECT_NEAR(2.0f, ballBody->GetVelocity().z, 1e-4f);
  // The keeper takes a fast ball; one stopped beyond his line comes back to 44.
  Place(11, 45.2f, 0);
  // The ball is past the goal line at 45 when the keeper takes it. It is put back to 44 and
  // stopped, so that he holds it inside the pitch.
  BallAt(45.5f, 0.25f, 0);
  ball->timeSinceKick = 1;
  Game_Match_MatchController_ContestBall(c, 11, nullptr);
  EXPECT_EQ(11, c->ballHolder);
  EXPECT_EQ(44.0f, Game_Match_Ball_GetPositionX(ball, nullptr));
  EXPECT_EQ(0.0f, ballBody->GetVelocity().x);
}

// ---------------------------------------------------------------------------------------------------
// Set pieces: the computer's record 4 carries the restart flow's release of button 1.

TEST_F(DecisionTest, AKickOffGoesToEightOrNineteen) {
  struct Case {
    int team, taker, target;
  };
  for (const Case& k : {Case{1, 9, 8}, Case{2, 20, 19}}) {
    Clear();
    Kicks().clear();
    Place(k.target, -5, 3);
    c->kickOffTeam = k.team;
    c->ballHolder = k.taker;
    RecordAt(4)->Button1 = -1;
    // The step runs for all 22 players, as in a frame, and there must still be exactly one kick.
    // The restart is closed by setting the team back to 0.
    for (int i = 0; i < 22; ++i) Game_Match_MatchController_UpdateSetPiece(c, i, nullptr);
    ASSERT_EQ(1u, Kicks().size());
    EXPECT_EQ(-5.0f, Kicks()[0].x);
    EXPECT_EQ(3.0f, Kicks()[0].z);
    EXPECT_EQ(1.0f, Kicks()[0].power);
    EXPECT_EQ(k.target, c->receiver);
    EXPECT_EQ(k.taker, c->lastKicker);
    EXPECT_EQ(0, c->kickOffTeam);
    EXPECT_EQ(1, Count(c->passCounts, k.team));
  }
}

TEST_F(DecisionTest, AGoalKickWaitsUntilTheTakerIsWithinHalfAUnitAlongThePitch) {
  // The taker is at -44, so the ball is 0.6 away in the first case and 0.4 in the second. In the
  // first he keeps walking to it and the goal kick stays pending, even though the button is
  // already released.
  for (float ballX : {-43.4f, -43.6f}) {
    Clear();
    Kicks().clear();
    Place(0, -44, 0);
    players[0]->position.z = 5;  // far across: only x counts
    BallAt(ballX, 0.25f, 0);
    c->goalKickTeam = 1;
    c->ballHolder = 0;
    c->kickButton = 0;
    RecordAt(4)->Button1 = -1;
    Game_Match_MatchController_UpdateSetPiece(c, 0, nullptr);
    const bool kicked = ballX < -43.5f;
    EXPECT_EQ(kicked ? 1u : 0u, Kicks().size()) << ballX;
    EXPECT_EQ(kicked ? 0 : 1, c->goalKickTeam) << ballX;
    EXPECT_EQ(ballX, players[0]->target.x);
  }
}

TEST_F(DecisionTest, ACornerCrossGoesToTheAttackerBeyondThirtyNearestTheMiddle) {
  struct Case {
    bool attackers;
    int target, form;
  };
  // Player 7 is the most central but stands at 29, not beyond 30. Of the others, 6 and 8 are 3
  // from the middle and 5 is 6 from it, so 6 gets the cross. In the second case player 5 at
  // exactly 30 does not count either, and a chip is played with the taker himself as receiver.
  for (const Case& k : {Case{true, 6, game_match::kCrossKick}, Case{false, 9, game_match::kChipKick}}) {
    Clear();
    Kicks().clear();
    Place(9, 45, 25);
    BallAt(45, 0.25f, 25);
    Place(5, k.attackers ? 35.0f : 30.0f, 6);
    Place(6, k.attackers ? 31.0f : 29.0f, -3);
    Place(7, 29, 0);
    Place(8, k.attackers ? 40.0f : 20.0f, 3);  // as central as 6: the earlier index keeps it
    c->cornerKind = 10;
    c->ballHolder = 9;
    c->kickButton = 0;
    c->crossFlag = false;
    RecordAt(4)->Button2 = -1;  // the cross chance
    Game_Match_MatchController_UpdateSetPiece(c, 9, nullptr);
    ASSERT_EQ(1u, Kicks().size());
    EXPECT_EQ(k.form, Kicks()[0].form);
    EXPECT_EQ(k.target, c->receiver);
    EXPECT_EQ(1, Count(c->cornerCounts, 1));
    EXPECT_EQ(0, c->cornerKind);
  }
}

TEST_F(DecisionTest, TheComputersThrowInAllowsHalfAUnitMoreWithEachDraw) {
  Clear();
  Place(3, 0, -25);
  BallAt(0, 0.25f, -25);
  Place(5, 0, -3);    // 22 away: beyond 20.5 and 21
  Place(6, 0, -4.2f); // 20.8: beyond 20.5, within 21
  c->throwInKind = 20;
  c->ballHolder = 3;
  RecordAt(4)->Button1 = -1;
  // The reach starts at 20.5. Drawing the taker costs nothing, drawing player 5 at 22 raises it to
  // 21, and player 6 at 20.8 then fits. Widening the reach lets the search succeed when nobody is
  // close.
  Script({0.25f, 0.45f, 0.55f});  // 3 (the taker: drawn again, no step), 5, then 6
  Game_Match_MatchController_UpdateSetPiece(c, 3, nullptr);
  EXPECT_EQ(6, c->kickTargetIndex);
  EXPECT_TRUE(TheDraws().scripted.empty());
  EXPECT_EQ(0.0f, c->kickTarget.x);
  EXPECT_NEAR(-4.2f, c->kickTarget.y, 1e-6f);
  // The taker is sent one unit behind the ball, outside the line at -25, and starts the throwing
  // motion. The ball does not leave until that motion reaches state 2.
  EXPECT_EQ(-26.0f, players[3]->target.z);
  EXPECT_EQ(1, players[3]->throwState);
  // The throw leaves at the release point and comes into play inside the line.
  players[3]->throwState = 2;
  Game_Match_MatchController_UpdateSetPiece(c, 3, nullptr);
  // The kind moves from 20 to 24 while the ball is in the air, so the throw is still a set piece
  // but cannot be taken twice.
  EXPECT_EQ(24, c->throwInKind);
  EXPECT_EQ(6, c->receiver);
  players[3]->throwState = 0;
  BallAt(0, 0.25f, -24);
  // The step of an uninvolved player is enough to notice that the ball is back inside the line and
  // to end the throw-in.
  Game_Match_MatchController_UpdateSetPiece(c, 7, nullptr);
  EXPECT_EQ(0, c->throwInKind);
  EXPECT_EQ(0, c->kickButton);
}

TEST_F(DecisionTest, AnAimlessThrowInGoesOneAndAHalfTowardsTheCentreLine) {
  Clear();
  // All mates go to z = 20, 45 across from the thrower, which leaves no one to aim at. Player 3 is
  // in this loop too, so his real place has to be set after it.
  for (int i = 1; i <= 10; ++i) Place(i, -40.0f + 8.0f * static_cast<float>(i), 20);  // out of reach
  HumanOn(3);
  Place(3, 4, -25);
  BallAt(4, 0.25f, -25);
  c->throwInKind = 20;
  c->ballHolder = 3;
  RecordAt(0)->Button1 = -1;
  Game_Match_MatchController_UpdateSetPiece(c, 3, nullptr);
  EXPECT_EQ(-1, c->kickTargetIndex);
  EXPECT_EQ(4.0f, c->kickTarget.x);
  // The y of the kick target is the pitch's z: -25 + 1.5 = -23.5, with x unchanged. A throw
  // without a target still brings the ball into play.
  EXPECT_NEAR(-23.5f, c->kickTarget.y, 1e-5f);
}

TEST_F(DecisionTest, TheComputerKeeperStaysCentralOnlyForAWeakCentralPlainPenalty) {
  struct Case {
    int button;
    float stickY;
    float dive;
  };
  // The human taker's power is 0.7 with no charge; a zero draw on the aim keeps it central.
  const Case cases[] = {{1, 0, 0}, {2, 0, 1.875f}, {1, 0.2f, 1.875f}};
  for (const Case& k : cases) {
    Clear();
    Kicks().clear();
    HumanOn(9);
    Place(9, 33, 0);
    BallAt(33, 0.25f, 0);
    Place(11, 45, 0);
    c->penaltyTeam = 1;
    c->penaltyPhase = 1;
    c->ballHolder = 9;
    c->restartTimer = 1;
    c->kickButton = 0;
    RecordAt(0)->Button1 = k.button == 1 ? -1 : 0;
    RecordAt(0)->Button2 = k.button == 2 ? -1 : 0;
    RecordAt(0)->Direction = V2{0, k.stickY};
    TheDraws().scripted.clear();
    // The order of the draws matters: 0.5 is the middle of the aim's spread and adds nothing, and
    // the next two belong to the keeper.
    Script({0.5f, 0.0f, 0.9f});  // the aim's spread 0, the keeper's reach r and side s
    Game_Match_MatchController_UpdateSetPiece(c, 9, nullptr);
    ASSERT_EQ(1u, Kicks().size());
    EXPECT_NEAR(0.7f, Kicks()[0].power, 1e-6f);
    EXPECT_NEAR(k.dive, players[11]->target.z, 1e-5f) << k.button << " " << k.stickY;
    // The dive state is set even when he stays in the middle; only the target tells the cases
    // apart.
    EXPECT_EQ(1, players[11]->dive);
    EXPECT_EQ(2, c->penaltyPhase);
    EXPECT_EQ(1, Count(c->penaltyCounts, 1));
  }
  // A human keeper dives by his own stick only.
  Clear();
  HumanOn(9);
  // Slot 1 now plays for side 2 and steers its keeper, so the draws no longer choose the side. His
  // stick of 0.6 gives 2.25, which is 3.75 per unit of stick.
  Slot(1) = 2;
  Controlled(1) = 11;
  RecordAt(1)->Direction = V2{0, 0.6f};
  Place(9, 33, 0);
  BallAt(33, 0.25f, 0);
  c->penaltyPhase = 1;
  c->ballHolder = 9;
  c->kickButton = 0;
  RecordAt(0)->Button1 = -1;
  Game_Match_MatchController_UpdateSetPiece(c, 9, nullptr);
  EXPECT_NEAR(2.25f, players[11]->target.z, 1e-5f);
}

TEST_F(StretchTest, TheHoldersStepsMatchTheIndependentModelOverAStretchOfPlay) {
  // The status starts at -1, so a model run that never reports back fails the check on 0 instead
  // of passing unnoticed.
  int steps = 0, status = -1;
  const std::string output = PlayAndModel({3, 1, 2, 0}, 3600, steps, status);
  // Agreement means little if hardly anything was compared. These two checks demand a real number
  // of holder's steps and at least one pass before the result counts.
  EXPECT_GT(steps, 200);
  EXPECT_GT(Count(c->passCounts, 1) + Count(c->passCounts, 2), 0);
  EXPECT_EQ(0, status) << output;
  std::printf("%s", output.c_str());
}

// ---------------------------------------------------------------------------------------------------
// The skill challenge: two practice panels of three start points each; only player 9 takes part.

class ChallengeTest : public DecisionTest {
 protected:
  // Builds the challenge from the bottom up: the arrays and state that the controller reads, then
  // the two panels with their start points, and the controller's own set-up last, because it picks
  // its first panel and ball from what is already there.
  void SetUp() override {
    DecisionTest::SetUp();
    Clear();
    for (int i = 0; i < 22; ++i) players[i]->active = i == 9;
    c->scoredFlags = travik_array_new(Corlib("Boolean"), 3);
    c->score = Ints(3, 0);
    c->practiceRun = 0;
    c->messageState = 1;
    c->isSkillChallenge = true;
    GameObject& parent = scripts.Object("PracticePanels");
    Game_Match_PracticePanel_o* panels[2];
    for (int k = 0; k < 2; ++k) {
      GameObject& panel = scripts.Object("Panel", &parent);
      // The start points are at x = 32, 34 and 36, in the order in which they are played, with z =
      // 0 for the first panel and 5 for the second.
      for (int n = 1; n <= 3; ++n) scripts.Object(("Target" + std::to_string(n)).c_str(), &panel, Vector3f(30.0f + 2.0f * n, 0.25f, k * 5.0f));
      panels[k] = scripts.Attach<Game_Match_PracticePanel_o>(panel, "Game.Match", "PracticePanel");
      panels[k]->practiceEnabled = k == 0;
    }
    // The panels form a chain through next, and the controller follows it when a panel is
    // finished. Only the first one starts enabled.
    panels[0]->next = panels[1];
    parent.Activate();
    Game_Match_MatchController_SetupSkillChallenge(c, nullptr);
    first = panels[0];
    second = panels[1];
  }
  float Elapsed() { return Globals()->elapsedTime; }
  Game_Match_MatchGlobals_StaticFields* Globals() {
    TravikClass* klass = scripts.Class("Game.Match", "MatchGlobals");
    // The clock is a static field of the managed class and not part of the controller, so the
    // tests set it themselves before they measure it.
    return static_cast<Game_Match_MatchGlobals_StaticFields*>(klass->staticFields);
  }
  // Returns a reference into the managed array, so assigning to it changes the flag that the
  // controller reads.
  bool& Scored(int b) { return static_cast<bool*>(TravikArrayElements(c->scoredFlags))[b]; }
  Game_Match_Ball_o* ChallengeBall(int b) { return static_cast<Game_Match_Ball_o**>(TravikArrayElements(c->practiceBalls))[b]; }
  Game_Match_PracticePanel_o* first = nullptr;
  Game_Match_PracticePanel_o* second = nullptr;
};

TEST_F(ChallengeTest, TheSetUpPutsTheBallAtTheFirstStartPointAndTheClockWaitsForTheFirstTouch) {
  EXPECT_EQ(first, c->currentPracticePanel);
  EXPECT_EQ(1, c->practiceRun);
  // The match ball doubles as the first of the challenge's balls, and the others are separate
  // objects with shadows of their own. If they shared a shadow, a moved ball would drag another's
  // shadow along.
  EXPECT_EQ(ball, ChallengeBall(0));
  EXPECT_NE(ball, ChallengeBall(1));
  EXPECT_NE(ChallengeBall(1)->shadowA, ball->shadowA);
  EXPECT_EQ(32.0f, Game_Match_Ball_GetPositionX(ball, nullptr));
  EXPECT_EQ(10.0f, players[9]->position.x);
  // Players who take no part are parked far off the pitch, where they cannot get near a ball.
  EXPECT_EQ(-100.0f, players[3]->position.z);
  Globals()->elapsedTime = 0;
  // Half a second of frames goes by without a touch and the clock stays at 0. The frame of the
  // first touch only changes the state; counting begins with the frame after it.
  for (int frame = 0; frame < 30; ++frame) Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
  EXPECT_EQ(0.0f, Elapsed());
  c->ballHolder = 9;
  Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
  EXPECT_EQ(1, c->challengeState);
  EXPECT_EQ(0.0f, Elapsed());
  Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
  EXPECT_NEAR(1.0f, Elapsed(), 1e-5f);  // one frame: a sixtieth of a second in 1/3600 units of a minute
}

TEST_F(ChallengeTest, MissesAddFiveSecondsEachWhenThePanelsBallsArePlayed) {
  struct Case {
    bool scored[3];
    float added;
  };
  // The clock counts sixtieths of a second, so five seconds are 5 x 60 = 300. Three misses add
  // 900, one miss adds 300, and a full score adds nothing.
  const Case cases[] = {{{false, false, false}, 15 * 60.0f}, {{true, false, true}, 5 * 60.0f}, {{true, true, true}, 0}};
  for (const Case& k : cases) {
    // The case before has moved on to the second panel, so each case goes back to the first and
    // starts its run again.
    c->currentPracticePanel = first;
    Game_Match_MatchController_StartPracticeRun(c, first, nullptr);
    for (int b = 0; b < 3; ++b) Scored(b) = k.scored[b];
    c->practiceRunValue = 3;  // every start point played
    c->challengeState = 2;
    c->restartTimer = 2.1f;
    // With the challenge not running, the frame itself adds no time, and the whole difference from
    // 100 is the penalty for the misses.
    c->challengeRunning = false;
    Globals()->elapsedTime = 100;
    Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
    EXPECT_NEAR(100 + k.added, Elapsed(), 1e-3f) << k.added;
    EXPECT_EQ(second, c->currentPracticePanel);
    EXPECT_EQ(0, c->challengeState);
    EXPECT_EQ(0, c->practiceRunValue);
  }
}

TEST_F(ChallengeTest, ABallInTheGoalCountsOnce) {
  // The ball is put at x = 46, behind the goal line, and stays there for 20 frames. The score must
  // still be 1, and the flag must be set for this ball and not for the first.
  Game_Match_Ball_ResetAt(ChallengeBall(1), 46, 0.25f, 0, nullptr);
  for (int frame = 0; frame < 20; ++frame) Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
  EXPECT_EQ(1, Count(c->score, 1));
  EXPECT_TRUE(Scored(1));
  EXPECT_FALSE(Scored(0));
}

TEST_F(ChallengeTest, AKickedBallIsTakenOverByTheNextBallWhileTheMatchBallWaitsAtTheNextStart) {
  c->ballHolder = 9;
  Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
  // The kick is imitated by giving the body a speed and then taking the holder away, which the
  // controller reads as the ball having been played.
  ballBody->SetVelocity(Vector3f(20, 0, 0));
  c->ballHolder = -1;
  c->restartTimer = 0.3f;
  Game_Match_MatchController_UpdateSkillChallenge(c, nullptr);
  EXPECT_EQ(2, c->challengeState);
  EXPECT_EQ(1, c->practiceRunValue);
  // The two balls swap roles: ball 1 appears at 32 with the speed of 20 and flies on in place of
  // the kicked one, while the match ball, the one that players act on, is already at the second
  // start point, 34. The next attempt need not wait for the first to end.
  EXPECT_EQ(34.0f, Game_Match_Ball_GetPositionX(ball, nullptr));
  EXPECT_EQ(32.0f, Game_Match_Ball_GetPositionX(ChallengeBall(1), nullptr));
  EXPECT_EQ(20.0f, Game_Match_Ball_GetVelocityX(ChallengeBall(1), nullptr));
}

}  // namespace
