// One frame of the 22 players' decision steps (each player's open-play step and ball contest, then the
// pressing of the holder), ours on the managed players against a native form of the same steps written
// apart over plain structs (aim: at most 1.5 times), from the same states of a stretch of computer play
// and the same draws. The states are frames without an event (no kick, tackle, change of possession or
// sound), the common frame of open play; before timing, the native form must leave every player and the
// generator exactly as ours does. The managed heap's and the C heap's bytes over the timed frames are
// printed as well (aim: none).
#include <malloc.h>

#include <cstring>

#include "DecisionWorld.h"
#include "RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"
#include "Runtime/Mono/Bindings/TimeBindings.h"

namespace {

using namespace decision_test;

// Prepare stops collecting at this many, both benchmarks register one argument per state, and main
// demands exactly this many ratios.
constexpr int kStates = 8;

// ---------------------------------------------------------------------------------------------------
// The native form.

struct NPlayer {
  // Native fills this struct from one positional brace list, so a field moved here must be moved
  // there too. The dz field receives the y component of the managed player's direction.
  float x, z, tx, tz, hx, hz, dx, dz;
  int team, role;
  bool active, sprint;
  int fallen, gettingUp, evade, dive, pass, shot, throwState, header, headerJump, slide, moving;
  float speed, actionTimer, positioningTimer, pressingTime, nearBallTime;
  bool CanAct() const {
    // The test for who may press or slide. It does not look at gettingUp or throwState; NFrame has
    // its own, different test for who may contest.
    return fallen == 0 && header == 0 && headerJump == 0 && pass == 0 && shot == 0 && evade == 0 && slide == 0 && dive == 0 && active;
  }
};

// Everything a frame reads or writes sits here by value, apart from the two borrowed tables, so
// plain assignment resets a run.
struct NMatch {
  NPlayer p[22];
  float bx, by, bz, hs, tsk;
  float pathX[60], pathZ[60];
  int holder, receiver, lastKicker, side, level;
  float possession, cooldown, touchPhase, dt;
  float skill[3], skillC[3];
  int penaltyCounts[3];
  // Borrowed from the controller's managed array, not owned, so copying an NMatch copies only the
  // pointer. The steps pointer is shared in the same way.
  const float* table;
  GlobalRandomState rng;
  // Set where ours would go on to a kick, tackle or sound. The native form does not carry that
  // action out; Eventless discards such states.
  bool eventful;
  const int32_t* steps;
  int stepCount;
};

// The draw weights lo, not hi: a draw of 0.25 over 0 to 1 gives 0.75. Each call advances the
// generator, so the number and order of calls have to match ours.
float NRange(NMatch& m, float lo, float hi) {
  const float f = RandomFloatDraw(m.rng);
  return f * lo + (1.0f - f) * hi;
}
float NValue(NMatch& m) { return RandomFloatDraw(m.rng); }
// Looks the distance up in a 450 by 450 table indexed by tenths of a unit, truncated. Offsets of
// 3.27 and 1.04 give i = 32 and j = 10, cell 14410. Nearby positions can therefore tie exactly.
float NDist(const NMatch& m, float x1, float z1, float x2, float z2) {
  int i = game_match::TruncateSaturating(std::fabs(x1 - x2) * 10.0f), j = game_match::TruncateSaturating(std::fabs(z1 - z2) * 10.0f);
  if (i > 449) i = 449;
  if (j > 449) j = 449;
  // From 44.9 units apart in x, every z offset reads the same last cell.
  if (i == 449) j = 449;
  return m.table[i * 450 + j];
}
float NBetween(const NMatch& m, int a, int b) { return NDist(m, m.p[a].x, m.p[a].z, m.p[b].x, m.p[b].z); }
// Multiplying x by this sign puts both teams in one forward-positive frame, so each threshold is
// written once. Multiplying again turns a result back to pitch x.
float NSign(const NMatch& m, int team) { return static_cast<float>(team == 2 ? m.side : -m.side); }
// Team 2 holds slots 11 to 21 and the other team 0 to 10. Callers pass the opposite team number to
// get the opponents' first slot.
int NBase(int team) { return team == 2 ? 11 : 0; }

void NOffBall(NMatch& m, int i) {
  NPlayer& p = m.p[i];
  if (m.holder == -1 || m.p[m.holder].team == p.team) p.pressingTime = 0;
  if (p.role == 1) {
    if (p.positioningTimer > 0.15f) {
      // The interval is subtracted rather than the timer cleared, so the remainder carries over:
      // 0.17 becomes 0.02.
      p.positioningTimer -= 0.15f;
      if (p.dive == 0 && p.gettingUp == 0) {
        // The z target takes one of three values. With the ball at x = 40 and z = 8 it is 5 * 0.6
        // = 3; with the ball within 5 units of the middle it is 0.
        const float f = std::fabs(m.bx) > 37.5f ? 0.6f : 0.3f;
        p.tx = p.hx;
        p.tz = m.bz > 5.0f ? 5.0f * f : (m.bz < -5.0f ? -5.0f * f : 0.0f);
      }
    }
    return;
  }
  if (!(p.positioningTimer > 0.3f)) return;
  p.positioningTimer -= 0.3f;
  p.sprint = false;
  // Drawn before it is known whether a last kicker exists; moving it inside that test would shift
  // every later draw.
  const float r = NRange(m, 0, 1) * 5.0f;
  const float s = NSign(m, p.team);
  // Row 0 applies when the player's own team kicked last, row 1 otherwise. The columns are roles 2
  // to 4.
  static const float bottoms[2][3] = {{-30, -15, -5}, {-30, -20, -10}}, tops[2][3] = {{0, 15, 25}, {-20, -5, 5}};
  const int line = p.role - 2;
  if (m.lastKicker != -1) {
    const bool attacking = m.p[m.lastKicker].team == p.team;
    const float bottom = bottoms[attacking ? 0 : 1][line], top = tops[attacking ? 0 : 1][line];
    const float offset = attacking ? r + 5.0f * static_cast<float>(line) : -r;
    // For role 3 attacking with s = 1, x = 10, ball x = 20 and r = 2, the offset is 7 and w = 10 +
    // 30 + 7 = 47. That is above the top of 15, so w becomes 15 + 7 = 22. The offset is added
    // after the cap, so players do not all stop on one line.
    float w = s * p.x + (s * m.bx / 20.0f) * (top - bottom) + offset;
    if (w > top) w = top + offset;
    if (w < bottom) w = bottom + offset;
    const float t = s * p.tx;
    // A lopsided dead band: when attacking, a target from 5 behind w to 20 ahead of it is kept,
    // and when defending the two margins swap. It stops the target from changing on each tick.
    if (attacking ? (t < w - 5.0f || t > w + 20.0f) : (t < w - 20.0f || t > w + 5.0f)) p.tx = s * w;
  }
  if (p.role == 4) {
    // The limit for role 4 is the most forward of the four opponents after their first slot, never
    // less than the halfway line. A teammate who kicked last from further forward raises it.
    const int o = NBase(p.team == 2 ? 1 : 2);
    float l = 0;
    for (int k = o + 1; k <= o + 4; ++k)
      if (s * m.p[k].x > l) l = s * m.p[k].x;
    // A loose ball beyond the limit lifts it altogether.
    if (m.holder == -1 && s * m.bx > l) l = 999.0f;
    if (m.lastKicker != -1 && m.p[m.lastKicker].team == p.team && s * m.p[m.lastKicker].x > l) l = s * m.p[m.lastKicker].x;
    // Stops half a unit short: a limit of 22 gives 21.5.
    if (s * p.tx > l) p.tx = s * (l - 0.5f);
  }
  float wz;
  if (NDist(m, p.x, p.z, m.bx, m.bz) < 20.0f) {
    // Near the ball, the player drifts by 0.3 of the ball's z, so a ball at z = 10 moves him by 3,
    // held within 7.5 of his home. No draw is made on this path, unlike the far one.
    wz = p.z + m.bz / 50.0f * 15.0f;
    wz = wz < p.hz - 7.5f ? p.hz - 7.5f : (wz > p.hz + 7.5f ? p.hz + 7.5f : wz);
  } else {
    wz = p.hz + NRange(m, -1, 1) * 2.5f;
  }
  // Changes of 2.5 or less are dropped, so small shifts do not make the player jitter.
  if (std::fabs(wz - p.tz) > 2.5f) p.tz = wz;
}

// Advances the holder's clocks and either picks his next dribble target or returns a non-zero
// request. NFrame tests only for non-zero, which rules the frame out as eventful.
int NMove(NMatch& m, int i) {
  NPlayer& h = m.p[i];
  const float s = NSign(m, h.team);
  int request = 0;
  if (h.header == 0 && h.shot == 0) {
    m.possession += m.dt;
    h.sprint = true;
    m.cooldown -= m.dt;
    const float r1 = NRange(m, 0, 1);
    // This sets how far forward request 2 starts: the test below needs u above (r2 + n) * 5, which
    // is 17.5 to 22.5 with 3.5 and 25 to 30 with 5. Higher skill makes the nearer range likelier.
    const float n = r1 <= m.skill[h.team] * 0.25f ? 3.5f : 5.0f;
    const float r2 = NRange(m, 0, 1);
    const float u = s * h.x, z = h.z;
    const bool ready = m.cooldown <= 0.0f;
    if (h.role == 1) {
      if (m.possession > 1.5f || std::fabs(u) < 40.0f) request = NValue(m) < 0.5f ? 1 : 2;
    } else if (u < 42.5f && u > (r2 + n) * 5.0f && ready && std::fabs(z) < 15.0f) {
      request = 2;
    } else if (ready && m.possession > NRange(m, 0, 1) * static_cast<float>(h.role)) {
      // The draw in the condition happens only when the cooldown is out and the test before it
      // failed. It lets role 4 wait up to 4 seconds and role 2 up to 2. If the request stays 0,
      // the old target stands.
      request = u >= 35.0f && std::fabs(z) > 15.0f ? 1 : 0;
      for (int k = NBase(h.team); k < NBase(h.team) + 11; ++k)
        if (k != i && m.p[k].active && s * m.p[k].x > u) request = 1;
    } else if (ready && u > 30.0f) {
      request = 1;
    } else if (ready) {
      // Limits the step search to about three times a second.
      m.cooldown = 0.333f;
      int a[17], b[17];
      for (int k = 0; k < m.stepCount; ++k) a[k] = m.steps[2 * k], b[k] = m.steps[2 * k + 1];
      const bool turned = u > 25.0f;
      const float theta = z > 0.0f ? -0.5f : 0.5f;
      if (turned)
        for (int k = 0; k < m.stepCount; ++k) {
          // Both results need the values from before the turn, and a[k] is overwritten first. With
          // theta at -0.5, the step 20, 0 becomes 17, -9 after truncation.
          const float fa = static_cast<float>(a[k]), fb = static_cast<float>(b[k]);
          a[k] = game_match::TruncateSaturating(fa * std::cos(theta) + fb * std::sin(theta));
          b[k] = game_match::TruncateSaturating(fb * std::cos(theta) + fa * std::sin(theta));
        }
      // Leans the side steps towards the current heading. With dz = 1 the shift is 1 normally and
      // 4 when turned, after truncation.
      const int shift = game_match::TruncateSaturating(h.dz * 5.0f * (turned ? std::cos(theta) : 0.25f));
      for (int k = 0; k < m.stepCount; ++k) b[k] = z > 0.0f ? shift - b[k] : b[k] + shift;
      const bool advanced = (u > 10.0f && h.role == 2) || (u > 20.0f && h.role == 3) || (u > 35.0f && h.role == 4);
      // The fallback: if every candidate below is rejected, the holder asks to release the ball
      // instead of dribbling.
      request = 1;
      const int o = NBase(h.team == 2 ? 1 : 2);
      for (int k = 0; k < m.stepCount; ++k) {
        // Past his role's line the holder gives up the longest forward steps.
        if (advanced && a[k] >= 18) continue;
        // The point tested lies 0.165 units out per step unit, while the target set below lies
        // 0.25 out. A step of 20 is tested at 3.3 and aimed at 5.
        const float fu = u + static_cast<float>(a[k]) * 5.0f * 0.033f, fz = z + static_cast<float>(b[k]) * 5.0f * 0.033f;
        if (std::fabs(fu) > 42.5f || std::fabs(fz) > 22.5f) continue;
        float threat = 9999.0f;
        for (int q = o; q < o + 11; ++q) {
          const float d = NDist(m, fu, fz, s * m.p[q].x, m.p[q].z);
          // Only opponents nearer to the tested point than to the holder count, so a step away
          // from a close opponent is not held against him. With none, the threat stays at 9999 and
          // the step passes.
          if (NBetween(m, i, q) > d && d < threat) threat = d;
        }
        if (!(threat > 3.5f)) continue;
        float j = 0;
        if (m.level != 0) {
          // Finds the nearest opponent on each side, within 2.5 units ahead, and swerves away from
          // the closer one. Equal distances give no swerve.
          float above = 9999.0f, below = 9999.0f;
          for (int q = o + 1; q <= o + 10; ++q) {
            const float f = s * m.p[q].x;
            if (!(f > u && f < u + 2.5f)) continue;
            const float d = z - m.p[q].z;
            if (d < 0.0f && -d < above) above = -d;
            if (d > 0.0f && d < below) below = d;
          }
          if (above < below && above < 5.0f) j = -5.0f;
          else if (below < above && below < 5.0f) j = 5.0f;
          // The swerve of 5 becomes 2.5 at level 1 and 3.75 at level 2.
          if (m.level == 1) j *= 0.5f;
          else if (m.level == 2) j *= 0.75f;
        }
        // The first candidate to pass wins, so the order of the step table is an order of
        // preference.
        h.tx = h.x + static_cast<float>(game_match::TruncateSaturating(static_cast<float>(a[k]) * s)) * 5.0f * 0.05f;
        h.tz = z + j + static_cast<float>(b[k]) * 5.0f * 0.05f;
        request = 0;
        break;
      }
    }
  }
  // A role 1 holder never reaches the step search, so his forward target is set here.
  if (h.role == 1 && h.dive == 0 && m.cooldown < 0.0f) h.tx = h.x + s * 5.0f, h.tz = h.z;
  if (h.header != 0) m.touchPhase = 1.5707964f;
  else {
    if (m.touchPhase > 3.14159265f && h.moving != 0) m.eventful = true;  // the touch sound
    if (m.touchPhase <= 3.14159265f) m.touchPhase += m.dt * 10.0f;
  }
  return request;
}

// Samples each fifth point of the predicted path and sends the player to the point just before the
// first one in the goal mouth: a hit at 20 targets point 19. A hit at 0 ends the search without a
// new target.
void NWatch(NMatch& m, int i) {
  for (int k = 0; k < 60; k += 5)
    if (std::fabs(m.pathX[k]) > 45.0f && std::fabs(m.pathZ[k]) < 4.5f) {
      if (k >= 5) m.p[i].tx = m.pathX[k - 1], m.p[i].tz = m.pathZ[k - 1];
      return;
    }
}

void NChallenge(NMatch& m, int i) {
  if (m.holder == -1) return;
  NPlayer& p = m.p[i];
  if (p.role == 1) return;  // a computer keeper's record presses nothing
  // With a skill value of 1, about 3 calls in 100 get past this draw. The second draw happens only
  // after it.
  if (!(NRange(m, 0, 1) < m.skillC[p.team] / 33.3f)) return;
  const float r = NRange(m, 0, 1);
  if (m.level == 0 || (m.level == 1 && r < 0.33f)) return;
  // Each counted penalty raises the bar near the ends of the pitch: with one, r must reach 0.9.
  if (std::fabs(p.x) > 30.0f && r < 0.8f + 0.1f * static_cast<float>(m.penaltyCounts[p.team])) return;
  const float d = NBetween(m, i, m.holder);
  if (p.CanAct() && d > 2.5f && d < 3.2f && m.by < 2.7f) m.eventful = true;  // a slide
}

void NContest(NMatch& m, int i) {
  NPlayer& p = m.p[i];
  if (i == m.holder || (m.holder != -1 && m.p[m.holder].team == p.team)) return;
  if (m.tsk <= 0.25f && m.hs < 40.0f) return;
  float reach = 1.0f;
  // A player waiting at his target gains reach as possession goes on, 3 units after 4 seconds.
  // This affects only nearBallTime; the contest itself keeps the fixed distance of 1.
  if (NDist(m, p.x, p.z, p.tx, p.tz) < 0.5f && m.possession > 2.0f) reach = 1.0f + m.possession * 0.5f;
  const float toBall = NDist(m, p.x, p.z, m.bx, m.bz);
  if (toBall > reach) {
    if (p.nearBallTime > 0.0f) p.nearBallTime -= m.dt;
  } else {
    p.nearBallTime += m.dt;
  }
  // A player away from both ball and holder can at most try a slide; one close to the holder goes
  // on to the checks below.
  if (toBall > 1.0f) {
    if (m.holder == -1) return;
    if (NBetween(m, m.holder, i) > 1.0f) {
      NChallenge(m, i);
      return;
    }
  }
  if (m.by >= 3.375f) {
    NChallenge(m, i);
    return;
  }
  if (m.holder != -1 && m.p[m.holder].role == 1 && std::fabs(m.p[m.holder].x) >= 35.0f && m.possession < 5.0f) return;
  if (m.lastKicker != -1 && m.p[m.lastKicker].role == 1 && m.tsk < 1.0f) return;
  // A reaction delay for a player who is not pressing: he must have been near the ball for 0.1
  // seconds at level 0, and 0.0333 at level 2.
  if (m.holder != -1 && m.hs < 40.0f && p.slide == 0 && p.pressingTime == 0.0f && p.nearBallTime < static_cast<float>(3 - m.level) * 0.0333f)
    return;
  m.eventful = true;
}

// Picks one opponent to close the holder down and moves his target. The holder index must be
// valid, which NFrame checks.
void NPress(NMatch& m) {
  NPlayer& h = m.p[m.holder];
  h.pressingTime = 0;
  if (h.role == 1 && std::fabs(h.x) > 35.0f && m.possession < 5.0f) return;
  const float s = NSign(m, h.team), u = s * h.x;
  const int base = NBase(h.team == 2 ? 1 : 2);
  const bool keeper = std::fabs(u) > 37.5f && std::fabs(h.z) < 5.75f && h.role != 1;
  int best = -1;
  float bestD = 999.0f;
  // First choice is the nearest opponent level with the holder or up to 15 units ahead. The strict
  // comparison lets the lowest slot win a tie.
  for (int k = keeper ? base : base + 1; k <= base + 10; ++k) {
    const float f = s * m.p[k].x;
    if (!m.p[k].CanAct() || f < u || f > u + 15.0f) continue;
    const float d = NBetween(m, k, m.holder);
    if (d < bestD) bestD = d, best = k;
  }
  if (best == -1) {
    bestD = 999.0f;
    for (int k = keeper ? base : base + 1; k <= base + 10; ++k) {
      if (!m.p[k].CanAct()) continue;
      const float d = NBetween(m, k, m.holder);
      // The wider search accepts equal distances, so here the highest slot wins a tie. Table
      // distances do tie, so the two comparisons must stay different.
      if (d <= bestD) bestD = d, best = k;
    }
  }
  if (best == -1) return;
  NPlayer& d = m.p[best];
  // A player already pressing carries on without a draw. A new choice first clears everyone's
  // pressing time, then must pass the level and skill tests unless his role is 1.
  if (!(d.pressingTime > 0.0f)) {
    for (NPlayer& q : m.p) q.pressingTime = 0;
    if (d.role != 1) {
      bool allowed = true;
      if (m.level == 0) allowed = m.possession >= 5.0f;
      else if (m.level == 1) allowed = NRange(m, 0, 1) >= 0.5f;
      // When the level test fails, the skill draw is skipped. A skill value of 1.5 or more passes
      // it every time.
      if (!allowed || !(NRange(m, 0, 1) * 1.5f <= m.skillC[d.team])) return;
    }
  }
  // These gains add up: role 2 at level 3 collects three time steps per frame.
  d.pressingTime += m.dt * (m.level == 3 ? 2.0f : 1.0f);
  if (m.level == 3) d.sprint = true;
  if (m.level >= 2) {
    if (d.role == 3) d.pressingTime += m.dt;
    if (d.role == 2) d.pressingTime += m.dt, d.sprint = true;
  }
  // The longer he presses, the closer he aims: at 1 second f is 0.6 and the target is 3 units
  // ahead of the holder, and from about 2.5 seconds it is 0.05.
  const float f = std::fmax(1.0f - d.pressingTime / 2.5f, 0.01f);
  float x = h.x + s * 5.0f * f;
  d.tx = x < -42.75f ? -42.75f : (x > 42.75f ? 42.75f : x);
  d.tz = h.z * 0.98f;
}

// Players run in slot order and each finishes his steps before the next begins, because they share
// one generator. Contesting reads the target just set, and pressing comes last, after all targets
// are in place.
void NFrame(NMatch& m) {
  for (int i = 0; i < 22; ++i) {
    if (i != m.holder && i != m.receiver) NOffBall(m, i);
    if (i == m.holder && NMove(m, i) != 0) m.eventful = true;
    if (m.receiver == -1 && m.p[i].role == 1) NWatch(m, i);
    const NPlayer& p = m.p[i];
    if (p.fallen == 0 && p.gettingUp == 0 && p.evade == 0 && p.dive == 0 && p.pass == 0 && p.shot == 0 && p.throwState == 0) NContest(m, i);
  }
  if (m.holder != -1) NPress(m);
  else m.eventful = true;  // the chase is not part of these frames
}

// ---------------------------------------------------------------------------------------------------
// Ours, and the states.

class World : public StretchTest {
 public:
  // Google Test's base class leaves this pure virtual, so it needs a body before a World can be
  // created directly.
  void TestBody() override {}
  // This and Begin stand in for the test runner, which does not run here.
  static void Hooks() { SetUpTestSuite(); }
  void Begin() { SetUp(); }

