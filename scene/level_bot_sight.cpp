#include "scene/level_bot_sight.h"

#include <algorithm>
#include <cmath>

#include "element/guard.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/prop.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "global/game_workflow.h"
#include "scene/base_level.h"

namespace zk {

void LevelBotSight::fill(const BaseLevel& level, const std::string& player_id, double clue_out_for,
                         BotSight& sight) {
  for (const auto& [id, ref] : level.monster_node_map) {
    MonsterPivot* pivot = ref.get();
    Monster* m = pivot ? pivot->getMonster() : nullptr;
    if (!m || !pivot->visible() || m->action == MonsterAction::DIE || m->lives <= 0) continue;
    sight.targets.push_back({m->balloonLevelPosition(), 32.0});
    const auto* chased = dynamic_cast<const Player*>(m->chaseTarget());
    sight.attackers.push_back({m->levelPosition(), m->velocity, m->balloonLevelPosition(), m->speed,
                               m->action == MonsterAction::CHASE && chased && chased->player_id == player_id,
                               m->is_flying, m->action == MonsterAction::INJURED});
  }
  for (const auto& [id, ref] : level.player_node_map) {
    PlayerPivot* pivot = ref.get();
    Player* p = pivot ? pivot->getPlayer() : nullptr;
    if (!p || !pivot->visible()) continue;
    if (id == player_id) continue;
    Vec2 at = p->levelPosition();
    sight.mates.push_back({at,
                           p->velocity,
                           {at + PartnerBrain::kLeftBalloon, at + PartnerBrain::kRightBalloon},
                           !p->is_bot,
                           p->action != PlayerAction::DIE,
                           id});
  }
  if (const GameWorkflow* wf = level.workflow())
    for (const auto& [id, info] : wf->player_info_map)
      if (!info.is_bot && info.lives > 0 && level.player_node_map.contains(id)) sight.person_in_play = true;
  for (const auto& [id, ref] : level.prop_node_map) {
    const Prop* prop = ref.get();
    if (!prop || !prop->visible()) continue;
    sight.props.push_back({prop->position(), prop->prop_type});
    if (prop->prop_type == PropType::SPIKE) {
      // A spike is quick: its reach covers where it will be in a moment too.
      Vec2 now = prop->position();
      Vec2 soon = now + prop->velocity * (kSpikeLookAhead * 60.0);
      sight.dangers.push_back({std::min(now.x, soon.x) - kSpikeReach, std::min(now.y, soon.y) - kSpikeReach,
                               std::abs(soon.x - now.x) + 2.0 * kSpikeReach,
                               std::abs(soon.y - now.y) + 2.0 * kSpikeReach});
    }
  }
  if (auto* guard = dynamic_cast<Guard*>(level.guard_node.get()); guard && guard->visible()) {
    for (const CollisionShape* s : guard->monitorArea()->shapes()) {
      Rect b = s->global_bounds();
      sight.dangers.push_back({b.x - kGuardMargin, b.y - kGuardLeap, b.w + 2.0 * kGuardMargin,
                               b.h + kGuardLeap + kGuardMargin});
    }
  }
  // Where a teammate comes back: its balloons appear there at once, so no feet hang above them,
  // and while it is gone the place counts as a teammate at rest. A bot out of lives comes back too
  // in a local game, the first in the map's order, once a borrow interval has passed since the last
  // bot fell out: the clock counts whole seconds, so it may be back within the last one.
  std::string returning_bot;
  if (const GameWorkflow* wf = level.workflow(); wf && !wf->is_network_game) {
    bool anyone_alive = false;
    for (const auto& [id, info] : wf->player_info_map)
      if (info.lives > 0) anyone_alive = true;
    if (anyone_alive && level.now() - level.latest_bot_die_timestamp >= kBotBorrowTimeInterval - 1)
      for (const auto& [id, info] : wf->player_info_map)
        if (info.is_bot && info.lives <= 0) {
          returning_bot = id;
          break;
        }
  }
  for (int seat = 0; seat < kMaxMultiplayerNum; ++seat) {
    Node2D* born = level.bornPlace(static_cast<PlayerType>(seat));
    if (!born) continue;
    bool own = false;
    bool coming_back = false;
    bool may_come_back = false;
    if (const GameWorkflow* wf = level.workflow())
      for (const auto& [id, info] : wf->player_info_map) {
        if (to_int(info.player_type) != seat) continue;
        if (id == player_id) {
          own = true;
          continue;
        }
        PlayerPivot* pivot = level.player_node_map.contains(id) ? level.player_node_map.get(id) : nullptr;
        Player* p = pivot ? pivot->getPlayer() : nullptr;
        const bool gone = !p || !pivot->visible() || p->action == PlayerAction::DIE;
        if (gone && (info.lives > 0 || id == returning_bot)) coming_back = true;
        // Gone with lives left, or a bot that a local game brings back: it may be back any moment.
        if (gone && (info.lives > 0 || (info.is_bot && !wf->is_network_game))) may_come_back = true;
      }
    if (own) continue;
    if (coming_back) sight.births.push_back(born->position());
    if (may_come_back) sight.spawns.push_back(born->position());
    sight.dangers.push_back({born->position().x + PartnerBrain::kLeftBalloon.x - PartnerBrain::kBalloonRadius,
                             born->position().y + PartnerBrain::kLeftBalloon.y - PartnerBrain::kBalloonRadius,
                             PartnerBrain::kRightBalloon.x - PartnerBrain::kLeftBalloon.x +
                                 2.0 * PartnerBrain::kBalloonRadius,
                             2.0 * PartnerBrain::kBalloonRadius});
  }
  // Whatever stands solid in the level now: the stage's boxes and anything else that stops a body
  // (the endless level's moving bars), on the layer a player's body stops at.
  for (const auto& child : level.children())
    if (const auto* body = dynamic_cast<const StaticBody*>(child.get());
        body && (body->collision_layer() & kCollisionLayer1))
      for (const CollisionShape* s : body->shapes())
        if (!s->disabled()) sight.solids.push_back(s->global_bounds());
  for (const LevelLayout::Platform& p : level.layout().platforms)
    if (p.style == LevelLayout::Style::kGround) {
      sight.ground.emplace_back(p.rect.left(), p.rect.right());
      sight.ground_top = std::min(sight.ground_top, p.rect.top());
    }
  if (const Area* clue = level.clue_node.get()) {
    if (clue->visible() && clue->monitoring()) {
      sight.clue = clue->global_position();
      sight.clue_out_for = clue_out_for;
    } else if (level.is_clue_showed) {
      sight.settled = true;
    }
  }
}

}  // namespace zk
