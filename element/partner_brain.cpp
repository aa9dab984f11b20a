#include "element/partner_brain.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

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

bool PartnerBrain::inDanger(Vec2 point, const BotSight& sight, double margin) {
  for (const Rect& d : sight.dangers)
    if (grown(nearest_copy(d, point), margin).contains(point)) return true;
  return false;
}

bool PartnerBrain::throwCrossesMate(Vec2 from, double side, double distance, const BotSight& sight) {
  (void)distance;  // a throw flies on through what it bursts: the whole flight must be clear
  for (const BotSight::Mate& m : sight.mates) {
    if (!m.alive) continue;
    // Where the mate will be when the throw comes by, near enough.
    Vec2 d = BotSight::delta(from, m.body);
    double along = d.x * side;
    if (along < -110.0 || along > kThrowFlight + 110.0) continue;
    double at = std::clamp(along, 0.0, kThrowFlight);
    double when = at / kThrowSpeed;
    Vec2 then = m.body + m.velocity * when;
    double y = from.y + throwDrop(at);
    Rect reach = grown(reach_at(then), 40.0 + 60.0 * when);
    double then_along = BotSight::dx(from.x, then.x) * side;
    if (then_along + kReach.right() + 40.0 < 0.0 && along + kReach.right() + 40.0 < 0.0) continue;
    if (y > std::min(reach.top(), reach_at(m.body).top() - 40.0) &&
        y < std::max(reach.bottom(), reach_at(m.body).bottom() + 40.0))
      return true;
  }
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
    if (throwCrossesMate(self.position, side, along, sight)) continue;
    return true;
  }
  return false;
}

void PartnerBrain::chooseGoal(const Self& self, const BotSight& sight, Random& rng) {
  const Vec2 me = self.position;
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

BotPresses PartnerBrain::decide(const Self& self, const BotSight& sight, Random& rng) {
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
  for (const Vec2& a : sight.attackers) {
    Vec2 d = BotSight::delta(me, a);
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
    if (out_x <= out_y) {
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
  const BotSight::Mate* nearest = nullptr;
  double nearest_x = std::numeric_limits<double>::max();
  for (const BotSight::Mate& m : sight.mates) {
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
    else
      keep = gap - kBandLow < kBandHigh - gap ? kBandLow - 50.0 : kBandHigh + 50.0;
    // The mate's vertical speed, plus what brings the gap to `keep` (y grows down; above is less).
    want_vy = m.velocity.y - up * approach(keep - gap, kVerticalBrake, 260.0);
    if (aim_ == Aim::kDive) aim_ = Aim::kTarget;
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
  out.throw_ = wantsThrow(self, sight);
  threw_last_ = out.throw_;
  return out;
}

}  // namespace zk