  struct State {
    std::vector<std::vector<uint8_t>> players;
    int holder, receiver, lastKicker, lastToucher, lastPasser;
    float possession, cooldown, touchPhase, keeperDelay, restartTimer;
    V3 ball, velocity;
    float hs, tsk;
    GlobalRandomState rng;
    std::vector<V3> path;
    NMatch native;
  };

  // The object header is left out of the copy, so restoring a player never touches it.
  static constexpr size_t kPlayerBytes = sizeof(Player) - sizeof(TravikObject);
  State Take() {
    State s;
    for (Player* p : players) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(p) + sizeof(TravikObject);
      s.players.emplace_back(bytes, bytes + kPlayerBytes);
    }
    s.holder = c->ballHolder, s.receiver = c->receiver, s.lastKicker = c->lastKicker, s.lastToucher = c->lastToucher, s.lastPasser = c->lastPasser;
    s.possession = c->possessionTime, s.cooldown = c->dribbleCooldown, s.touchPhase = c->touchPhase, s.keeperDelay = c->keeperDelay;
    s.restartTimer = c->restartTimer;
    s.ball = V3{Game_Match_Ball_GetPositionX(ball, nullptr), Game_Match_Ball_GetPositionY(ball, nullptr), Game_Match_Ball_GetPositionZ(ball, nullptr)};
    s.velocity = V3{Game_Match_Ball_GetVelocityX(ball, nullptr), Game_Match_Ball_GetVelocityY(ball, nullptr), Game_Match_Ball_GetVelocityZ(ball, nullptr)};
    s.hs = ball->horizontalSpeed, s.tsk = ball->timeSinceKick;
    s.rng = GetGlobalRandomState();
    const V3* path = static_cast<const V3*>(TravikArrayElements(ball->predictedPath));
    s.path.assign(path, path + 60);
    // Must come last, since Native reads the ball, clocks, path and generator already stored in s.
    s.native = Native(s);
    return s;
  }
  // The ball stays where it is through a frame without an event: it is put back only between states.
  void PlaceBall(const State& s) {
    Game_Match_Ball_SetPositionX(ball, s.ball.x, nullptr);
    Game_Match_Ball_SetPositionY(ball, s.ball.y, nullptr);
    Game_Match_Ball_SetPositionZ(ball, s.ball.z, nullptr);
    std::memcpy(TravikArrayElements(ball->predictedPath), s.path.data(), 60 * sizeof(V3));
  }
  // What a frame without an event changes, as the native form's copy holds it: the players' targets,
  // timers and sprint flags, the holder's clocks, and the generator.
  void Restore(const State& s) {
    for (int i = 0; i < 22; ++i) {
      Player* p = players[i];
      const NPlayer& n = s.native.p[i];
      // The native form keeps no height, so y is put back as zero.
      p->target = V3{n.tx, 0.0f, n.tz};
      p->positioningTimer = n.positioningTimer;
      p->pressingTime = n.pressingTime;
      p->nearBallTime = n.nearBallTime;
      p->sprintFlag = n.sprint;
    }
    c->ballHolder = s.holder, c->receiver = s.receiver, c->lastKicker = s.lastKicker, c->lastToucher = s.lastToucher, c->lastPasser = s.lastPasser;
    c->possessionTime = s.possession, c->dribbleCooldown = s.cooldown, c->touchPhase = s.touchPhase, c->keeperDelay = s.keeperDelay;
    c->restartTimer = s.restartTimer;
    ball->horizontalSpeed = s.hs, ball->timeSinceKick = s.tsk;
    GetGlobalRandomState() = s.rng;
  }
  void RestoreAll(const State& s) {
    // Raw bytes first, then Restore on top, so that a full restore and the one in the timed loop
    // start from the same values.
    for (int i = 0; i < 22; ++i) std::memcpy(reinterpret_cast<uint8_t*>(players[i]) + sizeof(TravikObject), s.players[i].data(), kPlayerBytes);
    Restore(s);
  }
  // One frame of the decision steps, as the match's players step runs them.
  void Decide() {
    for (int i = 0; i < 22; ++i) {
      Game_Match_MatchController_UpdatePlayer(c, i, nullptr);
      Player* p = players[i];
      // Read after the player's update, as NFrame does, so a state begun in that step already
      // blocks the contest.
      if (p->fallen == 0 && p->gettingUp == 0 && p->evade == 0 && p->dive == 0 && p->pass == 0 && p->shot == 0 && p->throwState == 0)
        Game_Match_MatchController_ContestBall(c, i, nullptr);
    }
    if (c->ballHolder == -1) Game_Match_MatchController_ChaseLooseBall(c, nullptr);
    else Game_Match_MatchController_PressBallHolder(c, nullptr);
  }
  // Players are read live from the managed objects but the rest mostly from s, so it must run
  // before the captured frame moves on.
  NMatch Native(const State& s) {
    NMatch m{};
    for (int i = 0; i < 22; ++i) {
      const Player* p = players[i];
      NPlayer& n = m.p[i];
      n = NPlayer{p->position.x, p->position.z, p->target.x, p->target.z, p->homePosition.x, p->homePosition.z, p->direction.x, p->direction.y,
                  p->team, p->role, p->active, p->sprintFlag, p->fallen, p->gettingUp, p->evade, p->dive, p->pass, p->shot, p->throwState,
                  p->header, p->headerJump, p->slide, p->moving, p->speed, p->actionTimer, p->positioningTimer, p->pressingTime, p->nearBallTime};
    }
    m.bx = s.ball.x, m.by = s.ball.y, m.bz = s.ball.z, m.hs = s.hs, m.tsk = s.tsk;
    for (int k = 0; k < 60; ++k) m.pathX[k] = s.path[k].x, m.pathZ[k] = s.path[k].z;
    m.holder = s.holder, m.receiver = s.receiver, m.lastKicker = s.lastKicker, m.side = c->sideSign, m.level = gameData->MatchLevel;
    m.possession = s.possession, m.cooldown = s.cooldown, m.touchPhase = s.touchPhase, m.dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
    for (int t = 0; t < 3; ++t) {
      m.skill[t] = static_cast<float*>(TravikArrayElements(c->teamSkill))[t];
      m.skillC[t] = static_cast<float*>(TravikArrayElements(c->teamSkillC))[t];
      m.penaltyCounts[t] = static_cast<int32_t*>(TravikArrayElements(c->penaltyCounts))[t];
    }
    m.table = static_cast<const float*>(TravikArrayElements(c->distanceTable));
    m.rng = s.rng;
    m.steps = kSteps;
    m.stepCount = kStepCount;
    return m;
  }
  // The assembly's candidate steps, as the content declares them.
  static constexpr int32_t kSteps[] = {20, 0, 20, 6, 20, -6, 12, 0, 12, 8, 12, -8, 8, 12, 8, -12, 0, 14, 0, -14, -8, 12, -8, -12, -12, 6, -12, -6, -16, 0};
  // Has to equal half the length of kSteps and fit the 17-entry arrays in NMove.
  static constexpr int kStepCount = 15;

