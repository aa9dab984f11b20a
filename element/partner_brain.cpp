#include "element/partner_brain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/core/random.h"

namespace zk {

namespace {

constexpr double kTopLimit = 230.0;         // no higher than this: the view's top edge is near
constexpr double kWaterCeiling = 1000.0;    // over water, no lower than this
constexpr double kDiveAlign = 26.0;         // how closely the feet line up before coming down
constexpr double kHoverAbove = 120.0;       // hover this far above a target's top before diving
// Side by side, one player's feet meet the other's balloons when it is 173 to 245 px above it;
// the band is taken wider, and "side by side" means within kMateSide now or in a moment.
constexpr double kBandLow = 150.0;
constexpr double kBandHigh = 270.0;
constexpr double kMateSide = 240.0;
constexpr double kMateLookAhead = 0.8;
// What the body can brake by: a flap takes 480 px/s^2 off a fall; steering against the motion
// takes a little under 300 px/s^2 off the horizontal speed.
constexpr double kVerticalBrake = 380.0;
constexpr double kHorizontalBrake = 200.0;
constexpr double kFastestFall = 300.0;
// A monster's body meets my balloons when it is within kMonsterUnder sideways; up to
// kMonsterSide it is near enough to watch.
constexpr double kMonsterUnder = 165.0;
constexpr double kMonsterSide = 240.0;
constexpr double kBalloonLine = 135.0;  // a little below the middle of my balloons
// Slower than this sideways for kStuckFrames while the goal lies aside: held up; it goes round
// for kDetourFrames.
constexpr double kStuckSpeed = 15.0;
constexpr int kStuckFrames = 40;
constexpr int kDetourFrames = 75;
constexpr double kDangerMargin = 60.0;
constexpr double kLookAhead = 0.35;         // seconds of motion the danger test looks ahead

// How bodies move each physics frame: a bot's with the classic handling (steering weights toward
// the target speed, drifting in the air, flap and gravity), and a monster's.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kSteerWeight = 0.02;
constexpr double kTurnWeight = 0.01;
constexpr double kDriftWeight = 0.005;
constexpr double kFlapForce = 18.0;
constexpr double kGravity = 10.0;
constexpr double kMonsterFlap = 10.0;
constexpr double kMonsterGravity = 3.0;
constexpr double kMonsterSink = 80.0;
constexpr double kMonsterBrisk = 0.02;
constexpr double kMonsterSlow = 0.005;
// A monster's attack box around its body and its balloon's radius; my feet's box.
constexpr Rect kMonsterAttack{-48.0, -34.0, 96.0, 72.0};
// The solid boxes of a player's body and of a monster's around their origins: a player's body
// stops at the level's solids and at monsters' bodies (a monster rising under it carries it up, one
// coming from the side pushes it along); a monster's body stops at the level's solids only.
constexpr Rect kBodyBox{-36.0, -50.0, 72.0, 112.0};
constexpr Rect kMonsterBox{-45.0, -31.0, 90.0, 66.0};
constexpr double kMonsterBalloon = 32.0;
constexpr Rect kTrample{-28.0, 53.0, 56.0, 14.0};
// Higher than this a body hardly gets over a target to come down on it: the sky's lid is near.
constexpr double kCeiling = 116.0;
// How fast a body leaves a balloon its feet burst.
constexpr double kBounce = 200.0;
// A mate's vertical speed is followed up to this: two that follow each other never speed up
// together, so neither overshoots far when the other is stopped by a platform or the top.
constexpr double kFollowSpeed = 180.0;
// What foresight keeps between boxes and balloons, for what it cannot know.
constexpr double kForesightMargin = 8.0;
// And, between my body and a mate's, this much more for each second ahead: a trample a few
// frames early or late, a mate's keys changing, a push half foreseen.
constexpr double kMarginGrowth = 16.0;
// A mate seen to move this much faster or slower than its own velocity says is carried or held.
constexpr double kCarried = 90.0;

double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

Rect moved(Rect r, Vec2 by) { return {r.x + by.x, r.y + by.y, r.w, r.h}; }

bool meets(Rect r, Vec2 centre, double radius) {
  const Vec2 nearest{std::clamp(centre.x, r.left(), r.right()), std::clamp(centre.y, r.top(), r.bottom())};
  return (nearest - centre).length() < radius;
}

// The speed toward a point `distance` away from which the body can still brake to a halt there,
// no more than `cap`.
double approach(double distance, double brake, double cap) {
  return sign_of(distance) * std::min(cap, std::sqrt(2.0 * brake * std::abs(distance)));
}

// `r` moved by whole view widths to the copy nearest to `p`.
Rect nearest_copy(Rect r, Vec2 p) {
  double shift = BotSight::dx(p.x, r.center().x) - (r.center().x - p.x);
  r.x += shift;
  return r;
}

Rect grown(Rect r, double m) { return {r.x - m, r.y - m, r.w + 2.0 * m, r.h + 2.0 * m}; }

Rect reach_at(Vec2 p) {
  return {p.x + PartnerBrain::kReach.x, p.y + PartnerBrain::kReach.y, PartnerBrain::kReach.w,
          PartnerBrain::kReach.h};
}

// Moves a body whose box around its origin is `box` out of `solid` the shallowest way, as the
// physics does at the start of each motion, and stops its velocity into it. Whether it had to.
bool push_out(Vec2& at, Vec2& v, Rect box, const Rect& solid) {
  const Rect b = moved(box, at);
  if (!b.intersects(solid)) return false;
  const double sx = b.center().x >= solid.center().x ? solid.right() - b.left() : -(b.right() - solid.left());
  const double sy = b.center().y > solid.center().y ? solid.bottom() - b.top() : -(b.bottom() - solid.top());
  if (std::abs(sy) <= std::abs(sx)) {
    at.y += sy;
    v.y = sy < 0.0 ? std::min(v.y, 0.0) : std::max(v.y, 0.0);
  } else {
    at.x += sx;
    v.x = sx < 0.0 ? std::min(v.x, 0.0) : std::max(v.x, 0.0);
  }
  return true;
}

void settle(Vec2& at, Vec2& v, Rect box, const std::vector<Rect>& solids) {
  for (int pass = 0; pass < 2; ++pass) {
    bool moved_out = false;
    for (const Rect& r : solids) moved_out = push_out(at, v, box, r) || moved_out;
    if (!moved_out) return;
  }
}

// The level's solids a look-ahead from `p` can meet.
std::vector<Rect> solids_near(Vec2 p, const BotSight& sight) {
  const Rect around{p.x - 1000.0, p.y - 1000.0, 2000.0, 2000.0};
  std::vector<Rect> out;
  for (const Rect& r : sight.solids)
    if (r.intersects(around)) out.push_back(r);
  return out;
}

// How far the body at `p` can rise (`up`) or sink before something solid stops it, up to `limit`.
double room(Vec2 p, bool up, const BotSight& sight, double limit) {
  const Rect b = moved(kBodyBox, p);
  double free = limit;
  for (const Rect& r : sight.solids) {
    if (r.right() <= b.left() || r.left() >= b.right()) continue;
    if (up && r.bottom() <= b.top() + 1.0) free = std::min(free, b.top() - r.bottom());
    if (!up && r.top() >= b.bottom() - 1.0) free = std::min(free, r.top() - b.bottom());
  }
  return std::max(free, 0.0);
}

bool over_ground(double x, const BotSight& sight) {
  for (const auto& [left, right] : sight.ground) {
    // The stretch as the copy nearest to x.
    double centre = (left + right) / 2.0;
    double c = x + BotSight::dx(x, centre);
    double half = (right - left) / 2.0;
    if (x > c - half + 40.0 && x < c + half - 40.0) return true;
  }
  return false;
}

}  // namespace

PartnerBrain::Outlook PartnerBrain::foresee(const Self& self, const BotSight& sight, BotPresses keys,
                                            double horizon) {
  Outlook out;
  Vec2 p = self.position;
  Vec2 v = self.velocity;
  struct Body {
    Vec2 at;
    Vec2 v;
    const BotSight::Attacker* seen;
    bool done = false;
  };
  std::vector<Body> foes;
  foes.reserve(sight.attackers.size());
  for (const BotSight::Attacker& a : sight.attackers)
    foes.push_back({p + BotSight::delta(p, a.body), a.velocity, &a, false});
  std::vector<std::pair<Vec2, Vec2>> mates;
  for (const BotSight::Mate& m : sight.mates)
    if (m.alive) mates.emplace_back(p + BotSight::delta(p, m.body), m.velocity);
  for (const Vec2& b : sight.births) mates.emplace_back(p + BotSight::delta(p, b), Vec2{});
  // The places teammates come back at, as mates at rest for my feet.
  for (const Vec2& b : sight.spawns)
    if (std::find(sight.births.begin(), sight.births.end(), b) == sight.births.end())
      mates.emplace_back(p + BotSight::delta(p, b), Vec2{});
  std::vector<Rect> dangers;
  dangers.reserve(sight.dangers.size());
  for (const Rect& d : sight.dangers) dangers.push_back(nearest_copy(d, p));
  const double target = keys.right ? self.speed : (keys.left ? -self.speed : 0.0);
  const Vec2 left = kLeftBalloon, right = kRightBalloon;
  const std::vector<Rect> solids = solids_near(p, sight);
  std::vector<Rect> bouncers;
  for (const Rect& r : sight.bouncers) bouncers.push_back(nearest_copy(r, p));
  for (int f = 1; f * kFrame <= horizon + 1e-9; ++f) {
    const double t = f * kFrame;
    if (target != 0.0)
      v.x += (target - v.x) * (v.x * target < 0.0 ? kTurnWeight : kSteerWeight);
    else
      v.x -= v.x * kDriftWeight;
    if (keys.fly) v.y -= kFlapForce;
    v.y += kGravity;
    p = p + v * kFrame;
    settle(p, v, kBodyBox, solids);
    for (Body& b : foes) {
      const BotSight::Attacker& a = *b.seen;
      // Burst, it sinks under its parachute.
      if (a.injured || b.done) {
        b.v.x -= b.v.x * kMonsterBrisk;
        b.v.y = kMonsterSink;
      } else {
        if (a.chases_me) {
          const Vec2 to_me = (p - b.at).normalized();
          if (to_me.x != 0.0) {
            const double quarter = static_cast<double>(a.speed / 4);  // a whole-number quotient
            const double w = std::abs(b.v.x) > quarter ? kMonsterSlow : kMonsterBrisk;
            b.v.x += (to_me.x * a.speed - b.v.x) * w;
          }
          if (to_me.y < 0.0) b.v.y -= kMonsterFlap;
        } else if (a.flying) {
          b.v.y -= kMonsterFlap;
        }
        b.v.y += kMonsterGravity;
      }
      b.at = b.at + b.v * kFrame;
      settle(b.at, b.v, kMonsterBox, solids);
    }
    // A monster's body moving into mine carries or pushes it (the solids still hold it).
    bool pushed = false;
    for (const Body& b : foes) pushed = push_out(p, v, kBodyBox, moved(kMonsterBox, b.at)) || pushed;
    if (pushed) settle(p, v, kBodyBox, solids);
    // A slab my body touches throws it back, away from the slab's middle, once.
    for (auto it = bouncers.begin(); it != bouncers.end(); ++it)
      if (moved(kBodyBox, p).intersects(*it)) {
        const Vec2 c = it->center();
        if (c.y != p.y) v.y = c.y > p.y ? -kBounce : kBounce;
        if (c.x != p.x) v.x = c.x > p.x ? -kBounce : kBounce;
        bouncers.erase(it);
        break;
      }
    const Rect feet = moved(kTrample, p);
    const Vec2 balloons[2] = {p + left, p + right};
    auto touches = [&](Rect r, double margin) {
      const Rect g = grown(r, margin);
      return meets(g, balloons[0], kBalloonRadius) || meets(g, balloons[1], kBalloonRadius);
    };
    for (Body& b : foes) {
      if (b.done) continue;
      const BotSight::Attacker& a = *b.seen;
      // My feet on its balloon first: it is burst and sinks away.
      if (a.balloon && meets(feet, b.at + (*a.balloon - a.body), kMonsterBalloon)) {
        b.done = true;
        if (out.harm >= kNever) out.tramples = true;
        // And my body bounces off it, up and away from it sideways.
        const Vec2 balloon = b.at + (*a.balloon - a.body);
        if (balloon.y > p.y) v.y = -kBounce;
        if (balloon.x != p.x) v.x = balloon.x > p.x ? -kBounce : kBounce;
        continue;
      }
      if (out.harm >= kNever && touches(moved(kMonsterAttack, b.at), kForesightMargin)) out.harm = t;
    }
    if (out.harm >= kNever)
      for (const Rect& d : dangers)
        if (touches(d, 0.0)) out.harm = t;
    if (out.mate >= kNever) {
      // The farther ahead, the less sure: the margin kept from a mate grows with the time.
      const double margin = kForesightMargin + kMarginGrowth * t;
      const Rect my_feet = grown(moved(kTrample, p), margin);
      for (auto& [at, mv] : mates) {
        at = at + mv * kFrame;
        settle(at, mv, kBodyBox, solids);
        const Rect their_feet = grown(moved(kTrample, at), margin);
        if (touches(their_feet, 0.0) || meets(my_feet, at + left, kBalloonRadius) ||
            meets(my_feet, at + right, kBalloonRadius))
          out.mate = t;
      }
    }
    if (out.harm < kNever && out.mate < kNever) break;
  }
  return out;
}

BotPresses PartnerBrain::safer(const Self& self, const BotSight& sight, BotPresses intent, bool mates_rule) {
  const Outlook planned = foresee(self, sight, intent, kForesight);
  // While a mate near steers, only a meeting with a mate calls the keys into question.
  if (planned.mate >= kNever && (mates_rule || planned.harm >= kNever)) return intent;
  // Clear of mates the longest first, then clear of harm the longest, then a trample, then the
  // fewest changes.
  auto rank = [&](const Outlook& o, BotPresses k) {
    const int same =
        (k.left == intent.left && k.right == intent.right ? 2 : 0) + (k.fly == intent.fly ? 1 : 0);
    return std::tuple{std::min(o.mate, kForesight), std::min(o.harm, kForesight), o.tramples, same};
  };
  BotPresses best = intent;
  auto best_rank = rank(planned, intent);
  for (int h = -1; h <= 1; ++h)
    for (bool fly : {false, true}) {
      BotPresses k;
      k.left = h < 0;
      k.right = h > 0;
      k.fly = fly;
      auto r = rank(foresee(self, sight, k, kForesight), k);
      if (r > best_rank) {
        best_rank = r;
        best = k;
      }
    }
  // The throw was aimed the way the intended keys face.
  best.throw_ = intent.throw_ && best.left == intent.left && best.right == intent.right;
  return best;
}

void PartnerBrain::followMates(const Self& self, BotSight& sight) {
  // After a jump of my own (a rebirth) the places of the last frame tell nothing.
  const bool fresh = last_me_ && BotSight::delta(*last_me_, self.position).length() < 40.0;
  std::vector<std::pair<std::string, Vec2>> now;
  now.reserve(sight.mates.size());
  for (BotSight::Mate& m : sight.mates) {
    if (m.id.empty()) continue;
    if (fresh)
      for (const auto& [id, at] : last_mates_)
        if (id == m.id) {
          const Vec2 seen = BotSight::delta(at, m.body) * (1.0 / kFrame);
          if (seen.length() < 900.0 && (seen - m.velocity).length() > kCarried) m.velocity = seen;
        }
    now.emplace_back(m.id, m.body);
  }
  last_mates_ = std::move(now);
  last_me_ = self.position;
}

bool PartnerBrain::inDanger(Vec2 point, const BotSight& sight, double margin) {
  for (const Rect& d : sight.dangers)
    if (grown(nearest_copy(d, point), margin).contains(point)) return true;
  return false;
}

bool PartnerBrain::throwCrossesMate(Vec2 from, double side, const BotSight& sight) {
  // Where each mate may be at each moment of the flight: where it is heading, give or take what
  // it can change by steering and flapping meanwhile. A place where a mate is about to come back
  // counts as a mate at rest there.
  auto crosses = [&](Vec2 body, Vec2 velocity) {
    for (double t = 0.0; t <= kThrowLife + 1e-9; t += 1.0 / 30.0) {
      Vec2 throw_at{from.x + side * kThrowSpeed * t, from.y + throwDrop(kThrowSpeed * t)};
      Vec2 then = body + velocity * t;
      double drift_x = 0.5 * kMateSteer * t * t, drift_y = 0.5 * kMateFlap * t * t;
      Rect reach = reach_at(then);
      reach = {reach.x - kThrowRadius - drift_x, reach.y - kThrowRadius - drift_y,
               reach.w + 2.0 * (kThrowRadius + drift_x), reach.h + 2.0 * (kThrowRadius + drift_y)};
      if (nearest_copy(reach, throw_at).contains(throw_at)) return true;
    }
    return false;
  };
  for (const BotSight::Mate& m : sight.mates)
    if (m.alive && crosses(m.body, m.velocity)) return true;
  for (const Vec2& b : sight.births)
    if (crosses(b, {})) return true;
  return false;
}

bool PartnerBrain::wantsThrow(const Self& self, const BotSight& sight) const {
  if (self.throwables <= 0 || threw_last_) return false;
  const double side = sign_of(self.face_direction.x);
  for (const BotSight::Target& t : sight.targets) {
    Vec2 d = BotSight::delta(self.position, t.point);
    double along = d.x * side;
    if (along < 50.0 || along > kThrowReach) continue;
    double at_target = self.position.y + throwDrop(along);
    if (std::abs(t.point.y - at_target) > t.radius + 6.0) continue;
    if (throwCrossesMate(self.position, side, sight)) continue;
    return true;
  }
  return false;
}

void PartnerBrain::chooseGoal(const Self& self, const BotSight& sight, Random& rng) {
  const Vec2 me = self.position;
  // Nothing left to do: up out of everyone's way, where no feet hang above.
  if (sight.settled) {
    aim_ = Aim::kPatrol;
    goal_ = {me.x, kTopLimit + 60.0};
    return;
  }
  // The clue, once the people near it had their time.
  if (sight.clue) {
    bool person_near = false;
    for (const BotSight::Mate& m : sight.mates)
      if (m.is_person && m.alive && BotSight::delta(m.body, *sight.clue).length() < kClueNear)
        person_near = true;
    if (!person_near || sight.clue_out_for >= kClueWait) {
      aim_ = Aim::kClue;
      goal_ = *sight.clue;
      return;
    }
  }
  // The nearest thing worth having, props and targets alike; a target others are nearer to
  // costs more, so the team spreads out.
  double best = std::numeric_limits<double>::max();
  bool found = false;
  for (const BotSight::Pickup& p : sight.props) {
    bool helps = p.type == PropType::BONUS || p.type == PropType::BOOST ||
                 (p.type == PropType::THROW && self.throwables < 3) ||
                 (p.type == PropType::LIFE && !sight.person_in_play);
    if (!helps || inDanger(p.point, sight, kDangerMargin)) continue;
    double cost = BotSight::delta(me, p.point).length() * (p.type == PropType::THROW ? 0.7 : 1.0);
    if (cost < best && cost < 1100.0) {
      best = cost;
      found = true;
      aim_ = Aim::kProp;
      goal_ = p.point;
    }
  }
  for (const BotSight::Target& t : sight.targets) {
    if (inDanger(t.point, sight, kDangerMargin)) continue;
    // Too near the field's top to get above: the feet never come down on it.
    if (t.point.y - t.radius - kFeet - 30.0 < kCeiling + 30.0) continue;
    double mine = BotSight::delta(me, t.point).length();
    double cost = mine;
    for (const BotSight::Mate& m : sight.mates)
      if (m.alive && BotSight::delta(m.body, t.point).length() < mine) cost += 450.0;
    if (cost < best) {
      best = cost;
      found = true;
      Vec2 d = BotSight::delta(me, t.point);
      const double top = t.point.y - t.radius;
      // Lined up above it: come down on it, feet first.
      if (std::abs(d.x) < kDiveAlign && me.y + kFeet < top + 10.0) {
        aim_ = Aim::kDive;
        goal_ = {me.x + d.x, t.point.y - kFeet + 12.0};
      } else {
        aim_ = Aim::kTarget;
        goal_ = {me.x + d.x, top - kFeet - kHoverAbove};
        // Below the height to come down from and close beside it: up at a distance first,
        // never up into a monster from underneath.
        if (me.y > goal_.y + 80.0 && std::abs(d.x) < kMonsterSide + 20.0)
          goal_.x = me.x + d.x - sign_of(d.x) * (kMonsterSide + 40.0);
      }
    }
  }
  if (found) return;
  // Nothing to do: drift between places in the middle height of the field.
  if (--patrol_frames_ <= 0 || inDanger(patrol_, sight, kDangerMargin)) {
    // Of a few places, the one farthest from the others.
    double far = -1.0;
    for (int i = 0; i < 4; ++i) {
      Vec2 p{rng.randf_range(200.0, kViewSize.x - 200.0), rng.randf_range(380.0, 860.0)};
      double nearest = std::numeric_limits<double>::max();
      for (const BotSight::Mate& m : sight.mates) nearest = std::min(nearest, BotSight::delta(p, m.body).length());
      if (nearest > far) {
        far = nearest;
        patrol_ = p;
      }
    }
    patrol_frames_ = 180;
  }
  aim_ = Aim::kPatrol;
  goal_ = patrol_;
}

BotPresses PartnerBrain::decide(const Self& body, const BotSight& shown, Random& rng) {
  // My own body too may be carried or pushed while its velocity says otherwise.
  Self self = body;
  if (last_me_) {
    const Vec2 seen = BotSight::delta(*last_me_, self.position) * (1.0 / kFrame);
    if (seen.length() < 900.0 && (seen - self.velocity).length() > kCarried) self.velocity = seen;
  }
  BotSight sight = shown;
  followMates(self, sight);
  chooseGoal(self, sight, rng);
  const Vec2 me = self.position;
  const Vec2 v = self.velocity;
  const double top_speed = std::max(self.speed, 1.0);
  // Held up against a wall or the side of a platform: go round it, over (or under, near the top).
  if (detour_frames_ > 0) {
    --detour_frames_;
    goal_ = {goal_.x, detour_y_};
  } else if (std::abs(v.x) < kStuckSpeed && std::abs(BotSight::dx(me.x, goal_.x)) > 60.0) {
    if (++stuck_frames_ > kStuckFrames) {
      stuck_frames_ = 0;
      detour_frames_ = kDetourFrames;
      // Down first (out from under a ledge), up the next time; near the top always down.
      detour_down_ = !detour_down_ || me.y < kTopLimit + 300.0;
      detour_y_ = detour_down_ ? me.y + 280.0 : me.y - 280.0;
    }
  } else {
    stuck_frames_ = 0;
  }
  Vec2 to_goal = BotSight::delta(me, goal_);
  double want_vx = approach(to_goal.x, kHorizontalBrake, top_speed);
  double want_vy = approach(to_goal.y, kVerticalBrake, 260.0);
  // Once lined up over a target, keep still sideways and come down quickly.
  if (aim_ == Aim::kDive) want_vy = std::max(want_vy, 200.0);

  // Monsters above me would burst my balloons with their bodies. Right under one, the bot gets
  // out sideways, and down while there is room below; beside one, or one lower than the
  // middle of my balloons, it climbs past to get above it. One level with me may rise into my
  // balloons: get above it.
  const double floor_room = sight.ground_top - 260.0;
  for (const BotSight::Attacker& a : sight.attackers) {
    Vec2 d = BotSight::delta(me, a.body);
    if (std::abs(d.x) > kMonsterSide) continue;
    if (d.y < -20.0 && d.y > -340.0) {
      want_vx = -sign_of(d.x) * top_speed;
      if (std::abs(d.x) >= kMonsterUnder || d.y > -kBalloonLine)
        // Beside it, or below my balloons' middle: rise, so it falls away under the balloons
        // toward my feet.
        want_vy = std::min(want_vy, -240.0);
      else
        want_vy = me.y < floor_room ? std::max(want_vy, 160.0) : std::max(want_vy, 0.0);
      if (aim_ == Aim::kDive) aim_ = Aim::kTarget;
    } else if (std::abs(d.y) <= 20.0 && aim_ != Aim::kDive) {
      want_vy = std::min(want_vy, -200.0);
    }
  }
  // Dangers, now and a moment ahead: leave by the shorter way out.
  const Rect now = reach_at(me);
  const Rect ahead = reach_at(me + v * kLookAhead);
  std::vector<Rect> avoid = sight.dangers;
  if (sight.clue && aim_ != Aim::kClue) avoid.push_back({sight.clue->x - 140.0, sight.clue->y - 140.0, 280.0, 280.0});
  for (const Rect& raw : avoid) {
    Rect r = grown(nearest_copy(raw, me), kDangerMargin);
    if (!r.intersects(now) && !r.intersects(ahead)) continue;
    Vec2 c = r.center();
    double out_x = me.x < c.x ? now.right() - r.left() : r.right() - now.left();
    double out_y = me.y < c.y ? now.bottom() - r.top() : r.bottom() - now.top();
    // Up or down only where the body has room to get out that way: under a platform, out sideways.
    const bool vertical_open = room(me, me.y < c.y, sight, out_y) >= out_y;
    if (out_x <= out_y || !vertical_open) {
      want_vx = (me.x < c.x ? -1.0 : 1.0) * top_speed;
    } else if (me.y < c.y) {
      want_vy = std::min(want_vy, -220.0);
    } else {
      want_vy = std::max(want_vy, 220.0);
    }
    if (aim_ == Aim::kDive) aim_ = Aim::kTarget;
  }
  // The field: not off the top, not into the water.
  if (me.y < kTopLimit) want_vy = std::max(want_vy, 120.0);
  if (!over_ground(me.x, sight) && !over_ground(me.x + v.x * 0.5, sight)) {
    if (me.y > kWaterCeiling) want_vy = std::min(want_vy, -240.0);
    else if (me.y > kWaterCeiling - 150.0) want_vy = std::min(want_vy, 0.0);
  }

  // Teammates last, as what matters most: my feet never come down on their balloons, theirs never
  // on mine. Side by side, a pair touches only while one is 166 to 252 px above the other, so
  // while a mate is beside the bot or about to be (within kMateSide in the next kMateLookAhead),
  // the bot parts from it sideways and keeps out of that band: level with it, it stays level;
  // beyond the band, beyond; inside it, it leaves by the nearer edge. Between two mates, the one
  // closer sideways is the sooner met and rules.
  // A place where a mate is about to come back is a mate at rest there.
  std::vector<BotSight::Mate> mates = sight.mates;
  for (const Vec2& b : sight.births)
    mates.push_back({b, {}, {b + kLeftBalloon, b + kRightBalloon}, false, true, {}});
  const BotSight::Mate* nearest = nullptr;
  double nearest_x = std::numeric_limits<double>::max();
  for (const BotSight::Mate& m : mates) {
    if (!m.alive) continue;
    const Vec2 d = BotSight::delta(me, m.body);
    const Vec2 closing = m.velocity - v;
    bool beside = false;
    for (double t = 0.0; t <= kMateLookAhead + 1e-9 && !beside; t += 0.1) {
      Vec2 at = d + closing * t;
      beside = std::abs(at.x) < kMateSide && std::abs(at.y) < kBandHigh + 60.0;
    }
    if (beside && std::abs(d.x) < nearest_x) {
      nearest_x = std::abs(d.x);
      nearest = &m;
    }
  }
  // Whether a mate near steers the bot: then monsters alone never change its keys, but the
  // foresight still does where the keys would bring its feet and a mate's balloons together.
  bool mates_rule = nearest != nullptr;
  if (nearest) {
    const BotSight::Mate& m = *nearest;
    const Vec2 d = BotSight::delta(me, m.body);
    want_vx = -sign_of(d.x != 0.0 ? d.x : 1.0) * top_speed;
    const double gap = std::abs(d.y);
    const double up = d.y >= 0.0 ? 1.0 : -1.0;  // 1: I am the one above
    double keep;                                  // the height gap to hold
    if (gap < kBandLow)
      keep = std::min(gap, kBandLow - 50.0);
    else if (gap > kBandHigh)
      keep = std::max(gap, kBandHigh + 50.0);
    else {
      // Out by the nearer edge, unless the body has no room to move that way (under a platform or
      // standing on one): then by the other.
      const double nearer = gap - kBandLow < kBandHigh - gap ? kBandLow - 50.0 : kBandHigh + 50.0;
      const double other = nearer < gap ? kBandHigh + 50.0 : kBandLow - 50.0;
      auto open = [&](double to) {
        const double change = up * (gap - to);  // my own move toward it, down positive
        return room(me, change < 0.0, sight, std::abs(change)) >= std::abs(change) - 1.0;
      };
      keep = open(nearer) || !open(other) ? nearer : other;
    }
    // The mate's vertical speed, plus what brings the gap to `keep` (y grows down; above is less).
    want_vy = std::clamp(m.velocity.y, -kFollowSpeed, kFollowSpeed) -
              up * approach(keep - gap, kVerticalBrake, 260.0);
    if (aim_ == Aim::kDive) aim_ = Aim::kTarget;
  }
  // Whoever rules, no mate near sideways is closed in on from out of the band: from just
  // beyond it the height gap does not shrink, from just inside the near side it does not grow.
  for (const BotSight::Mate& m : mates) {
    if (!m.alive) continue;
    const Vec2 d = BotSight::delta(me, m.body);
    const double soon = d.x + (m.velocity.x - v.x) * 0.5;
    if (std::min(std::abs(d.x), std::abs(soon)) > kMateSide - 80.0 && d.x * soon > 0.0) continue;
    const double gap = std::abs(d.y);
    const double up = d.y >= 0.0 ? 1.0 : -1.0;  // 1: I am the one above
    // The gap's rate of change if I go at vy: up * (m.vy - vy).
    if (gap >= kBandLow - 60.0 && gap < kBandHigh + 80.0) mates_rule = true;
    if (gap >= kBandHigh - 55.0 && gap < kBandHigh + 80.0) {
      // Keep the gap from shrinking: up * (m.vy - vy) >= 30.
      if (up > 0.0)
        want_vy = std::min(want_vy, m.velocity.y - 30.0);
      else
        want_vy = std::max(want_vy, m.velocity.y + 30.0);
    } else if (gap > kBandLow - 60.0 && gap < kBandLow + 22.0) {
      // Keep the gap from growing.
      if (up > 0.0)
        want_vy = std::max(want_vy, m.velocity.y);
      else
        want_vy = std::min(want_vy, m.velocity.y);
    }
  }
  // Never faster down than it can brake from in a moment.
  want_vy = std::min(want_vy, kFastestFall);
  BotPresses out;
  double err = want_vx - v.x;
  if (err > 20.0)
    out.right = true;
  else if (err < -20.0)
    out.left = true;
  out.fly = v.y > want_vy;
  // A throw goes the way the body faces once this frame's steering has turned it: no throw while
  // it turns.
  const bool turning = (out.right && self.face_direction.x < 0.0) || (out.left && self.face_direction.x >= 0.0);
  out.throw_ = !turning && wantsThrow(self, sight);
  out = safer(self, sight, out, mates_rule);
  threw_last_ = out.throw_;
  return out;
}

}  // namespace zk