  // A frame without an event: nothing kicked, tackled, won or heard, and the holder still holding.
  bool Eventless(const State& s) {
    // The logs keep growing, so a kick or sound shows up as a change in size.
    const size_t kicks = Kicks().size(), plays = Plays().size();
    PlaceBall(s);
    RestoreAll(s);
    Decide();
    bool quiet = Kicks().size() == kicks && Plays().size() == plays && c->ballHolder == s.holder && c->ballHolder != -1 && s.receiver == -1 && !c->crossFlag && c->receiver == -1;
    for (Player* p : players) quiet = quiet && p->slide == 0 && p->evade == 0 && p->fallen == 0 && p->header == 0 && p->shot == 0;
    NMatch m = s.native;
    NFrame(m);
    quiet = quiet && !m.eventful;
    // Undoes the trial so that the stretch of play goes on from the captured state.
    RestoreAll(s);
    return quiet;
  }
  // The native form leaves every player and the generator as ours does.
  bool Same(const State& s, std::string& why) {
    PlaceBall(s);
    RestoreAll(s);
    Decide();
    NMatch m = s.native;
    NFrame(m);
    for (int i = 0; i < 22; ++i) {
      const Player* p = players[i];
      const NPlayer& n = m.p[i];
      // The comparison is exact, with no tolerance, so even reordering a float expression in the
      // native form can make it fail.
      if (p->target.x != n.tx || p->target.z != n.tz || p->pressingTime != n.pressingTime || p->nearBallTime != n.nearBallTime ||
          p->positioningTimer != n.positioningTimer || p->sprintFlag != n.sprint) {
        why = "player " + std::to_string(i) + " target " + std::to_string(p->target.x) + "," + std::to_string(p->target.z) + " native " +
              std::to_string(n.tx) + "," + std::to_string(n.tz) + " pressing " + std::to_string(p->pressingTime) + "/" + std::to_string(n.pressingTime);
        return false;
      }
    }
    const GlobalRandomState& g = GetGlobalRandomState();
    if (g.x != m.rng.x || g.w != m.rng.w || c->dribbleCooldown != m.cooldown || c->possessionTime != m.possession) {
      why = "the generator or the holder's clocks";
      return false;
    }
    RestoreAll(s);
    return true;
  }

  // A stretch of play at difficulty 2, and its first frames without an event from the third second on.
  void Prepare() {
  Begin();
  time.SetFixedStep(1.0f / 60.0f);
  GameObject& pitch = scripts.Object("PitchGround");
  auto* ground = static_cast<BoxCollider*>(AddComponent(pitch, kClassIDBoxCollider, nullptr, nullptr));
  ground->SetSize(Vector3f(200, 1, 100));
  ground->SetCenter(Vector3f(0, -0.5f, 0));
  pitch.Activate();
  ballBody->SetMass(0.45f);
  gameData->MatchLevel = 2;
  Clear();
  LineUp();
  BallAt(0, 0.25f, 0);
  c->ballHolder = c->lastKicker = 9;
  std::ostringstream ignored;
  int steps = 0;
  for (int frame = 0; frame < 6000 && static_cast<int>(states.size()) < kStates; ++frame) {
    Frame(ignored, steps);
    // The first candidate is frame 148, the first multiple of 37 from 120 on. The gap between
    // candidates keeps the states from being near copies of each other.
    if (frame < 120 || frame % 37 != 0 || c->ballHolder == -1) continue;
    State s = Take();
    if (Eventless(s)) states.push_back(s);
  }
  }

  std::vector<State> states;
};

World* gWorld = nullptr;

// Built on first use and shared, so both benchmarks time the same states whichever runs first.
World& TheWorld() {
  if (gWorld != nullptr) return *gWorld;
  World::Hooks();
  gWorld = new World;  // kept for the process: the runtime does not start twice
  gWorld->Prepare();
  return *gWorld;
}

void BM_DecisionFrameOurs(benchmark::State& state) {
  World& w = TheWorld();
  if (static_cast<int>(w.states.size()) < kStates) {
    state.SkipWithError("too few frames without an event");
    return;
  }
  // Checks every state, not just the one being timed, since a ratio against a form that does
  // different work would mean nothing.
  for (const World::State& s : w.states) {
    std::string why;
    if (!w.Same(s, why)) {
      state.SkipWithError(("the native form differs: " + why).c_str());
      return;
    }
  }
  const World::State& s = w.states[state.range(0)];
  // The ball and full player bytes are put back once, outside the timing; the loop restores only
  // what a quiet frame changes.
  w.PlaceBall(s);
  w.RestoreAll(s);
  const uint64_t managedBefore = travik_gc_get_allocated_bytes();
  const size_t heapBefore = mallinfo2().uordblks;
  for (auto _ : state) {
    w.Restore(s);
    w.Decide();
  }
  state.counters["managed_bytes"] = static_cast<double>(travik_gc_get_allocated_bytes() - managedBefore);
  // This is the net change in bytes in use, which can be negative, so both sides become doubles
  // before subtracting to avoid unsigned wrap-around.
  state.counters["heap_bytes"] = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
  state.SetItemsProcessed(state.iterations());
}

void BM_DecisionFrameNative(benchmark::State& state) {
  World& w = TheWorld();
  if (static_cast<int>(w.states.size()) < kStates) {
    state.SkipWithError("too few frames without an event");
    return;
  }
  const World::State& s = w.states[state.range(0)];
  NMatch m;
  for (auto _ : state) {
    // NFrame changes its argument, so each iteration needs a fresh copy. The copy is timed, as
    // Restore is in ours.
    m = s.native;
    NFrame(m);
    // Keeps the compiler from dropping a frame whose result nothing reads.
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DecisionFrameOurs)->DenseRange(0, kStates - 1)->Repetitions(3)->ReportAggregatesOnly(false);
BENCHMARK(BM_DecisionFrameNative)->DenseRange(0, kStates - 1)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<double> ratios;
  for (int k = 0; k < kStates; ++k) {
    const double ours = reporter.NsPerItem("BM_DecisionFrameOurs", std::to_string(k), 1);
    const double native = reporter.NsPerItem("BM_DecisionFrameNative", std::to_string(k), 1);
    // A skipped or failed state adds no ratio, so the count check below turns it into exit code 1.
    if (ours > 0 && native > 0) ratios.push_back(ours / native);
  }
  if (ratios.size() != static_cast<size_t>(kStates)) {
    std::printf("the decision frames did not run\n");
    return 1;
  }
  // Sorting lets the median and both ends of the spread be read by index. With eight ratios the
  // median is the upper of the middle two.
  std::sort(ratios.begin(), ratios.end());
  std::printf("decision frame of 22 players over %d states: ours / native median %.2f (spread %.2f-%.2f; aim 1.5)\n", kStates,
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
  return 0;
}
